// regsvr32 of the built DLL: the registry layout it writes, what COM finds through it, and that
// unregistration removes every key it wrote.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <objbase.h>
#include <oleauto.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ModuleUnderTest.h"
#include "RegistryView.h"
#include "ZUVOMediaPlayer2.h"
#include "TempFolder.h"

namespace {

// Registers and unregisters the media player DLL, either through regsvr32 or by calling its
// exports in process, and checks the result by reading HKEY_CLASSES_ROOT back and by asking COM.
// To meet refused registry access, a test rewrites entries in the loaded module's import table, so
// that the module's calls land in static replacement functions steered by two static settings.
// Those settings have to be in place before the export is called, and the patches have to go while
// the module is still mapped. The registry is shared by the tests, so the fixture unregisters
// after each of them.
const char kClsidKey[] = "CLSID\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7901}";
const char kLibKey[] = "TypeLib\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7900}";
const char kFriendly[] = "ZUVOMediaPlayer2Impl object";

// Narrows the path one character at a time without a code page conversion, so the result equals
// the registered text only for an ASCII path. The test with the Cyrillic, Greek and CJK folder
// compares UTF-16 through ReadValueW instead.
std::string ModulePathAnsi()
{
    std::wstring wide = ModuleWindowsPath();
    return std::string(wide.begin(), wide.end());
}

// Looked up one by one after unregistration, because removing the TypeLib key alone would not show
// that the interface entries went with it.
const char* const kInterfaceKeys[] = {
    "Interface\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7902}", "Interface\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7906}",
    "Interface\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7904}", "Interface\\{304CD763-3644-4657-9B45-A27AE682B1BD}",
    "Interface\\{F7CF8463-71A1-438A-AFCF-0338915367CF}",
};

// The REG_SZ value as UTF-16, or "<none>".
std::wstring ReadValueW(const std::wstring& path)
{
    wchar_t buffer[2048] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return L"<none>";
    return buffer;
}

// Replaces, for its lifetime, the address that a module's import table holds for one function of
// another DLL: the module's own calls then reach the replacement.
class ImportPatch {
public:
    // Walks the import descriptors of the mapped image to the named DLL, then its names and
    // address slots in step, and overwrites the slot of the matching function. If nothing matches,
    // m_slot stays null and the object does nothing.
    ImportPatch(HMODULE module, const char* dll, const char* function, const void* replacement)
    {
        auto* base = reinterpret_cast<BYTE*>(module);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress == 0)
            return;
        // The descriptor array carries no count; an entry whose Name is zero ends it.
        for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
             ++entry) {
            // DLL names in import tables vary in case, so the comparison ignores it. Function
            // names are case-sensitive and are compared exactly further down.
            if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0)
                continue;
            // The loader overwrites the FirstThunk array with resolved addresses, while
            // OriginalFirstThunk still leads to the names. Both arrays have the same order, so the
            // name at index 3 belongs to the slot at index 3.
            const DWORD namesAt = entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesAt);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                // An import by ordinal holds a number where the others hold the offset of a name;
                // following it as an offset would read unrelated memory.
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                    // The slot and its old value are recorded before Write, which stores through
                    // m_slot and would otherwise lose the address the destructor puts back.
                    m_slot = reinterpret_cast<void**>(&slots->u1.Function);
                    m_original = *m_slot;
                    Write(const_cast<void*>(replacement));
                    return;
                }
            }
        }
    }
    ~ImportPatch()
    {
        if (m_slot)
            Write(m_original);
    }
    // A copy would restore the same slot a second time, possibly over a patch made in between.
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    bool Applied() const { return m_slot != nullptr; }

private:
    // Import slots may lie on read-only pages, so the protection is lifted for this one pointer
    // and then put back. The closing call reuses the variable because VirtualProtect fails without
    // a place for the old protection.
    void Write(void* value)
    {
        DWORD protection = 0;
        if (!VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &protection))
            return;
        *m_slot = value;
        VirtualProtect(m_slot, sizeof(void*), protection, &protection);
    }

    void** m_slot = nullptr;
    void* m_original = nullptr;
};

