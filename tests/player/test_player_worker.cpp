// The player's worker thread as its event sinks see it: the apartment it runs in, the events its
// commands fire, calls back into the player refused on the worker, and the last reference
// released inside a handler.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <objbase.h>

#include <thread>

#include "RecordingSink.h"
#include "TestSinks.h"
#include "player/ZUVOMediaPlayer2Impl2.h"

using Microsoft::WRL::ComPtr;

namespace {

// A player made through the table's creator, with the one reference a class factory would hand out.
ComPtr<IZUVOMediaPlayer2Windowless> MakePlayer(CZUVOMediaPlayer2Impl2** raw)
{
    HRESULT hr = E_FAIL;
    CMCUnknown* object = CZUVOMediaPlayer2Impl2::Create(nullptr, &hr);
    EXPECT_EQ(S_OK, hr);
    ComPtr<IZUVOMediaPlayer2Windowless> player;
    // The reference taken here carries the object through the query. The query adds the one that
    // player owns and the release gives the first back, so the caller ends up with exactly one.
    object->NonDelegatingAddRef();
    object->NonDelegatingQueryInterface(IID_IZUVOMediaPlayer2Windowless, reinterpret_cast<void**>(player.GetAddressOf()));
    object->NonDelegatingRelease();
    *raw = static_cast<CZUVOMediaPlayer2Impl2*>(player.Get());
    // The raw pointer holds no reference, so it is usable only while the returned one lives.
    return player;
}

// The callers here drop the cookie and never unadvise, so their sinks stay connected until the
// player itself goes.
DWORD Advise(IUnknown* player, IUnknown* sink)
{
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(S_OK, player->QueryInterface(IID_PPV_ARGS(&container)));
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(S_OK, container->FindConnectionPoint(DIID_IZUVOMediaPlayer2Events, &point));
    DWORD cookie = 0;
    EXPECT_EQ(S_OK, point->Advise(sink, &cookie));
    return cookie;
}

// Polls for at most 500 x 10 ms, five seconds, and returns without a word on timeout, so the
// caller has to check the count itself.
void WaitForLiveObjects(LONG count)
{
    for (int i = 0; i < 500 && MCModule::LiveObjectCount() != count; ++i)
        Sleep(10);
}

}  // namespace

TEST(PlayerWorker, ApartmentOfTheWorkerFollowsTheCreatingThread)
{
    struct Case {
        const char* what;
        int init;
        APTTYPE expected;
        bool onCreator;  // the sink, advised on the creating thread, is called there
    };
    const Case cases[] = {
        {"creating thread without COM", -1, APTTYPE_STA, false},
        {"single-threaded creating thread", COINIT_APARTMENTTHREADED, APTTYPE_STA, true},
        {"multithreaded creating thread", COINIT_MULTITHREADED, APTTYPE_MTA, false},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        DWORD creator = 0;
        // An apartment belongs to a thread, so each case gets a fresh one. The join also makes
        // creator and the recorded calls ready to read.
        std::thread([&] {
            // COINIT_MULTITHREADED is 0, so only a negative value can stand for "leave COM
            // uninitialized".
            if (c.init >= 0)
                CoInitializeEx(nullptr, static_cast<DWORD>(c.init));
            creator = GetCurrentThreadId();
            {
                // The inner scope releases the player before CoUninitialize closes the apartment
                // it was made in.
                CZUVOMediaPlayer2Impl2* raw = nullptr;
                auto player = MakePlayer(&raw);
                Advise(player.Get(), &sink);
                raw->PostCommand(ZUVO_CMD_START);
                // COM delivers a call into a single-threaded apartment only while that thread
                // dispatches messages, so the wait belongs on the creating thread.
                EXPECT_TRUE(sink.WaitForCalls(1)) << c.what;
            }
            if (c.init >= 0)
                CoUninitialize();
        }).join();
        auto calls = sink.Calls();
        ASSERT_EQ(1u, calls.size()) << c.what;
        EXPECT_EQ(L"OnStart", calls[0].name);
        EXPECT_EQ(c.onCreator, creator == calls[0].thread)
            << c.what << ": a single-threaded apartment's sink is called on its thread, any other on the worker";
        EXPECT_EQ(c.expected, calls[0].apartment) << c.what;
        EXPECT_EQ(1, sink.RefCount()) << "the player released its sink";
    }
}

