// The batch encoder object: its state after construction, the parts' release, the setter table
// and the records its host receives through real stdcall callbacks, the queue records, and the
// worker face: start and end of a run, the run state and the abort flag, and destruction while
// the worker runs.
#include "EncoderTestSupport.h"

#include <process.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cstring>
#include <functional>

#include "MediaFiles.h"
#include "ThreadLocale.h"
#include "dshow/FennorGraph.h"

// The error record test calls these at run time for its expected texts, so it holds whatever
// wording the system gives for a code.
extern "C" DWORD WINAPI AMGetErrorTextA(HRESULT code, LPSTR buffer, DWORD maxLength);
extern "C" DWORD WINAPI AMGetErrorTextW(HRESULT code, LPWSTR buffer, DWORD maxLength);

namespace {

using namespace betest;

// The encoder with its reporting face open to the tests.
class TestEncoder : public CFennorBatchEncoder {
public:
    using CFennorBatchEncoder::CFennorBatchEncoder;
    using CFennorBatchEncoder::DeliverStatus;
    using CFennorBatchEncoder::ReportError;
    // Both accessors hand out the encoder's own record by reference, so a test fills it in place
    // and DeliverStatus then sends what was written.
    BEJOBSTATUSA& StatusA() { return m_statusA; }
    BEJOBSTATUSW& StatusW() { return m_statusW; }
};

// What the host's callbacks received. The context a callback gets is the log of that setter.
struct CallbackLog {
    std::string name;  // the setter's name, to tell contexts apart
    // Every callback returns this. A failing value cancels the run when it comes from the start
    // callback, and raises the abort flag when it comes from a status or error callback.
    HRESULT answer = S_OK;
    // Start and done add a bare word; the record callbacks add the kind and the setter's name,
    // such as "statusW W". One entry thus shows both which function was called and which context
    // it was given.
    std::vector<std::string> calls;
    // Filled by the start and done callbacks alone; an error callback's code stays inside its
    // record.
    std::vector<HRESULT> results;
    // Each of the four slots keeps the last record received, so an earlier one is overwritten.
    BEJOBSTATUSA statusA{};
    BEJOBSTATUSW statusW{};
    BEJOBERRORA errorA{};
    BEJOBERRORW errorW{};
    // Run by OnStarted only, and so on the worker thread. A test uses it to look at the encoder,
    // or to hold the worker, in the middle of a start. Empty means nothing extra happens.
    std::function<void()> during;
};

CallbackLog* LogOf(BEJOBCONTEXT context)
{
    // The cast is right only if the setter was given a CallbackLog pointer, and the log must stay
    // alive for as long as the encoder may call back.
    return static_cast<CallbackLog*>(context);
}

HRESULT WINAPI OnStarted(HRESULT hr, BEJOBCONTEXT context)
{
    // The call is logged before the hook runs, so the entry is there even while the hook blocks.
    // The log has no lock: tests read it once the worker has ended or before it starts.
    LogOf(context)->calls.push_back("started");
    LogOf(context)->results.push_back(hr);
    if (LogOf(context)->during)
        LogOf(context)->during();
    return LogOf(context)->answer;
}

HRESULT WINAPI OnDone(HRESULT result, BEJOBCONTEXT context)
{
    LogOf(context)->calls.push_back("done");
    LogOf(context)->results.push_back(result);
    return LogOf(context)->answer;
}

// Keeps a record a callback received and gives the log's answer.
template <class Record>
HRESULT Received(BEJOBCONTEXT context, const char* kind, Record CallbackLog::*slot, const Record& record)
{
    CallbackLog* log = LogOf(context);
    log->calls.push_back(std::string(kind) + " " + log->name);
    // The pointer to member picks the slot for the record's type, so one body serves all four
    // record callbacks. The copy is needed because the record is a parameter that is gone when the
    // callback returns.
    log->*slot = record;
    return log->answer;
}

// The record comes by value. In 32-bit stdcall the callee removes its arguments from the stack, so
// caller and callback must agree on the record's exact size; this is why the tests go through real
// callbacks.
HRESULT WINAPI OnStatusA(BEJOBSTATUSA status, BEJOBCONTEXT context)
{
    return Received(context, "statusA", &CallbackLog::statusA, status);
}

HRESULT WINAPI OnStatusW(BEJOBSTATUSW status, BEJOBCONTEXT context)
{
    return Received(context, "statusW", &CallbackLog::statusW, status);
}

HRESULT WINAPI OnErrorA(BEJOBERRORA error, BEJOBCONTEXT context)
{
    return Received(context, "errorA", &CallbackLog::errorA, error);
}

HRESULT WINAPI OnErrorW(BEJOBERRORW error, BEJOBCONTEXT context)
{
    return Received(context, "errorW", &CallbackLog::errorW, error);
}

std::unique_ptr<TestEncoder> NewTestEncoder(int preview = 0, const FennorBEPartFactory& parts = DefaultBEPartFactory())
{
    // Starts as a failure, so a constructor that never writes its result is noticed. The check
    // below is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    HRESULT hr = E_FAIL;
    auto encoder = std::make_unique<TestEncoder>(&hr, preview, parts);
    EXPECT_EQ(S_OK, hr);
    return encoder;
}

// Waits until the worker thread has ended (it may end without its finished event).
bool WaitForWorker(CFennorBatchEncoder& encoder)
{
    // At most 1000 polls with 10 ms sleeps, so it gives up after roughly ten seconds and returns
    // false for the caller to assert on.
    for (int i = 0; i < 1000; ++i) {
        if (!encoder.IsRunning())
            return true;
        Sleep(10);
    }
    return false;
}

bool IsZero(const void* bytes, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        if (p[i])
            return false;
    }
    return true;
}

