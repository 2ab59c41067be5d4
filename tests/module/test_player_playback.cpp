// A generated AVI played through the registered DLL in a real window, as a host plays it: open,
// the events of play, pause, seek, step and stop, the end of the medium, and close.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <objbase.h>

#include <cmath>

#include "HostWindow.h"
#include "MediaFiles.h"
#include "ModuleUnderTest.h"
#include "RecordingSink.h"
#include "ZUVOMediaPlayer2.h"

using Microsoft::WRL::ComPtr;

namespace {

// Runs a real player object from the registered DLL and judges it by its return codes, its state
// numbers and the events a sink records. The sink is connected before any medium is opened, so
// events fired by opening would be recorded too. A test opens a generated file through one of the
// helpers, calls the player, then waits for the event, because play, pause and stop report from
// another thread. In these tests state 0 follows closing, 1 pausing, 2 playing and 3 opening or
// stopping.
class PlayerPlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0u, Regsvr32(L"/s")); }
    static void TearDownTestSuite() { Regsvr32(L"/u /s"); }

    void SetUp() override
    {
        // In the multithreaded apartment the worker can call the sink directly, which the thread
        // comparison in the transport test relies on.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        window = CreateWindowExW(0, L"STATIC", L"player host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 360, 300,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZUVOMediaPlayer2Impl, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&player)));
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(S_OK, player.As(&container));
        ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID_IZUVOMediaPlayer2Events, &point));
        ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, so the connection point may still be
        // null. All interfaces must be released before CoUninitialize.
        if (point)
            point->Unadvise(cookie);
        point.Reset();
        player.Reset();
        if (window)
            DestroyWindow(window);
        CoUninitialize();
        // The sink is a fixture member, so one reference is its own. A higher count would mean
        // that something still points to an object about to be destroyed.
        EXPECT_EQ(1, sink.RefCount());
    }

    // Opens a generated AVI of the given length in seconds (25 frames a second, with audio).
    void OpenAvi(int seconds)
    {
        mediafiles::AviSpec spec;
        spec.frames = 25 * seconds;
        Open(mediafiles::WriteAvi(spec));
    }

    // Opens a generated PCM WAVE of the given length: sound only, no video window.
    void OpenWave(int seconds)
    {
        mediafiles::WaveSpec spec;
        spec.milliseconds = 1000 * seconds;
        Open(mediafiles::WriteWave(spec));
    }

    void Open(std::unique_ptr<mediafiles::TempMediaFile> file)
    {
        // Held by the fixture, the file object outlives the player, which TearDown releases first.
        media = std::move(file);
        ASSERT_TRUE(media);
        ASSERT_EQ(S_OK, player->SetPreviewWindow(window, 0, 0, 320, 240));
        ASSERT_EQ(S_OK, player->OpenFile(media->Path().c_str()));
    }

    long State()
    {
        // No state uses -1, so a failed call cannot pass for state 0.
        long state = -1;
        EXPECT_EQ(S_OK, player->GetState(&state));
        return state;
    }

    size_t CountOf(const wchar_t* name)
    {
        // Counts everything since SetUp, so a wait names a running total, not a number of new
        // events.
        size_t count = 0;
        for (const auto& call : sink.Calls())
            count += call.name == name;
        return count;
    }

    // Waits for the events as a host's window thread does: handing its messages on meanwhile.
    bool WaitFor(const wchar_t* name, size_t count, DWORD timeoutMs = 10000)
    {
        const DWORD start = GetTickCount();
        while (CountOf(name) < count) {
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 it gives 32 ms.
            if (GetTickCount() - start > timeoutMs)
                return false;
            PumpMessages(20);
        }
        return true;
    }

    HWND window = nullptr;
    ComPtr<IZUVOMediaPlayer2Windowless> player;
    ComPtr<IConnectionPoint> point;
    // Members are destroyed in reverse order, the sink before the player, so TearDown has to
    // disconnect it first.
    RecordingSink sink;
    DWORD cookie = 0;
    std::unique_ptr<mediafiles::TempMediaFile> media;
};

}  // namespace

