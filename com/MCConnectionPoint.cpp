#include "com/MCConnectionPoint.h"

#include <new>

using Microsoft::WRL::ComPtr;

// ---------------------------------------------------------------- connection point

CMCConnectionPoint::CMCConnectionPoint(CMCCPContainer* container, IUnknown* outer, REFIID iid)
    : CMCUnknown("CMCConnectionPoint", outer, false), m_pContainer(container), m_iid(iid)
{
}

CMCConnectionPoint::~CMCConnectionPoint()
{
    // Sinks that were never unadvised are released with the point.
    std::map<DWORD, IUnknown*> sinks;
    {
        CMCAutoLock lock(m_lock);
        sinks.swap(m_mapSinks);
    }
    for (auto& entry : sinks)
        entry.second->Release();
}

HRESULT STDMETHODCALLTYPE CMCConnectionPoint::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IConnectionPoint))
        return GetInterface(static_cast<IConnectionPoint*>(this), ppv);
    return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMCConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = m_iid;
    return S_OK;
}

STDMETHODIMP CMCConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    *container = nullptr;
    CMCAutoLock lock(m_lock);
    if (!m_pContainer)
        return E_UNEXPECTED;
    return m_pContainer->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
}

STDMETHODIMP CMCConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (cookie)
        *cookie = 0;
    if (!sink || !cookie)
        return E_POINTER;
    CMCAutoLock lock(m_lock);
    const DWORD given = m_dwNextCookie;
    try {
        m_mapSinks.emplace(given, sink);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    sink->AddRef();
    ++m_dwNextCookie;
    *cookie = given;
    return S_OK;
}

STDMETHODIMP CMCConnectionPoint::Unadvise(DWORD cookie)
{
    IUnknown* sink = nullptr;
    {
        CMCAutoLock lock(m_lock);
        auto found = m_mapSinks.find(cookie);
        if (found == m_mapSinks.end())
            return S_OK;
        sink = found->second;
        m_mapSinks.erase(found);
    }
    // Released outside the lock: the sink's last Release may call back into the point.
    sink->Release();
    return S_OK;
}

STDMETHODIMP CMCConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    if (!connections)
        return E_POINTER;
    *connections = nullptr;
    auto* enumerator = new (std::nothrow) CMCCPEnumConnections(this, 0);
    if (!enumerator)
        return E_OUTOFMEMORY;
    enumerator->NonDelegatingAddRef();
    HRESULT hr = enumerator->NonDelegatingQueryInterface(IID_IEnumConnections, reinterpret_cast<void**>(connections));
    enumerator->NonDelegatingRelease();
    return hr;
}

std::vector<ComPtr<IUnknown>> CMCConnectionPoint::GetSinks()
{
    std::vector<ComPtr<IUnknown>> sinks;
    CMCAutoLock lock(m_lock);
    sinks.reserve(m_mapSinks.size());
    for (auto& entry : m_mapSinks)
        sinks.emplace_back(entry.second);
    return sinks;
}

size_t CMCConnectionPoint::GetSinkCount()
{
    CMCAutoLock lock(m_lock);
    return m_mapSinks.size();
}

bool CMCConnectionPoint::FetchConnection(DWORD from, DWORD& cookie, IUnknown** sink)
{
    CMCAutoLock lock(m_lock);
    auto found = m_mapSinks.lower_bound(from);
    if (found == m_mapSinks.end())
        return false;
    cookie = found->first;
    if (sink) {
        *sink = found->second;
        (*sink)->AddRef();
    }
    return true;
}

void CMCConnectionPoint::DetachContainer()
{
    CMCAutoLock lock(m_lock);
    m_pContainer = nullptr;
}

// ---------------------------------------------------------------- container

CMCCPContainer::CMCCPContainer(IUnknown* outer, HRESULT*) : CMCUnknown("CMCCPContainer", outer, false) {}

CMCCPContainer::~CMCCPContainer()
{
    for (auto& entry : m_mapPoints) {
        entry.second->DetachContainer();
        entry.second->Release();
    }
    m_mapPoints.clear();
}

HRESULT STDMETHODCALLTYPE CMCCPContainer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IConnectionPointContainer))
        return GetInterface(static_cast<IConnectionPointContainer*>(this), ppv);
    return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CMCCPContainer::AddConnectionPoint(REFIID iid)
{
    if (m_mapPoints.count(iid))
        return S_OK;
    auto* point = new (std::nothrow) CMCConnectionPoint(this, nullptr, iid);
    if (!point)
        return E_OUTOFMEMORY;
    point->AddRef();
    try {
        m_mapPoints.emplace(iid, point);
    } catch (const std::bad_alloc&) {
        point->Release();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

CMCConnectionPoint* CMCCPContainer::GetPoint(REFIID iid) const
{
    auto found = m_mapPoints.find(iid);
    return found == m_mapPoints.end() ? nullptr : found->second;
}

STDMETHODIMP CMCCPContainer::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (!points)
        return E_POINTER;
    *points = nullptr;
    auto* enumerator = new (std::nothrow) CMCEnumCP(this, false, GUID_NULL);
    if (!enumerator)
        return E_OUTOFMEMORY;
    enumerator->NonDelegatingAddRef();
    HRESULT hr = enumerator->NonDelegatingQueryInterface(IID_IEnumConnectionPoints, reinterpret_cast<void**>(points));
    enumerator->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CMCCPContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    CMCConnectionPoint* found = GetPoint(riid);
    if (!found)
        return CONNECT_E_NOCONNECTION;
    return found->QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(point));
}

