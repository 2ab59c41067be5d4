#pragma once
// The filter graph manager of the calling apartment replaced for a test: while a
// ReplacedGraphClass lives, every CoCreateInstance of CLSID_FilterGraph made in that apartment
// (the engines' graphs, the media detector's) goes to its creation function, which can refuse or
// hand out the platform's own graph. WindowsCompletionGraph is such a graph: Wine's manager,
// aggregated, whose completion wait reads the event queue as the Windows one does.
#include <windows.h>
#include <dshow.h>
#include <evcode.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace graphclass {

using Microsoft::WRL::ComPtr;

// Makes one graph: platform is the class factory of the platform's filter graph manager.
using CreateGraph = std::function<HRESULT(IClassFactory* platform, REFIID riid, void** ppv)>;

class ReplacedGraphClass {
public:
    explicit ReplacedGraphClass(CreateGraph create)
    {
        EXPECT_EQ(S_OK, CoGetClassObject(CLSID_FilterGraph, CLSCTX_INPROC_SERVER, nullptr,
                                         IID_PPV_ARGS(&m_platform)));
        ComPtr<IClassFactory> factory(new Factory(m_platform.Get(), std::move(create)));
        EXPECT_EQ(S_OK, CoRegisterClassObject(CLSID_FilterGraph, factory.Get(), CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &m_dwCookie));
    }
    ~ReplacedGraphClass()
    {
        if (m_dwCookie)
            CoRevokeClassObject(m_dwCookie);
    }
    ReplacedGraphClass(const ReplacedGraphClass&) = delete;
    ReplacedGraphClass& operator=(const ReplacedGraphClass&) = delete;

private:
    class Factory : public IClassFactory {
    public:
        Factory(IClassFactory* platform, CreateGraph create) : m_platform(platform), m_create(std::move(create)) {}
        virtual ~Factory() = default;
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
        {
            if (!ppv)
                return E_POINTER;
            *ppv = nullptr;
            if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
                return E_NOINTERFACE;
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_ref); }
        STDMETHODIMP_(ULONG) Release() override
        {
            const long count = --m_ref;
            if (count == 0)
                delete this;
            return static_cast<ULONG>(count);
        }
        STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
        {
            if (!ppv)
                return E_POINTER;
            *ppv = nullptr;
            if (outer)
                return CLASS_E_NOAGGREGATION;
            return m_create(m_platform.Get(), riid, ppv);
        }
        STDMETHODIMP LockServer(BOOL) override { return S_OK; }

    private:
        std::atomic<long> m_ref{0};
        ComPtr<IClassFactory> m_platform;
        CreateGraph m_create;
    };

    ComPtr<IClassFactory> m_platform;
    DWORD m_dwCookie = 0;
};

// The platform's filter graph manager, aggregated, with the completion wait Windows documents:
// WaitForCompletion reads the event queue itself while it waits (through the platform graph's
// GetEvent), discards every event but EC_COMPLETE, EC_USERABORT and EC_ERRORABORT, and ends on
// the first of those, taking it off the queue too: its code is the answer, its parameters are
// gone. It answers VFW_E_WRONG_STATE for a graph that is not running. (Wine's answers from a
// completion flag of its own and leaves the queue alone.) Made withoutEventHandle, the graph
// also gives no event handle: GetEventHandle answers E_NOTIMPL. Every other interface is the
// platform graph's.
class WindowsCompletionGraph : public IMediaEventEx {
public:
    static HRESULT Create(IClassFactory* platform, REFIID riid, void** ppv, bool withoutEventHandle = false)
    {
        ComPtr<WindowsCompletionGraph> graph;
        graph.Attach(new WindowsCompletionGraph(withoutEventHandle));
        HRESULT hr = platform->CreateInstance(graph->Identity(), IID_IUnknown,
                                              reinterpret_cast<void**>(graph->m_inner.GetAddressOf()));
        if (FAILED(hr))
            return hr;
        return graph->QueryInterface(riid, ppv);
    }

