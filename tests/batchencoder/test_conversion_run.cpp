// Conversion runs through the batch encoder on Wine graphs, with the stand-ins of the family's
// muxers: real output files read back, progress reports, several jobs, failures and aborts.
#include "ConversionTestSupport.h"

#include <process.h>

#include <gmock/gmock.h>

#include "GraphClassSupport.h"

#include "batchencoder/writers/FennorBEAviWriter.h"
#include "batchencoder/writers/FennorBEWriterFactory.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"

using namespace convtest;

namespace {

using ConversionRun = ConversionTest;

constexpr LONGLONG kFrame = 400000;  // 25 frames per second

// The video destination stream of a Windows Media job at the input's own size.
void SetWmvSize(CFennorBEJobEntry& job, int width, int height)
{
    auto* chooser = dynamic_cast<CFennorBECmVideoSettings*>(job.GetVideoStream(0)->GetStreamSettings());
    ASSERT_NE(nullptr, chooser);
    auto* wmv = dynamic_cast<CFennorBECmVideoSettingWMV*>(chooser->Item(static_cast<unsigned long>(chooser->GetChoice())));
    ASSERT_NE(nullptr, wmv);
    wmv->iResize_width.value = width;
    wmv->iResize_height.value = height;
}

// ---- A writer that counts its job-finish steps, with the product's other parts.

int& JobFinishedCount()
{
    static int count = 0;
    return count;
}

class CountingAviWriter : public CFennorBEAviWriter {
public:
    using CFennorBEAviWriter::CFennorBEAviWriter;
    HRESULT OnJobFinished() override
    {
        ++JobFinishedCount();
        return CFennorBEAviWriter::OnJobFinished();
    }
};

const FennorBEWriterClass* FindCountingWriter(long container)
{
    static const FennorBEWriterClass counting = {"CFennorBEAviWriter", &CreateWriterObject<CountingAviWriter>};
    return container == FennorBEContainer::AVI ? &counting : FindContainerWriter(container);
}

const FennorBEPartFactory& CountingParts()
{
    static const FennorBEPartFactory parts = PartsWithWriters(&FindCountingWriter);
    return parts;
}

// Every report of a run of one job, whatever the record's kind: the numbers and the names.
struct Report {
    INT32 total, job, jobIndex, fileIndex, pass, passCount, mediaFile, dvd, reserved3, reserved4;
    LONGLONG jobBytes, totalBytes;
    std::string output, input;
};

template <class Record>
Report ReportOf(const Record& r, const std::string& output, const std::string& input)
{
    return {r.nTotalPerMille, r.nJobPerMille, r.nJobIndex, r.nFileIndex, r.nPass, r.nPassCount, r.bMediaFile,
            r.bDVD, r.nReserved3, r.nReserved4, r.llJobBytes, r.llTotalBytes, output, input};
}

std::vector<Report> Reports(Host& host, bool wide)
{
    std::vector<Report> reports;
    if (wide) {
        for (const BEJOBSTATUSW& r : host.StatusRecordsW())
            reports.push_back(ReportOf(r, Narrow(r.wszOutputFile), Narrow(r.wszInputFile)));
    } else {
        for (const BEJOBSTATUSA& r : host.StatusRecordsA())
            reports.push_back(ReportOf(r, r.szOutputFile, r.szInputFile));
    }
    return reports;
}

}  // namespace

