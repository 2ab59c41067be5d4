// The stream requests of the batch encoder: what the source must deliver for each destination
// stream the writer takes (see FennorBatchEncoder.h).
#include "batchencoder/engine/FennorBatchEncoder.h"

#include <dvdmedia.h>
#include <mmreg.h>
#include <uuids.h>

#include <cstring>

#include "settings/FennorBECmFileFormatSettings.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"
#include "settings/video/ZUVOx2PropertyAVCProfile.h"

// This size goes into cbFormat, so other packing would misdescribe the block: 72 bytes of video
// fields plus the 40-byte BITMAPINFOHEADER make 112.
static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2 layout");
// The structure is packed and ends with the 2-byte cbSize, hence 18 and not a padded 20.
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX layout");

namespace {

// The one stereo mode that gives one channel; every other value counts as two.
constexpr long kStereoModeMono = 3;
constexpr DWORD kYV12 = MAKEFOURCC('Y', 'V', '1', '2');

// The picture of a video codec: its resize size, and for MPEG-1 and MPEG-2 the display aspect.
template <class Codec>
HRESULT TakeCodecSize(CPSDOM* codecObject, VIDEOINFOHEADER2* format)
{
    // The table row was chosen by class name only, so the cast checks that the object really has
    // that type before its fields are read.
    auto* codec = dynamic_cast<Codec*>(codecObject);
    if (!codec)
        return E_FAIL;
    format->bmiHeader.biWidth = codec->iResize_width.value;
    format->bmiHeader.biHeight = codec->iResize_height.value;
    return S_OK;
}

template <class Codec>
HRESULT TakeCodecSizeAndAspect(CPSDOM* codecObject, VIDEOINFOHEADER2* format)
{
    HRESULT hr = TakeCodecSize<Codec>(codecObject, format);
    if (FAILED(hr))
        return hr;
    long x = 0;
    long y = 0;
    // The static_cast relies on the dynamic_cast in TakeCodecSize having succeeded just before.
    // Without a usable ratio the aspect becomes 0:0, which replaces the 1:1 the caller had set; it
    // is not treated as an error.
    if (FAILED(static_cast<Codec*>(codecObject)->eDisplayAspectRatio.GetAspectRatio(&x, &y))) {
        x = 0;
        y = 0;
    }
    format->dwPictAspectRatioX = static_cast<DWORD>(x);
    format->dwPictAspectRatioY = static_cast<DWORD>(y);
    return S_OK;
}

// Ties a settings class name to the function that reads its picture. The common signature lets
// instantiations for unrelated codec classes share one table.
struct VideoCodecRow {
    const char* className;
    HRESULT (*take)(CPSDOM* codec, VIDEOINFOHEADER2* format);
};

// A video codec without a row here is refused by AddVideoStream, so a new codec class needs an
// entry. The name must equal what GetObjectClassName returns, and the template argument must be
// the matching type.
const VideoCodecRow kVideoCodecs[] = {
    {"CFennorBECmVideoSettingZUVO", &TakeCodecSize<CFennorBECmVideoSettingZUVO>},
    {"CFennorBECmVideoSettingWMV", &TakeCodecSize<CFennorBECmVideoSettingWMV>},
    {"CFennorBECmVideoSettingMJPEG", &TakeCodecSize<CFennorBECmVideoSettingMJPEG>},
    {"ZUVOx2PropertyAVCProfile", &TakeCodecSize<ZUVOx2PropertyAVCProfile>},
    {"CFennorBECmVideoSettingFLV", &TakeCodecSize<CFennorBECmVideoSettingFLV>},
    {"CFennorBECmVideoSettingMPEG1", &TakeCodecSizeAndAspect<CFennorBECmVideoSettingMPEG1>},
    {"CFennorBECmVideoSettingMPEG2", &TakeCodecSizeAndAspect<CFennorBECmVideoSettingMPEG2>},
};

// The PCM an audio codec takes: the chosen sample rate of its list and its channels.
template <class Codec>
HRESULT TakeCodecRateAndChannels(CPSDOM* codecObject, long* samplesPerSecond, long* channels)
{
    auto* codec = dynamic_cast<Codec*>(codecObject);
    if (!codec)
        return E_INVALIDARG;
    // The outputs are written only after both lists have given a value, so a failure leaves the
    // caller's variables untouched.
    HRESULT status = S_OK;
    const long rate = codec->vSampletrate.GetValue(&status);
    if (FAILED(status) || rate <= 0)
        return E_INVALIDARG;
    const long stereoMode = codec->eStereoMode.GetValue(&status);
    if (FAILED(status))
        return E_INVALIDARG;
    *samplesPerSecond = rate;
    *channels = stereoMode == kStereoModeMono ? 1 : 2;
    return S_OK;
}

// Ignores the codec object: these codecs get 8000 Hz mono whatever their settings say, and this
// step cannot fail.
HRESULT TakeNarrowbandSpeech(CPSDOM*, long* samplesPerSecond, long* channels)
{
    *samplesPerSecond = 8000;
    *channels = 1;
    return S_OK;
}

// The audio counterpart of VideoCodecRow; FindCodecRow needs only the className field, so it
// serves both row types.
struct AudioCodecRow {
    const char* className;
    HRESULT (*take)(CPSDOM* codec, long* samplesPerSecond, long* channels);
};

const AudioCodecRow kAudioCodecs[] = {
    {"CFennorBECmAudioSettingsLameEncoder", &TakeCodecRateAndChannels<CFennorBECmAudioSettingsLameEncoder>},
    {"CFennorBECmAudioSettingsMpegLayer2Encoder", &TakeCodecRateAndChannels<CFennorBECmAudioSettingsMpegLayer2Encoder>},
    {"CFennorBECmAudioSettingsIMAADPCMEncoder", &TakeCodecRateAndChannels<CFennorBECmAudioSettingsIMAADPCMEncoder>},
    {"CFennorBECmAudioSettingsAACEncoder", &TakeCodecRateAndChannels<CFennorBECmAudioSettingsAACEncoder>},
    {"CFennorBECmAudioSettingsOGGEncoder", &TakeCodecRateAndChannels<CFennorBECmAudioSettingsOGGEncoder>},
    {"CFennorBECmAudioSettingsWMAEncoder", &TakeCodecRateAndChannels<CFennorBECmAudioSettingsWMAEncoder>},
    {"CFennorBECmAudioSettingsPCMEncoder", &TakeCodecRateAndChannels<CFennorBECmAudioSettingsPCMEncoder>},
    {"CFennorBECmAudioSettingsFLAC", &TakeCodecRateAndChannels<CFennorBECmAudioSettingsFLAC>},
    {"CFennorBECmAudioSettingsAMREncoder", &TakeNarrowbandSpeech},
    {"CFennorBECmAudioSettingsG726Encoder", &TakeNarrowbandSpeech},
};

// The array's length is deduced from the table, so adding a row needs no count to be updated. The
// match is exact and case-sensitive; null means that no row has the name.
template <class Row, size_t N>
const Row* FindCodecRow(const Row (&rows)[N], const std::string& className)
{
    for (const Row& row : rows) {
        if (className == row.className)
            return &row;
    }
    return nullptr;
}

}  // namespace

