/*
 * Sets up the audio branch of an encoding job: it picks an encoder from the codec settings,
 * connects the source pin to it and passes the settings on. ChooseFor records the settings object
 * in one member of m_views, and the later steps branch on which member is set. Windows Media Audio
 * and PCM get no encoder filter here; their source pin is kept and handed out as the output.
 * ConnectInput has to come before Configure, because the MPEG, AAC and Vorbis settings go to an
 * encoder that must already exist.
 */
#include "batchencoder/encoders/FennorBEBaseAudioStream.h"

#include "batchencoder/encoders/FennorBEEncoderInterfaces.h"

using Microsoft::WRL::ComPtr;

using FennorBEEncoderStream::KnownEncoderId;
using FennorBEEncoderStream::SetView;

namespace {

// The media subtype of Windows Media Audio: the encoder ID of a Windows Media Audio stream,
// whose encoding is the writer filter's.
constexpr GUID kWmaSubtype = {0x00000161, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

}  // namespace

CFennorBEBaseAudioStream::CFennorBEBaseAudioStream(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEEncoderStream(L"CFennorBEBaseAudioStream", parent, result)
{
}

CFennorBEBaseAudioStream::~CFennorBEBaseAudioStream()
{
    Reset();
}

// ---- Settings and the encoder choice

bool CFennorBEBaseAudioStream::IsDirectStream()
{
    CAutoLock lock(m_csLock);
    // Missing settings count as not direct, so the caller gets false and no error.
    return m_pSettings && m_pSettings->bDirectStream.value;
}

// The kept source pins are released along with the encoder choice, so GetOutputPin can't return a
// pin from an earlier connection. The destructor runs this too.
void CFennorBEBaseAudioStream::Reset()
{
    ResetChoiceAndEncoder();
    m_pWmaPin.Reset();
    m_pPcmPin.Reset();
}

// Selects by the class name of the settings object, so a renamed or new settings class needs a
// matching branch here. An unlisted name leaves encoderId untouched and returns E_INVALIDARG.
HRESULT CFennorBEBaseAudioStream::ChooseFor(CPSDOM* codec, GUID* encoderId)
{
    using namespace ZUVOFilterAlias;
    const std::string name = codec->GetObjectClassName();
    HRESULT hr = E_INVALIDARG;
    if (name == "CFennorBECmAudioSettingsLameEncoder") {
        // Always the family's MPEG audio encoder, whatever encoder the settings name.
        hr = SetView(codec, &m_views.mp3);
        *encoderId = ZUVOFilterAliasId(MpegAudioEncoder);
    } else if (name == "CFennorBECmAudioSettingsAMREncoder") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.amr)))
            *encoderId = KnownEncoderId(m_views.amr, AmrAudioEncoder);
    } else if (name == "CFennorBECmAudioSettingsAACEncoder") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.aac)))
            *encoderId = KnownEncoderId(m_views.aac, AacAudioEncoder);
    } else if (name == "CFennorBECmAudioSettingsOGGEncoder") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.ogg)))
            *encoderId = KnownEncoderId(m_views.ogg, VorbisAudioEncoder);
    } else if (name == "CFennorBECmAudioSettingsG726Encoder") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.g726)))
            *encoderId = KnownEncoderId(m_views.g726, G726AudioCodec);
    } else if (name == "CFennorBECmAudioSettingsWMAEncoder") {
        // This branch passes the GUID stored in the settings, where the other branches that call
        // KnownEncoderId pass the settings view itself.
        if (SUCCEEDED(hr = SetView(codec, &m_views.wma)))
            *encoderId = KnownEncoderId(m_views.wma->guidEncoder, kWmaSubtype);
    } else if (name == "CFennorBECmAudioSettingsIMAADPCMEncoder") {
        // IMA ADPCM names the same codec ID as G.726; ConnectInput tells the two apart by the
        // format tag it sets.
        if (SUCCEEDED(hr = SetView(codec, &m_views.imaAdpcm)))
            *encoderId = KnownEncoderId(m_views.imaAdpcm, G726AudioCodec);
    } else if (name == "CFennorBECmAudioSettingsPCMEncoder") {
        // PCM needs no encoder, hence the null ID; ConnectInput returns for PCM before it would
        // create a filter.
        hr = SetView(codec, &m_views.pcm);
        *encoderId = GUID_NULL;
    } else if (name == "CFennorBECmAudioSettingsMpegLayer2Encoder") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.mpegLayer2)))
            *encoderId = KnownEncoderId(m_views.mpegLayer2, MpegAudioEncoder);
    } else if (name == "CFennorBECmAudioSettingsFLAC") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.flac)))
            *encoderId = KnownEncoderId(m_views.flac, FlacAudioEncoder);
    }
    return hr;
}

