/*
 * Owns a DirectShow filter graph from creation to teardown and passes filter and pin operations on
 * to it. The constructor runs Init, which creates the graph and queries its main control
 * interfaces; less common interfaces are fetched when first asked for and then kept. Teardown
 * depends on order: Uninit empties the graph while its control interfaces are still held, and only
 * then releases them. Methods that need the graph answer E_POINTER when it is absent, so a wrapper
 * whose construction failed can still be called.
 */
#include "dshow/FennorGraph.h"

#include <float.h>
#include <uuids.h>

#include "dshow/ZUVODSBCFilterHelpers.h"
#include "dshow/ZUVODSBCUtils.h"

using Microsoft::WRL::ComPtr;

namespace {

// Invalid operation, denormal operand, division by zero, overflow, underflow, inexact result.
const unsigned kAllFloatingPointExceptions = 0x8001F;

// QueryInterface into a held pointer; mingw-w64 declares no __uuidof for the DirectShow
// interfaces, so the IID is named.
template <class T>
HRESULT Query(IUnknown* object, REFIID iid, ComPtr<T>& target)
{
    // ReleaseAndGetAddressOf drops whatever the target held before, so querying again into a
    // filled member leaks no reference.
    return object->QueryInterface(iid, reinterpret_cast<void**>(target.ReleaseAndGetAddressOf()));
}

}  // namespace

CZUVODSBCRotRegistration::~CZUVODSBCRotRegistration()
{
    Revoke();
}

// The record is cleared even if the table cannot be reached, so a second call returns S_FALSE. The
// held object is released after the table entry is revoked.
HRESULT CZUVODSBCRotRegistration::Revoke()
{
    CAutoLock lock(m_lock);
    if (!m_bRegistered)
        return S_FALSE;
    ComPtr<IRunningObjectTable> table;
    if (SUCCEEDED(GetRunningObjectTable(0, table.GetAddressOf())) && table)
        table->Revoke(m_dwCookie);
    m_pHeld.Reset();
    m_dwCookie = 0;
    m_bRegistered = false;
    return S_OK;
}

// A null name becomes an empty string, since std::wstring cannot be built from null. Virtual calls
// in a constructor stop at the class being built, so an Init overridden in a derived class would
// not run here.
CFennorBaseManager::CFennorBaseManager(const wchar_t* name, HRESULT* result) : m_wsName(name ? name : L"")
{
    // The graph's filters may run floating-point code that expects the exceptions masked.
    _controlfp(kAllFloatingPointExceptions, kAllFloatingPointExceptions);
    HRESULT hr = Init();
    if (result)
        *result = hr;
}

// Uninit leaves m_pGraphConfig held. It is an interface of the graph itself and therefore keeps
// the graph alive until it is released here.
CFennorBaseManager::~CFennorBaseManager()
{
    Uninit();
    m_pGraphConfig.Reset();
    m_pCaptureGraphBuilder2.Reset();
    m_pGraphBuilder.Reset();
    m_pFilterGraph2.Reset();
    m_rotRegistration.Revoke();
}

HRESULT CFennorBaseManager::Reserved()
{
    return 0;
}

HRESULT CFennorBaseManager::Init()
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(m_pGraphBuilder.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    hr = Query(m_pGraphBuilder.Get(), IID_IFilterGraph2, m_pFilterGraph2);
    if (FAILED(hr))
        return hr;
    hr = Query(m_pGraphBuilder.Get(), IID_IMediaControl, m_pMediaControl);
    // Each query runs only if the one before succeeded, so hr keeps the code of the first failure.
    if (SUCCEEDED(hr))
        hr = Query(m_pGraphBuilder.Get(), IID_IMediaEvent, m_pMediaEvent);
    if (SUCCEEDED(hr))
        hr = Query(m_pGraphBuilder.Get(), IID_IMediaEventEx, m_pMediaEventEx);
    if (SUCCEEDED(hr))
        hr = Query(m_pGraphBuilder.Get(), IID_IMediaSeeking, m_pMediaSeeking);
    if (SUCCEEDED(hr))
        hr = Query(m_pGraphBuilder.Get(), IID_IMediaPosition, m_pMediaPosition);
    // Without these pointers AddFilter and ConnectDirect answer E_POINTER and QueryOnDemand has
    // nothing to ask.
    if (FAILED(hr)) {
        m_pFilterGraph2.Reset();
        m_pGraphBuilder.Reset();
        m_pCaptureGraphBuilder2.Reset();
    }
    return hr;
}

HRESULT CFennorBaseManager::Uninit()
{
    // This has to come first: it needs the graph builder, the media control and IGraphConfig. Its
    // result is ignored, so a filter that refuses to leave does not stop the teardown.
    RemoveAllFilters();
    m_rotRegistration.Revoke();
    m_pMediaControl.Reset();
    m_pMediaSeeking.Reset();
    m_pMediaPosition.Reset();
    m_pMediaEvent.Reset();
    m_pMediaEventEx.Reset();
    m_pBasicVideo2.Reset();
    m_pVideoWindow.Reset();
    m_pBasicAudio.Reset();
    m_pCaptureGraphBuilder2.Reset();
    m_pGraphBuilder.Reset();
    m_pFilterGraph2.Reset();
    return S_OK;
}

