// Self-registration routines on the test's own class IDs (the DLL's own layout is tested by the
// host suite).
#include <gtest/gtest.h>

#include <string>

#include "RegistryView.h"
#include "ThreadLocale.h"
#include "com/MCRegistration.h"

namespace {

const CLSID kClsid = {0x1c0ffee0, 0x3333, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
const GUID kLib = {0x1c0ffee0, 0x3333, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
const char kClsidKey[] = "CLSID\\{1C0FFEE0-3333-4222-8333-444455556601}";

}  // namespace

TEST(Registration, ExecutableGetsLocalServerAndNoThreadingModel)
{
    // The test executable's own path ends in "exe".
    ASSERT_EQ(S_OK, RegisterComClass(GetModuleHandleW(nullptr), &kClsid, L"Test class", L"ZuvoTest.Reg",
                                     L"ZuvoTest.Reg.1", &kLib));
    EXPECT_TRUE(KeyExists(std::string(kClsidKey) + "\\LocalServer32"));
    EXPECT_FALSE(KeyExists(std::string(kClsidKey) + "\\InProcServer32"));
    EXPECT_EQ("Test class", ReadValue(kClsidKey, nullptr));
    EXPECT_EQ("{1C0FFEE0-3333-4222-8333-444455556601}", ReadValue("ZuvoTest.Reg.1\\CLSID", nullptr));
    EXPECT_EQ("ZuvoTest.Reg.1", ReadValue("ZuvoTest.Reg\\CurVer", nullptr));
    CLSID found = GUID_NULL;
    EXPECT_EQ(S_OK, CLSIDFromProgID(L"ZuvoTest.Reg", &found));
    EXPECT_TRUE(IsEqualCLSID(kClsid, found));

    EXPECT_EQ(S_OK, UnregisterComClass(&kClsid, L"ZuvoTest.Reg", L"ZuvoTest.Reg.1", &kLib));
    for (const char* key : {kClsidKey, "ZuvoTest.Reg", "ZuvoTest.Reg.1", "TypeLib\\{1C0FFEE0-3333-4222-8333-444455556602}"})
        EXPECT_FALSE(KeyExists(key)) << key;
    // A second unregistration finds nothing and is no error.
    EXPECT_EQ(S_OK, UnregisterComClass(&kClsid, L"ZuvoTest.Reg", L"ZuvoTest.Reg.1", &kLib));
}

TEST(Registration, NamesThatWouldReachOtherKeysAreRefused)
{
    // A separator in a ProgID would write elsewhere in the hive; nothing is written.
    EXPECT_EQ(E_INVALIDARG, RegisterComClass(GetModuleHandleW(nullptr), &kClsid, L"Bad", L"ZuvoTest\\Evil",
                                             L"ZuvoTest.Ok.1", nullptr));
    EXPECT_FALSE(KeyExists(kClsidKey));
    EXPECT_FALSE(KeyExists("ZuvoTest"));

    // An empty ProgID names no key: the class is written without it.
    ASSERT_EQ(S_OK, RegisterComClass(GetModuleHandleW(nullptr), &kClsid, L"NoProgId", L"", nullptr, nullptr));
    EXPECT_TRUE(KeyExists(kClsidKey));
    EXPECT_EQ("<none>", ReadValue(std::string(kClsidKey) + "\\ProgID", nullptr));
    EXPECT_FALSE(KeyExists(std::string(kClsidKey) + "\\TypeLib"));
    EXPECT_EQ(S_OK, UnregisterComClass(&kClsid, L"", nullptr, nullptr));
    EXPECT_FALSE(KeyExists(kClsidKey));

    // Deleting never reaches the parent key itself.
    EXPECT_NE(ERROR_SUCCESS, DeleteKeyRecursive(HKEY_CLASSES_ROOT, ""));
    EXPECT_NE(ERROR_SUCCESS, DeleteKeyRecursive(HKEY_CLASSES_ROOT, nullptr));
    EXPECT_TRUE(KeyExists("CLSID"));
}

TEST(Registration, KeyHelpers)
{
    char text[39] = {};
    ASSERT_TRUE(ClsidToAnsi(&kClsid, text, sizeof(text)));
    EXPECT_STREQ("{1C0FFEE0-3333-4222-8333-444455556601}", text);
    EXPECT_FALSE(ClsidToAnsi(&kClsid, text, 10));

    EXPECT_TRUE(SetKeyAndValue("ZuvoTest.Keys", "Sub\\Deeper", "v"));
    EXPECT_TRUE(SetNamedValue("ZuvoTest.Keys\\Sub", "Named", "n"));
    EXPECT_FALSE(SetNamedValue("ZuvoTest.Missing", "Named", "n"));
    EXPECT_EQ("v", ReadValue("ZuvoTest.Keys\\Sub\\Deeper", nullptr));
    EXPECT_EQ("n", ReadValue("ZuvoTest.Keys\\Sub", "Named"));
    EXPECT_EQ(ERROR_SUCCESS, DeleteKeyRecursive(HKEY_CLASSES_ROOT, "ZuvoTest.Keys"));
    EXPECT_FALSE(KeyExists("ZuvoTest.Keys"));

    EXPECT_TRUE(RegisterComInterface(nullptr, &kClsid, "ITest"));
    EXPECT_EQ("{00020424-0000-0000-C000-000000000046}",
              ReadValue("Interface\\{1C0FFEE0-3333-4222-8333-444455556601}\\ProxyStubClsid32", nullptr));
    EXPECT_EQ(ERROR_SUCCESS, UnregisterComInterface(&kClsid));
}

TEST(Registration, ProgIdsAreKeyNamesInTheSystemCodePageWhateverTheThreadLocale)
{
    // The narrow registry functions read key names in the system's code page: a ProgID converted
    // in that of the user's formats would be written under another name, which COM never finds.
    ForeignThreadLocale locale;
    ASSERT_TRUE(locale.Active()) << "no locale with another ANSI code page than " << GetACP();
    const wchar_t letter = locale.SystemOnlyLetter();
    ASSERT_NE(L'\0', letter);
    const std::wstring progId = std::wstring(L"ZuvoTest.R") + letter + L"g";
    ASSERT_EQ(S_OK, RegisterComClass(GetModuleHandleW(nullptr), &kClsid, L"Code page", progId.c_str(),
                                     (progId + L".1").c_str(), nullptr));
    CLSID found = GUID_NULL;
    EXPECT_EQ(S_OK, CLSIDFromProgID(progId.c_str(), &found));
    EXPECT_TRUE(IsEqualCLSID(kClsid, found));
    EXPECT_EQ(S_OK, CLSIDFromProgID((progId + L".1").c_str(), &found));

    EXPECT_EQ(S_OK, UnregisterComClass(&kClsid, progId.c_str(), (progId + L".1").c_str(), nullptr));
    EXPECT_FALSE(KeyExists(kClsidKey));
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, progId.c_str(), 0, KEY_READ, &key));
    if (key)
        RegCloseKey(key);
}
