/*
 * Turns one input of a job into decode chains on the encoder's graph. Open just stores its
 * arguments; the filters are created by the first build step that finds m_pSplitter empty. A build
 * step then picks a splitter pin for a request, and AddStream builds the chain behind it and
 * publishes the chain's output in m_connection. Those entries point into the stream objects, so
 * streams, connection and filters are let go together in Reset. SetStartStop needs the splitter in
 * place for its fallback, and PrepareSecondPass works on what the first pass left behind.
 */
#include "batchencoder/sources/FennorBEBaseSource.h"

#include <uuids.h>

#include <cstring>
#include <new>

#include "batchencoder/sources/ZUVOBESourceAudioStream.h"
#include "batchencoder/sources/ZUVOBESourceVideoStream.h"
#include "com/ComBoundary.h"
#include "dshow/SiblingInterfaces.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCGuids.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

// The log tag for steps that take no typeName; helpers with that parameter log under the name
// their caller passes.
const char* TypeTag()
{
    return ZUVODSBCLogTypeName<CFennorBEBaseSource>();
}

// A read-back position within 0.1 s of the wanted one (both bounds inclusive).
bool Near(LONGLONG position, LONGLONG wanted)
{
    // Subtracts the smaller from the larger, so the difference is not negative. In 100-ns units
    // 0.1 s is 1000000: for a wanted 50000000 (5 s), 49000000 is near and 48999999 is not.
    const LONGLONG difference = position > wanted ? position - wanted : wanted - position;
    return difference <= 1000000;
}

// Takes the first match in list order and steps over null entries; null when the list holds no
// request of the kind.
const StreamRequest* FirstRequestOfKind(const StreamRequestList& requests, const GUID& kind)
{
    for (unsigned long i = 0; i < requests.GetCount(); ++i) {
        const StreamRequest* request = requests.GetAt(i);
        if (request && IsEqualGUID(request->kind, kind))
            return request;
    }
    return nullptr;
}

}  // namespace

HRESULT ReadPinStreamId(IPin* pin, bool subpicture, BYTE* id)
{
    // Past this check *id is zeroed first, so each later return other than S_OK leaves 0 there.
    if (!pin || !id)
        return E_POINTER;
    *id = 0;
    ComPtr<IFennorStreamSelect> select;
    HRESULT hr = pin->QueryInterface(IID_IFennorStreamSelect, reinterpret_cast<void**>(select.GetAddressOf()));
    // A success code without a pointer is turned into E_NOINTERFACE, so the calls below have an
    // object to work on.
    if (FAILED(hr) || !select)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    // Room beyond the record, so that a module that writes a longer one overwrites nothing.
    union {
        FennorAudioStreamRecord audio;
        FennorSubpictureStreamRecord subpicture;
        BYTE room[512];
    } record;
    // A record the module leaves unfilled reads as ID 0, which the range check below turns into
    // S_FALSE.
    std::memset(&record, 0, sizeof(record));
    hr = subpicture ? select->GetSubpictureStreamInfo(&record.subpicture) : select->GetAudioStreamInfo(&record.audio);
    if (FAILED(hr))
        return hr;
    const DWORD value = subpicture ? record.subpicture.dwStreamId : record.audio.dwStreamId;
    // Tested before the cast to BYTE: 257 would be cut to 1 and match a request for stream 1.
    if (value < 1 || value > 255)
        return S_FALSE;
    *id = static_cast<BYTE>(value);
    return S_OK;
}

CFennorBEBaseSource::CFennorBEBaseSource(const wchar_t* name, CZUVODSBaseObject* parent,
                                         CZUVODSBCDecodersManager* decoders, HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false), m_pDecoders(decoders)
{
}

CFennorBEBaseSource::~CFennorBEBaseSource()
{
    // Empties the streams and the connection before the filters. Left to member destruction the
    // filters would go first, since they are declared after the streams. The call is qualified
    // because the override of a derived class can't run any more at this point.
    CFennorBEBaseSource::Reset();
}

HRESULT CFennorBEBaseSource::ConnectExtraStreams()
{
    return S_FALSE;
}

