// The parts of a job on the encoder's graph: the writer chosen by container code through the
// writer table, its streams and their requests, the sources by input kind and their reuse for a
// second pass, the processor and the connection of a segment, and the checks of the output name.
#include "EncoderTestSupport.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <functional>

#include "player/PlayerMediaDetector.h"
#include "batchencoder/engine/FennorBEOutputName.h"
#include "batchencoder/writers/FennorBEWriterFactory.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"

namespace {

using namespace betest;

// Three different IDs, so the source test can see that each one arrives in its own place.
// kSplitter also serves there as an input kind that is none of the special ones.
const GUID kSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
const GUID kFileSource = {0xe436ebb5, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const GUID kSplitter2 = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// A job with a video stream (Motion JPEG), an audio stream (PCM) and a subpicture stream
// without settings.
std::unique_ptr<CFennorBEJobEntry> JobWithStreams()
{
    // The streams go in as one video, one audio and one subpicture stream with different IDs. The
    // tests rely on this make-up: three stream requests, and stream failures that can be aimed at
    // a stream by its position.
    auto job = MakeJob(L"C:\\zuvo-in\\movie.avi");
    CFennorBECmVideoSettings video;
    EXPECT_EQ(S_OK, video.SelectItem("CFennorBECmVideoSettingMJPEG", 0, PSMatchMode::ClassName));
    Append(job->m_vVideoStreams, MakeDest(0, &video));
    CFennorBECmAudioSettings audio;
    EXPECT_EQ(S_OK, audio.SelectItem("CFennorBECmAudioSettingsPCMEncoder", 0, PSMatchMode::ClassName));
    Append(job->m_vAudioStreams, MakeDest(1001, &audio));
    Append(job->m_vSubpictureStreams, MakeDest(40, nullptr));
    return job;
}

// Lists the kinds in the order of the encoder's requests, so a comparison covers the order and the
// number of requests as well as their kinds.
std::vector<GUID> RequestKinds(CFennorBatchEncoder& encoder)
{
    std::vector<GUID> kinds;
    const StreamRequestList& requests = encoder.GetStreamRequests();
    for (unsigned long i = 0; i < requests.GetCount(); ++i)
        kinds.push_back(requests.GetAt(i)->kind);
    return kinds;
}

// A plain function is preferred to the standard library's template for vectors, so comparisons in
// this file come here. Two lists are equal when they have the same length and the same GUIDs at
// the same positions.
bool operator==(const std::vector<GUID>& a, const std::vector<GUID>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!IsEqualGUID(a[i], b[i]))
            return false;
    }
    return true;
}

using JobParts = PartsTest;

}  // namespace

