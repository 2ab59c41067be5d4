// The stream requests: what a source is asked to deliver for each video, audio and subpicture
// destination stream, from the codec settings and the job's file format settings.
#include "EncoderTestSupport.h"

#include <dvdmedia.h>
#include <mmreg.h>
#include <uuids.h>

#include <functional>

#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"
#include "settings/video/ZUVOx2PropertyAVCProfile.h"

namespace {

using namespace betest;

// All bits set, 4294967295 as an unsigned number. The MPEG-1 row expects it in both aspect fields
// in place of a ratio.
constexpr DWORD kSquarePixel = static_cast<DWORD>(-1);

// Requests pile up in the encoder's own list from call to call, so a test that makes several calls
// clears the list between them or checks at the end that it stayed empty.
class StreamRequests : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        HRESULT hr = E_FAIL;
        // The result starts as a failure, so a constructor that never writes it stops at the
        // assertion below, and the test body does not run.
        m_encoder = std::make_unique<CFennorBatchEncoder>(&hr, 0);
        ASSERT_EQ(S_OK, hr);
        m_job = MakeJob(L"C:\\in.avi");
    }

    // The one request the call made, or null.
    const StreamRequest* OnlyRequest() const
    {
        // This function returns a value, so it can't use the ASSERT macros, which return void. It
        // records the failure and hands back null; ExpectPassThrough and the loops assert on the
        // pointer before they read it.
        const StreamRequestList& requests = m_encoder->GetStreamRequests();
        EXPECT_EQ(1u, requests.GetCount());
        return requests.GetCount() == 1 ? requests.GetAt(0) : nullptr;
    }
    void ClearRequests() { m_encoder->ResetRun(); }

    // Members are destroyed in reverse order: the job goes first, then the encoder, and the error
    // lines last, so they outlive the encoder.
    ErrorLines m_errors;
    std::unique_ptr<CFennorBatchEncoder> m_encoder;
    std::unique_ptr<CFennorBEJobEntry> m_job;
};

// A pass-through request names a kind of stream but no media type, and both picture modes hold the
// no-mode value. An ASSERT here returns from this helper alone; the calling test goes on.
void ExpectPassThrough(const StreamRequest* request, const GUID& kind)
{
    ASSERT_NE(nullptr, request);
    EXPECT_TRUE(IsEqualGUID(kind, request->kind));
    EXPECT_EQ(1, request->bNoMediaType);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, request->mediaType.majortype));
    EXPECT_EQ(kStreamRequestNoMode, request->lResizeMode);
    EXPECT_EQ(kStreamRequestNoMode, request->lImageEnhanceMode);
}

// The size fields are reached through the concrete class, not through CPSDOM, so the template
// makes one setter per codec class. dynamic_cast gives null for a null pointer or another class,
// and the assertion stops before any write.
template <class Codec>
void SetVideoSize(CPSDOM* codec, int width, int height)
{
    auto* settings = dynamic_cast<Codec*>(codec);
    ASSERT_NE(nullptr, settings);
    settings->iResize_width.value = width;
    settings->iResize_height.value = height;
}

using SizeSetter = void (*)(CPSDOM*, int, int);

struct VideoCodec {
    const char* className;
    SizeSetter setSize;
};

const VideoCodec kZUVO{"CFennorBECmVideoSettingZUVO", &SetVideoSize<CFennorBECmVideoSettingZUVO>};
const VideoCodec kWMV{"CFennorBECmVideoSettingWMV", &SetVideoSize<CFennorBECmVideoSettingWMV>};
const VideoCodec kMJPEG{"CFennorBECmVideoSettingMJPEG", &SetVideoSize<CFennorBECmVideoSettingMJPEG>};
const VideoCodec kAVC{"ZUVOx2PropertyAVCProfile", &SetVideoSize<ZUVOx2PropertyAVCProfile>};
const VideoCodec kFLV{"CFennorBECmVideoSettingFLV", &SetVideoSize<CFennorBECmVideoSettingFLV>};
const VideoCodec kMPEG1{"CFennorBECmVideoSettingMPEG1", &SetVideoSize<CFennorBECmVideoSettingMPEG1>};
const VideoCodec kMPEG2{"CFennorBECmVideoSettingMPEG2", &SetVideoSize<CFennorBECmVideoSettingMPEG2>};

