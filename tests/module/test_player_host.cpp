// The media player created through the registered DLL, as a host creates and drives it.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <objbase.h>
#include <olectl.h>

#include <functional>
#include <string>
#include <vector>

#include "ModuleUnderTest.h"
#include "RecordingSink.h"
#include "ZUVOMediaPlayer2.h"

using Microsoft::WRL::ComPtr;

namespace {

// The DLL is registered once for all tests of the suite, since they create the player through
// COM's registry lookup. Each test runs in a single-threaded apartment, and its local interface
// pointers are gone before TearDown leaves that apartment.
class PlayerHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0u, Regsvr32(L"/s")); }
    static void TearDownTestSuite() { Regsvr32(L"/u /s"); }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

    // An ASSERT can't be used in a function that returns a value, so a failed creation is recorded
    // here and comes back as a null pointer. The callers have to test it before they use it.
    static ComPtr<IZUVOMediaPlayer2Windowless> Create()
    {
        ComPtr<IZUVOMediaPlayer2Windowless> player;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ZUVOMediaPlayer2Impl, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&player)));
        return player;
    }
    // Asks the copy of the DLL that COM has loaded, without taking a reference to it. COM may
    // already have unloaded it, which counts as free to unload.
    static HRESULT CanUnloadNow()
    {
        HMODULE module = GetModuleHandleW(L"ZUVOMediaPlayer2.dll");
        if (!module)
            return S_OK;  // not loaded at all
        // The step through void* avoids the warning GCC gives for a direct cast between unrelated
        // function pointer types.
        auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
        return canUnload();
    }
};

// COM identifies an object by the pointer it answers for IID_IUnknown, so two interfaces belong to
// one object exactly when these pointers are equal. The reference is dropped on return: the result
// is for comparing only, and only while the caller still holds the object.
template <class T>
IUnknown* IdentityOf(T* object)
{
    ComPtr<IUnknown> unknown;
    object->QueryInterface(IID_PPV_ARGS(&unknown));
    return unknown.Get();
}

}  // namespace

TEST_F(PlayerHost, CreatedByClassIdAndByProgId)
{
    auto byClsid = Create();
    ASSERT_TRUE(byClsid);
    CLSID clsid = GUID_NULL;
    // Goes through the registry, so it also proves that registration wrote the ProgID and tied it
    // to a class that can be created.
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"ZUVOMediaPlayer2Impl.object.1", &clsid));
    ComPtr<IZUVOMediaPlayer2> byProgId;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&byProgId)));
    // Each creation has to give a new player and not a shared one.
    EXPECT_NE(IdentityOf(byClsid.Get()), IdentityOf(byProgId.Get()));
    EXPECT_EQ(S_FALSE, CanUnloadNow());
    byClsid.Reset();
    byProgId.Reset();
    EXPECT_EQ(S_OK, CanUnloadNow()) << "no object of the module is left after the last release";

    // The player is never aggregated: an outer object is refused or ignored, never delegated to.
    ComPtr<IUnknown> outer;
    // The system's global interface table serves as an outer object merely because it is at hand
    // and has an IUnknown that isn't the player's.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&outer)));
    ComPtr<IUnknown> inner;
    HRESULT hr = CoCreateInstance(CLSID_ZUVOMediaPlayer2Impl, outer.Get(), CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&inner));
    // Refusing the outer object is fine. If a player was made all the same, its other interface
    // must lead back to its own IUnknown; a player that delegated would answer with the outer
    // object's.
    if (SUCCEEDED(hr)) {
        ComPtr<IZUVOMediaPlayer2> face;
        ASSERT_EQ(S_OK, inner.As(&face));
        EXPECT_EQ(inner.Get(), IdentityOf(face.Get()));
    }
}

TEST_F(PlayerHost, QueryInterfaceIdentity)
{
    auto player = Create();
    ASSERT_TRUE(player);
    // Stays valid for the comparisons below because player holds the object throughout.
    IUnknown* identity = IdentityOf(player.Get());

    ComPtr<IZUVOMediaPlayer2> first;
    ComPtr<IZUVOMediaPlayer2Windowless> second;
    ASSERT_EQ(S_OK, player.As(&first));
    ASSERT_EQ(S_OK, player.As(&second));
    // The windowless interface extends the plain one, so a single pointer can answer for both, and
    // that pointer is also the identity.
    EXPECT_EQ(static_cast<IZUVOMediaPlayer2*>(second.Get()), first.Get()) << "one table serves both IIDs";
    EXPECT_EQ(static_cast<IUnknown*>(first.Get()), identity);

    ComPtr<IConnectionPointContainer> container;
    ComPtr<IZUVOManagerComponentsLoader> loader;
    ASSERT_EQ(S_OK, player.As(&container));
    ASSERT_EQ(S_OK, player.As(&loader));
    // Both aggregated faces answer for the player.
    EXPECT_EQ(identity, IdentityOf(container.Get()));
    // The container and the loader may have addresses of their own, so it is their IUnknown that
    // is compared. The way back to the player's interface is tested too, since QueryInterface has
    // to work from any interface of an object to any other.
    EXPECT_EQ(identity, IdentityOf(loader.Get()));
    ComPtr<IZUVOMediaPlayer2> back;
    EXPECT_EQ(S_OK, container.As(&back));
    EXPECT_EQ(first.Get(), back.Get());
    back.Reset();
    EXPECT_EQ(S_OK, loader.As(&back));
    EXPECT_EQ(first.Get(), back.Get());

    ComPtr<IDispatch> none;
    EXPECT_EQ(E_NOINTERFACE, player.As(&none));
    EXPECT_EQ(E_POINTER, player->QueryInterface(IID_IUnknown, nullptr));
}