// Looks the codes up without an encoder, so the table is checked apart from the making of writers.
TEST(WriterTable, ContainerCodesChooseTheirWriterClass)
{
    struct Case {
        long code;
        const char* writer;  // null: no writer serves the code
    };
    // The codes are not one closed range: 105 lies between two served codes and has no writer, and
    // 106 has a class of its own instead of the one for 100 to 104. The refused values also cover
    // the neighbours 6, 17, 99 and 107, a large code and a negative one.
    const Case cases[] = {
        {0, "CFennorBEAviWriter"},    {4, "CFennorBEMp4Writer"},     {5, "CFennorBEMp4Writer"},
        {7, "CFennorBEMp4Writer"},    {1, "CFennorBEWmfWriter"},     {8, "CFennorBEWmfWriter"},
        {9, "CFennorBEWmfWriter"},    {10, "CFennorBEFlvWriter"},    {2, "CFennorBEMpegWriter"},
        {3, "CFennorBEMpegWriter"},   {11, "CFennorBEMpegWriter"},   {12, "CFennorBEMpegWriter"},
        {13, "CFennorBEMpegWriter"},  {14, "CFennorBEMpegWriter"},   {15, "CFennorBEMpegWriter"},
        {16, "CFennorBEMpegWriter"},  {100, "CFennorBEAudioWriter"}, {101, "CFennorBEAudioWriter"},
        {102, "CFennorBEAudioWriter"}, {103, "CFennorBEAudioWriter"}, {104, "CFennorBEAudioWriter"},
        {106, "CFennorBEAudioWriterFLAC"}, {105, nullptr}, {6, nullptr}, {17, nullptr}, {99, nullptr},
        {107, nullptr}, {255, nullptr}, {-1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const FennorBEWriterClass* writer = FindContainerWriter(c.code);
        if (!c.writer) {
            EXPECT_EQ(nullptr, writer);
            continue;
        }
        ASSERT_NE(nullptr, writer);
        EXPECT_STREQ(c.writer, writer->className);
    }
    // The preview writer is fetched by its own function, with no container code involved.
    EXPECT_STREQ("CZUVOBE1WriterPreview", PreviewWriterClass().className);
}

// Runs with the product's part factory instead of the recording parts, so the real writer classes
// are made and fail at their muxer.
TEST_F(JobParts, WritersWithoutTheirMuxerModuleAndWritersNotBuiltFailTheJob)
{
    // Without the sibling modules the writers cannot make their muxer: the job fails with the
    // loader's code and the module named by the file a user installs and its alias, in words that
    // fit the host's error record whole; the log line adds the module's friendly name.
    // 105 has no writer.
    struct Case {
        long code;
        const wchar_t* module;  // null: no writer in this build
        const wchar_t* friendly;
    };
    const Case cases[] = {
        {0, L"\"ZUVOAviWriterMS.ax\" (filter alias 02)", L"ZUVO AVI WriterMS"},
        {10, L"\"ZUVOFLVMuxer.ax\" (filter alias 2C)", L"FLV File format muxer"},
        {100, L"\"ZUVOAudioWriter.ax\" (filter alias 05)", L"TQ Audio Writer"},
        {104, L"\"ZUVOAudioWriter.ax\" (filter alias 05)", L"TQ Audio Writer"},
        {106, L"\"ZUVOTestRenderer.ax\" (filter alias 1B)", L"TQ Test Renderer"},
        {1, L"\"ZUVOAsfWriter.ax\" (filter alias 32)", L"ZUVO ASF format muxer/writer"},
        {2, L"\"ZUVOMpegMuxer.ax\" (filter alias 31)", L"ZUVO MPEG format muxer"},
        {4, L"\"ZUVOmp4Writer.ax\" (filter alias 18)", L"TQ Mp4 Writer"},
        {105, nullptr, nullptr},
    };
    // One encoder serves all the cases, so a failed CreateWriter has to leave it fit for the next
    // job.
    auto encoder = NewEncoder(0, DefaultBEPartFactory());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Without this, a line logged by an earlier case could satisfy the searches below; codes
        // 100 and 104 even expect the same text.
        m_errors.Clear();
        auto job = JobWithStreams();
        ASSERT_EQ(S_OK, FormatOf(*job)->eContainerFormat.SelectByValue(c.code));
        const HRESULT hr = encoder->CreateWriter(job.get());
        EXPECT_EQ(nullptr, encoder->GetWriter());
        // A failed writer leaves no stream requests behind either, so a source made later would
        // not be asked for streams that nobody takes.
        EXPECT_EQ(0u, encoder->GetStreamRequests().GetCount());
        if (c.module) {
            EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
            // The reason is built once and looked for in both log lines. The prefix of the host's
            // record takes 21 of the 79 characters and leaves 58. The longest reason here, the one
            // for code 106, has 57, so a longer module name or wording would soon break the limit
            // checked below.
            const std::wstring why = L"module " + std::wstring(c.module) + L" is missing";
            EXPECT_TRUE(m_errors.Has(REGDB_E_CLASSNOTREG, L"has no muxer: " + why)) << m_errors.Text();
            EXPECT_TRUE(m_errors.Has(REGDB_E_CLASSNOTREG, why + L" (\"" + c.friendly + L"\")")) << m_errors.Text();
            // The host's record holds 79 characters of "Can't create writer: " and the reason.
            EXPECT_LE(std::wstring(L"Can't create writer: ").size() + why.size(), 79u) << ::testing::PrintToString(why);
        } else {
            EXPECT_EQ(E_NOTIMPL, hr);
            EXPECT_TRUE(m_errors.Has(E_NOTIMPL, L"No writer for container format 105"));
        }
    }
    // The preview writer needs no module.
    auto preview = NewEncoder(1, DefaultBEPartFactory());
    auto job = JobWithStreams();
    // The encoder was made with the preview flag, and that decides the writer class whatever
    // container the job names, so the missing modules don't matter.
    EXPECT_EQ(S_OK, preview->CreateWriter(job.get()));
    ASSERT_NE(nullptr, preview->GetWriter());
    EXPECT_EQ(L"CZUVOBE1WriterPreview", std::wstring(preview->GetWriter()->GetName()));
}