// The argument is a position in the codec's list of aspect ratios, not a ratio. In the rows below
// 2 comes out as 16:9, 3 as 221:100, and 9, which matches no entry, as 0:0.
void ChooseMpeg2Aspect(CPSDOM* codec, DWORD index)
{
    auto* mpeg2 = dynamic_cast<CFennorBECmVideoSettingMPEG2*>(codec);
    ASSERT_NE(nullptr, mpeg2);
    mpeg2->eDisplayAspectRatio.dwUserChoice = index;
}

}  // namespace

TEST_F(StreamRequests, VideoRequestsAreYV12AtTheCodecsSize)
{
    struct Case {
        const char* name;
        const VideoCodec* codec;  // null: the stream has no settings
        std::function<void(CFennorBECmVideoSettings&, CPSDOM* codec, CFennorBECmFileFormatSettings&)> setup;
        HRESULT result;
        bool passThrough;
        LONG width, height;
        DWORD aspectX, aspectY;
        // In units of 100 nanoseconds, so 10,000,000 divided by the frame rate: 25 gives 400000,
        // 29.97 gives 333667 and 120 gives 83333. Zero means that the request fixes no rate.
        REFERENCE_TIME timePerFrame;
    };
    auto none = [](CFennorBECmVideoSettings&, CPSDOM*, CFennorBECmFileFormatSettings&) {};
    auto rate = [](bool change, double fps) {
        return [=](CFennorBECmVideoSettings&, CPSDOM*, CFennorBECmFileFormatSettings& format) {
            format.bChangeFrameRate.value = change;
            format.dFrameRate.value = fps;
        };
    };
    auto aspect = [](DWORD index) {
        return [=](CFennorBECmVideoSettings&, CPSDOM* codec, CFennorBECmFileFormatSettings&) {
            ChooseMpeg2Aspect(codec, index);
        };
    };
    // The rate rows mark the limits: 120 is taken, while 120.1 and 0.1 are outside and leave the
    // frame time at zero, yet the request is still made with S_OK. A rate with the change flag off
    // counts for nothing either.
    const Case cases[] = {
        {"no settings: the input's own stream", nullptr, none, S_OK, true},
        {"direct stream: the input's own stream", &kMJPEG,
         [](CFennorBECmVideoSettings& chooser, CPSDOM*, CFennorBECmFileFormatSettings&) {
             chooser.bDirectStream.value = true;
         },
         S_OK, true},
        {"system MPEG-4", &kZUVO, none, S_OK, false, 320, 240, 1, 1, 0},
        {"Windows Media", &kWMV, none, S_OK, false, 640, 480, 1, 1, 0},
        {"Motion JPEG", &kMJPEG, none, S_OK, false, 352, 288, 1, 1, 0},
        {"H.264", &kAVC, none, S_OK, false, 1280, 720, 1, 1, 0},
        {"Flash video", &kFLV, none, S_OK, false, 400, 300, 1, 1, 0},
        {"MPEG-1, square pixel", &kMPEG1, none, S_OK, false, 352, 240, kSquarePixel, kSquarePixel, 0},
        {"MPEG-2, 16:9", &kMPEG2, aspect(2), S_OK, false, 720, 576, 16, 9, 0},
        {"MPEG-2, 2.21:1", &kMPEG2, aspect(3), S_OK, false, 720, 576, 221, 100, 0},
        {"MPEG-2, no aspect chosen", &kMPEG2, aspect(9), S_OK, false, 720, 576, 0, 0, 0},
        {"25 frames per second", &kMJPEG, rate(true, 25.0), S_OK, false, 352, 288, 1, 1, 400000},
        {"29.97 frames per second", &kMJPEG, rate(true, 29.97), S_OK, false, 352, 288, 1, 1, 333667},
        {"120 frames per second", &kMJPEG, rate(true, 120.0), S_OK, false, 352, 288, 1, 1, 83333},
        {"120.1 frames per second is out", &kMJPEG, rate(true, 120.1), S_OK, false, 352, 288, 1, 1, 0},
        {"0.1 frames per second is out", &kMJPEG, rate(true, 0.1), S_OK, false, 352, 288, 1, 1, 0},
        {"rate not changed", &kMJPEG, rate(false, 25.0), S_OK, false, 352, 288, 1, 1, 0},
        {"no codec chosen", &kMJPEG,
         [](CFennorBECmVideoSettings& chooser, CPSDOM*, CFennorBECmFileFormatSettings&) { chooser.RemoveAll(); },
         E_POINTER},
        {"no resize mode chosen", &kMJPEG,
         [](CFennorBECmVideoSettings&, CPSDOM*, CFennorBECmFileFormatSettings& format) {
             format.eResizeMode.dwUserChoice = 99;
             format.eResizeMode.dwDefPropIndex = 99;
         },
         E_INVALIDARG},
        {"a codec without a video request", &kMJPEG,
         [](CFennorBECmVideoSettings& chooser, CPSDOM*, CFennorBECmFileFormatSettings&) {
             // The chooser keeps its video class, so it passes the check on the settings' class;
             // it is the audio codec inside that is refused, with E_FAIL. Emptying the chooser
             // first makes that codec the sole entry.
             chooser.RemoveAll();
             EXPECT_EQ(S_OK, chooser.SelectItem("CFennorBECmAudioSettingsPCMEncoder", 0, PSMatchMode::ClassName));
         },
         E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRequests();
        m_errors.Clear();
        // A fresh job for each row, because setup writes into its format settings: a rate of 25
        // from one row would otherwise show up as 400000 in the next.
        m_job = MakeJob(L"C:\\in.avi");
        CFennorBECmFileFormatSettings& format = *FormatOf(*m_job);
        EXPECT_EQ(S_OK, format.eResizeMode.SelectByValue(1));        // Letterbox
        EXPECT_EQ(S_OK, format.eImageEnhanceMode.SelectByValue(1));  // Fast
        std::unique_ptr<CFennorBEDestStream> dest;
        if (c.codec) {
            CFennorBECmVideoSettings chooser;
            ASSERT_EQ(S_OK, chooser.SelectItem(c.codec->className, 0, PSMatchMode::ClassName));
            CPSDOM* codec = chooser.GetActiveCodec();
            // Rows without a size still get a usable one, 352 by 288, so that a refusal comes from
            // what the row sets up and not from an empty picture.
            c.codec->setSize(codec, c.width ? c.width : 352, c.height ? c.height : 288);
            // The size has to be set before this call: some rows empty the chooser here, and the
            // codec pointer must not be used after that.
            c.setup(chooser, codec, format);
            dest = MakeDest(1002, &chooser);
        } else {
            dest = MakeDest(1002, nullptr);
        }
        // The stream number 1002 lies in the range from 1000 up, which stands for an index: 1002 -
        // 1000 = 2, the index checked below.
        EXPECT_EQ(c.result, m_encoder->AddVideoStream(dest.get(), m_job.get()));
        if (FAILED(c.result)) {
            EXPECT_EQ(0u, m_encoder->GetStreamRequests().GetCount());
            EXPECT_LT(0u, m_errors.Count());
            continue;
        }
        const StreamRequest* request = OnlyRequest();
        ASSERT_NE(nullptr, request);
        EXPECT_EQ(2, request->selector.GetIndex());
        if (c.passThrough) {
            ExpectPassThrough(request, MEDIATYPE_Video);
            continue;
        }
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, request->kind));
        EXPECT_EQ(0, request->bNoMediaType);
        EXPECT_EQ(1, request->lResizeMode);
        EXPECT_EQ(1, request->lImageEnhanceMode);
        const AM_MEDIA_TYPE& type = request->mediaType;
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, type.majortype));
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YV12, type.subtype));
        // Fatal checks, since the pointer is reinterpreted next: the format type says which
        // structure lies there, and the size says that all of it does. VIDEOINFOHEADER2 takes 72
        // bytes before its 40-byte BITMAPINFOHEADER, 112 in all.
        ASSERT_TRUE(IsEqualGUID(FORMAT_VideoInfo2, type.formattype));
        ASSERT_EQ(112u, type.cbFormat);
        const auto* picture = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
        EXPECT_EQ(c.width, picture->bmiHeader.biWidth);
        EXPECT_EQ(c.height, picture->bmiHeader.biHeight);
        EXPECT_EQ(c.aspectX, picture->dwPictAspectRatioX);
        EXPECT_EQ(c.aspectY, picture->dwPictAspectRatioY);
        EXPECT_EQ(c.timePerFrame, picture->AvgTimePerFrame);
        EXPECT_EQ(0u, picture->dwInterlaceFlags);
    }
}

