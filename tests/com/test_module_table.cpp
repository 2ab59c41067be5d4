// The module object table: built once, the reporter appended, bad descriptors refused; and the
// class-object entry point over a table of the test's own.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include "com/MCModuleRegistry.h"
#include "com/MCUnknown.h"

// Both entry points are called directly in this executable. They take no descriptor, so they work
// on the process table that is set up below.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
extern "C" HRESULT WINAPI DllCanUnloadNow();

namespace {

// The two class IDs differ only in their last byte, so a lookup that does not compare the whole ID
// would confuse them.
const CLSID kFirst = {0x1c0ffee0, 0x2222, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
const CLSID kSecond = {0x1c0ffee0, 0x2222, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
const GUID kModule = {0x1c0ffee0, 0x2222, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};

// A creator reports its error through result and returns null. The class factory hands this code
// on to the caller of CreateInstance.
CMCUnknown* NoCreator(IUnknown*, HRESULT* result)
{
    *result = E_NOTIMPL;
    return nullptr;
}

// The built-in count in the descriptor decides how many of these rows are used. With a count of 1,
// kSecond stays outside the table and serves as the unknown class.
const CMCObjectEntry kEntries[] = {
    {L"First", L"Test.First", L"Test.First.1", &kFirst, nullptr, &NoCreator, L""},
    {nullptr, nullptr, nullptr, &kSecond, nullptr, &NoCreator, nullptr},
};

// The descriptor only points to the table, so the table must outlive it. The capacity is taken as
// given and may be smaller than the real array, as in the case with no room.
CMCModuleInfo MakeInfo(CMCObjectEntry* table, int capacity, int builtIns)
{
    return CMCModuleInfo{sizeof(CMCModuleInfo), &kModule, kEntries, builtIns, table, capacity,
                         &GUID_NULL, &GUID_NULL, nullptr};
}

// The process table of this test executable: one entry of its own.
CMCObjectEntry g_processTable[8];
// These variables are initialised in the order they are defined, before main runs: the descriptor
// must be filled before InitObjectCount reads it.
const CMCModuleInfo g_processInfo = MakeInfo(g_processTable, 8, 1);
const int g_processCount = InitObjectCount(&g_processInfo);

}  // namespace

TEST(ModuleTable, BuiltInEntriesAndTheAppendedReporter)
{
    CMCObjectEntry table[8] = {};
    CMCModuleInfo info = MakeInfo(table, 8, 1);
    CMCModuleRegistry registry;
    // The first Init returns S_FALSE and later ones S_OK. One built-in entry and the reporter make
    // 2.
    EXPECT_EQ(S_FALSE, registry.Init(&info));
    EXPECT_EQ(2, registry.GetEntryCount(&info));
    const CMCObjectEntry* entries = registry.GetEntries(&info);
    ASSERT_NE(nullptr, entries);
    EXPECT_TRUE(IsEqualCLSID(kFirst, *entries[0].pClsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_CMDCComObjInfo, *entries[1].pClsid));
    EXPECT_EQ(nullptr, entries[1].pwszFriendlyName);
    EXPECT_EQ(nullptr, entries[1].pwszProgID);
    EXPECT_EQ(nullptr, entries[1].pLibId);

    // Built once: a second Init changes nothing.
    EXPECT_EQ(S_OK, registry.Init(&info));
    EXPECT_EQ(2, registry.GetEntryCount(&info));

    // The lookup returns a pointer into the table itself, not to a copy.
    EXPECT_EQ(&entries[0], registry.FindEntry(kFirst));
    EXPECT_EQ(nullptr, registry.FindEntry(kSecond));
    EXPECT_STREQ(L"First", registry.GetFriendlyName(&info, &kFirst));
    EXPECT_EQ(nullptr, registry.GetFriendlyName(&info, nullptr));
    EXPECT_TRUE(IsEqualCLSID(kFirst, registry.GetClassId(&info, kFirst)));
    EXPECT_TRUE(IsEqualCLSID(GUID_NULL, registry.GetClassId(&info, kSecond)));
}

TEST(ModuleTable, RefusedDescriptors)
{
    struct Case {
        const char* what;
        int capacity;
        int builtIns;
        DWORD sizeDelta;
        HRESULT expected;
    };
    // Two built-in entries and the reporter need 3 slots, so a capacity of 2 is refused.
    const Case cases[] = {
        {"size field not the descriptor size", 8, 1, 4, E_INVALIDARG},
        {"no room for the appended entry", 2, 2, 0, E_INVALIDARG},
        {"no built-in entries", 8, 0, 0, E_FAIL},
    };
    for (const Case& c : cases) {
        CMCObjectEntry table[8] = {};
        CMCModuleInfo info = MakeInfo(table, c.capacity, c.builtIns);
        info.cbSize += c.sizeDelta;
        // Every case needs a new registry, because a table is built only once. After a refusal the
        // registry must show no entries at all.
        CMCModuleRegistry registry;
        EXPECT_EQ(c.expected, registry.Init(&info)) << c.what;
        EXPECT_EQ(0, registry.GetEntryCount(&info)) << c.what;
        EXPECT_EQ(nullptr, registry.GetEntries(&info)) << c.what;
    }
    CMCModuleRegistry registry;
    EXPECT_EQ(E_INVALIDARG, registry.Init(nullptr));
}

TEST(ModuleTable, ClassObjectEntryPoint)
{
    // The count was taken during static initialisation; without that table the calls below would
    // find no class.
    ASSERT_EQ(2, g_processCount);
    EXPECT_EQ(S_OK, DllCanUnloadNow());

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_POINTER, DllGetClassObject(kFirst, IID_IClassFactory, nullptr));
    // The IID is tested before the CLSID; the out-parameter is cleared on every failure.
    EXPECT_EQ(E_NOINTERFACE, DllGetClassObject(GUID_NULL, IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, DllGetClassObject(kSecond, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);

    Microsoft::WRL::ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(kFirst, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())));
    // The factory alone keeps the module in use. The counts of 2 and 1 show that the ComPtr holds
    // its only reference.
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    EXPECT_EQ(2u, factory->AddRef());
    EXPECT_EQ(1u, factory->Release());
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOTIMPL, factory->CreateInstance(nullptr, IID_IUnknown, &out));
    // The pointer must be empty before it is filled again, since GetAddressOf does not release
    // what it holds.
    factory.Reset();
    EXPECT_EQ(S_OK, DllCanUnloadNow());

    // The appended reporter is available although it is never registered.
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_CMDCComObjInfo, IID_IUnknown, reinterpret_cast<void**>(factory.GetAddressOf())));
    // The object was requested as IUnknown, so nothing but IUnknown methods may be called through
    // this pointer; Reset needs only Release.
    factory.Reset();
    EXPECT_EQ(S_OK, DllCanUnloadNow());
}