    // The controlling unknown, which the event face is.
    IUnknown* Identity() { return static_cast<IMediaEventEx*>(this); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMediaEventEx) || IsEqualIID(riid, IID_IMediaEvent)) {
            *ppv = static_cast<IMediaEventEx*>(this);
        } else {
            return m_inner ? m_inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_ref); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const long count = --m_ref;
        if (count == 0) {
            // The inner graph may call back into this object while it goes.
            m_ref = 1;
            m_inner.Reset();
            delete this;
        }
        return static_cast<ULONG>(count);
    }

    // IDispatch, the platform's.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return Events()->GetTypeInfoCount(count); }
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override
    {
        return Events()->GetTypeInfo(index, lcid, info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override
    {
        return Events()->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argument) override
    {
        return Events()->Invoke(id, riid, lcid, flags, params, result, exception, argument);
    }

    // IMediaEvent.
    STDMETHODIMP GetEventHandle(OAEVENT* handle) override
    {
        if (m_withoutEventHandle)
            return E_NOTIMPL;
        return Events()->GetEventHandle(handle);
    }
    STDMETHODIMP GetEvent(long* code, LONG_PTR* first, LONG_PTR* second, long timeout) override
    {
        return Events()->GetEvent(code, first, second, timeout);
    }
    STDMETHODIMP WaitForCompletion(long timeout, long* code) override
    {
        if (!code)
            return E_POINTER;
        *code = 0;
        ComPtr<IMediaControl> control;
        OAFilterState state = State_Stopped;
        if (FAILED(m_inner->QueryInterface(IID_PPV_ARGS(&control))) || FAILED(control->GetState(0, &state)) ||
            state != State_Running)
            return VFW_E_WRONG_STATE;
        control.Reset();
        ComPtr<IMediaEventEx> events = Events();
        const DWORD started = GetTickCount();
        for (;;) {
            const DWORD elapsed = GetTickCount() - started;
            long left = 0;
            if (timeout < 0)
                left = INFINITE;
            else if (elapsed < static_cast<DWORD>(timeout))
                left = timeout - static_cast<long>(elapsed);
            long queued = 0;
            LONG_PTR first = 0;
            LONG_PTR second = 0;
            if (events->GetEvent(&queued, &first, &second, left) != S_OK)
                return E_ABORT;
            events->FreeEventParams(queued, first, second);
            if (IsCompletion(queued)) {
                *code = queued;
                return S_OK;
            }
        }
    }
    STDMETHODIMP CancelDefaultHandling(long code) override { return Events()->CancelDefaultHandling(code); }
    STDMETHODIMP RestoreDefaultHandling(long code) override { return Events()->RestoreDefaultHandling(code); }
    STDMETHODIMP FreeEventParams(long code, LONG_PTR first, LONG_PTR second) override
    {
        return Events()->FreeEventParams(code, first, second);
    }

    // IMediaEventEx.
    STDMETHODIMP SetNotifyWindow(OAHWND window, long message, LONG_PTR instance) override
    {
        return Events()->SetNotifyWindow(window, message, instance);
    }
    STDMETHODIMP SetNotifyFlags(long flags) override { return Events()->SetNotifyFlags(flags); }
    STDMETHODIMP GetNotifyFlags(long* flags) override { return Events()->GetNotifyFlags(flags); }

private:
    explicit WindowsCompletionGraph(bool withoutEventHandle) : m_withoutEventHandle(withoutEventHandle) {}
    virtual ~WindowsCompletionGraph() = default;

    static bool IsCompletion(long code) { return code == EC_COMPLETE || code == EC_USERABORT || code == EC_ERRORABORT; }

    // The platform graph's event face; asked for on each call, so that no reference of the inner
    // graph's faces (which count on this object) is kept.
    ComPtr<IMediaEventEx> Events()
    {
        ComPtr<IMediaEventEx> events;
        m_inner->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(events.GetAddressOf()));
        return events;
    }

    std::atomic<long> m_ref{1};
    ComPtr<IUnknown> m_inner;
    const bool m_withoutEventHandle;
};

}  // namespace graphclass