HRESULT CFennorBatchEncoder::AddStreamRequest(const GUID& kind, CFennorBEDestStream* dest,
                                              const AM_MEDIA_TYPE* mediaType, LONG resizeMode, LONG imageEnhanceMode)
{
    // The selector is a local whose address is passed on, so that pointer is valid only during the
    // Add call.
    const StreamSelector selector = dest->GetSelector();
    const HRESULT hr = m_requests.Add(&kind, &selector, mediaType, 0, resizeMode, imageEnhanceMode);
    if (FAILED(hr))
        return Fail(hr, "Can't add the stream request");
    return S_OK;
}

// Works from the destination inwards: stream settings, chosen codec, then the job's format
// settings. Without stream settings, or for a direct stream, the request carries no media type and
// no modes. The job is looked at only after those two exits, so a null job is an error only when
// the video is to be encoded.
HRESULT CFennorBatchEncoder::AddVideoStream(CFennorBEDestStream* dest, CFennorBEJobEntry* job)
{
    if (!dest)
        return Fail(E_POINTER, "No video destination stream");
    CPSDOM* settings = dest->GetStreamSettings();
    if (!settings)
        return AddStreamRequest(MEDIATYPE_Video, dest, nullptr, kStreamRequestNoMode, kStreamRequestNoMode);
    auto* chooser = dynamic_cast<CFennorBECmVideoSettings*>(settings);
    // Both tests must pass: the cast proves the type, and the name also refuses a derived class
    // that reports another name.
    if (settings->GetObjectClassName() != "CFennorBECmVideoSettings" || !chooser)
        return Fail(E_INVALIDARG, "Video stream settings of class %s", settings->GetObjectClassName().c_str());
    // A direct stream reaches the muxer without its encoder: the input's own stream.
    if (chooser->bDirectStream.value)
        return AddStreamRequest(MEDIATYPE_Video, dest, nullptr, kStreamRequestNoMode, kStreamRequestNoMode);
    CPSDOM* codec = chooser->GetActiveCodec();
    if (!codec)
        return Fail(E_POINTER, "No video codec is chosen");
    // A null job and a job without format settings end in the same error.
    CPSDOM* formatObject = job ? job->GetFormatSettings() : nullptr;
    if (!formatObject)
        return Fail(E_POINTER, "The job has no file format settings");
    auto* format = dynamic_cast<CFennorBECmFileFormatSettings*>(formatObject);
    if (!format)
        return Fail(E_INVALIDARG, "File format settings of class %s", formatObject->GetObjectClassName().c_str());

    // The value of a list is used only when its status is a success, so a list with nothing chosen
    // stops the request here instead of passing on an arbitrary mode.
    HRESULT status = S_OK;
    const long resizeMode = format->eResizeMode.GetValue(&status);
    if (FAILED(status))
        return Fail(E_INVALIDARG, "No resize mode is chosen");
    const long imageEnhanceMode = format->eImageEnhanceMode.GetValue(&status);
    if (FAILED(status))
        return Fail(E_INVALIDARG, "No image enhance mode is chosen");

    // Describes the wanted picture as YV12. Zeroing leaves the rectangles, bit rates and interlace
    // flags at 0. The 1 by 1 size is a placeholder that the codec's row overwrites; the 1:1 aspect
    // stays except for MPEG-1 and MPEG-2.
    VIDEOINFOHEADER2 picture;
    std::memset(&picture, 0, sizeof(picture));
    picture.dwPictAspectRatioX = 1;
    picture.dwPictAspectRatioY = 1;
    picture.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    picture.bmiHeader.biWidth = 1;
    picture.bmiHeader.biHeight = 1;
    picture.bmiHeader.biPlanes = 1;
    // YV12 has 8 bits of luma per pixel and two chroma planes at a quarter of the resolution: 8 +
    // 2 + 2 = 12.
    picture.bmiHeader.biBitCount = 12;
    picture.bmiHeader.biCompression = kYV12;
    // The frame time is in units of 100 ns, with the fraction cut off: 25 frames per second give
    // 400000, and 29.97 give 333667. If the rate is not to be changed, or lies outside the limits,
    // the time stays 0. The lower limit also keeps zero out of the division.
    const double frameRate = format->dFrameRate.value;
    if (format->bChangeFrameRate.value && frameRate > 0.1 && frameRate < 120.1)
        picture.AvgTimePerFrame = static_cast<REFERENCE_TIME>(10000000.0 / frameRate);
    const std::string codecClass = codec->GetObjectClassName();
    // The lookup comes before the call because an unknown class has no function to run. Both an
    // unknown class and a failed read end in E_FAIL with the class name in the log.
    const VideoCodecRow* row = FindCodecRow(kVideoCodecs, codecClass);
    if (!row || FAILED(row->take(codec, &picture)))
        return Fail(E_FAIL, "No stream request for video codec %s", codecClass.c_str());

    AM_MEDIA_TYPE type;
    std::memset(&type, 0, sizeof(type));
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_YV12;
    type.bFixedSizeSamples = TRUE;
    type.formattype = FORMAT_VideoInfo2;
    type.cbFormat = sizeof(picture);
    // The format block is the local picture, not task memory. The type is therefore valid only
    // until this method returns and must not go to FreeMediaType, which would try to free a stack
    // address.
    type.pbFormat = reinterpret_cast<BYTE*>(&picture);
    return AddStreamRequest(MEDIATYPE_Video, dest, &type, resizeMode, imageEnhanceMode);
}