TEST_F(ConversionRun, AnAviConvertsToARealAvi)
{
    // An AVI with video and sound is read through the platform's decoding parser (Wine's AVI
    // Splitter cannot be stopped in the middle of a run once it has delivered several streams),
    // so its video arrives in a raw format of the parser's choice; a video-only AVI goes through
    // the AVI Splitter and is copied as it is.
    struct Case {
        const char* name;
        bool withSound;
        Video video;
        Audio audio;
        const char* videoType;  // null: any raw format of the clip's size and frame time
    };
    const Case cases[] = {
        {"direct streams", true, Video::Direct, Audio::Direct, nullptr},
        {"Windows Media pass-through and PCM", true, Video::Wmv, Audio::Pcm, nullptr},
        {"direct video of a video-only AVI", false, Video::Direct, Audio::None, "Video RGB24 VideoInfo 64x48 frame=400000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mediafiles::AviSpec spec = m_spec;
        spec.audio = c.withSound;
        auto input = mediafiles::WriteAvi(spec);
        auto encoder = NewEncoder();
        Host host;
        host.Attach(*encoder);
        const std::wstring output = Output(L"clip.avi");
        auto job = ConversionJob(input->Path(), output, FennorBEContainer::AVI, c.video, c.audio);
        if (c.video == Video::Wmv)
            SetWmvSize(*job, 64, 48);
        ASSERT_EQ(S_OK, encoder->AddJob(job.get())) << Narrow(m_errors.Text());
        ASSERT_TRUE(RunToEnd(*encoder));
        EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText() << Narrow(m_errors.Text());
        EXPECT_TRUE(host.Errors().empty());

        const AviReadBack avi = ReadAvi(output);
        ASSERT_TRUE(avi.opened);
        EXPECT_EQ(1, avi.videoStreams);
        EXPECT_EQ(c.withSound ? 1 : 0, avi.audioStreams);
        if (c.videoType)
            EXPECT_EQ(c.videoType, avi.videoType);
        else
            EXPECT_THAT(avi.videoType,
                        testing::AllOf(testing::StartsWith("Video "), testing::EndsWith(" 64x48 frame=400000")));
        EXPECT_NEAR(2 * kSecond, avi.videoDuration, kFrame);
        EXPECT_EQ(m_spec.frames, avi.frames);
        if (c.withSound) {
            EXPECT_EQ("Audio PCM WaveFormatEx tag=1 channels=2 rate=44100 bits=16 align=4 bytes=176400", avi.audioType);
            EXPECT_NEAR(2 * kSecond, avi.audioDuration, kFrame);
            EXPECT_EQ(static_cast<long long>(SourcePcm(m_spec).size()), avi.audioBytes);
        } else {
            EXPECT_EQ(mediafiles::detail::VideoFrame(m_spec, 0), avi.firstFrame);
        }
        EXPECT_TRUE(DeleteFileW(output.c_str()));
    }
}

TEST_F(ConversionRun, TheAudioConvertsToAWaveFileOfTheSourcePcm)
{
    for (Audio audio : {Audio::Pcm, Audio::Direct}) {
        SCOPED_TRACE(audio == Audio::Pcm ? "PCM" : "direct");
        auto encoder = NewEncoder();
        encoder->SetPollInterval(0);
        Host host;
        host.Attach(*encoder);
        // The audio writer keeps the name it is given.
        const std::wstring output = Output(L"sound.wav");
        auto job = ConversionJob(Input(), output, FennorBEContainer::AudioWave, Video::None, audio);
        ASSERT_EQ(S_OK, encoder->AddJob(job.get())) << Narrow(m_errors.Text());
        ASSERT_TRUE(RunToEnd(*encoder));
        EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText() << Narrow(m_errors.Text());

        WaveFile wave;
        ASSERT_TRUE(ParseWave(ReadFileBytes(output), &wave));
        const std::vector<uint8_t> format = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
        EXPECT_EQ(format, wave.format);
        EXPECT_TRUE(wave.data == SourcePcm(m_spec)) << wave.data.size() << " bytes";
        // The audio writer reports the bytes it has written.
        for (const BEJOBSTATUSA& status : host.StatusRecordsA()) {
            EXPECT_GE(status.llJobBytes, 0);
            EXPECT_LE(status.llJobBytes, static_cast<LONGLONG>(ReadFileBytes(output).size()));
            EXPECT_EQ(status.llJobBytes, status.llTotalBytes);
        }
        EXPECT_TRUE(DeleteFileW(output.c_str()));
    }
}

TEST_F(ConversionRun, ASegmentJobGivesTheSegmentsLength)
{
    // From 0.6 s to 1.6 s: 25 frames, 44,100 samples, of the AVI and of a WAVE file.
    const LONGLONG start = 6 * kSecond / 10;
    const LONGLONG stop = 16 * kSecond / 10;
    mediafiles::WaveSpec waveSpec;
    waveSpec.samplesPerSecond = 44100;
    waveSpec.channels = 2;
    waveSpec.milliseconds = 2000;
    auto waveInput = mediafiles::WriteWave(waveSpec);
    ASSERT_TRUE(waveInput->Valid());
    auto encoder = NewEncoder();
    Host host;
    host.Attach(*encoder);
    const std::wstring video = Output(L"part.avi");
    const std::wstring sound = Output(L"part.wav");
    auto aviJob = ConversionJob(Input(), video, FennorBEContainer::AVI, Video::Direct, Audio::Direct, start, stop);
    auto waveJob =
        ConversionJob(waveInput->Path(), sound, FennorBEContainer::AudioWave, Video::None, Audio::Pcm, start, stop);
    // The audio alone of the AVI: its splitter's video output stays unconnected.
    const std::wstring aviSound = Output(L"part-of-avi.wav");
    auto aviSoundJob = ConversionJob(Input(), aviSound, FennorBEContainer::AudioWave, Video::None, Audio::Pcm, start, stop);
    // A video-only AVI, copied as it is from the frame the segment starts at.
    mediafiles::AviSpec silent = m_spec;
    silent.audio = false;
    auto silentInput = mediafiles::WriteAvi(silent);
    const std::wstring silentVideo = Output(L"part-silent.avi");
    auto silentJob = ConversionJob(silentInput->Path(), silentVideo, FennorBEContainer::AVI, Video::Direct, Audio::None,
                                   start, stop);
    ASSERT_TRUE(QueueAndRun(*encoder, {aviJob.get(), waveJob.get(), aviSoundJob.get(), silentJob.get()}));
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText();

    const AviReadBack avi = ReadAvi(video);
    EXPECT_NEAR(stop - start, avi.videoDuration, kFrame);
    EXPECT_NEAR(25, avi.frames, 1);
    EXPECT_NEAR(44100 * 4, avi.audioBytes, 1764 * 4);  // within one chunk of the input's interleaving
    const AviReadBack copied = ReadAvi(silentVideo);
    EXPECT_NEAR(25, copied.frames, 1);
    EXPECT_EQ(mediafiles::detail::VideoFrame(m_spec, 15), copied.firstFrame);
    for (const std::wstring& path : {sound, aviSound}) {
        WaveFile wave;
        ASSERT_TRUE(ParseWave(ReadFileBytes(path), &wave));
        // Within one chunk of the AVI's interleaving.
        EXPECT_NEAR(44100 * 4, static_cast<double>(wave.data.size()), 1764 * 4) << Narrow(path);
    }
}

TEST_F(ConversionRun, TwoQueuedJobsGiveTwoFilesInTheirOrder)
{
    auto encoder = NewEncoder();
    encoder->SetPollInterval(0);
    Host host;
    host.Attach(*encoder);
    const std::wstring first = Output(L"first.avi");
    const std::wstring second = Output(L"second.wav");
    auto firstJob = ConversionJob(Input(), first, FennorBEContainer::AVI, Video::Direct, Audio::Pcm);
    auto secondJob = ConversionJob(Input(), second, FennorBEContainer::AudioWave, Video::None, Audio::Pcm);
    ASSERT_TRUE(QueueAndRun(*encoder, {firstJob.get(), secondJob.get()}));
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText();
    EXPECT_EQ(m_spec.frames, ReadAvi(first).frames);
    WaveFile wave;
    ASSERT_TRUE(ParseWave(ReadFileBytes(second), &wave));
    EXPECT_TRUE(wave.data == SourcePcm(m_spec));

    // Job 0, then job 1; the whole queue's per-mille counts both jobs' lengths.
    const std::vector<BEJOBSTATUSA> reports = host.StatusRecordsA();
    ASSERT_FALSE(reports.empty());
    std::vector<INT32> jobs;
    for (const BEJOBSTATUSA& r : reports) {
        if (jobs.empty() || jobs.back() != r.nJobIndex)
            jobs.push_back(r.nJobIndex);
        EXPECT_EQ(r.nJobIndex == 0 ? "first.avi" : "second.wav",
                  std::string(r.szOutputFile).substr(std::string(r.szOutputFile).find_last_of('\\') + 1));
        EXPECT_EQ(r.nJobIndex * 500 + r.nJobPerMille / 2, r.nTotalPerMille) << r.nJobPerMille;
    }
    EXPECT_THAT(jobs, ::testing::AnyOf(::testing::ElementsAre(0, 1), ::testing::ElementsAre(1),
                                       ::testing::ElementsAre(0)));
    EXPECT_EQ(2 * 2 * kSecond, encoder->GetQueueTotal());
}

TEST_F(ConversionRun, StatusRecordsInTheNarrowAndTheWideForm)
{
    // Frames of 320x240 give the graph time to be seen at work.
    mediafiles::AviSpec spec = m_spec;
    spec.width = 320;
    spec.height = 240;
    auto input = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(input->Valid());
    struct Case {
        const char* name;
        bool wide;
        long container;
        const wchar_t* output;
    };
    const Case cases[] = {
        {"narrow, AVI", false, FennorBEContainer::AVI, L"status.avi"},
        {"wide, AVI", true, FennorBEContainer::AVI, L"status.avi"},
        {"narrow, WAVE", false, FennorBEContainer::AudioWave, L"status.wav"},
        {"wide, WAVE", true, FennorBEContainer::AudioWave, L"status.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto encoder = NewEncoder();
        encoder->SetPollInterval(0);
        Host host;
        host.Attach(*encoder, c.wide);
        const std::wstring output = Output(c.output);
        const bool avi = c.container == FennorBEContainer::AVI;
        auto job = ConversionJob(input->Path(), output, c.container, avi ? Video::Direct : Video::None, Audio::Pcm);
        ASSERT_EQ(S_OK, encoder->AddJob(job.get()));
        ASSERT_TRUE(RunToEnd(*encoder));
        EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText();
        EXPECT_TRUE(c.wide ? host.StatusRecordsA().empty() : host.StatusRecordsW().empty());

        const std::vector<Report> reports = Reports(host, c.wide);
        ASSERT_FALSE(reports.empty());
        INT32 last = 0;
        for (const Report& r : reports) {
            EXPECT_GE(r.job, last);
            EXPECT_LE(r.job, 1000);
            last = r.job;
            // One job: the queue's per-mille is the job's.
            EXPECT_EQ(r.job, r.total);
            EXPECT_EQ(0, r.jobIndex);
            EXPECT_EQ(0, r.fileIndex);
            EXPECT_EQ(-1, r.pass);
            EXPECT_EQ(1, r.passCount);
            EXPECT_EQ(1, r.mediaFile);
            EXPECT_EQ(0, r.dvd);
            EXPECT_EQ(-1, r.reserved3);
            EXPECT_EQ(-1, r.reserved4);
            EXPECT_EQ(Narrow(output), r.output);
            EXPECT_EQ(Narrow(input->Path()), r.input);
            // The AVI writer tells no size; the audio writer the bytes it wrote.
            if (avi) {
                EXPECT_EQ(0, r.jobBytes);
            }
            EXPECT_EQ(r.jobBytes, r.totalBytes);
        }
        if (!avi) {
            EXPECT_GT(reports.back().jobBytes, 0);
        }
        EXPECT_TRUE(DeleteFileW(output.c_str()));
    }
}

TEST_F(ConversionRun, AnEmptyQueueEndsWithAFailure)
{
    auto encoder = NewEncoder();
    Host host;
    host.Attach(*encoder);
    ASSERT_TRUE(RunToEnd(*encoder));
    EXPECT_EQ(1, host.StartCount());
    EXPECT_EQ(std::vector<HRESULT>{E_FAIL}, host.DoneResults());
}

TEST_F(ConversionRun, ACancelledStartRunsNoJobAndCallsNoDone)
{
    auto encoder = NewEncoder();
    Host host;
    host.startAnswer = E_FAIL;
    host.Attach(*encoder);
    const std::wstring output = Output(L"never.avi");
    auto job = ConversionJob(Input(), output, FennorBEContainer::AVI, Video::Direct, Audio::Direct);
    ASSERT_EQ(S_OK, encoder->AddJob(job.get()));
    ASSERT_TRUE(RunToEnd(*encoder));
    EXPECT_EQ(1, host.StartCount());
    EXPECT_TRUE(host.DoneResults().empty());
    EXPECT_EQ(1u, encoder->GetJobCount());
    EXPECT_FALSE(Exists(output));
}

TEST_F(ConversionRun, AStatusAnswerOfMinusOneStopsTheRun)
{
    JobFinishedCount() = 0;
    auto encoder = NewEncoder(CountingParts());
    encoder->SetPollInterval(0);
    Host host;
    host.abortAtReport = 1;
    host.Attach(*encoder);
    const std::wstring first = Output(L"stopped.avi");
    const std::wstring second = Output(L"not-reached.avi");
    auto firstJob = ConversionJob(Input(), first, FennorBEContainer::AVI, Video::Direct, Audio::Direct);
    auto secondJob = ConversionJob(Input(), second, FennorBEContainer::AVI, Video::Direct, Audio::Direct);
    ASSERT_TRUE(QueueAndRun(*encoder, {firstJob.get(), secondJob.get()}));
    EXPECT_EQ(std::vector<HRESULT>{S_FALSE}, host.DoneResults());
    EXPECT_EQ(1u, host.StatusRecordsA().size());
    // The interrupted job's writer finished its file once; the next job did not run.
    EXPECT_EQ(1, JobFinishedCount());
    EXPECT_TRUE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_TRUE(host.Errors().empty());
}

// Each failing step of a job: one error report with its message, the job's output removed, and
// the run going on with the next job when the host lets it, or ending when it answers E_ABORT.
TEST_F(ConversionRun, EachFailedStepIsReportedAndFailsItsJob)
{
    enum class Break { Container105, NoMuxerModule, MuxerModuleRefuses, InputGone, NoEncoderModule, NoSeeking,
                       NoOutputFolder, ErrorAbort, ErrorThenComplete, GraphStopped };
    struct Case {
        const char* name;
        Break what;
        HRESULT hr;  // 0: whatever the platform answers
        const char* message;  // null: the DirectShow error text of the failure
    };
    const Case cases[] = {
        {"no writer for the container", Break::Container105, E_NOTIMPL, "Can't create writer"},
        {"the muxer's module is missing", Break::NoMuxerModule, REGDB_E_CLASSNOTREG,
         "Can't create writer: module \"ZUVOAviWriterMS.ax\" (filter alias 02) is missing"},
        {"the muxer's module makes no muxer", Break::MuxerModuleRefuses, CLASS_E_CLASSNOTAVAILABLE,
         "Can't create writer: module \"ZUVOAviWriterMS.ax\" could not create its filter"},
        {"the input is gone", Break::InputGone, 0, nullptr},
        {"the encoder's module is missing", Break::NoEncoderModule, 0, "Can't connect segment..."},
        {"the input cannot seek", Break::NoSeeking, 0, "Can't set start/stop position..."},
        {"the output folder is missing", Break::NoOutputFolder, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
         "Can't start conversion..."},
        {"the muxer aborts with an error", Break::ErrorAbort, HRESULT_FROM_WIN32(ERROR_DISK_FULL),
         "Conversion aborted by an error..."},
        {"the muxer reports an error and completes", Break::ErrorThenComplete, HRESULT_FROM_WIN32(ERROR_DISK_FULL),
         "Conversion aborted by an error..."},
        {"the graph stops under the wait", Break::GraphStopped, VFW_E_WRONG_STATE, "Can't wait for the conversion..."},
    };
    for (const Case& c : cases) {
        for (bool abort : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (abort ? ", host aborts" : ", host goes on"));
            m_errors.Clear();
            UseSiblings(true);
            auto encoder = NewEncoder();
            Host host;
            host.errorAnswer = abort ? E_ABORT : S_OK;
            host.Attach(*encoder);

            std::unique_ptr<mediafiles::TempMediaFile> described;
            std::wstring input = Input();
            std::wstring output = Output(L"failing.avi");
            long container = FennorBEContainer::AVI;
            Video video = Video::Direct;
            switch (c.what) {
            case Break::Container105:
                container = FennorBEContainer::AudioMP4;
                break;
            case Break::InputGone: {
                described = mediafiles::WriteAvi(m_spec);
                input = described->Path();
                break;
            }
            case Break::NoEncoderModule:
                video = Video::Mpeg4;
                break;
            case Break::NoOutputFolder:
                output = Output(L"missing\\failing.avi");
                break;
            case Break::ErrorAbort:
                output = Output(L"failing.errorabort.avi");
                break;
            case Break::ErrorThenComplete:
                output = Output(L"failing.errorthencomplete.avi");
                break;
            case Break::GraphStopped:
                output = Output(L"failing.stopgraph.avi");
                break;
            default:
                break;
            }
            auto failing = ConversionJob(input, output, container, video, Audio::Direct);
            if (c.what == Break::NoEncoderModule) {
                // An encoder the loader knows by its alias but finds no module of.
                auto* chooser = dynamic_cast<CFennorBECmVideoSettings*>(failing->GetVideoStream(0)->GetStreamSettings());
                ASSERT_NE(nullptr, chooser);
                auto* mpeg4 = dynamic_cast<CFennorBECmVideoSettingZUVO*>(chooser->Item(static_cast<unsigned long>(chooser->GetChoice())));
                ASSERT_NE(nullptr, mpeg4);
                mpeg4->guidEncoder = ZUVOFilterAliasId(ZUVOFilterAlias::MovSource);
            }
            const std::wstring next = Output(L"next.avi");
            auto good = ConversionJob(Input(), next, FennorBEContainer::AVI, Video::Direct, Audio::Direct);
            ASSERT_EQ(S_OK, encoder->AddJob(failing.get())) << Narrow(m_errors.Text());
            ASSERT_EQ(S_OK, encoder->AddJob(good.get()));
            // What breaks after the job was queued.
            if (c.what == Break::InputGone)
                described.reset();
            if (c.what == Break::NoSeeking) {
                // The input is now a stream without seeking, read by the stream-select splitter.
                standin::MediaDescription media;
                media.seconds = 2;
                media.seeking = false;
                media.streams = {standin::StreamDescription::Video("RGB24", 64, 48, 25),
                                 standin::StreamDescription::Audio(44100, 2, 16)};
                described = std::make_unique<mediafiles::TempMediaFile>(media.Bytes(), L".mpg");
                CFennorBEOneFileSource* file = encoder->GetJobRecord(0)->GetJob()->GetSource(0);
                file->sFileName = described->Path();
                file->m_guidFileSource = GUID_NULL;
                file->m_guidSourceSplitter = kStreamSelectSplitter;
            }
            if (c.what == Break::NoMuxerModule)
                UseSiblings(false);
            if (c.what == Break::MuxerModuleRefuses)
                SetEnvironmentVariableW(L"ZUVO_STANDIN_REFUSE", L"ZUVOAviWriterMS.ax");

            ASSERT_TRUE(RunToEnd(*encoder));
            SetEnvironmentVariableW(L"ZUVO_STANDIN_REFUSE", nullptr);
            const std::vector<Host::Error> errors = host.Errors();
            // Without the muxer the next job fails as well.
            const bool noMuxer = c.what == Break::NoMuxerModule || c.what == Break::MuxerModuleRefuses;
            const size_t reports = noMuxer && !abort ? 2 : 1;
            ASSERT_EQ(reports, errors.size()) << host.ErrorText() << Narrow(m_errors.Text());
            if (c.hr != 0) {
                EXPECT_EQ(c.hr, errors[0].hr);
            }
            EXPECT_TRUE(FAILED(errors[0].hr));
            // The record holds the message's first 79 characters; the error line holds it whole.
            EXPECT_EQ(c.message ? std::string(c.message).substr(0, 79) : errors[0].text, errors[0].message);
            if (c.message && std::strlen(c.message) > 79) {
                EXPECT_TRUE(m_errors.Has(errors[0].hr, std::wstring(c.message, c.message + std::strlen(c.message))))
                    << Narrow(m_errors.Text());
            }
            EXPECT_FALSE(errors[0].text.empty());
            EXPECT_EQ(Narrow(output), errors[0].output);
            // The failed job leaves no output file.
            EXPECT_FALSE(Exists(output));
            const std::vector<HRESULT> done = host.DoneResults();
            ASSERT_EQ(1u, done.size());
            if (abort) {
                EXPECT_EQ(S_FALSE, done[0]);
                EXPECT_FALSE(Exists(next));
            } else {
                // The run goes on, and its result is the failed job's.
                EXPECT_EQ(errors[0].hr, done[0]);
                EXPECT_EQ(noMuxer ? 0 : m_spec.frames, ReadAvi(next).frames);
            }
            DeleteFileW(next.c_str());
        }
    }
    UseSiblings(true);
}

// ---- The completion wait

// The graphs the completion wait is tried on: Wine's own, which answers WaitForCompletion from a
// completion flag and leaves its event queue alone, and Wine's answering WaitForCompletion as
// Windows documents, taking the events off the queue while it waits, with and without an event
// handle.
enum class RunGraph { Platform, Windows, WindowsWithoutEventHandle };
const struct {
    const char* name;
    RunGraph graph;
} kRunGraphs[] = {
    {"Wine's graph", RunGraph::Platform},
    {"a graph that waits for completion as Windows does", RunGraph::Windows},
    {"the same without an event handle", RunGraph::WindowsWithoutEventHandle},
};

// The graphs of a run made as asked, in the worker's apartment: the start callback puts the
// filter graph class in place there and the done callback takes it away again. Wine's own graph
// is left in place.
struct WindowsGraphs {
    RunGraph graph = RunGraph::Windows;
    std::unique_ptr<graphclass::ReplacedGraphClass> replaced;
    std::atomic<int> made{0};
    std::vector<HRESULT> done;

    explicit WindowsGraphs(RunGraph kind = RunGraph::Windows) : graph(kind) {}
    void Attach(CFennorBatchEncoder& encoder)
    {
        encoder.SetStartCallback(&WindowsGraphs::Started, this);
        encoder.SetDoneCallback(&WindowsGraphs::Done, this);
    }
    // The run's graphs are the ones asked for.
    bool Made() const { return graph == RunGraph::Platform || made.load() >= 1; }
    static HRESULT WINAPI Started(HRESULT, BEJOBCONTEXT context)
    {
        auto* graphs = static_cast<WindowsGraphs*>(context);
        if (graphs->graph == RunGraph::Platform)
            return S_OK;
        const bool withoutEventHandle = graphs->graph == RunGraph::WindowsWithoutEventHandle;
        graphs->replaced = std::make_unique<graphclass::ReplacedGraphClass>(
            [graphs, withoutEventHandle](IClassFactory* platform, REFIID riid, void** ppv) {
                ++graphs->made;
                return graphclass::WindowsCompletionGraph::Create(platform, riid, ppv, withoutEventHandle);
            });
        return S_OK;
    }
    static HRESULT WINAPI Done(HRESULT result, BEJOBCONTEXT context)
    {
        auto* graphs = static_cast<WindowsGraphs*>(context);
        graphs->done.push_back(result);
        graphs->replaced.reset();
        return result;
    }
};

TEST_F(ConversionRun, AnErrorThatEndsTheCompletionWaitFailsTheJobWithItsOwnCode)
{
    // The muxer reports a full disk; the graph ends the wait with that EC_ERRORABORT.
    for (const auto& g : kRunGraphs) {
        for (const wchar_t* name : {L"failing.errorabort.avi", L"failing.errorthencomplete.avi"}) {
            SCOPED_TRACE(std::string(g.name) + ", " + Narrow(name));
            Host host;
            WindowsGraphs graphs(g.graph);
            auto encoder = NewEncoder();
            host.Attach(*encoder);
            graphs.Attach(*encoder);
            const std::wstring output = Output(name);
            auto job = ConversionJob(Input(), output, FennorBEContainer::AVI, Video::Direct, Audio::Direct);
            ASSERT_TRUE(QueueAndRun(*encoder, {job.get()}));
            EXPECT_TRUE(graphs.Made()) << "the run's graph is the one asked for";
            const std::vector<Host::Error> errors = host.Errors();
            ASSERT_EQ(1u, errors.size()) << host.ErrorText() << Narrow(m_errors.Text());
            EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), errors[0].hr);
            EXPECT_EQ("Conversion aborted by an error...", errors[0].message);
            EXPECT_EQ(std::vector<HRESULT>{HRESULT_FROM_WIN32(ERROR_DISK_FULL)}, graphs.done);
            EXPECT_FALSE(Exists(output));
        }
    }
}

