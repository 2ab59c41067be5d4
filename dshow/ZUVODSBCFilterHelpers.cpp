/*
 * Creates DirectShow filters by COM class or through the module manager, adds them to a graph
 * under a readable name, compares a filter's graph with a given one, and searches a graph for a
 * source or the filter that splits its stream. The functions share no state, and a filter found by
 * a search carries a reference that the caller must release. A search that finds nothing ends with
 * S_FALSE, so callers have to compare with S_OK; SUCCEEDED would accept an empty result. The
 * splitter search starts from the source search and follows the source's first output pin.
 */
#include "dshow/ZUVODSBCFilterHelpers.h"

#include <dmodshow.h>
#include <wrl/client.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "com/ComBoundary.h"
#include "com/ZUVOMCLManager.h"
#include "dshow/ZUVODSBCGuids.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "dshow/ZUVODSBCUtils.h"

using Microsoft::WRL::ComPtr;

namespace {

// Two interface pointers to one COM object may differ in value; only the pointers returned for
// IID_IUnknown are guaranteed to match, hence the queries after the quick test. Two nulls count as
// equal, one null does not, and a failed query counts as different.
bool SameObject(IUnknown* a, IUnknown* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    ComPtr<IUnknown> identityA;
    ComPtr<IUnknown> identityB;
    if (FAILED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identityA.GetAddressOf()))) ||
        FAILED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identityB.GetAddressOf()))))
        return false;
    return identityA.Get() == identityB.Get();
}

// The name a new filter gets in the graph when the caller gives none.
std::wstring ChooseFilterName(IBaseFilter* filter, const GUID& idOrClsid)
{
    CZUVODSBCFilterInfo info;
    // A reported name of zero or one character is treated as no name, and the module manager is
    // asked next.
    if (SUCCEEDED(info.Query(filter)) && std::wcslen(info.GetName()) >= 2)
        return info.GetName();
    if (const wchar_t* friendly = CZUVOMCLManager::Instance().GetModuleFriendlyName(idOrClsid))
        return friendly;
    // The filter's address, as %p writes it on this platform: eight upper-case hex digits.
    wchar_t text[40] = {};
    // A filter at 0x00A1B2C0 becomes "F-00A1B2C0".
    std::swprintf(text, 39, L"F-%08lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(filter)));
    return text;
}

// The start of the filter searches: the graph is needed and at least one of the answers; both
// answers start empty.
HRESULT StartFilterSearch(IFilterGraph* graph, IBaseFilter** filter, CLSID* clsid)
{
    if (!graph)
        return E_POINTER;
    if (!filter && !clsid)
        return E_INVALIDARG;
    // The old value is overwritten without a Release, so the caller must not pass a pointer that
    // still owns a reference.
    if (filter)
        *filter = nullptr;
    if (clsid)
        *clsid = GUID_NULL;
    return S_OK;
}

// The end of a successful search: the found filter's CLSID and the filter itself, as asked.
HRESULT HandOutFoundFilter(ComPtr<IBaseFilter>& found, IBaseFilter** filter, CLSID* clsid)
{
    // The step that can fail comes first: until Detach, found still owns the reference and *filter
    // stays null, so an error leaves the caller nothing to release.
    if (clsid) {
        HRESULT hr = found->GetClassID(clsid);
        if (FAILED(hr))
            return hr;
    }
    if (filter)
        *filter = found.Detach();
    return S_OK;
}

}  // namespace

