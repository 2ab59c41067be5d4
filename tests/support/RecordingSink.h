#pragma once
// An IDispatch sink for the player's events that records each call by name, with the thread,
// the apartment it came on and its arguments. An optional hook runs inside each call. A sink
// advised from a single-threaded apartment gets its calls on that thread while the thread hands
// on its posted messages, as a host's message loop does: the waits here do that on such a thread.
#include <windows.h>
#include <oaidl.h>
#include <objbase.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Whether the calling thread is in a single-threaded apartment.
inline bool InSingleThreadedApartment()
{
    APTTYPE type = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

// Hands on the messages posted to this thread's windows, and only those: a message sent to one of
// them from another thread still waits for the thread's next wait that answers sent messages.
inline void HandOnPostedMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Waits up to the time for the handle; a single-threaded apartment's thread hands on its posted
// messages meanwhile.
inline void WaitHandingOnPostedMessages(HANDLE handle, DWORD milliseconds)
{
    if (!InSingleThreadedApartment()) {
        WaitForSingleObject(handle, milliseconds);
        return;
    }
    HandOnPostedMessages();
    const DWORD count = handle ? 1 : 0;
    MsgWaitForMultipleObjects(count, handle ? &handle : nullptr, FALSE, milliseconds, QS_POSTMESSAGE);
    HandOnPostedMessages();
}

class RecordingSink : public IDispatch {
public:
    struct Call {
        std::wstring name;
        DWORD thread;
        APTTYPE apartment;
        std::vector<double> arguments;  // in the method's parameter order
    };

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_ref)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_ref)); }
    LONG RefCount() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_ref), 0, 0); }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        static const wchar_t* const kNames[] = {L"OnStart", L"OnStop", L"OnPause", L"OnProgress"};
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (DISPID id = 0; id < 4; ++id) {
                if (lstrcmpiW(names[i], kNames[id]) == 0)
                    ids[i] = id + 1;
            }
            if (ids[i] == DISPID_UNKNOWN)
                return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        static const wchar_t* const kNames[] = {L"OnStart", L"OnStop", L"OnPause", L"OnProgress"};
        if (id < 1 || id > 4)
            return DISP_E_MEMBERNOTFOUND;
        Call call{kNames[id - 1], GetCurrentThreadId(), static_cast<APTTYPE>(-1), {}};
        APTTYPEQUALIFIER qualifier;
        if (FAILED(CoGetApartmentType(&call.apartment, &qualifier)))
            call.apartment = static_cast<APTTYPE>(-1);
        if (call.apartment == APTTYPE_MAINSTA)
            call.apartment = APTTYPE_STA;
        // Arguments arrive in reverse order.
        for (UINT i = params ? params->cArgs : 0; i > 0; --i)
            call.arguments.push_back(params->rgvarg[i - 1].vt == VT_R8 ? params->rgvarg[i - 1].dblVal : -1.0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(call);
        }
        if (onCall)
            onCall(call);
        SetEvent(m_called);
        return S_OK;
    }

    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Waits until at least `count` calls were recorded (handing on posted messages meanwhile on
    // a single-threaded apartment's thread).
    bool WaitForCalls(size_t count, DWORD timeoutMs = 5000)
    {
        const DWORD start = GetTickCount();
        while (Calls().size() < count) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            WaitHandingOnPostedMessages(m_called, 50);
        }
        return true;
    }

    std::function<void(const Call&)> onCall;

    RecordingSink() : m_called(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~RecordingSink() { CloseHandle(m_called); }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

private:
    volatile LONG m_ref = 1;
    std::mutex m_mutex;
    std::vector<Call> m_calls;
    HANDLE m_called;
};
