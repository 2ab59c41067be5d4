#include "com/MCRegistration.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <cstring>
#include <string>

#include "base/ScopedHandle.h"
#include "com/MCModuleRegistry.h"
#include "com/MCUnknown.h"

namespace {

constexpr size_t kPathRoom = 1024;
const char kOleAutomationMarshaller[] = "{00020424-0000-0000-C000-000000000046}";

// UTF-16 text of the table in the system's ANSI code page, the one in which the narrow registry
// functions read key names; empty when it cannot be converted.
std::string ToAnsi(const wchar_t* text)
{
    if (!text || !*text)
        return {};
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (!WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], size, nullptr, nullptr))
        return {};
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

// A key name taken from the table may name a key of its own only: no separator, not empty.
bool IsSingleKeyName(const std::string& name)
{
    return !name.empty() && name.find('\\') == std::string::npos;
}

std::string GuidText(const GUID* guid)
{
    char text[64] = {};
    return ClsidToAnsi(guid, text, sizeof(text)) ? std::string(text) : std::string();
}

std::wstring ModulePath(HINSTANCE module)
{
    wchar_t path[kPathRoom] = {};
    DWORD length = GetModuleFileNameW(module, path, kPathRoom);
    if (length == 0 || length >= kPathRoom)
        return {};
    return std::wstring(path, length);
}

HRESULT LoadModuleTypeLibrary(HINSTANCE module, ITypeLib** typeLib, std::wstring* path)
{
    std::wstring modulePath = ModulePath(module);
    if (modulePath.empty())
        return E_FAIL;
    HRESULT hr = LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, typeLib);
    if (FAILED(hr)) {
        std::wstring tlb = modulePath;
        size_t dot = tlb.find_last_of(L'.');
        size_t sep = tlb.find_last_of(L"\\/:");
        if (dot != std::wstring::npos && (sep == std::wstring::npos || dot > sep))
            tlb.erase(dot);
        tlb += L".tlb";
        hr = LoadTypeLibEx(tlb.c_str(), REGKIND_NONE, typeLib);
        if (SUCCEEDED(hr))
            modulePath = tlb;
    }
    if (path)
        *path = modulePath;
    return hr;
}

}  // namespace

BOOL ClsidToAnsi(const CLSID* clsid, char* buffer, int size)
{
    if (!clsid || !buffer || size < 39)
        return FALSE;
    wchar_t wide[40] = {};
    if (StringFromGUID2(*clsid, wide, 40) == 0)
        return FALSE;
    return WideCharToMultiByte(CP_ACP, 0, wide, -1, buffer, size, nullptr, nullptr) > 0;
}

namespace {

// The registry's answer as an HRESULT: E_ACCESSDENIED for a user who may not write the key.
HRESULT FromStatus(LONG status)
{
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

// Creates or opens HKEY_CLASSES_ROOT\key[\subkey]; the joined name must fit the path room
// (E_FAIL otherwise), else the registry's answer.
HRESULT CreateClassesKey(const char* key, const char* subkey, CScopedRegKey& handle)
{
    if (!key)
        return E_FAIL;
    std::string path = key;
    if (subkey) {
        path += '\\';
        path += subkey;
    }
    if (path.empty() || path.size() >= kPathRoom)
        return E_FAIL;
    return FromStatus(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS, nullptr, handle.Put(), nullptr));
}

// SetKeyAndValue with the registry's answer.
HRESULT SetClassesValue(const char* key, const char* subkey, const char* value)
{
    CScopedRegKey handle;
    HRESULT hr = CreateClassesKey(key, subkey, handle);
    if (FAILED(hr) || !value)
        return hr;
    return FromStatus(RegSetValueExA(handle.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                     static_cast<DWORD>(std::strlen(value) + 1)));
}

// SetNamedValue with the registry's answer.
HRESULT SetClassesNamedValue(const char* key, const char* valueName, const char* value)
{
    if (!key || !*key)
        return E_FAIL;
    CScopedRegKey handle;
    HRESULT hr = FromStatus(RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_ALL_ACCESS, handle.Put()));
    if (FAILED(hr) || !value)
        return hr;
    return FromStatus(RegSetValueExA(handle.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                     static_cast<DWORD>(std::strlen(value) + 1)));
}

