/*
 * Opens a DVD title or an audio CD track and builds the streams requested from it. Both Open
 * methods take the lock, go through OpenDiscOnce, create the disc source filter and let
 * SelectDiscTitle choose the title before a stream is built. For a DVD m_lMode then decides what
 * is built: 0 gives video and audio in one go, while 1 gives the video, moves the mode on to 2 and
 * leaves the audio to the pass that Restart prepares. An audio CD builds its audio whatever the
 * mode.
 */
#include "batchencoder/sources/ZUVOBE1DiscSources.h"

#include <uuids.h>

#include "batchencoder/sources/ZUVOBESourceVideoStream.h"
#include "dshow/SiblingInterfaces.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

const char* DvdTag()
{
    return ZUVODSBCLogTypeName<CZUVOBE1SourceDVD>();
}

const char* AudioCDTag()
{
    return ZUVODSBCLogTypeName<CZUVOBE1SourceAudioCD>();
}

}  // namespace

// The step both disc sources share before they touch a filter. It takes no lock itself: the Open
// methods that call it already hold m_lock. typeName serves the error lines only. A base open that
// fails returns before m_bDiscOpened is set.
HRESULT CFennorBEBaseSource::OpenDiscOnce(const wchar_t* path, const StreamRequestList* requests, long mode,
                                         long title, long chapter, const char* typeName)
{
    if (m_lMode != 0 || m_bDiscOpened) {
        LogError(E_INVALIDARG, typeName, "The disc source is open already");
        return E_INVALIDARG;
    }
    HRESULT hr = CFennorBEBaseSource::Open(path, requests, mode, title, chapter);
    if (FAILED(hr)) {
        LogError(hr, typeName, "Can't open the disc");
        return hr;
    }
    // A single-pass open keeps mode 0: the flag, not the mode, tells a second Open to go.
    m_bDiscOpened = true;
    // Checked after the base open. m_bDiscOpened is set by now, so a disc without filter CLSIDs
    // still counts as opened.
    if (!HasFilterCLSIDs()) {
        LogError(E_INVALIDARG, typeName, "No disc source filter");
        return E_INVALIDARG;
    }
    return S_OK;
}

// Picks the title, and the chapter when one is given, on a disc filter that was just created. Both
// interfaces must be there: one reads the disc's contents, the other takes the choice. Nothing is
// applied until ApplySelection, so an earlier failure returns with the selection not applied.
HRESULT CFennorBEBaseSource::SelectDiscTitle(IBaseFilter* disc, long title, long chapter, const char* unsupported,
                                            const char* typeName)
{
    ComPtr<IFennorDiscSource> source;
    ComPtr<IFennorDiscOpen> open;
    HRESULT hr = disc->QueryInterface(IID_IFennorDiscSource, reinterpret_cast<void**>(source.GetAddressOf()));
    if (SUCCEEDED(hr))
        hr = disc->QueryInterface(IID_IFennorDiscOpen, reinterpret_cast<void**>(open.GetAddressOf()));
    if (FAILED(hr) || !source || !open) {
        // A query that succeeds but yields a null pointer has no failure code of its own, so
        // E_NOINTERFACE stands in for it.
        hr = FAILED(hr) ? hr : E_NOINTERFACE;
        LogError(hr, typeName, "%s", unsupported);
        return hr;
    }
    long count = 0;
    hr = source->GetTitleCount(&count);
    if (FAILED(hr)) {
        LogError(hr, typeName, "Can't count the titles");
        return hr;
    }
    // Titles count from 0: with 3 titles, 0 to 2 pass and 3 is refused. A negative title would
    // pass this test, which is why both Open methods refuse one before they call.
    if (count <= title)
        return E_INVALIDARG;
    // The chapter count is not used. Only the result matters: a title the disc can't describe
    // stops here, before it is selected.
    long value = 0;
    if (FAILED(hr = source->GetChapterCount(title, &value))) {
        LogError(hr, typeName, "Can't query the title");
        return hr;
    }
    if (FAILED(hr = open->SelectTitle(title))) {
        LogError(hr, typeName, "Can't select the title");
        return hr;
    }
    // A negative chapter selects none and leaves only the title chosen; 0 is a valid chapter and
    // is passed on.
    if (chapter >= 0 && FAILED(hr = open->SelectChapter(title, chapter))) {
        LogError(hr, typeName, "Can't select the chapter");
        return hr;
    }
    if (FAILED(hr = open->ApplySelection()))
        LogError(hr, typeName, "Can't apply the selection");
    return hr;
}

