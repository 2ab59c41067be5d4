#pragma once
// The base of every writer of the batch encoder: the output end of a job's graph. A writer is a
// child object of the encoder (graph 0 of the encoder, the encoder's logger). It owns one
// encoder stream per video and per audio destination stream, a copy of the job's file format
// settings, and one muxer filter, which the derived writer creates and which also writes the
// output file.
//
// The encoder creates one writer per job through the writer table (FennorBEWriterFactory.h) and
// drives it only through the virtual operations below, in this order for a job:
// SetFileFormatSettings, SetChapters, SetMetadata, CreateStream once per destination stream,
// SetOutputFile and Validate (both must answer exactly S_OK), then per pass and input file
// Connect, per segment OnSegmentStarted, during the run GetProgress, GetCurrentFileName and
// GetOutputSize, and after the job OnJobFinished.
//
// CreateStream tells the encoder whether the writer takes a destination stream: S_OK when it
// does, and the encoder then records what the source must deliver for it (a stream request);
// S_FALSE when the writer takes no stream for it (a destination stream without codec
// settings), and then no request is made. A writer that takes a destination stream without
// codec settings as it comes (the preview writer) answers S_OK for it, and the encoder requests
// the input's own stream (see FennorBatchEncoder.h).
//
// A derived writer sets its muxer's filter alias ID and its extension in its constructor,
// creates its muxer in its SetFileFormatSettings after the base part (CreateMuxer), and
// replaces the slots its container needs. The operations that the Connect algorithm is made of
// (the video part, the audio part, one audio stream to one muxer input) are there for the
// writers whose own Connect differs.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "batchencoder/encoders/FennorBEBaseAudioStream.h"
#include "batchencoder/encoders/FennorBEBaseVideoStream.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/ZUVOConnection.h"
#include "dshow/ZUVODSBCBaseObject.h"
#include "settings/FennorBECmFileFormatSettings.h"

class CFennorGraph;

class CFennorBEBaseWriter : public CZUVODSBaseObject {
public:
    // Reset; lets go of the seeking interface, takes the muxer out of graph 0 and releases it,
    // releases the test renderer (the graph's owner removes that with the other filters).
    ~CFennorBEBaseWriter() override;

    // Deletes the settings copy and the streams and clears the state; the muxer, the test
    // renderer, the names and the work folder stay.
    virtual void Reset();
    // The encoder stream of one destination stream (an object of class "CFennorBEDestStream"):
    // E_POINTER for null, E_INVALIDARG for another class, S_FALSE for one without settings,
    // E_FAIL for settings that are no codec chooser; then checks the encoder choice of every
    // stream.
    virtual HRESULT CreateStream(CPSDOM* destStream);
    // Keeps a checked copy of the job's file format settings ("CFennorBECmFileFormatSettings"
    // with a container format); the derived writers then create their muxer.
    virtual HRESULT SetFileFormatSettings(CPSDOM* settings);
    // Connects the upstream streams through the encoders to the muxer for pass 0 (a single
    // pass), 1 or 2 (the first and the second of two). S_FALSE once a connection is complete.
    virtual HRESULT Connect(IZUVOConnection* connection, long pass);
    // S_FALSE in every writer.
    virtual HRESULT Hook(ULONG_PTR value);
    // Chapter marks and metadata of the job; S_FALSE for a writer that takes none.
    virtual HRESULT SetChapters(CFennorBEJobEntry* job);
    virtual HRESULT SetMetadata(CFennorBEJobEntry* job);
    // Names the output file on the muxer, the writer's extension replacing the given one.
    // E_POINTER for null or without muxer, E_FAIL for a name that cannot be split,
    // E_OUTOFMEMORY for a name of more than 260 characters.
    virtual HRESULT SetOutputFile(const wchar_t* fileName, DWORD mode);
    // The name of the file the muxer writes (or, for a muxer that cannot tell, the name given).
    virtual HRESULT GetCurrentFileName(std::wstring* fileName);
    // Bytes written so far, and the muxer's own counter; 0 here.
    virtual LONGLONG GetOutputSize();
    virtual LONGLONG GetMuxerCounter();
    // Position and duration (either may be null) from the test renderer while one is held, else
    // from the muxer. A failure of either query is returned; it is written to the log once
    // until the muxer answers again, not on every progress report of the run.
    virtual HRESULT GetProgress(LONGLONG* position, LONGLONG* duration);
    // S_FALSE for a writer that has nothing to finish.
    virtual HRESULT OnJobFinished();
    // S_OK when the writer can carry the job; every writer answers it itself (S_FALSE here).
    virtual HRESULT Validate();
    // The folder of the two-pass statistics file; a text shorter than 3 characters gives the
    // temporary folder and S_FALSE. A backslash is appended when missing.
    virtual HRESULT SetOutputFolder(const wchar_t* folder);
    // S_FALSE for a job, E_POINTER for none.
    virtual HRESULT OnSegmentStarted(CFennorBEJobEntry* job, long fileIndex, long segmentIndex, bool flag);
    // Keeps both times; nothing in the system reads them.
    virtual HRESULT SetTimes(LONGLONG first, LONGLONG second);
    // Rounds a frame size to the frame alignment (4), never below it; with keepAspect the height
    // follows the width and the display aspect (aspectX : aspectY, or the source pin's picture
    // aspect when they are not both 1 or more). changed tells whether the result differs from
    // the source pin's frame size.
    virtual HRESULT RoundFrameSize(long* width, long* height, IPin* sourcePin, bool* changed, bool keepAspect,
                                   LONGLONG aspectX, LONGLONG aspectY);
    // The size limit in bytes a muxer is given for a limit in megabytes (0: none).
    virtual LONGLONG GetFileSizeLimit(LONGLONG megabytes);
    // E_NOTIMPL here.
    virtual HRESULT NotifyMuxer();
    // Seeks the test renderer or the muxer, then graph 0, to absolute positions.
    virtual HRESULT SetPositions(LONGLONG current, LONGLONG stop);

