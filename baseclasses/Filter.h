#pragma once
// The base of the module's own DirectShow filters: IBaseFilter with IMediaFilter and IPersist,
// the filter state, the graph it joined and the pin enumerator. A concrete filter supplies its
// pins through GetPinCount and GetPin; the pins share the filter's state lock. A filter that
// reports AM_FILTER_MISC_FLAGS_IS_RENDERER from GetMiscFlags also answers IAMFilterMiscFlags,
// so the graph waits for its EC_COMPLETE. Every filter answers IAMovieSetup: it registers itself
// with the filter mapper from the setup record that GetSetupData gives, and without one it
// registers nothing (S_FALSE).
#include <windows.h>
#include <strmif.h>
#include <evcode.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <atomic>
#include <string>

#include "baseclasses/CritSec.h"
#include "baseclasses/Unknown.h"

class CBasePin;

// What a filter registers of itself: CLSID, name, merit and pins (the DirectShow setup record).
struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const REGFILTERPINS* lpPin;
};

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMFilterMiscFlags, public IAMovieSetup {
public:
    CBaseFilter(const wchar_t* name, IUnknown* outer, const CLSID& clsid);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* clsid) override;

    // IMediaFilter. Stop makes every pin inactive, Pause from stopped makes every pin active,
    // Run pauses first when stopped and then hands the start time to every pin.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;

    // IAMFilterMiscFlags, answered only when the flags are not 0 (0 by default).
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    // IAMovieSetup: the filter's setup record written to (removed from) the DirectShow filter
    // category through the filter mapper, whose code is returned; S_FALSE without a record.
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;
    // The setup record of the filter, or null (the default) for a filter that registers nothing.
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

    // The pins, numbered from 0; GetPin gives null outside 0 .. GetPinCount() - 1.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int index) = 0;

    FILTER_STATE GetFilterState() const { return m_State.load(); }
    bool IsStopped() const { return m_State.load() == State_Stopped; }
    REFERENCE_TIME GetStartTime() const { return m_tStart; }
    CCritSec& FilterLock() { return m_csFilter; }
    // The graph the filter joined (no reference of the caller's), or null.
    IFilterGraph* GetFilterGraph() const { return m_pGraph; }

    // Sends an event to the graph's event sink. EC_COMPLETE without a second parameter carries
    // this filter, as the graph expects. S_FALSE when the filter is in no graph.
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

protected:
    CCritSec m_csFilter;
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    REFERENCE_TIME m_tStart = 0;
    Microsoft::WRL::ComPtr<IReferenceClock> m_pClock;

private:
    CLSID m_clsid;
    std::wstring m_wsName;
    // Not referenced: the graph holds the filter, not the other way round.
    IFilterGraph* m_pGraph = nullptr;
    IMediaEventSink* m_pEventSink = nullptr;
};