// ---- DVD

CZUVOBE1SourceDVD::CZUVOBE1SourceDVD(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders, HRESULT* result)
    : CFennorBEBaseSource(L"CZUVOBE1SourceDVD", parent, decoders, result)
{
}

CZUVOBE1SourceDVD::~CZUVOBE1SourceDVD() = default;

// The order matters: the title is selected on the filter before its pins are searched for streams,
// and the video is built before ConnectExtraStreams, which needs the video decoder. A failure
// returns at once, and the filters made so far stay in their members.
HRESULT CZUVOBE1SourceDVD::Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title,
                                long chapter)
{
    CAutoLock lock(m_lock);
    HRESULT hr = OpenDiscOnce(path, requests, mode, title, chapter, DvdTag());
    if (FAILED(hr))
        return hr;
    if (m_lTitle < 0) {
        LogError(E_INVALIDARG, DvdTag(), "Unvalid title number[%d], for DVD", static_cast<int>(m_lTitle));
        return E_INVALIDARG;
    }
    if (FAILED(hr = CreateFilter(m_guidSplitter, &m_pSplitter, true, DvdTag())))
        return hr;
    if (FAILED(hr = SelectDiscTitle(m_pSplitter.Get(), m_lTitle, m_lChapter, "Unsupported DVD source filter...",
                                    DvdTag())))
        return hr;
    if (m_lMode == 0 || m_lMode == 1) {
        hr = BuildVideoStreams(&m_guidSplitter, &m_guidSplitter2, &m_guidFileSource);
        if (FAILED(hr)) {
            LogError(hr, DvdTag(), "Can't build the video stream");
            return hr;
        }
        // Only a plain S_OK goes on to the subpictures. With another success code there may be no
        // video stream, and ConnectExtraStreams would turn that into E_FAIL and fail the open.
        if (hr == S_OK && FAILED(hr = ConnectExtraStreams())) {
            LogError(hr, DvdTag(), "Can't connect the subpicture stream");
            return hr;
        }
        // Mode 2 marks a first pass whose video is built. It also makes the test for mode 0 below
        // fail, so the audio is left for later.
        if (m_lMode == 1)
            m_lMode = 2;
    }
    if (m_lMode == 0) {
        hr = BuildAudioStreams(&m_guidSplitter, &m_guidSplitter2, &m_guidFileSource);
        if (FAILED(hr)) {
            LogError(hr, DvdTag(), "Can't build the audio streams");
            return hr;
        }
    }
    return S_OK;
}

