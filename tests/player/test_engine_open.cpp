// Opening media files in the playback engine: the graph it builds for generated AVI and WAVE
// files, the renderer wrappers it connects, and the failures of bad paths and small windows.
#include "EngineTestSupport.h"

#include "player/ZUVOMediaPlayer2Impl2.h"

namespace {

using namespace enginetest;

TEST(EngineConstruction, ReportsItsTypeAndNeedsAMediumForDuration)
{
    ComScope com;
    EnginePtr engine = MakeEngine();
    const GUID* type = engine->GetEngineType();
    ASSERT_NE(nullptr, type);
    EXPECT_TRUE(IsEqualGUID(GUID_ZUVOEasyPlayerEngine, *type));
    EXPECT_EQ(E_NOTIMPL, engine->ReservedSlot14(0));

    LONGLONG duration = 7;
    EXPECT_EQ(E_POINTER, engine->GetDuration(&duration));
    EXPECT_EQ(E_POINTER, engine->GetDuration(nullptr));
    long count = 0;
    EXPECT_EQ(E_ACCESSDENIED, engine->GetAudioStreamCount(&count));
    EXPECT_EQ(E_ACCESSDENIED, engine->GetSubpictureStreamCount(&count));
    EXPECT_EQ(E_POINTER, engine->GetAudioStreamCount(nullptr));

    EXPECT_EQ(S_OK, engine->Close());
    EXPECT_EQ(type, engine->GetEngineType());
}

TEST(EngineConstruction, PlayerFactoryHandsOutAWorkingEngine)
{
    ComScope com;
    HRESULT hr = E_FAIL;
    ZUVOEnginePtr engine = CreatePlaybackEngine(&hr);
    ASSERT_EQ(S_OK, hr);
    ASSERT_TRUE(engine);
    EXPECT_TRUE(IsEqualGUID(GUID_ZUVOEasyPlayerEngine, *engine->GetEngineType()));
    long state = 0;
    EXPECT_EQ(S_OK, engine->GetState(&state));
    EXPECT_EQ(ZUVO_ENGINE_STOPPED, state);
}

TEST(EngineOpen, AviConnectsVideoAndAudioWithoutDecoders)
{
    LogRecorder log;
    OpenedEngine opened(mediafiles::WriteAvi());
    CZUVOEasyPlayer* engine = opened.engine.get();
    ASSERT_EQ(S_OK, opened.openResult);
    EXPECT_TRUE(engine->VideoRenderer().IsConnected());
    EXPECT_TRUE(engine->AudioRenderer().IsConnected());
    EXPECT_NE(nullptr, engine->GetSourceFilter());
    EXPECT_NE(nullptr, engine->GetSplitterFilter());
    EXPECT_EQ(nullptr, engine->GetParentSplitterFilter());
    // RGB24 and PCM need no decoder.
    EXPECT_EQ(nullptr, engine->GetVideoDecoderFilter());
    EXPECT_EQ(nullptr, engine->GetAudioDecoderFilter());
    EXPECT_FALSE(engine->IsNoVideo());

    LONGLONG duration = 0;
    ASSERT_EQ(S_OK, engine->GetDuration(&duration));
    EXPECT_EQ(4000000, duration);  // 10 frames at 25 per second

    long count = -1;
    EXPECT_EQ(S_OK, engine->GetAudioStreamCount(&count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(S_OK, engine->GetSubpictureStreamCount(&count));
    EXPECT_EQ(0, count);
    EXPECT_FALSE(log.Contains(L"stream can't be played"));

    HWND video = reinterpret_cast<HWND>(1);
    EXPECT_EQ(S_OK, engine->GetVideoWindowHandle(&video));
    EXPECT_NE(nullptr, video);
    EXPECT_EQ(opened.host.Handle(), GetParent(video));

    // Close forgets the medium and stops the graph; duration needs a medium again.
    EXPECT_EQ(S_OK, engine->Close());
    EXPECT_EQ(nullptr, engine->GetSplitterFilter());
    EXPECT_FALSE(engine->VideoRenderer().IsConnected());
    EXPECT_FALSE(engine->AudioRenderer().IsConnected());
    EXPECT_EQ(E_POINTER, engine->GetDuration(&duration));
    EXPECT_EQ(S_OK, engine->GetAudioStreamCount(&count) == E_ACCESSDENIED ? S_OK : E_FAIL);
}

TEST(EngineOpen, WaveOpensAudioOnlyAndDropsTheVideoRenderer)
{
    LogRecorder log;
    mediafiles::WaveSpec spec;
    spec.milliseconds = 500;
    OpenedEngine opened(mediafiles::WriteWave(spec));
    CZUVOEasyPlayer* engine = opened.engine.get();
    ASSERT_EQ(S_OK, opened.openResult);
    EXPECT_TRUE(engine->AudioRenderer().IsConnected());
    EXPECT_FALSE(engine->VideoRenderer().IsConnected());
    EXPECT_EQ(nullptr, engine->VideoRenderer().GetRendererFilter());
    EXPECT_TRUE(log.Contains(L"Video stream can't be played, remove video renderer..."));

    LONGLONG duration = 0;
    ASSERT_EQ(S_OK, engine->GetDuration(&duration));
    EXPECT_EQ(5000000, duration);

    // No video renderer: the image slots fail, nothing is written out of bounds.
    long size = 0, width = 0, height = 0, ax = 0, ay = 0, bits = 0;
    EXPECT_TRUE(FAILED(engine->GetCurrentImageInfo(&size, &width, &height, &ax, &ay, &bits)));
    // The preview window given again stands for a renderer that would stay unconnected: still no
    // picture, and no renderer is made for it.
    EXPECT_EQ(S_OK, engine->SetPreviewOptions(opened.host.Handle(), 0, 0, 0, 320, 240));
    EXPECT_EQ(nullptr, engine->VideoRenderer().GetRendererFilter());
    EXPECT_EQ(VFW_E_NOT_CONNECTED, engine->GetCurrentImageInfo(&size, &width, &height, &ax, &ay, &bits));
    BYTE pixel[4] = {};
    EXPECT_EQ(VFW_E_NOT_CONNECTED, engine->GetCurrentImage(pixel, 1, 1, 4));

    // Full screen answers from that renderer: it is made then, in the paused graph's state, and the
    // graph goes on as before.
    ASSERT_EQ(S_OK, engine->Pause());
    long state = 0;
    EXPECT_EQ(S_OK, engine->GetState(&state));
    EXPECT_EQ(E_NOINTERFACE, engine->SetFullScreen(TRUE, opened.host.Handle()))
        << "Wine's Video Renderer, which the engine prefers there, has no monitor configuration";
    EXPECT_NE(nullptr, engine->VideoRenderer().GetRendererFilter());
    EXPECT_FALSE(engine->VideoRenderer().IsConnected());
    EXPECT_EQ(S_OK, engine->GetState(&state));
    EXPECT_EQ(ZUVO_ENGINE_PAUSED, state);
    EXPECT_EQ(S_OK, engine->Run());
    EXPECT_EQ(S_OK, engine->GetState(&state));
    EXPECT_EQ(ZUVO_ENGINE_RUNNING, state);
    EXPECT_EQ(S_OK, engine->Stop());
}

TEST(EngineOpen, SmallWindowConnectsNoVideo)
{
    struct Case {
        bool audio;
        long width;
        long height;
        HRESULT expected;
    };
    const Case cases[] = {
        {true, 23, 100, S_OK},           // audio plays, video is left out
        {true, 100, 23, S_OK},
        {false, 23, 100, E_INVALIDARG},  // nothing playable is left
        {false, 24, 24, S_OK},           // the smallest window that shows video
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "audio " << c.audio << " window " << c.width << "x" << c.height);
        mediafiles::AviSpec spec;
        spec.audio = c.audio;
        OpenedEngine opened(mediafiles::WriteAvi(spec), c.width, c.height);
        EXPECT_EQ(c.expected, opened.openResult);
        const bool small = c.width < 24 || c.height < 24;
        EXPECT_EQ(small, opened.engine->IsNoVideo());
        EXPECT_EQ(!small, opened.engine->VideoRenderer().IsConnected());
        EXPECT_EQ(c.audio, opened.engine->AudioRenderer().IsConnected());
    }
}

TEST(EngineOpen, BadPathsFail)
{
    ComScope com;
    {
        EnginePtr engine = MakeEngine();
        EXPECT_EQ(E_INVALIDARG, engine->OpenFile(nullptr));
    }
    {
        EnginePtr engine = MakeEngine();
        const HRESULT hr = engine->OpenFile(L"C:\\no such folder\\missing.avi");
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_FALSE(engine->AudioRenderer().IsConnected());
        EXPECT_FALSE(engine->VideoRenderer().IsConnected());
        EXPECT_EQ(S_OK, engine->Close());
    }
    {
        // A file whose content no splitter takes.
        std::vector<uint8_t> junk(4096, 0x5a);
        mediafiles::TempMediaFile file(junk, L".avi");
        ASSERT_TRUE(file.Valid());
        EnginePtr engine = MakeEngine();
        EXPECT_TRUE(FAILED(engine->OpenFile(file.Path().c_str())));
        EXPECT_EQ(S_OK, engine->Close());
    }
}

}  // namespace
