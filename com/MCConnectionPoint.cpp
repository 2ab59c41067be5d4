/*
 * Keeps the sinks that hosts advise and carries events to them. The container owns its points,
 * while a point holds only a plain pointer back, which the container clears when it is destroyed.
 * Advise files a sink under a new cookie and, where its apartment requires it, a link under the
 * same cookie; Notify copies both under the point's lock and makes the calls after letting it go.
 * The enumerators hold a reference to their owner and fetch one entry at a time, so they see
 * changes made while they run.
 */
#include "com/MCConnectionPoint.h"

#include <new>
#include <utility>

#include "com/ComBoundary.h"

using Microsoft::WRL::ComPtr;

// ---------------------------------------------------------------- connection point

CMCConnectionPoint::CMCConnectionPoint(CMCCPContainer* container, IUnknown* outer, REFIID iid)
    : CMCUnknown("CMCConnectionPoint", outer, false), m_pContainer(container), m_iid(iid)
{
}

// The maps are swapped into locals under the lock. The links are then disconnected first, and the
// sinks are released when the locals go out of scope.
CMCConnectionPoint::~CMCConnectionPoint()
{
    // Sinks that were never unadvised are released with the point, outside its lock; their calls
    // still waiting are dropped.
    std::map<DWORD, ComPtr<IUnknown>> sinks;
    std::map<DWORD, std::shared_ptr<MCEventDelivery::CApartmentLink>> links;
    {
        CMCAutoLock lock(m_lock);
        sinks.swap(m_mapSinks);
        links.swap(m_mapLinks);
    }
    for (auto& entry : links)
        entry.second->Disconnect();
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
    return GuardCom([&] {
        // The lock is held through QueryInterface so that DetachContainer, which takes the same
        // lock, cannot clear the pointer between the test and the call.
        CMCAutoLock lock(m_lock);
        if (!m_pContainer)
            return E_UNEXPECTED;
        return m_pContainer->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
    });
}

STDMETHODIMP CMCConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    // Cookies begin at 1, so the 0 left by a failed call is not that of a newly advised sink.
    if (cookie)
        *cookie = 0;
    if (!sink || !cookie)
        return E_POINTER;
    return GuardCom([&] {
        // A sink of a single-threaded apartment is linked to its thread before the point knows it.
        std::shared_ptr<MCEventDelivery::CApartmentLink> link;
        // The link stays null for a sink that needs none; such a sink is later called directly by
        // Notify.
        const HRESULT linked = MCEventDelivery::CApartmentLink::ForCallingThread(sink, this, link);
        if (FAILED(linked))
            return linked;
        try {
            CMCAutoLock lock(m_lock);
            // The cookie is used up only after both maps have taken their entries. With sinks 1
            // and 2 advised and 1 removed again, the next sink gets 3, not 1, so an old cookie
            // does not come to mean a new sink.
            const DWORD given = m_dwNextCookie;
            m_mapSinks.emplace(given, sink);
            if (link) {
                try {
                    m_mapLinks.emplace(given, link);
                } catch (...) {
                    // Keeps the maps in step: without this, a failed insertion would leave a sink
                    // that has lost its link, and Notify would call it directly on the wrong
                    // thread.
                    m_mapSinks.erase(given);
                    throw;
                }
            }
            ++m_dwNextCookie;
            *cookie = given;
        } catch (...) {
            // The lock was already released when the inner block unwound, so the link is cut
            // outside it here as well.
            if (link)
                link->Disconnect();
            throw;
        }
        return S_OK;
    });
}

// A cookie that is unknown or was already removed gives S_OK and changes nothing.
STDMETHODIMP CMCConnectionPoint::Unadvise(DWORD cookie)
{
    return GuardCom([&] {
        // Released outside the lock: the sink's last Release may call back into the point. The link
        // is cut outside it too, since it may wait for a call its thread is making to the sink.
        ComPtr<IUnknown> sink;
        std::shared_ptr<MCEventDelivery::CApartmentLink> link;
        {
            CMCAutoLock lock(m_lock);
            auto found = m_mapSinks.find(cookie);
            if (found == m_mapSinks.end())
                return S_OK;
            sink = std::move(found->second);
            m_mapSinks.erase(found);
            // Finding no link is normal: it means the sink was advised without one.
            auto linked = m_mapLinks.find(cookie);
            if (linked != m_mapLinks.end()) {
                link = std::move(linked->second);
                m_mapLinks.erase(linked);
            }
        }
        if (link)
            link->Disconnect();
        return S_OK;
    });
}

