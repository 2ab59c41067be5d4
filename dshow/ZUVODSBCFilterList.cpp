/*
 * Keeps counted references to filters in the order they were added, so that an owner can later
 * take them out of a graph singly or together. Callers address entries by position, and removing
 * one shifts the later entries down by one. The lock stays held during calls into the graph and
 * the pins, so other threads' list operations wait for those calls to return.
 */
#include "dshow/ZUVODSBCFilterList.h"

#include <utility>

#include "dshow/ZUVODSBCFilterHelpers.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

CZUVODSBCFilterList::~CZUVODSBCFilterList()
{
    Clear();
}

HRESULT CZUVODSBCFilterList::Add(IBaseFilter* filter)
{
    if (!filter)
        return E_POINTER;
    CAutoLock lock(m_lock);
    m_vFilters.emplace_back(filter);
    return S_OK;
}

int CZUVODSBCFilterList::GetCount()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_vFilters.size());
}

HRESULT CZUVODSBCFilterList::GetFilter(int index, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    CAutoLock lock(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_vFilters.size())
        return E_INVALIDARG;
    *filter = m_vFilters[static_cast<size_t>(index)].Get();
    if (*filter)
        (*filter)->AddRef();
    return S_OK;
}

HRESULT CZUVODSBCFilterList::Remove(IFilterGraph* graph, int index)
{
    if (!graph)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (index < 0 || index >= static_cast<int>(m_vFilters.size()))
        return E_INVALIDARG;
    // The local reference keeps the filter alive once its entry is erased, until the graph has
    // been dealt with. The entry goes even when the filter is in no graph or in another one.
    FilterPtr filter = std::move(m_vFilters[static_cast<size_t>(index)]);
    m_vFilters.erase(m_vFilters.begin() + index);
    if (filter && IsFilterInGraph(graph, filter.Get()) == ZUVO_FILTER_IN_GRAPH)
        graph->RemoveFilter(filter.Get());
    return S_OK;
}

HRESULT CZUVODSBCFilterList::RemoveAllFromGraph(IFilterGraph* graph)
{
    if (!graph)
        return E_POINTER;
    CAutoLock lock(m_lock);
    for (const FilterPtr& filter : m_vFilters) {
        if (filter)
            graph->RemoveFilter(filter.Get());
    }
    m_vFilters.clear();
    return S_OK;
}

HRESULT CZUVODSBCFilterList::Clear()
{
    CAutoLock lock(m_lock);
    m_vFilters.clear();
    return S_OK;
}

HRESULT CZUVODSBCFilterList::IsInputPinConnected(int filterIndex, int pinIndex)
{
    CAutoLock lock(m_lock);
    if (filterIndex < 0 || filterIndex >= static_cast<int>(m_vFilters.size()))
        return E_INVALIDARG;
    ComPtr<IPin> pin;
    HRESULT hr = GetInputPin(m_vFilters[static_cast<size_t>(filterIndex)].Get(), pinIndex, pin.GetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> peer;
    // An unconnected pin yields ConnectedTo's failure code, not S_FALSE; the peer's reference is
    // released on return.
    return pin->ConnectedTo(peer.GetAddressOf());
}
