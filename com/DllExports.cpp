// The module's COM entry points.
#include <windows.h>

#include <cstring>
#include <new>

#include "baseclasses/Unknown.h"
#include "com/ComBoundary.h"
#include "com/MCClassFactory.h"
#include "com/MCEventDelivery.h"
#include "com/MCRegistration.h"
#include "com/MCUnknown.h"
#include "com/ZUVOMCLManager.h"

// Returning FALSE during process attach makes the load of the DLL fail. Thread attach and detach
// do nothing here but go on to DllEntryPoint.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    // An exception becomes a failing HRESULT here and so FALSE at the end, instead of escaping
    // into the loader.
    const HRESULT hr = GuardCom([&] {
        if (reason == DLL_PROCESS_ATTACH) {
            MCModule::SetModuleHandle(instance);
        } else if (reason == DLL_PROCESS_DETACH) {
            // At process exit (reserved not null) the sibling modules may be gone already and the
            // loader lock is held: the component loader must leave them alone.
            CZUVOMCLManager::OnProcessDetach(reserved != nullptr);
            if (!reserved)
                MCEventDelivery::OnModuleUnload();
            // The handle is cleared after the two notices above, so both still run with it set;
            // DllEntryPoint comes last for every reason.
            MCModule::SetModuleHandle(nullptr);
        }
        return DllEntryPoint(instance, reason, reserved) ? S_OK : E_FAIL;
    });
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Both accepted interfaces are served by the same pointer, which is why the factory is handed
    // out below by a plain cast without QueryInterface.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;

    return GuardCom([&] {
        const int count = MCModule::ObjectCount();
        const CMCObjectEntry* entries = MCModule::ObjectEntries();
        if (count < 1 || !entries)
            return CLASS_E_CLASSNOTAVAILABLE;
        for (int i = 0; i < count; ++i) {
            const CMCObjectEntry& entry = entries[i];
            // Entries without a CLSID are skipped, and the first match wins if two entries share
            // one.
            if (!entry.pClsid || std::memcmp(entry.pClsid, &clsid, sizeof(CLSID)) != 0)
                continue;
            // The factory keeps the address of the entry, so the table must outlive it.
            CMCClassFactory* factory = new (std::nothrow) CMCClassFactory(&entry);
            if (!factory)
                return E_OUTOFMEMORY;
            // A new factory starts at a count of 0; this makes it 1, the caller's reference.
            factory->AddRef();
            *ppv = static_cast<IClassFactory*>(factory);
            return S_OK;
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    // Factories count as live objects too, so a host that holds just a factory keeps the DLL
    // loaded even without LockServer.
    return (MCModule::LiveObjectCount() != 0 || MCModule::IsServerLocked()) ? S_FALSE : S_OK;
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    return GuardCom([] { return RegisterModuleServer(); });
}

extern "C" HRESULT WINAPI DllUnregisterServer()
{
    return GuardCom([] { return UnregisterModuleServer(); });
}