TEST_F(StreamRequests, VideoRequestsNeedTheirOwnSettingsClasses)
{
    // No codec is selected, yet the answer is E_INVALIDARG and not the E_POINTER of a chooser
    // without a codec: the class of the settings is looked at before their content.
    CFennorBECmAudioSettings audioChooser;
    auto foreign = MakeDest(0, &audioChooser);
    EXPECT_EQ(E_INVALIDARG, m_encoder->AddVideoStream(foreign.get(), m_job.get()));
    CFennorBECmVideoSettings videoChooser;
    auto videoOnAudio = MakeDest(0, &videoChooser);
    EXPECT_EQ(E_INVALIDARG, m_encoder->AddAudioStream(videoOnAudio.get(), m_job.get()));
    CFennorBECmVideoSettings chooser;
    ASSERT_EQ(S_OK, chooser.SelectItem("CFennorBECmVideoSettingMJPEG", 0, PSMatchMode::ClassName));
    auto dest = MakeDest(0, &chooser);
    // Built directly and not by MakeJob, so its slot for format settings is empty. The destination
    // stream is complete here, which leaves the job as the cause of the refusal.
    CFennorBEJobEntry noFormat;
    EXPECT_EQ(E_POINTER, m_encoder->AddVideoStream(dest.get(), &noFormat));
    EXPECT_EQ(E_POINTER, m_encoder->AddVideoStream(dest.get(), nullptr));
    CFennorBEJobEntry otherFormat;
    // The slot is filled, but with video settings, so the answer changes from E_POINTER to
    // E_INVALIDARG.
    otherFormat.m_FormatSettings.SetObject(&chooser);
    EXPECT_EQ(E_INVALIDARG, m_encoder->AddVideoStream(dest.get(), &otherFormat));
    EXPECT_EQ(E_POINTER, m_encoder->AddVideoStream(nullptr, m_job.get()));
    EXPECT_EQ(E_POINTER, m_encoder->AddAudioStream(nullptr, m_job.get()));
    EXPECT_EQ(E_POINTER, m_encoder->AddSubpictureStream(nullptr, m_job.get()));
    EXPECT_EQ(0u, m_encoder->GetStreamRequests().GetCount());
}

