// The thread a host gets the player's events on, through the registered DLL. A sink advised from
// a single-threaded apartment belongs to that apartment's thread (a proxy called from any other
// thread fails, a plain object is used behind its owner's back): its events come on that thread
// when it handles its messages, in the order they were fired, and the player never waits for
// it. A multithreaded host gets them at once on the player's worker.
#include <gtest/gtest.h>

#include <algorithm>

#include "MediaFiles.h"
#include "PlayerHostSupport.h"

using namespace hosttest;

namespace {

class PlayerEvents : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0u, Regsvr32(L"/s")); }
    static void TearDownTestSuite() { Regsvr32(L"/u /s"); }
};

std::unique_ptr<mediafiles::TempMediaFile> WriteWave(int milliseconds)
{
    mediafiles::WaveSpec spec;
    spec.milliseconds = milliseconds;
    return mediafiles::WriteWave(spec);
}

// Hands on every message of the thread, as a host's message loop does, until the sink has
// recorded the event `count` times in all.
bool PumpUntil(RecordingSink& sink, const wchar_t* name, size_t count, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const auto calls = sink.Calls();
        if (static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                              [name](const RecordingSink::Call& call) { return call.name == name; })) >= count)
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        PumpMessages(20);
    }
}

void ExpectAllOnThisThread(const std::vector<RecordingSink::Call>& calls)
{
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(GetCurrentThreadId(), calls[i].thread) << "call " << i << " (" << testing::PrintToString(calls[i].name) << ")";
}

}  // namespace

TEST_F(PlayerEvents, SingleThreadedHostGetsEveryEventOnItsOwnThreadInOrder)
{
    ASSERT_TRUE(RunOnThread(COINIT_APARTMENTTHREADED, [] {
        auto file = WriteWave(3000);
        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        // A call back into the player from a handler is refused on the host's thread too.
        std::vector<HRESULT> fromHandlers;
        player.Sink().onCall = [&](const RecordingSink::Call&) {
            long state = 0;
            fromHandlers.push_back(player->GetState(&state));
        };
        ASSERT_EQ(S_OK, player.Open(window.Handle(), file->Path()));
        const double duration = player.Duration();
        ASSERT_EQ(S_OK, player->Play());
        ASSERT_TRUE(PumpUntil(player.Sink(), L"OnStop", 1, 20000));
        const auto calls = player.Sink().Calls();
        ExpectAllOnThisThread(calls);
        ExpectPlayedToTheEnd(calls, duration);
        EXPECT_EQ(calls.size(), fromHandlers.size());
        for (HRESULT hr : fromHandlers)
            EXPECT_EQ(E_ACCESSDENIED, hr);
        EXPECT_EQ(S_OK, player->Close());
    }));
}

TEST_F(PlayerEvents, HostThatDoesNotPumpIsNeverWaitedForAndGetsItsEventsWhenItPumps)
{
    ASSERT_TRUE(RunOnThread(COINIT_APARTMENTTHREADED, [] {
        auto file = WriteWave(2000);
        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        ASSERT_EQ(S_OK, player.Open(window.Handle(), file->Path()));
        ASSERT_EQ(S_OK, player->Play());

        // Three seconds without handing on a message: the medium plays to its end meanwhile, every
        // call answers at once and no event comes.
        DWORD longest = 0;
        for (const DWORD start = GetTickCount(); GetTickCount() - start < 3000; Sleep(100)) {
            const DWORD before = GetTickCount();
            double position = -1;
            EXPECT_EQ(S_OK, player->GetPosition(&position));
            long state = -1;
            EXPECT_EQ(S_OK, player->GetState(&state));
            longest = std::max(longest, GetTickCount() - before);
        }
        EXPECT_LT(longest, 1000u) << "no call waits for the host's messages";
        EXPECT_TRUE(player.Sink().Calls().empty()) << "the events wait for the host's thread";
        EXPECT_EQ(3, player.State()) << "the end of the medium was not held up";

        // Once it pumps it gets them, on its thread: the start, the newest progress report that
        // waited (the rewound one) and the stop.
        ASSERT_TRUE(PumpUntil(player.Sink(), L"OnStop", 1, 5000));
        PumpMessages(100);
        const auto calls = player.Sink().Calls();
        ExpectAllOnThisThread(calls);
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(L"OnStart", calls.front().name);
        EXPECT_EQ(L"OnStop", calls.back().name);
        const RecordingSink::Call& rewound = calls[calls.size() - 2];
        ASSERT_EQ(L"OnProgress", rewound.name);
        ASSERT_EQ(2u, rewound.arguments.size());
        EXPECT_EQ(0.0, rewound.arguments[0]);
        EXPECT_EQ(3u, calls.size()) << "waiting progress reports gave way to the newest";
        EXPECT_EQ(S_OK, player->Close());
    }));
}

