// A job document previewed in the media player of the registered DLL, as a host does it: the
// document as a file and as its text, for a generated video and audio AVI and for a WAVE file,
// with Motion JPEG video and PCM audio at another rate on the destination streams. Neither the
// sibling modules nor their stand-ins are on the loader's paths: the preview plays the decoded
// streams as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "MediaFiles.h"
#include "PlayerHostSupport.h"
#include "PreviewJobSupport.h"
#include "TempFolder.h"

using namespace hosttest;
using previewjob::JobSpec;
using previewjob::kSecond;

namespace {

class PreviewHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0u, Regsvr32(L"/s")); }
    static void TearDownTestSuite() { Regsvr32(L"/u /s"); }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

constexpr double kFrame = 0.04;

// A previewed medium: what is opened (the document file or its text) and what it must show.
struct PreviewCase {
    const char* what;
    bool video;
    bool fromFile;
};

// The picture the host copies out of an opened preview: the frame the segment starts in, top
// row first, each row of the frame's bytes and the rest of the host's wider row untouched.
void ExpectTheFrameAtTheSegmentsStart(PlayerSession& player, const mediafiles::AviSpec& spec, LONGLONG start)
{
    const long pitch = spec.width * 4;
    std::vector<BYTE> pixels(static_cast<size_t>(pitch) * spec.height, 0);
    ASSERT_EQ(S_OK, player->GetCurrentImage(pixels.data(), spec.width, spec.height, pitch));
    const int frame = static_cast<int>(start / (kSecond / spec.framesPerSecond));
    const std::vector<uint8_t> stored = mediafiles::AviVideoFrame(spec, frame);
    const size_t stride = mediafiles::AviVideoRowBytes(spec);
    for (int row = 0; row < spec.height; ++row) {
        SCOPED_TRACE(row);
        // The file holds the picture bottom-up.
        const auto from = stored.begin() + static_cast<std::ptrdiff_t>(stride * (spec.height - 1 - row));
        const auto copied = pixels.begin() + static_cast<std::ptrdiff_t>(pitch) * row;
        ASSERT_TRUE(std::equal(from, from + static_cast<std::ptrdiff_t>(stride), copied)) << "frame " << frame;
        ASSERT_TRUE(std::all_of(copied + static_cast<std::ptrdiff_t>(stride), copied + pitch, [](BYTE b) { return b == 0; }));
    }
}

// Opens the job, checks what the host sees of the preview, plays the segment to its end and
// closes it.
void PreviewTheSegment(const PreviewCase& c)
{
    SCOPED_TRACE(c.what);
    std::unique_ptr<mediafiles::TempMediaFile> input;
    mediafiles::AviSpec spec;
    spec.frames = 100;  // 4 s at 25 fps
    spec.samplesPerSecond = 44100;
    spec.channels = 2;
    if (c.video) {
        input = mediafiles::WriteAvi(spec);
    } else {
        mediafiles::WaveSpec spec;
        spec.samplesPerSecond = 44100;
        spec.channels = 2;
        spec.milliseconds = 4000;
        input = mediafiles::WriteWave(spec);
    }
    ASSERT_TRUE(input->Valid());
    JobSpec job;
    job.input = input->Path();
    job.video = c.video;
    job.start = kSecond / 2;
    job.stop = 2 * kSecond + kSecond / 2;
    TempFolder folder;
    std::wstring opened = previewjob::JobText(job);
    if (c.fromFile) {
        opened = folder.Path() + L"preview-job.xml";
        ASSERT_TRUE(previewjob::WriteJobFile(job, opened));
    }

    HostWindow window;
    PlayerSession player;
    ASSERT_TRUE(player.Valid());
    ASSERT_EQ(S_OK, player.Open(window.Handle(), opened));
    EXPECT_EQ(3, player.State());
    // The preview engine: play speeds and stream choices belong to the playback engine.
    EXPECT_EQ(E_ACCESSDENIED, player->SetPlaySpeed(2.0));
    EXPECT_EQ(E_ACCESSDENIED, player->SelectAudioStream(1));
    // The duration is the segment's, positions count from its start.
    EXPECT_NEAR(2.0, player.Duration(), 0.001);
    EXPECT_NEAR(0.0, player.Position(), kFrame);
    long size = 0, width = 0, height = 0, aspectX = 0, aspectY = 0;
    const HRESULT image = player->GetCurrentImageInfo(&size, &width, &height, &aspectX, &aspectY, nullptr);
    if (c.video) {
        EXPECT_EQ(S_OK, image);
        EXPECT_EQ(64, width) << "the decoded picture as it is, without the video processor";
        EXPECT_EQ(48, height);
        ExpectTheFrameAtTheSegmentsStart(player, spec, job.start);
    } else {
        EXPECT_TRUE(FAILED(image)) << "no picture in a sound";
    }

    // Seeks within the segment agree within a frame, while stopped and while paused.
    ASSERT_EQ(S_OK, player->SetPosition(1.2));
    EXPECT_NEAR(1.2, player.Position(), kFrame);
    ASSERT_EQ(S_OK, player->Pause());
    ASSERT_TRUE(player.WaitFor(L"OnPause", 1));
    EXPECT_EQ(1, player.State());
    ASSERT_EQ(S_OK, player->SetPosition(0.4));
    EXPECT_NEAR(0.4, player.Position(), kFrame);

    // Play fires "OnStart" and progress within the segment; Stop rewinds to the segment's start.
    ASSERT_EQ(S_OK, player->Play());
    ASSERT_TRUE(player.WaitFor(L"OnStart", 1));
    ASSERT_TRUE(player.WaitFor(L"OnProgress", 2));
    EXPECT_EQ(2, player.State());
    ASSERT_EQ(S_OK, player->Stop());
    EXPECT_EQ(3, player.State());
    ASSERT_TRUE(player.WaitFor(L"OnStop", 1));
    EXPECT_NEAR(0.0, player.Position(), kFrame);

    // Played again, the segment ends by itself: "OnStop" comes at the segment's end, 2 s later,
    // not at the end of the 4 s file.
    player.Sink().Calls();
    const size_t stops = player.CountOf(L"OnStop");
    const DWORD started = GetTickCount();
    ASSERT_EQ(S_OK, player->Play());
    ASSERT_TRUE(player.WaitFor(L"OnStop", stops + 1, 20000)) << "the end of the segment is reported";
    const DWORD elapsed = GetTickCount() - started;
    EXPECT_GE(elapsed, 1500u) << "the segment played";
    EXPECT_EQ(3, player.State());
    double last = -1.0;
    for (const auto& call : player.Sink().Calls()) {
        if (call.name == L"OnProgress" && call.arguments.size() == 2) {
            EXPECT_DOUBLE_EQ(2.0, call.arguments[1]) << "progress against the segment's length";
            EXPECT_LE(call.arguments[0], 2.0 + 1e-9);
            if (call.arguments[0] > 0.0)
                last = call.arguments[0];
        }
    }
    EXPECT_GE(last, 1.5) << "the last report comes near the segment's end";

    EXPECT_EQ(S_OK, player->Close());
    EXPECT_EQ(0, player.State());
    // No medium any more.
    BYTE pixel[4];
    EXPECT_EQ(S_FALSE, player->Play());
    EXPECT_EQ(S_FALSE, player->Pause());
    EXPECT_EQ(S_FALSE, player->Stop());
    EXPECT_EQ(E_ACCESSDENIED, player->SetPosition(1.0));
    EXPECT_EQ(E_ACCESSDENIED, player->GetCurrentImage(pixel, 1, 1, 4));
}

}  // namespace

