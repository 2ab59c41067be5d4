// The preview player over a preview-mode encoder on Wine graphs with generated media, driven in
// the test's own thread as the media player's engine thread drives it; and the preview
// operations of an encoder in conversion mode.
#include <gtest/gtest.h>

#include <vfwmsgs.h>

#include "EncoderTestSupport.h"
#include "MediaFiles.h"
#include "batchencoder/engine/FennorBatchEncoder.h"
#include "batchencoder/engine/ZUVOBE1PreviewPlayer.h"
#include "batchencoder/writers/ZUVOBE1WriterPreview.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCBaseAudioRenderer.h"
#include "dshow/ZUVODSBCEnhancedVideoRenderer.h"
#include "GraphClassSupport.h"
#include "GraphTestFilters.h"
#include "PreviewJobSupport.h"
#include "WindowsTick.h"

using Microsoft::WRL::ComPtr;
using previewjob::kSecond;

namespace {

// Opens preview jobs through CZUVOBE1PreviewPlayer and asks encoders for preview operations
// directly, then checks results, states and error lines. A player test writes a small media file,
// turns a job over it into text and passes that to OpenFile, which leaves the player with an
// encoder; the transport calls come next and Close comes last. In between, the tests look into
// graph 0, the writer, the source and the renderer wrappers through plain pointers that they
// neither release nor use after Close. Three tests build the encoder themselves, to reach refusals
// and failures that need no opened job.
class PreviewPlayerTest : public betest::ComTest {};

// The filters of graph 0 of the encoder by name.
std::vector<std::wstring> FilterNames(CFennorBatchEncoder* encoder)
{
    std::vector<std::wstring> names;
    // A null encoder, a missing graph and a failed enumeration give an empty list, just as a graph
    // without filters does. A test that expects an empty list must therefore know by other means
    // that the encoder exists.
    CFennorGraph* graph = encoder ? encoder->GetGraph(0) : nullptr;
    if (!graph)
        return names;
    ComPtr<IEnumFilters> filters;
    if (FAILED((*graph->GetFilterGraph2())->EnumFilters(filters.GetAddressOf())))
        return names;
    ComPtr<IBaseFilter> filter;
    // Next returns S_FALSE at the end, which ends the loop as a failure would.
    // ReleaseAndGetAddressOf drops the previous filter before the pointer is overwritten;
    // otherwise one reference would leak on each turn.
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        FILTER_INFO info{};
        filter->QueryFilterInfo(&info);
        // QueryFilterInfo adds a reference to the graph it returns. Without this release the graph
        // would outlive the encoder.
        if (info.pGraph)
            info.pGraph->Release();
        names.push_back(info.achName);
    }
    return names;
}

bool Holds(const std::vector<std::wstring>& names, const wchar_t* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A filter that refuses to leave the stopped state (a graph runs a stopped graph through pause).
class RefusingFilter : public graphtest::TestFilter {
public:
    RefusingFilter() : TestFilter(L"Refusing", {}) {}
    STDMETHODIMP Pause() override { return E_FAIL; }
    STDMETHODIMP Run(REFERENCE_TIME) override { return E_FAIL; }
};

}  // namespace

TEST_F(PreviewPlayerTest, APreviewThatDoesNotRunSaysSo)
{
    HRESULT hr = S_OK;
    // The second argument selects the mode: 1 makes a preview encoder, while with 0 the preview
    // operations return E_ACCESSDENIED, as the next test shows.
    CFennorBatchEncoder encoder(&hr, 1);
    ASSERT_EQ(S_OK, hr);
    ComPtr<IBaseFilter> refusing(new RefusingFilter());
    // The filter goes straight into graph 0, so PreviewRun has something to fail on without a job,
    // a source or renderers.
    ASSERT_EQ(S_OK, (*encoder.GetGraph(0)->GetFilterGraph2())->AddFilter(refusing.Get(), L"Refusing"));
    EXPECT_TRUE(FAILED(encoder.PreviewRun()));
    // A failed run must leave the encoder usable: stopping and resetting still succeed.
    EXPECT_EQ(S_OK, encoder.PreviewStop());
    EXPECT_EQ(S_OK, encoder.ResetRun());
}

