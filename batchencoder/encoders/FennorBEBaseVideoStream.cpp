#include "batchencoder/encoders/FennorBEBaseVideoStream.h"

using FennorBEEncoderStream::KnownEncoderId;
using FennorBEEncoderStream::SetView;

CFennorBEBaseVideoStream::CFennorBEBaseVideoStream(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEEncoderStream(L"CFennorBEBaseVideoStream", parent, result)
{
}

CFennorBEBaseVideoStream::~CFennorBEBaseVideoStream()
{
    if (!m_wsTwoPassFile.empty())
        DeleteFileW(m_wsTwoPassFile.c_str());
    Reset();
}

// ---- Settings and the encoder choice

void CFennorBEBaseVideoStream::Reset()
{
    m_pPassThroughPin.Reset();
    ResetChoiceAndEncoder();
}

HRESULT CFennorBEBaseVideoStream::ChooseFor(CPSDOM* codec, GUID* encoderId)
{
    using namespace ZUVOFilterAlias;
    const std::string name = codec->GetObjectClassName();
    HRESULT hr = E_INVALIDARG;
    if (name == "CFennorBECmVideoSettingZUVO") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.mpeg4)))
            *encoderId = KnownEncoderId(m_views.mpeg4, Mpeg4VideoEncoder);
    } else if (name == "ZUVOx2PropertyAVCProfile") {
        // Always the family's H.264 encoder.
        hr = SetView(codec, &m_views.h264);
        *encoderId = ZUVOFilterAliasId(H264VideoEncoder);
    } else if (name == "CFennorBECmVideoSettingWMV") {
        hr = SetView(codec, &m_views.wmv);
        *encoderId = GUID_NULL;
    } else if (name == "CFennorBECmVideoSettingMJPEG") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.mjpeg)))
            *encoderId = KnownEncoderId(m_views.mjpeg, MjpegVideoEncoder);
    } else if (name == "CFennorBECmVideoSettingFLV") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.flv)))
            *encoderId = KnownEncoderId(m_views.flv, H263VideoEncoder);
    } else if (name == "CFennorBECmVideoSettingMPEG1") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.mpeg1)))
            *encoderId = KnownEncoderId(m_views.mpeg1, Mpeg2VideoEncoder);
    } else if (name == "CFennorBECmVideoSettingMPEG2") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.mpeg2)))
            *encoderId = KnownEncoderId(m_views.mpeg2, Mpeg2VideoEncoder);
    }
    return hr;
}

// ---- Connections

HRESULT CFennorBEBaseVideoStream::ConnectInput(IPin** upstream, const AM_MEDIA_TYPE*)
{
    CAutoLock lock(m_csLock);
    const HRESULT hr = PrepareInput(upstream);
    if (hr != S_OK)
        return hr;
    if (m_views.wmv) {
        if (m_views.wmv->bUseExternalEncoder)
            return Fail(E_INVALIDARG, "Windows Media video with an external encoder");
        m_pPassThroughPin = *upstream;
        return S_OK;
    }
    // With encoder filters, this is where the filter is created (once, "ZUVO Video Encoder" on
    // graph 0) and takes the upstream pin on its input pin 0, the type going to m_mtInput.
    return EncoderNotAvailable("created");
}

HRESULT CFennorBEBaseVideoStream::CreateTwoPassFileName(const wchar_t*)
{
    // With encoder filters, the statistics file is named here (folder + "video" + GUID text +
    // ".log").
    return EncoderNotAvailable("given a two-pass statistics file");
}

HRESULT CFennorBEBaseVideoStream::Configure(CFennorBECmFileFormatSettings* format, long pass,
                                            const AM_MEDIA_TYPE* mediaType)
{
    CAutoLock lock(m_csLock);
    if (!format)
        return Fail(E_POINTER, "No file format settings");
    if (m_views.wmv) {
        if (pass != 0)
            return Fail(E_INVALIDARG, "Windows Media video is encoded in a single pass only");
        if (m_views.wmv->bUseExternalEncoder)
            return Fail(E_INVALIDARG, "Windows Media video with an external encoder");
        return S_OK;
    }
    const bool singlePassOnly = m_views.mjpeg || m_views.mpeg1 || m_views.mpeg2;
    if (!singlePassOnly && !m_views.mpeg4 && !m_views.h264 && !m_views.flv)
        return Fail(E_INVALIDARG, "No video codec is chosen");
    if (singlePassOnly && (pass != 0 || !mediaType))
        return Fail(E_INVALIDARG, "Motion JPEG and MPEG video are encoded in a single pass only");
    if (!m_pEncoder)
        return Fail(E_POINTER, "No video encoder filter to configure");
    // With encoder filters, the filter is configured here through its private interface, and
    // the encoder's output is then reconnected when it is connected.
    return EncoderNotAvailable("configured");
}

HRESULT CFennorBEBaseVideoStream::GetOutputPin(IPin** pin)
{
    CAutoLock lock(m_csLock);
    return HandOutPin(pin, m_views.wmv != nullptr, m_pPassThroughPin.Get());
}

std::wstring CFennorBEBaseVideoStream::GetTwoPassFileName()
{
    CAutoLock lock(m_csLock);
    return m_wsTwoPassFile;
}