TEST_F(PlayerPlayback, OpenShowsTheFirstFrameStoppedWithoutEvents)
{
    OpenAvi(2);
    EXPECT_EQ(3, State());
    double seconds = 0;
    EXPECT_EQ(S_OK, player->GetDuration(&seconds));
    EXPECT_NEAR(2.0, seconds, 0.05);
    EXPECT_EQ(S_OK, player->GetPosition(&seconds));
    EXPECT_NEAR(0.0, seconds, 0.01);
    EXPECT_EQ(S_OK, player->GetFrameDuration(&seconds));
    EXPECT_NEAR(0.04, seconds, 0.001);
    // Gives a late event from another thread time to arrive before the list is checked.
    Sleep(100);
    EXPECT_TRUE(sink.Calls().empty()) << "opening fires nothing";

    EXPECT_EQ(S_OK, player->Close());
    EXPECT_EQ(0, State());
    EXPECT_EQ(S_OK, player->GetDuration(&seconds));
    EXPECT_NEAR(2.0, seconds, 0.05) << "the last medium's duration is kept";
}

// Transport on a sound-only medium (the transport with video is the player transport suite's).
TEST_F(PlayerPlayback, PlayPauseSeekStepAndStop)
{
    OpenWave(3);
    ASSERT_EQ(S_OK, player->Play());
    EXPECT_EQ(2, State());
    ASSERT_TRUE(WaitFor(L"OnStart", 1));
    ASSERT_TRUE(WaitFor(L"OnProgress", 2)) << "progress is reported while playing";
    const DWORD worker = sink.Calls().front().thread;
    EXPECT_NE(GetCurrentThreadId(), worker);
    EXPECT_EQ(S_OK, player->Play()) << "playing already";

    ASSERT_EQ(S_OK, player->Pause());
    ASSERT_TRUE(WaitFor(L"OnPause", 1));
    EXPECT_EQ(1, State());
    EXPECT_EQ(S_FALSE, player->Pause());

    // While paused the position stands still, so it can be compared closely.
    ASSERT_EQ(S_OK, player->SetPosition(1.0));
    double seconds = 0;
    EXPECT_EQ(S_OK, player->GetPosition(&seconds));
    EXPECT_NEAR(1.0, seconds, 0.05);
    EXPECT_EQ(E_INVALIDARG, player->SetPosition(-0.5));
    EXPECT_EQ(E_INVALIDARG, player->SetPositionRatio(1, 1));
    EXPECT_EQ(E_INVALIDARG, player->SetPositionRatio(1, 0));

    // A frame step fires its progress on this thread.
    const size_t before = CountOf(L"OnProgress");
    ASSERT_TRUE(SUCCEEDED(player->StepForward()));
    auto calls = sink.Calls();
    // Read without waiting: the step must have reported before it returned. Sound has no frames,
    // yet the step is 0.04 s, from 1.0 to 1.04.
    ASSERT_GT(CountOf(L"OnProgress"), before);
    EXPECT_EQ(GetCurrentThreadId(), calls.back().thread);
    ASSERT_EQ(2u, calls.back().arguments.size());
    EXPECT_NEAR(1.04, calls.back().arguments[0], 0.005) << "the next frame boundary";
    EXPECT_NEAR(3.0, calls.back().arguments[1], 0.05) << "the duration comes second";

    ASSERT_EQ(S_OK, player->Stop());
    EXPECT_EQ(3, State());
    ASSERT_TRUE(WaitFor(L"OnStop", 1));
    EXPECT_EQ(S_OK, player->GetPosition(&seconds));
    EXPECT_NEAR(0.0, seconds, 0.01) << "stopping rewinds";
    EXPECT_EQ(S_FALSE, player->Stop());
}

TEST_F(PlayerPlayback, TheEndOfTheMediumStopsAndRewinds)
{
    OpenWave(1);
    ASSERT_EQ(S_OK, player->Play());
    ASSERT_TRUE(WaitFor(L"OnStop", 1, 15000));
    EXPECT_EQ(3, State());
    // Starts away from zero, so a value left unwritten fails the check.
    double seconds = 1;
    EXPECT_EQ(S_OK, player->GetPosition(&seconds));
    EXPECT_NEAR(0.0, seconds, 0.01);
    // The last progress before "OnStop" is the rewound position.
    auto calls = sink.Calls();
    // The index is tested before it is decremented: three calls give 2, 1, 0, and an empty list
    // skips the loop.
    for (size_t i = calls.size(); i-- > 0;) {
        if (calls[i].name == L"OnProgress") {
            EXPECT_EQ(0.0, calls[i].arguments[0]);
            break;
        }
    }
}
