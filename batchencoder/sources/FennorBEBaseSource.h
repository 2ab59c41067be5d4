#pragma once
// The base of the job sources: one source opens one input of a job on the batch encoder's
// graph (a media file, a DVD title or an audio CD track), builds one decode chain per stream
// request and hands the chain outputs on through its connection. A source is a child object of
// the encoder and works on the encoder's graph 0.
//
// The encoder calls, in this order: the constructor, SetFilterCLSIDs (the input's kind and the
// filters the media detector found), Open (path, the encoder's stream requests, the pass as
// mode, title and chapter), GetConnection; for the second pass of a two-pass job it compares
// GetPath with the input and calls Restart on the source that is still open instead of opening
// a new one.
//
// Modes: 0 builds the video and the audio streams (a single pass, a preview); 1 is the first
// pass of two, which builds the video streams only and then stores 2; 2 serves the second pass.
// Restart prepares the second pass: the audio streams the first pass left out are built then,
// and audio streams the first pass built and connected are disconnected for the second pass to
// connect them again.
//
// A request without a media type (StreamRequest::bNoMediaType) asks for the input's stream as it
// is: decoded when it is compressed, otherwise unchanged, with no frame rate, size or format
// conversion; the connection entry then carries the type the chain delivers.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "baseclasses/CritSec.h"
#include "batchencoder/job/ZUVOConnection.h"
#include "batchencoder/job/ZUVOStreamSelector.h"
#include "dshow/ZUVODSBCBaseObject.h"

class CZUVODSBCDecodersManager;
class CZUVOBESourceVideoStream;
class CZUVOBESourceAudioStream;
class CFennorGraph;

// A requested audio stream that the input does not have.
constexpr HRESULT ZUVO_E_AUDIO_STREAM_MISSING = static_cast<HRESULT>(0xE0000064);

class CFennorBEBaseSource : public CZUVODSBaseObject {
public:
    ~CFennorBEBaseSource() override;

    // More streams after the requested ones (the DVD subpicture); S_FALSE when there are none.
    virtual HRESULT ConnectExtraStreams();
    // The base part of every source kind's Open: Reset, a copy of the requests, the path (at
    // least 2 characters, else E_INVALIDARG with the requests kept), mode, title and chapter.
    virtual HRESULT Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title, long chapter);
    // Forgets the requests, the path, the streams and the connection's entries and lets go of
    // the filters; the filters stay in the graph until the encoder clears it.
    virtual void Reset();
    virtual long GetMode();
    // Goes on with the second pass of a two-pass job on the open input.
    virtual HRESULT Restart() = 0;
    virtual HRESULT Reserved(INT_PTR argument);

    // The input's kind and the filters to create (GUID_NULL: none). A null argument is taken
    // as GUID_NULL.
    void SetFilterCLSIDs(const GUID* fileType, const GUID* fileSource, const GUID* splitter, const GUID* splitter2);
    // A source of a preview: where a format filter's module is missing, the streams go on in
    // their decoded format. Set before Open.
    void SetPreviewMode(bool preview) { m_bPreview = preview; }
    // The entries of the built streams, owned by the source.
    IZUVOConnection* GetConnection() { return &m_connection; }
    // The opened path.
    std::wstring GetPath();

    // Seeks the graph to the segment [start, stop] (100-ns units): S_OK when the graph, or
    // else one of the splitter's output pins, reports the positions back within 0.1 s; a
    // failure when no seek was accepted.
    HRESULT SetStartStop(LONGLONG start, LONGLONG stop);

    // Steps of the source kinds' Open, each with the splitter, second splitter and file source
    // CLSIDs in that order.
    HRESULT CreateSourceAndSplitter(const GUID* splitter, const GUID* splitter2, const GUID* source);
    HRESULT BuildVideoStreams(const GUID* splitter, const GUID* splitter2, const GUID* source);
    HRESULT BuildAudioStreams(const GUID* splitter, const GUID* splitter2, const GUID* source);

    // The built streams, owned by the source.
    size_t GetVideoStreamCount() const { return m_vVideoStreams.size(); }
    size_t GetAudioStreamCount() const { return m_vAudioStreams.size(); }
    CZUVOBESourceVideoStream* GetVideoStream(size_t index) const;
    // The source filter, the splitter whose pins carry the streams, the splitter before it.
    IBaseFilter* GetSourceFilter() const { return m_pSourceFilter.Get(); }
    IBaseFilter* GetSplitter() const { return m_pSplitter.Get(); }
    IBaseFilter* GetUpstreamSplitter() const { return m_pUpstreamSplitter.Get(); }

