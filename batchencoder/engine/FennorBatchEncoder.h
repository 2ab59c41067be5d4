#pragma once
// The conversion engine: one object holds a queue of jobs, one DirectShow filter graph, the
// parts of the conversion being built or run (one writer, one source, one video processor and
// the stream requests that the writer's streams put to the source), a decoder chooser for the
// sources, and the link to its host: the setter table below and six plain callbacks
// (FennorBEHostInterface.h).
//
// The mode is fixed at construction: in preview mode (1) the preview player adds one job,
// hands over its renderer wrappers and plays the encoder's graph; in conversion mode (0) the
// host adds jobs, sets its callbacks and the poll interval and then starts the worker thread
// (CZUVODSBCWorkerThread::Start), whose run converts every queued job on the worker, calling
// the callbacks there with no encoder lock held.
//
// Stream requests. The writer's encoder streams tell the source what to deliver, one request
// per destination stream the writer takes:
// - a video stream with codec settings: YV12 with a VIDEOINFOHEADER2 at the codec's size (and
//   picture aspect for MPEG-1 and MPEG-2), at the frame rate of the file format settings when
//   it changes the rate, with the settings' resize and image-enhance modes;
// - an audio stream with codec settings: 16-bit PCM at the codec's sample rate and channels;
// - a subpicture stream without settings: the subpicture stream of its selector;
// - a pass-through request, for a destination stream without codec settings or one whose
//   codec chooser has the direct-stream flag: the request's kind and selector, no media type
//   (StreamRequest::bNoMediaType 1) and no resize or image-enhance mode (kStreamRequestNoMode).
//   The source then delivers the input's own stream, decoded when it is compressed, with no
//   frame rate, size or sample format conversion, and the connection entry carries the type it
//   delivers.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/ScopedHandle.h"
#include "baseclasses/CritSec.h"
#include "batchencoder/engine/FennorBEHostInterface.h"
#include "batchencoder/engine/FennorBEJobRecord.h"
#include "batchencoder/engine/FennorBEPartFactory.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/ZUVOStreamSelector.h"
#include "dshow/ZUVODSBCBaseObject.h"
#include "dshow/ZUVODSBCDecodersManager.h"
#include "dshow/ZUVODSBCWorkerThread.h"

// <windows.h> names the print spooler's AddJobA or AddJobW AddJob; the encoder's operation keeps
// its own name.
#ifdef AddJob
#undef AddJob
#endif

class CZUVODSBCBaseAudioRenderer;
class CZUVODSBCEnhancedVideoRenderer;

class CFennorBatchEncoder : public CZUVODSBaseObject, public CZUVODSBCWorkerThread {
public:
    // Run states.
    static constexpr long kRunStateNew = -1;
    static constexpr long kRunStateEnded = 11;
    static constexpr long kRunStateRunning = 13;

    // The result pointer receives the first failure of the base object (its graph) and of the
    // decoder chooser; it may be null. The preview player passes preview 1.
    CFennorBatchEncoder(HRESULT* result, int preview);
    // The same with the parts taken from factory, which must outlive the encoder.
    CFennorBatchEncoder(HRESULT* result, int preview, const FennorBEPartFactory& factory);
    // Ends a running worker first: the run is asked to stop and the worker joined before any
    // part of the conversion goes.
    ~CFennorBatchEncoder() override;
    CFennorBatchEncoder(const CFennorBatchEncoder&) = delete;
    CFennorBatchEncoder& operator=(const CFennorBatchEncoder&) = delete;