// ---- Connections

HRESULT CFennorBEBaseAudioStream::ConnectInput(IPin** source, const AM_MEDIA_TYPE* preferred)
{
    CAutoLock lock(m_csLock);
    GUID encoder = GUID_NULL;
    // Any result other than S_OK ends the connection here, success codes such as S_FALSE included,
    // and is passed to the caller unchanged.
    HRESULT hr = PrepareInput(source, &encoder);
    if (hr != S_OK)
        return hr;
    if (m_views.wma) {
        if (m_views.wma->bUseExternalEncoder)
            return Fail(E_INVALIDARG, "Windows Media Audio with an external encoder");
        // The ComPtr assignment takes its own reference, so the pin stays valid for GetOutputPin
        // after the caller releases its pointer.
        m_pWmaPin = *source;
        return S_OK;
    }
    if (m_views.pcm) {
        m_pPcmPin = *source;
        return S_OK;
    }
    hr = CreateEncoder(encoder, L"ZUVO Audio Encoder");
    if (FAILED(hr))
        return hr;
    // The shared ADPCM filter gets its format tag before it is connected: 0x11 for IMA ADPCM, 0x45
    // for G.726.
    if (m_views.imaAdpcm || m_views.g726) {
        ComPtr<IFennorAdpcmCodec> adpcm;
        hr = EncoderFace(adpcm);
        if (SUCCEEDED(hr) && FAILED(hr = adpcm->SetFormatTag(m_views.imaAdpcm ? 0x11 : 0x45)))
            return Fail(hr, "The ADPCM encoder refuses its format tag");
        if (FAILED(hr))
            return hr;
    }
    if (!m_views.mp3)
        return ConnectToEncoder(source, preferred);
    ComPtr<IFennorMpegAudioEncoder> mpeg;
    hr = EncoderFace(mpeg);
    if (SUCCEEDED(hr) && FAILED(hr = mpeg->SetLayer(3)))
        return Fail(hr, "The MPEG audio encoder refuses layer 3");
    if (FAILED(hr))
        return hr;
    // The first MPEG version whose input takes the source's audio.
    for (long version = 1; version <= 3; ++version) {
        // A refused version ends the search at once, while a failed connection moves on to the
        // next version. If all three connections fail, the caller gets the error of the last one.
        hr = mpeg->SetMpegVersion(version);
        if (FAILED(hr))
            return Fail(hr, "The MPEG audio encoder refuses version %ld", version);
        hr = ConnectToEncoder(source, preferred, version == 3);
        if (SUCCEEDED(hr))
            return S_OK;
    }
    return hr;
}

// Row index plus one is the version: 44100 gives 1, 24000 gives 2 and 8000 gives 3. A rate outside
// the table, such as 96000, gives E_INVALIDARG in the same return value, so callers must compare
// with it before using the number as a version.
long CFennorBEBaseAudioStream::GetMpegVersionForSampleRate(long rate)
{
    static const long kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    for (long version = 0; version < 3; ++version)
        for (long r : kRates[version])
            if (r == rate)
                return version + 1;
    return E_INVALIDARG;
}

// Modes 0, 2 and 3 pass through unchanged; an unreadable setting or another number, for example 5,
// becomes 1.
long CFennorBEBaseAudioStream::ChannelMode(CFennorBECmAudioBitrateControlSettings& codec)
{
    HRESULT status = S_OK;
    const long mode = codec.eStereoMode.GetValue(&status);
    return SUCCEEDED(status) && (mode == 0 || mode == 2 || mode == 3) ? mode : 1;
}

