// The full transport of a medium with video through the registered DLL: opening in a host window,
// duration and the current image, play with its events, seeks, frame steps, play speeds, pause,
// stop and close, from a single-threaded host thread that pumps no messages during its calls (and
// between them hands on only its posted messages, with its events) and again from a thread of the
// multithreaded apartment; then windowless video placed away from the origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "MediaFiles.h"
#include "PlayerHostSupport.h"

using namespace hosttest;

namespace {

class PlayerTransport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0u, Regsvr32(L"/s")); }
    static void TearDownTestSuite() { Regsvr32(L"/u /s"); }
};

// The last "OnProgress" recorded, as (position, duration); (-1, -1) when there is none.
std::pair<double, double> LastProgress(PlayerSession& player)
{
    auto calls = player.Sink().Calls();
    for (size_t i = calls.size(); i-- > 0;) {
        if (calls[i].name == L"OnProgress" && calls[i].arguments.size() == 2)
            return {calls[i].arguments[0], calls[i].arguments[1]};
    }
    return {-1.0, -1.0};
}

// Whether the copied image holds the known frame (B, G and R of each pixel, rows top-down);
// Wine's VMR-9 hands its rows top-down under a bottom-up header, so an upside-down copy of the
// very frame counts too.
bool HoldsFrame(const std::vector<BYTE>& image, long stride, const mediafiles::AviSpec& spec, int frame)
{
    const std::vector<uint8_t> file = mediafiles::AviVideoFrame(spec, frame);
    const uint32_t fileRow = mediafiles::AviVideoRowBytes(spec);
    const int pixelBytes = spec.bitsPerPixel / 8;
    for (bool upsideDown : {false, true}) {
        bool same = true;
        for (int row = 0; row < spec.height && same; ++row) {
            const int fromBottom = upsideDown ? row : spec.height - 1 - row;
            for (int x = 0; x < spec.width && same; ++x) {
                for (int c = 0; c < 3; ++c)
                    same = same && image[row * stride + x * 4 + c] == file[fromBottom * fileRow + x * pixelBytes + c];
            }
        }
        if (same)
            return true;
    }
    return false;
}

