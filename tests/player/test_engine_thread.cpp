// The thread the player runs its engine on: an engine whose making outlasts the caller's wait is
// given up, and its thread lets go of the engine and ends once the making returns.
#include <gtest/gtest.h>

#include <vfwmsgs.h>

#include "ComScope.h"
#include "base/ScopedHandle.h"
#include "player/ZUVOEngineThread.h"

namespace {

// The factory blocks until the test lets it go on, then makes a real playback engine whose
// deletion the test sees; the thread it runs on is kept for the test to wait for.
struct HeldFactory {
    static CScopedHandle& Release()
    {
        static CScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        return event;
    }
    static CScopedHandle& Destroyed()
    {
        static CScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        return event;
    }
    static CScopedHandle& Thread()
    {
        static CScopedHandle thread;
        return thread;
    }
    static void (*&RealDelete())(IZUVOEasyPlayerBase*)
    {
        static void (*deleter)(IZUVOEasyPlayerBase*) = nullptr;
        return deleter;
    }

    static ZUVOEnginePtr Make(HRESULT* result)
    {
        HANDLE thread = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0);
        Thread().Reset(thread);
        WaitForSingleObject(Release().Get(), INFINITE);
        ZUVOEnginePtr engine = CreatePlaybackEngine(result);
        if (!engine)
            return engine;
        RealDelete() = engine.get_deleter();
        return ZUVOEnginePtr(engine.release(), [](IZUVOEasyPlayerBase* made) {
            RealDelete()(made);
            SetEvent(Destroyed().Get());
        });
    }
};

TEST(EngineThread, AnEngineMadeTooLateIsDestroyedAndItsThreadEnds)
{
    ComScope com;
    ASSERT_TRUE(HeldFactory::Release() && HeldFactory::Destroyed());
    HRESULT hr = S_OK;
    EXPECT_EQ(nullptr, CZUVOEngineThread::Start(&HeldFactory::Make, &hr, 100));
    EXPECT_EQ(VFW_E_TIMEOUT, hr);
    ASSERT_TRUE(HeldFactory::Thread());

    // Whatever held the making up returns: nobody asks the engine for anything any more.
    SetEvent(HeldFactory::Release().Get());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(HeldFactory::Destroyed().Get(), 30000))
        << "the engine was never destroyed";
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(HeldFactory::Thread().Get(), 30000)) << "the thread never ended";
}

}  // namespace