// Translates the settings' numbering into the encoder's: 1 becomes 2, both 2 and 3 become 3, and
// the rest, 0 included, becomes 1.
long CFennorBEBaseAudioStream::MpegBitrateMode(CFennorBECmAudioBitrateControlSettings& codec)
{
    switch (codec.eBitrateMode.GetValue()) {
    case 1:  // average
        return 2;
    case 2:  // variable
    case 3:  // quality-based
        return 3;
    default:  // constant
        return 1;
    }
}

// The value is written even when the list has none, so callers must test the result before using
// it. The name in what goes into the error message.
HRESULT CFennorBEBaseAudioStream::Pick(const CDSCFennorBECmLongVector& list, const char* what, long* value)
{
    HRESULT status = S_OK;
    *value = list.GetValue(&status);
    return FAILED(status) ? Fail(E_INVALIDARG, "The %s list has no value", what) : S_OK;
}

HRESULT CFennorBEBaseAudioStream::Configure(CFennorBECmFileFormatSettings* format)
{
    CAutoLock lock(m_csLock);
    // The format object is only tested for null; the values set on the encoder come from the codec
    // view chosen earlier.
    if (!format)
        return Fail(E_POINTER, "No file format settings");
    if (m_views.mp3 || m_views.mpegLayer2 || m_views.aac || m_views.ogg) {
        if (!m_pEncoder)
            return Fail(E_INVALIDARG, "No audio encoder filter to configure");
        HRESULT hr = E_INVALIDARG;
        if (m_views.mp3 || m_views.mpegLayer2)
            hr = ConfigureMpegAudio();
        else if (m_views.aac)
            hr = ConfigureAac();
        else
            hr = ConfigureVorbis();
        return FAILED(hr) ? Fail(hr, "Can't configure the audio encoder") : S_OK;
    }
    // These codecs need no settings at this stage, so a chosen view is enough for success.
    if (m_views.amr || m_views.g726 || m_views.wma || m_views.imaAdpcm || m_views.pcm || m_views.flac)
        return S_OK;
    return Fail(E_INVALIDARG, "No audio codec is chosen");
}

HRESULT CFennorBEBaseAudioStream::ConfigureMpegAudio()
{
    ComPtr<IFennorMpegAudioEncoder> setup;
    HRESULT hr = EncoderFace(setup);
    if (FAILED(hr))
        return hr;
    // The cast gives both settings classes their common base type, so the code below reads either
    // codec through one reference.
    CFennorBECmAudioBitrateControlSettings& codec =
        m_views.mp3 ? static_cast<CFennorBECmAudioBitrateControlSettings&>(*m_views.mp3) : *m_views.mpegLayer2;
    // Layer 2 starts with version 2 and falls back to 1. MP3 replaces both values below: at 44100
    // it starts with 1 and falls back to 2.
    long version = 2;
    long retryVersion = 1;
    if (FAILED(hr = setup->SetLayer(m_views.mp3 ? 3 : 2)))
        return hr;
    if (m_views.mp3) {
        // MP3 takes the MPEG version of its sample rate.
        long rate = 0;
        if (FAILED(hr = Pick(codec.vSampletrate, "sample rate", &rate)))
            return hr;
        version = GetMpegVersionForSampleRate(rate);
        if (version == E_INVALIDARG)
            return Fail(E_INVALIDARG, "No MPEG version has the sample rate %ld", rate);
        retryVersion = 2;
    }
    // This replaces the version at which the connection loop in ConnectInput stopped.
    if (FAILED(hr = setup->SetMpegVersion(version)))
        return hr;
    long bitrate = 0;
    if (FAILED(hr = Pick(codec.vBitrate, "bit rate", &bitrate)))
        return hr;
    if (FAILED(setup->SetBitrate(bitrate))) {
        // A bit rate the version does not have: the other version.
        if (FAILED(hr = setup->SetMpegVersion(retryVersion)) || FAILED(hr = setup->SetBitrate(bitrate)))
            return hr;
    }
    if (FAILED(hr = setup->SetChannelMode(ChannelMode(codec))))
        return hr;
    return setup->SetBitrateMode(MpegBitrateMode(codec));
}