    // Whether the writer's job can be encoded in two passes: S_OK when its first video stream is
    // encoded (neither direct nor an analysis pass) by an encoder that keeps statistics between
    // passes (MPEG-4, H.264, Flash video); E_INVALIDARG with an error line otherwise (no video,
    // Windows Media, Motion JPEG, MPEG-1/2). A writer whose container cannot take a second pass
    // answers E_INVALIDARG whatever its streams.
    virtual HRESULT CheckTwoPass();

    // What the tests and the writers read back.
    const std::wstring& GetWorkFolder() const { return m_wsWorkFolder; }
    size_t GetVideoStreamCount() const { return m_vVideoStreams.size(); }
    size_t GetAudioStreamCount() const { return m_vAudioStreams.size(); }
    CFennorBEBaseVideoStream* GetVideoStream(size_t index) const;
    CFennorBEBaseAudioStream* GetAudioStream(size_t index) const;
    CFennorBECmFileFormatSettings* GetFileFormatSettings() const { return m_pSettings.get(); }
    bool IsConnected() const { return m_bConnected; }
    // Why the muxer could not be created (S_OK while it was not refused): the failure to report
    // (the module's own answer when its module loaded and would not make the filter, else the
    // creation's) and the words for it, naming the module file, the alias and the module, e.g.
    // 'module "ZUVOAviWriterMS.ax" (filter alias 02, "ZUVO AVI WriterMS") is missing' or
    // '... could not create its filter'. Kept when the writer resets after that failure, so
    // that the encoder can tell its host which module the job needs.
    HRESULT GetMuxerFailure(std::string* why) const;

protected:
    // A child of parent without a graph of its own; *result receives S_OK (result may be null).
    CFennorBEBaseWriter(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result);

    // Writes an error line of this writer and returns hr.
    HRESULT Fail(HRESULT hr, const char* format, ...) const;
    // The answer hr of a query asked on every progress report (position, duration, bytes
    // written): a failure is written to the log only when it is not the one last written
    // through last, and a success clears last, so that the log has one line per failure, not
    // one per report. Returns hr.
    HRESULT FailOnce(HRESULT& last, HRESULT hr, const char* message) const;
    // Graph 0 of the encoder, and its filter graph; E_POINTER when there is none.
    HRESULT GetFilterGraph(CFennorGraph** graph, IFilterGraph2** filterGraph);
    // Creates the muxer from the muxer identifier and adds it to graph 0 under filterName.
    // The failure is reported and returned; the caller resets the writer.
    HRESULT CreateMuxer(const wchar_t* filterName);
    // The set-up of a container writer, under the writer's lock: E_POINTER for null settings;
    // the base part, then the muxer of alias muxerId under filterName. A failure of either
    // resets the writer and is returned.
    HRESULT SetUpMuxer(CPSDOM* settings, const GUID& muxerId, const wchar_t* filterName);
    // The first checks of Connect, under the writer's lock: E_POINTER without muxer or
    // connection, E_INVALIDARG unless Validate answers S_OK, S_FALSE once connected, else S_OK.
    HRESULT CheckConnect(IZUVOConnection* connection);
    // The answer of a writer's Validate: E_POINTER without a muxer, else S_OK when the streams
    // fit and E_FAIL when they do not.
    HRESULT ValidateStreams(bool streamsFit);