TEST_F(ConversionRun, TheCompletionWaitEndsEachPassOnEveryGraph)
{
    // Each pass of a two-pass job runs the job's graph again; the wait of each ends with its
    // completion (the encoder takes 10 ms a frame, so that a pass lasts beyond a progress report).
    SetEnvironmentVariableW(L"ZUVO_STANDIN_FRAME_DELAY_MS", L"10");
    for (const auto& g : kRunGraphs) {
        SCOPED_TRACE(g.name);
        Host host;
        WindowsGraphs graphs(g.graph);
        auto encoder = NewEncoder();
        encoder->SetPollInterval(1);
        host.Attach(*encoder);
        graphs.Attach(*encoder);
        const std::wstring output = Output(L"two-pass.avi");
        auto job = ConversionJob(Input(), output, FennorBEContainer::AVI, Video::Mpeg4, Audio::Pcm);
        betest::FormatOf(*job)->bTwoPassEncoding.value = true;
        ASSERT_TRUE(QueueAndRun(*encoder, {job.get()})) << "the run did not end";
        EXPECT_TRUE(graphs.Made());
        EXPECT_TRUE(host.Errors().empty()) << host.ErrorText() << Narrow(m_errors.Text());
        EXPECT_EQ(std::vector<HRESULT>{S_OK}, graphs.done);
        // Both passes reported progress, the second after the first.
        std::vector<int> passes;
        for (const BEJOBSTATUSA& r : host.StatusRecordsA()) {
            if (passes.empty() || passes.back() != r.nPass)
                passes.push_back(r.nPass);
        }
        EXPECT_EQ((std::vector<int>{1, 2}), passes);
        EXPECT_EQ(m_spec.frames, ReadAvi(output).frames);
        DeleteFileW(output.c_str());
    }
    SetEnvironmentVariableW(L"ZUVO_STANDIN_FRAME_DELAY_MS", nullptr);
}

