// regsvr32 of the built DLL: the registry layout it writes, what COM finds through it, and that
// unregistration removes every key it wrote.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "ModuleUnderTest.h"
#include "RegistryView.h"
#include "ZUVOMediaPlayer2.h"
#include "TempFolder.h"

namespace {

const char kClsidKey[] = "CLSID\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7901}";
const char kLibKey[] = "TypeLib\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7900}";
const char kFriendly[] = "ZUVOMediaPlayer2Impl object";

std::string ModulePathAnsi()
{
    std::wstring wide = ModuleWindowsPath();
    return std::string(wide.begin(), wide.end());
}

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

class SelfRegistration : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override
    {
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
    EXPECT_EQ((std::vector<std::string>{"CLSID"}), Subkeys("ZUVOMediaPlayer2Impl.object.1"));
    // The description reporter has no names and is never registered.
    EXPECT_FALSE(KeyExists("CLSID\\{8EA9074F-8E33-424C-90D0-F61668CB416F}"));

    CLSID found = GUID_NULL;
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"ZUVOMediaPlayer2Impl.object", &found));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ZUVOMediaPlayer2Impl, found));
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"ZUVOMediaPlayer2Impl.object.1", &found));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ZUVOMediaPlayer2Impl, found));

    Microsoft::WRL::ComPtr<ITypeLib> typeLib;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_ZUVOMediaPlayer2Lib, 1, 0, 0, typeLib.GetAddressOf()));
    Microsoft::WRL::ComPtr<ITypeInfo> info;
    EXPECT_EQ(S_OK, typeLib->GetTypeInfoOfGuid(IID_IZUVOMediaPlayer2Windowless, info.GetAddressOf()));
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
    auto unregister = module.Export<DllRegisterServerFn>("DllUnregisterServer");
    ASSERT_NE(nullptr, unregister);
    EXPECT_EQ(S_OK, unregister());
}

TEST_F(SelfRegistration, AModuleInAFolderOutsideTheAnsiCodePageRegistersItsTruePath)
{
    // Cyrillic, Greek and CJK: no ANSI code page holds all three.
    TempFolder temp;
    const std::wstring folder = temp.File(L"\u0416\u0443\u0432\u043e \u03a9\u03bc\u03b5\u03b3\u03b1 \u65e5\u672c");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring copy = folder + L"\\ZUVOMediaPlayer2.dll";
    ASSERT_TRUE(CopyFileW(ModuleWindowsPath().c_str(), copy.c_str(), FALSE));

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
        EXPECT_EQ(0, lstrcmpiW(copy.c_str(), written.c_str())) << "under " << std::string(key.begin(), key.end());
    }
    // COM finds the copy by the registered path.
    Microsoft::WRL::ComPtr<IUnknown> player;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ZUVOMediaPlayer2Impl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(player.GetAddressOf())));
    player.Reset();

    EXPECT_EQ(S_OK, unregisterServer());
    EXPECT_FALSE(KeyExists("CLSID\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7901}"));
    FreeLibrary(module);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}