unsigned __stdcall DestroyEncoder(void* encoder)
{
    // The void pointer must have been made from a CFennorBatchEncoder pointer, since the cast back
    // adjusts nothing.
    delete static_cast<CFennorBatchEncoder*>(encoder);
    return 0;
}

class EncoderObject : public ComTest {
protected:
    ErrorLines m_errors;
};

}  // namespace

TEST_F(EncoderObject, FreshEncoderIsNewAndEmptyAndResetGivesAFreshGraph)
{
    // Both modes go through the same checks, because IsPreview is the one value here expected to
    // differ between them.
    for (int preview : {0, 1}) {
        SCOPED_TRACE(preview);
        HRESULT hr = E_FAIL;
        CFennorBatchEncoder encoder(&hr, preview);
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(-1, encoder.GetRunState());
        EXPECT_EQ(0u, encoder.GetJobCount());
        EXPECT_EQ(500u, encoder.GetPollInterval());
        EXPECT_FALSE(encoder.IsAbortRequested());
        EXPECT_EQ(preview == 1, encoder.IsPreview());
        EXPECT_EQ(nullptr, encoder.GetWriter());
        EXPECT_EQ(nullptr, encoder.GetSource());
        EXPECT_EQ(nullptr, encoder.GetProcessor());
        EXPECT_EQ(std::wstring(L"ZUVOBatchEncoder1"), encoder.GetName());
        EXPECT_EQ(std::wstring(L"CZUVODSBCDecodersManager for ZUVOBatchEncoder1"), encoder.GetDecoders()->GetName());
        EXPECT_EQ(&encoder, encoder.GetDecoders()->GetParent());

        // A filter in the old graph is taken out of it, and the new graph is empty.
        CFennorGraph* graph = encoder.GetGraph(0);
        ASSERT_NE(nullptr, graph);
        ComPtr<IBaseFilter> reader;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&reader)));
        ASSERT_EQ(S_OK, graph->AddFilter(reader.GetAddressOf(), L"reader"));
        // This reference keeps the old graph alive across the reset. Its address therefore cannot
        // be reused by the new graph, which would upset the comparison below, and the reader can
        // lose its graph only by being removed, not through the old graph's destruction.
        ComPtr<IFilterGraph2> oldGraph = *graph->GetFilterGraph2();
        EXPECT_EQ(S_OK, encoder.ResetRun());
        // The graph is fetched again because the pointer taken before the reset may no longer be
        // valid.
        CFennorGraph* fresh = encoder.GetGraph(0);
        ASSERT_NE(nullptr, fresh);
        EXPECT_NE(oldGraph.Get(), *fresh->GetFilterGraph2());
        FILTER_INFO info{};
        // QueryFilterInfo adds a reference to the graph it returns, hence the Release below if the
        // reader is still in one.
        ASSERT_EQ(S_OK, reader->QueryFilterInfo(&info));
        EXPECT_EQ(nullptr, info.pGraph);
        if (info.pGraph)
            info.pGraph->Release();
        ComPtr<IEnumFilters> filters;
        ASSERT_EQ(S_OK, (*fresh->GetFilterGraph2())->EnumFilters(&filters));
        IBaseFilter* any = nullptr;
        // Next gives S_FALSE when it finds fewer filters than asked for, so with one asked this
        // means none, and there is nothing to release.
        EXPECT_EQ(S_FALSE, filters->Next(1, &any, nullptr));
    }
}