TEST_F(ConversionRun, APollIntervalOfZeroReportsOnEveryTurnOfTheWait)
{
    // The muxer takes no more data after its fifth sample and the graph never completes: without
    // a time-out the wait reports turn after turn, until the host stops the run.
    auto encoder = NewEncoder();
    encoder->SetPollInterval(0);
    Host host;
    host.abortAtReport = 200;
    host.Attach(*encoder);
    const std::wstring output = Output(L"stalled.stall.avi");
    auto job = ConversionJob(Input(), output, FennorBEContainer::AVI, Video::Direct, Audio::Direct);
    ASSERT_TRUE(QueueAndRun(*encoder, {job.get()}));
    EXPECT_EQ(std::vector<HRESULT>{S_FALSE}, host.DoneResults());
    EXPECT_TRUE(host.Errors().empty()) << host.ErrorText();
    const std::vector<BEJOBSTATUSA> reports = host.StatusRecordsA();
    EXPECT_EQ(200u, reports.size());
    for (const BEJOBSTATUSA& r : reports) {
        EXPECT_EQ(0, r.nJobIndex);
        EXPECT_EQ(-1, r.nPass);
        EXPECT_GE(r.nJobPerMille, 0);
        EXPECT_LT(r.nJobPerMille, 1000) << "the graph never got to the end";
        EXPECT_EQ(Narrow(output), r.szOutputFile);
    }
}