TEST_F(PreviewPlayerTest, AConversionEncoderRefusesEveryPreviewOperation)
{
    HRESULT hr = S_OK;
    CFennorBatchEncoder encoder(&hr, 0);
    ASSERT_EQ(S_OK, hr);
    HRESULT created = S_OK;
    CZUVODSBCBaseAudioRenderer audio(L"Audio", &encoder, &created);
    CZUVODSBCEnhancedVideoRenderer video(L"Video", &encoder, &created);
    LONGLONG start = 0, stop = 0;
    EXPECT_EQ(E_ACCESSDENIED, encoder.SetPreviewRenderers(&audio, &video));
    // Two null renderers are the call that closes a preview in preview mode. Here they are refused
    // like the others, so the mode decides before the arguments do.
    EXPECT_EQ(E_ACCESSDENIED, encoder.SetPreviewRenderers(nullptr, nullptr));
    EXPECT_EQ(E_ACCESSDENIED, encoder.PreparePreview());
    EXPECT_EQ(E_ACCESSDENIED, encoder.PreviewRun());
    EXPECT_EQ(E_ACCESSDENIED, encoder.PreviewPause());
    EXPECT_EQ(E_ACCESSDENIED, encoder.PreviewStop());
    EXPECT_EQ(E_ACCESSDENIED, encoder.GetPreviewSegment(&start, &stop));
    EXPECT_EQ(nullptr, encoder.GetWriter()) << "nothing was built";
}

TEST_F(PreviewPlayerTest, APreviewEncoderWithoutItsOneJobBuildsNothing)
{
    HRESULT hr = S_OK;
    CFennorBatchEncoder encoder(&hr, 1);
    HRESULT created = S_OK;
    CZUVODSBCBaseAudioRenderer audio(L"Audio", &encoder, &created);
    EXPECT_EQ(E_FAIL, encoder.SetPreviewRenderers(&audio, nullptr)) << "no job queued";
    // The comma operator calls SetPreviewRenderers first and discards its result; the value
    // compared is that of PreparePreview, which now has no renderers to work with.
    EXPECT_EQ(E_INVALIDARG, (encoder.SetPreviewRenderers(nullptr, nullptr), encoder.PreparePreview()));
    EXPECT_EQ(S_OK, encoder.PreviewStop());
}

