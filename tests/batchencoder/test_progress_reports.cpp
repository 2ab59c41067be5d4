// The status records of a run as the encoder computes them, with a writer that reports the
// positions and sizes the test gives it: per-mille of the job and of the queue in each pass,
// the pass fields, byte counts and names, and the reports that are not made.
#include "ConversionTestSupport.h"

#include <gmock/gmock.h>

#include "ThreadLocale.h"

#include "batchencoder/writers/FennorBEWriterFactory.h"

using namespace convtest;

namespace {

// Feeds an encoder made-up writer positions, sizes and names and checks the status records that
// reach the attached host. The fixture queues two jobs, calls OnStart to set the queue total and
// lets the encoder create its writer through a part factory that supplies ScriptedWriter. That
// writer answers from one shared script, so a test changes the script first, then calls
// ReportProgress itself and reads the newest record. No conversion runs, and positions change only
// when a test sets them.
struct ProgressScript {
    LONGLONG position = 0;
    HRESULT progress = S_OK;
    LONGLONG bytes = 0;
    std::wstring name = L"C:\\zuvo-out\\report.avi";
};

// The encoder creates the writer on its own, through a plain function pointer that carries no test
// data. A single static script is how the values reach it.
ProgressScript& Script()
{
    static ProgressScript script;
    return script;
}

class ScriptedWriter : public CFennorBEBaseWriter {
public:
    ScriptedWriter(CZUVODSBaseObject* parent, HRESULT* result) : CFennorBEBaseWriter(L"ScriptedWriter", parent, result) {}
    HRESULT SetFileFormatSettings(CPSDOM*) override { return S_OK; }
    HRESULT CreateStream(CPSDOM*) override { return S_FALSE; }
    HRESULT SetOutputFile(const wchar_t*, DWORD) override { return S_OK; }
    HRESULT Validate() override { return S_OK; }
    HRESULT GetCurrentFileName(std::wstring* name) override
    {
        *name = Script().name;
        return S_OK;
    }
    HRESULT GetProgress(LONGLONG* position, LONGLONG*) override
    {
        // The position is written even when the result is a failure, so a test can tell whether
        // the encoder heeds the result or just takes the value.
        if (position)
            *position = Script().position;
        return Script().progress;
    }
    LONGLONG GetOutputSize() override { return Script().bytes; }
};

// The argument is ignored, so every lookup ends at the scripted writer. The entry is static
// because its address is returned.
const FennorBEWriterClass* FindScriptedWriter(long)
{
    static const FennorBEWriterClass writer = {"ScriptedWriter", &CreateWriterObject<ScriptedWriter>};
    return &writer;
}

const FennorBEPartFactory& ScriptedParts()
{
    static const FennorBEPartFactory parts = PartsWithWriters(&FindScriptedWriter);
    return parts;
}

// Names OnStart and ReportProgress in its public part, so that tests can call single steps of a
// run directly.
class ProgressEncoder : public CFennorBatchEncoder {
public:
    using CFennorBatchEncoder::CFennorBatchEncoder;
    using CFennorBatchEncoder::OnStart;
    using CFennorBatchEncoder::ReportProgress;
};

class ProgressReports : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // The script is static and keeps its values from one test to the next, so each test starts
        // by restoring the defaults.
        Script() = ProgressScript();
        HRESULT hr = E_FAIL;
        m_encoder = std::make_unique<ProgressEncoder>(&hr, 0, ScriptedParts());
        ASSERT_EQ(S_OK, hr);
        // Two jobs of 2 s; the second in two passes.
        auto first = ConversionJob(Input(), Output(L"one.avi"), FennorBEContainer::AVI, Video::Direct, Audio::Direct);
        auto second = ConversionJob(Input(), Output(L"two.avi"), FennorBEContainer::AVI, Video::Direct, Audio::Direct);
        betest::FormatOf(*second)->bTwoPassEncoding.value = true;
        ASSERT_EQ(S_OK, m_encoder->AddJob(first.get()));
        ASSERT_EQ(S_OK, m_encoder->AddJob(second.get()));
        m_host.Attach(*m_encoder);
        // The run's start sets the queue total.
        ASSERT_EQ(S_OK, m_encoder->OnStart());
        // ReportProgress fails without a writer, and no run is there to create one, so it is made
        // here from the first job.
        ASSERT_EQ(S_OK, m_encoder->CreateWriter(m_encoder->GetJobRecord(0)->GetJob()));
    }
    void TearDown() override
    {
        // The encoder has to go while the host attached to it still exists. Left to the
        // destructor, m_host would go first, since it is declared after m_encoder.
        m_encoder.reset();
        ConversionTest::TearDown();
    }

    std::unique_ptr<ProgressEncoder> m_encoder;
    Host m_host;
};

}  // namespace