// Pins the order of calls on a new writer: settings, chapters and metadata first, then one
// CreateStream for each of the three streams, then the output file, and Validate once everything
// is known.
TEST_F(JobParts, WriterIsBuiltInItsOrderWithOneRequestPerStreamItTakes)
{
    for (int preview : {0, 1}) {
        SCOPED_TRACE(preview);
        // The script is state shared with the recording parts: it sets their results and collects
        // their calls and the number of living objects. A fresh one keeps the first turn's calls
        // out of the second.
        Script() = PartScript();
        auto encoder = NewEncoder(preview);
        auto job = JobWithStreams();
        ASSERT_EQ(S_OK, encoder->CreateWriter(job.get()));
        ASSERT_NE(nullptr, encoder->GetWriter());
        EXPECT_EQ(encoder.get(), encoder->GetWriter()->GetParent());
        std::vector<std::string> expected = {"SetFileFormatSettings", "SetChapters", "SetMetadata", "CreateStream",
                                             "CreateStream", "CreateStream", "SetOutputFile", "Validate"};
        // Outside preview the encoder also asks the writer for the file name it will really use,
        // which lets it refuse a name that is the input. A preview run skips this call.
        if (!preview)
            expected.push_back("GetCurrentFileName");
        EXPECT_EQ(expected, Script().calls);
        EXPECT_EQ(L"C:\\zuvo-out\\clip.avi", Script().outputFile);
        EXPECT_EQ(0u, Script().outputMode);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_TRUE((std::vector<GUID>{MEDIATYPE_Video, MEDIATYPE_Audio, MEDIATYPE_ZUVOSubpictureStream} ==
                     RequestKinds(*encoder)));

        // A new writer replaces the one before, with requests of its own.
        ASSERT_EQ(S_OK, encoder->CreateWriter(job.get()));
        // One living writer after two calls shows that the first was destroyed. The requests are 3
        // and not 6, so the list was rebuilt and not extended.
        EXPECT_EQ(1, Script().writersAlive);
        EXPECT_EQ(3u, encoder->GetStreamRequests().GetCount());
    }
}

