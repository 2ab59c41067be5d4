/*
 * Keeps a filter's stopped, paused or running state and passes each change on to the pins that the
 * derived class supplies through GetPinCount and GetPin. The state, clock, name and graph pointer
 * are changed here under m_csFilter, which pins borrow through FilterLock while they connect.
 * JoinFilterGraph has to come before NotifyEvent can deliver anything, because it fetches the
 * event sink. Registration is separate from streaming: Register and Unregister go through one
 * helper that sets up COM, creates the filter mapper and hands it to a small callback.
 */
#include "baseclasses/Filter.h"

#include <evcode.h>
#include <objbase.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cwchar>
#include <new>

#include "baseclasses/FilterMapperScope.h"
#include "baseclasses/Pin.h"

namespace {

// IEnumPins over the pins of one filter, which it keeps alive with a reference.
class CEnumPins : public CUnknown, public IEnumPins {
public:
    CEnumPins(CBaseFilter* filter, int position)
        : CUnknown(L"CEnumPins", nullptr), m_pFilter(filter), m_iPosition(position)
    {
        m_pFilter->AddRef();
    }
    ~CEnumPins() override { m_pFilter->Release(); }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IEnumPins))
            return GetInterface(static_cast<IEnumPins*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // Hands out up to count pins from the current position, each with a reference the caller must
    // release. With three pins, position 1 and a count of 5, it stores two pins, moves to 3, sets
    // *fetched to 2 and returns S_FALSE. The null that GetPin gives past the last pin is what ends
    // the loop.
    STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override
    {
        if (!pins || (count > 1 && !fetched))
            return E_POINTER;
        ULONG done = 0;
        while (done < count) {
            CBasePin* pin = m_pFilter->GetPin(m_iPosition);
            if (!pin)
                break;
            pins[done] = pin;
            pin->AddRef();
            ++done;
            ++m_iPosition;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG count) override
    {
        // The derived class may report fewer pins than before, which makes the remainder negative.
        // That is tested before the cast, which would turn -1 into a huge unsigned number.
        int remaining = m_pFilter->GetPinCount() - m_iPosition;
        if (remaining < 0 || count > static_cast<ULONG>(remaining)) {
            // Skipping too far parks at the end: with 3 pins and position 1, Skip(3) sets 3 and
            // returns S_FALSE, while Skip(2) also reaches 3 but returns S_OK.
            m_iPosition = m_pFilter->GetPinCount();
            return S_FALSE;
        }
        m_iPosition += static_cast<int>(count);
        return S_OK;
    }

    STDMETHODIMP Reset() override
    {
        m_iPosition = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(IEnumPins** clone) override
    {
        if (!clone)
            return E_POINTER;
        *clone = nullptr;
        auto* copy = new (std::nothrow) CEnumPins(m_pFilter, m_iPosition);
        if (!copy)
            return E_OUTOFMEMORY;
        return GetInterface(static_cast<IEnumPins*>(copy), reinterpret_cast<void**>(clone));
    }

private:
    CBaseFilter* m_pFilter;
    int m_iPosition;
};

}  // namespace

CBaseFilter::CBaseFilter(const wchar_t* name, IUnknown* outer, const CLSID& clsid)
    : CUnknown(name, outer), m_clsid(clsid)
{
}

CBaseFilter::~CBaseFilter() = default;

HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer answers
    // all three.
    if (IsEqualIID(riid, IID_IBaseFilter) || IsEqualIID(riid, IID_IMediaFilter) ||
        IsEqualIID(riid, IID_IPersist))
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMFilterMiscFlags) && GetMiscFlags() != 0)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMovieSetup))
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

// Deactivates the remaining pins even after one has failed, then reports the first failure. The
// state becomes stopped whatever the pins return, and a second Stop touches no pin.
STDMETHODIMP CBaseFilter::Stop()
{
    CAutoLock lock(m_csFilter);
    HRESULT result = S_OK;
    if (m_State.load() != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin)
                continue;
            HRESULT hr = pin->Inactive();
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
    }
    m_State = State_Stopped;
    return result;
}