TEST(PlayerWorker, CommandsAndTheirEvents)
{
    CZUVOMediaPlayer2Impl2* raw = nullptr;
    auto player = MakePlayer(&raw);
    CountingUnknown noDispatch;
    RecordingSink sink;
    Advise(player.Get(), &noDispatch);  // passed over, and keeps nobody from being called
    Advise(player.Get(), &sink);

    struct Step {
        long command;
        const wchar_t* event;  // null: no event
    };
    // The expected call count runs 1, 2, 2, 3, 4: closing adds nothing, and the
    // progress-then-pause command adds a single call.
    const Step steps[] = {
        {ZUVO_CMD_PAUSE, L"OnPause"}, {ZUVO_CMD_STOP, L"OnStop"}, {ZUVO_CMD_CLOSE, nullptr},
        {ZUVO_CMD_PROGRESS_THEN_PAUSE, L"OnPause"}, {ZUVO_CMD_START, L"OnStart"},
    };
    size_t expected = 0;
    for (const Step& step : steps) {
        raw->PostCommand(step.command);
        if (step.event) {
            ASSERT_TRUE(sink.WaitForCalls(++expected));
            EXPECT_EQ(step.event, sink.Calls().back().name);
        } else {
            // An absent event gives nothing to wait for, so a stray one gets 50 ms to show up; a
            // later one still upsets the final count.
            Sleep(50);
            EXPECT_EQ(expected, sink.Calls().size()) << "no event for command " << step.command;
        }
    }
    Sleep(100);
    EXPECT_EQ(expected, sink.Calls().size()) << "each command fires its event once";
    // Released while both sinks still exist. No wait follows, so the player must have let go of
    // them by the time Reset returns, leaving the test's own reference on each.
    player.Reset();
    EXPECT_EQ(1, noDispatch.Count());
    EXPECT_EQ(1, sink.RefCount());
}

TEST(PlayerWorker, CallsFromAHandlerAreRefusedOnTheWorker)
{
    CZUVOMediaPlayer2Impl2* raw = nullptr;
    auto player = MakePlayer(&raw);
    RecordingSink sink;
    std::vector<HRESULT> results;
    HRESULT stepInterval = S_OK;
    // Set before Advise, so the handler is in place for the first event. It writes the results on
    // the worker, and they are read only after the wait.
    sink.onCall = [&](const RecordingSink::Call&) {
        long value = 0;
        double seconds = 0;
        BOOL flag = FALSE;
        results = {player->GetState(&value), player->Play(), player->Close(), player->GetVolume(&value),
                   player->SetVolume(-100), player->GetDuration(&seconds), player->OpenFile(L"x.avi"),
                   player->GetMute(&flag), player->SetVideoClippingWindow(nullptr), player->DisplayModeChanged()};
        // The step-interval getter is the one operation not refused: it answers for itself.
        stepInterval = player->GetStepInterval(&seconds);
    };
    Advise(player.Get(), &sink);
    raw->PostCommand(ZUVO_CMD_PAUSE);
    ASSERT_TRUE(sink.WaitForCalls(1));
    for (HRESULT hr : results)
        EXPECT_EQ(E_ACCESSDENIED, hr);
    EXPECT_EQ(E_POINTER, stepInterval);
    // The client thread is served as usual.
    long volume = 1;
    // Starting from 1, a result of 0 shows that the getter wrote the value and that the handler's
    // refused SetVolume(-100) changed nothing.
    EXPECT_EQ(S_OK, player->GetVolume(&volume));
    EXPECT_EQ(0, volume);
}

TEST(PlayerWorker, LastReleaseInsideAHandlerDoesNotDeadlock)
{
    const LONG live = MCModule::LiveObjectCount();
    CZUVOMediaPlayer2Impl2* raw = nullptr;
    auto player = MakePlayer(&raw);
    RecordingSink sink;
    // Detach leaves the only reference in a plain pointer, so no ComPtr releases it again after
    // the handler has.
    IZUVOMediaPlayer2Windowless* last = player.Detach();
    sink.onCall = [&](const RecordingSink::Call&) {
        // Clearing the pointer keeps a further event from releasing the player twice.
        if (last) {
            last->Release();
            last = nullptr;
        }
    };
    Advise(last, &sink);
    raw->PostCommand(ZUVO_CMD_STOP);
    ASSERT_TRUE(sink.WaitForCalls(1));
    // The recorded call can be seen before the handler has returned and the teardown is over, so
    // the count is polled until it is back at its starting value.
    WaitForLiveObjects(live);
    EXPECT_EQ(live, MCModule::LiveObjectCount()) << "the player and its parts were destroyed";
    EXPECT_EQ(1, sink.RefCount());
}
