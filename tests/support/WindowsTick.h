#pragma once
// Windows' timing where Wine's is finer. Windows rounds Sleep, timed waits and the time-out of a
// graph's state query up to the system's timer tick (15.6 ms by default); Wine waits about the
// time asked for. Here: the product's polling pauses stretched to the tick, and a graph control
// whose transition to paused never completes, whose state queries last their time-out rounded up
// to the tick, as a Windows graph with a filter that never finishes its transition answers.
#include <windows.h>
#include <dshow.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <atomic>
#include <cmath>

#include "dshow/ZUVODSBCPolling.h"

namespace windowstick {

constexpr double kTickMs = 15.625;

// A wait of the given milliseconds as Windows gives it: whole ticks, at least one.
inline void TickSleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        Sleep(0);
        return;
    }
    const double ticks = std::ceil(milliseconds / kTickMs);
    Sleep(static_cast<DWORD>(std::ceil(ticks * kTickMs)));
}

// While it lives, each polling pause of the product lasts as long as on Windows.
class TickPauses {
public:
    TickPauses() : m_previous(ZUVODSBCReplacePollPause(&TickSleep)) {}
    ~TickPauses() { ZUVODSBCReplacePollPause(m_previous); }
    TickPauses(const TickPauses&) = delete;
    TickPauses& operator=(const TickPauses&) = delete;

private:
    ZUVODSBCPauseFunction m_previous;
};

// A graph's IMediaControl whose transition to paused never completes: StopWhenReady leaves the
// stop to the graph (S_FALSE), GetState waits its whole time-out, rounded up to the tick, and
// answers VFW_S_STATE_INTERMEDIATE with the state it is on its way to, State_Paused. Every other
// method is the graph's own.
class StuckTransitionControl final : public IMediaControl {
public:
    explicit StuckTransitionControl(IMediaControl* graph) : m_graph(graph) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IMediaControl)) {
            *object = static_cast<IMediaControl*>(this);
            AddRef();
            return S_OK;
        }
        return m_graph->QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return m_graph->GetTypeInfoCount(count); }
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return m_graph->GetTypeInfo(index, locale, info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return m_graph->GetIDsOfNames(iid, names, count, locale, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* exception, UINT* argument) override
    {
        return m_graph->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
    }

    STDMETHODIMP Run() override { return m_graph->Run(); }
    STDMETHODIMP Pause() override { return m_graph->Pause(); }
    STDMETHODIMP Stop() override { return m_graph->Stop(); }
    STDMETHODIMP GetState(LONG timeout, OAFilterState* state) override
    {
        if (!state)
            return E_POINTER;
        ++m_queries;
        // No test waits for ever: an unbounded query gives up after one tick as well.
        TickSleep(timeout == static_cast<LONG>(INFINITE) ? 1 : static_cast<DWORD>(timeout));
        *state = State_Paused;
        return VFW_S_STATE_INTERMEDIATE;
    }
    STDMETHODIMP RenderFile(BSTR name) override { return m_graph->RenderFile(name); }
    STDMETHODIMP AddSourceFilter(BSTR name, IDispatch** filter) override
    {
        return m_graph->AddSourceFilter(name, filter);
    }
    STDMETHODIMP get_FilterCollection(IDispatch** collection) override
    {
        return m_graph->get_FilterCollection(collection);
    }
    STDMETHODIMP get_RegFilterCollection(IDispatch** collection) override
    {
        return m_graph->get_RegFilterCollection(collection);
    }
    STDMETHODIMP StopWhenReady() override { return S_FALSE; }

    int Queries() const { return m_queries; }

private:
    ~StuckTransitionControl() = default;

    std::atomic<ULONG> m_references{1};
    std::atomic<int> m_queries{0};
    Microsoft::WRL::ComPtr<IMediaControl> m_graph;
};

// Puts a StuckTransitionControl in the place of the control a graph wrapper holds (the slot its
// GetMediaControl gives) and the graph's own back when it ends. Made and ended on the thread that
// uses the graph.
class StuckTransition {
public:
    explicit StuckTransition(IMediaControl** slot) : m_slot(slot), m_control(new StuckTransitionControl(*slot))
    {
        m_graph.Attach(*m_slot);
        *m_slot = m_control;
        m_control->AddRef();
    }
    ~StuckTransition()
    {
        (*m_slot)->Release();
        *m_slot = m_graph.Detach();
        m_control->Release();
    }
    StuckTransition(const StuckTransition&) = delete;
    StuckTransition& operator=(const StuckTransition&) = delete;

    int Queries() const { return m_control->Queries(); }

private:
    IMediaControl** m_slot;
    StuckTransitionControl* m_control;
    Microsoft::WRL::ComPtr<IMediaControl> m_graph;
};

// Milliseconds that a call took, on the clock the product's waits count on.
template <class Call>
DWORD MillisecondsOf(Call call)
{
    const DWORD start = GetTickCount();
    call();
    return GetTickCount() - start;
}

}  // namespace windowstick
