/*
 * Writes jobs with a single audio stream through a writer filter, one class for MP3, Ogg, WMA and
 * wave and one for FLAC, both on top of the common base writer. SetFileFormatSettings has to come
 * first, because it sets up the muxer that the other calls work on. Connect then joins the stream
 * to it, and tags, size and progress are asked of the connected filter. The first class reads the
 * output format back from the filter and passes on extra parameters for WMA. The FLAC class
 * instead uses the connected media type to turn positions into times.
 */
#include "batchencoder/writers/FennorBEAudioWriter.h"

#include <uuids.h>

#include <cmath>

#include "base/ZUVOFilterAliases.h"
#include "baseclasses/MediaType.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "settings/FennorBECmEnumerations.h"

using Microsoft::WRL::ComPtr;

namespace {

// The stereo mode value of a mono stream.
constexpr long kStereoModeMono = 3;

// The audio writer filter's output format of a container code; null for a code it has none for.
const GUID* AudioWriterFormat(long container)
{
    // MP3 and MPA share one output format, so the filter isn't told which of the two the job asked
    // for.
    switch (container) {
    case FennorBEContainer::AudioMP3:
    case FennorBEContainer::AudioMPA:
        return &ZUVO_AUDIOWRITER_FORMAT_MP3;
    case FennorBEContainer::AudioOGG:
        return &ZUVO_AUDIOWRITER_FORMAT_OGG;
    case FennorBEContainer::AudioWMA:
        return &ZUVO_AUDIOWRITER_FORMAT_WMA;
    case FennorBEContainer::AudioWave:
        return &ZUVO_AUDIOWRITER_FORMAT_WAVE;
    default:
        return nullptr;
    }
}

}  // namespace

// ---- CFennorBEAudioWriter