protected:
    // A child of parent without a graph of its own, taking its decoders from the encoder's
    // chooser (not owned).
    CFennorBEBaseSource(const wchar_t* name, CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                        HRESULT* result);

    CFennorGraph* Graph() { return GetGraph(0); }
    // Creates a filter (CLSID or alias ID) into *filter, adds it to the graph under the name
    // the graph wrapper chooses and, when load is set, has it load the path.
    HRESULT CreateFilter(const GUID& clsid, Microsoft::WRL::ComPtr<IBaseFilter>* filter, bool load,
                         const char* typeName);
    // Connects the first output pin of `from` to the first input pin of `to`.
    HRESULT ConnectFirstPins(IBaseFilter* from, IBaseFilter* to, const char* typeName);
    // The second pass: the audio streams that are not built yet are built now (a missing audio
    // stream fails the restart unless tolerated); those the first pass connected are
    // disconnected so that the second pass connects them again. S_FALSE when nothing changed.
    HRESULT PrepareSecondPass(bool tolerateMissingAudio, const char* typeName);
    // Whether any of the three filter CLSIDs is given.
    bool HasFilterCLSIDs() const;
    // The start of a disc source's Open: opened once only, the base Open, filters to open with.
    HRESULT OpenDiscOnce(const wchar_t* path, const StreamRequestList* requests, long mode, long title, long chapter,
                         const char* typeName);
    // The disc sources: selects title and chapter (chapter below 0: the whole title) on the
    // disc source filter through its private interfaces, after checking the title count.
    // `unsupported` is the message for a filter without those interfaces.
    HRESULT SelectDiscTitle(IBaseFilter* disc, long title, long chapter, const char* unsupported,
                            const char* typeName);

    CCritSec m_lock;
    long m_lTitle = -1;
    long m_lChapter = -1;
    StreamRequestList m_requests;
    std::wstring m_wsPath;
    long m_lMode = 0;
    // A disc source took a path since its last Reset: it is opened once, whatever the mode.
    bool m_bDiscOpened = false;
    CZUVOConnectonImpl m_connection;
    std::vector<std::unique_ptr<CZUVOBESourceVideoStream>> m_vVideoStreams;
    std::vector<std::unique_ptr<CZUVOBESourceAudioStream>> m_vAudioStreams;
    CZUVODSBCDecodersManager* m_pDecoders;
    GUID m_guidFileType = GUID_NULL;
    GUID m_guidFileSource = GUID_NULL;
    GUID m_guidSplitter = GUID_NULL;
    GUID m_guidSplitter2 = GUID_NULL;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pSourceFilter;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pSplitter;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pUpstreamSplitter;
    bool m_bPreview = false;

private:
    // Builds a stream of the class for one request behind the splitter pin, keeps it in the
    // list and adds its entry to the connection.
    template <class Stream>
    HRESULT AddStream(std::vector<std::unique_ptr<Stream>>& streams, IPin** pin, const StreamRequest* request);
    // The splitter's output pin for a request without stream ID (the counter-th audio pin) or
    // with one; S_FALSE and no pin when a request with an ID finds none.
    HRESULT FindAudioPin(const StreamRequest* request, int* counter, IPin** pin);
    // Tells the splitter's unconnected output pins the segment the graph took.
    void SeekUnconnectedPins(LONGLONG start, LONGLONG stop);
};

// The 32-bit stream ID a pin reports through IFennorStreamSelect (the audio record, or the
// subpicture record when subpicture is set). The record is read into a zeroed buffer with room
// to spare, and only an ID a stream selector can carry (1 to 255) counts: S_FALSE for a pin
// without the interface, a failing call or an ID outside that range.
HRESULT ReadPinStreamId(IPin* pin, bool subpicture, BYTE* id);
