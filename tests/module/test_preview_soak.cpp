// Open, preview and close cycles of job documents through the DLL give back every handle,
// thread and window they took. The DLL is loaded and its class factory asked directly, so this
// suite leaves the registry alone.
//
// The cycles alternate a job on a video AVI and a job on a WAVE file, so that both renderer
// wrappers are made and let go every second cycle. An AVI with audio and video is not taken
// here: under Wine 8 its streams play through the platform's decoding parser, which keeps about
// two threads and seventy handles of every graph that played (a bare graph of the platform's
// filters does the same), and that would hide a leak of the player's own.
#include <gtest/gtest.h>

#include <cstdio>

#include <dshow.h>

#include "MediaFiles.h"
#include "SoakSupport.h"
#include "PreviewJobSupport.h"

using namespace hosttest;

namespace {

// As in the player's soak: Wine's GStreamer layer keeps pools of worker threads and handles
// that grow and shrink with the work.
constexpr long kHandleSlack = 24;
constexpr long kThreadSlack = 4;
constexpr long kWindowSlack = 2;
constexpr int kCycles = 50;
constexpr int kBareGraphs = 50;
// The filter graphs one preview open and close makes: the media detector's trial graph, the
// encoder's first graph, the preview's graph and the fresh graph its close leaves.
constexpr int kGraphsPerCycle = 4;

class PreviewSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The module stays loaded after the test: the platform's threads of the last graphs may
        // still leave it.
        static LoadedModule* module = new LoadedModule();
        ASSERT_NE(nullptr, module->Handle());
        auto getClassObject = module->Export<DllGetClassObjectFn>("DllGetClassObject");
        ASSERT_NE(nullptr, getClassObject);
        ASSERT_EQ(S_OK, getClassObject(CLSID_ZUVOMediaPlayer2Impl, IID_IClassFactory,
                                       reinterpret_cast<void**>(m_factory.GetAddressOf())));
    }
    void TearDown() override
    {
        m_factory.Reset();
        CoUninitialize();
    }

    ComPtr<IClassFactory> m_factory;
};

}  // namespace

TEST_F(PreviewSoak, ManyPreviewsGiveBackWhatTheyTook)
{
    mediafiles::AviSpec video;
    video.frames = 50;
    video.audio = false;
    auto movie = mediafiles::WriteAvi(video);
    mediafiles::WaveSpec sound;
    sound.milliseconds = 2000;
    auto wave = mediafiles::WriteWave(sound);
    ASSERT_TRUE(movie->Valid() && wave->Valid());
    // The video job asks for a Motion JPEG video and a PCM audio stream (its input has no audio),
    // the sound job for the PCM audio stream.
    previewjob::JobSpec videoJob;
    videoJob.input = movie->Path();
    previewjob::JobSpec soundJob;
    soundJob.input = wave->Path();
    soundJob.video = false;
    const std::wstring jobs[2] = {previewjob::JobText(videoJob), previewjob::JobText(soundJob)};
    HostWindow window;

    for (int i = 0; i < 4; ++i)
        PlayCycle(m_factory.Get(), window.Handle(), jobs[i % 2]);

    const ResourceCounts bareBefore = CountResources();
    for (int i = 0; i < kBareGraphs && !HasFatalFailure(); ++i)
        BareGraph();
    const ResourceCounts bareAfter = SettledCounts(bareBefore);
    const double handlesPerGraph = static_cast<double>(bareAfter.handles - bareBefore.handles) / kBareGraphs;

    const ResourceCounts before = CountResources();
    const DWORD start = GetTickCount();
    for (int i = 0; i < kCycles && !HasFatalFailure(); ++i) {
        SCOPED_TRACE(testing::Message() << "cycle " << i);
        PlayCycle(m_factory.Get(), window.Handle(), jobs[i % 2]);
    }
    const DWORD elapsed = GetTickCount() - start;
    const ResourceCounts after = SettledCounts(before);
    std::printf("%d previews in %lu ms; a graph manager keeps %.2f handles\n", kCycles, elapsed, handlesPerGraph);
    std::printf("before: %ld handles, %ld threads, %ld windows; after: %ld, %ld, %ld\n", before.handles,
                before.threads, before.windows, after.handles, after.threads, after.windows);

    ASSERT_GE(before.handles, 0) << "the system's handle table can be read";
    const long platformHandles = static_cast<long>(handlesPerGraph * kGraphsPerCycle * kCycles + 0.5);
    EXPECT_LE(after.handles, before.handles + platformHandles + kHandleSlack);
    EXPECT_LE(after.threads, before.threads + kThreadSlack);
    EXPECT_LE(after.windows, before.windows + kWindowSlack);
}