TEST_F(EncoderObject, NarrowAndWideCallbacksExcludeEachOtherAndShareTheLastContext)
{
    // The two Off steps pass null to the narrow setter, even in the cases where the wide callback
    // is the one installed, to show that a narrow null clears the wide one as well.
    enum Step { StatusA, StatusW, ErrorA, ErrorW, StatusOff, ErrorOff };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> statusCalls;  // what a status delivery reaches
        std::vector<std::string> errorCalls;   // what an error report reaches
    };
    const Case cases[] = {
        {"narrow status", {StatusA}, {"statusA A"}, {}},
        {"wide after narrow", {StatusA, StatusW}, {"statusW W"}, {}},
        {"narrow after wide", {StatusW, StatusA}, {"statusA A"}, {}},
        {"null narrow clears the wide", {StatusW, StatusOff}, {}, {}},
        {"narrow error", {ErrorA}, {}, {"errorA A"}},
        {"wide error after narrow", {ErrorA, ErrorW}, {}, {"errorW W"}},
        {"narrow error after wide", {ErrorW, ErrorA}, {}, {"errorA A"}},
        {"null narrow error clears the wide", {ErrorW, ErrorOff}, {}, {}},
        {"status and error apart", {StatusW, ErrorA}, {"statusW W"}, {"errorA A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto encoder = NewTestEncoder();
        CallbackLog narrow;
        narrow.name = "A";
        CallbackLog wide;
        wide.name = "W";
        for (Step step : c.steps) {
            switch (step) {
            // The narrow and wide setters get different logs, so a callback called with the other
            // one's context would show up as "statusW A" instead of "statusW W".
            case StatusA: EXPECT_EQ(S_OK, encoder->SetStatusCallbackA(&OnStatusA, &narrow)); break;
            case StatusW: EXPECT_EQ(S_OK, encoder->SetStatusCallbackW(&OnStatusW, &wide)); break;
            case ErrorA: EXPECT_EQ(S_OK, encoder->SetErrorCallbackA(&OnErrorA, &narrow)); break;
            case ErrorW: EXPECT_EQ(S_OK, encoder->SetErrorCallbackW(&OnErrorW, &wide)); break;
            case StatusOff: EXPECT_EQ(S_OK, encoder->SetStatusCallbackA(nullptr, &narrow)); break;
            case ErrorOff: EXPECT_EQ(S_OK, encoder->SetErrorCallbackA(nullptr, &narrow)); break;
            }
        }
        EXPECT_EQ(S_OK, encoder->DeliverStatus());
        // The calls of both logs are joined before comparing, so a delivery that reached both
        // callbacks fails as surely as one that reached the wrong one.
        std::vector<std::string> statusCalls = narrow.calls;
        statusCalls.insert(statusCalls.end(), wide.calls.begin(), wide.calls.end());
        EXPECT_EQ(c.statusCalls, statusCalls);
        // Cleared so that the error lists below hold nothing of the status delivery.
        narrow.calls.clear();
        wide.calls.clear();
        // S_OK here is the callback's answer, or the result when no callback is set; the E_FAIL
        // being reported is not passed back.
        EXPECT_EQ(S_OK, encoder->ReportError(E_FAIL, "step", nullptr));
        std::vector<std::string> errorCalls = narrow.calls;
        errorCalls.insert(errorCalls.end(), wide.calls.begin(), wide.calls.end());
        EXPECT_EQ(c.errorCalls, errorCalls);
        EXPECT_FALSE(encoder->IsAbortRequested());
    }
}

TEST_F(EncoderObject, NegativeAnswersOfStatusAndErrorCallbacksAbortTheRun)
{
    struct Case {
        bool status;
        HRESULT answer;
        bool aborts;
    };
    // Only failing codes abort. S_FALSE and 1 are the same positive value, tried once on each
    // path, and neither raises the flag.
    for (const Case& c : {Case{true, S_FALSE, false}, Case{true, E_ABORT, true}, Case{false, 1, false},
                          Case{false, E_FAIL, true}}) {
        SCOPED_TRACE(c.answer);
        auto encoder = NewTestEncoder();
        CallbackLog log;
        log.answer = c.answer;
        encoder->SetStatusCallbackW(&OnStatusW, &log);
        encoder->SetErrorCallbackW(&OnErrorW, &log);
        // Both callbacks share one log, so the count of one below also shows that the other path
        // stayed silent. The callback's answer comes back to the caller unchanged, even when it
        // aborts.
        EXPECT_EQ(c.answer, c.status ? encoder->DeliverStatus() : encoder->ReportError(E_FAIL, "step", nullptr));
        EXPECT_EQ(1u, log.calls.size());
        EXPECT_EQ(c.aborts, encoder->IsAbortRequested());
    }
}

// The last count that fits is 42,949,672: times 100 it gives 4,294,967,200, which is 95 below
// INFINITE (4,294,967,295). One more would pass 32 bits.
TEST_F(EncoderObject, PollIntervalCountsHundredsOfMilliseconds)
{
    struct Case {
        UINT32 count;
        DWORD milliseconds;
    };
    // A count whose milliseconds do not fit 32 bits gives the longest wait there is, INFINITE,
    // rather than what is left of the product (42,949,673 would give 4 ms).
    for (const Case& c : {Case{0, 0}, Case{1, 100}, Case{5, 500}, Case{42949672u, 4294967200u},
                          Case{42949673u, INFINITE}, Case{0xFFFFFFFFu, INFINITE}}) {
        SCOPED_TRACE(c.count);
        auto encoder = NewTestEncoder();
        EXPECT_EQ(S_OK, encoder->SetPollInterval(c.count));
        EXPECT_EQ(c.milliseconds, encoder->GetPollInterval());
    }
}

TEST_F(EncoderObject, StatusRecordsArriveWholeThroughStdcallCallbacks)
{
    auto encoder = NewTestEncoder();
    BEJOBSTATUSA& narrow = encoder->StatusA();
    narrow.nTotalPerMille = 1;
    narrow.nJobPerMille = 2;
    narrow.nJobIndex = 3;
    narrow.nFileIndex = 4;
    // Each byte of the two 64-bit values is different, so swapped halves or a shifted field offset
    // cannot go unnoticed.
    narrow.llJobBytes = 0x0102030405060708LL;
    narrow.llTotalBytes = 0x1112131415161718LL;
    lstrcpyA(narrow.szOutputFile, "out.avi");
    lstrcpyA(narrow.szInputFile, "in.avi");
    narrow.bMediaFile = 1;
    narrow.bDVD = 0;
    narrow.nTitle = 7;
    narrow.nReserved3 = -1;
    narrow.nChapter = 8;
    narrow.nReserved4 = -1;
    narrow.nPass = 2;
    narrow.nPassCount = 2;
    narrow.nReserved6 = 0x5A5A5A5A;
    // Only the names are set in the wide record. The numbers checked further down can therefore
    // have come only from the narrow record, at delivery.
    BEJOBSTATUSW& wide = encoder->StatusW();
    lstrcpyW(wide.wszOutputFile, L"wide out");
    lstrcpyW(wide.wszInputFile, L"wide in");

    CallbackLog log;
    encoder->SetStatusCallbackA(&OnStatusA, &log);
    EXPECT_EQ(S_OK, encoder->DeliverStatus());
    // Compares the record's whole size, including the bytes after the texts' terminators, so a
    // layout that differs anywhere between the two sides fails.
    EXPECT_EQ(0, std::memcmp(&narrow, &log.statusA, sizeof(narrow)));

    // The wide callback gets the numbers of the narrow record and the names of its own.
    encoder->SetStatusCallbackW(&OnStatusW, &log);
    EXPECT_EQ(S_OK, encoder->DeliverStatus());
    const BEJOBSTATUSW& got = log.statusW;
    EXPECT_EQ(1, got.nTotalPerMille);
    EXPECT_EQ(4, got.nFileIndex);
    EXPECT_EQ(0x0102030405060708LL, got.llJobBytes);
    EXPECT_EQ(0x1112131415161718LL, got.llTotalBytes);
    EXPECT_STREQ(L"wide out", got.wszOutputFile);
    EXPECT_STREQ(L"wide in", got.wszInputFile);
    EXPECT_EQ(1, got.bMediaFile);
    EXPECT_EQ(7, got.nTitle);
    EXPECT_EQ(-1, got.nReserved3);
    EXPECT_EQ(8, got.nChapter);
    EXPECT_EQ(-1, got.nReserved4);
    EXPECT_EQ(2, got.nPass);
    EXPECT_EQ(2, got.nPassCount);
    EXPECT_EQ(0x5A5A5A5A, got.nReserved6);
}

TEST_F(EncoderObject, ErrorRecordsCarryCodeTextMessageAndOutputFile)
{
    // Both long texts overrun their fields: 120 characters against the 79 expected to survive, and
    // a path of 3 + 300 + 4 = 307 characters against 259. The last place of each field stays for
    // the terminator.
    const std::string longMessage(120, 'm');
    const std::wstring longName = L"C:\\" + std::wstring(300, L'n') + L".avi";
    struct Case {
        const char* name;
        bool wide;
        HRESULT result;
        std::string message;
        std::wstring output;  // empty: no job
        bool reported;
    };
    const Case cases[] = {
        {"narrow", false, E_FAIL, "Can't create writer", L"C:\\out\\Straße.avi", true},
        {"wide", true, E_FAIL, "Can't create writer", L"C:\\out\\Straße.avi", true},
        {"narrow, cut", false, VFW_E_NOT_CONNECTED, longMessage, longName, true},
        {"wide, cut", true, VFW_E_NOT_CONNECTED, longMessage, longName, true},
        {"narrow without job", false, E_OUTOFMEMORY, "message", L"", true},
        {"no failure", false, S_FALSE, "message", L"x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto encoder = NewTestEncoder();
        CallbackLog log;
        // Filled with a non-zero byte so that the zeros checked later must have come with the
        // delivered record and not from the log's own initialisation.
        std::memset(&log.errorA, 0x7F, sizeof(log.errorA));
        std::memset(&log.errorW, 0x7F, sizeof(log.errorW));
        if (c.wide)
            encoder->SetErrorCallbackW(&OnErrorW, &log);
        else
            encoder->SetErrorCallbackA(&OnErrorA, &log);
        // Stays null for an empty output name, and the record is then expected to carry an empty
        // name.
        std::unique_ptr<CFennorBEJobEntry> job;
        if (!c.output.empty())
            job = MakeJob(L"C:\\in.avi", -1, -1, c.output);
        EXPECT_EQ(S_OK, encoder->ReportError(c.result, c.message.c_str(), job.get()));
        // S_FALSE is not a failure code, so ReportError returns S_OK without calling anyone and
        // that case ends here.
        ASSERT_EQ(c.reported ? 1u : 0u, log.calls.size());
        if (!c.reported)
            continue;
        const std::wstring expectedName = c.output.substr(0, 259);
        const std::string expectedMessage = c.message.substr(0, 79);
        if (c.wide) {
            const BEJOBERRORW& e = log.errorW;
            EXPECT_EQ(c.result, e.hrError);
            wchar_t text[160] = {};
            AMGetErrorTextW(c.result, text, 160);
            EXPECT_STREQ(text, e.wszErrorText);
            // Widening character by character is valid only because the messages in this table are
            // plain ASCII.
            EXPECT_EQ(std::wstring(expectedMessage.begin(), expectedMessage.end()), e.wszMessage);
            EXPECT_EQ(expectedName, e.wszOutputFile);
            EXPECT_TRUE(IsZero(e.abReserved, sizeof(e.abReserved)));
            EXPECT_EQ(L'\0', e.wszMessage[79]);
        } else {
            const BEJOBERRORA& e = log.errorA;
            EXPECT_EQ(c.result, e.hrError);
            char text[160] = {};
            AMGetErrorTextA(c.result, text, 160);
            EXPECT_STREQ(text, e.szErrorText);
            EXPECT_EQ(expectedMessage, e.szMessage);
            char narrowName[260] = {};
            // The same conversion is applied to the name after cutting it to 259 characters, so
            // the expected text also holds on systems whose code page has no "ß" and puts a
            // substitute there.
            WideCharToMultiByte(CP_ACP, 0, expectedName.c_str(), -1, narrowName, 260, nullptr, nullptr);
            EXPECT_STREQ(narrowName, e.szOutputFile);
            EXPECT_TRUE(IsZero(e.abReserved, sizeof(e.abReserved)));
            // Zero-filled: nothing of an earlier use after the texts.
            EXPECT_TRUE(IsZero(e.szMessage + expectedMessage.size(), sizeof(e.szMessage) - expectedMessage.size()));
        }
    }
}

TEST_F(EncoderObject, ErrorRecordTextsInTheSystemCodePageWhateverTheThreadLocale)
{
    // A narrow host reads its record's names and message in the system's code page, as the narrow
    // file functions do; the wide record's message is the same text.
    ForeignThreadLocale locale;
    ASSERT_TRUE(locale.Active()) << "no locale with another ANSI code page than " << GetACP();
    const wchar_t letter = locale.SystemOnlyLetter();
    ASSERT_NE(L'\0', letter);
    const std::wstring output = std::wstring(L"C:\\out\\R") + letter + L"port.avi";
    const std::wstring wideMessage = std::wstring(L"Can't write R") + letter + L"port";
    // The message is built as bytes of the system code page. The narrow record has to pass them on
    // as they are, and the wide one has to decode them with that same page; decoding with the
    // thread's code page would give another text.
    const std::string message = InCodePage(CP_ACP, wideMessage);
    // An empty message would make the comparisons below pass without proving anything.
    ASSERT_FALSE(message.empty());
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        auto encoder = NewTestEncoder();
        CallbackLog log;
        if (wide)
            encoder->SetErrorCallbackW(&OnErrorW, &log);
        else
            encoder->SetErrorCallbackA(&OnErrorA, &log);
        std::unique_ptr<CFennorBEJobEntry> job = MakeJob(L"C:\\in.avi", -1, -1, output);
        EXPECT_EQ(S_OK, encoder->ReportError(E_FAIL, message.c_str(), job.get()));
        ASSERT_EQ(1u, log.calls.size());
        if (wide) {
            EXPECT_EQ(wideMessage, log.errorW.wszMessage);
            EXPECT_EQ(output, log.errorW.wszOutputFile);
        } else {
            EXPECT_EQ(message, log.errorA.szMessage);
            EXPECT_EQ(InCodePage(CP_ACP, output), log.errorA.szOutputFile);
        }
    }
}

TEST(JobRecord, PassesFollowTheTwoPassFlag)
{
    enum Op { Enable, Pass1, Pass2, Pass3, Pass0 };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        // Enable adds no entry here, so {Enable, Pass2, Enable} has a single result.
        std::vector<HRESULT> results;  // of the SetPass operations, in order
        long finalPass;
        bool twoPass;
    };
    const Case cases[] = {
        {"single pass refuses every pass", {Pass1, Pass2, Pass0}, {E_INVALIDARG, E_INVALIDARG, E_INVALIDARG}, 0, false},
        {"two-pass starts at pass 1", {Enable}, {}, 1, true},
        {"pass 2 once", {Enable, Pass2, Pass2}, {S_OK, E_INVALIDARG}, 2, true},
        {"no pass but the next", {Enable, Pass1, Pass0, Pass3}, {E_INVALIDARG, E_INVALIDARG, E_INVALIDARG}, 1, true},
        {"no pass after the second", {Enable, Pass2, Pass3}, {S_OK, E_INVALIDARG}, 2, true},
        {"enabling again goes back to pass 1", {Enable, Pass2, Enable}, {S_OK}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRecord record;
        std::vector<HRESULT> results;
        // The one accepted move is from pass 1 to pass 2. After Enable the record is at 1, so
        // Pass1, Pass0 and Pass3 are each refused and leave it at 1; after Pass2 nothing more is
        // accepted until two-pass is enabled again.
        for (Op op : c.ops) {
            if (op == Enable)
                record.EnableTwoPass();
            else
                results.push_back(record.SetPass(op == Pass0 ? 0 : op == Pass1 ? 1 : op == Pass2 ? 2 : 3));
        }
        EXPECT_EQ(c.results, results);
        EXPECT_EQ(c.finalPass, record.GetPass());
        EXPECT_EQ(c.twoPass, record.IsTwoPass());
    }
}

TEST(JobRecord, HoldsADeepCopyOfItsJob)
{
    RegisterBatchEncoderClasses();
    JobRecord record;
    EXPECT_EQ(nullptr, record.GetJob());
    EXPECT_EQ(E_POINTER, record.SetJob(nullptr));
    auto job = MakeJob(L"C:\\in.avi", 5, 6, L"C:\\first.avi");
    // Without a job the size is answered with S_FALSE, and the 1234 must not turn up once a job is
    // set.
    EXPECT_EQ(S_FALSE, record.SetOutputSize(1234));
    EXPECT_EQ(S_OK, record.SetJob(job.get()));
    EXPECT_EQ(0, record.GetOutputSize());
    ASSERT_NE(nullptr, record.GetJob());
    EXPECT_NE(job.get(), record.GetJob());
    // The original is changed at the top and down in a segment. The second change is what shows
    // that sources and segments were copied too: the record still has the stop time 6 given to
    // MakeJob, not 99.
    job->m_sFileName = L"C:\\changed.avi";
    job->GetSource(0)->GetSegment(0)->rtStop = 99;
    EXPECT_STREQ(L"C:\\first.avi", record.GetJob()->GetFileName());
    EXPECT_EQ(6, record.GetJob()->GetSource(0)->GetSegment(0)->rtStop);

    record.SetOutputSize(77);
    record.EnableTwoPass();
    // Copying a record clones the job again instead of sharing the pointer, and takes the size,
    // flag and pass along.
    JobRecord copy(record);
    ASSERT_NE(nullptr, copy.GetJob());
    EXPECT_NE(record.GetJob(), copy.GetJob());
    EXPECT_STREQ(L"C:\\first.avi", copy.GetJob()->GetFileName());
    EXPECT_EQ(77, copy.GetOutputSize());
    EXPECT_TRUE(copy.IsTwoPass());
    EXPECT_EQ(1, copy.GetPass());
    JobRecord assigned;
    // Assigns to a record that has no job yet.
    assigned = copy;
    EXPECT_STREQ(L"C:\\first.avi", assigned.GetJob()->GetFileName());
    EXPECT_TRUE(assigned.IsTwoPass());
}

// ---- The worker face

class EncoderRun : public EncoderObject {
protected:
    void SetUp() override
    {
        EncoderObject::SetUp();
        m_avi = mediafiles::WriteAvi(Avi());
        // A fatal failure in SetUp keeps the test body from running, so no test starts on a
        // missing input file.
        ASSERT_TRUE(m_avi->Valid());
    }
    static mediafiles::AviSpec Avi()
    {
        mediafiles::AviSpec spec;
        spec.frames = 50;
        return spec;
    }
    // Each call makes a new job object, reading the test's AVI and writing to a path next to it.
    std::unique_ptr<CFennorBEJobEntry> Job() { return MakeJob(m_avi->Path(), -1, -1, m_avi->Path() + L".out.avi"); }

    std::unique_ptr<mediafiles::TempMediaFile> m_avi;
};

TEST_F(EncoderRun, CancelledStartLeavesTheJobsQueuedAndTheEncoderTakingJobs)
{
    auto encoder = NewTestEncoder();
    auto job = Job();
    ASSERT_EQ(S_OK, encoder->AddJob(job.get()));
    CallbackLog started;
    // A failing answer to the start callback cancels the run before any job is taken: the queue is
    // kept and the done callback is not told.
    started.answer = E_FAIL;
    CallbackLog done;
    encoder->SetStartCallback(&OnStarted, &started);
    encoder->SetDoneCallback(&OnDone, &done);

    // Start returns 1 once the worker is under way. The cancellation happens later, on that
    // thread, so it does not show in this result.
    ASSERT_EQ(1, encoder->Start());
    ASSERT_TRUE(WaitForWorker(*encoder));
    EXPECT_EQ(std::vector<std::string>{"started"}, started.calls);
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, started.results);
    EXPECT_TRUE(done.calls.empty());
    EXPECT_EQ(1u, encoder->GetJobCount());
    // A cancelled start does not leave the encoder refusing jobs for good.
    EXPECT_EQ(CFennorBatchEncoder::kRunStateEnded, encoder->GetRunState());
    // The same job object may be queued twice, and the count goes from 1 to 2.
    EXPECT_EQ(S_OK, encoder->AddJob(job.get()));
    EXPECT_EQ(2u, encoder->GetJobCount());

    // The next run ends as every run does: queue emptied, done told.
    encoder->SetStartCallback(nullptr, nullptr);
    ASSERT_EQ(1, encoder->Start());
    // The finished event and the thread's end are waited for separately, and the logs and the run
    // state are read only after both.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(encoder->FinishedEvent(), 10000));
    ASSERT_TRUE(WaitForWorker(*encoder));
    EXPECT_EQ(std::vector<std::string>{"done"}, done.calls);
    EXPECT_EQ(0u, encoder->GetJobCount());
    EXPECT_EQ(CFennorBatchEncoder::kRunStateEnded, encoder->GetRunState());
}

