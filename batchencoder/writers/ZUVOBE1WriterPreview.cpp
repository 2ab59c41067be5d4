/*
 * Plays a job by connecting its decoded streams to two borrowed renderer wrappers. CreateStream
 * must run first for each destination stream, because it fills m_vTaken, from which Connect works
 * out which connection entries are video and which are audio. Connect does the video before the
 * audio, and Reset empties the list for the next job. The file, size and job-end methods only
 * report success or zero.
 */
#include "batchencoder/writers/ZUVOBE1WriterPreview.h"

#include <uuids.h>

#include "dshow/ZUVODSBCBaseAudioRenderer.h"
#include "dshow/ZUVODSBCEnhancedVideoRenderer.h"
#include "settings/video/FennorBECmVideoSettings.h"

using Microsoft::WRL::ComPtr;

CZUVOBE1WriterPreview::CZUVOBE1WriterPreview(CZUVODSBaseObject* parent, HRESULT* result,
                                             CZUVODSBCBaseAudioRenderer* audioRenderer,
                                             CZUVODSBCEnhancedVideoRenderer* videoRenderer)
    : CFennorBEBaseWriter(L"CZUVOBE1WriterPreview", parent, result),
      m_pAudioRenderer(audioRenderer),
      m_pVideoRenderer(videoRenderer)
{
    // Set in the body, after the base constructor has run, so that the base members name neither a
    // muxer nor a file extension.
    m_guidMuxer = GUID_NULL;
    m_wsExtension.clear();
}

// The list must go with the base state: a leftover front entry would decide how ConnectVideo
// treats the next job. The renderer pointers stay.
void CZUVOBE1WriterPreview::Reset()
{
    CAutoLock lock(m_csLock);
    CFennorBEBaseWriter::Reset();
    m_vTaken.clear();
}

HRESULT CZUVOBE1WriterPreview::CreateStream(CPSDOM* destStream)
{
    CAutoLock lock(m_csLock);
    // The base's result does not tell which kind of stream it added, so the sizes before and after
    // the call do.
    const size_t videoStreams = m_vVideoStreams.size();
    const size_t audioStreams = m_vAudioStreams.size();
    const HRESULT hr = CFennorBEBaseWriter::CreateStream(destStream);
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE) {
        // No codec settings: the input's own stream plays as it is.
        m_vTaken.push_back({TakenKind::PassThrough, false});
        return S_OK;
    }
    // With 0 video streams before and 1 after, a Video entry is recorded; if neither vector grew,
    // nothing is.
    if (m_vVideoStreams.size() > videoStreams) {
        CFennorBECmVideoSettings* settings = m_vVideoStreams.back()->GetSettings();
        m_vTaken.push_back({TakenKind::Video, settings && settings->bDirectStream.value});
    } else if (m_vAudioStreams.size() > audioStreams) {
        m_vTaken.push_back({TakenKind::Audio, m_vAudioStreams.back()->IsDirectStream()});
    }
    return hr;
}

HRESULT CZUVOBE1WriterPreview::SetFileFormatSettings(CPSDOM*)
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

// S_FALSE from either half means there was nothing to connect and does not stop the other, so a
// job without video still gets its audio. Validate takes the same lock again on this thread, so
// the lock must allow re-entry.
HRESULT CZUVOBE1WriterPreview::Connect(IZUVOConnection* connection, long pass)
{
    CAutoLock lock(m_csLock);
    if (!connection)
        return Fail(E_POINTER, "No connection");
    if (Validate() != S_OK)
        return E_INVALIDARG;
    if (m_bConnected)
        return S_FALSE;
    HRESULT hr = ConnectVideo(connection, pass);
    if (FAILED(hr))
        return hr;
    hr = ConnectAudio(connection);
    if (FAILED(hr))
        return hr;
    // Set only after both halves succeeded, so a failed call never counts as connected.
    m_bConnected = true;
    return S_OK;
}

