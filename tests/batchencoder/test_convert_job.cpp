// The ConvertJob sample as a person runs it: job documents on its command line, the stand-ins'
// folder as its modules folder, a child process with a time-out; its printed lines, its exit
// code and the files it writes.
#include "ConversionTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>

#include "ChildProcess.h"
#include "StandInCalls.h"
#include "base/PSDOMXML.h"
#include "base/ScopedHandle.h"

using namespace convtest;

namespace {

class ConvertJobSample : public ConversionTest {
protected:
    // A job document of the job in the outputs folder.
    std::wstring JobFile(const CFennorBEJobEntry& job, const wchar_t* name)
    {
        std::string text;
        EXPECT_EQ(S_OK, SaveObjectToXmlText(text, &job));
        return m_outputs.Write(name, text);
    }

    // Runs ConvertJob with the arguments; its exit code, its output in lines.
    DWORD Run(const std::wstring& arguments, std::vector<std::string>* lines)
    {
        return RunProgramForLines(L"\"" ZUVO_CONVERTJOB L"\" " + arguments, lines, 60000);
    }

    static std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }
    std::wstring Modules() const { return L" --modules " + Quoted(SiblingFolder()); }
};

// A progress line: job, pass, percent and, where a size is known, the size in MB.
const std::regex kProgressLine(R"(job (\d+) pass (1/1|1/2|2/2) (\d+\.\d)%( (\d+\.\d) MB)?)");

// Every line is a progress, error, hint or done line; the progress lines' jobs in the order given.
void ExpectReportLines(const std::vector<std::string>& lines, const std::string& done)
{
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(done, lines.back());
    int lastJob = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch match;
        if (std::regex_match(lines[i], match, kProgressLine)) {
            const int job = std::stoi(match[1]);
            EXPECT_GE(job, lastJob) << lines[i];
            lastJob = job;
            EXPECT_LE(std::stod(match[3]), 100.0) << lines[i];
        } else {
            EXPECT_TRUE(lines[i].rfind("error: ", 0) == 0 || lines[i].rfind("hint: ", 0) == 0) << lines[i];
        }
    }
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0;
}

}  // namespace

TEST_F(ConvertJobSample, ConvertsAnAviToAnAviAndItsAudioToAWaveFile)
{
    const std::wstring avi = Output(L"sample.avi");
    const std::wstring wave = Output(L"sample.wav");
    const std::wstring aviJob =
        JobFile(*ConversionJob(Input(), avi, FennorBEContainer::AVI, Video::Direct, Audio::Pcm), L"to-avi.xml");
    const std::wstring waveJob =
        JobFile(*ConversionJob(Input(), wave, FennorBEContainer::AudioWave, Video::None, Audio::Pcm), L"to-wave.xml");
    std::vector<std::string> lines;
    ASSERT_EQ(0u, Run(Quoted(aviJob) + L" " + Quoted(waveJob) + Modules(), &lines)) << ::testing::PrintToString(lines);
    ExpectReportLines(lines, "done 0x00000000");

    const AviReadBack read = ReadAvi(avi);
    EXPECT_NEAR(2 * kSecond, read.videoDuration, 400000);
    EXPECT_EQ(m_spec.frames, read.frames);
    EXPECT_EQ(static_cast<long long>(SourcePcm(m_spec).size()), read.audioBytes);
    WaveFile file;
    ASSERT_TRUE(ParseWave(ReadFileBytes(wave), &file));
    EXPECT_TRUE(file.data == SourcePcm(m_spec));
}

TEST_F(ConvertJobSample, ConvertsASegment)
{
    const std::wstring avi = Output(L"segment.avi");
    const std::wstring job = JobFile(
        *ConversionJob(Input(), avi, FennorBEContainer::AVI, Video::Direct, Audio::Direct, 5 * kSecond / 10, 15 * kSecond / 10),
        L"segment.xml");
    std::vector<std::string> lines;
    ASSERT_EQ(0u, Run(Quoted(job) + Modules(), &lines)) << ::testing::PrintToString(lines);
    ExpectReportLines(lines, "done 0x00000000");
    const AviReadBack read = ReadAvi(avi);
    EXPECT_NEAR(kSecond, read.videoDuration, 400000);
    EXPECT_NEAR(25, read.frames, 1);
}