HRESULT CFennorBEBaseAudioStream::ConfigureAac()
{
    ComPtr<IFennorAacEncoder> setup;
    HRESULT hr = EncoderFace(setup);
    if (FAILED(hr))
        return hr;
    CFennorBECmAudioSettingsAACEncoder& codec = *m_views.aac;
    long kilobits = 0;
    switch (codec.eBitrateMode.GetValue()) {
    case 0:  // constant
        // The settings hold kilobits and the encoder takes bits per second: 128 becomes 128000.
        if (SUCCEEDED(hr = Pick(codec.vBitrate, "bit rate", &kilobits)))
            hr = setup->SetBitrate(kilobits * 1000);
        return hr;
    case 1:  // average
        if (SUCCEEDED(hr = Pick(codec.vBitrate, "bit rate", &kilobits)) &&
            SUCCEEDED(hr = setup->SetBitrate(kilobits * 1000)))
            hr = setup->SetOption18(-1);
        return hr;
    case 2:  // variable
        // Variable mode uses the fixed top quality of 100; the quality from the settings counts
        // only in mode 3.
        return setup->SetQuality(100);
    case 3: {  // quality-based
        const long quality = codec.nQuality.value;
        // Limits the quality to 1 to 100: 0 becomes 1 and 150 becomes 100.
        return setup->SetQuality(quality < 1 ? 1 : (quality > 100 ? 100 : quality));
    }
    default:
        // An unknown mode leaves the encoder's present settings alone and counts as success.
        return S_OK;
    }
}

HRESULT CFennorBEBaseAudioStream::ConfigureVorbis()
{
    ComPtr<IFennorVorbisEncoder> setup;
    HRESULT hr = EncoderFace(setup);
    if (FAILED(hr))
        return hr;
    long current[6] = {};
    setup->GetEncodingParameters(&current[0], &current[1], &current[2], &current[3], &current[4], &current[5]);
    CFennorBECmAudioSettingsOGGEncoder& codec = *m_views.ogg;
    HRESULT status = S_OK;
    // A missing bit rate is no error here, unlike in the MPEG and AAC paths: 128 kilobits takes
    // its place.
    long nominal = codec.vBitrate.GetValue(&status);
    if (FAILED(status))
        nominal = 128;
    const long bps = nominal * 1000;
    switch (codec.eBitrateMode.GetValue()) {
    case 0:  // constant
        return setup->SetEncodingParameters(-1, bps, -1, -1);
    case 1:  // average
        // The outer values lie half the bit rate below and above the middle one: 128 kilobits
        // gives 64000, 128000 and 192000.
        return setup->SetEncodingParameters(bps / 2, bps, bps / 2 + bps, -1);
    case 2:  // variable
        // 1000 is the top of the quality scale, the same value VorbisQuality gives for 100.
        return setup->SetEncodingParameters(-1, -1, -1, 1000);
    case 3:  // quality-based: the codec's quality (10 to 100) on the encoder's scale up to 1000
        return setup->SetEncodingParameters(-1, -1, -1, VorbisQuality(codec.nQuality.value));
    default:
        return S_OK;
    }
}

long CFennorBEBaseAudioStream::VorbisQuality(long quality)
{
    // Clamping comes before scaling, so the result stays within 100 to 1000: 5 gives 100, 75 gives
    // 750 and 300 gives 1000.
    const long clamped = quality < 10 ? 10 : (quality > 100 ? 100 : quality);
    return clamped * 10;
}

HRESULT CFennorBEBaseAudioStream::GetOutputPin(IPin** pin)
{
    CAutoLock lock(m_csLock);
    // For codecs with an encoder filter, kept is the empty PCM pin and the flag passed below is
    // false.
    IPin* kept = m_views.wma ? m_pWmaPin.Get() : m_pPcmPin.Get();
    return HandOutPin(pin, m_views.wma || m_views.pcm, kept);
}