TEST_F(ProgressReports, PerMilleOfTheJobAndTheQueueInEachPass)
{
    EXPECT_EQ(4 * kSecond, m_encoder->GetQueueTotal());
    struct Case {
        const char* name;
        long job;
        // 0 stands for a job done in a single pass, 1 and 2 for the passes of a two-pass job.
        long pass;
        LONGLONG position;
        HRESULT progress;
        INT32 jobPerMille;
        INT32 totalPerMille;
        INT32 passField;
        INT32 passCount;
    };
    // The queue is 2 s + 2 s = 4 s long. Half of the first job is 1 s / 2 s = 500 of the job and 1
    // s / 4 s = 250 of the queue. The second pass covers the upper half of its job: at 1 s the job
    // stands at 500 + 250 = 750, and the queue at (2 s + 1.5 s) / 4 s = 875. In the first pass the
    // writer's 1 s is not counted, so only the finished first job shows, as 500.
    const Case cases[] = {
        {"single pass, start", 0, 0, 0, S_OK, 0, 0, -1, 1},
        {"single pass, half", 0, 0, kSecond, S_OK, 500, 250, -1, 1},
        {"single pass, a muxer past the end", 0, 0, 3 * kSecond, S_OK, 1000, 500, -1, 1},
        {"single pass, a muxer before the start", 0, 0, -kSecond, S_OK, 0, 0, -1, 1},
        // The graph's position, which an empty graph does not tell: no progress yet.
        {"single pass, no writer position", 0, 0, kSecond, E_FAIL, 0, 0, -1, 1},
        {"first pass", 1, 1, kSecond, S_OK, 0, 500, 1, 2},
        {"second pass, start", 1, 2, 0, S_OK, 500, 750, 2, 2},
        {"second pass, half", 1, 2, kSecond, S_OK, 750, 875, 2, 2},
        {"second pass, end", 1, 2, 2 * kSecond, S_OK, 1000, 1000, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script().position = c.position;
        Script().progress = c.progress;
        // The host keeps the records of earlier cases, so each call is checked to add exactly one.
        const size_t before = m_host.StatusRecordsA().size();
        EXPECT_EQ(S_OK, m_encoder->ReportProgress(c.job, 0, 0, c.pass));
        const std::vector<BEJOBSTATUSA> records = m_host.StatusRecordsA();
        ASSERT_EQ(before + 1, records.size());
        const BEJOBSTATUSA& r = records.back();
        EXPECT_EQ(c.jobPerMille, r.nJobPerMille);
        EXPECT_EQ(c.totalPerMille, r.nTotalPerMille);
        EXPECT_EQ(c.passField, r.nPass);
        EXPECT_EQ(c.passCount, r.nPassCount);
        EXPECT_EQ(c.job, r.nJobIndex);
        EXPECT_STREQ("C:\\zuvo-out\\report.avi", r.szOutputFile);
        EXPECT_EQ(Narrow(Input()), r.szInputFile);
    }
}

TEST_F(ProgressReports, NarrowNamesInTheSystemCodePageWhateverTheThreadLocale)
{
    // A narrow host opens the names of its record with the narrow file functions, which read them
    // in the system's code page, not in that of the user's formats.
    ForeignThreadLocale locale;
    // Without a locale whose code page differs, both conversions would give the same bytes and the
    // test would prove nothing, so it fails here instead.
    ASSERT_TRUE(locale.Active()) << "no locale with another ANSI code page than " << GetACP();
    const wchar_t letter = locale.SystemOnlyLetter();
    ASSERT_NE(L'\0', letter);
    Script().name = std::wstring(L"C:\\zuvo-out\\R") + letter + L"port\\report.avi";
    ASSERT_EQ(S_OK, m_encoder->ReportProgress(0, 0, 0, 0));
    const std::vector<BEJOBSTATUSA> records = m_host.StatusRecordsA();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(InCodePage(CP_ACP, Script().name), records[0].szOutputFile);
}

TEST_F(ProgressReports, ByteCountsOfTheJobAndOfTheQueue)
{
    Script().bytes = 1000;
    ASSERT_EQ(S_OK, m_encoder->ReportProgress(0, 0, 0, 0));
    Script().bytes = 300;
    ASSERT_EQ(S_OK, m_encoder->ReportProgress(1, 0, 0, 2));
    // A writer that tells no size (-1) counts as 0.
    Script().bytes = -1;
    ASSERT_EQ(S_OK, m_encoder->ReportProgress(1, 0, 0, 2));
    const std::vector<BEJOBSTATUSA> records = m_host.StatusRecordsA();
    // The total is the finished job's 1000 bytes plus the current size of the job in progress:
    // 1000 + 300 = 1300, then 1000 + 0 = 1000. The 300 is replaced by the later report and not
    // added up.
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(1000, records[0].llJobBytes);
    EXPECT_EQ(1000, records[0].llTotalBytes);
    EXPECT_EQ(300, records[1].llJobBytes);
    EXPECT_EQ(1300, records[1].llTotalBytes);
    EXPECT_EQ(0, records[2].llJobBytes);
    EXPECT_EQ(1000, records[2].llTotalBytes);
}

TEST_F(ProgressReports, ReportsThatAreNotMade)
{
    struct Case {
        const char* name;
        long job;
        long file;
        long segment;
        std::wstring outputName;
        HRESULT expected;
    };
    // Indexes count from 0, so with two jobs queued index 2 is the first beyond the end. The long
    // name has 3 + 257 = 260 characters, one more than the record can hold; it gives S_FALSE, a
    // skipped report and not an error.
    const Case cases[] = {
        {"a job beyond the queue", 2, 0, 0, L"C:\\out.avi", E_FAIL},
        {"a file the job lacks", 0, 1, 0, L"C:\\out.avi", E_FAIL},
        {"a segment the file lacks", 0, 0, 1, L"C:\\out.avi", E_FAIL},
        {"a name that does not fit the record", 0, 0, 0, L"C:\\" + std::wstring(257, L'a'), S_FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script().name = c.outputName;
        EXPECT_EQ(c.expected, m_encoder->ReportProgress(c.job, c.file, c.segment, 0));
    }
    // A name of 259 characters fits.
    Script().name = L"C:\\" + std::wstring(256, L'a');
    EXPECT_EQ(S_OK, m_encoder->ReportProgress(0, 0, 0, 0));
    // A single record after five calls: none of the four cases above sent one.
    EXPECT_EQ(1u, m_host.StatusRecordsA().size());
    // Without a writer no report is made.
    EXPECT_EQ(S_OK, m_encoder->ResetRun());
    EXPECT_EQ(E_FAIL, m_encoder->ReportProgress(0, 0, 0, 0));
    EXPECT_EQ(1u, m_host.StatusRecordsA().size());
}
