#include "batchencoder/encoders/FennorBEBaseAudioStream.h"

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
    return m_pSettings && m_pSettings->bDirectStream.value;
}

void CFennorBEBaseAudioStream::Reset()
{
    ResetChoiceAndEncoder();
    m_pWmaPin.Reset();
    m_pPcmPin.Reset();
}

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
        if (SUCCEEDED(hr = SetView(codec, &m_views.wma)))
            *encoderId = KnownEncoderId(m_views.wma->guidEncoder, kWmaSubtype);
    } else if (name == "CFennorBECmAudioSettingsIMAADPCMEncoder") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.imaAdpcm)))
            *encoderId = KnownEncoderId(m_views.imaAdpcm, G726AudioCodec);
    } else if (name == "CFennorBECmAudioSettingsPCMEncoder") {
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

HRESULT CFennorBEBaseAudioStream::ConnectInput(IPin** source, const AM_MEDIA_TYPE*)
{
    CAutoLock lock(m_csLock);
    const HRESULT hr = PrepareInput(source);
    if (hr != S_OK)
        return hr;
    if (m_views.wma) {
        if (m_views.wma->bUseExternalEncoder)
            return Fail(E_INVALIDARG, "Windows Media Audio with an external encoder");
        m_pWmaPin = *source;
        return S_OK;
    }
    if (m_views.pcm) {
        m_pPcmPin = *source;
        return S_OK;
    }
    // With encoder filters, this is where the filter is created (once, "ZUVO Audio Encoder" on
    // graph 0), is given the ADPCM format tag or the MP3 layer, and takes the source pin on its
    // input pin 0 (for MP3 trying the MPEG versions 1, 2 and 3), the type going to m_mtInput.
    return EncoderNotAvailable("created");
}

HRESULT CFennorBEBaseAudioStream::Configure(CFennorBECmFileFormatSettings* format)
{
    CAutoLock lock(m_csLock);
    if (!format)
        return Fail(E_POINTER, "No file format settings");
    if (m_views.mp3 || m_views.mpegLayer2 || m_views.aac || m_views.ogg) {
        if (!m_pEncoder)
            return Fail(E_INVALIDARG, "No audio encoder filter to configure");
        // With encoder filters, the MP3, MPEG layer II, AAC and Vorbis encoders are set up here.
        return EncoderNotAvailable("configured");
    }
    if (m_views.amr || m_views.g726 || m_views.wma || m_views.imaAdpcm || m_views.pcm || m_views.flac)
        return S_OK;
    return Fail(E_INVALIDARG, "No audio codec is chosen");
}

HRESULT CFennorBEBaseAudioStream::GetOutputPin(IPin** pin)
{
    CAutoLock lock(m_csLock);
    IPin* kept = m_views.wma ? m_pWmaPin.Get() : m_pPcmPin.Get();
    return HandOutPin(pin, m_views.wma || m_views.pcm, kept);
}
