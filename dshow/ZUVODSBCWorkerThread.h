#pragma once
// Base of every object that owns a worker thread of its own (the media player, the batch
// encoder): start, join, COM on the worker in the apartment model of the starting thread, and the
// hooks OnStart, Run and OnEnd called in that order on the worker.
#include <windows.h>

#include "base/ScopedHandle.h"
#include "baseclasses/CritSec.h"

// Apartment-model codes besides the COINIT values.
enum : long {
    ZUVO_COM_MODEL_UNKNOWN = 101,
    ZUVO_COM_MODEL_PROBE = 102,
};

// Tries the COINIT models on the calling thread; the first that can be taken, 101 when none.
long ProbeComApartmentModel();

// Initialises COM on the current thread for the guard's life.
class CZUVODSBCComInitializer {
public:
    CZUVODSBCComInitializer(long model, HRESULT* result);
    ~CZUVODSBCComInitializer();
    CZUVODSBCComInitializer(const CZUVODSBCComInitializer&) = delete;
    CZUVODSBCComInitializer& operator=(const CZUVODSBCComInitializer&) = delete;
    long Model() const { return m_lModel; }

private:
    long m_lModel = ZUVO_COM_MODEL_UNKNOWN;
    bool m_bUninitialize = false;
};

class CZUVODSBCWorkerThread {
public:
    CZUVODSBCWorkerThread();
    virtual HRESULT Run() = 0;
    virtual HRESULT OnStart();
    virtual HRESULT OnEnd(HRESULT bodyResult);
    virtual ~CZUVODSBCWorkerThread();
    CZUVODSBCWorkerThread(const CZUVODSBCWorkerThread&) = delete;
    CZUVODSBCWorkerThread& operator=(const CZUVODSBCWorkerThread&) = delete;

    // 1 when the thread runs, 0 when it already ran or could not be started.
    long Start();
    bool IsRunning();
    // Waits for the thread to end; the derived class must first make its body return.
    void Join();
    DWORD GetThreadId() const { return m_dwThreadId; }
    bool SetStopFlag(bool stop);
    bool GetStopFlag();
    long GetComApartmentModel(bool probeAgain);

    HANDLE StartedEvent() const { return m_hStarted.Get(); }
    HANDLE FinishedEvent() const { return m_hFinished.Get(); }

protected:
    // The object is destroyed by its own thread once the body has returned: for an owner whose
    // last reference went away on the worker thread itself, which cannot join itself.
    void DeleteOnThreadExit() { m_bDeleteOnExit = true; }
    bool IsWorkerThread() const { return GetCurrentThreadId() == m_dwThreadId; }

    // The lock derived classes use for their own state.
    CCritSec m_csThird;

private:
    static unsigned __stdcall ThreadProc(void* argument);
    unsigned ThreadBody(HMODULE& pinnedModule);

    volatile LONG m_bRunning = FALSE;
    CScopedHandle m_hThread;  // guarded by m_csMain
    volatile DWORD m_dwThreadId = 0;
    CCritSec m_csMain;
    long m_lComModel = ZUVO_COM_MODEL_UNKNOWN;
    CCritSec m_csStop;
    bool m_bStop = false;
    CScopedHandle m_hStarted;
    CScopedHandle m_hFinished;
    volatile bool m_bDeleteOnExit = false;
};