TEST_F(ConvertJobSample, AMissingMuxerModuleFailsTheJobNamingItAndTheModulesOption)
{
    // Without the modules folder the loader finds no AVI writer: the job fails at once and
    // leaves no file behind. The code has no text (not even the code again), and a hint names
    // the option that tells the loader where to look.
    const std::wstring avi = Output(L"nothing.avi");
    const std::wstring job =
        JobFile(*ConversionJob(Input(), avi, FennorBEContainer::AVI, Video::Direct, Audio::Direct), L"nothing.xml");
    std::vector<std::string> lines;
    EXPECT_EQ(1u, Run(Quoted(job), &lines));
    ASSERT_EQ(3u, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_TRUE(StartsWith(lines[0], "error: Can't create writer: module \"ZUVOAviWriterMS.ax\" (filter alias 02) "
                                     "is missing (0x80040154")) << lines[0];
    const std::string tail = " (0x80040154) " + Narrow(avi);
    EXPECT_EQ(tail, lines[0].substr(lines[0].size() - std::min(lines[0].size(), tail.size()))) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "hint: ")) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find("--modules FOLDER")) << lines[1];
    EXPECT_EQ("done 0x80040154", lines[2]);
    EXPECT_FALSE(Exists(avi));
}

TEST_F(ConvertJobSample, QueuesEveryJobItCanAndSaysWhatIsWrongWithEachOther)
{
    // One bad job file between two good ones: a line names the bad one and says what is wrong
    // with it; the good ones still convert, and the exit code tells that not all did.
    const std::wstring missingInput = Output(L"no-such-input.avi");
    const std::wstring noFolder = Output(L"no-such-folder");
    const std::wstring folder = Output(L"folder.xml");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    struct Case {
        const char* name;
        std::wstring file;
        std::string reason;
    };
    const Case cases[] = {
        {"a job file that is not there", Output(L"no-such-job.xml"), "the job file is missing (0x80070002"},
        {"a job whose input file is not there",
         JobFile(*ConversionJob(missingInput, Output(L"x.avi"), FennorBEContainer::AVI, Video::Direct, Audio::Direct),
                 L"no-input.xml"),
         "its input file " + Narrow(missingInput) + " is missing (0x80070002"},
        {"a document of another class",
         m_outputs.Write(L"segment.xml", "<CFennorBESourceSegment rtStart=\"0\" />"),
         "the job file is not a job document: its root element is <CFennorBESourceSegment>, not <CFennorBEJobEntry>"},
        {"a file that is not XML", m_outputs.Write(L"notes.xml", "converts clip.avi"),
         "the job file holds no XML element"},
        {"a job document cut short", m_outputs.Write(L"cut.xml", "<CFennorBEJobEntry m_sFileName=\"C:\\x.avi\"><m_Fo"),
         "the job file is not well-formed XML ("},
        {"an empty file", m_outputs.Write(L"empty.xml", ""), "the job file is empty"},
        {"a job file that is a folder", folder, "the job file is a folder"},
        {"a job whose output folder is not there",
         JobFile(*ConversionJob(Input(), noFolder + L"\\x.avi", FennorBEContainer::AVI, Video::Direct, Audio::Direct),
                 L"no-folder.xml"),
         "its output folder " + Narrow(noFolder) + " does not exist"},
    };
    const std::wstring avi = Output(L"good.avi");
    const std::wstring wave = Output(L"good.wav");
    const std::wstring aviJob =
        JobFile(*ConversionJob(Input(), avi, FennorBEContainer::AVI, Video::Direct, Audio::Pcm), L"good-avi.xml");
    const std::wstring waveJob =
        JobFile(*ConversionJob(Input(), wave, FennorBEContainer::AudioWave, Video::None, Audio::Pcm), L"good-wave.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(avi.c_str());
        DeleteFileW(wave.c_str());
        std::vector<std::string> lines;
        EXPECT_EQ(1u, Run(Quoted(aviJob) + L" " + Quoted(c.file) + L" " + Quoted(waveJob) + Modules(), &lines));
        ASSERT_FALSE(lines.empty());
        const std::string refused = "job " + Narrow(c.file) + " not queued: ";
        EXPECT_TRUE(StartsWith(lines[0], refused + c.reason)) << lines[0];
        // Nothing else is refused or fails; the two good jobs are converted.
        ExpectReportLines(std::vector<std::string>(lines.begin() + 1, lines.end()), "done 0x00000000");
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_FALSE(StartsWith(lines[i], "error: ")) << lines[i];
        EXPECT_EQ(m_spec.frames, ReadAvi(avi).frames);
        WaveFile file;
        EXPECT_TRUE(ParseWave(ReadFileBytes(wave), &file));
    }
}