    // The steps of Connect, under the writer's lock. The video part: *audioFollows becomes
    // false when this pass connects no audio (an analysis pass, the first of two passes).
    HRESULT ConnectVideoPart(IZUVOConnection* connection, long pass, bool* audioFollows);
    // The audio part: audio stream i goes to muxer input i + firstInput.
    HRESULT ConnectAudioPart(IZUVOConnection* connection, int firstInput);
    // One audio stream: pin (with its type) directly or through the stream to muxer input index.
    HRESULT ConnectAudioStream(CFennorBEBaseAudioStream* stream, IPin* pin, const CTQMediaType& type, int input);
    // The last step of a single pass through a video encoder stream: the stream's output pin to
    // the muxer's input pin 0, trying the output's media types (upstreamType is the type of the
    // connection's video pin). A writer whose muxer wants another order replaces it.
    virtual HRESULT ConnectVideoOutput(IPin** output, IPin** input, const CTQMediaType& upstreamType);
    // The preferred media type of a connection entry: its type when set, else null.
    static const AM_MEDIA_TYPE* Preferred(const CTQMediaType& type);
    // Whether the first video stream's chooser asks for an analysis pass.
    bool IsAnalysisPass();

    std::unique_ptr<CFennorBECmFileFormatSettings> m_pSettings;
    std::vector<std::unique_ptr<CFennorBEBaseAudioStream>> m_vAudioStreams;
    std::vector<std::unique_ptr<CFennorBEBaseVideoStream>> m_vVideoStreams;
    GUID m_guidMuxer = GUID_NULL;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pMuxer;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pTestRenderer;
    DWORD m_dwSinkMode = 0;
    std::wstring m_wsOutputFile;
    std::wstring m_wsExtension;  // with its dot; empty: the name stays as it is given
    bool m_bConnected = false;
    std::wstring m_wsWorkFolder;  // ends with a backslash
    Microsoft::WRL::ComPtr<IMediaSeeking> m_pSeeking;
    LONGLONG m_llSecondTime = -1;
    LONGLONG m_llFirstTime = -1;
    long m_lFrameAlignment = 4;
    // The failure of the muxer's byte count last written to the log (FailOnce).
    HRESULT m_hrLastSizeFailure = S_OK;

private:
    HRESULT m_hrMuxerFailure = S_OK;
    std::string m_sMuxerFailure;
    HRESULT m_hrLastProgressFailure = S_OK;

    template <class Stream>
    HRESULT AddStream(CPSDOM* settings, std::vector<std::unique_ptr<Stream>>& list);
    // The video part's steps. A first pass or an analysis pass starts with the muxer out of
    // graph 0 and a new test renderer, whose input pin 0 is handed out.
    HRESULT StartTestRendererPass(IPin** input);
    // The connection's video pin through the stream's encoder to target, in pass 0 or 1.
    HRESULT ConnectThroughEncoder(CFennorBEBaseVideoStream* stream, IZUVOConnection* connection, long pass,
                                  IPin* target);
    HRESULT ConnectSecondPass(CFennorBEBaseVideoStream* stream, IFilterGraph2* filters);
    // Takes the muxer out of graph 0 (it stays referenced); puts it back under the writer name.
    void TakeMuxerOut();
    HRESULT PutMuxerBack();
    void DropTestRenderer();
    // Input pin index of filter (what names it in the error line).
    HRESULT InputPin(IBaseFilter* filter, int index, IPin** pin, const char* what);
    // The connection's video pin 0 with its type.
    HRESULT GetVideoPin(IZUVOConnection* connection, IPin** pin, CTQMediaType* type);
    // The filter whose seeking interface reports progress: the test renderer, else the muxer.
    IBaseFilter* ProgressFilter() const;
};
