// The conversion run of the batch encoder, on its worker thread: every queued job in turn on a
// fresh graph without a reference clock, in one or two passes over its input files and their
// segments, with progress reports while a segment runs and an error report for every failed
// step.
//
// A job fails when one of its steps fails: the writer cannot be made, a source cannot be
// opened, the parts cannot be connected, a segment cannot be sought or run, the graph aborts a
// segment with an error (EC_ERRORABORT) or the completion wait itself fails. Each is reported
// to the host once, the run goes on with what the job has left and then with the next job, and
// the output file of a failed job is removed again. The run's result is S_FALSE when the host
// stopped it, else the first failure of a job, S_OK when every job went through.
#include "batchencoder/engine/FennorBatchEncoder.h"

#include <evcode.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <cstring>
#include <string>

#include "com/ComBoundary.h"
#include "dshow/FennorGraph.h"

extern "C" DWORD WINAPI AMGetErrorTextA(HRESULT code, LPSTR buffer, DWORD maxLength);

using Microsoft::WRL::ComPtr;

namespace {

// The longest DirectShow error text a report takes as its message.
constexpr DWORD kErrorTextLength = 160;

// The longest turn of a completion wait on a graph that gives no event handle, in milliseconds.
constexpr DWORD kQueueTurn = 50;

bool FileExists(const std::wstring& path)
{
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The DirectShow error text of a failure, for a step whose own message is that text.
std::string ErrorText(HRESULT failure)
{
    char text[kErrorTextLength] = {};
    if (AMGetErrorTextA(failure, text, kErrorTextLength) == 0)
        return "Can't open source...";
    return text;
}

// Text converted for the narrow status record, in the system's ANSI code page in which a host's
// narrow file functions read the names: false when it does not fit with its terminator.
bool CopyNarrowName(char* target, size_t size, const std::wstring& text)
{
    target[0] = '\0';
    if (text.empty())
        return true;
    const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0 || static_cast<size_t>(length) > size)
        return false;
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, target, length, nullptr, nullptr);
    return true;
}

bool CopyWideName(wchar_t* target, size_t size, const std::wstring& text)
{
    if (text.size() + 1 > size)
        return false;
    std::memcpy(target, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return true;
}

std::wstring InputName(CFennorBEOneFileSource* file)
{
    CAutoLock lock(file->m_lock);
    return file->sFileName;
}

// The segment's range under its lock.
void ReadSegment(CFennorBESourceSegment* segment, LONGLONG* start, LONGLONG* stop)
{
    CAutoLock lock(segment->m_lock);
    *start = segment->rtStart;
    *stop = segment->rtStop;
}

LONGLONG Positive(LONGLONG value)
{
    return value > 0 ? value : 0;
}

}  // namespace

// ---- The job loop

HRESULT CFennorBatchEncoder::Run()
{
    // No exception leaves the worker's hook.
    return GuardCom([&]() -> HRESULT { return RunQueue(); });
}

HRESULT CFennorBatchEncoder::StopGraph()
{
    CFennorGraph* graph = GetGraph(0);
    IMediaControl* control = graph ? *graph->GetMediaControl() : nullptr;
    if (!control)
        return Fail(E_POINTER, "No graph to stop");
    const HRESULT hr = control->Stop();
    return FAILED(hr) ? Fail(hr, "Can't stop the graph") : hr;
}

void CFennorBatchEncoder::RemoveReferenceClock()
{
    // Without a reference clock the sources deliver as fast as the writer takes the data.
    CFennorGraph* graph = GetGraph(0);
    IFilterGraph2* filters = graph ? *graph->GetFilterGraph2() : nullptr;
    ComPtr<IMediaFilter> clock;
    if (filters && SUCCEEDED(filters->QueryInterface(IID_PPV_ARGS(&clock))))
        clock->SetSyncSource(nullptr);
}

void CFennorBatchEncoder::StopEveryFilter()
{
    // A graph whose run failed can leave the filters it paused before the failure paused while
    // it counts itself stopped (Wine's does), so that stopping the graph stops none of them.
    CFennorGraph* graph = GetGraph(0);
    IFilterGraph2* filters = graph ? *graph->GetFilterGraph2() : nullptr;
    ComPtr<IEnumFilters> list;
    if (!filters || FAILED(filters->EnumFilters(&list)))
        return;
    ComPtr<IBaseFilter> filter;
    while (list->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        FILTER_STATE state = State_Stopped;
        if (FAILED(filter->GetState(0, &state)) || state != State_Stopped)
            filter->Stop();
    }
}

