// The graph tests' filter module: DllGetClassObject and DllCanUnloadNow over filters of the kit.
#include <windows.h>

#include <atomic>
#include <new>

#include "GraphTestFilters.h"
#include "GraphTestModule.h"

namespace {

// Live factories, counted by the constructor and destructor; DllCanUnloadNow reads it.
std::atomic<long> g_factories{0};

// Can be created like the other filters but fails when it is added to a graph, for tests of that
// error path.
class RefusingFilter : public graphtest::TestFilter {
public:
    RefusingFilter() : TestFilter(L"Refusing filter", {graphtest::Input()}, graphtest::kRefusingClsid) {}
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override
    {
        // A null graph means the filter is leaving, which goes to the base class; only joining is
        // refused.
        return graph ? E_FAIL : TestFilter::JoinFilterGraph(graph, name);
    }
};
std::atomic<long> g_locks{0};

class Factory : public IClassFactory {
public:
    // The reference count starts at 0, so the creator must call AddRef before using the object.
    explicit Factory(const CLSID& clsid) : m_clsid(clsid) { ++g_factories; }
    virtual ~Factory() { --g_factories; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
            return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_ref); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is kept in a local because the member is gone after the delete.
        const long count = --m_ref;
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        graphtest::TestFilter* filter = nullptr;
        // The last branch serves kOwnNameClsid, the only other class DllGetClassObject hands to a
        // factory.
        if (IsEqualCLSID(m_clsid, graphtest::kRefusingClsid))
            filter = new (std::nothrow) RefusingFilter;
        else if (IsEqualCLSID(m_clsid, graphtest::kShortNameClsid))
            filter = new (std::nothrow) graphtest::TestFilter(graphtest::kShortFilterName, {graphtest::Input()}, m_clsid);
        else
            filter = new (std::nothrow) graphtest::TestFilter(graphtest::kOwnFilterName, {graphtest::Input()}, m_clsid);
        if (!filter)
            return E_OUTOFMEMORY;
        // Holds the filter during the query. If the interface is missing, the release below
        // destroys the filter; otherwise the caller's reference keeps it alive.
        filter->NonDelegatingAddRef();
        HRESULT hr = filter->NonDelegatingQueryInterface(riid, ppv);
        filter->NonDelegatingRelease();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        lock ? ++g_locks : --g_locks;
        return S_OK;
    }

private:
    CLSID m_clsid;
    std::atomic<long> m_ref{0};
};

}  // namespace

// Forwards to the DirectShow base classes, whose own entry point does the module's set-up.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    return DllEntryPoint(instance, reason, reserved);
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(clsid, graphtest::kShortNameClsid) && !IsEqualCLSID(clsid, graphtest::kOwnNameClsid) &&
        !IsEqualCLSID(clsid, graphtest::kRefusingClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) Factory(clsid);
    if (!factory)
        return E_OUTOFMEMORY;
    // The count goes from 0 to 1 here, to 2 in a successful query and back to 1, the caller's
    // reference. With an unsupported interface it goes from 1 to 0 and the factory deletes itself.
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

// One live filter, factory or server lock is enough for S_FALSE. Filters are counted separately
// because they can outlive the factory that made them.
extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return graphtest::LiveTestFilters().load() == 0 && g_factories.load() == 0 && g_locks.load() == 0 ? S_OK
                                                                                                        : S_FALSE;
}
