#pragma once
// Self-registration of the module's classes and type library under HKEY_CLASSES_ROOT.
#include <windows.h>

// Both answer the registry's first refusal as an HRESULT (E_ACCESSDENIED for a user who may not
// write the machine's classes); unregistration deletes what it can, and a key that is gone already
// is no failure. Names are written in the system's ANSI code page.
HRESULT RegisterComClass(HINSTANCE module, const CLSID* clsid, const wchar_t* friendlyName,
                         const wchar_t* verIndProgId, const wchar_t* progId, const GUID* libId);
HRESULT UnregisterComClass(const CLSID* clsid, const wchar_t* verIndProgId, const wchar_t* progId,
                           const GUID* libId);

// Creates or opens HKEY_CLASSES_ROOT\key[\subkey] and sets its default value when one is given.
BOOL SetKeyAndValue(const char* key, const char* subkey, const char* value);
// Sets a named value of an existing HKEY_CLASSES_ROOT key.
BOOL SetNamedValue(const char* key, const char* valueName, const char* value);
// Deletes a key with all its subkeys; the Win32 result.
LONG DeleteKeyRecursive(HKEY parent, const char* subkey);
// The registry form of a GUID ("{...}", upper case) as narrow text.
BOOL ClsidToAnsi(const CLSID* clsid, char* buffer, int size);

BOOL RegisterComInterface(HINSTANCE module, const IID* iid, const char* name);
LONG UnregisterComInterface(const IID* iid);

// The module's type library: registered from the module file, or from the .tlb beside it.
HRESULT RegisterModuleTypeLibrary(HINSTANCE module);
HRESULT UnregisterModuleTypeLibrary(HINSTANCE module);

// The bodies of DllRegisterServer and DllUnregisterServer: every named entry of the object table.
// Unregistration removes everything it can and answers the first failure.
HRESULT RegisterModuleServer();
HRESULT UnregisterModuleServer();
