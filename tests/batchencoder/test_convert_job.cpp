// The ConvertJob sample as a person runs it: job documents on its command line, the stand-ins'
// folder as its modules folder, a child process with a time-out; its printed lines, its exit
// code and the files it writes.
#include "ConversionTestSupport.h"

#include <gmock/gmock.h>

#include <regex>
#include <sstream>

#include "ChildProcess.h"
#include "StandInCalls.h"
#include "base/PSDOMXML.h"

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
        std::string output;
        const DWORD code = RunProgramWithOutput(L"\"" ZUVO_CONVERTJOB L"\" " + arguments, &output, 60000);
        lines->clear();
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Wine's own diagnostics on the same stream are not the program's.
            if (!line.empty() && line.find("GStreamer") == std::string::npos && line.find("ALSA") == std::string::npos)
                lines->push_back(line);
        }
        return code;
    }

    static std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }
    std::wstring Modules() const { return L" --modules " + Quoted(SiblingFolder()); }
};

// Every line is a progress, error or done line; the progress lines' jobs in the order given.
void ExpectReportLines(const std::vector<std::string>& lines, const std::string& done)
{
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(done, lines.back());
    const std::regex progress(R"(job (\d+) pass (1/1|1/2|2/2) (\d+\.\d)% (\d+\.\d) MB)");
    int lastJob = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch match;
        if (std::regex_match(lines[i], match, progress)) {
            const int job = std::stoi(match[1]);
            EXPECT_GE(job, lastJob) << lines[i];
            lastJob = job;
            EXPECT_LE(std::stod(match[3]), 100.0) << lines[i];
        } else {
            EXPECT_EQ(0u, lines[i].rfind("error: ", 0)) << lines[i];
        }
    }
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

TEST_F(ConvertJobSample, AMissingMuxerModuleFailsTheJobNamingIt)
{
    // Without the modules folder the loader finds no AVI writer: the job fails at once and
    // leaves no file behind.
    const std::wstring avi = Output(L"nothing.avi");
    const std::wstring job =
        JobFile(*ConversionJob(Input(), avi, FennorBEContainer::AVI, Video::Direct, Audio::Direct), L"nothing.xml");
    std::vector<std::string> lines;
    EXPECT_EQ(1u, Run(Quoted(job), &lines));
    ASSERT_EQ(2u, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ(0u, lines[0].rfind("error: Can't create writer: module \"ZUVOAviWriterMS.ax\" (filter alias 02, \"ZUVO AVI Wr (0x80040154: ", 0))
        << lines[0];
    EXPECT_EQ("done 0x80040154", lines[1]);
    EXPECT_FALSE(Exists(avi));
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
    const std::regex progress(R"(job 0 pass ([12])/2 (\d+\.\d)% .*)");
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
