#include "dshow/ZUVODSBCWorkerThread.h"

#include "dshow/ZUVODSBCHostWaits.h"

#include <objbase.h>
#include <process.h>

#include <utility>


long ProbeComApartmentModel()
{
    static const long kModels[] = {COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED, COINIT_DISABLE_OLE1DDE,
                                   COINIT_SPEED_OVER_MEMORY};
    for (long model : kModels) {
        HRESULT hr = CoInitializeEx(nullptr, static_cast<DWORD>(model));
        if (hr == S_OK || hr == S_FALSE) {
            CoUninitialize();
            return model;
        }
    }
    return ZUVO_COM_MODEL_UNKNOWN;
}

CZUVODSBCComInitializer::CZUVODSBCComInitializer(long model, HRESULT* result)
{
    if (model == ZUVO_COM_MODEL_PROBE) {
        model = ProbeComApartmentModel();
        if (model == ZUVO_COM_MODEL_UNKNOWN) {
            if (result)
                *result = E_FAIL;
            return;
        }
    }
    // A model of 101 (no probe succeeded) is no COINIT value. Windows refuses it with
    // E_INVALIDARG; Wine would take it, so it is refused here before the call.
    if (model == ZUVO_COM_MODEL_UNKNOWN) {
        if (result)
            *result = E_INVALIDARG;
        return;
    }
    HRESULT hr = CoInitializeEx(nullptr, static_cast<DWORD>(model));
    if (SUCCEEDED(hr)) {
        m_lModel = model;
        m_bUninitialize = true;
    }
    if (result)
        *result = hr;
}

CZUVODSBCComInitializer::~CZUVODSBCComInitializer()
{
    if (m_bUninitialize)
        CoUninitialize();
}

CZUVODSBCWorkerThread::CZUVODSBCWorkerThread()
    : m_hStarted(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hFinished(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

CZUVODSBCWorkerThread::~CZUVODSBCWorkerThread()
{
    Join();
}

HRESULT CZUVODSBCWorkerThread::OnStart()
{
    return S_FALSE;
}

HRESULT CZUVODSBCWorkerThread::OnEnd(HRESULT bodyResult)
{
    return bodyResult;
}

long CZUVODSBCWorkerThread::GetComApartmentModel(bool probeAgain)
{
    if (m_lComModel == ZUVO_COM_MODEL_UNKNOWN || probeAgain)
        m_lComModel = ProbeComApartmentModel();
    return m_lComModel;
}

long CZUVODSBCWorkerThread::Start()
{
    CAutoLock lock(m_csMain);
    if (IsRunning())
        return 0;
    GetComApartmentModel(false);
    SetStopFlag(false);
    unsigned threadId = 0;
    uintptr_t handle = _beginthreadex(nullptr, 0, &CZUVODSBCWorkerThread::ThreadProc, this, CREATE_SUSPENDED, &threadId);
    if (!handle)
        return 0;
    m_hThread.Reset(reinterpret_cast<HANDLE>(handle));
    m_dwThreadId = threadId;
    InterlockedExchange(&m_bRunning, TRUE);
    if (ResumeThread(m_hThread.Get()) == static_cast<DWORD>(-1)) {
        // A suspended thread that cannot be resumed never ran the body: end it and let it go.
        TerminateThread(m_hThread.Get(), static_cast<DWORD>(E_FAIL));
        m_hThread.Reset();
        m_dwThreadId = 0;
        InterlockedExchange(&m_bRunning, FALSE);
        return 0;
    }
    return 1;
}

bool CZUVODSBCWorkerThread::IsRunning()
{
    CAutoLock lock(m_csMain);
    if (!m_hThread)
        return false;
    if (InterlockedCompareExchange(&m_bRunning, 0, 0))
        return true;
    Join();
    return false;
}

void CZUVODSBCWorkerThread::Join()
{
    CAutoLock lock(m_csMain);
    CScopedHandle thread(std::move(m_hThread));
    // The worker never waits for itself (an owner destroyed on its own thread). A joining
    // thread keeps answering sent messages: the worker may be inside a handler of its owner's
    // events that sends to a window of the joining thread.
    if (thread && GetCurrentThreadId() != m_dwThreadId)
        ZUVOWaitDispatchingSentMessages(thread.Get(), INFINITE);
    m_dwThreadId = 0;
    SetStopFlag(false);
}

bool CZUVODSBCWorkerThread::SetStopFlag(bool stop)
{
    CAutoLock lock(m_csStop);
    m_bStop = stop;
    return m_bStop;
}

bool CZUVODSBCWorkerThread::GetStopFlag()
{
    CAutoLock lock(m_csStop);
    return m_bStop;
}

unsigned __stdcall CZUVODSBCWorkerThread::ThreadProc(void* argument)
{
    auto* self = static_cast<CZUVODSBCWorkerThread*>(argument);
    if (!self)
        return static_cast<unsigned>(E_FAIL);
    HMODULE pinned = nullptr;
    unsigned code = self->ThreadBody(pinned);
    // An object that destroyed itself may have let the module go: leave without returning into it.
    if (pinned)
        FreeLibraryAndExitThread(pinned, code);
    return code;
}

unsigned CZUVODSBCWorkerThread::ThreadBody(HMODULE& pinnedModule)
{
    InterlockedExchange(&m_bRunning, TRUE);
    HRESULT result = S_OK;
    HRESULT endResult = S_OK;
    {
        CZUVODSBCComInitializer com(GetComApartmentModel(false), &result);
        if (FAILED(result)) {
            InterlockedExchange(&m_bRunning, FALSE);
            return static_cast<unsigned>(result);
        }
        HRESULT started = OnStart();
        if (FAILED(started)) {
            InterlockedExchange(&m_bRunning, FALSE);
            return static_cast<unsigned>(started);
        }
        SetEvent(m_hStarted.Get());
        endResult = OnEnd(Run());
        SetEvent(m_hFinished.Get());
        InterlockedExchange(&m_bRunning, FALSE);
        if (m_bDeleteOnExit) {
            // Keep the code of this module mapped until the thread has left it.
            if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCWSTR>(&CZUVODSBCWorkerThread::ThreadProc), &pinnedModule))
                pinnedModule = nullptr;
            delete this;
        }
    }
    return static_cast<unsigned>(endResult);
}