namespace {

// A file of the size whose content starts with head: the rest is zero bytes, which the file
// system keeps sparse (no disk is used), or, repeating, written out.
std::wstring LargeFile(const std::wstring& path, const std::string& head, LONGLONG size, bool repeat)
{
    CScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file);
    if (!file)
        return path;
    DWORD written = 0;
    if (repeat) {
        std::string block;
        while (block.size() + head.size() <= 1024 * 1024)
            block += head;
        for (LONGLONG left = size; left > 0; left -= written) {
            const DWORD part = left < static_cast<LONGLONG>(block.size()) ? static_cast<DWORD>(left)
                                                                           : static_cast<DWORD>(block.size());
            if (!WriteFile(file.Get(), block.data(), part, &written, nullptr) || written == 0) {
                ADD_FAILURE() << "cannot write " << Narrow(path);
                break;
            }
        }
    } else {
        EXPECT_TRUE(WriteFile(file.Get(), head.data(), static_cast<DWORD>(head.size()), &written, nullptr));
        LARGE_INTEGER end{};
        end.QuadPart = size;
        EXPECT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN));
        EXPECT_TRUE(SetEndOfFile(file.Get()));
    }
    return path;
}

}  // namespace

TEST_F(ConvertJobSample, ALargeFileThatIsNoJobDocumentIsRefusedAndTheJobsAfterItConvert)
{
    // A movie given by mistake (1.5 GB, its header and then zero bytes) and text files of more
    // than 1 GB: none is read whole to say why it is no job document (a string of any of these
    // sizes is more than a 32-bit process can make), and text too large to look at says so.
    struct Case {
        const char* name;
        const wchar_t* file;
        std::string head;
        LONGLONG size;
        bool repeat;
        const char* reason;
    };
    const std::string riff("RIFF\x10\x20\x30\x40" "AVI LIST", 16);
    const Case cases[] = {
        {"a large movie", L"movie.avi", riff, 1536LL * 1024 * 1024, false, "the job file holds no XML element"},
        {"a large text file", L"notes.txt", "converts clip.avi to clip.wav, then the next one\r\n",
         1100LL * 1024 * 1024, true, "the job file holds no XML element"},
        {"a large file of markup", L"rows.xml", "<row>clip.avi</row>\r\n", 1100LL * 1024 * 1024, true,
         "the job file's text is too large to read (0x8007000e"},
    };
    const std::wstring wave = Output(L"after.wav");
    const std::wstring waveJob =
        JobFile(*ConversionJob(Input(), wave, FennorBEContainer::AudioWave, Video::None, Audio::Pcm), L"after.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(wave.c_str());
        const std::wstring large = LargeFile(Output(c.file), c.head, c.size, c.repeat);
        ASSERT_EQ(c.size, static_cast<LONGLONG>(TempFolder::SizeOf(large)));
        std::vector<std::string> lines;
        EXPECT_EQ(1u, Run(Quoted(large) + L" " + Quoted(waveJob) + Modules(), &lines));
        DeleteFileW(large.c_str());
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(StartsWith(lines[0], "job " + Narrow(large) + " not queued: " + c.reason)) << lines[0];
        ExpectReportLines(std::vector<std::string>(lines.begin() + 1, lines.end()), "done 0x00000000");
        WaveFile file;
        EXPECT_TRUE(ParseWave(ReadFileBytes(wave), &file) && file.data == SourcePcm(m_spec)) << "the good job converts";
    }
}

