// A DLL that carries its own component loader, as the in-process server does: its folder is the
// loader's module folder, distinct from the host's. The tests reach the loader through these
// exports; DllMain hands the process-exit notice to the loader as the server's DllMain does.
#include <windows.h>
#include <oleauto.h>
#include <strmif.h>

#include <new>
#include <string>

#include "base/TextHelpers.h"
#include "com/ZUVOMCLManager.h"
#include "com/ZUVOManagerComponentsLoader.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved)
{
    if (reason == DLL_PROCESS_DETACH)
        CZUVOMCLManager::OnProcessDetach(reserved != nullptr);
    return TRUE;
}

extern "C" HRESULT WINAPI ProbeCreateFilterById(const GUID* id, IBaseFilter** filter)
{
    if (!id)
        return E_POINTER;
    return CZUVOMCLManager::Instance().CreateFilterById(filter, *id);
}

// A loader face (aggregated when outer is given); *inner receives its non-delegating IUnknown.
extern "C" HRESULT WINAPI ProbeCreateLoaderFace(IUnknown* outer, IUnknown** inner)
{
    if (!inner)
        return E_POINTER;
    auto* face = new (std::nothrow) CZUVOManagerComponentsLoader(outer);
    if (!face)
        return E_OUTOFMEMORY;
    face->NonDelegatingAddRef();
    *inner = face->GetInnerUnknown();
    return S_OK;
}

extern "C" HRESULT WINAPI ProbeReleaseModules()
{
    return CZUVOMCLManager::Instance().ReleaseModules();
}

extern "C" HRESULT WINAPI ProbeModuleFilePath(long caseMode, BOOL fullPath, BSTR* path)
{
    if (!path)
        return E_POINTER;
    std::wstring out;
    HRESULT hr = GetModuleFilePath(out, caseMode, fullPath != FALSE);
    *path = SUCCEEDED(hr) ? SysAllocString(out.c_str()) : nullptr;
    return hr;
}