bool CMCCPContainer::FetchPoint(const IID* last, IID& key, IConnectionPoint** point) const
{
    auto found = last ? m_mapPoints.upper_bound(*last) : m_mapPoints.begin();
    if (found == m_mapPoints.end())
        return false;
    key = found->first;
    if (point) {
        *point = static_cast<IConnectionPoint*>(found->second);
        (*point)->AddRef();
    }
    return true;
}

// ---------------------------------------------------------------- enumerators

CMCCPEnumConnections::CMCCPEnumConnections(CMCConnectionPoint* owner, DWORD cursor)
    : CMCUnknown("CMCCPEnumConnections", nullptr, false), m_pOwner(owner), m_dwCursor(cursor)
{
    static_cast<IConnectionPoint*>(m_pOwner)->AddRef();
}

CMCCPEnumConnections::~CMCCPEnumConnections()
{
    static_cast<IConnectionPoint*>(m_pOwner)->Release();
}

HRESULT STDMETHODCALLTYPE CMCCPEnumConnections::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IEnumConnections))
        return GetInterface(static_cast<IEnumConnections*>(this), ppv);
    return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMCCPEnumConnections::Next(ULONG count, CONNECTDATA* items, ULONG* fetched)
{
    if (fetched)
        *fetched = 0;
    if (count == 0)
        return S_OK;
    if (!items)
        return E_POINTER;
    ULONG filled = 0;
    while (filled < count) {
        DWORD cookie = 0;
        IUnknown* sink = nullptr;
        if (!m_pOwner->FetchConnection(m_dwCursor, cookie, &sink))
            break;
        items[filled].pUnk = sink;
        items[filled].dwCookie = cookie;
        ++filled;
        m_dwCursor = cookie + 1;
    }
    if (fetched)
        *fetched = filled;
    return filled == count ? S_OK : S_FALSE;
}

STDMETHODIMP CMCCPEnumConnections::Skip(ULONG count)
{
    for (ULONG i = 0; i < count; ++i) {
        DWORD cookie = 0;
        if (!m_pOwner->FetchConnection(m_dwCursor, cookie, nullptr))
            return S_FALSE;
        m_dwCursor = cookie + 1;
    }
    return S_OK;
}

STDMETHODIMP CMCCPEnumConnections::Reset()
{
    m_dwCursor = 0;
    return S_OK;
}

STDMETHODIMP CMCCPEnumConnections::Clone(IEnumConnections** clone)
{
    if (!clone)
        return E_POINTER;
    *clone = nullptr;
    auto* copy = new (std::nothrow) CMCCPEnumConnections(m_pOwner, m_dwCursor);
    if (!copy)
        return E_OUTOFMEMORY;
    copy->NonDelegatingAddRef();
    HRESULT hr = copy->NonDelegatingQueryInterface(IID_IEnumConnections, reinterpret_cast<void**>(clone));
    copy->NonDelegatingRelease();
    return hr;
}

CMCEnumCP::CMCEnumCP(CMCCPContainer* owner, bool started, const IID& last)
    : CMCUnknown("CMCEnumCP", nullptr, false), m_pOwner(owner), m_bStarted(started), m_iidLast(last)
{
    static_cast<IConnectionPointContainer*>(m_pOwner)->AddRef();
}

CMCEnumCP::~CMCEnumCP()
{
    static_cast<IConnectionPointContainer*>(m_pOwner)->Release();
}

HRESULT STDMETHODCALLTYPE CMCEnumCP::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IEnumConnectionPoints))
        return GetInterface(static_cast<IEnumConnectionPoints*>(this), ppv);
    return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMCEnumCP::Next(ULONG count, IConnectionPoint** items, ULONG* fetched)
{
    if (fetched)
        *fetched = 0;
    if (count == 0)
        return S_OK;
    if (!items)
        return E_POINTER;
    ULONG filled = 0;
    while (filled < count) {
        IID key;
        if (!m_pOwner->FetchPoint(m_bStarted ? &m_iidLast : nullptr, key, &items[filled]))
            break;
        m_iidLast = key;
        m_bStarted = true;
        ++filled;
    }
    if (fetched)
        *fetched = filled;
    return filled == count ? S_OK : S_FALSE;
}

STDMETHODIMP CMCEnumCP::Skip(ULONG count)
{
    for (ULONG i = 0; i < count; ++i) {
        IID key;
        if (!m_pOwner->FetchPoint(m_bStarted ? &m_iidLast : nullptr, key, nullptr))
            return S_FALSE;
        m_iidLast = key;
        m_bStarted = true;
    }
    return S_OK;
}

STDMETHODIMP CMCEnumCP::Reset()
{
    m_bStarted = false;
    m_iidLast = GUID_NULL;
    return S_OK;
}

STDMETHODIMP CMCEnumCP::Clone(IEnumConnectionPoints** clone)
{
    if (!clone)
        return E_POINTER;
    *clone = nullptr;
    auto* copy = new (std::nothrow) CMCEnumCP(m_pOwner, m_bStarted, m_iidLast);
    if (!copy)
        return E_OUTOFMEMORY;
    copy->NonDelegatingAddRef();
    HRESULT hr = copy->NonDelegatingQueryInterface(IID_IEnumConnectionPoints, reinterpret_cast<void**>(clone));
    copy->NonDelegatingRelease();
    return hr;
}