TEST_F(ConvertJobSample, RefusesWhatItCannotRun)
{
    struct Case {
        const char* name;
        std::wstring arguments;
        DWORD code;
        const char* firstLine;
    };
    const std::wstring missing = Output(L"no-such-job.xml");
    const std::wstring notAJob = m_outputs.Write(L"not-a-job.xml", "<CFennorBESourceSegment rtStart=\"0\" />");
    const Case cases[] = {
        {"no job file", L"", 2, "usage: ConvertJob JOBFILE... [--modules FOLDER]..."},
        {"a folder without its option's value", Quoted(missing) + L" --modules", 2, "usage: "},
        {"an unknown option", L"--fast " + Quoted(missing), 2, "usage: "},
        {"a job file that is not there", Quoted(missing), 1, "job "},
        {"a document of another class", Quoted(notAJob), 1, "job "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        EXPECT_EQ(c.code, Run(c.arguments, &lines));
        ASSERT_EQ(1u, lines.size()) << ::testing::PrintToString(lines);
        EXPECT_EQ(0u, lines[0].rfind(c.firstLine, 0)) << lines[0];
    }
}

TEST_F(ConvertJobSample, TheSampleJobDocumentsConvert)
{
    // The job documents the README runs, on this test's input and outputs.
    std::wstring arguments;
    for (const wchar_t* name : {L"clip-to-avi.xml", L"clip-to-wave.xml"}) {
        CFennorBEJobEntry job;
        ASSERT_EQ(S_OK, LoadJobEntry(&job, (std::wstring(ZUVO_SAMPLE_JOBS) + L"\\" + name).c_str())) << Narrow(name);
        ASSERT_EQ(1u, job.GetSourceCount());
        job.GetSource(0)->sFileName = Input();
        const std::wstring given = job.m_sFileName;
        job.m_sFileName = Output(given.substr(given.find_last_of(L'\\') + 1).c_str());
        arguments += Quoted(JobFile(job, name)) + L" ";
    }
    std::vector<std::string> lines;
    ASSERT_EQ(0u, Run(arguments + Modules(), &lines)) << ::testing::PrintToString(lines);
    ExpectReportLines(lines, "done 0x00000000");
    EXPECT_EQ(m_spec.frames, ReadAvi(Output(L"clip-converted.avi")).frames);
    WaveFile file;
    ASSERT_TRUE(ParseWave(ReadFileBytes(Output(L"clip.wav")), &file));
    EXPECT_TRUE(file.data == SourcePcm(m_spec));
}

namespace {

// The text without the whitespace between its elements.
std::string WithoutWhitespaceBetweenElements(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"(>\s+<)"), "><");
}

// One element a line, indented by its depth (the attribute values hold no "<" or ">").
std::string Indented(const std::string& compact)
{
    std::string indented;
    int depth = 0;
    for (size_t at = 0; at < compact.size();) {
        const size_t end = compact.find('>', at) + 1;
        const std::string tag = compact.substr(at, end - at);
        if (tag.rfind("</", 0) == 0)
            --depth;
        indented += std::string(2 * static_cast<size_t>(std::max(depth, 0)), ' ') + tag + "\n";
        if (tag.rfind("</", 0) != 0 && tag.compare(tag.size() - 2, 2, "/>") != 0)
            ++depth;
        at = end;
    }
    return indented;
}

}  // namespace

TEST_F(ConvertJobSample, TheLoaderReadsJobDocumentsIndentedForReading)
{
    // Whitespace between elements is nothing to the loader: an indented document loads as the
    // one line the persistence writes of it. The sample documents are kept indented so.
    struct Case {
        std::string name;
        std::wstring source;  // a file's path, or the document's text
        std::string text;
    };
    std::vector<Case> cases;
    for (const wchar_t* name : {L"clip-to-avi.xml", L"clip-to-wave.xml"}) {
        const std::wstring path = std::wstring(ZUVO_SAMPLE_JOBS) + L"\\" + name;
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        cases.push_back({Narrow(name), path, std::string(bytes.begin(), bytes.end())});
    }
    std::string built;
    ASSERT_EQ(S_OK, SaveObjectToXmlText(
                        built, ConversionJob(Input(), Output(L"x.avi"), FennorBEContainer::AVI, Video::Mpeg4, Audio::Pcm)
                                   .get()));
    const std::string indented = Indented(built);
    cases.push_back({"a job built here, indented", std::wstring(indented.begin(), indented.end()), indented});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(std::string::npos, c.text.find(">\n  <")) << "not indented";
        CFennorBEJobEntry job;
        ASSERT_EQ(S_OK, LoadJobEntry(&job, c.source.c_str()));
        std::string saved;
        ASSERT_EQ(S_OK, SaveObjectToXmlText(saved, &job));
        std::string expected = WithoutWhitespaceBetweenElements(c.text);
        while (!expected.empty() && std::isspace(static_cast<unsigned char>(expected.back())))
            expected.pop_back();
        EXPECT_EQ(expected, saved);
    }
}