HRESULT CFennorBEBaseSource::Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title,
                                  long chapter)
{
    CAutoLock lock(m_lock);
    // Reset takes m_lock again on the same thread, which a critical section allows. It runs before
    // any check, so a failed Open also ends the previous input.
    Reset();
    // Null requests are accepted and leave the list empty.
    if (requests) {
        HRESULT hr = m_requests.Assign(*requests);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "Can't copy the stream requests");
            return hr;
        }
    }
    // The tests stop at the first hit, so path[1] is read only when path[0] is a character. Null,
    // an empty path and a one-character path are refused; mode, title and chapter then keep the
    // values from Reset: 0, -1 and -1.
    if (!path || !path[0] || !path[1]) {
        LogError(E_INVALIDARG, TypeTag(), "No input path");
        return E_INVALIDARG;
    }
    m_wsPath = path;
    m_lMode = mode;
    m_lTitle = title;
    m_lChapter = chapter;
    return S_OK;
}

// Leaves the filter CLSIDs and the preview flag as they are: both are set before Open, and Open
// itself begins with this call.
void CFennorBEBaseSource::Reset()
{
    CAutoLock lock(m_lock);
    m_requests.Clear();
    m_wsPath.clear();
    m_lTitle = -1;
    m_lChapter = -1;
    m_lMode = 0;
    m_bDiscOpened = false;
    // The streams go before the splitter and source filter their chains hang on.
    m_vVideoStreams.clear();
    m_vAudioStreams.clear();
    // The entries point into the streams' chains: a later Open starts from an empty connection.
    m_connection.Clear();
    m_pSplitter.Reset();
    m_pUpstreamSplitter.Reset();
    m_pSourceFilter.Reset();
}

long CFennorBEBaseSource::GetMode()
{
    CAutoLock lock(m_lock);
    return m_lMode;
}

HRESULT CFennorBEBaseSource::Reserved(INT_PTR)
{
    return E_NOTIMPL;
}

void CFennorBEBaseSource::SetFilterCLSIDs(const GUID* fileType, const GUID* fileSource, const GUID* splitter,
                                          const GUID* splitter2)
{
    m_guidFileType = fileType ? *fileType : GUID_NULL;
    m_guidFileSource = fileSource ? *fileSource : GUID_NULL;
    m_guidSplitter = splitter ? *splitter : GUID_NULL;
    m_guidSplitter2 = splitter2 ? *splitter2 : GUID_NULL;
}

// m_guidFileType is not looked at: it tells the input's kind and gives no filter to create.
bool CFennorBEBaseSource::HasFilterCLSIDs() const
{
    return !IsEqualGUID(m_guidFileSource, GUID_NULL) || !IsEqualGUID(m_guidSplitter, GUID_NULL) ||
           !IsEqualGUID(m_guidSplitter2, GUID_NULL);
}

std::wstring CFennorBEBaseSource::GetPath()
{
    // The copy is made under the lock, so the caller's string stays whole when another thread
    // resets the source.
    CAutoLock lock(m_lock);
    return m_wsPath;
}

// The source keeps ownership, and the pointer is good until the next Reset; an index past the end
// gives null.
CZUVOBESourceVideoStream* CFennorBEBaseSource::GetVideoStream(size_t index) const
{
    return index < m_vVideoStreams.size() ? m_vVideoStreams[index].get() : nullptr;
}