LONGLONG CFennorBatchEncoder::SumQueueDurations()
{
    LONGLONG total = 0;
    const unsigned long count = GetJobCount();
    for (unsigned long i = 0; i < count; ++i) {
        JobRecord* record = GetJobRecord(i);
        CFennorBEJobEntry* job = record ? record->GetJob() : nullptr;
        if (job)
            total += Positive(job->GetDuration());
    }
    return total;
}

HRESULT CFennorBatchEncoder::JobError(HRESULT failure, const char* message, CFennorBEJobEntry* job)
{
    if (SUCCEEDED(m_hrJobFailure))
        m_hrJobFailure = failure;
    if (SUCCEEDED(m_hrRunFailure))
        m_hrRunFailure = failure;
    Fail(failure, "%s", message);
    ReportError(failure, message, job);
    return failure;
}

HRESULT CFennorBatchEncoder::RunQueue()
{
    HRESULT hr = StopGraph();
    if (FAILED(hr))
        return hr;
    if (GetJobCount() == 0)
        return Fail(E_FAIL, "The queue is empty");
    m_hrRunFailure = S_OK;
    for (unsigned long j = 0; j < GetJobCount(); ++j) {
        if (IsAbortRequested())
            break;
        hr = StopGraph();
        if (FAILED(hr))
            return hr;
        JobRecord* record = GetJobRecord(j);
        CFennorBEJobEntry* job = record ? record->GetJob() : nullptr;
        if (!job)
            return Fail(E_FAIL, "Queued job %lu has no job copy", j);
        hr = ResetRun();
        if (FAILED(hr))
            return Fail(hr, "Can't release the parts of the last job");
        RemoveReferenceClock();

        m_hrJobFailure = S_OK;
        hr = CreateWriter(job);
        if (FAILED(hr)) {
            const std::string message =
                m_sWriterFailure.empty() ? "Can't create writer" : "Can't create writer: " + m_sWriterFailure;
            JobError(hr, message.c_str(), job);
            if (IsAbortRequested())
                return S_FALSE;
            continue;
        }
        JobOutput output;
        if (SUCCEEDED(m_pWriter->GetCurrentFileName(&output.path)))
            output.existed = FileExists(output.path);
        // An allocation that fails anywhere in the job fails that job, not the run.
        bool outOfMemory = true;
        HRESULT ended = GuardCom([&]() -> HRESULT {
            const HRESULT passes = RunPasses(j, *record, job, &output);
            outOfMemory = false;
            return passes;
        });
        if (outOfMemory) {
            JobError(ended, "Out of memory...", job);
            ended = S_OK;
        }
        // A job the run ends in has failed too.
        if (FAILED(ended) && SUCCEEDED(m_hrJobFailure))
            m_hrJobFailure = ended;
        const HRESULT finished = FinishJob(output);
        if (FAILED(ended))
            return ended;
        if (FAILED(finished))
            return finished;
    }
    if (IsAbortRequested())
        return S_FALSE;
    return m_hrRunFailure;
}