// The registry as a user who is not an administrator meets it: the machine's classes may be read,
// not written. Creating a key, opening one for anything but reading, setting a value and deleting
// a key are refused with ERROR_ACCESS_DENIED, as Windows does; a key that is not there is
// ERROR_FILE_NOT_FOUND. Only names that begin with `refusedPrefix` are refused when it is set.
// The type library's registration and removal answer `typeLibraryAnswer`, or are the platform's
// own when it is S_OK.
struct ReadOnlyClasses {
    // Both settings are static because the replacements are called through plain function pointers
    // and have no object to carry state. They keep their values from one case to the next, so each
    // case sets both.
    static std::string refusedPrefix;
    static HRESULT typeLibraryAnswer;

    // Compares just the prefix's length, and a prefix of length zero therefore matches every name.
    // With "ZUVOMediaPlayer2Impl.object", the name "ZUVOMediaPlayer2Impl.object.1" is refused too,
    // while one that starts with "CLSID" passes. The name is taken as the caller gave it, relative
    // to the parent key.
    static bool Refused(const char* name) { return !name || name[0] == '\0' || std::strncmp(name, refusedPrefix.c_str(), refusedPrefix.size()) == 0; }
    static bool Exists(HKEY parent, const char* name)
    {
        HKEY key = nullptr;
        // This call goes through the test program's own imports, which the patches leave alone, so
        // it asks the real registry and cannot come back into OpenKeyA.
        if (RegOpenKeyExA(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // The replacements keep the parameters and the WINAPI convention of the functions they stand
    // in for, since the module calls them through the same slots. Creation is refused even for a
    // key that exists, where RegCreateKeyExA would merely have opened it.
    static LONG WINAPI CreateKeyA(HKEY parent, LPCSTR name, DWORD reserved, LPSTR type, DWORD options, REGSAM access,
                                  const SECURITY_ATTRIBUTES* security, PHKEY key, LPDWORD disposition)
    {
        if (Refused(name))
            return ERROR_ACCESS_DENIED;
        return RegCreateKeyExA(parent, name, reserved, type, options, access,
                               const_cast<SECURITY_ATTRIBUTES*>(security), key, disposition);
    }
    static LONG WINAPI OpenKeyA(HKEY parent, LPCSTR name, DWORD options, REGSAM access, PHKEY key)
    {
        // Whatever remains after removing the read rights and the two registry view flags counts
        // as writing. KEY_READ with KEY_WOW64_64KEY leaves 0 and goes through; KEY_WRITE (0x20006)
        // without KEY_READ (0x20019) leaves 6, the rights to set values and create subkeys.
        const bool writes = (access & ~(KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY)) != 0;
        if (writes && Refused(name)) {
            *key = nullptr;
            // Telling an absent key from a protected one matters to unregistration: the last case
            // of the table expects S_OK when nothing is registered, although every write is
            // refused.
            return Exists(parent, name) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        }
        return RegOpenKeyExA(parent, name, options, access, key);
    }
    static LONG WINAPI DeleteKeyA(HKEY parent, LPCSTR name)
    {
        if (Refused(name))
            return Exists(parent, name) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        return RegDeleteKeyA(parent, name);
    }
    static HRESULT WINAPI RegisterLibrary(ITypeLib* library, LPOLESTR path, LPOLESTR helpDir)
    {
        // S_OK stands for "let the platform do it" and not for a faked success, so the library is
        // then really registered. The inner call uses the test's own import and does not recurse.
        return typeLibraryAnswer == S_OK ? RegisterTypeLib(library, path, helpDir) : typeLibraryAnswer;
    }
    static HRESULT WINAPI UnregisterLibrary(REFGUID id, WORD major, WORD minor, LCID locale, SYSKIND kind)
    {
        return typeLibraryAnswer == S_OK ? UnRegisterTypeLib(id, major, minor, locale, kind) : typeLibraryAnswer;
    }

    // For the patches' lifetime, the module's registry calls meet the refusals.
    class Patches {
    public:
        // The module must stay mapped for as long as this object lives, because each patch's
        // destructor writes the old address back into the module's import table.
        explicit Patches(HMODULE module)
        {
            Add(module, "advapi32.dll", "RegCreateKeyExA", reinterpret_cast<const void*>(&CreateKeyA));
            Add(module, "advapi32.dll", "RegOpenKeyExA", reinterpret_cast<const void*>(&OpenKeyA));
            Add(module, "advapi32.dll", "RegDeleteKeyA", reinterpret_cast<const void*>(&DeleteKeyA));
            Add(module, "oleaut32.dll", "RegisterTypeLib", reinterpret_cast<const void*>(&RegisterLibrary));
            Add(module, "oleaut32.dll", "UnRegisterTypeLib", reinterpret_cast<const void*>(&UnregisterLibrary));
        }
        // Every function was found in the module's imports.
        bool Applied() const
        {
            // One import left unpatched would let the module reach the real registry unhindered,
            // so a test has to check this before it calls the export.
            for (const auto& patch : m_patches) {
                if (!patch->Applied())
                    return false;
            }
            return true;
        }

    private:
        void Add(HMODULE module, const char* dll, const char* function, const void* replacement)
        {
            m_patches.push_back(std::make_unique<ImportPatch>(module, dll, function, replacement));
        }
        // Held by pointer because ImportPatch can be neither copied nor moved, which a growing
        // vector would need.
        std::vector<std::unique_ptr<ImportPatch>> m_patches;
    };
};
std::string ReadOnlyClasses::refusedPrefix;
HRESULT ReadOnlyClasses::typeLibraryAnswer = S_OK;

class SelfRegistration : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override
    {
        // Runs even when an ASSERT has left the test body early, so the keys of a failed test are
        // not carried into the next. The exit code is ignored, as there may be nothing left to
        // remove.
        Regsvr32(L"/u /s");
        CoUninitialize();
    }
};

}  // namespace

TEST_F(SelfRegistration, Regsvr32WritesTheClassAndTypeLibraryLayout)
{
    ASSERT_EQ(0u, Regsvr32(L"/s"));
    const std::string path = ModulePathAnsi();

    struct Expect {
        std::string key;
        // Null means the key's default value.
        const char* name;
        std::string value;
    };
    const std::string clsid = kClsidKey;
    const std::string lib = kLibKey;
    const Expect expected[] = {
        {clsid, nullptr, kFriendly},
        {clsid + "\\InProcServer32", nullptr, path},
        {clsid + "\\InProcServer32", "ThreadingModel", "Both"},
        {clsid + "\\ProgID", nullptr, "ZUVOMediaPlayer2Impl.object.1"},
        {clsid + "\\VersionIndependentProgID", nullptr, "ZUVOMediaPlayer2Impl.object"},
        {clsid + "\\TypeLib", nullptr, "{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7900}"},
        {"ZUVOMediaPlayer2Impl.object", nullptr, kFriendly},
        {"ZUVOMediaPlayer2Impl.object\\CLSID", nullptr, "{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7901}"},
        {"ZUVOMediaPlayer2Impl.object\\CurVer", nullptr, "ZUVOMediaPlayer2Impl.object.1"},
        {"ZUVOMediaPlayer2Impl.object.1", nullptr, kFriendly},
        {"ZUVOMediaPlayer2Impl.object.1\\CLSID", nullptr, "{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7901}"},
        {lib + "\\1.0\\0\\win32", nullptr, path},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(e.value, ReadValue(e.key, e.name)) << e.key << " " << (e.name ? e.name : "(default)");
    EXPECT_FALSE(KeyExists(clsid + "\\LocalServer32"));
    // The versioned ProgID holds the CLSID subkey and no other; CurVer belongs to the
    // version-independent name, which points to the versioned one.
    EXPECT_EQ((std::vector<std::string>{"CLSID"}), Subkeys("ZUVOMediaPlayer2Impl.object.1"));
    // The description reporter has no names and is never registered.
    EXPECT_FALSE(KeyExists("CLSID\\{8EA9074F-8E33-424C-90D0-F61668CB416F}"));

    CLSID found = GUID_NULL;
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"ZUVOMediaPlayer2Impl.object", &found));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ZUVOMediaPlayer2Impl, found));
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"ZUVOMediaPlayer2Impl.object.1", &found));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ZUVOMediaPlayer2Impl, found));

    Microsoft::WRL::ComPtr<ITypeLib> typeLib;
    // Version 1.0 and locale 0 are the same numbers as in the "\\1.0\\0\\win32" key checked above,
    // so this shows that the platform can follow that entry to a loadable library.
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_ZUVOMediaPlayer2Lib, 1, 0, 0, typeLib.GetAddressOf()));
    Microsoft::WRL::ComPtr<ITypeInfo> info;
    EXPECT_EQ(S_OK, typeLib->GetTypeInfoOfGuid(IID_IZUVOMediaPlayer2Windowless, info.GetAddressOf()));
    // GetAddressOf does not release what the pointer already holds, so without the Reset the first
    // type information would leak.
    info.Reset();
    ASSERT_EQ(S_OK, typeLib->GetTypeInfoOfGuid(DIID_IZUVOMediaPlayer2Events, info.GetAddressOf()));
    // The events are called by name.
    for (const wchar_t* method : {L"OnStart", L"OnStop", L"OnPause", L"OnProgress"}) {
        MEMBERID id = MEMBERID_NIL;
        LPOLESTR name = const_cast<LPOLESTR>(method);
        EXPECT_EQ(S_OK, info->GetIDsOfNames(&name, 1, &id)) << method;
    }
    info.Reset();
    typeLib.Reset();

    // A second registration over the first succeeds.
    EXPECT_EQ(0u, Regsvr32(L"/s"));
}