// SetClassesValue for a module path: the value goes through the wide API, so that a folder whose
// name lies outside the ANSI code page keeps its characters.
HRESULT SetClassesPath(const std::string& key, const char* subkey, const std::wstring& path)
{
    CScopedRegKey handle;
    HRESULT hr = CreateClassesKey(key.c_str(), subkey, handle);
    if (FAILED(hr))
        return hr;
    return FromStatus(RegSetValueExW(handle.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                     static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))));
}

}  // namespace

BOOL SetKeyAndValue(const char* key, const char* subkey, const char* value)
{
    return SUCCEEDED(SetClassesValue(key, subkey, value)) ? TRUE : FALSE;
}

BOOL SetNamedValue(const char* key, const char* valueName, const char* value)
{
    return SUCCEEDED(SetClassesNamedValue(key, valueName, value)) ? TRUE : FALSE;
}

LONG DeleteKeyRecursive(HKEY parent, const char* subkey)
{
    // Never the parent itself: an empty name would open the parent key.
    if (!subkey || !*subkey)
        return ERROR_INVALID_PARAMETER;
    CScopedRegKey key;
    LONG result = RegOpenKeyExA(parent, subkey, 0, KEY_ALL_ACCESS, key.Put());
    if (result != ERROR_SUCCESS)
        return result;
    char child[257];
    DWORD index = 0;
    for (;;) {
        DWORD length = sizeof(child);
        result = RegEnumKeyExA(key.Get(), index, child, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) {
            result = ERROR_SUCCESS;
            break;
        }
        if (result != ERROR_SUCCESS)
            break;
        result = DeleteKeyRecursive(key.Get(), child);
        // A child that is gone meanwhile, or that its narrow name does not reach, is passed over:
        // the key's own deletion below then tells whether anything is left under it.
        if (result == ERROR_FILE_NOT_FOUND) {
            ++index;
            continue;
        }
        if (result != ERROR_SUCCESS)
            break;
    }
    // Closed before the key itself is deleted.
    key.Reset();
    if (result != ERROR_SUCCESS)
        return result;
    // A key that still has a child answers ERROR_ACCESS_DENIED here.
    return RegDeleteKeyA(parent, subkey);
}

