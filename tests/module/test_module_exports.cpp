// The DLL's COM entry points, reached through LoadLibrary and GetProcAddress as a host does.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <objbase.h>
#include <oaidl.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "HostWindow.h"
#include "ModuleUnderTest.h"
#include "RecordingSink.h"
#include "ZUVOMediaPlayer2.h"

using Microsoft::WRL::ComPtr;

namespace {

// {8EA9074F-8E33-424C-90D0-F61668CB416F}
const CLSID kReporter = {0x8ea9074f, 0x8e33, 0x424c, {0x90, 0xd0, 0xf6, 0x16, 0x68, 0xcb, 0x41, 0x6f}};
// A class the module doesn't know, so that a refusal in the tests below can only come from the
// lookup of the CLSID or from the check of the IID made before it.
const CLSID kUnknownClass = {0x12345678, 0x1234, 0x1234, {0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}};

class ModuleExports : public ::testing::Test {
protected:
    // Nothing may be alive in the module when a test begins: the tests end by asking for S_OK
    // again, which proves that they gave everything back only if it was S_OK here. A failed ASSERT
    // in SetUp keeps the test body from running with null function pointers.
    void SetUp() override
    {
        ASSERT_NE(nullptr, module.Handle()) << "cannot load the module";
        getClassObject = module.Export<DllGetClassObjectFn>("DllGetClassObject");
        canUnloadNow = module.Export<DllCanUnloadNowFn>("DllCanUnloadNow");
        ASSERT_NE(nullptr, getClassObject);
        ASSERT_NE(nullptr, canUnloadNow);
        ASSERT_EQ(S_OK, canUnloadNow());
    }
    LoadedModule module;
    // Valid only while the module member above keeps the DLL loaded.
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

}  // namespace

TEST_F(ModuleExports, ExportsAreUndecorated)
{
    // A 32-bit __stdcall function would otherwise be exported under a name such as
    // _DllCanUnloadNow@0, and the lookup by plain name would answer null.
    for (const char* name : {"DllMain", "DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
        EXPECT_NE(nullptr, GetProcAddress(module.Handle(), name)) << name;
}

TEST_F(ModuleExports, ClassObjectFailureTable)
{
    struct Case {
        const char* what;
        const CLSID* clsid;
        const IID* iid;
        HRESULT expected;
    };
    // The first row has both a wrong IID and an unknown CLSID, and its E_NOINTERFACE shows which
    // check comes first. The second asks the class object for the player's own interface, which
    // only an instance has.
    const Case cases[] = {
        {"an IID other than IUnknown or IClassFactory, before the CLSID is looked at", &kUnknownClass,
         &IID_IDispatch, E_NOINTERFACE},
        {"the player with a bad IID", &CLSID_ZUVOMediaPlayer2Impl, &IID_IZUVOMediaPlayer2, E_NOINTERFACE},
        {"an unknown CLSID", &kUnknownClass, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {"no CLSID", &GUID_NULL, &IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value, so that the null found afterwards must have been written by
        // the call.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.expected, getClassObject(*c.clsid, *c.iid, &out)) << c.what;
        EXPECT_EQ(nullptr, out) << c.what << ": the out-parameter is cleared on failure";
    }
    EXPECT_EQ(E_POINTER, getClassObject(CLSID_ZUVOMediaPlayer2Impl, IID_IClassFactory, nullptr));
    // None of the refused requests may leave a factory or a lock behind.
    EXPECT_EQ(S_OK, canUnloadNow());
}

TEST_F(ModuleExports, FactoriesKeepTheModuleLoaded)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, getClassObject(CLSID_ZUVOMediaPlayer2Impl, IID_IClassFactory,
                                   reinterpret_cast<void**>(factory.GetAddressOf())));
    // AddRef answers the new count, so 2 means that the ComPtr held the single reference; the
    // Release below brings it back to 1 for the Reset calls to end.
    EXPECT_EQ(2u, factory->AddRef()) << "the factory comes with a count of 1";
    factory->Release();
    EXPECT_EQ(S_FALSE, canUnloadNow());

    // The reporter's class is offered although it is never registered.
    ComPtr<IUnknown> reporterFactory;
    EXPECT_EQ(S_OK, getClassObject(kReporter, IID_IUnknown, reinterpret_cast<void**>(reporterFactory.GetAddressOf())));
    reporterFactory.Reset();

    // Two locks and one unlock leave one lock. It belongs to the module and not to the factory: it
    // outlives the Reset, and a second factory can take it back. Without that last unlock the
    // module would answer S_FALSE for good.
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory.Reset();
    EXPECT_EQ(S_FALSE, canUnloadNow()) << "one server lock is still held";
    ASSERT_EQ(S_OK, getClassObject(CLSID_ZUVOMediaPlayer2Impl, IID_IClassFactory,
                                   reinterpret_cast<void**>(factory.GetAddressOf())));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory.Reset();
    EXPECT_EQ(S_OK, canUnloadNow());
}

TEST_F(ModuleExports, CreateInstanceArguments)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, getClassObject(CLSID_ZUVOMediaPlayer2Impl, IID_IClassFactory,
                                   reinterpret_cast<void**>(factory.GetAddressOf())));
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IUnknown, nullptr));
    // An outer object is accepted only together with IID_IUnknown.
    ComPtr<IUnknown> outer;
    ASSERT_EQ(S_OK, factory.As(&outer));
    // Non-null beforehand, to show that the refusal clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(outer.Get(), IID_IZUVOMediaPlayer2, &out));
    EXPECT_EQ(nullptr, out);
    // This pointer refers to the factory itself, so both have to be let go before the module can
    // report that it is free.
    outer.Reset();
    factory.Reset();
    EXPECT_EQ(S_OK, canUnloadNow());
}