TEST_F(PreviewPlayerTest, TheGraphHoldsTheRenderersAndFollowsTheSegment)
{
    mediafiles::AviSpec spec;
    spec.frames = 75;
    spec.samplesPerSecond = 44100;
    spec.channels = 2;
    auto input = mediafiles::WriteAvi(spec);
    previewjob::JobSpec job;
    job.input = input->Path();
    // The segment starts at 1 s and not at 0, so that values counted from the start of the file
    // would show up: the duration must read 2 s - 1 s = 1 s, and the first position 0 instead of 1
    // s.
    job.start = kSecond;
    job.stop = 2 * kSecond;

    HRESULT hr = S_OK;
    CZUVOBE1PreviewPlayer player(&hr);
    ASSERT_EQ(S_OK, hr);
    EXPECT_TRUE(IsEqualGUID(GUID_ZUVOBE1PreviewPlayerEngine, *player.GetEngineType()));
    ASSERT_EQ(S_OK, player.OpenFile(previewjob::JobText(job).c_str()));
    CFennorBatchEncoder* encoder = player.GetEncoder();
    ASSERT_NE(nullptr, encoder);
    // GetWriter returns the base type, so the cast is also the check that a preview writer was
    // built and not one for a file.
    auto* writer = dynamic_cast<CZUVOBE1WriterPreview*>(encoder->GetWriter());
    ASSERT_NE(nullptr, writer);
    EXPECT_EQ(player.GetVideoRenderer(), writer->GetVideoRenderer());
    EXPECT_EQ(player.GetAudioRenderer(), writer->GetAudioRenderer());
    const auto names = FilterNames(encoder);
    EXPECT_TRUE(Holds(names, L"VideoRnd")) << "the video renderer";
    EXPECT_TRUE(Holds(names, L"AudioRnd")) << "the audio renderer";
    EXPECT_TRUE(player.GetVideoRenderer()->IsConnected());
    EXPECT_TRUE(player.GetAudioRenderer()->IsConnected());

    LONGLONG value = -1;
    EXPECT_EQ(S_OK, player.GetDuration(&value));
    EXPECT_EQ(kSecond, value) << "the segment's length";
    EXPECT_EQ(S_OK, player.GetPosition(&value));
    EXPECT_EQ(0, value) << "positions count from the segment's start";
    EXPECT_EQ(S_OK, player.SetPosition(kSecond / 2));
    EXPECT_EQ(S_OK, player.GetPosition(&value));
    // In DirectShow's units of 100 ns, 400000 is 40 ms: after the seek to 0.5 s a position from
    // 0.46 s to 0.54 s passes.
    EXPECT_NEAR(static_cast<double>(kSecond / 2), static_cast<double>(value), 400000.0);
    long state = 0;
    EXPECT_EQ(S_OK, player.GetState(&state));
    EXPECT_EQ(ZUVO_ENGINE_STOPPED, state);

    // The transport through the encoder: run, a second run, pause, stop.
    EXPECT_EQ(S_OK, player.Run());
    EXPECT_EQ(S_OK, player.Run()) << "running already";
    // Only success is asked for, because a graph still on its way to running answers
    // VFW_S_STATE_INTERMEDIATE, which is a success code too.
    EXPECT_TRUE(SUCCEEDED(player.GetState(&state)));
    EXPECT_EQ(ZUVO_ENGINE_RUNNING, state);
    const HRESULT paused = player.Pause();
    EXPECT_TRUE(paused == S_OK || paused == VFW_S_STATE_INTERMEDIATE) << std::hex << paused;
    EXPECT_EQ(S_OK, player.Stop());

    // The constant slots of the preview.
    double rate = 0;
    EXPECT_EQ(E_NOTIMPL, player.SetPlaySpeed(2.0));
    EXPECT_EQ(S_OK, player.GetPlaySpeed(&rate));
    EXPECT_EQ(1.0, rate);
    EXPECT_EQ(E_NOTIMPL, player.SelectSubpictureStream(1));
    EXPECT_EQ(E_NOTIMPL, player.OpenDVD(L"D:\\", 1));
    long count = 77;
    EXPECT_EQ(S_OK, player.GetAudioStreamCount(&count));
    EXPECT_EQ(77, count) << "nothing is written";
    BYTE pixel[4] = {};
    EXPECT_EQ(E_INVALIDARG, player.GetCurrentImage(pixel, 1, 1, -4)) << "a negative pitch";

    // The encoder's own close: its build goes before the player's wrappers, and graph 0 is new
    // and empty.
    EXPECT_EQ(S_OK, encoder->SetPreviewRenderers(nullptr, nullptr));
    EXPECT_EQ(nullptr, encoder->GetWriter());
    EXPECT_EQ(nullptr, encoder->GetSource());
    EXPECT_TRUE(FilterNames(encoder).empty());
    // The wrappers themselves still belong to the player and can be asked; only the renderer
    // filters inside them are gone.
    EXPECT_EQ(nullptr, player.GetVideoRenderer()->GetRendererFilter());
    EXPECT_EQ(nullptr, player.GetAudioRenderer()->GetRendererFilter());

    EXPECT_EQ(S_OK, player.Close());
    // The player gives up its encoder in Close, so the local encoder pointer must not be used from
    // here on.
    EXPECT_EQ(nullptr, player.GetEncoder());
    // The null pointer is reported ahead of the missing encoder: the same call with a valid
    // pointer returns E_ACCESSDENIED below.
    EXPECT_EQ(E_POINTER, player.GetPosition(nullptr));
    // Starting from 5 shows that a refused call still sets the position to 0.
    value = 5;
    EXPECT_EQ(E_ACCESSDENIED, player.GetPosition(&value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(E_ACCESSDENIED, player.Run());
    EXPECT_EQ(S_FALSE, player.SetVolume(-100)) << "no renderer";
}

TEST_F(PreviewPlayerTest, AnInputThatCannotServeTheJobTellsWhy)
{
    // A sound asked for a video stream: the source's own failure, not a missing source.
    mediafiles::WaveSpec spec;
    spec.milliseconds = 2000;
    auto input = mediafiles::WriteWave(spec);
    previewjob::JobSpec job;
    job.input = input->Path();
    CZUVOBE1PreviewPlayer player(nullptr);
    // The collector has to exist before OpenFile, whose error lines are examined afterwards.
    betest::ErrorLines lines;
    const HRESULT hr = player.OpenFile(previewjob::JobText(job).c_str());
    EXPECT_TRUE(FAILED(hr));
    // E_POINTER is the code that goes with the line about a missing source. Getting it here would
    // mean that a later step had replaced the source's own result.
    EXPECT_NE(E_POINTER, hr) << std::hex << hr;
    EXPECT_FALSE(lines.Has(E_POINTER, L"No source or no writer to connect")) << lines.Text();
}

TEST_F(PreviewPlayerTest, AFailedOpenLeavesAnEncoderThatCloseRemoves)
{
    CZUVOBE1PreviewPlayer player(nullptr);
    EXPECT_TRUE(FAILED(player.OpenFile(L"neither a job file nor a job document")));
    // The encoder is made before the text proves unusable and stays after the failure, while the
    // renderers do not exist yet. Close is thus needed after a failed open as well.
    EXPECT_NE(nullptr, player.GetEncoder());
    EXPECT_EQ(nullptr, player.GetAudioRenderer());
    // The missing renderer is noticed before the null pointer, so the answer is S_FALSE and not
    // E_POINTER.
    EXPECT_EQ(S_FALSE, player.GetVolume(nullptr));
    EXPECT_EQ(S_OK, player.Close());
    EXPECT_EQ(nullptr, player.GetEncoder());
}

TEST_F(PreviewPlayerTest, AnOpenThatCannotBuildThePreviewTellsWhy)
{
    // The first failure of the build, as its step gave it: the encoder's own graph, which the
    // platform refuses; the writer, which refuses an output name of one character.
    mediafiles::AviSpec spec;
    spec.frames = 50;
    auto input = mediafiles::WriteAvi(spec);
    // This code differs from E_INVALIDARG and E_POINTER, the other results in play here, so its
    // return from OpenFile shows that the refusal came through unchanged.
    const HRESULT refused = HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_QUOTA);
    struct Case {
        const char* name;
        bool refuseTheFirstGraph;
        const wchar_t* output;
        HRESULT result;
        // Null where the case expects no particular error line; the check for it is then skipped.
        const wchar_t* line;
    };
    const Case cases[] = {
        {"no graph for the encoder", true, L"C:\\zuvo-preview\\never-written.avi", refused, nullptr},
        {"no writer for the job", false, L"x", E_INVALIDARG, L"The output file name is too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        previewjob::JobSpec job;
        job.input = input->Path();
        std::unique_ptr<CFennorBEJobEntry> entry = previewjob::BuildJob(job);
        // The output name is replaced in the built entry before it is saved, because the player
        // receives the job as text only.
        entry->m_sFileName = c.output;
        std::string text;
        ASSERT_EQ(S_OK, SaveObjectToXmlText(text, entry.get()));
        // The encoder's graph is the first one an open makes; the media detector's come after.
        int graphs = 0;
        std::unique_ptr<graphclass::ReplacedGraphClass> replaced;
        if (c.refuseTheFirstGraph) {
            replaced = std::make_unique<graphclass::ReplacedGraphClass>(
                [&](IClassFactory* platform, REFIID riid, void** ppv) {
                    // The first request gets the refusal, and from the second on the platform's
                    // own class factory creates the graph.
                    return ++graphs == 1 ? refused : platform->CreateInstance(nullptr, riid, ppv);
                });
        }
        betest::ErrorLines lines;
        CZUVOBE1PreviewPlayer player(nullptr);
        EXPECT_EQ(c.result, player.OpenFile(previewjob::Wide(text).c_str())) << lines.Text();
        if (c.line) {
            EXPECT_TRUE(lines.Has(c.result, c.line)) << lines.Text();
        }
        // This line would report a consequence of the missing graph and not its cause, which the
        // caller is meant to get.
        EXPECT_FALSE(lines.Has(E_POINTER, L"No graph to preview on")) << lines.Text();
        EXPECT_EQ(S_OK, player.Close());
        replaced.reset();
    }
}

TEST_F(PreviewPlayerTest, RenderersHandedOverAgainResumeAPausedPreview)
{
    mediafiles::AviSpec spec;
    spec.frames = 75;
    spec.samplesPerSecond = 44100;
    spec.channels = 2;
    auto input = mediafiles::WriteAvi(spec);
    previewjob::JobSpec job;
    job.input = input->Path();
    CZUVOBE1PreviewPlayer player(nullptr);
    ASSERT_EQ(S_OK, player.OpenFile(previewjob::JobText(job).c_str()));
    CFennorBatchEncoder* encoder = player.GetEncoder();
    ASSERT_NE(nullptr, encoder);
    IMediaControl* control = *encoder->GetGraph(0)->GetMediaControl();
    auto stateOf = [control] {
        OAFilterState state = -1;
        // Waits at most 100 turns of 50 ms, about 5 s, for a transition to end. After that the
        // last state read is returned, settled or not.
        for (int turn = 0; turn < 100 && control->GetState(50, &state) == VFW_S_STATE_INTERMEDIATE; ++turn) {
        }
        return state;
    };
    ASSERT_EQ(S_OK, player.Run());
    const HRESULT paused = player.Pause();
    ASSERT_TRUE(paused == S_OK || paused == VFW_S_STATE_INTERMEDIATE) << std::hex << paused;
    ASSERT_EQ(State_Paused, stateOf());
    // Kept only to compare addresses: the same pointers after the call mean that writer and source
    // were not rebuilt.
    const CFennorBEBaseWriter* writer = encoder->GetWriter();
    const CFennorBEBaseSource* source = encoder->GetSource();

    // Paused: the graph runs on with what it holds; running: nothing happens.
    for (OAFilterState before : {State_Paused, State_Running}) {
        SCOPED_TRACE(before);
        EXPECT_EQ(S_OK, encoder->SetPreviewRenderers(player.GetAudioRenderer(), player.GetVideoRenderer()));
        EXPECT_EQ(State_Running, stateOf());
        EXPECT_EQ(writer, encoder->GetWriter()) << "nothing was built again";
        EXPECT_EQ(source, encoder->GetSource());
        EXPECT_TRUE(player.GetVideoRenderer()->IsConnected());
        EXPECT_TRUE(player.GetAudioRenderer()->IsConnected());
    }
    // Stopped: the preview is built anew, seeked to the segment's start and stopped.
    ASSERT_EQ(S_OK, player.Stop());
    // Writer and source are not compared after this call, because a rebuild replaces them.
    EXPECT_EQ(S_OK, encoder->SetPreviewRenderers(player.GetAudioRenderer(), player.GetVideoRenderer()));
    EXPECT_EQ(State_Stopped, stateOf());
    EXPECT_TRUE(player.GetVideoRenderer()->IsConnected());
    EXPECT_TRUE(player.GetAudioRenderer()->IsConnected());
    EXPECT_EQ(S_OK, player.Close());
}

TEST_F(PreviewPlayerTest, AStateQueryOfAStuckTransitionEndsInASecondWithWindowsTicks)
{
    // 100 questions of 10 ms: a graph in transition is waited for a second (some 1.6 s when each
    // question lasts a tick).
    mediafiles::AviSpec spec;
    spec.frames = 50;
    auto input = mediafiles::WriteAvi(spec);
    previewjob::JobSpec job;
    job.input = input->Path();
    CZUVOBE1PreviewPlayer player(nullptr);
    ASSERT_EQ(S_OK, player.OpenFile(previewjob::JobText(job).c_str()));
    CFennorBatchEncoder* encoder = player.GetEncoder();
    ASSERT_NE(nullptr, encoder);
    {
        // The inner block ends the stuck transition and the tick simulation before Close has to
        // stop the graph.
        windowstick::TickPauses ticks;
        windowstick::StuckTransition stuck(encoder->GetGraph(0)->GetMediaControl());
        long state = 0;
        HRESULT hr = E_FAIL;
        const DWORD took = windowstick::MillisecondsOf([&] { hr = player.GetState(&state); });
        EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, hr) << std::hex << hr;
        EXPECT_EQ(ZUVO_ENGINE_PAUSED, state) << "the state the graph is on its way to";
        // The nominal wait is 100 x 10 ms = 1000 ms. The window from 800 to 1399 ms leaves room
        // for a loaded machine, yet shuts out the roughly 1600 ms of a wait that counts questions
        // instead of time.
        EXPECT_GE(took, 800u) << "gave up before its time";
        EXPECT_LT(took, 1400u) << "the ticks stretched the wait";
    }
    EXPECT_EQ(S_OK, player.Close());
}
