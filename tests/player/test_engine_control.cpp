// Driving an opened medium: transport and state codes, positions, play speed, volume and
// balance, the current image, the window slots and the stream slots.
#include "EngineTestSupport.h"

#include <cstring>
#include <limits>

#include "dshow/FennorGraph.h"

namespace {

using namespace enginetest;

long StateOf(CZUVOEasyPlayer* engine)
{
    long state = 0;
    EXPECT_TRUE(SUCCEEDED(engine->GetState(&state)));
    return state;
}

TEST(EngineTransport, StatesFollowTheCommands)
{
    // With video and audio: the graph stops from every state, also after a seek.
    OpenedEngine opened(mediafiles::WriteAvi());
    ASSERT_EQ(S_OK, opened.openResult);
    CZUVOEasyPlayer* engine = opened.engine.get();
    EXPECT_EQ(E_POINTER, engine->GetState(nullptr));

    EXPECT_EQ(S_OK, engine->StopWhenReady());
    EXPECT_EQ(ZUVO_ENGINE_STOPPED, StateOf(engine));
    EXPECT_EQ(S_OK, engine->Pause());
    PumpMessages(300);
    EXPECT_EQ(ZUVO_ENGINE_PAUSED, StateOf(engine));

    // A seek while paused keeps the graph paused.
    EXPECT_EQ(S_OK, engine->SetPosition(2000000));
    PumpMessages(100);
    LONGLONG position = -1;
    EXPECT_EQ(S_OK, engine->GetPosition(&position));
    EXPECT_EQ(2000000, position);
    EXPECT_EQ(ZUVO_ENGINE_PAUSED, StateOf(engine));
    EXPECT_EQ(E_POINTER, engine->GetPosition(nullptr));

    // Running, a seek goes on running from the new position, and the graph then stops.
    EXPECT_EQ(S_OK, engine->Run());
    PumpMessages(200);
    EXPECT_EQ(S_OK, engine->SetPosition(1000000));
    EXPECT_EQ(ZUVO_ENGINE_RUNNING, StateOf(engine));
    PumpMessages(200);
    EXPECT_EQ(S_OK, engine->Stop());
    EXPECT_EQ(ZUVO_ENGINE_STOPPED, StateOf(engine));
    EXPECT_EQ(S_OK, engine->SetPosition(0));
    EXPECT_EQ(ZUVO_ENGINE_STOPPED, StateOf(engine)) << "a seek while stopped leaves the graph stopped";
}

TEST(EngineTransport, AudioRunsToTheEndAndStops)
{
    OpenedEngine opened(mediafiles::WriteWave());
    ASSERT_EQ(S_OK, opened.openResult);
    CZUVOEasyPlayer* engine = opened.engine.get();
    EXPECT_EQ(S_OK, engine->StopWhenReady());
    // Without a reference clock the graph runs through the file at once.
    ComPtr<IMediaFilter> timing;
    ASSERT_EQ(S_OK, (*engine->GetGraph(0)->GetFilterGraph2())->QueryInterface(IID_IMediaFilter,
                                                                                reinterpret_cast<void**>(timing.GetAddressOf())));
    ASSERT_EQ(S_OK, timing->SetSyncSource(nullptr));
    EXPECT_EQ(S_OK, engine->Run());
    EXPECT_EQ(S_OK, engine->Run());  // already running: nothing more to do
    EXPECT_EQ(ZUVO_ENGINE_RUNNING, StateOf(engine));
    IMediaEventEx* events = *engine->GetGraph(0)->GetMediaEventEx();
    ASSERT_NE(nullptr, events);
    long code = 0;
    EXPECT_EQ(S_OK, events->WaitForCompletion(5000, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    LONGLONG position = 0;
    EXPECT_EQ(S_OK, engine->GetPosition(&position));
    EXPECT_GT(position, 0);
    EXPECT_EQ(ZUVO_ENGINE_RUNNING, StateOf(engine));
    EXPECT_EQ(S_OK, engine->Pause());
    EXPECT_EQ(ZUVO_ENGINE_PAUSED, StateOf(engine));
    EXPECT_EQ(S_OK, engine->Stop());
    EXPECT_EQ(ZUVO_ENGINE_STOPPED, StateOf(engine));
}

TEST(EngineTransport, PlaySpeedRefusesTooLowRates)
{
    OpenedEngine opened(mediafiles::WriteAvi());
    ASSERT_EQ(S_OK, opened.openResult);
    CZUVOEasyPlayer* engine = opened.engine.get();

    const double refused[] = {0.00009, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()};
    for (double rate : refused) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(E_INVALIDARG, engine->SetPlaySpeed(rate));
    }
    double rate = 0;
    EXPECT_EQ(S_OK, engine->GetPlaySpeed(&rate));
    EXPECT_EQ(1.0, rate);
    EXPECT_EQ(E_POINTER, engine->GetPlaySpeed(nullptr));

    // Slower than normal: either the graph plays at the rate, or it stays at 1.0 while the
    // audio chain keeps the requested ratio.
    const double accepted[] = {0.5, 1.0, 0.0001};
    for (double requested : accepted) {
        SCOPED_TRACE(requested);
        const HRESULT hr = engine->SetPlaySpeed(requested);
        ASSERT_TRUE(hr == S_OK || hr == S_FALSE) << std::hex << hr;
        EXPECT_EQ(S_OK, engine->GetPlaySpeed(&rate));
        // Wine's graph accepts every rate and always reports 1.0.
        EXPECT_TRUE(rate == requested || rate == 1.0) << rate;
        EXPECT_EQ(requested, engine->AudioRenderer().GetRatio());
    }
}

TEST(EngineAudio, VolumeAndBalanceReachTheRenderer)
{
    OpenedEngine opened(mediafiles::WriteAvi());
    ASSERT_EQ(S_OK, opened.openResult);
    CZUVOEasyPlayer* engine = opened.engine.get();
    const long volumes[] = {-1000, 0, -10000};
    for (long volume : volumes) {
        EXPECT_EQ(S_OK, engine->SetVolume(volume));
        long read = 1;
        EXPECT_EQ(S_OK, engine->GetVolume(&read));
        EXPECT_EQ(volume, read);
    }
    const long balances[] = {-2500, 0, 10000};
    for (long balance : balances) {
        EXPECT_EQ(S_OK, engine->SetBalance(balance));
        long read = 1;
        EXPECT_EQ(S_OK, engine->GetBalance(&read));
        EXPECT_EQ(balance, read);
    }
}

// Whether the copied image holds the known frame: the B, G and R bytes of every pixel, rows from
// top to bottom. Wine's VMR-9 hands its rows top-down under a bottom-up header, so its copy comes
// out upside down: either orientation of the very frame counts.
bool HoldsFrame(const std::vector<BYTE>& image, long stride, const mediafiles::AviSpec& spec, int frame)
{
    const std::vector<uint8_t> file = mediafiles::AviVideoFrame(spec, frame);
    const uint32_t fileRow = mediafiles::AviVideoRowBytes(spec);
    const int pixelBytes = spec.bitsPerPixel / 8;
    for (bool upsideDown : {false, true}) {
        bool same = true;
        for (int row = 0; row < spec.height && same; ++row) {
            const int fromBottom = upsideDown ? row : spec.height - 1 - row;
            for (int x = 0; x < spec.width && same; ++x) {
                for (int c = 0; c < 3; ++c)
                    same = same && image[row * stride + x * 4 + c] == file[fromBottom * fileRow + x * pixelBytes + c];
            }
        }
        if (same)
            return true;
    }
    return false;
}

TEST(EngineVideo, CurrentImageOfAPausedPicture)
{
    // A video-only RGB32 file reaches the renderer as it is, so the image is the frame itself.
    mediafiles::AviSpec spec;
    spec.audio = false;
    spec.bitsPerPixel = 32;
    OpenedEngine opened(mediafiles::WriteAvi(spec));
    ASSERT_EQ(S_OK, opened.openResult);
    CZUVOEasyPlayer* engine = opened.engine.get();
    ASSERT_EQ(S_OK, engine->Pause());
    StateOf(engine);
    PumpMessages(300);

    IBasicVideo2* video = nullptr;
    EXPECT_EQ(S_OK, engine->GetBasicVideo(&video));
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(S_OK, engine->GetBasicVideo(&video));  // the held one is released first
    video->Release();
    EXPECT_EQ(E_POINTER, engine->GetBasicVideo(nullptr));

    long size = 0, width = 0, height = 0, ax = 0, ay = 0, bits = -1;
    EXPECT_EQ(E_POINTER, engine->GetCurrentImageInfo(&size, nullptr, &height, &ax, &ay, &bits));
    ASSERT_EQ(S_OK, engine->GetCurrentImageInfo(&size, &width, &height, &ax, &ay, &bits));
    EXPECT_EQ(spec.width, width);
    EXPECT_EQ(spec.height, height);
    EXPECT_EQ(32, bits) << "from size " << size;
    EXPECT_EQ(static_cast<long>(sizeof(BITMAPINFOHEADER)) + spec.width * spec.height * 4, size);
    EXPECT_TRUE(ax > 0 && ay > 0);
    EXPECT_EQ(S_OK, engine->GetCurrentImageInfo(&size, &width, &height, &ax, &ay, nullptr));

    EXPECT_EQ(E_POINTER, engine->GetCurrentImage(nullptr, width, height, width * 4));
    // A stride wider than the rows: each row lands at its stride, the gaps stay untouched, and
    // nothing is written past rows x stride.
    const long rowBytes = width * 4;
    const long stride = rowBytes + 16;
    std::vector<BYTE> buffer(static_cast<size_t>(stride) * (height + 1), 0xcd);
    ASSERT_EQ(S_OK, engine->GetCurrentImage(buffer.data(), width, height, stride));
    EXPECT_TRUE(HoldsFrame(buffer, stride, spec, 0));
    for (long row = 0; row < height; ++row) {
        for (long i = rowBytes; i < stride; ++i)
            ASSERT_EQ(0xcd, buffer[row * stride + i]) << "row " << row;
    }
    for (size_t i = static_cast<size_t>(height) * stride; i < buffer.size(); ++i)
        ASSERT_EQ(0xcd, buffer[i]) << "byte " << i;
    EXPECT_EQ(E_INVALIDARG, engine->GetCurrentImage(buffer.data(), width, height, -stride));

    // A paused seek shows the frame at the new position.
    ASSERT_EQ(S_OK, engine->SetPosition(4 * 400000));
    StateOf(engine);
    PumpMessages(300);
    ASSERT_EQ(S_OK, engine->GetCurrentImage(buffer.data(), width, height, stride));
    EXPECT_TRUE(HoldsFrame(buffer, stride, spec, 4));
}

TEST(EngineVideo, WindowSlots)
{
    OpenedEngine opened(mediafiles::WriteAvi());
    ASSERT_EQ(S_OK, opened.openResult);
    CZUVOEasyPlayer* engine = opened.engine.get();
    BOOL full = TRUE;
    EXPECT_EQ(S_OK, engine->IsFullScreen(&full));
    EXPECT_FALSE(full);
    EXPECT_EQ(E_POINTER, engine->IsFullScreen(nullptr));
    const long size[2] = {320, 240};
    EXPECT_EQ(S_OK, engine->CorrectAspectRatio(size));
    EXPECT_EQ(S_OK, engine->SetPreviewOptions(opened.host.Handle(), 0, 10, 10, 200, 150));
    EXPECT_EQ(E_POINTER, engine->GetVideoWindowHandle(nullptr));
}

TEST(EngineStreams, SingleStreamMediumHasNothingToSwitch)
{
    OpenedEngine opened(mediafiles::WriteAvi());
    ASSERT_EQ(S_OK, opened.openResult);
    CZUVOEasyPlayer* engine = opened.engine.get();
    EXPECT_EQ(E_INVALIDARG, engine->SelectAudioStream(-1));
    EXPECT_EQ(E_INVALIDARG, engine->SelectSubpictureStream(-5));
    EXPECT_EQ(S_FALSE, engine->SelectAudioStream(1000));
    EXPECT_EQ(S_FALSE, engine->SelectAudioStream(0));
    EXPECT_EQ(S_FALSE, engine->SelectSubpictureStream(1000));
    // The stream records: what the splitter's pin reports, or a failure.
    EXPECT_EQ(E_POINTER, engine->GetAudioStreamInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr));
    long id = -1, language = -1, type = -1, channels = -1, reserved = -1;
    ASSERT_EQ(S_OK, engine->GetAudioStreamInfo(0, &id, &language, &type, &channels, &reserved));
    EXPECT_EQ(1000, id) << "the index form of the select operations";
    EXPECT_EQ(0, language);
    EXPECT_EQ(WAVE_FORMAT_PCM, type);
    EXPECT_EQ(1, channels);
    EXPECT_EQ(0, reserved);
    EXPECT_EQ(E_INVALIDARG, engine->GetAudioStreamInfo(1, &id, &language, &type, &channels, &reserved));
    EXPECT_EQ(E_INVALIDARG, engine->GetAudioStreamInfo(-1, &id, &language, &type, &channels, &reserved));
    EXPECT_EQ(E_INVALIDARG, engine->GetSubpictureStreamInfo(0, &id, &language, &type, &channels, &reserved));
    EXPECT_TRUE(engine->AudioRenderer().IsConnected());
}

}  // namespace