namespace {

// The sample rates and stereo mode of an audio codec with a list of rates.
template <class Codec>
void SetAudioRates(CPSDOM* codec, std::vector<long> rates, long chosen, DWORD stereoMode)
{
    auto* settings = dynamic_cast<Codec*>(codec);
    ASSERT_NE(nullptr, settings);
    settings->vSampletrate.vlValues = rates;
    // The choice is a position in the list, not a rate: 1 in {32000, 44100, 48000} selects 44100.
    // User choice and default are set alike, so the result doesn't hang on which of them is read.
    settings->vSampletrate.lUserChoice = chosen;
    settings->vSampletrate.lDeafultValue = chosen;
    settings->eStereoMode.dwUserChoice = stereoMode;
    settings->eStereoMode.dwDeafultMode = stereoMode;
}

using RateSetter = void (*)(CPSDOM*, std::vector<long>, long, DWORD);

// For codecs whose rows give no rates: their requests are expected at 8000 Hz mono with the
// settings left untouched.
void NoRates(CPSDOM*, std::vector<long>, long, DWORD) {}

struct AudioCodec {
    const char* className;
    RateSetter setRates;
};

// Modes 0 and 1 both lead to two channels and 3 leads to one. The last row uses 9, for which no
// channel count can be found.
constexpr DWORD kStereo = 0;
constexpr DWORD kJointStereo = 1;
constexpr DWORD kMono = 3;

}  // namespace

