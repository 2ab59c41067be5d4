// The audio renderer wrapper in Wine graphs: a generated WAVE file through Wine's parser into
// the DirectSound renderer, volume and balance, and the play-speed chain through the stand-in
// audio transform while the graph runs.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include "RendererTestSupport.h"
#include "dshow/ZUVODSBCBaseAudioRenderer.h"
#include "dshow/ZUVODSBCFilterHelpers.h"

using namespace renderertest;

namespace {

class AudioRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, root.Result());
        mediafiles::WaveSpec spec;
        spec.samplesPerSecond = 22050;
        spec.milliseconds = 5000;
        media = mediafiles::WriteWave(spec);
        ASSERT_TRUE(media->Valid());
        decoded = ParsedOutput(root.FilterGraph(), media->Path(), kWaveParser);
        ASSERT_TRUE(decoded);
    }

    OAFilterState State()
    {
        OAFilterState state = -1;
        (*root.Graph()->GetMediaControl())->GetState(1000, &state);
        return state;
    }

    // The sample rate the renderer's input is connected with.
    DWORD RendererRate(CZUVODSBCBaseAudioRenderer& audio)
    {
        ComPtr<IPin> input = FirstInput(audio.GetRendererFilter());
        AM_MEDIA_TYPE type{};
        if (!input || FAILED(input->ConnectionMediaType(&type)))
            return 0;
        DWORD rate = type.cbFormat >= sizeof(WAVEFORMAT) ? reinterpret_cast<WAVEFORMAT*>(type.pbFormat)->nSamplesPerSec : 0;
        FreeMediaType(type);
        return rate;
    }

    ComScope com;
    TestRoot root;
    std::unique_ptr<mediafiles::TempMediaFile> media;
    ComPtr<IPin> decoded;
};

TEST(PlaySpeedRate, EightyThousandOverTheRatioMadeEven)
{
    const struct {
        double ratio;
        DWORD rate;
    } cases[] = {{2.0, 40000}, {1.5, 53332}, {1.25, 64000}, {3.0, 26666}, {0.0, 0}, {-1.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.rate, ZUVOPlaySpeedSampleRate(c.ratio)) << c.ratio;
}

TEST_F(AudioRendererTest, ConnectsTheDecoderToTheRendererAlone)
{
    HRESULT hr = E_FAIL;
    CZUVODSBCBaseAudioRenderer audio(L"BaseAudioRenderer", &root, &hr);
    ASSERT_EQ(S_OK, hr);
    EXPECT_FALSE(audio.IsConnected());
    EXPECT_EQ(S_FALSE, audio.SetRatio(2.0));

    IPin* pin = decoded.Get();
    ASSERT_EQ(S_OK, audio.Connect(&pin));
    EXPECT_TRUE(audio.IsConnected());
    EXPECT_EQ(CLSID_ZUVODSoundRenderer, audio.GetRendererClsid());
    EXPECT_EQ(audio.GetRendererFilter(), FilterNamed(root.FilterGraph(), L"AudioRnd").Get());
    EXPECT_FALSE(FilterNamed(root.FilterGraph(), L"AudioTransform"));
    EXPECT_EQ(decoded.Get(), PeerOf(FirstInput(audio.GetRendererFilter()).Get()).Get());
    // Connecting the same pin again only reconnects it.
    ASSERT_EQ(S_OK, audio.Connect(&pin));
    EXPECT_EQ(3, CountFilters(root.FilterGraph()));

    // Volume and balance go through the graph.
    long value = 1;
    EXPECT_EQ(E_POINTER, audio.GetVolume(nullptr));
    EXPECT_EQ(E_POINTER, audio.GetBalance(nullptr));
    ASSERT_EQ(S_OK, audio.SetVolume(-1500));
    ASSERT_EQ(S_OK, audio.GetVolume(&value));
    EXPECT_EQ(-1500, value);
    ASSERT_EQ(S_OK, audio.SetBalance(2000));
    ASSERT_EQ(S_OK, audio.GetBalance(&value));
    EXPECT_EQ(2000, value);

    ASSERT_EQ(S_OK, audio.ReleaseRenderer(false));
    EXPECT_FALSE(FilterNamed(root.FilterGraph(), L"AudioRnd"));
    EXPECT_EQ(2, CountFilters(root.FilterGraph()));
}

TEST_F(AudioRendererTest, PlaySpeedRebuildsTheChainWhileRunning)
{
    UseSiblings(true);
    HRESULT hr = E_FAIL;
    CZUVODSBCBaseAudioRenderer audio(L"BaseAudioRenderer", &root, &hr);
    IPin* pin = decoded.Get();
    ASSERT_EQ(S_OK, audio.Connect(&pin));
    IMediaControl* control = *root.Graph()->GetMediaControl();
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_EQ(State_Running, State());

    // A rebuild answers the code of restoring the state: Run may still be on its way (S_FALSE).
    ASSERT_TRUE(SUCCEEDED(audio.SetRatio(2.0)));
    EXPECT_EQ(State_Running, State());
    ComPtr<IBaseFilter> transform = FilterNamed(root.FilterGraph(), L"AudioTransform");
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform.Get(), audio.GetTransformFilter());
    EXPECT_EQ(decoded.Get(), PeerOf(FirstInput(transform.Get()).Get()).Get());
    EXPECT_EQ(40000u, RendererRate(audio));

    // The same ratio changes nothing and leaves the graph running.
    EXPECT_EQ(S_FALSE, audio.SetRatio(2.0));
    EXPECT_EQ(State_Running, State());
    EXPECT_EQ(transform.Get(), audio.GetTransformFilter());

    // Back to normal speed: the transform goes, the decoder feeds the renderer again.
    ASSERT_TRUE(SUCCEEDED(audio.SetRatio(1.0)));
    EXPECT_EQ(State_Running, State());
    EXPECT_EQ(nullptr, audio.GetTransformFilter());
    EXPECT_FALSE(FilterNamed(root.FilterGraph(), L"AudioTransform"));
    EXPECT_EQ(ZUVO_FILTER_IN_NO_GRAPH, IsFilterInGraph(root.FilterGraph(), transform.Get()));
    EXPECT_EQ(decoded.Get(), PeerOf(FirstInput(audio.GetRendererFilter()).Get()).Get());
    EXPECT_EQ(22050u, RendererRate(audio));

    // A paused graph comes back paused.
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    ASSERT_TRUE(SUCCEEDED(audio.SetRatio(1.5)));
    EXPECT_EQ(State_Paused, State());
    EXPECT_EQ(53332u, RendererRate(audio));

    // Below normal speed there is never "no change": on a stopped graph both calls rebuild.
    control->Stop();
    EXPECT_EQ(S_OK, audio.SetRatio(0.5));
    EXPECT_EQ(S_OK, audio.SetRatio(0.5));
    EXPECT_EQ(State_Stopped, State());
    EXPECT_TRUE(audio.IsConnected());
    EXPECT_EQ(nullptr, audio.GetTransformFilter());

    // A chain with the transform can be connected again as it stands.
    ASSERT_EQ(S_OK, audio.SetRatio(2.0));
    ASSERT_EQ(S_OK, audio.Connect(&pin));
    EXPECT_EQ(40000u, RendererRate(audio));
    EXPECT_EQ(4, CountFilters(root.FilterGraph()));
}

