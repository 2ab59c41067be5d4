#pragma once
// A locked list of referenced filters that an owner inserted into a graph, removed from that graph
// one by one or all together. Every operation holds the list's critical section for its whole run,
// so one list may be used from several threads.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <vector>

#include "baseclasses/CritSec.h"

class CZUVODSBCFilterList {
public:
    CZUVODSBCFilterList() = default;
    ~CZUVODSBCFilterList();
    CZUVODSBCFilterList(const CZUVODSBCFilterList&) = delete;
    CZUVODSBCFilterList& operator=(const CZUVODSBCFilterList&) = delete;

    // Appends the filter with a reference of the list's own; E_POINTER for null.
    HRESULT Add(IBaseFilter* filter);
    int GetCount();
    // Entry `index` with a reference for the caller; E_POINTER for null, E_INVALIDARG for an index
    // outside the list.
    HRESULT GetFilter(int index, IBaseFilter** filter);
    // Removes entry `index` from the graph when it is in that graph, then drops it from the list.
    // E_POINTER for a null graph, E_INVALIDARG for an index outside the list.
    HRESULT Remove(IFilterGraph* graph, int index);
    // Asks the graph to remove every listed filter (whether or not it holds it), then empties the
    // list; E_POINTER for a null graph.
    HRESULT RemoveAllFromGraph(IFilterGraph* graph);
    // Empties the list without touching any graph.
    HRESULT Clear();
    // Whether input pin `pinIndex` of entry `filterIndex` is connected: the pin's ConnectedTo
    // result (S_OK when connected); E_FAIL when the filter has no such pin.
    HRESULT IsInputPinConnected(int filterIndex, int pinIndex);

private:
    using FilterPtr = Microsoft::WRL::ComPtr<IBaseFilter>;

    CCritSec m_lock;
    std::vector<FilterPtr> m_vFilters;
};