// Tries the graph first and falls back to the splitter's pins. A success code is not trusted by
// itself: the positions are read back, since a seek can be accepted and still land elsewhere.
HRESULT CFennorBEBaseSource::SetStartStop(LONGLONG start, LONGLONG stop)
{
    CFennorGraph* graph = Graph();
    IMediaSeeking* seeking = graph ? *graph->GetMediaSeeking() : nullptr;
    if (!seeking) {
        LogError(E_POINTER, TypeTag(), "No graph to seek");
        return E_POINTER;
    }
    // SetPositions may write the positions it settled on into its arguments. Working on copies
    // keeps start and stop intact for the comparison and for the later attempts.
    LONGLONG current = start;
    LONGLONG end = stop;
    const HRESULT graphResult =
        seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning);
    if (SUCCEEDED(graphResult)) {
        LONGLONG readStart = 0;
        LONGLONG readStop = 0;
        // The graph has to report both ends back near the wanted ones; otherwise the pins are
        // tried, even though SetPositions succeeded.
        if (SUCCEEDED(seeking->GetPositions(&readStart, &readStop)) && Near(readStart, start) && Near(readStop, stop)) {
            SeekUnconnectedPins(start, stop);
            return S_OK;
        }
    }

    // The graph did not take the segment: the splitter's pins, one by one.
    IBaseFilter* splitter = m_pUpstreamSplitter ? m_pUpstreamSplitter.Get() : m_pSplitter.Get();
    // With two splitters the upstream one is asked, as it stands nearer to the file.
    if (!splitter) {
        LogError(E_POINTER, TypeTag(), "No splitter to seek");
        return E_POINTER;
    }
    // The pins have no count here: the loop ends when GetOutputPin fails for the next index. Pins
    // without IMediaSeeking are passed over.
    for (int i = 0;; ++i) {
        ComPtr<IPin> pin;
        if (FAILED(GetOutputPin(splitter, i, pin.GetAddressOf())))
            break;
        ComPtr<IMediaSeeking> pinSeeking;
        if (FAILED(pin.As(&pinSeeking)))
            continue;
        current = start;
        end = stop;
        // The result is not looked at, because the read-back below decides. The first pin that
        // reads back start or stop within 0.1 s ends the search, and the pins after it are not
        // told the segment.
        pinSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning);
        LONGLONG readStart = 0;
        LONGLONG readStop = 0;
        if (SUCCEEDED(pinSeeking->GetPositions(&readStart, &readStop)) &&
            (Near(readStart, start) || Near(readStop, stop)))
            return S_OK;
    }
    // Nothing took the seek: running now would start from the wrong place.
    const HRESULT failure = FAILED(graphResult) ? graphResult : E_FAIL;
    // When the graph's SetPositions succeeded but its read-back was off, graphResult is a success
    // code; E_FAIL replaces it so that the caller sees a failure.
    LogError(failure, TypeTag(), "No seek to the segment [%I64d, %I64d] was accepted", start, stop);
    return failure;
}

void CFennorBEBaseSource::SeekUnconnectedPins(LONGLONG start, LONGLONG stop)
{
    // The graph hands a seek only to the splitter's pins that lead to a renderer; a splitter that
    // seeks through a pin of its own choosing (Wine's AVI splitter: its first output) ignores it
    // when that pin is not connected, and then delivers the whole input. Its unconnected pins are
    // told the segment as well.
    IBaseFilter* splitter = m_pUpstreamSplitter ? m_pUpstreamSplitter.Get() : m_pSplitter.Get();
    // Best effort: with no splitter, or when a pin refuses, the segment the graph accepted still
    // stands and nothing is reported.
    if (!splitter)
        return;
    for (int i = 0;; ++i) {
        ComPtr<IPin> pin;
        if (FAILED(GetOutputPin(splitter, i, pin.GetAddressOf())))
            break;
        ComPtr<IPin> peer;
        ComPtr<IMediaSeeking> pinSeeking;
        // A connected pin is left alone, since the graph's own seek covers it; so is a pin that
        // can't seek.
        if (SUCCEEDED(pin->ConnectedTo(peer.GetAddressOf())) || FAILED(pin.As(&pinSeeking)))
            continue;
        LONGLONG current = start;
        LONGLONG end = stop;
        pinSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning);
    }
}

// Adds the filter to the graph before it loads the path. When loading fails, the filter stays both
// in *filter and in the graph, and the failure is returned.
HRESULT CFennorBEBaseSource::CreateFilter(const GUID& clsid, ComPtr<IBaseFilter>* filter, bool load,
                                          const char* typeName)
{
    CFennorGraph* graph = Graph();
    if (!graph) {
        LogError(E_POINTER, typeName, "No graph");
        return E_POINTER;
    }
    // Lets go of whatever *filter held before, so a member can be passed in again.
    HRESULT hr = graph->CreateAndAddFilter(filter->ReleaseAndGetAddressOf(), clsid, nullptr);
    if (FAILED(hr)) {
        LogError(hr, typeName, "Can't create the filter");
        return hr;
    }
    if (!load)
        return S_OK;
    ComPtr<IFileSourceFilter> fileSource;
    // A filter without IFileSourceFilter fails here and is reported like a failed load.
    hr = filter->As(&fileSource);
    if (SUCCEEDED(hr))
        hr = fileSource->Load(m_wsPath.c_str(), nullptr);
    if (FAILED(hr))
        LogError(hr, typeName, "Can't load the input");
    return hr;
}