// Activates the pins only when coming from stopped; from running just the state changes. The new
// state is stored last, so IsStopped stays true until every pin has been activated, and until then
// CBaseInputPin turns samples away with VFW_E_WRONG_STATE.
STDMETHODIMP CBaseFilter::Pause()
{
    CAutoLock lock(m_csFilter);
    if (m_State.load() == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin)
                continue;
            HRESULT hr = pin->Active();
            if (FAILED(hr))
                return hr;
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start)
{
    CAutoLock lock(m_csFilter);
    m_tStart = start;
    if (m_State.load() == State_Stopped) {
        // Pause takes m_csFilter again on the same thread, so the lock has to be re-entrant. Going
        // through Pause means that pins see Active before Run.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State.load() != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin)
                continue;
            HRESULT hr = pin->Run(start);
            if (FAILED(hr))
                return hr;
        }
    }
    m_State = State_Running;
    return S_OK;
}

// Reads the atomic state without the lock, so a caller is not held up while Stop or Pause works
// through the pins. The timeout is ignored.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    *state = m_State.load();
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock)
{
    CAutoLock lock(m_csFilter);
    m_pClock = clock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    CAutoLock lock(m_csFilter);
    *clock = m_pClock.Get();
    if (*clock)
        (*clock)->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** pins)
{
    if (!pins)
        return E_POINTER;
    *pins = nullptr;
    auto* enumerator = new (std::nothrow) CEnumPins(this, 0);
    if (!enumerator)
        return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumPins*>(enumerator), reinterpret_cast<void**>(pins));
}

// Compares with the pin's full name, the same string that CBasePin::QueryId gives out, so an id
// obtained there can be resolved here. If two pins share a name, the lower index wins.
STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** pin)
{
    if (!id || !pin)
        return E_POINTER;
    *pin = nullptr;
    CAutoLock lock(m_csFilter);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* candidate = GetPin(i);
        if (candidate && candidate->GetName() == id) {
            *pin = candidate;
            candidate->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    if (!info)
        return E_POINTER;
    CAutoLock lock(m_csFilter);
    // wstring::copy writes no terminator, so room for one is kept: a name of MAX_FILTER_NAME
    // characters or more is cut to MAX_FILTER_NAME - 1.
    size_t length = m_wsName.size();
    if (length >= MAX_FILTER_NAME)
        length = MAX_FILTER_NAME - 1;
    m_wsName.copy(info->achName, length);
    info->achName[length] = L'\0';
    info->pGraph = m_pGraph;
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    CAutoLock lock(m_csFilter);
    // The copy of the name is the one step that can throw: it goes first, so a failure leaves
    // the filter as it was and no exception reaches the graph.
    try {
        m_wsName = (graph && name) ? name : L"";
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    m_pGraph = graph;
    m_pEventSink = nullptr;
    if (graph) {
        // The sink lives as long as the graph; keeping a reference would make a cycle.
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) && sink) {
            m_pEventSink = sink;
            sink->Release();
        }
    }
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP_(ULONG) CBaseFilter::GetMiscFlags()
{
    return 0;
}

namespace {

// Calls use(setup, mapper) with the filter's setup record and the filter mapper, in an apartment
// for the length of the call; S_FALSE, and nothing done, for a filter without a setup record.
template <class Use>
HRESULT UseSetupAndMapper(const AMOVIESETUP_FILTER* setup, Use use)
{
    if (!setup)
        return S_FALSE;
    if (!setup->clsID)
        return E_POINTER;
    // Declared before the mapper so that it is destroyed after it: the mapper must be released
    // before CoUninitialize runs.
    CFilterMapperApartment apartment;
    if (FAILED(apartment.Result()))
        return apartment.Result();
    Microsoft::WRL::ComPtr<IFilterMapper2> mapper;
    const HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                        reinterpret_cast<void**>(mapper.GetAddressOf()));
    return FAILED(hr) ? hr : use(*setup, mapper.Get());
}

}  // namespace

STDMETHODIMP CBaseFilter::Register()
{
    return UseSetupAndMapper(GetSetupData(), [](const AMOVIESETUP_FILTER& setup, IFilterMapper2* mapper) {
        return RegisterFilterWithMapper(mapper, *setup.clsID, setup.strName, setup.dwMerit, setup.nPins, setup.lpPin);
    });
}

STDMETHODIMP CBaseFilter::Unregister()
{
    return UseSetupAndMapper(GetSetupData(), [](const AMOVIESETUP_FILTER& setup, IFilterMapper2* mapper) {
        return mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *setup.clsID);
    });
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2)
{
    IMediaEventSink* sink = m_pEventSink;
    if (!sink)
        return S_FALSE;
    // Only a zero param2 is filled in, so a caller can name another filter as the source of
    // EC_COMPLETE. The cast to IBaseFilter matters because the number is read back as an interface
    // pointer.
    if (code == EC_COMPLETE && param2 == 0)
        param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return sink->Notify(code, param1, param2);
}