// Each case lets one step of the building fail and checks four things: the returned code, whether
// a writer remains, which requests exist, and what was logged.
TEST_F(JobParts, WriterFailuresLeaveNoWriterOrTheWriterBuiltSoFar)
{
    // Declared before the table because a case captures it by reference; it has to live as long as
    // the cases run.
    CFennorBECmAudioSettings audioOnVideo;
    // The returned code and the logged code are separate on purpose of the table: refused settings
    // return E_INVALIDARG while the log keeps the writer's own code. A null line means that no log
    // line is looked for.
    struct Case {
        const char* name;
        std::function<void(PartScript&, CFennorBEJobEntry&)> setup;
        HRESULT result;
        bool writerKept;
        std::vector<GUID> requests;
        HRESULT logged;  // the code of the error line
        const wchar_t* line;
    };
    // Results for CreateStream are used in call order: video, audio, subpicture; streams beyond
    // the list succeed. An error on video or audio ends the job with that code, on the subpicture
    // it drops that stream alone, and S_FALSE means the writer does not take the stream, without
    // an error. From the output file and validation steps, S_FALSE counts as a refusal. The case
    // with wrong video settings keeps the writer but has no requests.
    const Case cases[] = {
        {"no memory for the writer", [](PartScript& s, CFennorBEJobEntry&) { s.writerAllocationFails = true; },
         E_OUTOFMEMORY, false, {}, E_OUTOFMEMORY, L"Can't create the writer RecordingWriter"},
        {"writer constructor fails", [](PartScript& s, CFennorBEJobEntry&) { s.writerConstruct = E_UNEXPECTED; },
         E_UNEXPECTED, false, {}, E_UNEXPECTED, L"can't start"},
        {"settings refused", [](PartScript& s, CFennorBEJobEntry&) { s.setFileFormatSettings = E_FAIL; },
         E_INVALIDARG, false, {}, E_FAIL, L"refuses the job's settings"},
        {"chapters refused", [](PartScript& s, CFennorBEJobEntry&) { s.setChapters = E_OUTOFMEMORY; }, E_INVALIDARG,
         false, {}, E_OUTOFMEMORY, L"refuses the job's settings"},
        {"metadata refused", [](PartScript& s, CFennorBEJobEntry&) { s.setMetadata = E_FAIL; }, E_INVALIDARG, false,
         {}, E_FAIL, L"refuses the job's settings"},
        // A stream the writer cannot create fails the job instead of going missing from the file.
        {"video encoder stream fails", [](PartScript& s, CFennorBEJobEntry&) { s.createStream = {E_OUTOFMEMORY}; },
         E_OUTOFMEMORY, false, {}, E_OUTOFMEMORY, L"video destination stream 0"},
        {"audio encoder stream fails", [](PartScript& s, CFennorBEJobEntry&) { s.createStream = {S_OK, E_FAIL}; },
         E_FAIL, false, {}, E_FAIL, L"audio destination stream 0"},
        {"subpicture stream fails", [](PartScript& s, CFennorBEJobEntry&) { s.createStream = {S_OK, S_OK, E_FAIL}; },
         S_OK, true, {MEDIATYPE_Video, MEDIATYPE_Audio}, E_FAIL, L"Subpicture destination stream 0 is left out"},
        {"writer takes no video stream", [](PartScript& s, CFennorBEJobEntry&) { s.createStream = {S_FALSE}; }, S_OK,
         true, {MEDIATYPE_Audio, MEDIATYPE_ZUVOSubpictureStream}, S_OK, nullptr},
        {"stream request refused",
         [&](PartScript&, CFennorBEJobEntry& job) { job.GetVideoStream(0)->ocStreamSettings.SetObject(&audioOnVideo); },
         E_INVALIDARG, true, {}, E_INVALIDARG, L"Video stream settings of class CFennorBECmAudioSettings"},
        {"output file refused", [](PartScript& s, CFennorBEJobEntry&) { s.setOutputFile = S_FALSE; }, E_INVALIDARG,
         false, {}, S_FALSE, L"can't carry the job"},
        {"job refused", [](PartScript& s, CFennorBEJobEntry&) { s.validate = S_FALSE; }, E_INVALIDARG, false, {},
         S_FALSE, L"can't carry the job"},
        {"writer's name is the input",
         [](PartScript& s, CFennorBEJobEntry&) { s.currentFileName = L"C:\\zuvo-in\\MOVIE.avi"; }, E_INVALIDARG,
         false, {}, E_INVALIDARG, L"input file 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The encoder of the case before was destroyed at the end of its turn, with any writer it
        // kept, so resetting the counters here loses no living object.
        Script() = PartScript();
        m_errors.Clear();
        auto encoder = NewEncoder();
        auto job = JobWithStreams();
        // The set-up has to run after the script was reset and before CreateWriter; some cases
        // change the script, one changes the job.
        c.setup(Script(), *job);
        EXPECT_EQ(c.result, encoder->CreateWriter(job.get()));
        EXPECT_EQ(c.writerKept, encoder->GetWriter() != nullptr);
        // Counts the objects themselves: a refused writer has to be destroyed, not just forgotten
        // by the encoder.
        EXPECT_EQ(c.writerKept ? 1 : 0, Script().writersAlive);
        EXPECT_TRUE(c.requests == RequestKinds(*encoder));
        if (c.line) {
            EXPECT_TRUE(m_errors.Has(c.logged, c.line));
        }
    }
}

// These jobs fail on their own data. No call is recorded, so the checks come ahead of the making
// of a writer, which could otherwise touch the output file.
TEST_F(JobParts, JobsWithoutWhatAWriterNeedsAreRefusedBeforeOneIsMade)
{
    CFennorBECmVideoSettings notFileFormat;
    struct Case {
        const char* name;
        std::function<void(CFennorBEJobEntry&)> change;
        HRESULT result;
    };
    // Missing format settings give E_POINTER, unusable ones E_INVALIDARG. The output that is the
    // input is spelled with an extra dot folder, so a plain comparison of the two strings would
    // miss it.
    const Case cases[] = {
        {"output name of one character", [](CFennorBEJobEntry& job) { job.m_sFileName = L"x"; }, E_INVALIDARG},
        {"no output name", [](CFennorBEJobEntry& job) { job.m_sFileName.clear(); }, E_INVALIDARG},
        {"no file format settings", [](CFennorBEJobEntry& job) { job.m_FormatSettings.Clear(); }, E_POINTER},
        {"settings of another class", [&](CFennorBEJobEntry& job) { job.m_FormatSettings.SetObject(&notFileFormat); },
         E_INVALIDARG},
        {"no container chosen",
         [](CFennorBEJobEntry& job) {
             // Both the user's choice and the default index are set, so that the default can't
             // step in for the invalid choice.
             FormatOf(job)->eContainerFormat.dwUserChoice = 99;
             FormatOf(job)->eContainerFormat.dwDefPropIndex = 99;
         },
         E_INVALIDARG},
        {"output is the input", [](CFennorBEJobEntry& job) { job.m_sFileName = L"C:\\zuvo-in\\.\\movie.avi"; },
         E_INVALIDARG},
        {"extension with a separator", [](CFennorBEJobEntry& job) { FormatOf(job)->sFileExt.value = "a\\b"; },
         E_INVALIDARG},
        {"extension going up", [](CFennorBEJobEntry& job) { FormatOf(job)->sFileExt.value = ".."; }, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto encoder = NewEncoder();
        auto job = JobWithStreams();
        c.change(*job);
        EXPECT_EQ(c.result, encoder->CreateWriter(job.get()));
        EXPECT_EQ(nullptr, encoder->GetWriter());
        // The script is not reset between the cases, so the list stays empty just as long as no
        // case so far has reached a writer.
        EXPECT_TRUE(Script().calls.empty());
    }
    auto encoder = NewEncoder();
    EXPECT_EQ(E_POINTER, encoder->CreateWriter(nullptr));
}

// An extension is plain when it is empty or a simple name with at most one dot in front. A lone
// dot, a second dot anywhere, path and drive separators, wildcards, other characters barred from
// Windows file names and control characters are refused; letters outside ASCII are fine.
TEST(OutputName, PlainExtensionsOnly)
{
    struct Case {
        const wchar_t* extension;
        bool plain;
    };
    const Case cases[] = {
        {L"", true},        {L"mp4", true},      {L".mp4", true},     {L"3g2", true},      {L"MP4", true},
        {L"mp\u00e4", true}, {L".", false},       {L"..", false},      {L"../x", false},    {L"..\\x", false},
        {L"a\\b", false},   {L"a/b", false},     {L"c:", false},      {L"m*4", false},     {L"m?4", false},
        {L"a\"b", false},   {L"a<b", false},     {L"a>b", false},     {L"a|b", false},     {L"tar.gz", false},
        {L"a\tb", false},   {L".mp4.", false},
    };
    for (const Case& c : cases) {
        // PrintToString writes characters such as the tab in escaped form, which keeps the trace
        // readable.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.extension)));
        EXPECT_EQ(c.plain, IsPlainFileExtension(c.extension));
    }
}

// Checks spellings that can be settled from the names alone, and then two names of one existing
// file, which cannot.
TEST(OutputName, SameFileWhateverTheSpelling)
{
    wchar_t folder[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    // The process ID in the name keeps test runs that go on at the same time from using each
    // other's file.
    const std::wstring base = std::wstring(folder) + L"zuvo_same_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring file = base + L".avi";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    // The file was opened with share mode 0, so as long as this handle is open, others can't open
    // the file to read or write it.
    CloseHandle(handle);
    struct Case {
        std::wstring first, second;
        bool same;
    };
    // Letter case, slash direction and dot folders don't matter, while the drive and the extension
    // do. Two empty names are not the same file. The last row puts a dot between the temporary
    // folder, which ends in a backslash, and the part of the name from its last backslash on,
    // giving folder\.\name.
    const Case cases[] = {
        {L"C:\\a\\b.avi", L"C:\\a\\b.avi", true},
        {L"C:\\a\\b.avi", L"c:\\A\\B.AVI", true},
        {L"C:\\a\\b.avi", L"C:\\a\\x\\..\\b.avi", true},
        {L"C:\\a\\b.avi", L"C:/a/./b.avi", true},
        {L"C:\\a\\b.avi", L"C:\\a\\b.mpg", false},
        {L"C:\\a\\b.avi", L"D:\\a\\b.avi", false},
        {L"", L"", false},
        {file, std::wstring(folder) + L"." + file.substr(file.find_last_of(L'\\')), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.second));
        EXPECT_EQ(c.same, IsSameFile(c.first, c.second));
    }
    // Another name of the same file.
    const std::wstring link = base + L"-link.avi";
    // A hard link is a second directory entry for the same file, so the names differ in every
    // normalised form and the file itself has to be compared. Some file systems have no hard
    // links; the check is then skipped.
    if (CreateHardLinkW(link.c_str(), file.c_str(), nullptr)) {
        EXPECT_TRUE(IsSameFile(file, link));
        DeleteFileW(link.c_str());
    }
    DeleteFileW(file.c_str());
}

// Runs through the life of a source: opened for the first pass, restarted for the second, replaced
// on passes 0 and 1, chosen by the input's kind, and dropped when a later one can't be made.
TEST_F(JobParts, SourcesFollowTheInputKindAndAreKeptForTheSecondPass)
{
    auto encoder = NewEncoder();
    auto job = JobWithStreams();
    // The writer comes first because its streams make the requests that the source is given: the
    // three counted below are its video, audio and subpicture stream.
    ASSERT_EQ(S_OK, encoder->CreateWriter(job.get()));
    // This is the job's own input, not a copy, so the values set here and the kinds set further
    // down act on the job itself.
    CFennorBEOneFileSource* file = job->GetSource(0);
    file->m_guidFileSource = kFileSource;
    file->m_guidSourceSplitter = kSplitter;
    file->m_guidSourceSplitter2 = kSplitter2;
    file->lTitle = 2;
    file->lChapter = 5;

    ASSERT_EQ(S_OK, encoder->CreateSourceForFile(file, 1));
    // The cast reaches the recording class of the test parts, which shows what the encoder handed
    // over when it made and opened the source.
    auto* first = dynamic_cast<RecordingSource*>(encoder->GetSource());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(std::wstring(L"media file source"), first->GetName());
    EXPECT_EQ(encoder.get(), first->GetParent());
    // The source works with the encoder's own decoders object, as the pointers are the same.
    EXPECT_EQ(encoder->GetDecoders(), first->Decoders());
    EXPECT_EQ(L"C:\\zuvo-in\\movie.avi", first->GetPath());
    EXPECT_EQ(1, first->GetMode());
    EXPECT_EQ(2, first->Title());
    EXPECT_EQ(5, first->Chapter());
    EXPECT_EQ(3u, first->RequestCount());
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, first->FileType()));
    EXPECT_TRUE(IsEqualGUID(kFileSource, first->FileSource()));
    EXPECT_TRUE(IsEqualGUID(kSplitter, first->Splitter()));
    EXPECT_TRUE(IsEqualGUID(kSplitter2, first->Splitter2()));

    // The second pass of the same input goes on with the source of the first.
    Script().calls.clear();
    EXPECT_EQ(S_OK, encoder->CreateSourceForFile(file, 2));
    EXPECT_EQ(first, encoder->GetSource());
    // Restart is the one call recorded: the source is neither made nor opened again.
    EXPECT_EQ(std::vector<std::string>{"Restart"}, Script().calls);
    // A failed restart passes its code on and keeps the source, unlike a failed open, which leaves
    // the encoder without one.
    Script().restart = E_FAIL;
    EXPECT_EQ(E_FAIL, encoder->CreateSourceForFile(file, 2));
    EXPECT_EQ(first, encoder->GetSource());

    // Passes 0 and 1 open the input afresh.
    for (long pass : {0L, 1L}) {
        SCOPED_TRACE(pass);
        // The number is taken before the call, since the old source is destroyed by it. A
        // difference of 1 means that exactly one new source was made.
        const int serial = dynamic_cast<RecordingSource*>(encoder->GetSource())->Serial();
        // The script still makes Restart fail, so S_OK also shows that these passes don't try to
        // restart the old source.
        EXPECT_EQ(S_OK, encoder->CreateSourceForFile(file, pass));
        auto* fresh = dynamic_cast<RecordingSource*>(encoder->GetSource());
        ASSERT_NE(nullptr, fresh);
        EXPECT_EQ(serial + 1, fresh->Serial());
        EXPECT_EQ(1, Script().sourcesAlive);
    }

    // A second pass of another input has nothing to go on with.
    CFennorBEOneFileSource other;
    other.sFileName = L"C:\\zuvo-in\\other.avi";
    EXPECT_EQ(E_INVALIDARG, encoder->CreateSourceForFile(&other, 2));

    // The kinds.
    struct Kind {
        GUID type;
        const wchar_t* source;  // null: refused
    };
    // An ID that is no special kind falls to the media file source. The refused kind comes last,
    // when a source from the turn before still exists, so the null checked below shows that the
    // old one was let go.
    for (const Kind& kind : {Kind{ZUVO_SOURCE_KIND_DVD, L"DVD source"}, Kind{ZUVO_SOURCE_KIND_AUDIOCD, L"audio CD source"},
                             Kind{kSplitter, L"media file source"}, Kind{ZUVO_SOURCE_KIND_MVR, nullptr}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(kind.source ? kind.source : L"none")));
        file->SetFileType(kind.type);
        const HRESULT hr = encoder->CreateSourceForFile(file, 0);
        if (!kind.source) {
            EXPECT_EQ(E_INVALIDARG, hr);
            EXPECT_EQ(nullptr, encoder->GetSource());
            continue;
        }
        EXPECT_EQ(S_OK, hr);
        ASSERT_NE(nullptr, encoder->GetSource());
        EXPECT_EQ(std::wstring(kind.source), encoder->GetSource()->GetName());
    }

    // No input file: no source.
    EXPECT_EQ(S_OK, encoder->CreateMediaFileSource(file, 0, 0));
    // The call with a null input also drops the source made one line before.
    EXPECT_EQ(E_POINTER, encoder->CreateDVDSource(nullptr, 0, 0));
    EXPECT_EQ(nullptr, encoder->GetSource());
}