HRESULT CFennorBEBaseSource::ConnectFirstPins(IBaseFilter* from, IBaseFilter* to, const char* typeName)
{
    // Used below without a null test: both filters must already be in the graph, as CreateFilter
    // leaves them.
    CFennorGraph* graph = Graph();
    ComPtr<IPin> output;
    ComPtr<IPin> input;
    HRESULT hr = GetInputPin(to, 0, input.GetAddressOf());
    if (SUCCEEDED(hr))
        hr = GetOutputPin(from, 0, output.GetAddressOf());
    if (SUCCEEDED(hr)) {
        IPin* in = input.Get();
        hr = ConnectPinsAnyMediaType(output.GetAddressOf(), &in, *graph->GetFilterGraph2(), nullptr);
    }
    if (FAILED(hr))
        LogError(hr, typeName, "Can't connect the source to the splitter");
    return hr;
}

// With a file source CLSID, the source filter loads the path and feeds the splitter; without one,
// the splitter loads the path itself. A second splitter, when given, is connected behind the first
// one.
HRESULT CFennorBEBaseSource::CreateSourceAndSplitter(const GUID* splitter, const GUID* splitter2, const GUID* source)
{
    const GUID splitterId = splitter ? *splitter : GUID_NULL;
    HRESULT hr = S_OK;
    if (source && !IsEqualGUID(*source, GUID_NULL)) {
        if (FAILED(hr = CreateFilter(*source, &m_pSourceFilter, true, TypeTag())))
            return hr;
        if (FAILED(hr = CreateFilter(splitterId, &m_pSplitter, false, TypeTag())))
            return hr;
        if (FAILED(hr = ConnectFirstPins(m_pSourceFilter.Get(), m_pSplitter.Get(), TypeTag())))
            return hr;
    } else if (FAILED(hr = CreateFilter(splitterId, &m_pSplitter, true, TypeTag()))) {
        return hr;
    }
    if (!splitter2 || IsEqualGUID(*splitter2, GUID_NULL))
        return S_OK;

    // Held in a local until it is connected, so on a failure m_pSplitter is still the first
    // splitter and m_pUpstreamSplitter stays as it was.
    ComPtr<IBaseFilter> second;
    if (FAILED(hr = CreateFilter(*splitter2, &second, false, TypeTag())))
        return hr;
    ComPtr<IPin> input;
    if (FAILED(hr = GetInputPin(second.Get(), 0, input.GetAddressOf()))) {
        LogError(hr, TypeTag(), "The second splitter has no input");
        return hr;
    }
    IFilterGraph2* filterGraph = *Graph()->GetFilterGraph2();
    // Offers the first splitter's outputs to the second one in turn and stops at the first that
    // connects. Running out of pins means that none fitted, which is returned as E_INVALIDARG.
    for (int i = 0;; ++i) {
        ComPtr<IPin> output;
        if (FAILED(GetOutputPin(m_pSplitter.Get(), i, output.GetAddressOf())))
            return E_INVALIDARG;
        std::vector<CTQMediaType> types;
        hr = EnumPinMediaTypes(&types, output.GetAddressOf(), nullptr, nullptr, nullptr);
        if (FAILED(hr))
            return E_INVALIDARG;
        IPin* in = input.Get();
        // A pin whose type enumeration gives a success code other than S_OK is skipped without a
        // connection attempt.
        if (hr == S_OK && SUCCEEDED(ConnectPinsAnyMediaType(output.GetAddressOf(), &in, filterGraph, nullptr)))
            break;
    }
    // The old splitter is saved before it is replaced. With source S, splitter A and second
    // splitter B, m_pUpstreamSplitter ends as A and m_pSplitter as B: stream pins are then looked
    // up on B, while seeks go to A.
    m_pUpstreamSplitter = m_pSplitter;
    m_pSplitter = second;
    return S_OK;
}