namespace {

// The message-only window that appeared on this thread since `before`; null unless exactly one did.
HWND NewMessageWindow(const std::vector<HWND>& before)
{
    // With A there before, A and B now give B; A alone gives null, and so do A, B and C, since a
    // second new window makes the answer ambiguous.
    HWND found = nullptr;
    for (HWND window : ThreadMessageWindows()) {
        if (std::find(before.begin(), before.end(), window) != before.end())
            continue;
        if (found)
            return nullptr;
        found = window;
    }
    return found;
}

}  // namespace

// A sink advised from a single-threaded apartment gets a window of its thread for its events; the
// window goes with the thread's last sink (on the thread itself, so a release elsewhere leaves
// it until the thread handles its messages), the module stays loaded while it is there, and the
// window class goes with the module.
TEST(ModuleEventWindows, GoWithTheirSinksAndTheirClassWithTheModule)
{
    // A thread of its own gives the test a fresh apartment and a window list that no other test
    // has touched. A failed ASSERT only leaves this lambda, not the test.
    std::thread([] {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The handle, the class name and the sink live outside the inner block because they are
        // still needed once the module has been let go.
        HINSTANCE instance = nullptr;
        wchar_t className[256] = {};
        RecordingSink sink;
        {
            // Declared first in the block and so destroyed last: the interface pointers below are
            // released while the module's code is still there.
            LoadedModule module;
            ASSERT_NE(nullptr, module.Handle());
            instance = module.Handle();
            auto getClassObject = module.Export<DllGetClassObjectFn>("DllGetClassObject");
            auto canUnloadNow = module.Export<DllCanUnloadNowFn>("DllCanUnloadNow");
            ComPtr<IClassFactory> factory;
            ASSERT_EQ(S_OK, getClassObject(CLSID_ZUVOMediaPlayer2Impl, IID_IClassFactory,
                                           reinterpret_cast<void**>(factory.GetAddressOf())));
            ComPtr<IZUVOMediaPlayer2> player;
            ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&player)));
            factory.Reset();
            ComPtr<IConnectionPointContainer> container;
            ASSERT_EQ(S_OK, player.As(&container));
            ComPtr<IConnectionPoint> point;
            ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID_IZUVOMediaPlayer2Events, &point));
            container.Reset();

            // Unadvised on its thread: the window goes at once.
            const std::vector<HWND> before = ThreadMessageWindows();
            DWORD cookie = 0;
            ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));
            HWND window = NewMessageWindow(before);
            ASSERT_NE(nullptr, window) << "one window of this thread for its sinks";
            ASSERT_GT(GetClassNameW(window, className, 256), 0);
            ASSERT_EQ(S_OK, point->Unadvise(cookie));
            EXPECT_FALSE(IsWindow(window));

            // Left advised and released on another thread: the window waits for this thread.
            ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));
            // The earlier list still serves, because the first window is already gone and only the
            // new one can differ from it.
            window = NewMessageWindow(before);
            ASSERT_NE(nullptr, window);
            // The connection point could keep the player alive, so it goes first; Detach then
            // hands over the last reference without releasing it, and the Release on the other
            // thread is the one that ends the player.
            point.Reset();
            IZUVOMediaPlayer2* last = player.Detach();
            std::thread([last] {
                CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                last->Release();
                CoUninitialize();
            }).join();
            // The sink is let go with the player, on the other thread, although the window is
            // still waiting. The join handled no messages here, so the release did not need this
            // thread.
            EXPECT_EQ(1, sink.RefCount());
            EXPECT_TRUE(IsWindow(window)) << "a window is destroyed on its own thread";
            EXPECT_EQ(S_FALSE, canUnloadNow()) << "the module stays while its window is there";
            // Handling the messages lets the window be destroyed on its own thread, and with it
            // goes the last thing that held the module.
            PumpMessages(100);
            EXPECT_FALSE(IsWindow(window));
            EXPECT_EQ(S_OK, canUnloadNow());
        }
        // GetModuleHandleW takes no reference, so asking doesn't keep the module loaded. The class
        // can only be checked once the module is out.
        if (!GetModuleHandleW(ModuleWindowsPath().c_str())) {
            WNDCLASSEXW info{};
            info.cbSize = sizeof(info);
            EXPECT_FALSE(GetClassInfoExW(instance, className, &info)) << "the window class goes with the module";
        } else {
            ADD_FAILURE() << "the module is still loaded: its class cannot be checked";
        }
        CoUninitialize();
    }).join();
}
