// Full screen through the registered DLL, for a media file (the playback engine) and a job
// document (the preview player): a host learns what the video renderer answered; and a sound,
// whose renderer is made only when full screen asks for it.
#include <gtest/gtest.h>

#include <vector>

#include "MediaFiles.h"
#include "PlayerHostSupport.h"
#include "PreviewJobSupport.h"

using namespace hosttest;

namespace {

class FullScreenHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0u, Regsvr32(L"/s")); }
    static void TearDownTestSuite() { Regsvr32(L"/u /s"); }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(FullScreenHost, BothEnginesReportWhatTheRendererAnswered)
{
    mediafiles::AviSpec spec;
    spec.frames = 50;
    auto input = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(input->Valid());
    previewjob::JobSpec job;
    job.input = input->Path();
    job.audio = false;

    struct Case {
        const char* what;
        std::wstring opened;
    };
    const Case cases[] = {
        {"media file", input->Path()},
        {"job document", previewjob::JobText(job)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        ASSERT_EQ(S_OK, player.Open(window.Handle(), c.opened));
        ASSERT_EQ(S_OK, player->Pause());
        ASSERT_TRUE(player.WaitFor(L"OnPause", 1));

        // Entering full screen needs the VMR-9's monitor configuration, which Wine's VMR-9 does
        // not have: the renderer's E_NOINTERFACE reaches the host, with or without a message drain,
        // and the video stays in its window.
        VARIANT_BOOL full = VARIANT_TRUE;
        EXPECT_EQ(E_NOINTERFACE, player->SetFullScreen(TRUE, window.Handle()));
        EXPECT_EQ(E_NOINTERFACE, player->SetFullScreen(TRUE, nullptr));
        EXPECT_EQ(S_OK, player->GetFullScreen(&full));
        EXPECT_EQ(VARIANT_FALSE, full);
        // Leaving it puts the video window back into the host's window, which works.
        EXPECT_EQ(S_OK, player->SetFullScreen(FALSE, nullptr));
        EXPECT_EQ(S_OK, player->GetFullScreen(&full));
        EXPECT_EQ(VARIANT_FALSE, full);
        EXPECT_EQ(1, player.State());
        EXPECT_EQ(S_OK, player->Close());
    }
}

TEST_F(FullScreenHost, ASoundAnswersAsItsRendererAndStillPlaysToTheEnd)
{
    // A sound shows no picture: its video renderer is made only when full screen asks for it, while
    // the sound is paused or playing, and the sound goes on as if it had been there all along.
    mediafiles::WaveSpec spec;
    spec.milliseconds = 2000;
    auto sound = mediafiles::WriteWave(spec);
    ASSERT_TRUE(sound->Valid());
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "asked while playing" : "asked while paused");
        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        ASSERT_EQ(S_OK, player.Open(window.Handle(), sound->Path()));
        if (playing) {
            ASSERT_EQ(S_OK, player->Play());
            ASSERT_TRUE(player.WaitFor(L"OnStart", 1));
        } else {
            ASSERT_EQ(S_OK, player->Pause());
            ASSERT_TRUE(player.WaitFor(L"OnPause", 1));
        }
        EXPECT_EQ(E_NOINTERFACE, player->SetFullScreen(TRUE, window.Handle()));
        EXPECT_EQ(S_OK, player->SetFullScreen(FALSE, nullptr));
        EXPECT_EQ(playing ? 2 : 1, player.State());
        if (!playing) {
            ASSERT_EQ(S_OK, player->Play());
            ASSERT_TRUE(player.WaitFor(L"OnStart", 1));
        }
        ASSERT_TRUE(player.WaitFor(L"OnStop", 1, 20000));
        EXPECT_EQ(1u, player.CountOf(L"OnStop"));
        // From the play on, the events of a sound played to its end: "OnStop" came at the end.
        std::vector<RecordingSink::Call> calls = player.Sink().Calls();
        while (!calls.empty() && calls.front().name != L"OnStart")
            calls.erase(calls.begin());
        ExpectPlayedToTheEnd(calls, player.Duration());
        EXPECT_EQ(S_OK, player->Close());
    }
}

}  // namespace
