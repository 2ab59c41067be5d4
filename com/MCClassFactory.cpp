/*
 * Creates objects from one entry of the module's table. A factory adds itself to the module's live
 * objects for as long as it exists, which together with LockServer decides whether the DLL may
 * unload. CreateInstance lets the entry's function build the object and then asks that object for
 * the wanted interface.
 */
#include "com/MCClassFactory.h"

#include "com/ComBoundary.h"
#include "com/MCUnknown.h"

CMCClassFactory::CMCClassFactory(const CMCObjectEntry* entry) : m_pEntry(entry)
{
    MCModule::IncrementLiveObjects();
}

CMCClassFactory::~CMCClassFactory()
{
    MCModule::DecrementLiveObjects();
}

STDMETHODIMP CMCClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMCClassFactory::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_lRef));
}

STDMETHODIMP_(ULONG) CMCClassFactory::Release()
{
    // The result is kept in a local because another thread may delete the object once this thread
    // has given up its reference.
    LONG count = InterlockedDecrement(&m_lRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

STDMETHODIMP CMCClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // An aggregated object must first be asked for IUnknown, since the outer object needs the
    // inner one's own, non-delegating IUnknown to control it.
    if (outer && !IsEqualIID(riid, IID_IUnknown))
        return E_NOINTERFACE;
    if (!m_pEntry || !m_pEntry->pfnCreate)
        return CLASS_E_CLASSNOTAVAILABLE;

    return GuardCom([&] {
        HRESULT hr = S_OK;
        CMCUnknown* object = m_pEntry->pfnCreate(outer, &hr);
        if (!object)
            return FAILED(hr) ? hr : E_UNEXPECTED;
        // The function may return an object and still report failure; no reference has been handed
        // out yet, so it is deleted directly.
        if (FAILED(hr)) {
            delete object;
            return hr;
        }
        return QueryNewObject(object, riid, ppv);
    });
}

STDMETHODIMP CMCClassFactory::LockServer(BOOL lock)
{
    MCModule::LockServer(lock != FALSE);
    return S_OK;
}