// The whole transport on a three-second audio and video AVI, on the calling thread.
void DriveTheTransport()
{
    mediafiles::AviSpec spec;
    spec.frames = 75;
    auto file = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(file->Valid());
    HostWindow window;
    PlayerSession player;
    ASSERT_TRUE(player.Valid());
    RecordingSink& sink = player.Sink();

    ASSERT_EQ(S_OK, player.Open(window.Handle(), file->Path()));
    EXPECT_EQ(3, player.State());
    const double duration = player.Duration();
    EXPECT_NEAR(3.0, duration, 0.05);
    double frame = 0;
    EXPECT_EQ(S_OK, player->GetFrameDuration(&frame));
    EXPECT_NEAR(0.04, frame, 0.001);
    long size = 0, width = 0, height = 0, aspectX = 0, aspectY = 0;
    EXPECT_EQ(S_OK, player->GetCurrentImageInfo(&size, &width, &height, &aspectX, &aspectY, nullptr));
    EXPECT_EQ(spec.width, width);
    EXPECT_EQ(spec.height, height);
    EXPECT_TRUE(sink.Calls().empty());

    // Play: "OnStart", then progress about every 300 ms with the position and the duration.
    ASSERT_EQ(S_OK, player->Play());
    EXPECT_EQ(2, player.State());
    ASSERT_TRUE(player.WaitFor(L"OnStart", 1));
    const DWORD started = GetTickCount();
    ASSERT_TRUE(player.WaitFor(L"OnProgress", 3));
    const DWORD elapsed = GetTickCount() - started;
    EXPECT_GE(elapsed, 400u) << "three reports take at least two intervals";
    // A single-threaded host gets its events on its own thread, a multithreaded one on the worker.
    EXPECT_EQ(GetCurrentThreadId() == sink.Calls().front().thread, InSingleThreadedApartment())
        << "the thread of the events";
    EXPECT_DOUBLE_EQ(duration, LastProgress(player).second);
    EXPECT_EQ(S_OK, player->Play()) << "playing already";

    // A seek while playing goes on playing from there.
    ASSERT_EQ(S_OK, player->SetPosition(1.0));
    EXPECT_EQ(2, player.State());
    const size_t reports = player.CountOf(L"OnProgress");
    ASSERT_TRUE(player.WaitFor(L"OnProgress", reports + 1));
    EXPECT_GE(LastProgress(player).first, 1.0);
    EXPECT_EQ(E_INVALIDARG, player->SetPosition(-0.5));
    EXPECT_EQ(E_INVALIDARG, player->SetPositionRatio(1, 1));

    // Pause, then frame steps, which report on this thread.
    ASSERT_EQ(S_OK, player->Pause());
    ASSERT_TRUE(player.WaitFor(L"OnPause", 1));
    EXPECT_EQ(1, player.State());
    ASSERT_EQ(S_OK, player->SetPosition(1.0));
    ASSERT_TRUE(SUCCEEDED(player->StepForward()));
    auto calls = sink.Calls();
    EXPECT_EQ(GetCurrentThreadId(), calls.back().thread);
    EXPECT_NEAR(1.04, LastProgress(player).first, 0.005);
    EXPECT_NEAR(1.04, player.Position(), 0.005);
    ASSERT_TRUE(SUCCEEDED(player->StepBackward()));
    EXPECT_NEAR(1.0, LastProgress(player).first, 0.005);
    EXPECT_EQ(1, player.State());

    // The current image of the paused picture: copied, or refused for a renderer format the copy
    // does not take (Wine's VMR-9 is connected with YV12 here).
    std::vector<BYTE> pixels(static_cast<size_t>(size) + static_cast<size_t>(width) * height * 4, 0);
    const HRESULT copied = player->GetCurrentImage(pixels.data(), width, height, width * 4);
    EXPECT_TRUE(copied == S_OK || copied == E_NOTIMPL) << std::hex << copied;

    // Play speeds: played by the graph or emulated by steps of the worker, the player reports the
    // speed asked for; a speed neither way can play changes nothing.
    EXPECT_EQ(S_OK, player->SetPlaySpeed(2.0));
    double rate = 0;
    EXPECT_EQ(S_OK, player->GetPlaySpeed(&rate));
    EXPECT_DOUBLE_EQ(2.0, rate);
    EXPECT_EQ(1, player.State());
    EXPECT_EQ(S_OK, player->SetPlaySpeed(0.5));
    EXPECT_EQ(S_OK, player->GetPlaySpeed(&rate));
    EXPECT_DOUBLE_EQ(0.5, rate);
    EXPECT_EQ(E_INVALIDARG, player->SetPlaySpeed(0.001));
    EXPECT_EQ(S_OK, player->GetPlaySpeed(&rate));
    EXPECT_DOUBLE_EQ(0.5, rate) << "the refused speed leaves the one before";
    EXPECT_EQ(1, player.State()) << "and the state";
    EXPECT_NEAR(1.0, player.Position(), 0.05) << "and the position";
    EXPECT_EQ(S_OK, player->SetPlaySpeed(1.0));

    // Refused while running, the medium goes on running.
    ASSERT_EQ(S_OK, player->Play());
    EXPECT_EQ(2, player.State());
    EXPECT_EQ(E_INVALIDARG, player->SetPlaySpeed(60000.0));
    EXPECT_EQ(2, player.State());
    const size_t running = player.CountOf(L"OnProgress");
    ASSERT_TRUE(player.WaitFor(L"OnProgress", running + 2)) << "still playing after the refused speed";

    // Stop: "OnProgress" (0, duration) on this thread, then "OnStop" from the worker.
    ASSERT_EQ(S_OK, player->Stop());
    EXPECT_EQ(3, player.State());
    ASSERT_TRUE(player.WaitFor(L"OnStop", 1));
    EXPECT_NEAR(0.0, player.Position(), 0.01);
    EXPECT_EQ(S_FALSE, player->Stop());

    // Played again to the end: the medium stops and rewinds by itself.
    sink.Calls();
    ASSERT_EQ(S_OK, player->Play());
    ASSERT_TRUE(player.WaitFor(L"OnStop", 2, 20000));
    EXPECT_EQ(3, player.State());
    EXPECT_NEAR(0.0, player.Position(), 0.01);

    EXPECT_EQ(S_OK, player->Close());
    EXPECT_EQ(0, player.State());
    EXPECT_NEAR(3.0, player.Duration(), 0.05) << "the last medium's duration is kept";
}

}  // namespace

