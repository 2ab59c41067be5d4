#pragma once
// Small COM objects for tests: a counting IUnknown-only sink and an outer object for aggregation.
#include <windows.h>
#include <unknwn.h>

// An IUnknown that only counts; it is never deleted by Release, so counts can be checked at the end.
class CountingUnknown : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_ref)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_ref)); }
    LONG Count() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_ref), 0, 0); }

private:
    volatile LONG m_ref = 1;
};

// An outer object for aggregation: its IUnknown is its own and counts as above; the one interface
// it delegates goes to the inner object's IUnknown, once that is set.
class CountingOuter : public CountingUnknown {
public:
    explicit CountingOuter(REFIID delegated) : m_delegated(delegated) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv && inner && IsEqualIID(riid, m_delegated))
            return inner->QueryInterface(riid, ppv);
        return CountingUnknown::QueryInterface(riid, ppv);
    }

    IUnknown* inner = nullptr;

private:
    IID m_delegated;
};
