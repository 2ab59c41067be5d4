#include "batchencoder/engine/FennorBatchEncoder.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "dshow/FennorGraph.h"

extern "C" DWORD WINAPI AMGetErrorTextA(HRESULT code, LPSTR buffer, DWORD maxLength);
extern "C" DWORD WINAPI AMGetErrorTextW(HRESULT code, LPWSTR buffer, DWORD maxLength);

namespace {

const wchar_t kEncoderName[] = L"ZUVOBatchEncoder1";
const wchar_t kDecodersName[] = L"CZUVODSBCDecodersManager for ZUVOBatchEncoder1";

// The longest prefix of text, whole characters only, that fits into buffer with its terminator,
// in the system's ANSI code page, in which a host's narrow file functions read the name.
void CopyNarrowPrefix(char* buffer, int size, const wchar_t* text)
{
    buffer[0] = '\0';
    if (!text)
        return;
    for (int length = lstrlenW(text); length > 0; --length) {
        // A surrogate pair stays whole.
        if (IS_HIGH_SURROGATE(text[length - 1]))
            continue;
        const int written = WideCharToMultiByte(CP_ACP, 0, text, length, buffer, size - 1, nullptr, nullptr);
        if (written > 0) {
            buffer[written] = '\0';
            return;
        }
    }
}

void CopyWidePrefix(wchar_t* buffer, int size, const wchar_t* text)
{
    lstrcpynW(buffer, text ? text : L"", size);
    const int length = lstrlenW(buffer);
    if (length > 0 && IS_HIGH_SURROGATE(buffer[length - 1]))
        buffer[length - 1] = L'\0';
}

// The numbers of the narrow status record into the wide one; the names stay.
void CopyStatusNumbers(const BEJOBSTATUSA& narrow, BEJOBSTATUSW& wide)
{
    static_assert(offsetof(BEJOBSTATUSA, szOutputFile) == offsetof(BEJOBSTATUSW, wszOutputFile), "status layout");
    constexpr size_t kHead = offsetof(BEJOBSTATUSA, szOutputFile);
    constexpr size_t kTail = sizeof(BEJOBSTATUSA) - offsetof(BEJOBSTATUSA, bMediaFile);
    static_assert(kTail == sizeof(BEJOBSTATUSW) - offsetof(BEJOBSTATUSW, bMediaFile), "status layout");
    std::memcpy(&wide, &narrow, kHead);
    std::memcpy(&wide.bMediaFile, &narrow.bMediaFile, kTail);
}

}  // namespace

CFennorBatchEncoder::CFennorBatchEncoder(HRESULT* result, int preview)
    : CFennorBatchEncoder(result, preview, DefaultBEPartFactory())
{
}