// Without the transform module the chain stays as it was: the decoder connected to the renderer
// directly, the ratio kept, and the graph back in the state it had.
TEST_F(AudioRendererTest, MissingTransformKeepsTheDirectChain)
{
    UseSiblings(false);
    HRESULT hr = E_FAIL;
    CZUVODSBCBaseAudioRenderer audio(L"BaseAudioRenderer", &root, &hr);
    IPin* pin = decoded.Get();
    ASSERT_EQ(S_OK, audio.Connect(&pin));
    IMediaControl* control = *root.Graph()->GetMediaControl();
    ASSERT_TRUE(SUCCEEDED(control->Run()));

    EXPECT_TRUE(SUCCEEDED(audio.SetRatio(2.0)));
    EXPECT_EQ(State_Running, State());
    EXPECT_EQ(2.0, audio.GetRatio());
    EXPECT_EQ(nullptr, audio.GetTransformFilter());
    EXPECT_FALSE(FilterNamed(root.FilterGraph(), L"AudioTransform"));
    EXPECT_TRUE(audio.IsConnected());
    control->Stop();
}

TEST(AudioRendererWithoutGraph, AnswersWithoutTouchingAnything)
{
    ComScope com;
    TestRoot bare(false);
    HRESULT hr = E_FAIL;
    CZUVODSBCBaseAudioRenderer audio(L"BaseAudioRenderer", &bare, &hr);
    ASSERT_EQ(S_OK, hr);
    long value = 0;
    EXPECT_EQ(E_FAIL, audio.GetVolume(&value));
    EXPECT_EQ(E_FAIL, audio.SetVolume(0));
    EXPECT_EQ(E_FAIL, audio.GetBalance(&value));
    EXPECT_EQ(E_FAIL, audio.SetBalance(0));
    EXPECT_EQ(E_POINTER, audio.Reinit());
    IPin* none = nullptr;
    EXPECT_EQ(E_POINTER, audio.Connect(&none));
    EXPECT_EQ(S_OK, audio.RemoveFilters());
}

} // namespace
