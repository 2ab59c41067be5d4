/*
 * Writes Windows Media files through the ASF/WMF writer filter. SetFileFormatSettings comes first,
 * since Connect reads the container code from the settings it loads. For WMV, Connect builds a
 * profile with one record per stream and only then lets the base class connect the streams; for
 * ASF and Nintendo it goes straight to the base class. MakeCommonWMFProfile takes no lock itself
 * and runs under the one Connect holds.
 */
#include "batchencoder/writers/FennorBEWmfWriter.h"

#include <uuids.h>

#include "base/ZUVOFilterAliases.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"
#include "batchencoder/writers/FennorBEWmfRecords.h"
#include "settings/FennorBECmEnumerations.h"

using Microsoft::WRL::ComPtr;

namespace {

bool IsWindowsMediaContainer(long container)
{
    return container == FennorBEContainer::WMV || container == FennorBEContainer::Nintendo ||
           container == FennorBEContainer::ASF;
}

}  // namespace

CFennorBEWmfWriter::CFennorBEWmfWriter(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEBaseWriter(L"CFennorBEWmfWriter", parent, result)
{
    m_guidMuxer = ZUVOFilterAliasId(ZUVOFilterAlias::WindowsMediaWriter);
}

HRESULT CFennorBEWmfWriter::SetFileFormatSettings(CPSDOM* settings)
{
    CAutoLock lock(m_csLock);
    HRESULT hr = SetUpMuxer(settings, ZUVOFilterAliasId(ZUVOFilterAlias::WindowsMediaWriter), L"ZUVO ASF/WMF Writer");
    if (FAILED(hr))
        return hr;
    ComPtr<IFennorAsfProfileSetup> profile;
    if (FAILED(hr = m_pMuxer.As(&profile)))
        return Fail(hr, "The ASF/WMF writer has no profile interface");
    const long container = m_pSettings->eContainerFormat.GetValue();
    if (!IsWindowsMediaContainer(container))
        return Fail(E_INVALIDARG, "Container format %ld is no Windows Media container", container);
    ComPtr<IFennorMuxerSizeLimit> limit;
    if (FAILED(hr = m_pMuxer.As(&limit)))
        return Fail(hr, "The ASF/WMF writer has no size limit");
    // This limit is in bytes, so it goes over unconverted, unlike the MPEG muxer's kilobytes.
    if (FAILED(hr = limit->SetMaxFileSize(GetFileSizeLimit(m_pSettings->llSplittingSize.value))))
        return Fail(hr, "The ASF/WMF writer refuses the size limit");
    return S_OK;
}

HRESULT CFennorBEWmfWriter::Connect(IZUVOConnection* connection, long pass)
{
    CAutoLock lock(m_csLock);
    // A success code other than S_OK ends the call here too, before a profile is started.
    HRESULT hr = CheckConnect(connection);
    if (hr != S_OK)
        return hr;
    switch (m_pSettings->eContainerFormat.GetValue()) {
    case FennorBEContainer::WMV:
        hr = MakeCommonWMFProfile(connection);
        break;
    case FennorBEContainer::ASF:
    case FennorBEContainer::Nintendo:
        break;
    default:
        hr = Fail(E_INVALIDARG, "No Windows Media container");
    }
    if (FAILED(hr))
        return Fail(hr, "Can't build the Windows Media profile");
    hr = CFennorBEBaseWriter::Connect(connection, pass);
    if (FAILED(hr))
        return Fail(hr, "Can't connect the streams to the ASF/WMF writer");
    // Any other success code of the base class is folded into S_FALSE.
    return hr == S_OK ? S_OK : S_FALSE;
}

// Starts a profile, adds the video records, then the audio records, and asks the filter how many
// streams it holds. The loops differ: a video stream with settings of another kind fails the
// build, while such an audio stream is logged and passed over like an empty slot.
HRESULT CFennorBEWmfWriter::MakeCommonWMFProfile(IZUVOConnection* connection)
{
    if (!m_pMuxer || !connection)
        return Fail(E_POINTER, "No muxer or no connection for the profile");
    ComPtr<IFennorAsfProfileSetup> profile;
    HRESULT hr = m_pMuxer.As(&profile);
    if (SUCCEEDED(hr))
        hr = profile->StartProfile();
    if (FAILED(hr))
        return Fail(hr, "The ASF/WMF writer can't start a profile");
    for (size_t i = 0; i < m_vVideoStreams.size(); ++i) {
        CFennorBEBaseVideoStream* stream = m_vVideoStreams[i].get();
        if (!stream) {
            Fail(S_FALSE, "CFennorBEWmfWriter::MakeCommonWMFProfile() Video stream[%d] is empty, continue...", static_cast<int>(i));
            continue;
        }
        CFennorBECmVideoSettingWMV* wmv = stream->GetSettings() ? stream->GetViews().wmv : nullptr;
        if (!wmv)
            return Fail(E_POINTER, "Video stream %u is no Windows Media video", static_cast<unsigned>(i));
        ComPtr<IPin> pin;
        CTQMediaType connected;
        // The slot index is also the number asked of the connection, so an empty slot is skipped
        // without renumbering the streams after it.
        if (FAILED(hr = connection->GetStream(pin.GetAddressOf(), &connected, nullptr, &MEDIATYPE_Video, static_cast<long>(i))))
            return Fail(hr, "No video pin %u in the connection", static_cast<unsigned>(i));
        CTQMediaType source;
        // The record is built from the first type the pin offers; the type in connected isn't
        // used.
        if (FAILED(hr = GetPinFirstMediaType(pin.GetAddressOf(), &source)))
            return Fail(hr, "The video pin offers no media type");
        FennorBEWmfVideoRecord record{};
        if (FAILED(hr = FennorBEWmf::BuildVideoRecord(*wmv, source, m_pSettings->dFrameRate.value, &record)))
            return Fail(hr, "The video pin's type has no picture");
        if (FAILED(hr = profile->AddVideoStream(record)))
            return Fail(hr, "The ASF/WMF writer refuses video stream %u", static_cast<unsigned>(i));
    }
    // The audio streams the writer connects: each with the entry of its own request.
    CZUVOConnectionPairing pairing(connection);
    for (size_t i = 0; i < m_vAudioStreams.size(); ++i) {
        CFennorBEBaseAudioStream* stream = m_vAudioStreams[i].get();
        CFennorBECmAudioSettingsWMAEncoder* wma = stream ? stream->GetViews().wma : nullptr;
        if (!wma) {
            Fail(S_FALSE, "CFennorBEWmfWriter::MakeCommonWMFProfile() Audio stream[%d] is empty, continue...", static_cast<int>(i));
            continue;
        }
        ComPtr<IPin> pin;
        CTQMediaType connected;
        // An audio stream that the pairing yields no pin for gets no record, and the build goes
        // on.
        if (pairing.Take(stream->GetSelector(), MEDIATYPE_Audio, pin.GetAddressOf(), &connected) != S_OK)
            continue;
        FennorBEWmfAudioRecord record{};
        if (FAILED(hr = FennorBEWmf::BuildAudioRecord(*wma, &record)))
            return Fail(hr, "Audio stream %u has no sample rate or bit rate to choose", static_cast<unsigned>(i));
        if (FAILED(hr = profile->AddAudioStream(record)))
            return Fail(hr, "The ASF/WMF writer refuses audio stream %u", static_cast<unsigned>(i));
    }
    // Streams may all have been passed over above; without this check an empty profile would count
    // as built.
    DWORD count = 0;
    if (FAILED(hr = profile->GetStreamCount(&count)))
        return Fail(hr, "The ASF/WMF writer can't count the profile's streams");
    if (count < 1)
        return Fail(E_INVALIDARG, "The Windows Media profile holds no stream");
    return S_OK;
}

// Tries the upstream type as it is, then leaves the choice of type to ConnectPinsAnyMediaType. A
// refusal of the first try is not reported, and an invalid upstreamType skips that try.
HRESULT CFennorBEWmfWriter::ConnectVideoOutput(IPin** output, IPin** input, const CTQMediaType& upstreamType)
{
    IFilterGraph2* filters = nullptr;
    HRESULT hr = GetFilterGraph(nullptr, &filters);
    if (FAILED(hr))
        return hr;
    // The uncompressed video straight into the writer filter with its own type first.
    if (upstreamType.IsValid() && SUCCEEDED(filters->ConnectDirect(*output, *input, &upstreamType)))
        return S_OK;
    return ConnectPinsAnyMediaType(output, input, filters, nullptr);
}

// Answers -1 with or without a muxer, the value the MPEG writer gives when its muxer can't tell.
LONGLONG CFennorBEWmfWriter::GetOutputSize()
{
    CAutoLock lock(m_csLock);
    return -1;
}

LONGLONG CFennorBEWmfWriter::GetMuxerCounter()
{
    CAutoLock lock(m_csLock);
    return -1;
}

HRESULT CFennorBEWmfWriter::Validate()
{
    // The argument is true for exactly one video stream, false for none and for two or more.
    return ValidateStreams(m_vVideoStreams.size() == 1);
}

HRESULT CFennorBEWmfWriter::NotifyMuxer()
{
    CAutoLock lock(m_csLock);
    if (!m_pMuxer)
        return E_POINTER;
    ComPtr<IFennorAsfWriterNotify> notify;
    // A filter without this interface is no failure: S_FALSE tells the caller that nothing was
    // sent.
    if (FAILED(m_pMuxer.As(&notify)))
        return S_FALSE;
    notify->Notify();
    return S_OK;
}

// Fails in every case, without looking at the settings or the muxer.
HRESULT CFennorBEWmfWriter::CheckTwoPass()
{
    return Fail(E_INVALIDARG, "Windows Media is encoded in a single pass");
}