HRESULT CFennorBatchEncoder::RunPasses(unsigned long j, JobRecord& record, CFennorBEJobEntry* job, JobOutput* output)
{
    const long passCount = record.IsTwoPass() ? 2 : 1;
    for (long p = 0; p < passCount; ++p) {
        // A second pass after a failed first one has no statistics to work from.
        if (p == 1 && FAILED(m_hrJobFailure))
            break;
        StopGraph();
        if (p == 1)
            record.SetPass(2);
        const long pass = record.GetPass();
        for (unsigned long f = 0; f < job->GetSourceCount(); ++f) {
            CFennorBEOneFileSource* file = job->GetSource(f);
            if (IsAbortRequested() || !file)
                break;
            HRESULT hr = CreateSourceForFile(file, pass);
            if (FAILED(hr)) {
                JobError(hr, ErrorText(hr).c_str(), job);
                break;
            }
            hr = ConnectSegment(job, file, pass);
            if (FAILED(hr)) {
                JobError(hr, "Can't connect segment...", job);
                break;
            }
            bool nextFile = false;
            for (unsigned long s = 0; s < file->GetSegmentCount() && !IsAbortRequested() && !nextFile; ++s) {
                hr = RunSegment(j, f, s, pass, job, file, &nextFile, output);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    return S_OK;
}

HRESULT CFennorBatchEncoder::RunSegment(unsigned long j, unsigned long f, unsigned long s, long pass,
                                        CFennorBEJobEntry* job, CFennorBEOneFileSource* file, bool* nextFile,
                                        JobOutput* output)
{
    HRESULT hr = StopGraph();
    if (FAILED(hr))
        return hr;
    CFennorBESourceSegment* segment = file->GetSegment(s);
    if (!segment)
        return Fail(E_POINTER, "Input file %lu of job %lu has no segment %lu", f, j, s);
    LONGLONG start = 0;
    LONGLONG stop = 0;
    ReadSegment(segment, &start, &stop);
    if (start < 0 || stop < 0 || stop <= start)
        return Fail(E_FAIL, "Segment %lu of input file %lu has the range [%I64d, %I64d]", s, f, start, stop);

    hr = m_pSource->SetStartStop(start, stop);
    if (FAILED(hr)) {
        JobError(hr, "Can't set start/stop position...", job);
        *nextFile = true;
        return S_OK;
    }
    CFennorGraph* graph = GetGraph(0);
    IMediaEventEx* events = *graph->GetMediaEventEx();
    // What an earlier segment left in the event queue is no news of this one.
    long code = 0;
    LONG_PTR first = 0;
    LONG_PTR second = 0;
    while (events && events->GetEvent(&code, &first, &second, 0) == S_OK)
        events->FreeEventParams(code, first, second);
    hr = (*graph->GetMediaControl())->Run();
    if (FAILED(hr)) {
        JobError(hr, "Can't start conversion...", job);
        StopEveryFilter();
        *nextFile = true;
        return S_OK;
    }
    output->written = true;
    m_pWriter->OnSegmentStarted(job, static_cast<long>(f), static_cast<long>(s), true);
    WaitForSegment(j, f, s, pass, job);
    return StopGraph();
}

HRESULT CFennorBatchEncoder::WaitForSegment(unsigned long j, unsigned long f, unsigned long s, long pass,
                                            CFennorBEJobEntry* job)
{
    CFennorGraph* graph = GetGraph(0);
    IMediaEventEx* events = *graph->GetMediaEventEx();
    IMediaControl* control = *graph->GetMediaControl();
    if (!events)
        return JobError(E_POINTER, "Can't wait for the conversion...", job);
    // The segment's end is read from one place, the graph's event queue: EC_COMPLETE and
    // EC_USERABORT end it, EC_ERRORABORT fails it with the code it carries. WaitForCompletion
    // is not asked: Windows' takes the events off the queue while it waits (the completion it
    // answers is then no longer queued, and an error's code is lost with its parameters), and
    // under Wine a graph that ran before answers it with that run's completion.
    //
    // The wait sleeps on the queue's event handle and on the abort event: it wakes when the
    // graph has news and when the run is asked to stop, and otherwise once the poll interval
    // is over, to report progress. A graph without an event handle is waited on through
    // GetEvent itself, in short turns, so that an abort still ends the wait at once.
    HANDLE wakers[2] = {};
    DWORD wakerCount = 0;
    if (m_hAbort)
        wakers[wakerCount++] = m_hAbort.Get();
    OAEVENT queue = 0;
    bool queueHandle = SUCCEEDED(events->GetEventHandle(&queue)) && queue;
    if (queueHandle)
        wakers[wakerCount++] = reinterpret_cast<HANDLE>(queue);
    DWORD intervalStart = GetTickCount();
    while (!IsAbortRequested()) {
        const DWORD interval = m_dwPollInterval;
        const DWORD elapsed = GetTickCount() - intervalStart;
        DWORD left = 0;
        if (interval == INFINITE)
            left = INFINITE;
        else if (elapsed < interval)
            left = interval - elapsed;
        long code = 0;
        LONG_PTR first = 0;
        LONG_PTR second = 0;
        HRESULT got = S_FALSE;
        bool timedOut = false;
        if (queueHandle) {
            const DWORD woke = WaitForMultipleObjects(wakerCount, wakers, FALSE, left);
            if (IsAbortRequested())
                break;
            timedOut = woke == WAIT_TIMEOUT;
            // A handle that cannot be waited on leaves the waiting to GetEvent.
            if (woke == WAIT_FAILED) {
                queueHandle = false;
                wakerCount = m_hAbort ? 1 : 0;
            }
        } else {
            const DWORD turn = left < kQueueTurn ? left : kQueueTurn;
            got = events->GetEvent(&code, &first, &second, static_cast<long>(turn));
            if (IsAbortRequested()) {
                if (got == S_OK)
                    events->FreeEventParams(code, first, second);
                break;
            }
            timedOut = got != S_OK && turn == left;
        }
        // A graph that keeps queuing news still gets its reports once an interval.
        const bool intervalOver = timedOut || (interval != INFINITE && GetTickCount() - intervalStart >= interval);
        // An error fails the segment even when the graph completes after it (Wine's graph
        // queues it without stopping): the first error's code is the failure.
        HRESULT failure = S_OK;
        bool done = false;
        if (got != S_OK)
            got = events->GetEvent(&code, &first, &second, 0);
        while (got == S_OK) {
            if (code == EC_ERRORABORT && SUCCEEDED(failure))
                failure = FAILED(static_cast<HRESULT>(first)) ? static_cast<HRESULT>(first) : E_FAIL;
            if (code == EC_ERRORABORT || code == EC_COMPLETE || code == EC_USERABORT)
                done = true;
            events->FreeEventParams(code, first, second);
            got = events->GetEvent(&code, &first, &second, 0);
        }
        if (FAILED(failure))
            return JobError(failure, "Conversion aborted by an error...", job);
        if (done)
            return S_OK;
        // A graph stopped under the wait (not by this run) never completes.
        OAFilterState state = State_Running;
        if (control && SUCCEEDED(control->GetState(0, &state)) && state == State_Stopped)
            return JobError(VFW_E_WRONG_STATE, "Can't wait for the conversion...", job);
        if (intervalOver) {
            ReportProgress(static_cast<long>(j), static_cast<long>(f), static_cast<long>(s), pass);
            intervalStart = GetTickCount();
        }
        Sleep(0);
    }
    return S_FALSE;
}

HRESULT CFennorBatchEncoder::FinishJob(const JobOutput& output)
{
    HRESULT finished = S_OK;
    if (m_pWriter) {
        finished = m_pWriter->OnJobFinished();
        if (FAILED(finished)) {
            Fail(finished, "The writer can't finish the job");
            if (SUCCEEDED(m_hrJobFailure))
                m_hrJobFailure = finished;
        }
    }
    // The writer goes here, so that the run's end does not finish it a second time; its muxer
    // closes the output file.
    ResetRun();
    // A failed job leaves no output behind: a file it wrote, or one it named and made. A file of
    // that name that was there before and that the job never ran into stays.
    if (FAILED(m_hrJobFailure) && (output.written || !output.existed) && FileExists(output.path)) {
        if (!DeleteFileW(output.path.c_str()))
            Fail(HRESULT_FROM_WIN32(GetLastError()), "Can't remove the output file of the failed job");
    }
    return finished;
}

// ---- Progress

HRESULT CFennorBatchEncoder::ReportProgress(long j, long f, long s, long pass)
{
    if (!m_pWriter)
        return E_FAIL;
    if (j < 0 || static_cast<unsigned long>(j) >= GetJobCount())
        return E_FAIL;
    JobRecord* record = GetJobRecord(static_cast<unsigned long>(j));
    CFennorBEJobEntry* job = record ? record->GetJob() : nullptr;
    if (!job)
        return S_FALSE;
    CFennorBEOneFileSource* file = f >= 0 ? job->GetSource(static_cast<unsigned long>(f)) : nullptr;
    CFennorBESourceSegment* segment = file && s >= 0 ? file->GetSegment(static_cast<unsigned long>(s)) : nullptr;
    if (!segment)
        return E_FAIL;
    const LONGLONG length = segment->GetLength();
    if (length < 0)
        return E_FAIL;
    LONGLONG start = 0;
    LONGLONG stop = 0;
    ReadSegment(segment, &start, &stop);

    // The position in the segment: the graph's in a first pass, else the writer's.
    LONGLONG position = 0;
    if (pass == 1 || FAILED(m_pWriter->GetProgress(&position, nullptr))) {
        CFennorGraph* graph = GetGraph(0);
        IMediaSeeking* seeking = graph ? *graph->GetMediaSeeking() : nullptr;
        LONGLONG current = 0;
        LONGLONG end = 0;
        position = (seeking && SUCCEEDED(seeking->GetPositions(&current, &end))) ? current - start : 0;
    }
    // What a muxer reports past the segment's end (the end time of its last sample) is the end.
    if (position < 0)
        position = 0;
    if (position > length)
        position = length;

    m_statusA.nJobIndex = j;
    m_statusA.nFileIndex = f;
    std::wstring outputName;
    if (FAILED(m_pWriter->GetCurrentFileName(&outputName)))
        outputName.clear();
    const std::wstring inputName = InputName(file);
    const HostCallbacks callbacks = Callbacks();
    if (callbacks.statusW) {
        if (!CopyWideName(m_statusW.wszOutputFile, ARRAYSIZE(m_statusW.wszOutputFile), outputName) ||
            !CopyWideName(m_statusW.wszInputFile, ARRAYSIZE(m_statusW.wszInputFile), inputName))
            return S_FALSE;
    } else if (callbacks.statusA) {
        if (!CopyNarrowName(m_statusA.szOutputFile, sizeof(m_statusA.szOutputFile), outputName) ||
            !CopyNarrowName(m_statusA.szInputFile, sizeof(m_statusA.szInputFile), inputName))
            return S_FALSE;
    }
    m_statusA.nTitle = file->GetTitle();
    m_statusA.nChapter = file->GetChapter();
    m_statusA.nReserved3 = -1;
    m_statusA.nReserved4 = -1;
    m_statusA.bMediaFile = file->IsMediaFile() ? 1 : 0;
    m_statusA.bDVD = file->IsDVD() ? 1 : 0;

    const LONGLONG bytes = Positive(m_pWriter->GetOutputSize());
    m_statusA.llJobBytes = bytes;
    record->SetOutputSize(bytes);
    LONGLONG totalBytes = 0;
    LONGLONG before = 0;  // J: the length of the jobs before this one
    for (long i = 0; i <= j; ++i) {
        JobRecord* other = GetJobRecord(static_cast<unsigned long>(i));
        if (!other)
            continue;
        totalBytes += other->GetOutputSize();
        CFennorBEJobEntry* otherJob = other->GetJob();
        if (i < j && otherJob)
            before += Positive(otherJob->GetDuration());
    }
    m_statusA.llTotalBytes = totalBytes;

    LONGLONG done = before;
    for (long i = 0; i < f; ++i) {
        if (CFennorBEOneFileSource* earlier = job->GetSource(static_cast<unsigned long>(i)))
            done += Positive(earlier->GetDuration());
    }
    for (long i = 0; i < s; ++i) {
        if (CFennorBESourceSegment* earlier = file->GetSegment(static_cast<unsigned long>(i)))
            done += Positive(earlier->GetLength());
    }
    switch (pass) {
    case 1:
        done += position / 2;
        m_statusA.nPass = 1;
        m_statusA.nPassCount = 2;
        break;
    case 2:
        done += length / 2 + position / 2;
        m_statusA.nPass = 2;
        m_statusA.nPassCount = 2;
        break;
    default:
        done += position;
        m_statusA.nPass = -1;
        m_statusA.nPassCount = 1;
        break;
    }
    m_statusA.nTotalPerMille = 0;
    m_statusA.nReserved1 = 0;
    if (m_llQueueTotal != 0)
        m_statusA.nTotalPerMille =
            static_cast<INT32>(static_cast<double>(done) / static_cast<double>(m_llQueueTotal) * 1000.0);
    const LONGLONG duration = job->GetDuration();
    m_statusA.nJobPerMille =
        duration > 0 ? static_cast<INT32>(static_cast<double>(done - before) / static_cast<double>(duration) * 1000.0)
                     : 0;
    return DeliverStatus();
}