// Whether the source can't be allocated, fails in its constructor or can't open its input, the
// code comes through unchanged and the object is gone.
TEST_F(JobParts, SourceFailuresLeaveNoSource)
{
    struct Case {
        const char* name;
        std::function<void(PartScript&)> setup;
        HRESULT result;
    };
    const Case cases[] = {
        {"no memory", [](PartScript& s) { s.sourceAllocationFails = true; }, E_OUTOFMEMORY},
        {"constructor fails", [](PartScript& s) { s.sourceConstruct = E_UNEXPECTED; }, E_UNEXPECTED},
        {"open fails", [](PartScript& s) { s.open = VFW_E_CANNOT_CONNECT; }, VFW_E_CANNOT_CONNECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script() = PartScript();
        auto encoder = NewEncoder();
        // This job has no streams and no writer was made, so a source can be created before there
        // are stream requests.
        auto job = MakeJob(L"C:\\zuvo-in\\movie.avi");
        c.setup(Script());
        EXPECT_EQ(c.result, encoder->CreateMediaFileSource(job->GetSource(0), 0, 0));
        EXPECT_EQ(nullptr, encoder->GetSource());
        // In the open case an object did exist; the count of 0 shows that it was destroyed.
        EXPECT_EQ(0, Script().sourcesAlive);
    }
    // The product's sources refuse an input without filters to open it with, and are not kept.
    auto encoder = NewEncoder(0, DefaultBEPartFactory());
    auto job = MakeJob(L"C:\\zuvo-in\\movie.avi");
    EXPECT_EQ(E_INVALIDARG, encoder->CreateMediaFileSource(job->GetSource(0), 0, 0));
    EXPECT_EQ(E_INVALIDARG, encoder->CreateDVDSource(job->GetSource(0), 0, 0));
    EXPECT_EQ(E_INVALIDARG, encoder->CreateAudioCDSource(job->GetSource(0), 0, 0));
    EXPECT_EQ(nullptr, encoder->GetSource());
    // The log names the class of each source, so the three failures can be told apart although
    // they share one code.
    EXPECT_TRUE(m_errors.Has(E_INVALIDARG, L"The source CZUVOBE1SourceMediaFile can't open its input"));
    EXPECT_TRUE(m_errors.Has(E_INVALIDARG, L"The source CZUVOBE1SourceDVD can't open its input"));
    EXPECT_TRUE(m_errors.Has(E_INVALIDARG, L"The source CZUVOBE1SourceAudioCD can't open its input"));
}

// ConnectSegment needs a source, a writer and an input, each checked before a processor is made.
// The second half goes through the processor's failures and the release of all parts.
TEST_F(JobParts, ProcessorAndSegmentConnection)
{
    auto encoder = NewEncoder();
    auto job = JobWithStreams();
    CFennorBEOneFileSource* file = job->GetSource(0);
    EXPECT_EQ(E_POINTER, encoder->ConnectSegment(job.get(), file, 0));  // no source, no writer
    ASSERT_EQ(S_OK, encoder->CreateMediaFileSource(file, 0, 0));
    EXPECT_EQ(E_POINTER, encoder->ConnectSegment(job.get(), file, 0));  // no writer
    ASSERT_EQ(S_OK, encoder->CreateWriter(job.get()));
    EXPECT_EQ(E_POINTER, encoder->ConnectSegment(job.get(), nullptr, 0));

    // The recording source hands on no stream: the processor is made and refuses to build.
    Script().calls.clear();
    EXPECT_EQ(E_INVALIDARG, encoder->ConnectSegment(job.get(), file, 0));
    // The processor stays with the encoder although its build was refused. A processor pointer
    // that is not null is therefore no sign of a finished connection.
    ASSERT_NE(nullptr, encoder->GetProcessor());
    EXPECT_EQ(std::wstring(L"CFennorBEProcessor"), encoder->GetProcessor()->GetName());
    EXPECT_EQ(encoder.get(), encoder->GetProcessor()->GetParent());
    EXPECT_TRUE(Script().calls.empty());  // the writer is not connected
    EXPECT_TRUE(m_errors.Has(E_INVALIDARG, L"Can't copy the source's connection"));

    // No memory for a processor is E_OUTOFMEMORY, not a crash.
    Script().processorAllocationFails = true;
    EXPECT_EQ(E_OUTOFMEMORY, encoder->CreateProcessor(job.get(), file, encoder->GetSource()->GetConnection(), 0));
    // The processor left from the step before is gone too: a new attempt drops the old one even if
    // nothing takes its place.
    EXPECT_EQ(nullptr, encoder->GetProcessor());
    EXPECT_TRUE(m_errors.Has(E_OUTOFMEMORY, L"Can't create the video processor"));
    // The allocation failure has to be switched off first, or the constructor's code set next
    // would not be reached.
    Script().processorAllocationFails = false;
    Script().processorConstruct = E_UNEXPECTED;
    EXPECT_EQ(E_UNEXPECTED, encoder->CreateProcessor(job.get(), file, encoder->GetSource()->GetConnection(), 0));
    EXPECT_EQ(nullptr, encoder->GetProcessor());

    // ResetRun lets every part go.
    Script().processorConstruct = S_OK;
    // Makes a processor again, whose build is refused as before but which is kept, so that
    // ResetRun has a writer, a source and a processor to release.
    EXPECT_EQ(E_INVALIDARG, encoder->CreateProcessor(job.get(), file, encoder->GetSource()->GetConnection(), 0));
    EXPECT_EQ(S_OK, encoder->ResetRun());
    EXPECT_EQ(nullptr, encoder->GetWriter());
    EXPECT_EQ(nullptr, encoder->GetSource());
    EXPECT_EQ(nullptr, encoder->GetProcessor());
    EXPECT_EQ(0u, encoder->GetStreamRequests().GetCount());
    // The counters show that the parts were destroyed while the encoder itself lives on; null
    // pointers alone would also fit parts that were forgotten.
    EXPECT_EQ(0, Script().writersAlive);
    EXPECT_EQ(0, Script().sourcesAlive);
}