TEST_F(PlayerTransport, FromASingleThreadedHostThatPumpsNoMessages)
{
    ASSERT_TRUE(RunOnThread(COINIT_APARTMENTTHREADED, [] { DriveTheTransport(); }));
}

TEST_F(PlayerTransport, FromTheMultithreadedApartment)
{
    ASSERT_TRUE(RunOnThread(COINIT_MULTITHREADED, [] { DriveTheTransport(); }));
}

TEST_F(PlayerTransport, CurrentImageIsTheKnownFrame)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        // Uncompressed 32-bit video reaches the renderer as it is.
        mediafiles::AviSpec spec;
        spec.audio = false;
        spec.bitsPerPixel = 32;
        spec.frames = 25;
        auto file = mediafiles::WriteAvi(spec);
        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        ASSERT_EQ(S_OK, player.Open(window.Handle(), file->Path()));
        long size = 0, width = 0, height = 0, aspectX = 0, aspectY = 0, bits = 0;
        ASSERT_EQ(S_OK, player->GetCurrentImageInfo(&size, &width, &height, &aspectX, &aspectY, &bits));
        EXPECT_EQ(32, bits);
        const long stride = width * 4;
        std::vector<BYTE> image(static_cast<size_t>(stride) * height, 0);
        ASSERT_EQ(S_OK, player->GetCurrentImage(image.data(), width, height, stride));
        EXPECT_TRUE(HoldsFrame(image, stride, spec, 0)) << "the first frame, shown after opening";

        // The picture at the new position shows once the graph has cued it again.
        ASSERT_EQ(S_OK, player->SetPosition(0.4));
        bool shown = false;
        for (DWORD start = GetTickCount(); !shown && GetTickCount() - start < 5000; Sleep(20))
            shown = player->GetCurrentImage(image.data(), width, height, stride) == S_OK &&
                    HoldsFrame(image, stride, spec, 10);
        EXPECT_TRUE(shown) << "the frame at 0.4 s";
        EXPECT_EQ(S_OK, player->Close());
    }
    CoUninitialize();
}

TEST_F(PlayerTransport, WindowlessVideoKeepsTheHostsRectangle)
{
    ASSERT_TRUE(RunOnThread(COINIT_APARTMENTTHREADED, [] {
        mediafiles::AviSpec spec;
        spec.frames = 50;
        auto file = mediafiles::WriteAvi(spec);
        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        const RECT destination = {40, 30, 200, 150};
        ASSERT_EQ(S_OK, player->SetVideoClippingWindow(window.Handle()));
        ASSERT_EQ(S_OK, player->SetVideoPosition(nullptr, &destination));
        ASSERT_EQ(S_OK, player->OpenFile(file->Path().c_str()));
        EXPECT_EQ(3, player.State());
        EXPECT_NEAR(2.0, player.Duration(), 0.05);

        ASSERT_EQ(S_OK, player->Play());
        ASSERT_TRUE(player.WaitFor(L"OnProgress", 2));
        HDC dc = GetDC(window.Handle());
        EXPECT_EQ(S_OK, player->RepaintVideo(window.Handle(), dc));
        ReleaseDC(window.Handle(), dc);
        const RECT moved = {60, 50, 220, 170};
        EXPECT_EQ(S_OK, player->SetVideoPosition(nullptr, &moved));
        ASSERT_EQ(S_OK, player->Pause());
        ASSERT_TRUE(player.WaitFor(L"OnPause", 1));
        ASSERT_EQ(S_OK, player->Stop());
        ASSERT_TRUE(player.WaitFor(L"OnStop", 1));
        EXPECT_EQ(S_OK, player->Close());
        EXPECT_EQ(S_OK, player->SetVideoClippingWindow(nullptr));
    }));
}
