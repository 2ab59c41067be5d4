// The worker-thread base: start and join, the hooks and the exit code, and the apartment the
// worker joins for each kind of starting thread.
#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <thread>

#include "dshow/ZUVODSBCWorkerThread.h"

namespace {

// A worker whose body blocks on an event, so a test can inspect the thread while it is certain to
// be running. The test sets the results the hooks return before Start, and reads what the body
// recorded once the thread has been joined.
class TestWorker : public CZUVODSBCWorkerThread {
public:
    HRESULT Run() override
    {
        ++runs;
        APTTYPEQUALIFIER qualifier;
        // The -1 equals neither apartment type a test expects, so a failed query shows up as a
        // mismatch.
        if (FAILED(CoGetApartmentType(&apartment, &qualifier)))
            apartment = static_cast<APTTYPE>(-1);
        workerThread = GetCurrentThreadId();
        // Hold the thread until the test lets it go.
        WaitForSingleObject(release, INFINITE);
        return bodyResult;
    }
    HRESULT OnStart() override { return startResult; }
    HRESULT OnEnd(HRESULT result) override { return overrideEnd ? endResult : CZUVODSBCWorkerThread::OnEnd(result); }

    // The order matters: Run waits without a time-out, so Join would hang if a failed assertion
    // left the test early with the event unset. The handle is closed last because the thread may
    // wait on it until it is joined.
    ~TestWorker() override
    {
        SetEvent(release);
        Join();
        CloseHandle(release);
    }

    // Manual-reset and initially unset: once set it lets every later wait through, even one that
    // begins afterwards, until a test resets it.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Counts bodies over all starts of this worker, so 0 proves that the thread ended before Run.
    std::atomic<int> runs{0};
    APTTYPE apartment = static_cast<APTTYPE>(-1);
    DWORD workerThread = 0;
    HRESULT startResult = S_OK;
    HRESULT bodyResult = S_OK;
    bool overrideEnd = false;
    HRESULT endResult = S_OK;
};

// Needs a started worker, since the thread is found by its ID. The extra handle keeps the exit
// code readable after the thread has ended.
DWORD ExitCodeAfterJoin(TestWorker& worker)
{
    // Duplicate the handle through the thread ID before joining closes ours.
    HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, worker.GetThreadId());
    SetEvent(worker.release);
    // The wait must precede the read, as a thread still running reports STILL_ACTIVE (259) as its
    // exit code.
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    worker.Join();
    return code;
}

}  // namespace

TEST(WorkerThread, StartsOnceJoinsAndReportsTheBodyResult)
{
    TestWorker worker;
    EXPECT_EQ(0u, worker.GetThreadId());
    worker.Join();  // no thread: returns at once
    EXPECT_EQ(0u, worker.GetThreadId());

    // A success code other than S_OK, so a plain 0 cannot pass for the body's result.
    worker.bodyResult = static_cast<HRESULT>(0x00000007);
    ASSERT_EQ(1, worker.Start());
    EXPECT_EQ(0, worker.Start()) << "a second start while the thread runs creates no thread";
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.StartedEvent(), 5000));
    // The body is still held by the release event, so this cannot race with the thread's end.
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_NE(0u, worker.GetThreadId());
    EXPECT_EQ(7u, ExitCodeAfterJoin(worker)) << "the base OnEnd passes the body's result on";
    EXPECT_EQ(1, worker.runs.load());
    EXPECT_EQ(0u, worker.GetThreadId());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.FinishedEvent(), 0));

    // A thread that ended is joined by IsRunning, and a new start makes a new thread.
    ResetEvent(worker.release);
    ASSERT_EQ(1, worker.Start());
    SetEvent(worker.release);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.FinishedEvent(), 5000));
    // The finished event may be seen before the thread itself has exited, so poll for up to about
    // a second (500 times 2 ms).
    for (int i = 0; i < 500 && worker.IsRunning(); ++i)
        Sleep(2);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(0u, worker.GetThreadId()) << "no handle is left behind";
    EXPECT_EQ(2, worker.runs.load());
}