CFennorBEAudioWriter::CFennorBEAudioWriter(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEBaseWriter(L"CFennorBEAudioWriter", parent, result)
{
    m_guidMuxer = ZUVOFilterAliasId(ZUVOFilterAlias::AudioFileWriter);
}

HRESULT CFennorBEAudioWriter::SetFileFormatSettings(CPSDOM* settings)
{
    CAutoLock lock(m_csLock);
    // The base sets up m_pMuxer, so this has to succeed before the set-up interface can be asked
    // for.
    HRESULT hr = SetUpMuxer(settings, ZUVOFilterAliasId(ZUVOFilterAlias::AudioFileWriter), L"ZUVO Audio Writer");
    if (FAILED(hr))
        return hr;
    ComPtr<IFennorAudioWriterSetup> setup;
    hr = m_pMuxer.As(&setup);
    if (FAILED(hr))
        return Fail(hr, "The audio writer filter has no set-up interface");
    HRESULT status = S_OK;
    const long container = m_pSettings->eContainerFormat.GetValue(&status);
    // A container code that can't be read ends like an unknown one, with a null format and
    // E_NOTIMPL.
    const GUID* format = SUCCEEDED(status) ? AudioWriterFormat(container) : nullptr;
    if (!format)
        return Fail(E_NOTIMPL, "The audio writer has no output format for container %ld", container);
    hr = setup->SetFormat(*format);
    if (FAILED(hr))
        return Fail(hr, "The audio writer filter refuses the output format");
    return S_OK;
}

// Connect calls this with the lock held and after checking m_pMuxer, which isn't checked again
// here. Formats other than WMA need nothing more than the SetFormat call made earlier.
HRESULT CFennorBEAudioWriter::PrepareMuxer(CFennorBEBaseAudioStream* stream)
{
    if (!stream)
        return Fail(E_POINTER, "No audio stream");
    ComPtr<IFennorAudioWriterSetup> setup;
    HRESULT hr = m_pMuxer.As(&setup);
    if (FAILED(hr))
        return Fail(hr, "The audio writer filter has no set-up interface");
    GUID format = GUID_NULL;
    hr = setup->GetFormat(&format);
    if (FAILED(hr))
        return Fail(hr, "The audio writer filter can't tell its output format");
    if (!IsEqualGUID(format, ZUVO_AUDIOWRITER_FORMAT_WMA))
        return S_OK;

    CFennorBECmAudioSettingsWMAEncoder* wma = stream->GetViews().wma;
    if (!wma)
        return Fail(E_POINTER, "Windows Media Audio output without Windows Media Audio settings");
    ComPtr<IFennorAudioWriterWmaSetup> wmaSetup;
    hr = m_pMuxer.As(&wmaSetup);
    if (FAILED(hr))
        return Fail(hr, "The audio writer filter has no Windows Media Audio set-up");
    // An empty list has no value to hand on: its marker is no rate.
    HRESULT rateStatus = S_OK;
    HRESULT bitRateStatus = S_OK;
    const long rate = wma->vSampletrate.GetValue(&rateStatus);
    const long bitRate = wma->vBitrate.GetValue(&bitRateStatus);
    // Values of zero or below are refused before the casts to DWORD, where a negative number would
    // turn into a huge one.
    if (FAILED(rateStatus) || FAILED(bitRateStatus) || rate <= 0 || bitRate <= 0)
        return Fail(E_INVALIDARG, "The Windows Media Audio settings have no sample rate or no bit rate");
    HRESULT modeStatus = S_OK;
    const long mode = wma->eStereoMode.GetValue(&modeStatus);
    DWORD samplesPerSecond = static_cast<DWORD>(rate);
    // A stereo mode that can't be read counts as mono; every mode other than mono gives two
    // channels.
    DWORD channels = (FAILED(modeStatus) || mode == kStereoModeMono) ? 1 : 2;
    DWORD bitsPerSample = 16;
    // An audio subtype GUID made from a wave format tag carries the tag in its first field:
    // 00000161-0000-0010-8000-00AA00389B71 gives 0x161.
    DWORD formatTag = wma->guidEncoder.Data1;
    // The setting counts in thousands of bits per second, so 128 becomes 128000.
    DWORD bitsPerSecond = static_cast<DWORD>(bitRate) * 1000;
    DWORD zero = 0;
    DWORD one = 1;
    // The parameters go by pointer, which is why even the constants have variables of their own.
    // The same bit rate fills three of them.
    hr = wmaSetup->SetWmaFormat(&samplesPerSecond, &channels, &bitsPerSample, &formatTag, &bitsPerSecond,
                                &bitsPerSecond, &bitsPerSecond, &zero, &one, nullptr);
    if (FAILED(hr))
        return Fail(hr, "The audio writer filter refuses the Windows Media Audio format");
    return S_OK;
}

HRESULT CFennorBEAudioWriter::Connect(IZUVOConnection* connection, long pass)
{
    CAutoLock lock(m_csLock);
    if (!m_pMuxer || !connection)
        return Fail(E_POINTER, "No muxer or no connection");
    if (Validate() != S_OK)
        return Fail(E_INVALIDARG, "The audio writer can't carry the job");
    if (pass != 0)
        return Fail(E_NOTIMPL, "The audio writer writes in one pass, not in pass %ld", pass);
    // A second call changes nothing and says so with S_FALSE. The checks above still come first,
    // so a wrong pass fails even when connected.
    if (m_bConnected)
        return S_FALSE;
    CFennorBEBaseAudioStream* stream = m_vAudioStreams.empty() ? nullptr : m_vAudioStreams.front().get();
    if (connection->GetCount(&MEDIATYPE_Audio) != 0 && stream) {
        ComPtr<IPin> pin;
        CTQMediaType type;
        if (SUCCEEDED(connection->GetStream(&pin, &type, nullptr, &MEDIATYPE_Audio, 0)) && pin) {
            // The filter has to know its WMA parameters before its input is connected. If either
            // step fails, m_bConnected stays false and Connect can be tried again.
            HRESULT hr = PrepareMuxer(stream);
            if (FAILED(hr))
                return hr;
            hr = ConnectAudioStream(stream, pin.Get(), type, 0);
            if (FAILED(hr))
                return hr;
        }
    }
    m_bConnected = true;
    return S_OK;
}

HRESULT CFennorBEAudioWriter::SetMetadata(CFennorBEJobEntry* job)
{
    if (!m_pMuxer || !job)
        return Fail(E_POINTER, "No muxer or no job");
    ComPtr<IFennorAudioWriterTags> tags;
    // Tags are optional: a filter that takes none, or a job without comments, gives S_FALSE and
    // not a failure.
    if (FAILED(m_pMuxer.As(&tags)))
        return S_FALSE;
    const CFennorMediaComment& comment = job->GetMediaComment();
    unsigned long count = 0;
    if (FAILED(comment.GetCount(&count)) || count == 0)
        return S_FALSE;
    for (unsigned long i = 0; i < count; ++i) {
        char key[20] = {};
        char value[160] = {};
        // An item that can't be read is passed over and the rest still go in.
        if (SUCCEEDED(comment.GetItem(i, key, sizeof(key), value, sizeof(value))))
            tags->AddTag(key, value);
    }
    return S_OK;
}

LONGLONG CFennorBEAudioWriter::GetOutputSize()
{
    CAutoLock lock(m_csLock);
    // -1 stands for an unknown size, before the muxer is set up as well as after a failed query,
    // and so differs from a file of 0 bytes.
    if (!m_pMuxer)
        return -1;
    ComPtr<IFennorAudioWriterSetup> setup;
    LONGLONG bytes = 0;
    HRESULT hr = m_pMuxer.As(&setup);
    if (SUCCEEDED(hr))
        hr = setup->GetOutputSize(&bytes);
    if (FAILED(FailOnce(m_hrLastSizeFailure, hr, "The audio writer filter can't tell the bytes written")))
        return -1;
    return bytes;
}

LONGLONG CFennorBEAudioWriter::GetMuxerCounter()
{
    CAutoLock lock(m_csLock);
    return -1;
}

HRESULT CFennorBEAudioWriter::Validate()
{
    // Both no stream and more than one count as wrong, since exactly one is expected.
    return ValidateStreams(m_vAudioStreams.size() == 1);
}

// ---- CFennorBEAudioWriterFLAC

CFennorBEAudioWriterFLAC::CFennorBEAudioWriterFLAC(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEBaseWriter(L"CFennorBEAudioWriterFLAC", parent, result)
{
    m_guidMuxer = ZUVOFilterAliasId(ZUVOFilterAlias::TestRenderer);
}

HRESULT CFennorBEAudioWriterFLAC::SetFileFormatSettings(CPSDOM* settings)
{
    // Unlike the other writer, this one has no output format to choose, so setting up the muxer is
    // all there is to do.
    return SetUpMuxer(settings, ZUVOFilterAliasId(ZUVOFilterAlias::TestRenderer), L"ZUVO FLAC Writer");
}

HRESULT CFennorBEAudioWriterFLAC::Connect(IZUVOConnection* connection, long pass)
{
    CAutoLock lock(m_csLock);
    // Cleared before anything can fail, so that GetProgress doesn't go on using the rate of an
    // earlier connection.
    m_mtInput.Clear();
    m_dPositionFactor = -1.0;
    HRESULT hr = CFennorBEBaseWriter::Connect(connection, pass);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> input;
    // From here on the stream is connected. S_FALSE only means that no sample rate was found, and
    // GetProgress then leaves positions unscaled.
    if (FAILED(GetInputPin(m_pMuxer.Get(), 0, input.GetAddressOf())))
        return S_FALSE;
    AM_MEDIA_TYPE connected{};
    if (FAILED(input->ConnectionMediaType(&connected)))
        return S_FALSE;
    hr = m_mtInput.Set(&connected);
    // ConnectionMediaType allocates the format block for the caller. It is freed before hr is
    // looked at, so a failed copy doesn't leak it.
    FreeMediaType(connected);
    if (FAILED(hr))
        return S_FALSE;
    // The rate is the third DWORD, bytes 8 to 11, so a block shorter than 12 bytes would be read
    // past its end.
    if (!IsEqualGUID(m_mtInput.formattype, ZUVO_FORMAT_FLAC) || !m_mtInput.pbFormat || m_mtInput.cbFormat < 12)
        return S_FALSE;
    const DWORD rate = reinterpret_cast<const DWORD*>(m_mtInput.pbFormat)[2];
    // This also keeps a rate of 0 out of the division below.
    if (rate <= 99)
        return S_FALSE;
    // Media times count units of 100 ns, 10000000 to the second. At 32000 Hz the factor is 312.5,
    // so position 32000 becomes 10000000, one second.
    m_dPositionFactor = 10000000.0 / static_cast<double>(rate);
    return S_OK;
}

HRESULT CFennorBEAudioWriterFLAC::GetProgress(LONGLONG* position, LONGLONG* duration)
{
    const HRESULT hr = CFennorBEBaseWriter::GetProgress(position, duration);
    if (FAILED(hr))
        return hr;
    // Only the position is scaled; the duration stays as the base gave it. The factor is -1.0
    // until Connect has found a rate, and a caller may pass no position.
    if (position && m_dPositionFactor > 0.0)
        *position = static_cast<LONGLONG>(std::trunc(static_cast<double>(*position) * m_dPositionFactor));
    return S_OK;
}

HRESULT CFennorBEAudioWriterFLAC::SetMetadata(CFennorBEJobEntry* job)
{
    // No tags are handed to this filter: the arguments are checked and the comments of the job are
    // left alone.
    return (!m_pMuxer || !job) ? Fail(E_POINTER, "No muxer or no job") : S_OK;
}

LONGLONG CFennorBEAudioWriterFLAC::GetOutputSize()
{
    CAutoLock lock(m_csLock);
    // No size is asked of this filter, so the answer is -1, the value the other writer uses for an
    // unknown size.
    return -1;
}

LONGLONG CFennorBEAudioWriterFLAC::GetMuxerCounter()
{
    CAutoLock lock(m_csLock);
    return -1;
}

HRESULT CFennorBEAudioWriterFLAC::Validate()
{
    return ValidateStreams(m_vAudioStreams.size() == 1);
}