    // The setter table. Each stores under the callback lock and answers S_OK; any value is
    // taken, a null function switches that callback off. The narrow and the wide status
    // callback exclude each other, as do the two error callbacks: setting one clears the other,
    // and both kinds share one context.
    virtual HRESULT WINAPI SetStartCallback(PFNBEJOBSTARTED callback, BEJOBCONTEXT context);
    virtual HRESULT WINAPI SetDoneCallback(PFNBEJOBDONE callback, BEJOBCONTEXT context);
    virtual HRESULT WINAPI SetStatusCallbackA(PFNBEJOBSTATUSA callback, BEJOBCONTEXT context);
    virtual HRESULT WINAPI SetErrorCallbackA(PFNBEJOBERRORA callback, BEJOBCONTEXT context);
    virtual HRESULT WINAPI SetStatusCallbackW(PFNBEJOBSTATUSW callback, BEJOBCONTEXT context);
    virtual HRESULT WINAPI SetErrorCallbackW(PFNBEJOBERRORW callback, BEJOBCONTEXT context);
    // The time-out of each completion wait of the run: count x 100 milliseconds, at most
    // INFINITE (0xFFFFFFFF, reached from 42,949,673 on: no progress reports at all); 0 reports
    // progress on every turn of the wait. The wait ends early when the graph completes or fails
    // and when the run is asked to stop.
    virtual HRESULT WINAPI SetPollInterval(UINT32 count);

    // Job set-up. AddJob checks a job, completes its input through the media detector in place
    // (kind, filter CLSIDs, segment) and queues a deep copy; E_ACCESSDENIED while a run is
    // active. The other operations build the parts of the current job on graph 0, in this
    // order: CreateWriter, one source creator, ConnectSegment.
    HRESULT AddJob(CFennorBEJobEntry* job);
    HRESULT CreateWriter(CFennorBEJobEntry* job);
    HRESULT AddVideoStream(CFennorBEDestStream* dest, CFennorBEJobEntry* job);
    HRESULT AddAudioStream(CFennorBEDestStream* dest, CFennorBEJobEntry* job);
    HRESULT AddSubpictureStream(CFennorBEDestStream* dest, CFennorBEJobEntry* job);
    // Open the input for pass (0 single pass, 1 or 2). The open source is kept and restarted
    // when the same path is opened again for pass 2. The third argument is not used (callers
    // pass 0).
    HRESULT CreateDVDSource(CFennorBEOneFileSource* file, long pass, DWORD unused);
    HRESULT CreateMediaFileSource(CFennorBEOneFileSource* file, long pass, DWORD unused);
    HRESULT CreateAudioCDSource(CFennorBEOneFileSource* file, long pass, DWORD unused);
    // The creator of the input's kind: DVD title, audio CD track or media file; E_INVALIDARG for
    // a DVD-VR disc.
    HRESULT CreateSourceForFile(CFennorBEOneFileSource* file, long pass);
    HRESULT CreateProcessor(CFennorBEJobEntry* job, CFennorBEOneFileSource* file, IZUVOConnection* sourceConnection,
                            long pass);
    HRESULT ConnectSegment(CFennorBEJobEntry* job, CFennorBEOneFileSource* file, long pass);

    // Releases the parts of a conversion and gives the encoder a fresh graph; the result of the
    // graph's creation.
    HRESULT ResetRun();

    // Preview mode (FennorBatchEncoderPreview.cpp); every operation answers E_ACCESSDENIED in
    // conversion mode. SetPreviewRenderers keeps the preview player's renderer wrappers (not
    // owned) and builds the preview (PreparePreview); with both null it tears the preview down:
    // the graph stops, writer, source and processor go, both wrappers let go of their filters and
    // graph 0 is new and empty, so that nothing refers to the wrappers any more (S_OK).
    // PreparePreview resumes a paused graph, leaves a running one, and otherwise builds on a new
    // graph source, processor and preview writer for the queued job (exactly one), seeked to the
    // first segment of its input and stopped. The play operations hold the state lock.
    HRESULT SetPreviewRenderers(CZUVODSBCBaseAudioRenderer* audio, CZUVODSBCEnhancedVideoRenderer* video);
    HRESULT PreparePreview();
    // Run's failure is returned.
    HRESULT PreviewRun();
    // Pause, then the state with a 5 ms time-out: S_OK, VFW_S_STATE_INTERMEDIATE or a failure.
    HRESULT PreviewPause();
    HRESULT PreviewStop();
    // The segment the built preview plays, in the input's time (100-ns units); E_FAIL while no
    // preview is built.
    HRESULT GetPreviewSegment(LONGLONG* start, LONGLONG* stop);