TEST(WorkerThread, HookResults)
{
    {
        TestWorker worker;
        worker.startResult = E_ABORT;
        ASSERT_EQ(1, worker.Start());
        EXPECT_EQ(static_cast<DWORD>(E_ABORT), ExitCodeAfterJoin(worker));
        EXPECT_EQ(0, worker.runs.load()) << "a failing OnStart ends the thread before the body";
        // The thread has already ended, so a zero time-out is enough to show that neither event
        // was set.
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(worker.StartedEvent(), 0));
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(worker.FinishedEvent(), 0));
    }
    {
        TestWorker worker;
        // The body's result and OnEnd's differ, so the exit code shows which of them won.
        worker.bodyResult = E_FAIL;
        worker.overrideEnd = true;
        worker.endResult = static_cast<HRESULT>(0x00000042);
        ASSERT_EQ(1, worker.Start());
        EXPECT_EQ(0x42u, ExitCodeAfterJoin(worker)) << "the exit code is OnEnd's result";
    }
}

TEST(WorkerThread, ApartmentFollowsTheStartingThread)
{
    struct Case {
        const char* what;
        // COINIT_MULTITHREADED is 0, so "no COM" needs a negative value and the checks below use
        // >= 0.
        int init;  // -1 no COM, else the COINIT value of the starting thread
        APTTYPE expected;
    };
    const Case cases[] = {
        {"no COM on the starting thread", -1, APTTYPE_STA},
        {"single-threaded starting thread", COINIT_APARTMENTTHREADED, APTTYPE_STA},
        {"multithreaded starting thread", COINIT_MULTITHREADED, APTTYPE_MTA},
    };
    for (const Case& c : cases) {
        APTTYPE seen = static_cast<APTTYPE>(-1);
        long model = 0;
        // Each case gets its own starting thread because an apartment belongs to a thread. An
        // ASSERT leaves only this lambda; seen then stays -1 and the comparison after the join
        // fails as well.
        std::thread starter([&] {
            if (c.init >= 0)
                CoInitializeEx(nullptr, static_cast<DWORD>(c.init));
            {
                // The inner scope destroys the worker before the starting thread leaves COM.
                TestWorker worker;
                ASSERT_EQ(1, worker.Start());
                ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.StartedEvent(), 5000));
                model = worker.GetComApartmentModel(false);
                SetEvent(worker.release);
                worker.Join();
                // Read after Join, because the body may still be writing the field when the
                // started event arrives.
                seen = worker.apartment;
            }
            if (c.init >= 0)
                CoUninitialize();
        });
        starter.join();
        // The first single-threaded apartment of the process is its main one.
        if (seen == APTTYPE_MAINSTA)
            seen = APTTYPE_STA;
        EXPECT_EQ(c.expected, seen) << c.what;
        // The model is a COINIT value, not an APTTYPE: an expected MTA maps to 0, an expected STA
        // to 2.
        EXPECT_EQ(c.expected == APTTYPE_MTA ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED, model) << c.what;
    }
}

TEST(WorkerThread, ComInitializerGuard)
{
    // A fresh thread has not initialised COM, so S_OK below means a first initialisation; a
    // repeated one would give S_FALSE.
    std::thread([] {
        HRESULT result = E_UNEXPECTED;
        {
            CZUVODSBCComInitializer guard(ZUVO_COM_MODEL_PROBE, &result);
            EXPECT_EQ(S_OK, result);
            EXPECT_EQ(COINIT_APARTMENTTHREADED, guard.Model());
        }
        // The guard undid its initialisation: a multithreaded apartment can now be entered.
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        {
            // The thread is in the multithreaded apartment now, and COM does not let it change to
            // the other model.
            CZUVODSBCComInitializer refused(COINIT_APARTMENTTHREADED, &result);
            EXPECT_EQ(RPC_E_CHANGED_MODE, result);
        }
        CoUninitialize();
        CZUVODSBCComInitializer invalid(ZUVO_COM_MODEL_UNKNOWN, &result);
        EXPECT_TRUE(FAILED(result));
    }).join();
}