unsigned __stdcall DestroyEncoder(void* encoder)
{
    delete static_cast<CFennorBatchEncoder*>(encoder);
    return 0;
}

TEST_F(ConversionRun, DestroyingTheEncoderEndsItsCompletionWaitAtOnce)
{
    // A poll interval of ten minutes and a graph that never completes: the wait ends when the
    // host destroys the encoder, not when the interval is over.
    for (const auto& g : kRunGraphs) {
        SCOPED_TRACE(g.name);
        Host host;
        WindowsGraphs graphs(g.graph);
        auto encoder = NewEncoder();
        encoder->SetPollInterval(6000);
        host.Attach(*encoder);
        graphs.Attach(*encoder);
        const std::wstring output = Output(L"stalled.stall.avi");
        DeleteFileW(output.c_str());
        auto job = ConversionJob(Input(), output, FennorBEContainer::AVI, Video::Direct, Audio::Direct);
        ASSERT_EQ(S_OK, encoder->AddJob(job.get()));
        ASSERT_EQ(1, encoder->Start());
        // The muxer makes its file when the graph starts to run; the wait comes right after.
        for (int turn = 0; turn < 1000 && !Exists(output); ++turn)
            Sleep(10);
        ASSERT_TRUE(Exists(output));
        Sleep(300);
        ASSERT_TRUE(encoder->IsRunning());
        EXPECT_TRUE(graphs.Made());
        CScopedHandle deleter(reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, &DestroyEncoder, encoder.release(), 0, nullptr)));
        ASSERT_TRUE(deleter);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deleter.Get(), 30000)) << "the encoder is still waiting";
        EXPECT_EQ(std::vector<HRESULT>{S_FALSE}, graphs.done);
        EXPECT_TRUE(host.StatusRecordsA().empty());
    }
}