TEST_F(EncoderRun, AbortFlagIsClearedWhenARunStartsAndWhenItEnds)
{
    auto encoder = NewTestEncoder();
    CallbackLog errors;
    errors.answer = E_ABORT;
    encoder->SetErrorCallbackA(&OnErrorA, &errors);
    // The flag can be raised with no run active: the error callback's E_ABORT is enough.
    encoder->ReportError(E_FAIL, "step", nullptr);
    ASSERT_TRUE(encoder->IsAbortRequested());

    // The aborted run before does not end this one at its first step: the empty queue does.
    CallbackLog done;
    encoder->SetDoneCallback(&OnDone, &done);
    CallbackLog started;
    // Starts as true, so the test also fails if the start callback is never reached.
    bool abortedAtStart = true;
    started.during = [&] { abortedAtStart = encoder->IsAbortRequested(); };
    encoder->SetStartCallback(&OnStarted, &started);
    ASSERT_EQ(1, encoder->Start());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(encoder->FinishedEvent(), 10000));
    ASSERT_TRUE(WaitForWorker(*encoder));
    EXPECT_FALSE(abortedAtStart);
    // E_FAIL comes from the empty queue. An aborted run would have told the host S_FALSE, as the
    // second run below does.
    EXPECT_EQ(std::vector<HRESULT>{E_FAIL}, done.results);
    EXPECT_TRUE(m_errors.Has(E_FAIL, L"The queue is empty"));

    // A run aborted by its host does not leave the flag set for the next.
    auto job = Job();
    ASSERT_EQ(S_OK, encoder->AddJob(job.get()));
    // The start callback itself still answers S_OK, so this run is not cancelled. It is the nested
    // error callback, answering E_ABORT, that raises the flag, and an aborted run does tell the
    // done callback.
    started.during = [&] { encoder->ReportError(E_FAIL, "step", nullptr); };
    ASSERT_EQ(1, encoder->Start());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(encoder->FinishedEvent(), 10000));
    ASSERT_TRUE(WaitForWorker(*encoder));
    // The done log still has the first run's E_FAIL in front, so only the last entry belongs to
    // this run.
    EXPECT_EQ(S_FALSE, done.results.back());
    EXPECT_FALSE(encoder->IsAbortRequested());
}