HRESULT RegisterComClass(HINSTANCE module, const CLSID* clsid, const wchar_t* friendlyName,
                         const wchar_t* verIndProgId, const wchar_t* progId, const GUID* libId)
{
    const std::wstring path = ModulePath(module);
    const std::string clsidText = GuidText(clsid);
    if (path.empty() || clsidText.empty())
        return E_FAIL;
    const std::string libText = libId ? GuidText(libId) : std::string();
    const std::string name = ToAnsi(friendlyName);
    const std::string verInd = ToAnsi(verIndProgId);
    const std::string prog = ToAnsi(progId);
    // A ProgID holding a separator would name a key elsewhere in the hive: refuse the entry.
    if ((!verInd.empty() && !IsSingleKeyName(verInd)) || (!prog.empty() && !IsSingleKeyName(prog)))
        return E_INVALIDARG;
    const char* nameValue = name.empty() ? nullptr : name.c_str();

    // Each step answers the registry's refusal as it is (E_ACCESSDENIED for a user who may not
    // write the machine's classes); the first one that fails ends the registration.
    const std::string clsidKey = "CLSID\\" + clsidText;
    HRESULT hr = SetClassesValue(clsidKey.c_str(), nullptr, nameValue);
    if (FAILED(hr))
        return hr;
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, L"exe") == 0) {
        hr = SetClassesPath(clsidKey, "LocalServer32", path);
    } else {
        hr = SetClassesPath(clsidKey, "InProcServer32", path);
        if (SUCCEEDED(hr))
            hr = SetClassesNamedValue((clsidKey + "\\InProcServer32").c_str(), "ThreadingModel", "Both");
    }
    if (SUCCEEDED(hr))
        hr = SetClassesValue(clsidKey.c_str(), "ProgID", prog.empty() ? nullptr : prog.c_str());
    if (SUCCEEDED(hr))
        hr = SetClassesValue(clsidKey.c_str(), "VersionIndependentProgID", verInd.empty() ? nullptr : verInd.c_str());
    if (SUCCEEDED(hr) && !libText.empty())
        hr = SetClassesValue(clsidKey.c_str(), "TypeLib", libText.c_str());
    if (FAILED(hr))
        return hr;

    // The ProgID keys carry CLSID (and CurVer under the version-independent one), so that
    // CLSIDFromProgID finds the class.
    if (!verInd.empty()) {
        hr = SetClassesValue(verInd.c_str(), nullptr, nameValue);
        if (SUCCEEDED(hr))
            hr = SetClassesValue(verInd.c_str(), "CLSID", clsidText.c_str());
        if (SUCCEEDED(hr) && !prog.empty())
            hr = SetClassesValue(verInd.c_str(), "CurVer", prog.c_str());
        if (FAILED(hr))
            return hr;
    }
    if (!prog.empty()) {
        hr = SetClassesValue(prog.c_str(), nullptr, nameValue);
        if (SUCCEEDED(hr))
            hr = SetClassesValue(prog.c_str(), "CLSID", clsidText.c_str());
        if (FAILED(hr))
            return hr;
    }

    if (!libText.empty()) {
        const std::string libKey = "TypeLib\\" + libText;
        hr = SetClassesValue(libKey.c_str(), nullptr, nullptr);
        if (SUCCEEDED(hr))
            hr = SetClassesValue((libKey + "\\1.0").c_str(), nullptr, nameValue);
        if (SUCCEEDED(hr))
            hr = SetClassesValue((libKey + "\\1.0\\0").c_str(), nullptr, nullptr);
        if (SUCCEEDED(hr))
            hr = SetClassesPath(libKey + "\\1.0\\0\\win32", nullptr, path);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT UnregisterComClass(const CLSID* clsid, const wchar_t* verIndProgId, const wchar_t* progId,
                           const GUID* libId)
{
    // Every key is deleted that can be; the answer is the first refusal. A key that is gone
    // already is no failure.
    HRESULT first = S_OK;
    auto remove = [&first](const std::string& key) {
        const LONG status = DeleteKeyRecursive(HKEY_CLASSES_ROOT, key.c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && SUCCEEDED(first))
            first = HRESULT_FROM_WIN32(status);
    };
    const std::string clsidText = GuidText(clsid);
    if (!clsidText.empty())
        remove("CLSID\\" + clsidText);
    const std::string verInd = ToAnsi(verIndProgId);
    if (IsSingleKeyName(verInd))
        remove(verInd);
    const std::string prog = ToAnsi(progId);
    if (IsSingleKeyName(prog))
        remove(prog);
    const std::string libText = libId ? GuidText(libId) : std::string();
    if (!libText.empty())
        remove("TypeLib\\" + libText);
    return first;
}

BOOL RegisterComInterface(HINSTANCE, const IID* iid, const char* name)
{
    const std::string iidText = GuidText(iid);
    if (iidText.empty())
        return FALSE;
    const std::string key = "Interface\\" + iidText;
    return SetKeyAndValue(key.c_str(), nullptr, name) &&
           SetKeyAndValue(key.c_str(), "ProxyStubClsid", kOleAutomationMarshaller) &&
           SetKeyAndValue(key.c_str(), "ProxyStubClsid32", kOleAutomationMarshaller);
}

LONG UnregisterComInterface(const IID* iid)
{
    const std::string iidText = GuidText(iid);
    if (iidText.empty())
        return ERROR_INVALID_PARAMETER;
    return DeleteKeyRecursive(HKEY_CLASSES_ROOT, ("Interface\\" + iidText).c_str());
}

HRESULT RegisterModuleTypeLibrary(HINSTANCE module)
{
    Microsoft::WRL::ComPtr<ITypeLib> typeLib;
    std::wstring path;
    HRESULT hr = LoadModuleTypeLibrary(module, typeLib.GetAddressOf(), &path);
    if (FAILED(hr))
        return hr;
    std::wstring helpDir = path;
    size_t cut = helpDir.find_last_of(L"\\/:");
    helpDir = cut == std::wstring::npos ? std::wstring() : helpDir.substr(0, cut + 1);
    return RegisterTypeLib(typeLib.Get(), const_cast<wchar_t*>(path.c_str()),
                           helpDir.empty() ? nullptr : const_cast<wchar_t*>(helpDir.c_str()));
}

HRESULT UnregisterModuleTypeLibrary(HINSTANCE module)
{
    Microsoft::WRL::ComPtr<ITypeLib> typeLib;
    HRESULT hr = LoadModuleTypeLibrary(module, typeLib.GetAddressOf(), nullptr);
    if (FAILED(hr))
        return hr;
    TLIBATTR* attr = nullptr;
    hr = typeLib->GetLibAttr(&attr);
    if (FAILED(hr))
        return hr;
    const TLIBATTR lib = *attr;
    typeLib->ReleaseTLibAttr(attr);

    // A library that is not registered has nothing to remove (Windows and Wine answer
    // UnRegisterTypeLib for it with different failure codes).
    CScopedBstr registeredPath;
    if (FAILED(QueryPathOfRegTypeLib(lib.guid, lib.wMajorVerNum, lib.wMinorVerNum, lib.lcid, registeredPath.Put())))
        return S_OK;
    registeredPath.Reset();
    // A refusal (a user who may not write the machine's classes) is answered as it is.
    return UnRegisterTypeLib(lib.guid, lib.wMajorVerNum, lib.wMinorVerNum, lib.lcid, lib.syskind);
}

HRESULT RegisterModuleServer()
{
    const int count = MCModule::ObjectCount();
    const CMCObjectEntry* entries = MCModule::ObjectEntries();
    if (count < 1 || !entries)
        return E_FAIL;
    HINSTANCE module = MCModule::ModuleHandle();
    for (int i = 0; i < count; ++i) {
        const CMCObjectEntry& entry = entries[i];
        if (!entry.pwszFriendlyName)
            continue;
        HRESULT hr = RegisterComClass(module, entry.pClsid, entry.pwszFriendlyName, entry.pwszVerIndProgID,
                                      entry.pwszProgID, entry.pLibId);
        if (FAILED(hr))
            return hr;
        if (i == 0) {
            hr = RegisterModuleTypeLibrary(module);
            if (FAILED(hr) && hr != TYPE_E_CANTLOADLIBRARY)
                return hr;
        }
    }
    return S_OK;
}

HRESULT UnregisterModuleServer()
{
    const int count = MCModule::ObjectCount();
    const CMCObjectEntry* entries = MCModule::ObjectEntries();
    if (count < 1 || !entries)
        return E_FAIL;
    HINSTANCE module = MCModule::ModuleHandle();
    // Everything that can be removed is; the answer is the first failure.
    HRESULT first = S_OK;
    auto keep = [&first](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    };
    for (int i = 0; i < count; ++i) {
        const CMCObjectEntry& entry = entries[i];
        if (!entry.pwszFriendlyName)
            continue;
        if (i == 0) {
            const HRESULT hr = UnregisterModuleTypeLibrary(module);
            if (hr != TYPE_E_CANTLOADLIBRARY)
                keep(hr);
        }
        keep(UnregisterComClass(entry.pClsid, entry.pwszVerIndProgID, entry.pwszProgID, entry.pLibId));
    }
    return first;
}