TEST_F(PlayerHost, EventPointAcceptsARecordingSink)
{
    auto player = Create();
    ASSERT_TRUE(player);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(S_OK, player.As(&container));
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID_IZUVOMediaPlayer2Events, &point));
    IID iid = GUID_NULL;
    EXPECT_EQ(S_OK, point->GetConnectionInterface(&iid));
    EXPECT_TRUE(IsEqualIID(DIID_IZUVOMediaPlayer2Events, iid));
    ComPtr<IConnectionPointContainer> owner;
    EXPECT_EQ(S_OK, point->GetConnectionPointContainer(&owner));
    // The two pointers are of different interfaces, so only their identities can be compared.
    EXPECT_EQ(IdentityOf(player.Get()), IdentityOf(owner.Get()));

    ComPtr<IConnectionPoint> other;
    EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_IDispatch, &other));
    EXPECT_EQ(nullptr, other.Get());

    RecordingSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));
    // The first sink of a new player gets cookie 1.
    EXPECT_EQ(1u, cookie);
    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(S_OK, point->EnumConnections(&connections));
    CONNECTDATA data = {};
    // The count of fetched entries may be null only because a single one is asked for.
    ASSERT_EQ(S_OK, connections->Next(1, &data, nullptr));
    EXPECT_EQ(static_cast<IUnknown*>(&sink), data.pUnk);
    // The enumerator hands out a counted reference that the caller has to release. Kept, it would
    // leave the sink's count above the 1 expected at the end.
    data.pUnk->Release();
    connections.Reset();

    // Nothing is fired while no medium is open: closing fires no event.
    EXPECT_EQ(S_OK, player->Close());
    Sleep(100);
    EXPECT_TRUE(sink.Calls().empty());

    // A sink still advised when the player goes is released with it.
    point.Reset();
    // Each of these pointers can keep the player alive, so all of them go before the last Reset.
    // The sink's count is then back to the 1 it has on its own, although it was never unadvised.
    owner.Reset();
    container.Reset();
    player.Reset();
    EXPECT_EQ(1, sink.RefCount());
}