// Builds the chain first and publishes it last, so a stream whose Build fails is destroyed here
// and leaves no entry behind.
template <class Stream>
HRESULT CFennorBEBaseSource::AddStream(std::vector<std::unique_ptr<Stream>>& streams, IPin** pin,
                                       const StreamRequest* request)
{
    HRESULT hr = S_OK;
    // A null pointer means no memory; a constructor that fails reports through hr instead, so both
    // are tested.
    std::unique_ptr<Stream> stream(new (std::nothrow) Stream(this, m_pDecoders, &hr));
    if (!stream) {
        LogError(E_OUTOFMEMORY, TypeTag(), "Can't create a stream");
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "A stream can't start");
        return hr;
    }
    stream->SetPreviewMode(m_bPreview);
    ComPtr<IPin> output;
    CTQMediaType type;
    hr = stream->Build(output.GetAddressOf(), &type, pin, request);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't build the stream's chain");
        return hr;
    }
    // The list takes the stream before the connection gets an entry that points into it. The
    // unique_ptr keeps the object at its address when the vector grows. If Add fails, the stream
    // stays in the list until Reset.
    streams.push_back(std::move(stream));
    hr = m_connection.Add(output.GetAddressOf(), &request->selector, &request->kind, &type);
    if (FAILED(hr))
        LogError(hr, TypeTag(), "Can't hand the stream on");
    return hr;
}

HRESULT CFennorBEBaseSource::BuildVideoStreams(const GUID* splitter, const GUID* splitter2, const GUID* source)
{
    if (m_requests.HasKind(&MEDIATYPE_Video) != S_OK)
        return S_FALSE;
    HRESULT hr = S_OK;
    // Whichever build step comes first opens the input; later ones find the splitter and ignore
    // their CLSID arguments.
    if (!m_pSplitter && FAILED(hr = CreateSourceAndSplitter(splitter, splitter2, source))) {
        LogError(hr, TypeTag(), "Can't open the input");
        return hr;
    }
    // Only the first video request is served, and always by position.
    const StreamRequest* request = FirstRequestOfKind(m_requests, MEDIATYPE_Video);
    // Not tested for null: HasKind has just confirmed a video request.
    if (!request->selector.HasNoID()) {
        LogError(E_NOTIMPL, TypeTag(), "A video stream is taken by its position, not by a stream ID");
        return E_NOTIMPL;
    }
    ComPtr<IPin> pin;
    hr = GetPinByMediaType(m_pSplitter.Get(), PINDIR_OUTPUT, 0, pin.GetAddressOf(), MEDIATYPE_Video, nullptr);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "The input has no video stream");
        return hr;
    }
    return AddStream(m_vVideoStreams, pin.GetAddressOf(), request);
}

// Requests without an ID take the audio pins by position, so the counter runs on from one request
// to the next: the first gets pin 0, the second pin 1. A match by ID moves the counter behind the
// pin found: after pin 2 it is 3, and the next request without an ID looks at pin 3.
HRESULT CFennorBEBaseSource::FindAudioPin(const StreamRequest* request, int* counter, IPin** pin)
{
    const StreamSelector& selector = request->selector;
    IBaseFilter* splitter = m_pSplitter.Get();
    if (selector.HasNoID()) {
        HRESULT hr = GetPinByMediaType(splitter, PINDIR_OUTPUT, *counter, pin, MEDIATYPE_Audio, nullptr);
        // Pins of the secondary audio type are tried, at the same index, only when no plain audio
        // pin has it.
        if (FAILED(hr))
            hr = GetPinByMediaType(splitter, PINDIR_OUTPUT, *counter, pin, MEDIATYPE_SecondAudio, nullptr);
        // A missing position is an error that ends the build, unlike a missing ID, which gives
        // S_FALSE and passes over that one request.
        if (FAILED(hr)) {
            LogError(ZUVO_E_AUDIO_STREAM_MISSING, TypeTag(),
                     "Not all audio strams from the job request are found. Audio pin index[%d], SID[%d],SIDeX[%d], "
                     "SIndex[%d].",
                     *counter, selector.GetID(), selector.GetIDEx(), selector.GetIndex());
            return ZUVO_E_AUDIO_STREAM_MISSING;
        }
        ++*counter;
        return S_OK;
    }
    // By stream ID: the first free audio pin that reports it.
    for (int number = 0;; ++number) {
        ComPtr<IPin> candidate;
        if (FAILED(GetPinByMediaType(splitter, PINDIR_OUTPUT, number, candidate.GetAddressOf(), MEDIATYPE_Audio,
                                     nullptr))) {
            *counter = number + 1;
            LogInfo("No audio pin reports the stream ID %d; the request is passed over", selector.GetID());
            return S_FALSE;
        }
        ComPtr<IPin> peer;
        // Once a pin is connected, another request with the same ID looks further down the list.
        if (candidate->ConnectedTo(peer.GetAddressOf()) == S_OK)
            continue;
        BYTE id = 0;
        // Comparing with S_OK also rules out pins that can't report an ID, whether they gave
        // S_FALSE or a failure.
        if (ReadPinStreamId(candidate.Get(), false, &id) != S_OK || id != selector.GetID())
            continue;
        *counter = number + 1;
        *pin = candidate.Detach();
        return S_OK;
    }
}