    long GetRunState() const { return m_lRunState.load(); }
    // Set by a host's negative answer, by RequestAbort and for good while the encoder is
    // being destroyed.
    bool IsAbortRequested() const;
    DWORD GetPollInterval() const { return m_dwPollInterval; }
    // The sum of the durations of the queued jobs, which the total per-mille is counted
    // against; set when a run starts.
    LONGLONG GetQueueTotal() const { return m_llQueueTotal; }
    bool IsPreview() const { return m_lPreview == 1; }
    // The queue, in the order the jobs were added. A record stays valid until the run's end
    // empties the queue.
    unsigned long GetJobCount();
    JobRecord* GetJobRecord(unsigned long index);
    // The parts of the current job, owned by the encoder; null when none is built.
    CFennorBEBaseWriter* GetWriter() const { return m_pWriter.get(); }
    CFennorBEBaseSource* GetSource() const { return m_pSource.get(); }
    CFennorBEProcessor* GetProcessor() const { return m_pProcessor.get(); }
    const StreamRequestList& GetStreamRequests() const { return m_requests; }
    CZUVODSBCDecodersManager* GetDecoders() { return &m_decoders; }

protected:
    // The worker face. OnStart clears the abort flag, enters the running state and asks the
    // start callback; a start the callback cancels leaves the ended state. OnEnd finishes an
    // interrupted writer, releases every part, empties the queue, clears the abort flag, enters
    // the ended state and tells the done callback. Run is the job loop.
    HRESULT Run() override;
    HRESULT OnStart() override;
    HRESULT OnEnd(HRESULT runResult) override;

    // Asks a running job loop to stop at its next check: sets the abort flag and the abort
    // event, which the loop's waits watch.
    void RequestAbort();
    HANDLE AbortEvent() const { return m_hAbort.Get(); }

    // Delivers the narrow status record to the narrow status callback, or its numbers (the
    // names stay) in the wide record to the wide one; S_OK when neither is set. A negative
    // answer sets the abort flag.
    HRESULT DeliverStatus();
    // Reports a failed step: a zero-filled error record of the set kind with the failure, its
    // DirectShow error text, the message (at most 79 characters) and the job's output file.
    // S_OK without a callback or for a result that is no failure; a negative answer of the
    // callback sets the abort flag.
    HRESULT ReportError(HRESULT result, const char* message, CFennorBEJobEntry* job);
    // Fills the status record for segment s of input file f of job j in the pass (0 single, 1
    // or 2) and delivers it (DeliverStatus). E_FAIL without a writer or for indexes outside the
    // queue, the job or the file; S_FALSE without a job copy or for a file name that does not
    // fit the record. The position in the segment is kept within the segment, so the job's
    // per-mille stays within 0 to 1000.
    HRESULT ReportProgress(long j, long f, long s, long pass);

    BEJOBSTATUSA m_statusA{};
    BEJOBSTATUSW m_statusW{};

private:
    // The host's callbacks; the status callbacks share one context, as do the error callbacks.
    struct HostCallbacks {
        PFNBEJOBSTARTED start = nullptr;
        BEJOBCONTEXT startContext = nullptr;
        PFNBEJOBDONE done = nullptr;
        BEJOBCONTEXT doneContext = nullptr;
        PFNBEJOBSTATUSA statusA = nullptr;
        PFNBEJOBSTATUSW statusW = nullptr;
        BEJOBCONTEXT statusContext = nullptr;
        PFNBEJOBERRORA errorA = nullptr;
        PFNBEJOBERRORW errorW = nullptr;
        BEJOBCONTEXT errorContext = nullptr;
    };
    // A copy taken under the callback lock, so that no callback is called with the lock held.
    HostCallbacks Callbacks();