TEST_F(PlayerEvents, MultithreadedHostGetsItsEventsAtOnceOnTheWorker)
{
    ASSERT_TRUE(RunOnThread(COINIT_MULTITHREADED, [] {
        auto file = WriteWave(2000);
        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        ASSERT_EQ(S_OK, player.Open(window.Handle(), file->Path()));
        const double duration = player.Duration();
        ASSERT_EQ(S_OK, player->Play());
        // Never handing on a message.
        ASSERT_TRUE(player.WaitFor(L"OnStop", 1, 20000));
        const auto calls = player.Sink().Calls();
        ExpectPlayedToTheEnd(calls, duration);
        for (const auto& call : calls) {
            EXPECT_NE(GetCurrentThreadId(), call.thread);
            EXPECT_EQ(calls.front().thread, call.thread) << "all on the worker";
        }
        EXPECT_EQ(S_OK, player->Close());
    }));
}

TEST_F(PlayerEvents, UnadviseCloseAndReleaseWhileEventsWait)
{
    RecordingSink dropped;
    RecordingSink kept;
    ASSERT_TRUE(RunOnThread(COINIT_APARTMENTTHREADED, [&] {
        auto file = WriteWave(3000);
        HostWindow window;
        const size_t windowsBefore = ThreadMessageWindows().size();
        ComPtr<IZUVOMediaPlayer2Windowless> player;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZUVOMediaPlayer2Impl, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&player)));
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(S_OK, player.As(&container));
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID_IZUVOMediaPlayer2Events, &point));
        container.Reset();
        DWORD droppedCookie = 0, keptCookie = 0;
        ASSERT_EQ(S_OK, point->Advise(&dropped, &droppedCookie));
        ASSERT_EQ(S_OK, point->Advise(&kept, &keptCookie));
        ASSERT_EQ(S_OK, player->SetPreviewWindow(window.Handle(), 0, 0, 320, 240));
        ASSERT_EQ(S_OK, player->OpenFile(file->Path().c_str()));
        ASSERT_EQ(S_OK, player->Play());
        Sleep(1000);
        EXPECT_TRUE(dropped.Calls().empty() && kept.Calls().empty()) << "the events wait for this thread";

        // Unadvised with its events waiting: the sink is let go and never called.
        ASSERT_EQ(S_OK, point->Unadvise(droppedCookie));
        EXPECT_EQ(1, dropped.RefCount());
        ASSERT_TRUE(PumpUntil(kept, L"OnProgress", 2, 5000));
        EXPECT_TRUE(dropped.Calls().empty()) << "no call after Unadvise returned";
        ExpectAllOnThisThread(kept.Calls());
        EXPECT_EQ(L"OnStart", kept.Calls().front().name);

        // Closed with events waiting, then released from another thread while this one does not
        // pump: the waiting events go with the player, and its window with this thread's last sink.
        Sleep(700);
        EXPECT_EQ(S_OK, player->Close());
        point.Reset();
        IZUVOMediaPlayer2Windowless* last = player.Detach();
        const size_t callsBefore = kept.Calls().size();
        EXPECT_TRUE(RunOnThread(COINIT_MULTITHREADED, [last] { last->Release(); }, 10000))
            << "the release does not wait for this thread";
        PumpMessages(300);
        EXPECT_EQ(callsBefore, kept.Calls().size()) << "nothing is called once the player is gone";
        EXPECT_EQ(1, kept.RefCount());
        EXPECT_EQ(windowsBefore, ThreadMessageWindows().size()) << "the thread's event window went";
    }));
    EXPECT_TRUE(dropped.Calls().empty());
}

TEST_F(PlayerEvents, AThreadThatEndsWithASinkAdvisedLeavesNothingToTheNextThreadOfItsId)
{
    // A host thread that ends with its sink still advised takes its event window with it. Thread
    // IDs are handed out again: a later thread of the same ID is a new host and gets its own
    // events.
    RecordingSink orphan;
    ComPtr<IConnectionPoint> point;
    DWORD ended = 0;
    ASSERT_TRUE(RunOnThread(COINIT_APARTMENTTHREADED, [&] {
        ended = GetCurrentThreadId();
        ComPtr<IZUVOMediaPlayer2Windowless> player;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZUVOMediaPlayer2Impl, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&player)));
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(S_OK, player.As(&container));
        ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID_IZUVOMediaPlayer2Events, &point));
        DWORD cookie = 0;
        ASSERT_EQ(S_OK, point->Advise(&orphan, &cookie));
    }));
    ASSERT_TRUE(point);
    bool reused = false;
    for (int tries = 0; tries < 2000 && !reused; ++tries) {
        ASSERT_TRUE(RunOnThread(COINIT_APARTMENTTHREADED, [&] {
            if (GetCurrentThreadId() != ended)
                return;
            reused = true;
            auto file = WriteWave(2000);
            HostWindow window;
            PlayerSession player;
            ASSERT_TRUE(player.Valid());
            ASSERT_EQ(S_OK, player.Open(window.Handle(), file->Path()));
            ASSERT_EQ(S_OK, player->Play());
            ASSERT_TRUE(PumpUntil(player.Sink(), L"OnStop", 1, 20000)) << "the new host gets its events";
            ExpectAllOnThisThread(player.Sink().Calls());
            EXPECT_EQ(S_OK, player->Close());
        }));
    }
    point.Reset();
    if (!reused)
        GTEST_SKIP() << "no thread got the ID " << ended << " again";
}