TEST_F(StreamRequests, AudioRequestsArePcmAtTheCodecsRateAndChannels)
{
    struct Case {
        AudioCodec codec;
        std::vector<long> rates;
        long chosen;
        DWORD stereoMode;
        HRESULT result;
        DWORD samplesPerSecond;
        WORD channels;
    };
    const Case cases[] = {
        {{"CFennorBECmAudioSettingsLameEncoder", &SetAudioRates<CFennorBECmAudioSettingsLameEncoder>},
         {32000, 44100, 48000}, 1, kJointStereo, S_OK, 44100, 2},
        {{"CFennorBECmAudioSettingsMpegLayer2Encoder", &SetAudioRates<CFennorBECmAudioSettingsMpegLayer2Encoder>},
         {32000, 48000}, 1, kMono, S_OK, 48000, 1},
        {{"CFennorBECmAudioSettingsIMAADPCMEncoder", &SetAudioRates<CFennorBECmAudioSettingsIMAADPCMEncoder>},
         {11025, 22050}, 0, kStereo, S_OK, 11025, 2},
        {{"CFennorBECmAudioSettingsAACEncoder", &SetAudioRates<CFennorBECmAudioSettingsAACEncoder>}, {48000}, 0, kMono,
         S_OK, 48000, 1},
        {{"CFennorBECmAudioSettingsOGGEncoder", &SetAudioRates<CFennorBECmAudioSettingsOGGEncoder>}, {44100, 22050}, 1,
         kStereo, S_OK, 22050, 2},
        {{"CFennorBECmAudioSettingsWMAEncoder", &SetAudioRates<CFennorBECmAudioSettingsWMAEncoder>}, {16000}, 0, kMono,
         S_OK, 16000, 1},
        {{"CFennorBECmAudioSettingsPCMEncoder", &SetAudioRates<CFennorBECmAudioSettingsPCMEncoder>}, {8000, 96000}, 1,
         kJointStereo, S_OK, 96000, 2},
        {{"CFennorBECmAudioSettingsFLAC", &SetAudioRates<CFennorBECmAudioSettingsFLAC>}, {44100}, 0, kMono, S_OK,
         44100, 1},
        {{"CFennorBECmAudioSettingsAMREncoder", &NoRates}, {}, 0, 0, S_OK, 8000, 1},
        {{"CFennorBECmAudioSettingsG726Encoder", &NoRates}, {}, 0, 0, S_OK, 8000, 1},
        // No rate to pick from: no request with a made-up rate.
        {{"CFennorBECmAudioSettingsPCMEncoder", &SetAudioRates<CFennorBECmAudioSettingsPCMEncoder>}, {}, 0, kStereo,
         E_INVALIDARG},
        {{"CFennorBECmAudioSettingsLameEncoder", &SetAudioRates<CFennorBECmAudioSettingsLameEncoder>}, {0}, 0, kStereo,
         E_INVALIDARG},
        {{"CFennorBECmAudioSettingsFLAC", &SetAudioRates<CFennorBECmAudioSettingsFLAC>}, {44100}, 0, 9, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec.className);
        // The class name alone does not tell rows apart: PCM appears with two rates and with none,
        // and Lame with three and with one.
        SCOPED_TRACE(c.rates.size());
        ClearRequests();
        m_errors.Clear();
        CFennorBECmAudioSettings chooser;
        ASSERT_EQ(S_OK, chooser.SelectItem(c.codec.className, 0, PSMatchMode::ClassName));
        c.codec.setRates(chooser.GetActiveCodec(), c.rates, c.chosen, c.stereoMode);
        // 40 lies between 32 and 999, so it is an identifier and is read back with GetID, unlike
        // the 1002 of the video rows.
        auto dest = MakeDest(40, &chooser);
        EXPECT_EQ(c.result, m_encoder->AddAudioStream(dest.get(), m_job.get()));
        if (FAILED(c.result)) {
            EXPECT_EQ(0u, m_encoder->GetStreamRequests().GetCount());
            EXPECT_TRUE(m_errors.Has(c.result, L"no sample rate or stereo mode"));
            continue;
        }
        const StreamRequest* request = OnlyRequest();
        ASSERT_NE(nullptr, request);
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, request->kind));
        EXPECT_EQ(40, request->selector.GetID());
        EXPECT_EQ(kStreamRequestNoMode, request->lResizeMode);
        EXPECT_EQ(kStreamRequestNoMode, request->lImageEnhanceMode);
        const AM_MEDIA_TYPE& type = request->mediaType;
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, type.majortype));
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_PCM, type.subtype));
        ASSERT_TRUE(IsEqualGUID(FORMAT_WaveFormatEx, type.formattype));
        // WAVEFORMATEX is 18 bytes because it is packed; padding to a multiple of four would make
        // it 20. The check is fatal as the block is read through that structure next.
        ASSERT_EQ(18u, type.cbFormat);
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        EXPECT_EQ(WAVE_FORMAT_PCM, wave->wFormatTag);
        EXPECT_EQ(c.channels, wave->nChannels);
        EXPECT_EQ(c.samplesPerSecond, wave->nSamplesPerSec);
        EXPECT_EQ(16, wave->wBitsPerSample);
        // Samples are 16 bits, so two bytes per channel: stereo at 44100 Hz has blocks of 4 bytes
        // and 176400 bytes a second.
        EXPECT_EQ(c.channels * 2, wave->nBlockAlign);
        EXPECT_EQ(c.channels * 2u * c.samplesPerSecond, wave->nAvgBytesPerSec);
        EXPECT_EQ(0, wave->cbSize);
    }
}