TEST_F(PlayerHost, EveryOperationWithoutAMedium)
{
    auto player = Create();
    ASSERT_TRUE(player);
    // The odd starting values make it visible when a call writes its out-parameter.
    long value = 7;
    double seconds = 7.0;
    BOOL flag = 7;
    VARIANT_BOOL full = VARIANT_TRUE;
    BYTE pixel[4];
    // The desktop window is a valid handle that needs no window of the test's own.
    const HWND window = GetDesktopWindow();
    const RECT rect = {0, 0, 10, 10};

    // The calls are stored and made only in the loop below. The lambdas refer to the locals above,
    // which outlive the table.
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    // The rows run in order on one player, and later ones build on earlier ones. OpenFile without
    // a window must come before SetPreviewWindow, and the windowless rows need the clipping window
    // set just before them. Rows also fix which check wins: OpenFile(null) is E_POINTER although
    // no window is set, while GetFullScreen(null) is E_ACCESSDENIED because the missing medium is
    // noticed first. S_FALSE from SetVolume and SetBalance doesn't mean that the value was
    // dropped; the checks after the loop read both back.
    const std::vector<Case> cases = {
        {"OpenFile(null)", [&] { return player->OpenFile(nullptr); }, E_POINTER},
        {"OpenAudioCD(null)", [&] { return player->OpenAudioCD(nullptr, 1); }, E_POINTER},
        {"OpenDVD(null)", [&] { return player->OpenDVD(nullptr, 1); }, E_POINTER},
        {"OpenFile without a preview window", [&] { return player->OpenFile(L"C:\\a.avi"); }, E_ACCESSDENIED},
        {"Close", [&] { return player->Close(); }, S_OK},
        {"Play", [&] { return player->Play(); }, S_FALSE},
        {"Stop", [&] { return player->Stop(); }, S_FALSE},
        {"Pause", [&] { return player->Pause(); }, S_FALSE},
        {"GoToStart", [&] { return player->GoToStart(); }, S_FALSE},
        {"GoToEnd", [&] { return player->GoToEnd(); }, S_FALSE},
        {"StepBackward", [&] { return player->StepBackward(); }, S_FALSE},
        {"StepForward", [&] { return player->StepForward(); }, S_FALSE},
        {"GetState(null)", [&] { return player->GetState(nullptr); }, E_POINTER},
        {"SetPosition", [&] { return player->SetPosition(1.0); }, E_ACCESSDENIED},
        {"SetPositionRatio", [&] { return player->SetPositionRatio(1, 2); }, E_ACCESSDENIED},
        {"GetPosition(null)", [&] { return player->GetPosition(nullptr); }, E_POINTER},
        {"GetDuration(null)", [&] { return player->GetDuration(nullptr); }, E_POINTER},
        {"GetFrameDuration(null)", [&] { return player->GetFrameDuration(nullptr); }, E_POINTER},
        {"SetPlaySpeed", [&] { return player->SetPlaySpeed(2.0); }, E_POINTER},
        {"SetStepInterval", [&] { return player->SetStepInterval(0.5); }, E_POINTER},
        {"GetPlaySpeed(null)", [&] { return player->GetPlaySpeed(nullptr); }, E_POINTER},
        {"GetStepInterval", [&] { return player->GetStepInterval(&seconds); }, E_POINTER},
        {"GetStepInterval(null)", [&] { return player->GetStepInterval(nullptr); }, E_POINTER},
        {"SetPreviewWindow(null)", [&] { return player->SetPreviewWindow(nullptr, 0, 0, 320, 240); }, E_POINTER},
        {"SetPreviewPosition", [&] { return player->SetPreviewPosition(5, 6); }, S_OK},
        {"SetPreviewSize", [&] { return player->SetPreviewSize(100, 80); }, S_OK},
        {"SetFullScreen", [&] { return player->SetFullScreen(TRUE, nullptr); }, E_ACCESSDENIED},
        {"GetFullScreen(null)", [&] { return player->GetFullScreen(nullptr); }, E_ACCESSDENIED},
        {"GetFullScreen", [&] { return player->GetFullScreen(&full); }, E_ACCESSDENIED},
        {"GetVolume(null)", [&] { return player->GetVolume(nullptr); }, E_POINTER},
        {"GetBalance(null)", [&] { return player->GetBalance(nullptr); }, E_POINTER},
        {"GetMute(null)", [&] { return player->GetMute(nullptr); }, E_POINTER},
        {"SetVolume above 0", [&] { return player->SetVolume(1); }, E_INVALIDARG},
        {"SetVolume", [&] { return player->SetVolume(-2000); }, S_FALSE},
        {"SetBalance", [&] { return player->SetBalance(300); }, S_FALSE},
        {"SetMute", [&] { return player->SetMute(TRUE); }, S_OK},
        {"SelectAudioStream", [&] { return player->SelectAudioStream(1); }, E_POINTER},
        {"SelectSubpictureStream", [&] { return player->SelectSubpictureStream(1); }, E_POINTER},
        {"GetAudioStreamCount(null)", [&] { return player->GetAudioStreamCount(nullptr); }, E_POINTER},
        {"GetSubpictureStreamCount(null)", [&] { return player->GetSubpictureStreamCount(nullptr); }, E_POINTER},
        {"GetAudioStreamInfo", [&] { return player->GetAudioStreamInfo(0, &value, &value, &value, &value, &value); }, E_POINTER},
        {"GetSubpictureStreamInfo", [&] { return player->GetSubpictureStreamInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr); }, E_POINTER},
        {"GetCurrentImageInfo", [&] { return player->GetCurrentImageInfo(&value, &value, &value, &value, &value, &value); }, E_ACCESSDENIED},
        {"GetCurrentImageInfo(null)", [&] { return player->GetCurrentImageInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, E_ACCESSDENIED},
        {"GetCurrentImage(null)", [&] { return player->GetCurrentImage(nullptr, 1, 1, 4); }, E_POINTER},
        {"GetCurrentImage", [&] { return player->GetCurrentImage(pixel, 1, 1, 4); }, E_ACCESSDENIED},
        {"SetVideoPosition before windowless", [&] { return player->SetVideoPosition(&rect, &rect); }, E_ACCESSDENIED},
        {"RepaintVideo before windowless", [&] { return player->RepaintVideo(window, nullptr); }, E_ACCESSDENIED},
        {"DisplayModeChanged before windowless", [&] { return player->DisplayModeChanged(); }, E_ACCESSDENIED},
        {"SetVideoClippingWindow", [&] { return player->SetVideoClippingWindow(window); }, S_OK},
        {"SetVideoPosition", [&] { return player->SetVideoPosition(&rect, nullptr); }, S_OK},
        {"RepaintVideo without a device context", [&] { return player->RepaintVideo(window, nullptr); }, E_INVALIDARG},
        {"DisplayModeChanged", [&] { return player->DisplayModeChanged(); }, S_OK},
        {"SetVideoClippingWindow(null) leaves windowless mode", [&] { return player->SetVideoClippingWindow(nullptr); }, S_OK},
        {"SetVideoPosition after leaving windowless mode", [&] { return player->SetVideoPosition(&rect, &rect); }, E_ACCESSDENIED},
        {"SetPreviewWindow 15 wide", [&] { return player->SetPreviewWindow(window, 0, 0, 15, 100); }, S_OK},
        {"OpenFile into a window under 16 wide", [&] { return player->OpenFile(L"C:\\a.avi"); }, E_ACCESSDENIED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.call()) << c.what;

    // The kept values, and the out-parameters written on the no-medium paths.
    EXPECT_EQ(S_OK, player->GetState(&value));
    // State 0 is what a player without a medium reports.
    EXPECT_EQ(0, value);
    // The call fails and still writes its out-parameter: a host that overlooks the result reads 0
    // and not a leftover value.
    EXPECT_EQ(E_FAIL, player->GetPosition(&seconds));
    EXPECT_EQ(0.0, seconds);
    EXPECT_EQ(S_OK, player->GetDuration(&seconds));
    EXPECT_EQ(0.0, seconds);
    EXPECT_EQ(S_OK, player->GetFrameDuration(&seconds));
    // Without a medium a frame lasts 0.04 seconds, which is 25 frames a second.
    EXPECT_DOUBLE_EQ(0.04, seconds);
    // Another failure that writes a usable value, here the normal speed of 1.0; the
    // SetPlaySpeed(2.0) refused in the table has left no trace.
    EXPECT_EQ(E_POINTER, player->GetPlaySpeed(&seconds));
    EXPECT_EQ(1.0, seconds);
    // Set to 5 so that the 0 can only come from the failing call.
    value = 5;
    EXPECT_EQ(E_POINTER, player->GetAudioStreamCount(&value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(S_OK, player->GetVolume(&value));
    // The table set -2000 and muted afterwards, so the volume read back is the one from before the
    // muting. The refused value of 1 did not replace it either.
    EXPECT_EQ(-2000, value) << "muting keeps the volume";
    EXPECT_EQ(S_OK, player->GetBalance(&value));
    EXPECT_EQ(300, value);
    EXPECT_EQ(S_OK, player->GetMute(&flag));
    EXPECT_EQ(TRUE, flag);
    // The answer is S_FALSE again as no medium is open, yet the call takes effect, as the cleared
    // mute flag shows.
    EXPECT_EQ(S_FALSE, player->SetVolume(-100));
    EXPECT_EQ(S_OK, player->GetMute(&flag));
    EXPECT_EQ(FALSE, flag) << "SetVolume clears the mute flag";
}

// The search paths belong to the module and not to a player: what is added through one loader is
// counted through the other, and restoring the defaults through either acts on both.
TEST_F(PlayerHost, TwoPlayersShareTheLoaderSearchPaths)
{
    auto first = Create();
    auto second = Create();
    ASSERT_TRUE(first && second);
    ComPtr<IZUVOManagerComponentsLoader> a, b;
    ASSERT_EQ(S_OK, first.As(&a));
    ASSERT_EQ(S_OK, second.As(&b));
    // The checks are relative to this count, as the number of default paths isn't fixed here.
    // Starting from 2, say, the added folder makes 3 and the restore brings back 2.
    long before = 0;
    ASSERT_EQ(S_OK, b->GetSearchPathCount(&before));
    wchar_t folder[MAX_PATH] = {};
    // The temporary folder is used because it exists; a folder that doesn't is refused with
    // E_INVALIDARG, as tested below.
    GetTempPathW(MAX_PATH, folder);
    ASSERT_EQ(S_OK, a->AddSearchPath(folder));
    long after = 0;
    ASSERT_EQ(S_OK, b->GetSearchPathCount(&after));
    EXPECT_EQ(before + 1, after);
    EXPECT_EQ(E_INVALIDARG, a->AddSearchPath(L"C:\\no\\such\\folder"));
    EXPECT_EQ(E_POINTER, a->AddSearchPath(nullptr));
    // Restored through the second player although the first one added the folder. It also keeps
    // the extra path from staying in the shared list for a later test.
    EXPECT_EQ(S_OK, b->RestoreDefaultSearchPaths());
    ASSERT_EQ(S_OK, a->GetSearchPathCount(&after));
    EXPECT_EQ(before, after);
}
