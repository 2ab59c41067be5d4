/*
 * Implements the reference counting and IUnknown query behind aggregatable COM objects, the
 * creation helper that hands out a new object, and the storage of the module handle set at process
 * attach.
 */
#include "baseclasses/Unknown.h"

namespace {
HINSTANCE g_baseClassesInstance = nullptr;
}

// The outer pointer is kept without AddRef, since a counted one would form a cycle with the outer
// object that owns this one.
CUnknown::CUnknown(const wchar_t*, IUnknown* outer)
    : m_pUnknown(outer ? outer : GetInnerUnknown())
{
}

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
        *ppv = GetInnerUnknown();
        NonDelegatingAddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_lRef));
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease()
{
    LONG count = InterlockedDecrement(&m_lRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

HRESULT QueryNewObject(INonDelegatingUnknown* object, REFIID riid, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    if (!object)
        return E_OUTOFMEMORY;
    // A successful query takes the count from 0 to 1, then 2, and the release leaves the caller's
    // 1; after a refusal the release reaches 0 and deletes.
    object->NonDelegatingAddRef();
    HRESULT hr = ppv ? object->NonDelegatingQueryInterface(riid, ppv) : E_POINTER;
    object->NonDelegatingRelease();
    return hr;
}

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, void*)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_baseClassesInstance = instance;
        DisableThreadLibraryCalls(instance);
        break;
    case DLL_PROCESS_DETACH:
        g_baseClassesInstance = nullptr;
        break;
    default:
        break;
    }
    return TRUE;
}

HINSTANCE BaseClassesModuleHandle()
{
    return g_baseClassesInstance;
}
