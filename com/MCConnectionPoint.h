#pragma once
// Connection points: a container with one point per outgoing interface, the points with their
// advised sinks under cookies, and the enumerators over both.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>
#include <wrl/client.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "baseclasses/CritSec.h"
#include "com/MCEventDelivery.h"
#include "com/MCUnknown.h"

class CMCCPContainer;

// Orders IIDs by their 16 bytes as they lie in memory.
struct MCIidLess {
    bool operator()(const IID& a, const IID& b) const { return std::memcmp(&a, &b, sizeof(IID)) < 0; }
};

// The COM layer's names for the shared critical section and its scoped lock.
using CMCCriticalSection = CCritSec;
using CMCAutoLock = CAutoLock;

class CMCConnectionPoint : public CMCUnknown, public IConnectionPoint {
public:
    CMCConnectionPoint(CMCCPContainer* container, IUnknown* outer, REFIID iid);
    ~CMCConnectionPoint() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

    // The advised sinks in cookie order, each with a reference of the caller's: the firer of
    // events walks this copy, so Advise and Unadvise may run meanwhile on other threads.
    std::vector<Microsoft::WRL::ComPtr<IUnknown>> GetSinks();
    size_t GetSinkCount();

    // Makes the call with every advised sink, in cookie order, in the apartment each was advised
    // from: a sink advised from a single-threaded apartment is called on its advising thread
    // (queued for it, or at once when that is the calling thread), any other sink at once on the
    // calling thread. With a non-zero kind, a call still waiting for a sink's thread gives way to
    // a newer one of the same kind when nothing of that sink came between them.
    void Notify(const MCEventDelivery::SinkCall& call, UINT replaceKind = 0);
    // Whether the calling thread is inside a call that Notify queued for one of the point's sinks.
    bool IsNotifyingOnThisThread() const;

    // Enumeration support: the first entry whose cookie is at least `from`; its sink is handed
    // out with a reference when `sink` is given.
    bool FetchConnection(DWORD from, DWORD& cookie, IUnknown** sink);

    // Called by the container when it goes: the point no longer reaches it.
    void DetachContainer();

private:
    CMCCriticalSection m_lock;
    CMCCPContainer* m_pContainer;
    DWORD m_dwNextCookie = 1;
    IID m_iid;
    std::map<DWORD, Microsoft::WRL::ComPtr<IUnknown>> m_mapSinks;
    // The sinks advised from a single-threaded apartment, under their cookies.
    std::map<DWORD, std::shared_ptr<MCEventDelivery::CApartmentLink>> m_mapLinks;
};

class CMCCPContainer : public CMCUnknown, public IConnectionPointContainer {
public:
    CMCCPContainer(IUnknown* outer, HRESULT* result);
    ~CMCCPContainer() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    HRESULT AddConnectionPoint(REFIID iid);
    // The point of an IID without a reference of the caller's, or null.
    CMCConnectionPoint* GetPoint(REFIID iid) const;

    // Enumeration support: the first point after `last` (or the first of all); its face is
    // handed out with a reference when `point` is given.
    bool FetchPoint(const IID* last, IID& key, IConnectionPoint** point) const;

private:
    std::map<IID, Microsoft::WRL::ComPtr<CMCConnectionPoint>, MCIidLess> m_mapPoints;
};

// IEnumConnections over the live sink map of a point. The cursor is the next cookie to visit,
// so an entry removed meanwhile is never read.
class CMCCPEnumConnections : public CMCUnknown, public IEnumConnections {
public:
    CMCCPEnumConnections(CMCConnectionPoint* owner, DWORD cursor);
    ~CMCCPEnumConnections() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Next(ULONG count, CONNECTDATA* items, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumConnections** clone) override;

private:
    Microsoft::WRL::ComPtr<CMCConnectionPoint> m_pOwner;
    DWORD m_dwCursor;
};

// IEnumConnectionPoints over the point map of a container.
class CMCEnumCP : public CMCUnknown, public IEnumConnectionPoints {
public:
    CMCEnumCP(CMCCPContainer* owner, bool started, const IID& last);
    ~CMCEnumCP() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Next(ULONG count, IConnectionPoint** items, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumConnectionPoints** clone) override;

private:
    Microsoft::WRL::ComPtr<CMCCPContainer> m_pOwner;
    bool m_bStarted;
    IID m_iidLast;
};