namespace {

// An environment variable of this process (and so of the programs it starts) while it lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : m_name(name)
    {
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedEnvironment() { SetEnvironmentVariableW(m_name, nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const wchar_t* m_name;
};

}  // namespace

TEST_F(ConvertJobSample, ATwoPassJobRunsBothPassesThroughTheMpeg4Encoder)
{
    const std::wstring avi = Output(L"two-pass.avi");
    auto job = ConversionJob(Input(), avi, FennorBEContainer::AVI, Video::Mpeg4, Audio::Pcm);
    betest::FormatOf(*job)->bTwoPassEncoding.value = true;
    const std::wstring jobFile = JobFile(*job, L"two-pass.xml");
    const std::wstring log = Output(L"calls.log");
    // The encoder takes 30 ms a frame, so that each pass lasts beyond a progress report.
    ScopedEnvironment delay(L"ZUVO_STANDIN_FRAME_DELAY_MS", L"30");
    ScopedEnvironment calls(L"ZUVO_STANDIN_CALL_LOG", log);
    std::vector<std::string> lines;
    ASSERT_EQ(0u, Run(Quoted(jobFile) + Modules(), &lines)) << ::testing::PrintToString(lines);
    ExpectReportLines(lines, "done 0x00000000");

    // Pass 1 reports, then pass 2: the first half of the job, then the second.
    const std::regex progress(R"(job 0 pass ([12])/2 (\d+\.\d)%.*)");
    std::vector<int> passes;
    for (const std::string& line : lines) {
        std::smatch match;
        if (!std::regex_match(line, match, progress))
            continue;
        const int pass = std::stoi(match[1]);
        const double percent = std::stod(match[2]);
        if (pass == 1)
            EXPECT_LE(percent, 50.0) << line;
        else
            EXPECT_GE(percent, 50.0) << line;
        if (passes.empty() || passes.back() != pass)
            passes.push_back(pass);
    }
    EXPECT_EQ((std::vector<int>{1, 2}), passes) << ::testing::PrintToString(lines);

    // The encoder ran twice: first into the test renderer without the muxer, then into the muxer.
    const std::vector<StandInCall> encoder = StandInCalls::FromFile(log, "ZUVOMpeg4Codec.ax");
    std::vector<std::string> runs;
    std::string written;
    std::string read;
    for (const StandInCall& call : encoder) {
        if (call.operation == "Run")
            runs.push_back(call.arguments.at(0));
        if (call.operation == "StatisticsWritten")
            written = call.arguments.at(0);
        if (call.operation == "StatisticsRead")
            read = call.arguments.at(0) + " " + call.arguments.at(1);
    }
    std::string everything;
    for (const char* module : {"ZUVOMpeg4Codec.ax", "ZUVOAviWriterMS.ax", "ZUVOTestRenderer.ax"})
        for (const StandInCall& call : StandInCalls::FromFile(log, module))
            everything += std::string(module) + " " + call.interfaceName + " " + call.Text() + "\n";
    ASSERT_EQ(2u, runs.size()) << everything;
    EXPECT_NE(std::string::npos, runs[0].find("TQ TRnd")) << runs[0];
    EXPECT_EQ(std::string::npos, runs[0].find("ZUVO Avi Writer")) << runs[0];
    EXPECT_NE(std::string::npos, runs[1].find("ZUVO Avi Writer")) << runs[1];
    EXPECT_EQ(std::string::npos, runs[1].find("TQ TRnd")) << runs[1];
    // The statistics file existed between the passes, and is gone after the job.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written + " frames " + std::to_string(m_spec.frames), read);
    EXPECT_FALSE(Exists(std::wstring(written.begin(), written.end())));

    // The output has every frame and all of the audio.
    const AviReadBack back = ReadAvi(avi);
    EXPECT_EQ(m_spec.frames, back.frames);
    EXPECT_EQ(1, back.audioStreams);
    EXPECT_EQ(static_cast<long long>(SourcePcm(m_spec).size()), back.audioBytes);
}

TEST_F(ConvertJobSample, AnMp4JobNamesItsOutputByTheFlavourAndHandsOnChaptersAndTags)
{
    struct Case {
        const char* name;
        long container;
        long specification;
        const wchar_t* written;
        const char* flavour;
    };
    const Case cases[] = {
        {"MP4", FennorBEContainer::MP4, -1, L"movie.mp4", "SetFlavour(1)"},
        {"3GPP", FennorBEContainer::GPP3, 2, L"movie.3gp", "SetFlavour(2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = ConversionJob(Input(), Output(L"movie.avi"), c.container, Video::Mpeg4, Audio::Pcm);
        CFennorBECmFileFormatSettings* format = betest::FormatOf(*job);
        format->sFileExt.value = "mp4";
        if (c.specification >= 0) {
            ASSERT_EQ(S_OK, format->e3GPPSpecification.SelectByValue(c.specification));
        }
        CFennorBESourceSegment* segment = job->GetSource(0)->GetSegment(0);
        segment->vBookmark = {0, 10000000};
        segment->cMetaTitle = "A title";
        segment->cMetaArtist = "An artist";
        segment->cMetaComment = "A comment";
        const std::wstring log = Output(L"mp4-calls.log");
        DeleteFileW(log.c_str());
        ScopedEnvironment calls(L"ZUVO_STANDIN_CALL_LOG", log);
        std::vector<std::string> lines;
        ASSERT_EQ(0u, Run(Quoted(JobFile(*job, L"mp4.xml")) + Modules(), &lines)) << ::testing::PrintToString(lines);
        ExpectReportLines(lines, "done 0x00000000");
        EXPECT_TRUE(Exists(Output(c.written)));
        EXPECT_FALSE(Exists(Output(L"movie.avi")));
        std::vector<std::string> texts;
        for (const StandInCall& call : StandInCalls::FromFile(log, "ZUVOmp4Writer.ax"))
            if (call.interfaceName != "Sink")
                texts.push_back(call.Text());
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(c.flavour, texts.front());
        EXPECT_THAT(texts, ::testing::IsSupersetOf({std::string("AddChapter(0)"), std::string("AddChapter(10000000)"),
                                                   std::string("SetArtist(An artist)"), std::string("SetTitle(A title)"),
                                                   std::string("SetComment(A comment)"),
                                                   "SetFileName(" + Narrow(Output(c.written)) + ")"}));
        DeleteFileW(Output(c.written).c_str());
    }
}

TEST_F(ConvertJobSample, ProgressShowsTheOutputFileSizeWhereTheWriterReportsNone)
{
    // The AVI writer reports no byte count: the size column is the output file's size on disk,
    // which grows up to the size of the converted file (the encoder takes 30 ms a frame, so that
    // the job lasts beyond a few progress reports).
    const std::wstring avi = Output(L"slow.avi");
    const std::wstring job =
        JobFile(*ConversionJob(Input(), avi, FennorBEContainer::AVI, Video::Mpeg4, Audio::Pcm), L"slow.xml");
    ScopedEnvironment delay(L"ZUVO_STANDIN_FRAME_DELAY_MS", L"30");
    std::vector<std::string> lines;
    ASSERT_EQ(0u, Run(Quoted(job) + Modules(), &lines)) << ::testing::PrintToString(lines);
    ExpectReportLines(lines, "done 0x00000000");
    const double written = static_cast<double>(TempFolder::SizeOf(avi)) / (1024.0 * 1024.0);
    ASSERT_GT(written, 0.2);
    std::vector<double> sizes;
    for (const std::string& line : lines) {
        std::smatch match;
        if (std::regex_match(line, match, kProgressLine) && match[4].matched)
            sizes.push_back(std::stod(match[5]));
    }
    ASSERT_GE(sizes.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_GT(sizes.back(), 0.0) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_LE(sizes[i], written + 0.05) << ::testing::PrintToString(lines);
        if (i > 0) {
            EXPECT_GE(sizes[i], sizes[i - 1]) << ::testing::PrintToString(lines);
        }
    }
}

TEST_F(ConvertJobSample, AnErrorWithoutADirectShowTextGetsTheSystemsText)
{
    // The output file is held open without sharing: the writer cannot create it.
    const std::wstring avi = Output(L"locked.avi");
    CScopedHandle locked(CreateFileW(avi.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(locked);
    const std::wstring job =
        JobFile(*ConversionJob(Input(), avi, FennorBEContainer::AVI, Video::Direct, Audio::Pcm), L"locked.xml");
    std::vector<std::string> lines;
    EXPECT_EQ(1u, Run(Quoted(job) + Modules(), &lines));
    ASSERT_EQ(2u, lines.size()) << ::testing::PrintToString(lines);
    // DirectShow has no text for a sharing violation (under Wine it gives the code again).
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)), 0, text,
                                  sizeof(text), nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        text[--length] = '\0';
    ASSERT_GT(length, 0u);
    EXPECT_TRUE(StartsWith(lines[0], "error: ")) << lines[0];
    const std::string tail = std::string(" (0x80070020: ") + text + ") " + Narrow(avi);
    EXPECT_EQ(tail, lines[0].substr(lines[0].size() - std::min(lines[0].size(), tail.size()))) << lines[0];
    EXPECT_EQ("done 0x80070020", lines[1]);
}