TEST_F(SelfRegistration, UnregistrationRemovesEveryKeyItWrote)
{
    ASSERT_EQ(0u, Regsvr32(L"/s"));
    ASSERT_EQ(0u, Regsvr32(L"/u /s"));
    for (const std::string& key : {std::string(kClsidKey), std::string("ZUVOMediaPlayer2Impl.object"),
                                  std::string("ZUVOMediaPlayer2Impl.object.1"), std::string(kLibKey)})
        EXPECT_FALSE(KeyExists(key)) << key;
    for (const char* key : kInterfaceKeys)
        EXPECT_FALSE(KeyExists(key)) << key;
    CLSID found = GUID_NULL;
    EXPECT_TRUE(FAILED(CLSIDFromProgID(L"ZUVOMediaPlayer2Impl.object", &found)));

    // Unregistering what was never written is no error.
    LoadedModule module;
    // Both exports have the same signature, so one function type serves for either. Calling the
    // export directly shows its HRESULT, where regsvr32 gives just an exit code.
    auto unregister = module.Export<DllRegisterServerFn>("DllUnregisterServer");
    ASSERT_NE(nullptr, unregister);
    EXPECT_EQ(S_OK, unregister());
}

// Each case prepares the registry with full rights, patches a freshly obtained module, calls one
// export and compares its HRESULT and the keys that remain. The library's refusal and the keys'
// refusal mostly use different codes, so the answer tells which of them was reported.
TEST_F(SelfRegistration, WithoutTheRightToWriteTheClassesTheFirstRefusalIsAnswered)
{
    struct Case {
        const char* name;
        bool unregister;        // else register
        bool registeredBefore;  // by a user who may
        const char* refusedPrefix;
        HRESULT typeLibraryAnswer;
        HRESULT expected;
        std::vector<std::string> keysAfter;  // keys that are there afterwards
        std::vector<std::string> keysGone;
    };
    const std::string clsid = kClsidKey;
    const std::string lib = kLibKey;
    const std::string progId = "ZUVOMediaPlayer2Impl.object";
    // The interface key that the type library's registration writes.
    const std::string interfaceKey = "Interface\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7904}";
    // In the first case the library would answer TYPE_E_REGISTRYACCESS, yet E_ACCESSDENIED is
    // expected: registration reports the refused keys. Unregistration of a registered class
    // reports the library's own code instead, and the class's keys are still there afterwards.
    const Case cases[] = {
        {"registration", false, false, "", TYPE_E_REGISTRYACCESS, E_ACCESSDENIED, {}, {clsid, progId, lib}},
        {"unregistration, the library refused as a registry access", true, true, "", TYPE_E_REGISTRYACCESS,
         TYPE_E_REGISTRYACCESS, {clsid, progId, progId + ".1", lib, interfaceKey}, {}},
        {"unregistration, the library refused as access denied", true, true, "", E_ACCESSDENIED, E_ACCESSDENIED,
         {clsid, progId, progId + ".1", lib, interfaceKey}, {}},
        // The library goes; the class's keys stay.
        {"unregistration, the keys refused", true, true, "", S_OK, E_ACCESSDENIED, {clsid, progId, progId + ".1"},
         {interfaceKey}},
        // What may be deleted is; the ProgIDs' refusal is the answer.
        {"unregistration, the ProgIDs refused", true, true, "ZUVOMediaPlayer2Impl.object", S_OK, E_ACCESSDENIED,
         {progId, progId + ".1"}, {clsid, lib, interfaceKey}},
        // Keys that are gone already are no failure.
        {"unregistration of what is not registered", true, false, "", TYPE_E_REGISTRYACCESS, S_OK, {},
         {clsid, progId, lib}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, since several of them end with keys still
        // registered. This and the registration below come before the patches, so they meet no
        // refusal.
        Regsvr32(L"/u /s");
        if (c.registeredBefore) {
            ASSERT_EQ(0u, Regsvr32(L"/s"));
        }
        LoadedModule module;
        ASSERT_NE(nullptr, module.Handle());
        auto call = module.Export<DllRegisterServerFn>(c.unregister ? "DllUnregisterServer" : "DllRegisterServer");
        ASSERT_NE(nullptr, call);
        ReadOnlyClasses::refusedPrefix = c.refusedPrefix;
        ReadOnlyClasses::typeLibraryAnswer = c.typeLibraryAnswer;
        // No case expects this value, so it cannot be mistaken for an answer of the export.
        HRESULT hr = E_UNEXPECTED;
        {
            ReadOnlyClasses::Patches patches(module.Handle());
            ASSERT_TRUE(patches.Applied());
            hr = call();
        }
        EXPECT_EQ(c.expected, hr);
        for (const std::string& key : c.keysAfter)
            EXPECT_TRUE(KeyExists(key)) << key;
        for (const std::string& key : c.keysGone)
            EXPECT_FALSE(KeyExists(key)) << key;
    }
}

TEST_F(SelfRegistration, AModuleInAFolderOutsideTheAnsiCodePageRegistersItsTruePath)
{
    // Cyrillic, Greek and CJK: no ANSI code page holds all three.
    TempFolder temp;
    // Written as escapes, so the name does not depend on the encoding in which the source is read.
    const std::wstring folder = temp.File(L"\u0416\u0443\u0432\u043e \u03a9\u03bc\u03b5\u03b3\u03b1 \u65e5\u672c");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring copy = folder + L"\\ZUVOMediaPlayer2.dll";
    ASSERT_TRUE(CopyFileW(ModuleWindowsPath().c_str(), copy.c_str(), FALSE));

    // Loaded by its full path, so the module that registers itself is the copy, and the path it
    // has to write is the one with the mixed scripts.
    HMODULE module = LoadLibraryW(copy.c_str());
    ASSERT_NE(nullptr, module);
    auto registerServer =
        reinterpret_cast<DllRegisterServerFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    auto unregisterServer =
        reinterpret_cast<DllRegisterServerFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
    ASSERT_NE(nullptr, registerServer);
    ASSERT_NE(nullptr, unregisterServer);

    EXPECT_EQ(S_OK, registerServer());
    const std::wstring clsid = L"CLSID\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7901}";
    const std::wstring library = L"TypeLib\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7900}\\1.0\\0\\win32";
    for (const std::wstring& key : {clsid + L"\\InProcServer32", library}) {
        const std::wstring written = ReadValueW(key);
        // Windows paths ignore case, so a difference in case alone is accepted; a character lost
        // in an ANSI conversion, such as one turned into "?", is not.
        EXPECT_EQ(0, lstrcmpiW(copy.c_str(), written.c_str())) << "under " << std::string(key.begin(), key.end());
    }
    // COM finds the copy by the registered path.
    Microsoft::WRL::ComPtr<IUnknown> player;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ZUVOMediaPlayer2Impl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(player.GetAddressOf())));
    // The object's code lies in the DLL, so it has to be released before the module is unloaded.
    player.Reset();

    EXPECT_EQ(S_OK, unregisterServer());
    EXPECT_FALSE(KeyExists("CLSID\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7901}"));
    // The order matters: a DLL file cannot be deleted while it is mapped, and a folder cannot be
    // removed until it is empty.
    FreeLibrary(module);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}
