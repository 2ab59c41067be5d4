// The COM plumbing every stand-in filter module of the tests shares: the module's object and
// server-lock counts, a class factory that hands creation to the module, and the bodies of
// DllGetClassObject and DllCanUnloadNow. Each module DLL compiles its own copy, so the counts
// are per module. The module supplies a creation function
//     HRESULT Create(const CLSID& clsid, REFIID riid, void** ppv);
// which is called with ppv checked and cleared and without an outer unknown, and either writes
// its exports over these pieces or takes ZUVO_STANDIN_MODULE_EXPORTS.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <new>

namespace standin {

using CreateFunction = HRESULT (*)(const CLSID& clsid, REFIID riid, void** ppv);

// Objects of the module still alive (its class factories and, where the module counts them here,
// its filters) and the LockServer count.
inline std::atomic<long> g_liveObjects{0};
inline std::atomic<long> g_serverLocks{0};

// S_OK once nothing of the module is alive or locked.
inline HRESULT CanUnloadNow()
{
    return (g_liveObjects.load() == 0 && g_serverLocks.load() == 0) ? S_OK : S_FALSE;
}

// Hands out an interface of a freshly made object of the filter kit (a CUnknown protocol:
// NonDelegatingAddRef / NonDelegatingQueryInterface / NonDelegatingRelease) once init(*object)
// succeeded; the object goes again when either fails. A null object is a failed allocation.
template <typename T, typename Init>
HRESULT QueryNewObject(T* object, REFIID riid, void** ppv, Init init)
{
    if (!object)
        return E_OUTOFMEMORY;
    object->NonDelegatingAddRef();
    HRESULT hr = init(*object);
    if (SUCCEEDED(hr))
        hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

template <typename T>
HRESULT QueryNewObject(T* object, REFIID riid, void** ppv)
{
    return QueryNewObject(object, riid, ppv, [](T&) { return S_OK; });
}

// An object of the filter kit made with the CLSID it was asked for, handed out as riid.
template <typename T>
HRESULT CreateObject(const CLSID& clsid, REFIID riid, void** ppv)
{
    return QueryNewObject(new (std::nothrow) T(clsid), riid, ppv);
}

// One row of a module's creation table: a CLSID the module answers and how its objects are made.
struct CreationRow {
    CLSID clsid;
    CreateFunction create;
};

// The object of the table's row for clsid; CLASS_E_CLASSNOTAVAILABLE for a CLSID without a row.
template <size_t N>
HRESULT CreateFromTable(const CreationRow (&rows)[N], const CLSID& clsid, REFIID riid, void** ppv)
{
    for (const CreationRow& row : rows)
        if (IsEqualCLSID(row.clsid, clsid))
            return row.create(clsid, riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

class ClassFactory : public IClassFactory {
public:
    ClassFactory(const CLSID& clsid, CreateFunction create) : m_clsid(clsid), m_create(create) { ++g_liveObjects; }
    virtual ~ClassFactory() { --g_liveObjects; }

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
        return m_create(m_clsid, riid, ppv);
    }

    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            ++g_serverLocks;
        else
            --g_serverLocks;
        return S_OK;
    }

private:
    CLSID m_clsid;
    CreateFunction m_create;
    std::atomic<long> m_ref{0};
};

// The body of DllGetClassObject: a class factory for clsid whose instances come from create.
inline HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv, CreateFunction create)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    auto* factory = new (std::nothrow) ClassFactory(clsid, create);
    if (!factory)
        return E_OUTOFMEMORY;
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

}  // namespace standin

// The exports of a module that needs nothing beyond the kit: the filter kit's DllMain, a class
// factory for any CLSID whose instances come from create, and unloading once nothing is alive.
// Names DllEntryPoint of the filter kit, which the module includes.
#define ZUVO_STANDIN_MODULE_EXPORTS(create)                                           \
    extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) \
    {                                                                                 \
        return DllEntryPoint(instance, reason, reserved);                             \
    }                                                                                 \
    extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) \
    {                                                                                 \
        return standin::GetClassObject(clsid, riid, ppv, (create));                   \
    }                                                                                 \
    extern "C" HRESULT WINAPI DllCanUnloadNow() { return standin::CanUnloadNow(); }