// Two passes need an encoder that keeps statistics between them: any other job is refused when
// its writer is made, with the reason, and leaves nothing behind.
TEST_F(ConversionRun, TwoPassesAreRefusedWhereTheyCannotWork)
{
    const struct {
        const char* name;
        long container;
        Video video;
        Audio audio;
    } cases[] = {
        {"a direct video stream", FennorBEContainer::AVI, Video::Direct, Audio::Pcm},
        {"Windows Media video", FennorBEContainer::AVI, Video::Wmv, Audio::Pcm},
        {"audio only", FennorBEContainer::AudioWave, Video::None, Audio::Pcm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto encoder = NewEncoder();
        Host host;
        host.Attach(*encoder);
        const std::wstring output = Output(c.video == Video::None ? L"two-pass.wav" : L"two-pass.avi");
        auto job = ConversionJob(Input(), output, c.container, c.video, c.audio);
        betest::FormatOf(*job)->bTwoPassEncoding.value = true;
        ASSERT_TRUE(QueueAndRun(*encoder, {job.get()}));
        const std::vector<Host::Error> errors = host.Errors();
        ASSERT_EQ(1u, errors.size()) << host.ErrorText();
        EXPECT_EQ(E_INVALIDARG, errors[0].hr);
        EXPECT_EQ("Can't create writer: two passes need an MPEG-4, H.264 or FLV encoder",
                  errors[0].message);
        EXPECT_EQ(std::vector<HRESULT>{E_INVALIDARG}, host.DoneResults());
        EXPECT_FALSE(Exists(output));
        EXPECT_TRUE(host.StatusRecordsA().empty());
    }
}

// ---- An allocation that fails in the middle of a job

class ThrowingAviWriter : public CFennorBEAviWriter {
public:
    using CFennorBEAviWriter::CFennorBEAviWriter;
    HRESULT Connect(IZUVOConnection*, long) override { throw std::bad_alloc(); }
};

const FennorBEWriterClass* FindThrowingWriter(long container)
{
    static const FennorBEWriterClass throwing = {"CFennorBEAviWriter", &CreateWriterObject<ThrowingAviWriter>};
    static bool first = true;
    // The first job's writer runs out of memory; the next job's is the product's.
    if (container == FennorBEContainer::AVI && first) {
        first = false;
        return &throwing;
    }
    return FindContainerWriter(container);
}

TEST_F(ConversionRun, AnAllocationFailureFailsItsJobAndTheRunGoesOn)
{
    auto encoder = NewEncoder(PartsWithWriters(&FindThrowingWriter));
    Host host;
    host.Attach(*encoder);
    const std::wstring failing = Output(L"no-memory.avi");
    const std::wstring next = Output(L"after.avi");
    auto first = ConversionJob(Input(), failing, FennorBEContainer::AVI, Video::Direct, Audio::Direct);
    auto second = ConversionJob(Input(), next, FennorBEContainer::AVI, Video::Direct, Audio::Direct);
    ASSERT_TRUE(QueueAndRun(*encoder, {first.get(), second.get()}));
    const std::vector<Host::Error> errors = host.Errors();
    ASSERT_EQ(1u, errors.size()) << host.ErrorText();
    EXPECT_EQ(E_OUTOFMEMORY, errors[0].hr);
    EXPECT_EQ("Out of memory...", errors[0].message);
    EXPECT_EQ(std::vector<HRESULT>{E_OUTOFMEMORY}, host.DoneResults());
    EXPECT_FALSE(Exists(failing));
    EXPECT_EQ(m_spec.frames, ReadAvi(next).frames);
}

// Audio destination streams that ask for streams by ID, the first for one the input lacks: the
// second goes through its own encoder with its own settings into the file, the first is left
// out and the log names it.
TEST_F(ConversionRun, EachAudioStreamIsFedByItsOwnRequest)
{
    StandInCalls mp3(L"ZUVOMpegAudioCodec.ax");
    StandInCalls aac(L"ZUVOAACEncoder.ax");
    ASSERT_TRUE(mp3.Loaded() && aac.Loaded());
    mp3.Clear();
    aac.Clear();
    const std::wstring output = Output(L"by-id.avi");
    auto job = ConversionJob(Input(), output, FennorBEContainer::AVI, Video::Direct, Audio::None);
    CFennorBECmAudioSettings mp3Chooser;
    ASSERT_EQ(S_OK, mp3Chooser.SelectItem("CFennorBECmAudioSettingsLameEncoder", 0, PSMatchMode::ClassName));
    auto* lame = dynamic_cast<CFennorBECmAudioSettingsLameEncoder*>(mp3Chooser.GetActiveCodec());
    ASSERT_NE(nullptr, lame);
    lame->vSampletrate.vlValues = {48000};
    lame->vSampletrate.lUserChoice = 0;
    lame->vBitrate.vlValues = {128};
    lame->vBitrate.lUserChoice = 0;
    CFennorBECmAudioSettings aacChooser;
    ASSERT_EQ(S_OK, aacChooser.SelectItem("CFennorBECmAudioSettingsAACEncoder", 0, PSMatchMode::ClassName));
    auto* aacCodec = dynamic_cast<CFennorBECmAudioSettingsAACEncoder*>(aacChooser.GetActiveCodec());
    ASSERT_NE(nullptr, aacCodec);
    aacCodec->vSampletrate.vlValues = {32000};
    aacCodec->vSampletrate.lUserChoice = 0;
    ASSERT_EQ(S_OK, aacCodec->eStereoMode.SelectByValue(3));
    ASSERT_EQ(S_OK, aacCodec->eBitrateMode.SelectByValue(0));
    aacCodec->vBitrate.vlValues = {96};
    aacCodec->vBitrate.lUserChoice = 0;
    // Stream IDs 197 (no such stream) and 193 (the mono stream).
    Append(job->m_vAudioStreams, betest::MakeDest(197, &mp3Chooser));
    Append(job->m_vAudioStreams, betest::MakeDest(193, &aacChooser));

    auto encoder = NewEncoder();
    Host host;
    host.Attach(*encoder);
    ASSERT_EQ(S_OK, encoder->AddJob(job.get())) << Narrow(m_errors.Text());
    const auto described = UseInputWithAudioStreamIds(*encoder);
    m_errors.Clear();
    ASSERT_TRUE(RunToEnd(*encoder));

    EXPECT_TRUE(host.Errors().empty()) << host.ErrorText();
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults());
    EXPECT_TRUE(m_errors.HasInfo(L"Audio destination stream 0 (SID[197], SIDeX[0], SIndex[0]) is left out"))
        << Narrow(m_errors.InfoText());
    // The AAC stream's encoder, with its own bit rate; no MP3 encoder was made.
    EXPECT_EQ((std::vector<std::string>{"SetBitrate(96000)"}), aac.Texts("IFennorAacEncoder"));
    EXPECT_TRUE(mp3.Texts("IFennorMpegAudioEncoder").empty());
    // The file: the video and the one audio stream at the AAC stream's rate and channels.
    const AviReadBack written = ReadAvi(output);
    EXPECT_EQ(1, written.videoStreams);
    EXPECT_EQ(1, written.audioStreams);
    EXPECT_EQ("Audio PCM WaveFormatEx tag=1 channels=1 rate=32000 bits=16 align=2 bytes=64000", written.audioType);
}