// Works in three steps: find the subpicture request, find the splitter pin with the same stream
// ID, connect that pin to the video decoder. A subpicture that can't be connected gives S_FALSE
// and not a failure, so Open goes on without it.
HRESULT CZUVOBE1SourceDVD::ConnectExtraStreams()
{
    if (!m_pSplitter)
        return E_POINTER;
    if (m_vVideoStreams.empty())
        return E_FAIL;
    const StreamRequest* request = nullptr;
    // The first request of the subpicture kind wins; further ones are ignored.
    for (unsigned long i = 0; i < m_requests.GetCount() && !request; ++i) {
        const StreamRequest* candidate = m_requests.GetAt(i);
        if (candidate && IsEqualGUID(candidate->kind, MEDIATYPE_ZUVOSubpictureStream))
            request = candidate;
    }
    if (!request)
        return S_FALSE;

    // Walks the subpicture pins by index until there is none left. For a requested ID of 0x21 and
    // pins with 0x20 and 0x21, number 0 is skipped and number 1 is connected. Running out of pins
    // is not an error.
    for (int number = 0;; ++number) {
        ComPtr<IPin> pin;
        if (FAILED(GetPinByMediaType(m_pSplitter.Get(), PINDIR_OUTPUT, number, pin.GetAddressOf(), MEDIATYPE_Video,
                                     &MEDIASUBTYPE_DVD_SUBPICTURE)))
            return S_OK;
        BYTE id = 0;
        const HRESULT read = ReadPinStreamId(pin.Get(), true, &id);
        if (FAILED(read))
            return S_OK;
        // A read that succeeds without S_OK gave no usable ID, so the pin is passed over; a read
        // that fails ends the search above.
        if (read != S_OK || id != request->selector.GetID())
            continue;

        ComPtr<IBaseFilter> decoder;
        ComPtr<IPin> input;
        // Pin index 1 is the decoder's second input; index 0 is the one InsertDecoder connects the
        // stream itself to. A stream without a decoder answers S_FALSE here and has nowhere to
        // take the subpictures.
        if (m_vVideoStreams.front()->GetDecoderFilter(decoder.GetAddressOf()) != S_OK ||
            FAILED(GetInputPin(decoder.Get(), 1, input.GetAddressOf())))
            return S_FALSE;
        IPin* in = input.Get();
        return SUCCEEDED(ConnectPinsAnyMediaType(pin.GetAddressOf(), &in, *Graph()->GetFilterGraph2(), nullptr))
                   ? S_OK
                   : S_FALSE;
    }
}

HRESULT CZUVOBE1SourceDVD::Restart()
{
    return PrepareSecondPass(false, DvdTag());
}

// ---- Audio CD

CZUVOBE1SourceAudioCD::CZUVOBE1SourceAudioCD(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                                             HRESULT* result)
    : CFennorBEBaseSource(L"CZUVOBE1SourceAudioCD", parent, decoders, result)
{
}

CZUVOBE1SourceAudioCD::~CZUVOBE1SourceAudioCD() = default;

// Builds the chain from the front: source filter, title selection, splitter, connection between
// the two, then the audio streams. Each step uses what the one before it made, so the order can't
// be changed freely.
HRESULT CZUVOBE1SourceAudioCD::Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title,
                                    long chapter)
{
    CAutoLock lock(m_lock);
    HRESULT hr = OpenDiscOnce(path, requests, mode, title, chapter, AudioCDTag());
    if (FAILED(hr))
        return hr;
    // Checked before a filter is created, so a request list without audio fails early and adds
    // nothing to the graph.
    if (m_requests.HasKind(&MEDIATYPE_Audio) != S_OK) {
        LogError(E_INVALIDARG, AudioCDTag(), "An audio CD track has only audio to give");
        return E_INVALIDARG;
    }
    if (m_lTitle < 0) {
        LogError(E_INVALIDARG, AudioCDTag(), "Unvalid title number[%d], for AudioCD only one is supported.",
                 static_cast<int>(m_lTitle));
        return E_INVALIDARG;
    }
    if (FAILED(hr = CreateFilter(m_guidFileSource, &m_pSourceFilter, true, AudioCDTag())))
        return hr;
    if (FAILED(hr = SelectDiscTitle(m_pSourceFilter.Get(), m_lTitle, m_lChapter,
                                    "Unsupported AudioCD file source filter...", AudioCDTag())))
        return hr;
    if (FAILED(hr = CreateFilter(m_guidSplitter, &m_pSplitter, false, AudioCDTag())))
        return hr;
    if (FAILED(hr = ConnectFirstPins(m_pSourceFilter.Get(), m_pSplitter.Get(), AudioCDTag())))
        return hr;
    // The mode is kept but not consulted: a track always gives its audio.
    hr = BuildAudioStreams(&m_guidSplitter, &m_guidSplitter2, &m_guidFileSource);
    // Unlike the media file source, this makes no exception for a missing audio stream: every
    // failure code ends the open.
    if (FAILED(hr)) {
        LogError(hr, AudioCDTag(), "Can't build the audio streams");
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOBE1SourceAudioCD::Restart()
{
    return PrepareSecondPass(false, AudioCDTag());
}