STDMETHODIMP CMCConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    return GuardCom([&] {
        return QueryNewObject(new (std::nothrow) CMCCPEnumConnections(this, 0), IID_IEnumConnections,
                              reinterpret_cast<void**>(connections));
    });
}

std::vector<ComPtr<IUnknown>> CMCConnectionPoint::GetSinks()
{
    std::vector<ComPtr<IUnknown>> sinks;
    CMCAutoLock lock(m_lock);
    sinks.reserve(m_mapSinks.size());
    for (auto& entry : m_mapSinks)
        sinks.push_back(entry.second);
    return sinks;
}

void CMCConnectionPoint::Notify(const MCEventDelivery::SinkCall& call, UINT replaceKind)
{
    struct Target {
        ComPtr<IUnknown> sink;
        std::shared_ptr<MCEventDelivery::CApartmentLink> link;
    };
    // A copy: hosts may advise and unadvise on their threads while the sinks are called.
    std::vector<Target> targets;
    {
        CMCAutoLock lock(m_lock);
        targets.reserve(m_mapSinks.size());
        for (auto& entry : m_mapSinks) {
            auto linked = m_mapLinks.find(entry.first);
            // A linked target carries no sink pointer, so the loop below must test the link first.
            if (linked != m_mapLinks.end())
                targets.push_back(Target{nullptr, linked->second});
            else
                targets.push_back(Target{entry.second, nullptr});
        }
    }
    // With cookies 1 and 3 direct and 2 linked, 1 is called, 2 is handed to its link, then 3 is
    // called. A direct sink unadvised after the copy was made can still receive this call, as the
    // copy holds a reference to it.
    for (const Target& target : targets) {
        if (target.link)
            target.link->Post(call, replaceKind);
        else
            call(target.sink.Get());
    }
}

bool CMCConnectionPoint::IsNotifyingOnThisThread() const
{
    return MCEventDelivery::IsCallingSinkOf(this);
}

size_t CMCConnectionPoint::GetSinkCount()
{
    CMCAutoLock lock(m_lock);
    return m_mapSinks.size();
}

// The search is by lower bound, not exact match: with cookies 1 and 3 present, asking from 2
// yields 3, and asking from 4 returns false.
bool CMCConnectionPoint::FetchConnection(DWORD from, DWORD& cookie, IUnknown** sink)
{
    CMCAutoLock lock(m_lock);
    auto found = m_mapSinks.lower_bound(from);
    if (found == m_mapSinks.end())
        return false;
    cookie = found->first;
    if (sink)
        found->second.CopyTo(sink);
    return true;
}

// Waits for a GetConnectionPointContainer call in progress; later ones return E_UNEXPECTED.
void CMCConnectionPoint::DetachContainer()
{
    CMCAutoLock lock(m_lock);
    m_pContainer = nullptr;
}

// ---------------------------------------------------------------- container

CMCCPContainer::CMCCPContainer(IUnknown* outer, HRESULT*) : CMCUnknown("CMCCPContainer", outer, false) {}

// Hosts may hold references to points beyond the container's life, so each point is told to forget
// it before the map drops its own references.
CMCCPContainer::~CMCCPContainer()
{
    for (auto& entry : m_mapPoints)
        entry.second->DetachContainer();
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

// Adding an IID twice succeeds and keeps the existing point with its sinks.
HRESULT CMCCPContainer::AddConnectionPoint(REFIID iid)
{
    if (m_mapPoints.count(iid))
        return S_OK;
    // The point gets no outer object, so its lifetime and identity are its own, apart from the
    // container's.
    ComPtr<CMCConnectionPoint> point = new (std::nothrow) CMCConnectionPoint(this, nullptr, iid);
    if (!point)
        return E_OUTOFMEMORY;
    return GuardCom([&] {
        m_mapPoints.emplace(iid, std::move(point));
        return S_OK;
    });
}

CMCConnectionPoint* CMCCPContainer::GetPoint(REFIID iid) const
{
    auto found = m_mapPoints.find(iid);
    return found == m_mapPoints.end() ? nullptr : found->second.Get();
}

STDMETHODIMP CMCCPContainer::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return GuardCom([&] {
        return QueryNewObject(new (std::nothrow) CMCEnumCP(this, false, GUID_NULL), IID_IEnumConnectionPoints,
                              reinterpret_cast<void**>(points));
    });
}