HRESULT CoCreateFilter(IBaseFilter** filter, const CLSID* clsid)
{
    if (!filter)
        return E_POINTER;
    ReleaseOut(filter);
    if (!clsid)
        return E_POINTER;
    return CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

HRESULT CreateFilterWithLoader(IBaseFilter** filter, const GUID* idOrClsid)
{
    if (!filter)
        return E_POINTER;
    ReleaseOut(filter);
    if (!idOrClsid)
        return E_POINTER;
    return CZUVOMCLManager::Instance().CreateFilterById(filter, *idOrClsid);
}

HRESULT CreateDMOWrapperFilter(IBaseFilter** filter, const CLSID* dmoClsid, const GUID* dmoCategory)
{
    if (!filter)
        return E_POINTER;
    ReleaseOut(filter);
    if (!dmoClsid || !dmoCategory)
        return E_POINTER;
    // The wrapper is held locally until Init has bound it to the DMO, so the caller never receives
    // one that hosts nothing.
    ComPtr<IBaseFilter> wrapper;
    HRESULT hr = CoCreateInstance(CLSID_ZUVODMOWrapperFilter, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  IID_IBaseFilter, reinterpret_cast<void**>(wrapper.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    ComPtr<IDMOWrapperFilter> init;
    hr = wrapper->QueryInterface(IID_ZUVOIDMOWrapperFilter, reinterpret_cast<void**>(init.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    hr = init->Init(*dmoClsid, *dmoCategory);
    if (FAILED(hr))
        return hr;
    *filter = wrapper.Detach();
    return S_OK;
}

// If AddFilter fails, *filter still holds the new filter, and releasing it remains the caller's
// job.
HRESULT CreateFilterAndAddToGraph(IFilterGraph2** graph, const GUID* idOrClsid, const wchar_t* name,
                                  IBaseFilter** filter)
{
    if (!graph || !*graph || !idOrClsid || !filter)
        return E_POINTER;
    HRESULT hr = CZUVOMCLManager::Instance().CreateFilterById(filter, *idOrClsid);
    if (FAILED(hr))
        return hr;
    if (!*filter)
        return E_FAIL;
    const std::wstring chosen = name ? std::wstring(name) : ChooseFilterName(*filter, *idOrClsid);
    // An empty name is passed as null, which lets the graph generate one.
    hr = (*graph)->AddFilter(*filter, chosen.empty() ? nullptr : chosen.c_str());
    // Success codes such as VFW_S_DUPLICATE_NAME, where the graph altered the name, are folded
    // into S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT IsFilterInGraph(IFilterGraph* graph, IBaseFilter* filter)
{
    if (!graph || !filter)
        return E_POINTER;
    CZUVODSBCFilterInfo info;
    HRESULT hr = info.Query(filter);
    if (FAILED(hr))
        return hr;
    if (!info.GetGraph())
        return ZUVO_FILTER_IN_NO_GRAPH;
    return SameObject(info.GetGraph(), graph) ? ZUVO_FILTER_IN_GRAPH : ZUVO_FILTER_IN_OTHER_GRAPH;
}

// A source is a filter with no input pins and at least one output; index counts these from zero in
// enumeration order. With a renderer, source A and source B enumerated in that order, index 1
// skips the renderer, passes A as number 0 and returns B. An index past the last source, or a
// negative one, gives S_FALSE.
HRESULT FindSourceFilter(IFilterGraph* graph, IBaseFilter** filter, int index, CLSID* clsid)
{
    HRESULT hr = StartFilterSearch(graph, filter, clsid);
    if (hr != S_OK)
        return hr;
    ComPtr<IEnumFilters> filters;
    hr = graph->EnumFilters(filters.GetAddressOf());
    if (FAILED(hr))
        return hr;
    if (!filters)
        return E_FAIL;
    hr = filters->Reset();
    if (FAILED(hr))
        return hr;
    int seen = 0;
    for (;;) {
        ComPtr<IBaseFilter> candidate;
        // A graph changed during the walk makes Next fail with VFW_E_ENUM_OUT_OF_SYNC, which is
        // returned; the search is not restarted.
        hr = filters->Next(1, candidate.GetAddressOf(), nullptr);
        if (FAILED(hr))
            return hr;
        if (hr != S_OK || !candidate)
            return S_FALSE;
        int inputs = 0;
        int outputs = 0;
        // A filter whose pins cannot be counted is skipped and does not use up an index.
        if (FAILED(CountPins(candidate.Get(), &inputs, &outputs)) || inputs != 0 || outputs < 1)
            continue;
        if (seen++ != index)
            continue;
        CZUVODSBCFilterInfo info;
        hr = info.Query(candidate.Get());
        if (FAILED(hr))
            return hr;
        return HandOutFoundFilter(candidate, filter, clsid);
    }
}

// The index selects the source, not the splitter, and the source search's S_FALSE is passed on
// unchanged.
HRESULT FindSplitter(IFilterGraph* graph, IBaseFilter** filter, int index, CLSID* clsid)
{
    HRESULT hr = StartFilterSearch(graph, filter, clsid);
    if (hr != S_OK)
        return hr;
    ComPtr<IBaseFilter> source;
    hr = FindSourceFilter(graph, source.GetAddressOf(), index, nullptr);
    if (hr != S_OK)
        return hr;
    int inputs = 0;
    int outputs = 0;
    hr = CountPins(source.Get(), &inputs, &outputs);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> output;
    hr = GetOutputPin(source.Get(), 0, output.GetAddressOf());
    if (FAILED(hr))
        return hr;

    ComPtr<IBaseFilter> splitter;
    ComPtr<IAsyncReader> reader;
    // IAsyncReader on the output pin marks a pull-mode source, such as the asynchronous file
    // source, whose downstream filter parses the bytes. Without it the source itself is the
    // answer.
    if (SUCCEEDED(output->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(reader.GetAddressOf())))) {
        // A byte-stream source: the splitter is the filter that reads from it.
        ComPtr<IPin> peer;
        // An unconnected source has no splitter yet, which is reported as not found rather than as
        // an error.
        if (FAILED(output->ConnectedTo(peer.GetAddressOf())) || !peer)
            return S_FALSE;
        PIN_INFO info{};
        hr = peer->QueryPinInfo(&info);
        if (FAILED(hr))
            return hr;
        // QueryPinInfo has already added a reference to pFilter, so Attach takes it over; a plain
        // assignment would add a second and leak the filter.
        splitter.Attach(info.pFilter);
        if (!splitter)
            return E_FAIL;
    } else {
        // The source demultiplexes itself.
        splitter = source;
    }
    return HandOutFoundFilter(splitter, filter, clsid);
}
