/*
 * Opens a media file and builds its video and audio streams through the base class. The mode
 * decides the split: 0 builds both in one call, while 1 builds the video only and sets the mode to
 * 2, so that the audio waits for the pass Restart prepares.
 */
#include "batchencoder/sources/ZUVOBE1SourceMediaFile.h"

#include <uuids.h>

namespace {

const char* TypeTag()
{
    return ZUVODSBCLogTypeName<CZUVOBE1SourceMediaFile>();
}

}  // namespace

CZUVOBE1SourceMediaFile::CZUVOBE1SourceMediaFile(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                                                 HRESULT* result)
    : CFennorBEBaseSource(L"CZUVOBE1SourceMediaFile", parent, decoders, result)
{
}

CZUVOBE1SourceMediaFile::~CZUVOBE1SourceMediaFile() = default;

HRESULT CZUVOBE1SourceMediaFile::Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title,
                                      long chapter)
{
    CAutoLock lock(m_lock);
    // Tested before the base open, which would otherwise take in the new path and requests while
    // the first pass is in use.
    if (m_lMode == 2)
        return S_FALSE;
    HRESULT hr = CFennorBEBaseSource::Open(path, requests, mode, title, chapter);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't open the media file");
        return hr;
    }
    if (!HasFilterCLSIDs()) {
        LogError(E_INVALIDARG, TypeTag(), "No filters to open the media file with");
        return E_INVALIDARG;
    }
    if (m_lMode == 0 || m_lMode == 1) {
        hr = BuildVideoStreams(&m_guidSplitter, &m_guidSplitter2, &m_guidFileSource);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "Can't build the video stream");
            return hr;
        }
        // From here the mode is 2, so the audio block below is skipped and a further Open answers
        // S_FALSE.
        if (m_lMode == 1)
            m_lMode = 2;
    }
    if (m_lMode == 0) {
        hr = BuildAudioStreams(&m_guidSplitter, &m_guidSplitter2, &m_guidFileSource);
        // Only this one code is let through: the file then opens with the audio streams it has,
        // and the result is still S_OK. Other failures end the open.
        if (FAILED(hr) && hr != ZUVO_E_AUDIO_STREAM_MISSING) {
            LogError(hr, TypeTag(), "Can't build the audio streams");
            return hr;
        }
    }
    return S_OK;
}

HRESULT CZUVOBE1SourceMediaFile::Restart()
{
    return PrepareSecondPass(true, TypeTag());
}
