// The engine's waits for a graph's state on a transition that never completes, with Windows'
// timing: each pause and each state query's time-out lasts up to the timer tick. The waits end
// after the time they are given, whatever the tick, instead of after a count of polls that the
// tick stretches some fifteen times.
#include "EngineTestSupport.h"

#include <vfwmsgs.h>

#include <functional>
#include <memory>

#include "WindowsTick.h"
#include "dshow/FennorGraph.h"
#include "player/ZUVOEngineThread.h"

namespace {

using namespace enginetest;

struct BoundedWait {
    const char* what;
    DWORD givenMs;  // the time the wait is given
    HRESULT expected;
    std::function<HRESULT(CZUVOEasyPlayer&, long& state)> call;
};

TEST(EngineWaits, AStuckTransitionIsWaitedForTheTimeGivenWithWindowsTicks)
{
    const BoundedWait waits[] = {
        // 100 queries of 5 ms: half a second (some 1.6 s when each query lasts a tick).
        {"state query", 500, VFW_S_STATE_INTERMEDIATE,
         [](CZUVOEasyPlayer& engine, long& state) { return engine.GetState(&state); }},
        // The cue of the first frame is awaited for ten seconds (some 160 s when the polls count
        // pauses of a millisecond that last a tick each).
        {"stop when ready", 10000, S_OK,
         [](CZUVOEasyPlayer& engine, long&) { return engine.StopWhenReady(); }},
    };
    for (const BoundedWait& wait : waits) {
        SCOPED_TRACE(wait.what);
        OpenedEngine opened(mediafiles::WriteAvi());
        ASSERT_EQ(S_OK, opened.openResult);
        windowstick::TickPauses ticks;
        windowstick::StuckTransition stuck(opened.engine->GetGraph(0)->GetMediaControl());
        long state = 0;
        HRESULT hr = E_FAIL;
        const DWORD took = windowstick::MillisecondsOf([&] { hr = wait.call(*opened.engine, state); });
        EXPECT_EQ(wait.expected, hr) << std::hex << hr;
        EXPECT_GE(took, wait.givenMs * 8 / 10) << "gave up before its time";
        EXPECT_LT(took, wait.givenMs * 2) << "the ticks stretched the wait";
        EXPECT_GT(stuck.Queries(), 1);
        if (hr == VFW_S_STATE_INTERMEDIATE) {
            EXPECT_EQ(ZUVO_ENGINE_PAUSED, state) << "the state the graph is on its way to";
        }
    }
}

// The player's wait for an engine state, through the engine thread, on a real engine whose graph
// never completes its transition to paused.
TEST(EngineWaits, AWaitForAnEngineStateEndsAfterTenSecondsWithWindowsTicks)
{
    ComScope com;
    HostWindow host;
    auto file = mediafiles::WriteAvi();
    HRESULT hr = E_FAIL;
    std::shared_ptr<CZUVOEngineThread> engine = CZUVOEngineThread::Start(&CreatePlaybackEngine, &hr);
    ASSERT_TRUE(engine);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, engine->SetPreviewOptions(host.Handle(), 0, 0, 0, 320, 240));
    ASSERT_EQ(S_OK, engine->OpenFile(file->Path().c_str()));

    // The stand-in control is put in and taken out on the engine's thread, which uses the graph.
    std::unique_ptr<windowstick::StuckTransition> stuck;
    ASSERT_EQ(S_OK, engine->Invoke([&stuck](IZUVOEasyPlayerBase& e) {
        stuck = std::make_unique<windowstick::StuckTransition>(
            static_cast<CZUVOEasyPlayer&>(e).GetGraph(0)->GetMediaControl());
        return S_OK;
    }));
    {
        windowstick::TickPauses ticks;
        const DWORD took = windowstick::MillisecondsOf([&] { hr = engine->WaitForState(ZUVO_ENGINE_PAUSED); });
        EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, hr) << std::hex << hr;
        EXPECT_GE(took, 8000u) << "gave up before its time";
        EXPECT_LT(took, 20000u) << "the ticks stretched the wait";
    }
    EXPECT_FALSE(engine->IsHung());
    EXPECT_EQ(S_OK, engine->Invoke([&stuck](IZUVOEasyPlayerBase&) {
        stuck.reset();
        return S_OK;
    }));
    EXPECT_EQ(S_OK, engine->Stop());
    EXPECT_EQ(S_OK, engine->Close());
    EXPECT_EQ(S_OK, engine->Shutdown());
}

}  // namespace