HRESULT CZUVOBE1WriterPreview::ConnectVideo(IZUVOConnection* connection, long pass)
{
    if (connection->GetCount(&MEDIATYPE_Video) == 0 || !m_pVideoRenderer)
        return S_FALSE;
    // The first stream taken is the first video destination stream.
    if (m_vTaken.empty() || m_vTaken.front().kind == TakenKind::Audio)
        return S_FALSE;
    // A pass-through has no encoder stream or direct flag to check and goes straight on to the
    // connection.
    if (m_vTaken.front().kind == TakenKind::Video) {
        if (m_vVideoStreams.empty() || !m_vVideoStreams.front())
            return Fail(E_INVALIDARG, "No first video stream");
        if (m_vTaken.front().direct && pass != 0)
            return Fail(E_INVALIDARG, "A direct video stream is previewed in a single pass only");
    }
    ComPtr<IPin> pin;
    CTQMediaType type;
    HRESULT hr = connection->GetStream(pin.GetAddressOf(), &type, nullptr, &MEDIATYPE_Video, 0);
    // Success without a pin is turned into a failure here, so the renderer never receives an empty
    // pointer.
    if (SUCCEEDED(hr) && !pin)
        hr = E_POINTER;
    if (FAILED(hr))
        return Fail(hr, "The connection has no video stream 0");
    // GetAddressOf keeps the pin held; the & operator of ComPtr would release it before the call.
    hr = m_pVideoRenderer->ConnectInput(pin.GetAddressOf());
    if (FAILED(hr))
        return Fail(hr, "Can't connect the video to the preview's video renderer");
    return S_OK;
}

HRESULT CZUVOBE1WriterPreview::ConnectAudio(IZUVOConnection* connection)
{
    if (connection->GetCount(&MEDIATYPE_Audio) == 0 || !m_pAudioRenderer)
        return S_FALSE;
    // The streams taken after the video ones, as many as the connection carries video, are the
    // audio destination streams; stream i of them is the connection's audio stream i.
    long videoLeft = connection->GetCount(&MEDIATYPE_Video);
    // Counts audio entries only, direct ones included, to match the connection's numbering.
    long index = 0;
    for (const TakenStream& taken : m_vTaken) {
        // A pass-through does not record its kind, so position decides. With Video, PassThrough,
        // Audio and one video stream in the connection, the first entry uses up videoLeft, the
        // pass-through becomes audio 0 and the last one audio 1.
        if (taken.kind != TakenKind::Audio && videoLeft > 0) {
            --videoLeft;
            continue;
        }
        if (taken.kind == TakenKind::Video)
            continue;
        // Advanced before the direct test, so a skipped direct stream still uses its number: after
        // a direct audio 0, the next entry asks for stream 1.
        const long i = index++;
        if (taken.direct)
            continue;
        ComPtr<IPin> pin;
        CTQMediaType type;
        const HRESULT got = connection->GetStream(pin.GetAddressOf(), &type, nullptr, &MEDIATYPE_Audio, i);
        if (FAILED(got) || !pin) {
            LogInfo("CZUVOBE1WriterPreview::Connect() The input has no audio stream %ld: the preview plays without it",
                    i);
            break;
        }
        const HRESULT hr = m_pAudioRenderer->Connect(pin.GetAddressOf());
        if (FAILED(hr))
            return Fail(hr, "Can't connect audio stream %ld to the preview's audio renderer", i);
    }
    return S_OK;
}

HRESULT CZUVOBE1WriterPreview::SetOutputFile(const wchar_t*, DWORD)
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

LONGLONG CZUVOBE1WriterPreview::GetOutputSize()
{
    CAutoLock lock(m_csLock);
    return 0;
}

LONGLONG CZUVOBE1WriterPreview::GetMuxerCounter()
{
    CAutoLock lock(m_csLock);
    return 0;
}

HRESULT CZUVOBE1WriterPreview::OnJobFinished()
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

HRESULT CZUVOBE1WriterPreview::Validate()
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

// Takes no lock because it touches no member; S_FALSE says that no muxer was notified.
HRESULT CZUVOBE1WriterPreview::NotifyMuxer()
{
    return S_FALSE;
}