STDMETHODIMP CMCCPContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    CMCConnectionPoint* found = GetPoint(riid);
    if (!found)
        return CONNECT_E_NOCONNECTION;
    // QueryInterface adds the caller's reference; the pointer from GetPoint has none.
    return found->QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(point));
}

// The upper bound gives the first key strictly after the last one, so no point is repeated. The
// order is that of the IIDs' bytes, not the order in which points were added.
bool CMCCPContainer::FetchPoint(const IID* last, IID& key, IConnectionPoint** point) const
{
    auto found = last ? m_mapPoints.upper_bound(*last) : m_mapPoints.begin();
    if (found == m_mapPoints.end())
        return false;
    key = found->first;
    if (point) {
        *point = found->second.Get();
        (*point)->AddRef();
    }
    return true;
}

// ---------------------------------------------------------------- enumerators

CMCCPEnumConnections::CMCCPEnumConnections(CMCConnectionPoint* owner, DWORD cursor)
    : CMCUnknown("CMCCPEnumConnections", nullptr, false), m_pOwner(owner), m_dwCursor(cursor)
{
}

CMCCPEnumConnections::~CMCCPEnumConnections() = default;

HRESULT STDMETHODCALLTYPE CMCCPEnumConnections::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IEnumConnections))
        return GetInterface(static_cast<IEnumConnections*>(this), ppv);
    return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Fills up to count items, each with a reference that the caller must release. If 3 are asked for
// and 2 remain, 2 are filled and S_FALSE is returned; asking for 0 succeeds without touching the
// items.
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
        // Moves past the cookie just read rather than counting positions, so removing an entry in
        // between neither skips nor repeats another.
        m_dwCursor = cookie + 1;
    }
    if (fetched)
        *fetched = filled;
    return filled == count ? S_OK : S_FALSE;
}

// Running out gives S_FALSE, with the cursor left behind the last entry found.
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

// The copy shares the owner and starts at the present cursor; from then on the two advance
// separately.
STDMETHODIMP CMCCPEnumConnections::Clone(IEnumConnections** clone)
{
    return GuardCom([&] {
        return QueryNewObject(new (std::nothrow) CMCCPEnumConnections(m_pOwner.Get(), m_dwCursor),
                              IID_IEnumConnections, reinterpret_cast<void**>(clone));
    });
}

CMCEnumCP::CMCEnumCP(CMCCPContainer* owner, bool started, const IID& last)
    : CMCUnknown("CMCEnumCP", nullptr, false), m_pOwner(owner), m_bStarted(started), m_iidLast(last)
{
}

CMCEnumCP::~CMCEnumCP() = default;

HRESULT STDMETHODCALLTYPE CMCEnumCP::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IEnumConnectionPoints))
        return GetInterface(static_cast<IEnumConnectionPoints*>(this), ppv);
    return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Works like the enumerator over sinks, but remembers the last IID returned, since IIDs have no
// simple successor to store as a cursor.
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
        // Before the first fetch null is passed, which asks for the first point; the flag, not the
        // stored IID, decides this.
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

// Passes no place for a pointer, so no references are taken for the points skipped.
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

// Position means the flag and the last IID together, so both go to the copy.
STDMETHODIMP CMCEnumCP::Clone(IEnumConnectionPoints** clone)
{
    return GuardCom([&] {
        return QueryNewObject(new (std::nothrow) CMCEnumCP(m_pOwner.Get(), m_bStarted, m_iidLast),
                              IID_IEnumConnectionPoints, reinterpret_cast<void**>(clone));
    });
}