// Serves the audio requests in list order. On a failure the streams built so far stay in place,
// which PrepareSecondPass relies on when it tolerates missing audio.
HRESULT CFennorBEBaseSource::BuildAudioStreams(const GUID* splitter, const GUID* splitter2, const GUID* source)
{
    if (m_requests.HasKind(&MEDIATYPE_Audio) != S_OK)
        return S_FALSE;
    HRESULT hr = S_OK;
    if (!m_pSplitter && FAILED(hr = CreateSourceAndSplitter(splitter, splitter2, source))) {
        LogError(hr, TypeTag(), "Can't open the input");
        return hr;
    }
    int counter = 0;
    for (unsigned long i = 0; i < m_requests.GetCount(); ++i) {
        const StreamRequest* request = m_requests.GetAt(i);
        if (!request || !IsEqualGUID(request->kind, MEDIATYPE_Audio))
            continue;
        ComPtr<IPin> pin;
        hr = FindAudioPin(request, &counter, pin.GetAddressOf());
        if (FAILED(hr))
            return hr;
        // No pin was handed out. The result is still S_OK in the end, even when every request was
        // passed over.
        if (hr == S_FALSE)
            continue;
        if (FAILED(hr = AddStream(m_vAudioStreams, pin.GetAddressOf(), request)))
            return hr;
    }
    return S_OK;
}

// Takes one of two ways, depending on whether audio streams exist already: build them, or undo
// their connections.
HRESULT CFennorBEBaseSource::PrepareSecondPass(bool tolerateMissingAudio, const char* typeName)
{
    CAutoLock lock(m_lock);
    if (!m_pSplitter) {
        LogError(E_UNEXPECTED, typeName, "The source is not open");
        return E_UNEXPECTED;
    }
    if (m_vAudioStreams.empty()) {
        // The first pass built the video only: the second one needs the audio as well.
        const size_t before = m_connection.GetCount(&MEDIATYPE_ZUVOAnyStream);
        HRESULT hr = BuildAudioStreams(&m_guidSplitter, &m_guidSplitter2, &m_guidFileSource);
        if (FAILED(hr) && !(tolerateMissingAudio && hr == ZUVO_E_AUDIO_STREAM_MISSING)) {
            LogError(hr, typeName, "Can't build the audio streams for the second pass");
            return hr;
        }
        // Counted, because BuildAudioStreams returns S_OK even if it added nothing. With one video
        // entry, two requests by position and one audio pin, the second request fails, is
        // tolerated, and the count goes from 1 to 2: S_OK. With no audio pin it stays 1: S_FALSE.
        return static_cast<size_t>(m_connection.GetCount(&MEDIATYPE_ZUVOAnyStream)) > before ? S_OK : S_FALSE;
    }
    // The first pass connected these streams already: the second one connects them again.
    IFilterGraph2* filterGraph = *Graph()->GetFilterGraph2();
    HRESULT result = S_FALSE;
    const long count = m_connection.GetCount(&MEDIATYPE_Audio);
    for (long i = 0; i < count; ++i) {
        ComPtr<IPin> pin;
        CTQMediaType type;
        if (FAILED(m_connection.GetStream(pin.GetAddressOf(), &type, nullptr, &MEDIATYPE_Audio, i)))
            continue;
        ComPtr<IPin> peer;
        // Nothing to undo at an unconnected output, so it doesn't count as a change.
        if (pin->ConnectedTo(peer.GetAddressOf()) != S_OK)
            continue;
        // Disconnect breaks one side of a connection, so both pins need a call. The peer had to be
        // fetched beforehand: a disconnected pin can't name it.
        HRESULT hr = filterGraph->Disconnect(peer.Get());
        if (SUCCEEDED(hr))
            hr = filterGraph->Disconnect(pin.Get());
        if (FAILED(hr)) {
            LogError(hr, typeName, "Can't disconnect an audio stream for the second pass");
            return hr;
        }
        result = S_OK;
    }
    return result;
}