CFennorBatchEncoder::CFennorBatchEncoder(HRESULT* result, int preview, const FennorBEPartFactory& factory)
    : CZUVODSBaseObject(kEncoderName, nullptr, result, true),
      CZUVODSBCWorkerThread(),
      m_factory(factory),
      m_hAbort(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_decoders(kDecodersName, this, &m_hrDecoders),
      m_lPreview(preview)
{
    // The first failure is the one reported: the chooser's success must not hide the graph's.
    if (result && SUCCEEDED(*result) && FAILED(m_hrDecoders))
        *result = m_hrDecoders;
}

CFennorBatchEncoder::~CFennorBatchEncoder()
{
    // The worker may still use the writer, the source and the processor: it is stopped and
    // joined before they go.
    m_bClosing = true;
    RequestAbort();
    Join();
    m_pWriter.reset();
    m_pProcessor.reset();
    m_pSource.reset();
}

HRESULT CFennorBatchEncoder::Fail(HRESULT hr, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    ZUVODSBCLogErrorLineV(GetLogger(), hr, ZUVODSBCLogTypeName<CFennorBatchEncoder>(), this, format, args);
    va_end(args);
    return hr;
}

// ---- The setter table

namespace {

// Stores a callback and its context; clears the callback of the other text kind, which shares
// the context.
template <class Callback, class Other>
HRESULT StoreCallback(CCritSec& lock, Callback& slot, Callback callback, Other* other, BEJOBCONTEXT& contextSlot,
                      BEJOBCONTEXT context)
{
    CAutoLock hold(lock);
    slot = callback;
    if (other)
        *other = nullptr;
    contextSlot = context;
    return S_OK;
}

}  // namespace

HRESULT WINAPI CFennorBatchEncoder::SetStartCallback(PFNBEJOBSTARTED callback, BEJOBCONTEXT context)
{
    return StoreCallback(m_csCallbacks, m_callbacks.start, callback, static_cast<PFNBEJOBDONE*>(nullptr),
                         m_callbacks.startContext, context);
}

HRESULT WINAPI CFennorBatchEncoder::SetDoneCallback(PFNBEJOBDONE callback, BEJOBCONTEXT context)
{
    return StoreCallback(m_csCallbacks, m_callbacks.done, callback, static_cast<PFNBEJOBSTARTED*>(nullptr),
                         m_callbacks.doneContext, context);
}

HRESULT WINAPI CFennorBatchEncoder::SetStatusCallbackA(PFNBEJOBSTATUSA callback, BEJOBCONTEXT context)
{
    return StoreCallback(m_csCallbacks, m_callbacks.statusA, callback, &m_callbacks.statusW, m_callbacks.statusContext,
                         context);
}

HRESULT WINAPI CFennorBatchEncoder::SetErrorCallbackA(PFNBEJOBERRORA callback, BEJOBCONTEXT context)
{
    return StoreCallback(m_csCallbacks, m_callbacks.errorA, callback, &m_callbacks.errorW, m_callbacks.errorContext,
                         context);
}

HRESULT WINAPI CFennorBatchEncoder::SetStatusCallbackW(PFNBEJOBSTATUSW callback, BEJOBCONTEXT context)
{
    return StoreCallback(m_csCallbacks, m_callbacks.statusW, callback, &m_callbacks.statusA, m_callbacks.statusContext,
                         context);
}

HRESULT WINAPI CFennorBatchEncoder::SetErrorCallbackW(PFNBEJOBERRORW callback, BEJOBCONTEXT context)
{
    return StoreCallback(m_csCallbacks, m_callbacks.errorW, callback, &m_callbacks.errorA, m_callbacks.errorContext,
                         context);
}

HRESULT WINAPI CFennorBatchEncoder::SetPollInterval(UINT32 count)
{
    // A count whose milliseconds do not fit 32 bits waits the longest there is (INFINITE), not
    // what the product would leave.
    const unsigned long long milliseconds = static_cast<unsigned long long>(count) * 100u;
    CAutoLock lock(m_csCallbacks);
    m_dwPollInterval = milliseconds < INFINITE ? static_cast<DWORD>(milliseconds) : INFINITE;
    return S_OK;
}

CFennorBatchEncoder::HostCallbacks CFennorBatchEncoder::Callbacks()
{
    CAutoLock lock(m_csCallbacks);
    return m_callbacks;
}

// ---- Queue and parts

unsigned long CFennorBatchEncoder::GetJobCount()
{
    CAutoLock lock(m_csState);
    return static_cast<unsigned long>(m_vQueue.size());
}

JobRecord* CFennorBatchEncoder::GetJobRecord(unsigned long index)
{
    CAutoLock lock(m_csState);
    return index < m_vQueue.size() ? m_vQueue[index].get() : nullptr;
}

void CFennorBatchEncoder::ClearQueue()
{
    std::vector<std::unique_ptr<JobRecord>> queue;
    {
        CAutoLock lock(m_csState);
        queue.swap(m_vQueue);
    }
}

HRESULT CFennorBatchEncoder::ResetRun()
{
    CFennorGraph* graph = GetGraph(0);
    if (graph && *graph->GetMediaControl())
        (*graph->GetMediaControl())->Stop();
    m_pSource.reset();
    m_pProcessor.reset();
    m_pWriter.reset();
    m_requests.Clear();
    m_vVideoRequestStreams.clear();
    if (graph)
        graph->RemoveAllFilters();
    return CreateGraph();
}

// ---- The worker face

void CFennorBatchEncoder::RequestAbort()
{
    m_bAbort = true;
    if (m_hAbort)
        SetEvent(m_hAbort.Get());
}

bool CFennorBatchEncoder::IsAbortRequested() const
{
    return m_bAbort.load() || m_bClosing.load();
}

HRESULT CFennorBatchEncoder::OnStart()
{
    // An encoder that is being destroyed starts no run.
    if (m_bClosing)
        return E_ABORT;
    // Every run starts afresh, whatever ended the one before.
    m_bAbort = false;
    if (m_hAbort)
        ResetEvent(m_hAbort.Get());
    if (m_bClosing)
        RequestAbort();
    m_lRunState = kRunStateRunning;
    // The total the reports count the whole run's progress against.
    m_llQueueTotal = SumQueueDurations();
    const HostCallbacks callbacks = Callbacks();
    const HRESULT hr = callbacks.start ? callbacks.start(S_OK, callbacks.startContext) : S_FALSE;
    // A cancelled start runs no job and no end step: the queue keeps its jobs and the encoder
    // takes new ones.
    if (FAILED(hr))
        m_lRunState = kRunStateEnded;
    return hr;
}

HRESULT CFennorBatchEncoder::OnEnd(HRESULT runResult)
{
    // A writer whose job was cut short finishes its file.
    if (runResult != S_OK && m_pWriter)
        m_pWriter->OnJobFinished();
    const HRESULT reset = ResetRun();
    ClearQueue();
    m_bAbort = false;
    // The ended state comes last, so that a job added from now on stays in the queue.
    m_lRunState = kRunStateEnded;
    const HostCallbacks callbacks = Callbacks();
    return callbacks.done ? callbacks.done(runResult, callbacks.doneContext) : reset;
}

// ---- Reports to the host

HRESULT CFennorBatchEncoder::DeliverStatus()
{
    const HostCallbacks callbacks = Callbacks();
    HRESULT hr = S_OK;
    if (callbacks.statusA) {
        hr = callbacks.statusA(m_statusA, callbacks.statusContext);
    } else if (callbacks.statusW) {
        CopyStatusNumbers(m_statusA, m_statusW);
        hr = callbacks.statusW(m_statusW, callbacks.statusContext);
    }
    if (FAILED(hr))
        RequestAbort();
    return hr;
}

HRESULT CFennorBatchEncoder::ReportError(HRESULT result, const char* message, CFennorBEJobEntry* job)
{
    if (SUCCEEDED(result))
        return S_OK;
    const HostCallbacks callbacks = Callbacks();
    std::wstring outputFile;
    if (job) {
        CAutoLock lock(job->m_lock);
        outputFile = job->m_sFileName;
    }
    HRESULT hr = S_OK;
    if (callbacks.errorA) {
        BEJOBERRORA record{};
        record.hrError = result;
        AMGetErrorTextA(result, record.szErrorText, sizeof(record.szErrorText));
        lstrcpynA(record.szMessage, message ? message : "", sizeof(record.szMessage));
        CopyNarrowPrefix(record.szOutputFile, sizeof(record.szOutputFile), outputFile.c_str());
        hr = callbacks.errorA(record, callbacks.errorContext);
    } else if (callbacks.errorW) {
        BEJOBERRORW record{};
        record.hrError = result;
        AMGetErrorTextW(result, record.wszErrorText, ARRAYSIZE(record.wszErrorText));
        std::wstring wideMessage;
        // The narrow message is the one a narrow host reads, in the system's ANSI code page.
        if (message && *message) {
            const int length = MultiByteToWideChar(CP_ACP, 0, message, -1, nullptr, 0);
            if (length > 0) {
                wideMessage.resize(static_cast<size_t>(length));
                MultiByteToWideChar(CP_ACP, 0, message, -1, &wideMessage[0], length);
            }
        }
        CopyWidePrefix(record.wszMessage, ARRAYSIZE(record.wszMessage), wideMessage.c_str());
        CopyWidePrefix(record.wszOutputFile, ARRAYSIZE(record.wszOutputFile), outputFile.c_str());
        hr = callbacks.errorW(record, callbacks.errorContext);
    } else {
        return S_OK;
    }
    if (FAILED(hr))
        RequestAbort();
    return hr;
}