// The pointer behind filter is only read. The graph takes its own reference, and the caller keeps
// the one it has.
HRESULT CFennorBaseManager::AddFilter(IBaseFilter** filter, const wchar_t* name)
{
    if (!m_pFilterGraph2 || !filter || !*filter)
        return E_POINTER;
    if (name)
        return m_pFilterGraph2->AddFilter(*filter, name);
    CZUVODSBCFilterInfo info;
    info.Query(*filter);
    return m_pFilterGraph2->AddFilter(*filter, info.GetName());
}

HRESULT CFennorBaseManager::RemoveFilter(IBaseFilter** filter)
{
    if (!m_pFilterGraph2 || !filter || !*filter)
        return E_POINTER;
    return m_pFilterGraph2->RemoveFilter(*filter);
}

// Connects exactly these two pins, with no filters inserted between them; a null mediaType leaves
// the choice of type to the pins.
HRESULT CFennorBaseManager::ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* mediaType)
{
    if (!m_pFilterGraph2)
        return E_POINTER;
    return m_pFilterGraph2->ConnectDirect(output, input, mediaType);
}

HRESULT CFennorBaseManager::CreateAndAddFilter(IBaseFilter** filter, const GUID& idOrClsid, const wchar_t* name)
{
    return CreateFilterAndAddToGraph(m_pFilterGraph2.GetAddressOf(), &idOrClsid, name, filter);
}

// For filters A, B and C where B refuses: A goes and the enumeration restarts, B fails, C goes and
// it restarts, B fails again and the list ends. The result is B's code. Each restart follows a
// removal, so the number of restarts is limited by the number of filters.
HRESULT CFennorBaseManager::RemoveAllFilters()
{
    if (!m_pGraphBuilder || !m_pMediaControl)
        return E_POINTER;
    m_pMediaControl->Stop();
    ComPtr<IGraphConfig> config = *GetGraphConfig();
    if (!config)
        return E_POINTER;
    ComPtr<IEnumFilters> filters;
    if (FAILED(m_pGraphBuilder->EnumFilters(filters.GetAddressOf())) || !filters)
        return S_OK;
    HRESULT result = S_OK;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter) {
        // Not every graph manager implements RemoveFilterEx (Wine answers E_NOTIMPL).
        HRESULT hr = config->RemoveFilterEx(filter.Get(), 0);
        if (FAILED(hr))
            hr = m_pGraphBuilder->RemoveFilter(filter.Get());
        filter.Reset();
        if (FAILED(hr)) {
            // The graph keeps this filter: go on with the next one instead of meeting it again.
            result = hr;
            continue;
        }
        // Removing a filter changes the graph: start the enumeration over.
        filters->Reset();
    }
    return result;
}

// A success is kept for later calls, while a failure leaves the member null and the next call asks
// again. The returned address itself is not null, so callers may dereference it and then test the
// interface pointer.
template <class T>
T** CFennorBaseManager::QueryOnDemand(REFIID iid, ComPtr<T>& member)
{
    if (!member && m_pGraphBuilder) {
        if (FAILED(Query(m_pGraphBuilder.Get(), iid, member)))
            member.Reset();
    }
    return member.GetAddressOf();
}

ICaptureGraphBuilder2** CFennorBaseManager::GetCaptureGraphBuilder2()
{
    if (!m_pCaptureGraphBuilder2) {
        // The builder stays local until SetFiltergraph succeeds, so the member never holds one
        // that is not tied to this graph.
        ComPtr<ICaptureGraphBuilder2> builder;
        if (SUCCEEDED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(builder.GetAddressOf()))) &&
            builder && SUCCEEDED(builder->SetFiltergraph(m_pGraphBuilder.Get())))
            m_pCaptureGraphBuilder2 = builder;
    }
    return m_pCaptureGraphBuilder2.GetAddressOf();
}

IBasicVideo2** CFennorBaseManager::GetBasicVideo2()
{
    return QueryOnDemand(IID_IBasicVideo2, m_pBasicVideo2);
}

IVideoWindow** CFennorBaseManager::GetVideoWindow()
{
    return QueryOnDemand(IID_IVideoWindow, m_pVideoWindow);
}

IBasicAudio** CFennorBaseManager::GetBasicAudio()
{
    return QueryOnDemand(IID_IBasicAudio, m_pBasicAudio);
}

IGraphConfig** CFennorBaseManager::GetGraphConfig()
{
    return QueryOnDemand(IID_IGraphConfig, m_pGraphConfig);
}

CFennorGraph::CFennorGraph(const wchar_t* name, HRESULT* result) : CFennorBaseManager(name, result)
{
}

CFennorGraph::~CFennorGraph() = default;
