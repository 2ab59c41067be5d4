// The player of the DLL under load: many open, play and close cycles of a video file give back
// every handle, thread and window they took, and client threads that query the player while
// another opens and closes it neither crash nor deadlock. Every wait has a time-out. The DLL is
// loaded and its class factory asked directly, so these tests leave the registry alone and run
// beside the suites that register the DLL.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include <dshow.h>

#include "MediaFiles.h"
#include "SoakSupport.h"

using namespace hosttest;

namespace {

// What may differ between the counts before and after the cycles. Wine's GStreamer layer keeps a
// few worker threads and their handles in pools that grow and shrink with the work (GLib lets an
// idle pool thread live for seconds, so up to twice the four seen at once may linger), the graph
// manager's message thread comes and goes with the last graph, and COM keeps the apartment windows
// of its threads: a count that grew by more than this is a leak of the player's own.
constexpr long kHandleSlack = 24;
constexpr long kThreadSlack = 8;
constexpr long kWindowSlack = 2;
constexpr long kGuiObjectSlack = 8;
constexpr int kCycles = 200;
constexpr int kBareGraphs = 100;

// The filter graphs the player makes for each open of the soak's medium: the media detector's trial
// graph and the engine's graph.
constexpr int kGraphsPerOpen = 2;

class PlayerSoak : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_module = new LoadedModule();
        ASSERT_NE(nullptr, s_module->Handle());
        auto getClassObject = s_module->Export<DllGetClassObjectFn>("DllGetClassObject");
        ASSERT_NE(nullptr, getClassObject);
        ASSERT_EQ(S_OK, getClassObject(CLSID_ZUVOMediaPlayer2Impl, IID_IClassFactory,
                                       reinterpret_cast<void**>(&s_factory)));
    }
    static void TearDownTestSuite()
    {
        if (s_factory)
            s_factory->Release();
        s_factory = nullptr;
        // The module stays loaded: the platform's threads of the last graphs may still leave it.
    }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

    static LoadedModule* s_module;
    static IClassFactory* s_factory;
};

LoadedModule* PlayerSoak::s_module = nullptr;
IClassFactory* PlayerSoak::s_factory = nullptr;

void PrintCounts(const char* when, const ResourceCounts& counts)
{
    std::printf("%s: %ld handles, %ld threads, %ld windows, %ld GDI and %ld USER objects\n", when, counts.handles,
                counts.threads, counts.windows, counts.gdiObjects, counts.userObjects);
}

}  // namespace

TEST_F(PlayerSoak, ManyCyclesGiveBackWhatTheyTook)
{
    mediafiles::AviSpec spec;
    spec.frames = 25;
    spec.audio = false;
    auto file = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(file->Valid());
    HostWindow window;

    // The first cycles load the platform's modules and fill its caches.
    for (int i = 0; i < 3; ++i)
        PlayCycle(s_factory, window.Handle(), file->Path());

    // What the platform keeps of the graph managers, graph for graph.
    const ResourceCounts bareBefore = CountResources();
    for (int i = 0; i < kBareGraphs && !HasFatalFailure(); ++i)
        BareGraph();
    const ResourceCounts bareAfter = SettledCounts(bareBefore);
    const double handlesPerGraph = static_cast<double>(bareAfter.handles - bareBefore.handles) / kBareGraphs;

    const ResourceCounts before = CountResources();
    const DWORD start = GetTickCount();
    for (int i = 0; i < kCycles && !HasFatalFailure(); ++i) {
        SCOPED_TRACE(testing::Message() << "cycle " << i);
        PlayCycle(s_factory, window.Handle(), file->Path());
    }
    const DWORD elapsed = GetTickCount() - start;
    const ResourceCounts after = SettledCounts(before);
    std::printf("%d cycles in %lu ms (%lu ms each)\n", kCycles, elapsed, elapsed / kCycles);
    std::printf("a graph manager of the platform keeps %.2f handles\n", handlesPerGraph);
    PrintCounts("before", before);
    PrintCounts("after", after);

    // The player keeps nothing beyond what the platform keeps of the graphs it made.
    ASSERT_GE(before.handles, 0) << "the system's handle table can be read";
    const long platformHandles = static_cast<long>(handlesPerGraph * kGraphsPerOpen * kCycles + 0.5);
    EXPECT_LE(after.handles, before.handles + platformHandles + kHandleSlack);
    EXPECT_LE(after.threads, before.threads + kThreadSlack);
    EXPECT_LE(after.windows, before.windows + kWindowSlack);
    EXPECT_LE(after.gdiObjects, before.gdiObjects + kGuiObjectSlack);
    EXPECT_LE(after.userObjects, before.userObjects + kGuiObjectSlack);
}

// Two threads read the position and the state as fast as they can while a third opens, plays and
// closes media on the same player: every call returns, with a result a host can expect.
TEST_F(PlayerSoak, QueriesWhileAnotherThreadOpensAndCloses)
{
    mediafiles::AviSpec spec;
    spec.frames = 25;
    auto file = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(file->Valid());

    // The player lives in the multithreaded apartment, so all three threads may call it directly.
    ComPtr<IZUVOMediaPlayer2Windowless> player;
    std::atomic<bool> done{false};
    std::atomic<long> queries{0};
    std::atomic<long> unexpected{0};
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    HANDLE opener = StartThread(COINIT_MULTITHREADED, [&] {
        HostWindow window;
        ASSERT_EQ(S_OK, s_factory->CreateInstance(nullptr, IID_PPV_ARGS(&player)));
        SetEvent(created);
        ASSERT_EQ(S_OK, player->SetPreviewWindow(window.Handle(), 0, 0, 320, 240));
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(S_OK, player->OpenFile(file->Path().c_str()));
            ASSERT_EQ(S_OK, player->Play());
            Sleep(50);
            ASSERT_EQ(S_OK, player->Pause());
            ASSERT_EQ(S_OK, player->Close());
        }
        done = true;
    });
    ASSERT_NE(nullptr, opener);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(created, 30000));

    auto query = [&] {
        while (!done) {
            double seconds = 0;
            const HRESULT position = player->GetPosition(&seconds);
            if (position != S_OK && position != E_FAIL)
                ++unexpected;
            long state = -1;
            if (player->GetState(&state) != S_OK || state < 0 || state > 3)
                ++unexpected;
            ++queries;
        }
    };
    HANDLE first = StartThread(COINIT_MULTITHREADED, query);
    HANDLE second = StartThread(COINIT_MULTITHREADED, query);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);

    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(opener, 120000)) << "the opening thread ended";
    done = true;
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first, 30000)) << "a querying thread ended";
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second, 30000)) << "a querying thread ended";
    for (HANDLE thread : {opener, first, second})
        CloseHandle(thread);
    CloseHandle(created);
    EXPECT_GT(queries.load(), 100);
    EXPECT_EQ(0, unexpected.load());
    player.Reset();
}