// Follows the same path as AddVideoStream but needs nothing from the job: the codec's settings
// alone fix the PCM format, and no request made here carries a resize or enhance mode.
HRESULT CFennorBatchEncoder::AddAudioStream(CFennorBEDestStream* dest, CFennorBEJobEntry*)
{
    if (!dest)
        return Fail(E_POINTER, "No audio destination stream");
    CPSDOM* settings = dest->GetStreamSettings();
    if (!settings)
        return AddStreamRequest(MEDIATYPE_Audio, dest, nullptr, kStreamRequestNoMode, kStreamRequestNoMode);
    auto* chooser = dynamic_cast<CFennorBECmAudioSettings*>(settings);
    // As for video, a derived class that reports another name is refused even though the cast
    // succeeds.
    if (settings->GetObjectClassName() != "CFennorBECmAudioSettings" || !chooser)
        return Fail(E_INVALIDARG, "Audio stream settings of class %s", settings->GetObjectClassName().c_str());
    if (chooser->bDirectStream.value)
        return AddStreamRequest(MEDIATYPE_Audio, dest, nullptr, kStreamRequestNoMode, kStreamRequestNoMode);
    CPSDOM* codec = chooser->GetActiveCodec();
    if (!codec)
        return Fail(E_POINTER, "No audio codec is chosen");

    long samplesPerSecond = 0;
    long channels = 0;
    const std::string codecClass = codec->GetObjectClassName();
    // An unknown codec and a codec without usable choices are told apart here, so that the log
    // names the actual cause.
    const AudioCodecRow* row = FindCodecRow(kAudioCodecs, codecClass);
    if (!row)
        return Fail(E_INVALIDARG, "No stream request for audio codec %s", codecClass.c_str());
    // A list without a chosen sample rate or stereo mode gives no rate to ask for.
    if (FAILED(row->take(codec, &samplesPerSecond, &channels)))
        return Fail(E_INVALIDARG, "Audio codec %s has no sample rate or stereo mode", codecClass.c_str());

    // The source is asked for uncompressed 16-bit PCM at the codec's rate, whatever the codec
    // itself will produce.
    WAVEFORMATEX wave;
    std::memset(&wave, 0, sizeof(wave));
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(channels);
    wave.nSamplesPerSec = static_cast<DWORD>(samplesPerSecond);
    wave.wBitsPerSample = 16;
    // One block holds one sample of every channel, and the byte rate follows from it, so this
    // order matters. Stereo at 44100 Hz gives 2 * 16 / 8 = 4 bytes per block and 176400 bytes per
    // second; mono at 8000 Hz gives 2 and 16000.
    wave.nBlockAlign = static_cast<WORD>(channels * 16 / 8);
    wave.nAvgBytesPerSec = wave.nBlockAlign * wave.nSamplesPerSec;
    wave.cbSize = 0;

    AM_MEDIA_TYPE type;
    std::memset(&type, 0, sizeof(type));
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_PCM;
    type.bFixedSizeSamples = TRUE;
    // For PCM the sample size is one block, so it must agree with nBlockAlign.
    type.lSampleSize = wave.nBlockAlign;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof(wave);
    // Points at the local wave, with the same lifetime limit as the video format block.
    type.pbFormat = reinterpret_cast<BYTE*>(&wave);
    return AddStreamRequest(MEDIATYPE_Audio, dest, &type, kStreamRequestNoMode, kStreamRequestNoMode);
}

// Settings have the opposite effect here than for video and audio: their presence ends the method
// with S_OK and no request, so success does not prove that a request was added.
HRESULT CFennorBatchEncoder::AddSubpictureStream(CFennorBEDestStream* dest, CFennorBEJobEntry*)
{
    if (!dest)
        return Fail(E_POINTER, "No subpicture destination stream");
    // A subpicture stream that carries encoder settings asks the source for nothing.
    if (dest->GetStreamSettings())
        return S_OK;
    // No media type is given, so the request names only the stream kind and the destination's
    // selector.
    return AddStreamRequest(MEDIATYPE_ZUVOSubpictureStream, dest, nullptr, kStreamRequestNoMode,
                            kStreamRequestNoMode);
}
