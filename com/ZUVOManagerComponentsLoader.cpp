/*
 * Forwards the search path calls of IZUVOManagerComponentsLoader to the single CZUVOMCLManager,
 * running each one inside GuardCom and returning GuardCom's result, while the arguments go on
 * unchecked.
 */
#include "com/ZUVOManagerComponentsLoader.h"

#include "com/ComBoundary.h"
#include "com/ZUVOMCLManager.h"

CZUVOManagerComponentsLoader::CZUVOManagerComponentsLoader(IUnknown* outer)
    : CMCUnknown("CZUVOManagerComponentsLoader", outer, false)
{
}

CZUVOManagerComponentsLoader::~CZUVOManagerComponentsLoader() = default;

// Answers only the loader interface itself. IUnknown is left to CMCUnknown, because an aggregating
// outer object must receive the inner, non-delegating IUnknown.
HRESULT STDMETHODCALLTYPE CZUVOManagerComponentsLoader::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // The class has two bases, so the cast selects the subobject whose vtable matches the
    // requested interface.
    if (IsEqualIID(riid, IID_IZUVOManagerComponentsLoader))
        return GetInterface(static_cast<IZUVOManagerComponentsLoader*>(this), ppv);
    return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CZUVOManagerComponentsLoader::AddSearchPath(LPCWSTR path)
{
    return GuardCom([&] { return CZUVOMCLManager::Instance().AddSearchPath(path); });
}

STDMETHODIMP CZUVOManagerComponentsLoader::GetSearchPath(long index, BSTR* path)
{
    return GuardCom([&] { return CZUVOMCLManager::Instance().GetSearchPath(index, path); });
}

STDMETHODIMP CZUVOManagerComponentsLoader::GetSearchPathCount(long* count)
{
    return GuardCom([&] { return CZUVOMCLManager::Instance().GetSearchPathCount(count); });
}

STDMETHODIMP CZUVOManagerComponentsLoader::ClearSearchPaths()
{
    return GuardCom([&] { return CZUVOMCLManager::Instance().ClearSearchPaths(); });
}

STDMETHODIMP CZUVOManagerComponentsLoader::RestoreDefaultSearchPaths()
{
    return GuardCom([&] { return CZUVOMCLManager::Instance().RestoreDefaultSearchPaths(); });
}