    HRESULT CreateSource(const FennorBESourceClass& sourceClass, CFennorBEOneFileSource* file, long pass);
    HRESULT AnalyzeInput(CFennorBEOneFileSource* file);
    HRESULT CheckQueuedJob(CFennorBEJobEntry* copy);
    HRESULT CheckOutputName(CFennorBEJobEntry* job, const std::wstring& outputName);
    HRESULT AddStreamsToWriter(CFennorBEJobEntry* job);
    void DropWriter();
    HRESULT AddStreamRequest(const GUID& kind, CFennorBEDestStream* dest, const AM_MEDIA_TYPE* mediaType,
                             LONG resizeMode, LONG imageEnhanceMode);
    void ClearQueue();
    HRESULT Fail(HRESULT hr, const char* format, ...) const;

    // The job loop's steps (FennorBatchEncoderRun.cpp). The output file of the current job:
    // its name, whether a file of that name was there before, and whether the job's graph ran.
    struct JobOutput {
        std::wstring path;
        bool existed = false;
        bool written = false;
    };
    HRESULT RunQueue();
    HRESULT RunPasses(unsigned long j, JobRecord& record, CFennorBEJobEntry* job, JobOutput* output);
    HRESULT RunSegment(unsigned long j, unsigned long f, unsigned long s, long pass, CFennorBEJobEntry* job,
                       CFennorBEOneFileSource* file, bool* nextFile, JobOutput* output);
    HRESULT WaitForSegment(unsigned long j, unsigned long f, unsigned long s, long pass, CFennorBEJobEntry* job);
    HRESULT FinishJob(const JobOutput& output);
    // Reports a failed step of the current job and marks the job failed; the failure.
    HRESULT JobError(HRESULT failure, const char* message, CFennorBEJobEntry* job);
    HRESULT StopGraph();
    void RemoveReferenceClock();
    void StopEveryFilter();
    LONGLONG SumQueueDurations();

    const FennorBEPartFactory& m_factory;
    CCritSec m_csState;
    std::vector<std::unique_ptr<JobRecord>> m_vQueue;
    std::atomic<long> m_lRunState{kRunStateNew};
    std::atomic<bool> m_bAbort{false};
    std::atomic<bool> m_bClosing{false};
    CScopedHandle m_hAbort;
    CCritSec m_csCallbacks;
    DWORD m_dwPollInterval = 500;
    LONGLONG m_llQueueTotal = 0;
    HostCallbacks m_callbacks;
    std::unique_ptr<CFennorBEBaseWriter> m_pWriter;
    std::unique_ptr<CFennorBEBaseSource> m_pSource;
    StreamRequestList m_requests;
    // The job's video destination streams that made the video requests, in request order.
    std::vector<unsigned long> m_vVideoRequestStreams;
    std::unique_ptr<CFennorBEProcessor> m_pProcessor;
    HRESULT m_hrDecoders = S_OK;
    CZUVODSBCDecodersManager m_decoders;
    // Why the last CreateWriter failed, for the host's report (empty: the failure says it all).
    std::string m_sWriterFailure;
    // The first failure of the current job, and of any job of the run.
    HRESULT m_hrJobFailure = S_OK;
    HRESULT m_hrRunFailure = S_OK;
    long m_lPreview;
    CZUVODSBCBaseAudioRenderer* m_pPreviewAudio = nullptr;
    CZUVODSBCEnhancedVideoRenderer* m_pPreviewVideo = nullptr;
    // The segment of the built preview; stop below 0 while none is built.
    LONGLONG m_llPreviewStart = 0;
    LONGLONG m_llPreviewStop = -1;
    HRESULT BuildPreview();
    void ReleasePreviewRenderers();
    void ForgetPreviewSegment();
};