TEST_F(StreamRequests, AudioWithoutSettingsOrDirectIsTheInputsOwnStream)
{
    auto plain = MakeDest(1001, nullptr);
    EXPECT_EQ(S_OK, m_encoder->AddAudioStream(plain.get(), m_job.get()));
    ExpectPassThrough(OnlyRequest(), MEDIATYPE_Audio);
    EXPECT_EQ(1, OnlyRequest()->selector.GetIndex());
    ClearRequests();

    CFennorBECmAudioSettings direct;
    direct.bDirectStream.value = true;  // no codec chosen: a direct stream needs none
    auto directDest = MakeDest(0, &direct);
    EXPECT_EQ(S_OK, m_encoder->AddAudioStream(directDest.get(), m_job.get()));
    ExpectPassThrough(OnlyRequest(), MEDIATYPE_Audio);
    ClearRequests();

    CFennorBECmAudioSettings noCodec;
    auto noCodecDest = MakeDest(0, &noCodec);
    EXPECT_EQ(E_POINTER, m_encoder->AddAudioStream(noCodecDest.get(), m_job.get()));
    // An audio chooser that holds a video codec gets E_INVALIDARG, while a video chooser with an
    // audio codec gets E_FAIL in the video table above.
    CFennorBECmAudioSettings videoCodec;
    ASSERT_EQ(S_OK, videoCodec.SelectItem("CFennorBECmVideoSettingMJPEG", 0, PSMatchMode::ClassName));
    auto videoCodecDest = MakeDest(0, &videoCodec);
    EXPECT_EQ(E_INVALIDARG, m_encoder->AddAudioStream(videoCodecDest.get(), m_job.get()));
    EXPECT_EQ(0u, m_encoder->GetStreamRequests().GetCount());
}

TEST_F(StreamRequests, SubpictureStreamsWithoutSettingsAreRequested)
{
    auto plain = MakeDest(40, nullptr);
    EXPECT_EQ(S_OK, m_encoder->AddSubpictureStream(plain.get(), m_job.get()));
    ExpectPassThrough(OnlyRequest(), MEDIATYPE_ZUVOSubpictureStream);
    EXPECT_EQ(40, OnlyRequest()->selector.GetID());
    ClearRequests();

    // With settings the call still returns S_OK but adds no request, so success alone does not
    // mean that a stream was asked for.
    CFennorBECmVideoSettings settings;
    auto withSettings = MakeDest(41, &settings);
    EXPECT_EQ(S_OK, m_encoder->AddSubpictureStream(withSettings.get(), m_job.get()));
    EXPECT_EQ(0u, m_encoder->GetStreamRequests().GetCount());
}
