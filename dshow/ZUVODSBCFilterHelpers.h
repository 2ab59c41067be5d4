#pragma once
// Creating filters (through COM, through the component loader, as wrapped DMOs), adding a new
// filter to a graph under a name chosen by a fixed rule, finding a graph's source filter and
// splitter, and telling whether a filter belongs to a graph. No state, no lock; every interface
// obtained internally is released on every path and out-parameters get a reference only on
// success.
#include <windows.h>
#include <strmif.h>

// IsFilterInGraph results besides the failure codes.
enum : HRESULT {
    ZUVO_FILTER_IN_GRAPH = 0,
    ZUVO_FILTER_IN_NO_GRAPH = 1,
    ZUVO_FILTER_IN_OTHER_GRAPH = 2,
};

// The creation helpers release what *filter held and set it to null first.
// CoCreateInstance of an in-process server as IBaseFilter.
HRESULT CoCreateFilter(IBaseFilter** filter, const CLSID* clsid);
// Through the process-wide component loader: a filter alias ID or a CLSID.
HRESULT CreateFilterWithLoader(IBaseFilter** filter, const GUID* idOrClsid);
// The DMO Wrapper Filter initialised with the DMO's CLSID and category; *filter receives it only
// when every step succeeded.
HRESULT CreateDMOWrapperFilter(IBaseFilter** filter, const CLSID* dmoClsid, const GUID* dmoCategory);
// Creates the filter through the component loader and adds it to the graph under `name`, else
// under its own name (two characters at least), else under the friendly name of its module row,
// else as "F-<address>"; an empty choice lets the graph make a name up. When adding fails, the
// created filter stays in *filter for the caller to release.
HRESULT CreateFilterAndAddToGraph(IFilterGraph2** graph, const GUID* idOrClsid, const wchar_t* name,
                                  IBaseFilter** filter);

// ZUVO_FILTER_IN_GRAPH when the filter is in this graph, ZUVO_FILTER_IN_NO_GRAPH when it is in
// none, ZUVO_FILTER_IN_OTHER_GRAPH when in another one; the filter's QueryFilterInfo failure.
HRESULT IsFilterInGraph(IFilterGraph* graph, IBaseFilter* filter);
// Source number `index` of the graph: a filter with output pins and no input pin. `filter` and
// `clsid` may each be null, not both. S_FALSE when there is no such source.
HRESULT FindSourceFilter(IFilterGraph* graph, IBaseFilter** filter, int index, CLSID* clsid);
// The splitter behind source number `index`: the filter connected to the source's first output
// pin when that pin is a byte-stream reader (IAsyncReader), else the source itself. S_FALSE when
// there is no such source or the reader pin is not connected.
HRESULT FindSplitter(IFilterGraph* graph, IBaseFilter** filter, int index, CLSID* clsid);