TEST_F(PreviewHost, AVideoAndAudioJobPlaysItsSegment)
{
    for (bool fromFile : {true, false})
        PreviewTheSegment({fromFile ? "AVI job from its file" : "AVI job from its text", true, fromFile});
}

TEST_F(PreviewHost, ASoundJobPlaysItsSegment)
{
    for (bool fromFile : {true, false})
        PreviewTheSegment({fromFile ? "WAVE job from its file" : "WAVE job from its text", false, fromFile});
}

TEST_F(PreviewHost, FromTheMultithreadedApartment)
{
    ASSERT_TRUE(RunOnThread(COINIT_MULTITHREADED, [] { PreviewTheSegment({"AVI job from an MTA host", true, false}); }));
}

TEST_F(PreviewHost, ADocumentThatDoesNotLoadOpensNothing)
{
    HostWindow window;
    PlayerSession player;
    ASSERT_TRUE(player.Valid());
    // A job document whose input is missing, and a text that only looks like a job document.
    JobSpec job;
    job.input = L"C:\\zuvo-preview\\missing.avi";
    EXPECT_TRUE(FAILED(player.Open(window.Handle(), previewjob::JobText(job))));
    EXPECT_EQ(0, player.State());
    EXPECT_TRUE(FAILED(player.Open(window.Handle(), L"<CFennorBEJobEntry m_sFileName=\"x\"")));
    EXPECT_EQ(0, player.State());
    EXPECT_EQ(S_FALSE, player->Play());
}

TEST_F(PreviewHost, ATwoPassJobPreviewsWithItsSoundAsASinglePassJobDoes)
{
    mediafiles::AviSpec spec;
    spec.frames = 50;
    spec.samplesPerSecond = 44100;
    spec.channels = 2;
    auto input = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(input->Valid());
    for (bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass ? "two passes" : "one pass");
        JobSpec job;
        job.input = input->Path();
        std::unique_ptr<CFennorBEJobEntry> entry = previewjob::BuildJob(job);
        auto* format = dynamic_cast<CFennorBECmFileFormatSettings*>(entry->GetFormatSettings());
        ASSERT_NE(nullptr, format);
        format->bTwoPassEncoding.value = twoPass;
        std::string text;
        ASSERT_EQ(S_OK, SaveObjectToXmlText(text, entry.get()));

        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        ASSERT_EQ(S_OK, player.Open(window.Handle(), previewjob::Wide(text)));
        // The volume reaches the graph's audio renderer: there is one only when the sound is
        // connected to it.
        EXPECT_EQ(S_OK, player->SetVolume(-600));
        EXPECT_EQ(S_OK, player->SetBalance(500));
        long size = 0, width = 0, height = 0, aspectX = 0, aspectY = 0;
        EXPECT_EQ(S_OK, player->GetCurrentImageInfo(&size, &width, &height, &aspectX, &aspectY, nullptr));
        EXPECT_EQ(64, width);
        EXPECT_EQ(S_OK, player->Close());
    }
}