TEST_F(EncoderRun, JobsAreRefusedWhileARunIsActive)
{
    auto encoder = NewTestEncoder();
    auto job = Job();
    CScopedHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CallbackLog started;
    // Holds the worker inside the start callback: the first event tells the test that the run is
    // active, the second lets it go on. The wait is limited to ten seconds so that a failed
    // assertion cannot block the worker for good.
    started.during = [&] {
        SetEvent(entered.Get());
        WaitForSingleObject(release.Get(), 10000);
    };
    encoder->SetStartCallback(&OnStarted, &started);
    ASSERT_EQ(1, encoder->Start());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered.Get(), 10000));
    EXPECT_EQ(CFennorBatchEncoder::kRunStateRunning, encoder->GetRunState());
    EXPECT_EQ(E_ACCESSDENIED, encoder->AddJob(job.get()));
    EXPECT_TRUE(m_errors.Has(E_ACCESSDENIED, L"A run is active"));
    EXPECT_EQ(0u, encoder->GetJobCount());
    SetEvent(release.Get());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(encoder->FinishedEvent(), 10000));
    ASSERT_TRUE(WaitForWorker(*encoder));
    EXPECT_EQ(S_OK, encoder->AddJob(job.get()));
}

TEST_F(EncoderRun, DestructionStopsAndJoinsTheWorkerBeforeThePartsGo)
{
    // The script is shared state outside the fixture, so it is reset before the encoder is built
    // with the recording parts.
    Script() = PartScript();
    CScopedHandle writerDestroyed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Script().writerDestroyed = writerDestroyed.Get();
    HRESULT hr = E_FAIL;
    // A raw pointer, because another thread will delete the encoder.
    auto* encoder = new CFennorBatchEncoder(&hr, 0, RecordingParts());
    ASSERT_EQ(S_OK, hr);
    auto job = Job();
    ASSERT_EQ(S_OK, encoder->AddJob(job.get()));
    // Made before the run so that there is a writer whose destruction can be timed against the
    // worker's end.
    ASSERT_EQ(S_OK, encoder->CreateWriter(job.get()));

    CScopedHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CallbackLog started;
    started.during = [&] {
        Script().startCallbackReturned = false;
        SetEvent(entered.Get());
        WaitForSingleObject(release.Get(), 10000);
        Script().startCallbackReturned = true;
    };
    CallbackLog done;
    encoder->SetStartCallback(&OnStarted, &started);
    encoder->SetDoneCallback(&OnDone, &done);
    ASSERT_EQ(1, encoder->Start());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered.Get(), 10000));
    // Read now, because the encoder will be gone when the id is compared.
    const DWORD worker = encoder->GetThreadId();

    // The host destroys the encoder while its worker is busy.
    CScopedHandle deleter(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &DestroyEncoder, encoder, 0, nullptr)));
    ASSERT_TRUE(deleter);
    // The destructor waits for the worker: the writer it still uses stays.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(writerDestroyed.Get(), 200));
    // A zero timeout only asks whether the deleting thread has ended; the 200 ms wait above
    // already gave it time to go wrong.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(deleter.Get(), 0));
    SetEvent(release.Get());
    // From here on the encoder pointer is dangling, so the checks below use only the script, the
    // done log and the saved thread id.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deleter.Get(), 10000));

    // The run saw the request to stop, released its parts on the worker and told the host.
    EXPECT_EQ(std::vector<std::string>{"~writer"}, std::vector<std::string>(Script().calls.end() - 1, Script().calls.end()));
    ASSERT_EQ(1u, Script().writerDestroyedOn.size());
    EXPECT_EQ(worker, Script().writerDestroyedOn[0]);
    // A run stopped by destruction still tells its host, once, with the same S_FALSE as an aborted
    // run. The done log must therefore outlive the destructor.
    EXPECT_EQ(std::vector<HRESULT>{S_FALSE}, done.results);
    EXPECT_EQ(0, Script().writersAlive);
}
