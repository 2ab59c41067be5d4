// The AVI, FLV, audio and FLAC writers with the stand-ins of their muxers: what each tells its
// muxer (read from the stand-ins' call logs), which jobs each takes, and what the muxers
// receive in a run.
#include "ConversionTestSupport.h"

#include <gmock/gmock.h>

#include "batchencoder/writers/FennorBEAviWriter.h"
#include "batchencoder/writers/FennorBEMp4Writer.h"
#include "batchencoder/writers/FennorBEMpegWriter.h"
#include "batchencoder/writers/FennorBEWmfRecords.h"
#include "batchencoder/writers/FennorBEWriterFactory.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"

using namespace convtest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The tests here work at two levels. Some only call CreateWriter on the shared encoder and read
// what the muxer was told; each such case ends with ResetRun, so that the next starts without a
// writer. Others run whole jobs, on an encoder of their own with a host attached, and look at the
// samples received and the files left behind.
class ContainerWriters : public ConversionTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the encoder lives entirely
        // within it.
        ConversionTest::SetUp();
        m_encoder = NewEncoder();
    }
    void TearDown() override
    {
        m_encoder.reset();
        ConversionTest::TearDown();
    }

    // The texts of the calls a stand-in module recorded on one interface.
    static std::vector<std::string> Texts(const StandInCalls& module, const std::string& face)
    {
        // Keeps the recorded order and drops calls on other interfaces. A comparison with
        // ElementsAre therefore also fails on a call too many, too few or out of turn on that one
        // interface.
        std::vector<std::string> texts;
        for (const StandInCall& call : module.Calls()) {
            if (call.interfaceName == face)
                texts.push_back(call.Text());
        }
        return texts;
    }

    std::unique_ptr<CFennorBatchEncoder> m_encoder;
};

// Finds the codec settings inside the job, so that a test changes the object the encoder will read
// and not the chooser it was made from. The result is null when the stream's settings are no
// chooser or another codec is chosen. The job must have an audio stream, and it keeps ownership.
CFennorBECmAudioSettingsWMAEncoder* WmaCodec(CFennorBEJobEntry& job)
{
    auto* chooser = dynamic_cast<CFennorBECmAudioSettings*>(job.GetAudioStream(0)->GetStreamSettings());
    return chooser ? dynamic_cast<CFennorBECmAudioSettingsWMAEncoder*>(
                         chooser->Item(static_cast<unsigned long>(chooser->GetChoice())))
                   : nullptr;
}

}  // namespace

TEST_F(ContainerWriters, TheAviWriterNamesItsFileAndHandsOnTheSizeLimit)
{
    StandInCalls muxer(L"ZUVOAviWriterMS.ax");
    ASSERT_TRUE(muxer.Loaded());
    struct Case {
        LONGLONG megabytes;
        const char* limit;
    };
    // The muxer gets less than the limit asked for. 1 MB is 1048576 bytes less 307200 (300 KB),
    // which gives 741376; 700 MB is 734003200 less one percent, 7340032, which gives 726663168. A
    // limit of 0 is still passed on, as 0.
    const Case cases[] = {{0, "SetMaxFileSize(0)"}, {1, "SetMaxFileSize(741376)"}, {700, "SetMaxFileSize(726663168)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        // The log belongs to the loaded module, not to one writer, so the calls of the case before
        // would otherwise be counted again.
        muxer.Clear();
        // The writer gives the name its own extension.
        auto job = ConversionJob(Input(), Output(L"movie.mp4"), FennorBEContainer::AVI, Video::Direct, Audio::Direct);
        betest::FormatOf(*job)->llSplittingSize.value = c.megabytes;
        ASSERT_EQ(S_OK, m_encoder->CreateWriter(job.get())) << Narrow(m_errors.Text());
        EXPECT_THAT(Texts(muxer, "IFennorMuxerSizeLimit"), ElementsAre(c.limit));
        EXPECT_THAT(Texts(muxer, "IFileSinkFilter2"),
                    ElementsAre("SetFileName(" + Narrow(Output(L"movie.avi")) + ")", "SetMode(0)"));
        std::wstring name;
        EXPECT_EQ(S_OK, m_encoder->GetWriter()->GetCurrentFileName(&name));
        EXPECT_EQ(Output(L"movie.avi"), name);
        // Nothing has run yet, and the answer is 0, not the -1 that stands for a count the muxer
        // can't tell.
        EXPECT_EQ(0, m_encoder->GetWriter()->GetOutputSize());
        EXPECT_EQ(S_OK, m_encoder->ResetRun());
    }
}

TEST_F(ContainerWriters, TheAviWriterCarriesNoJobWhoseMuxerCannotTellItsFile)
{
    // The AVI muxer tells its file once it has been named: before, the writer takes no job.
    HRESULT hr = E_FAIL;
    CFennorBEAviWriter writer(m_encoder.get(), &hr);
    ASSERT_EQ(S_OK, hr);
    auto format = betest::MakeFormat(FennorBEContainer::AVI);
    ASSERT_EQ(S_OK, writer.SetFileFormatSettings(format.get()));
    auto video = VideoDest(Video::Direct);
    // With format and stream in place, the missing name is the one thing left for Validate to
    // refuse. Naming the file below, with nothing else changed, turns the answer to S_OK.
    ASSERT_EQ(S_OK, writer.CreateStream(video.get()));
    EXPECT_EQ(E_FAIL, writer.Validate());
    // Filled beforehand to show that a failed call empties the string and leaves no old name for
    // the caller to use.
    std::wstring name = L"stale";
    EXPECT_EQ(E_FAIL, writer.GetCurrentFileName(&name));
    EXPECT_EQ(L"", name);
    ASSERT_EQ(S_OK, writer.SetOutputFile(Output(L"named.avi").c_str(), 0));
    EXPECT_EQ(S_OK, writer.Validate());
    EXPECT_EQ(S_OK, writer.GetCurrentFileName(&name));
    EXPECT_EQ(Output(L"named.avi"), name);
}

TEST_F(ContainerWriters, EachWriterTakesTheStreamsItsContainerCarries)
{
    struct Case {
        const char* name;
        long container;
        int videoStreams;
        int audioStreams;
        HRESULT expected;
        const wchar_t* written;  // the name the muxer is given
    };
    // AVI, WMV and MP4 refuse a second video, and AVI and WMV also refuse a job without one. FLV
    // takes sound alone. The audio containers want exactly one audio stream and accept a job that
    // has a video stream beside it. The AVI, FLV and MPEG writers put their own extension on
    // out.mp4; the audio and ASF writers keep the name.
    const Case cases[] = {
        {"AVI, audio only", FennorBEContainer::AVI, 0, 1, E_INVALIDARG, nullptr},
        {"AVI, two videos", FennorBEContainer::AVI, 2, 1, E_INVALIDARG, nullptr},
        {"AVI, one video and two audio streams", FennorBEContainer::AVI, 1, 2, S_OK, L"out.avi"},
        {"FLV, audio only", FennorBEContainer::FLV, 0, 1, S_OK, L"out.flv"},
        {"FLV, two videos", FennorBEContainer::FLV, 2, 0, E_INVALIDARG, nullptr},
        {"WAVE, one audio and one video", FennorBEContainer::AudioWave, 1, 1, S_OK, L"out.mp4"},
        {"WAVE, two audio streams", FennorBEContainer::AudioWave, 0, 2, E_INVALIDARG, nullptr},
        {"FLAC, no audio", FennorBEContainer::AudioFLAC, 1, 0, E_INVALIDARG, nullptr},
        {"FLAC, one audio", FennorBEContainer::AudioFLAC, 0, 1, S_OK, L"out.mp4"},
        {"WMV, audio only", FennorBEContainer::WMV, 0, 1, E_INVALIDARG, nullptr},
        {"WMV, two videos", FennorBEContainer::WMV, 2, 0, E_INVALIDARG, nullptr},
        {"ASF, one video, the name kept", FennorBEContainer::ASF, 1, 1, S_OK, L"out.mp4"},
        {"MP4, two videos", FennorBEContainer::MP4, 2, 0, E_INVALIDARG, nullptr},
        {"MPEG, two videos", FennorBEContainer::MPEG2, 2, 1, S_OK, L"out.mpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The job is made without streams and filled below, as the table needs numbers of streams
        // that the two arguments cannot express.
        auto job = ConversionJob(Input(), Output(L"out.mp4"), c.container, Video::None, Audio::None);
        for (int i = 0; i < c.videoStreams; ++i)
            Append(job->m_vVideoStreams, VideoDest(Video::Direct));
        for (int i = 0; i < c.audioStreams; ++i)
            Append(job->m_vAudioStreams, AudioDest(Audio::Direct));
        EXPECT_EQ(c.expected, m_encoder->CreateWriter(job.get())) << Narrow(m_errors.Text());
        if (c.written) {
            std::wstring name;
            ASSERT_NE(nullptr, m_encoder->GetWriter());
            EXPECT_EQ(S_OK, m_encoder->GetWriter()->GetCurrentFileName(&name));
            EXPECT_EQ(Output(c.written), name);
        } else {
            // A refusal leaves the encoder without a writer, so callers have to check the pointer
            // before they use it.
            EXPECT_EQ(nullptr, m_encoder->GetWriter());
        }
        // Needed after refused cases as well as accepted ones, and it succeeds for both.
        EXPECT_EQ(S_OK, m_encoder->ResetRun());
    }
}

TEST_F(ContainerWriters, TheAudioWriterSetsTheFormatOfItsContainerAndPassesTagsOn)
{
    StandInCalls muxer(L"ZUVOAudioWriter.ax");
    ASSERT_TRUE(muxer.Loaded());
    // One constant for two rows: the MP3 and MPA containers select the same format in the filter.
    const char* mp3 = "SetFormat({B2A21E65-AB7C-4A27-9A61-522C83121C19})";
    struct Case {
        long container;
        const char* format;
    };
    const Case cases[] = {
        {FennorBEContainer::AudioMP3, mp3},
        {FennorBEContainer::AudioMPA, mp3},
        {FennorBEContainer::AudioOGG, "SetFormat({BCA934C5-8BF8-4240-B412-DD3B2C787E94})"},
        {FennorBEContainer::AudioWMA, "SetFormat({1ED75155-991B-416A-B1DE-DAD4A62FF139})"},
        {FennorBEContainer::AudioWave, "SetFormat({FAD40D11-DD16-4DBA-8B86-2E7910EB78F8})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        muxer.Clear();
        auto job = ConversionJob(Input(), Output(L"tune.mp3"), c.container, Video::None, Audio::Direct);
        ASSERT_EQ(S_OK, job->GetMediaComment().Add("TITLE", "First"));
        // The key has 30 characters, and the filter receives the first 19, AVERYLONGKEYOFMORET.
        // The value is not cut, and the tag keeps its place between the other two.
        ASSERT_EQ(S_OK, job->GetMediaComment().Add("AVERYLONGKEYOFMORETHANNINETEEN", "Second"));
        ASSERT_EQ(S_OK, job->GetMediaComment().Add("ARTIST", "Third"));
        ASSERT_EQ(S_OK, m_encoder->CreateWriter(job.get())) << Narrow(m_errors.Text());
        EXPECT_THAT(Texts(muxer, "IFennorAudioWriterSetup"), ElementsAre(c.format));
        EXPECT_THAT(Texts(muxer, "IFennorAudioWriterTags"),
                    ElementsAre("AddTag(TITLE, First)", "AddTag(AVERYLONGKEYOFMORET, Second)", "AddTag(ARTIST, Third)"));
        // A writer in one pass only.
        CZUVOConnectonImpl connection;
        EXPECT_EQ(E_NOTIMPL, m_encoder->GetWriter()->Connect(&connection, 1));
        EXPECT_EQ(S_OK, m_encoder->ResetRun());
    }
}

TEST_F(ContainerWriters, AByteCountTheMuxerCannotTellIsReportedOnce)
{
    // The run asks on every poll; the answer -1 leaves the reports' byte count at 0.
    struct Case {
        const char* name;
        long container;
        Video video;
        const wchar_t* output;
        const wchar_t* message;
    };
    const Case cases[] = {
        // Before a run the audio writer's stand-in has no file and no count.
        {"audio writer", FennorBEContainer::AudioWave, Video::None, L"count.wav",
         L"The audio writer filter can't tell the bytes written"},
        {"MPEG writer", FennorBEContainer::MPEG2, Video::Direct, L"count.mpg",
         L"The MPEG muxer can't tell the bytes written"},
    };
    SetEnvironmentVariableW(L"ZUVO_STANDIN_MPEG_KB", L"fail");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = ConversionJob(Input(), Output(c.output), c.container, c.video, Audio::Direct);
        ASSERT_EQ(S_OK, m_encoder->CreateWriter(job.get()));
        // Drops whatever CreateWriter may have reported, so that the count below is that of the
        // polls alone.
        m_errors.Clear();
        // Three polls give three answers of -1 but one error. The run asks again and again, and a
        // message for each poll would flood the report; the writer has to remember that it has
        // already complained.
        for (int poll = 0; poll < 3; ++poll)
            EXPECT_EQ(-1, m_encoder->GetWriter()->GetOutputSize());
        EXPECT_EQ(1u, m_errors.Count()) << Narrow(m_errors.Text());
        EXPECT_TRUE(m_errors.Has(E_UNEXPECTED, c.message));
        EXPECT_EQ(S_OK, m_encoder->ResetRun());
    }
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that follow.
    SetEnvironmentVariableW(L"ZUVO_STANDIN_MPEG_KB", nullptr);
}

TEST_F(ContainerWriters, AWindowsMediaAudioJobHandsItsFormatToTheAudioWriter)
{
    StandInCalls muxer(L"ZUVOAudioWriter.ax");
    ASSERT_TRUE(muxer.Loaded());
    struct Case {
        long stereoMode;
        long channels;
    };
    // Stereo mode 3 has to arrive as one channel and mode 1 as two. The mode's own number is never
    // passed on, so the pairs check the translation.
    for (const Case& c : {Case{3, 1}, Case{1, 2}}) {
        SCOPED_TRACE(c.stereoMode);
        muxer.Clear();
        auto encoder = NewEncoder();
        Host host;
        host.Attach(*encoder);
        const std::wstring output = Output(L"tune.wma");
        auto job = ConversionJob(Input(), output, FennorBEContainer::AudioWMA, Video::None, Audio::None);
        CFennorBECmAudioSettings chooser;
        ASSERT_EQ(S_OK, chooser.SelectItem("CFennorBECmAudioSettingsWMAEncoder", 0, PSMatchMode::ClassName));
        Append(job->m_vAudioStreams, betest::MakeDest(1, &chooser));
        // The stream was made from the chooser, so the mode is set on the job's settings and not
        // on the local object.
        CFennorBECmAudioSettingsWMAEncoder* wma = WmaCodec(*job);
        ASSERT_NE(nullptr, wma);
        ASSERT_EQ(S_OK, wma->eStereoMode.SelectByValue(c.stereoMode));
        ASSERT_EQ(S_OK, encoder->AddJob(job.get()));
        ASSERT_TRUE(RunToEnd(*encoder));
        EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText();
        const std::string channels = std::to_string(c.channels);
        // Between the two cases only the channel count differs. The rest comes from the codec's
        // defaults, which neither case changes.
        EXPECT_THAT(Texts(muxer, "IFennorAudioWriterWmaSetup"),
                    ElementsAre("SetWmaFormat(44100, " + channels + ", 16, 353, 128000, 128000, 128000, 0, 1, null)"));
        // The filter takes the decoded audio in the codec's channels and encodes it itself.
        EXPECT_THAT(Texts(muxer, "Sink"),
                    ElementsAre(HasSubstr("Received(0, Audio PCM WaveFormatEx tag=1 channels=" + channels + " rate=44100")));
    }
}

TEST_F(ContainerWriters, TheFlvMuxerAndTheFlacSinkReceiveTheJobsStreams)
{
    StandInCalls flv(L"ZUVOFLVMuxer.ax");
    StandInCalls flac(L"ZUVOTestRenderer.ax");
    ASSERT_TRUE(flv.Loaded() && flac.Loaded());
    flv.Clear();
    flac.Clear();
    auto encoder = NewEncoder();
    Host host;
    host.Attach(*encoder);
    auto flvJob = ConversionJob(Input(), Output(L"clip.avi"), FennorBEContainer::FLV, Video::Direct, Audio::Direct);
    auto flacJob = ConversionJob(Input(), Output(L"tune.flac"), FennorBEContainer::AudioFLAC, Video::None, Audio::Direct);
    ASSERT_EQ(S_OK, encoder->AddJob(flvJob.get()));
    ASSERT_EQ(S_OK, encoder->AddJob(flacJob.get()));
    ASSERT_TRUE(RunToEnd(*encoder));
    // Two jobs were queued, yet the host hears one result: completion is reported once for the
    // whole run.
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText();
    // Both jobs take the sound directly, so the bytes at each sink must equal the PCM data of the
    // source, with nothing lost, padded or converted.
    const long long audioBytes = static_cast<long long>(SourcePcm(m_spec).size());
    const std::string audio = "Audio PCM WaveFormatEx tag=1 channels=2 rate=44100 bits=16 align=4 bytes=176400";
    EXPECT_THAT(Texts(flv, "IFileSinkFilter2"), ElementsAre("SetFileName(" + Narrow(Output(L"clip.flv")) + ")", "SetMode(0)"));
    // Pin 0 carries the video and pin 1 the sound. YV12 needs 12 bits for a pixel, so a 64x48
    // frame is 64 * 48 * 3 / 2 = 4608 bytes, and the 50 frames make 230400.
    EXPECT_THAT(Texts(flv, "Sink"),
                // The video as the platform's decoding parser gives an AVI with sound (YV12).
                ElementsAre("Received(0, Video YV12 VideoInfo 64x48 frame=400000, 50, " +
                                std::to_string(50 * 64 * 48 * 3 / 2) + ")",
                            "Received(1, " + audio + ", 50, " + std::to_string(audioBytes) + ")"));
    EXPECT_THAT(Texts(flac, "Sink"), ElementsAre("Received(0, " + audio + ", 50, " + std::to_string(audioBytes) + ")"));
    EXPECT_EQ(static_cast<size_t>(audioBytes), ReadFileBytes(Output(L"tune.flac")).size());
}

// The MP4 writer: flavour, hint tracks, extension and size limit per container and settings;
// chapters from the bookmarks and tags from the segments or the media comment.
TEST_F(ContainerWriters, TheMp4WriterTellsItsMuxerTheFlavourAndNamesTheFile)
{
    StandInCalls muxer(L"ZUVOmp4Writer.ax");
    ASSERT_TRUE(muxer.Loaded());
    struct Case {
        const char* name;
        long container;
        const char* fileExt;
        long specification;  // -1: the default
        bool hints;
        LONGLONG megabytes;
        HRESULT result;
        std::vector<std::string> calls;
        const wchar_t* written;
    };
    // The flavour is 1 for MP4 and 3 for PSP, while for 3GPP it is the number of the chosen
    // specification, which also decides between 3g2 and 3gp. Hint tracks are mentioned to the
    // muxer for MP4 only. The file extension setting works with or without its dot, keeps the
    // job's name when empty, and is ignored by PSP and 3GPP. Unlike the AVI writer, this one makes
    // no call for a limit of 0.
    const Case cases[] = {
        {"MP4", FennorBEContainer::MP4, "mp4", -1, false, 0, S_OK, {"SetFlavour(1)", "SetHintTracks(0)"}, L"movie.mp4"},
        {"MP4 with hint tracks and a limit", FennorBEContainer::MP4, ".m4v", -1, true, 700, S_OK,
         {"SetFlavour(1)", "SetHintTracks(1)", "SetMaxFileSize(726663168)"}, L"movie.m4v"},
        {"MP4 without an extension", FennorBEContainer::MP4, "", -1, false, 0, S_OK, {"SetFlavour(1)", "SetHintTracks(0)"},
         L"movie.avi"},
        {"PSP", FennorBEContainer::PSP, "mp4", -1, false, 0, S_OK, {"SetFlavour(3)"}, L"movie.MP4"},
        {"3GPP2", FennorBEContainer::GPP3, "mp4", 4, false, 0, S_OK, {"SetFlavour(4)"}, L"movie.3g2"},
        {"3GPP for DoCoMo", FennorBEContainer::GPP3, "mp4", 6, false, 0, S_OK, {"SetFlavour(6)"}, L"movie.3gp"},
        // An extension that would lead the output elsewhere is refused before the muxer hears of it.
        {"an extension with a path", FennorBEContainer::MP4, "mp4\\..\\x", -1, false, 0, E_INVALIDARG, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        muxer.Clear();
        auto job = ConversionJob(Input(), Output(L"movie.avi"), c.container, Video::Direct, Audio::Direct);
        CFennorBECmFileFormatSettings* format = betest::FormatOf(*job);
        format->sFileExt.value = c.fileExt;
        format->bMP4UseHintTracks.value = c.hints;
        format->llSplittingSize.value = c.megabytes;
        // A row with -1 leaves the choice untouched, so the default of the settings applies.
        if (c.specification >= 0) {
            ASSERT_EQ(S_OK, format->e3GPPSpecification.SelectByValue(c.specification));
        }
        // The job's own check refuses the extension first; the writer refuses it as well.
        HRESULT hr = m_encoder->CreateWriter(job.get());
        EXPECT_EQ(c.result, hr) << Narrow(m_errors.Text());
        // For the refused extension this list is empty: the check comes before the first call to
        // the muxer, which is therefore left without half a setup.
        EXPECT_EQ(c.calls, Texts(muxer, "IFennorMp4MuxerSetup"));
        if (c.written) {
            std::wstring name;
            EXPECT_EQ(S_OK, m_encoder->GetWriter()->GetCurrentFileName(&name));
            EXPECT_EQ(Output(c.written), name);
        }
        EXPECT_EQ(S_OK, m_encoder->ResetRun());
    }
    {
        // The writer itself, handed such settings directly.
        HRESULT hr = E_FAIL;
        CFennorBEMp4Writer writer(m_encoder.get(), &hr);
        auto format = betest::MakeFormat(FennorBEContainer::MP4);
        format->sFileExt.value = "..\\..\\evil";
        EXPECT_EQ(E_INVALIDARG, writer.SetFileFormatSettings(format.get()));
        format->sFileExt.value = "mp4";
        // The same writer takes good settings after it has refused bad ones, so a refusal does not
        // spoil the object.
        EXPECT_EQ(S_OK, writer.SetFileFormatSettings(format.get()));
        // A 3GPP specification that names no entry (as a document may give it): refused, and
        // the writer reset as after every other refusal.
        auto noSpecification = betest::MakeFormat(FennorBEContainer::GPP3);
        // Both positions are put out of range, the user's choice and the default, so that neither
        // can supply an entry.
        noSpecification->e3GPPSpecification.dwUserChoice = 99;
        noSpecification->e3GPPSpecification.dwDefPropIndex = 99;
        EXPECT_EQ(E_INVALIDARG, writer.SetFileFormatSettings(noSpecification.get()));
        // The settings accepted just before are gone as well: after a refusal the writer holds
        // none, neither the new ones nor the old.
        EXPECT_EQ(nullptr, writer.GetFileFormatSettings());
    }
    // Two video streams are refused.
    auto job = ConversionJob(Input(), Output(L"two.mp4"), FennorBEContainer::MP4, Video::Direct, Audio::None);
    // A good extension, so that the second video stream is the only reason left for the refusal.
    betest::FormatOf(*job)->sFileExt.value = "mp4";
    Append(job->m_vVideoStreams, VideoDest(Video::Direct));
    EXPECT_EQ(E_INVALIDARG, m_encoder->CreateWriter(job.get()));
}

TEST_F(ContainerWriters, TheMp4WriterHandsOnChaptersAndTags)
{
    StandInCalls muxer(L"ZUVOmp4Writer.ax");
    auto job = ConversionJob(Input(), Output(L"tags.mp4"), FennorBEContainer::MP4, Video::Direct, Audio::Direct,
                             0, kSecond);
    betest::FormatOf(*job)->sFileExt.value = "mp4";
    CFennorBEOneFileSource* file = job->GetSource(0);
    CFennorBESourceSegment* first = file->GetSegment(0);
    // Bookmarks go to the muxer unchanged, segment after segment. The second segment begins at
    // kSecond, but its bookmark of 6000000 arrives as 6000000, without the segment's start added.
    first->vBookmark = {0, 3000000};
    first->cMetaTitle = "Segment title";
    first->cMetaArtist = "Segment artist";
    auto second = MakeSegment(kSecond, 2 * kSecond);
    second->vBookmark = {6000000};
    Append(file->vInpSegments, std::move(second));
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> comment;
        std::vector<std::string> tags;  // per segment: artist, title, comment
    };
    // The muxer gets artist, title and comment for each segment, empty texts included, which makes
    // six calls for two segments. One entry in the media comment is enough to replace the
    // segments' texts altogether: in the second case the title goes to both segments, and the
    // first segment's artist is sent empty.
    const Case cases[] = {
        {"the segments' texts",
         {},
         {"SetArtist(Segment artist)", "SetTitle(Segment title)", "SetComment()", "SetArtist()", "SetTitle()",
          "SetComment()"}},
        {"the media comment's title only",
         {{"title", "Comment title"}},
         {"SetArtist()", "SetTitle(Comment title)", "SetComment()", "SetArtist()", "SetTitle(Comment title)",
          "SetComment()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        muxer.Clear();
        // One job serves both cases, so the entries of the case before must go.
        job->GetMediaComment().Clear();
        for (const auto& entry : c.comment)
            job->GetMediaComment().Add(entry.first, entry.second);
        ASSERT_EQ(S_OK, m_encoder->CreateWriter(job.get())) << Narrow(m_errors.Text());
        EXPECT_THAT(Texts(muxer, "IFennorMp4MuxerSetup"),
                    ElementsAre("SetFlavour(1)", "SetHintTracks(0)", "AddChapter(0)", "AddChapter(3000000)",
                                "AddChapter(6000000)"));
        EXPECT_EQ(c.tags, Texts(muxer, "IFennorMp4MuxerTags"));
        // The chapters were handed over while the writer was created. A further request is
        // answered with S_FALSE, which still counts as success for a caller that tests with
        // SUCCEEDED.
        EXPECT_EQ(S_FALSE, m_encoder->GetWriter()->SetChapters(job.get()));
        EXPECT_EQ(S_OK, m_encoder->ResetRun());
    }
}

// The MPEG writer: the format number of each container, the size limit in kilobytes, the bytes
// written read back, and its own extension.
TEST_F(ContainerWriters, TheMpegWriterSelectsTheFormatAndTheLimit)
{
    StandInCalls muxer(L"ZUVOMpegMuxer.ax");
    ASSERT_TRUE(muxer.Loaded());
    struct Case {
        long container;
        LONGLONG megabytes;
        std::vector<std::string> calls;
    };
    // The limit is reduced as for AVI, but in kilobytes: 700 MB is 716800 less one percent, 7168,
    // which gives 709632; 4 MB is 4096 less 300, which gives 3796. One percent of 4 MB would be
    // about 41, so the 300 apply. MPEG2TS and MPEGTSHD share format 7. Initialise has to come
    // first in every case.
    const Case cases[] = {
        {FennorBEContainer::MPEG1, 0, {"Initialise(0)", "SetFormat(1)", "SetMaxSizeKB(0)"}},
        {FennorBEContainer::VCD, 700, {"Initialise(0)", "SetFormat(2)", "SetMaxSizeKB(709632)"}},
        {FennorBEContainer::MPEG2, 4, {"Initialise(0)", "SetFormat(3)", "SetMaxSizeKB(3796)"}},
        {FennorBEContainer::SVCD, 0, {"Initialise(0)", "SetFormat(4)", "SetMaxSizeKB(0)"}},
        {FennorBEContainer::MVCD, 0, {"Initialise(0)", "SetFormat(5)", "SetMaxSizeKB(0)"}},
        {FennorBEContainer::DVD, 0, {"Initialise(0)", "SetFormat(6)", "SetMaxSizeKB(0)"}},
        {FennorBEContainer::MPEG2TS, 0, {"Initialise(0)", "SetFormat(7)", "SetMaxSizeKB(0)"}},
        {FennorBEContainer::MPEGTSHD, 0, {"Initialise(0)", "SetFormat(7)", "SetMaxSizeKB(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        muxer.Clear();
        auto job = ConversionJob(Input(), Output(L"movie.avi"), c.container, Video::Direct, Audio::Direct);
        betest::FormatOf(*job)->llSplittingSize.value = c.megabytes;
        ASSERT_EQ(S_OK, m_encoder->CreateWriter(job.get())) << Narrow(m_errors.Text());
        EXPECT_EQ(c.calls, Texts(muxer, "IFennorMpegMuxerSetup"));
        std::wstring name;
        EXPECT_EQ(S_OK, m_encoder->GetWriter()->GetCurrentFileName(&name));
        EXPECT_EQ(Output(L"movie.mpg"), name);
        EXPECT_EQ(S_OK, m_encoder->ResetRun());
    }
    // Limits beyond 32 bits of kilobytes stay the largest limit.
    EXPECT_EQ(0xFFFFFFFFu, CFennorBEMpegWriter::LimitKilobytes(0x7FFFFFFFFFFFLL));
    // A negative limit becomes 0, the same value a job without a limit sends, and does not wrap
    // round to a huge unsigned number.
    EXPECT_EQ(0u, CFennorBEMpegWriter::LimitKilobytes(-1));
    // The formats in use start at 1, which leaves 0 to mean that the container is not one for this
    // muxer.
    EXPECT_EQ(0u, CFennorBEMpegWriter::FormatNumber(FennorBEContainer::AVI));

    // The bytes written, from the muxer's kilobytes.
    auto job = ConversionJob(Input(), Output(L"size.mpg"), FennorBEContainer::MPEG2, Video::Direct, Audio::Direct);
    ASSERT_EQ(S_OK, m_encoder->CreateWriter(job.get()));
    SetEnvironmentVariableW(L"ZUVO_STANDIN_MPEG_KB", L"1500");
    EXPECT_EQ(1536000, m_encoder->GetWriter()->GetOutputSize());
    SetEnvironmentVariableW(L"ZUVO_STANDIN_MPEG_KB", nullptr);
    EXPECT_EQ(0, m_encoder->GetWriter()->GetMuxerCounter());
    EXPECT_EQ(S_OK, m_encoder->ResetRun());

    // Another container code handed to the writer itself: refused once the muxer is there.
    HRESULT hr = E_FAIL;
    CFennorBEMpegWriter writer(m_encoder.get(), &hr);
    auto format = betest::MakeFormat(FennorBEContainer::AVI);
    EXPECT_EQ(E_INVALIDARG, writer.SetFileFormatSettings(format.get()));
    EXPECT_EQ(S_OK, writer.Validate());
    // The refused settings leave a muxer that can still answer, so the size is 0 and not -1.
    EXPECT_EQ(0, writer.GetOutputSize());
}

TEST_F(ContainerWriters, AnMpegJobConvertsAndReportsTheBytesWritten)
{
    // Frames of 320x240 give the graph time to be seen at work. The stand-in writes what it
    // receives as it comes and counts it in kilobytes, unless the environment names the count.
    mediafiles::AviSpec spec = m_spec;
    spec.width = 320;
    spec.height = 240;
    auto input = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(input->Valid());
    for (const wchar_t* told : {static_cast<const wchar_t*>(nullptr), L"1500"}) {
        SCOPED_TRACE(told ? "a count the muxer is told" : "the muxer's own count");
        SetEnvironmentVariableW(L"ZUVO_STANDIN_MPEG_KB", told);
        auto encoder = NewEncoder();
        // Without a pause between polls even this short run gives status reports to look at.
        encoder->SetPollInterval(0);
        Host host;
        host.Attach(*encoder);
        const std::wstring output = Output(L"movie.mpg");
        auto job = ConversionJob(input->Path(), Output(L"movie.avi"), FennorBEContainer::MPEG2, Video::Direct,
                                 Audio::Direct);
        ASSERT_TRUE(QueueAndRun(*encoder, {job.get()}));
        // Removed straight after the run, ahead of the checks, so that a failed ASSERT below
        // cannot leave it set.
        SetEnvironmentVariableW(L"ZUVO_STANDIN_MPEG_KB", nullptr);
        EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText();
        // The writer changed the extension, and no file may appear under the name the job was
        // given.
        EXPECT_FALSE(Exists(Output(L"movie.avi")));
        const LONGLONG written = static_cast<LONGLONG>(ReadFileBytes(output).size());
        EXPECT_GT(written, 0);

        const std::vector<BEJOBSTATUSA> reports = host.StatusRecordsA();
        ASSERT_FALSE(reports.empty());
        LONGLONG last = 0;
        // In the told pass each report must be 1500 * 1024 = 1536000. In the other, a report may
        // lag behind the file, because part of a kilobyte is not counted, but it may not pass the
        // file's final size or fall below the report before.
        for (const BEJOBSTATUSA& r : reports) {
            if (told) {
                EXPECT_EQ(1500 * 1024, r.llJobBytes);
            } else {
                // Whole kilobytes of what reached the file, never fewer than reported before.
                EXPECT_EQ(0, r.llJobBytes % 1024);
                EXPECT_GE(r.llJobBytes, last);
                EXPECT_LE(r.llJobBytes, written);
            }
            // With a single job in the queue, the total over all jobs is that job's own count.
            EXPECT_EQ(r.llJobBytes, r.llTotalBytes);
            last = r.llJobBytes;
        }
        EXPECT_GT(last, 0) << "the last report counts what was written";
        // The second pass writes to the same path, so the file of the first must not be there to
        // be measured in its place.
        EXPECT_TRUE(DeleteFileW(output.c_str()));
    }
}

// ---- The Windows Media writer

namespace {

template <size_t N>
DWORD WordAt(const std::array<BYTE, N>& record, size_t offset)
{
    // Copied and not read through a cast pointer, as the record is a plain byte array with no
    // promise of alignment. The offset is not checked: offset + 4 must stay within N.
    DWORD value = 0;
    std::memcpy(&value, record.data() + offset, 4);
    return value;
}

template <size_t N>
WORD ShortAt(const std::array<BYTE, N>& record, size_t offset)
{
    // As WordAt, for two bytes: offset + 2 must stay within N.
    WORD value = 0;
    std::memcpy(&value, record.data() + offset, 2);
    return value;
}

CTQMediaType Rgb(LONG width, LONG height, REFERENCE_TIME timePerFrame, std::vector<BYTE> extra = {})
{
    // The vector starts zeroed, so header fields not set below are 0. The extra bytes lie directly
    // behind the header and count towards the length of the format block.
    std::vector<BYTE> block(sizeof(VIDEOINFOHEADER) + extra.size());
    auto* header = reinterpret_cast<VIDEOINFOHEADER*>(block.data());
    header->AvgTimePerFrame = timePerFrame;
    header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header->bmiHeader.biWidth = width;
    // Negative for a top-down bitmap, which lets the tests see whether the sign is taken off
    // before the height goes into a record.
    header->bmiHeader.biHeight = -height;
    header->bmiHeader.biBitCount = 24;
    std::copy(extra.begin(), extra.end(), block.begin() + sizeof(VIDEOINFOHEADER));
    CTQMediaType type;
    type.SetType(MEDIATYPE_Video);
    type.SetSubtype(MEDIASUBTYPE_RGB24);
    type.SetFormatType(FORMAT_VideoInfo);
    type.SetFormat(block.data(), static_cast<ULONG>(block.size()));
    return type;
}

}  // namespace

TEST(WmfRecords, VideoRecordLayout)
{
    // The records are handed over as raw blocks with fixed offsets, so a changed size is caught
    // when compiling. The same number also has to stand in the first four bytes.
    static_assert(sizeof(FennorBEWmfVideoRecord) == 936 && sizeof(FennorBEWmfAudioRecord) == 888, "record sizes");
    CFennorBECmVideoSettingWMV codec;
    // Given in thousands: 1000 here becomes 1000000 at offset 348.
    codec.iBitrate.value = 1000;
    codec.iKFInterval.value = 8;
    // Any recognisable identifier would do here; the test only looks for these 16 bytes at offset
    // 8.
    codec.guidEncoder = MEDIASUBTYPE_RGB24;
    FennorBEWmfVideoRecord record{};
    ASSERT_EQ(S_OK, FennorBEWmf::BuildVideoRecord(codec, Rgb(640, 480, 400000, {1, 2, 3}), 30.0, &record));
    EXPECT_EQ(936u, WordAt(record, 0));
    EXPECT_EQ(1u, WordAt(record, 4));
    EXPECT_EQ(0, std::memcmp(record.data() + 8, &MEDIASUBTYPE_RGB24, 16));
    EXPECT_EQ(1000000u, WordAt(record, 348));
    EXPECT_EQ(3000u, WordAt(record, 352));
    EXPECT_EQ(100u, WordAt(record, 356));
    double rate = 0;
    std::memcpy(&rate, record.data() + 360, 8);
    // The source's own rate wins over the 30.0 passed in. A frame lasts 400000 units of 100 ns,
    // and 10000000 / 400000 = 25.
    EXPECT_DOUBLE_EQ(25.0, rate);
    EXPECT_EQ(640u, WordAt(record, 368));
    EXPECT_EQ(480u, WordAt(record, 372));
    // The source is a top-down bitmap without picture aspect: the aspect of its size, unsigned.
    EXPECT_EQ(640u, WordAt(record, 376));
    EXPECT_EQ(480u, WordAt(record, 380));
    EXPECT_EQ(8u, WordAt(record, 384));
    EXPECT_EQ(3u, WordAt(record, 420));
    // Offset 420 gives the length of the extra format bytes and the bytes follow at 424. The
    // fourth one compared lies past that length and is still 0.
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 0}), std::vector<BYTE>(record.begin() + 424, record.begin() + 428));

    // No frame rate in the source type: the settings' rate. An external encoder: 0 at 4.
    codec.bUseExternalEncoder = true;
    // The record of the first call is used again, so this also shows that the length of the extra
    // bytes goes back to 0 and does not keep the earlier 3.
    ASSERT_EQ(S_OK, FennorBEWmf::BuildVideoRecord(codec, Rgb(64, 48, 0), 29.97, &record));
    std::memcpy(&rate, record.data() + 360, 8);
    EXPECT_DOUBLE_EQ(29.97, rate);
    EXPECT_EQ(0u, WordAt(record, 4));
    EXPECT_EQ(0u, WordAt(record, 420));
    CTQMediaType audio;
    audio.SetType(MEDIATYPE_Audio);
    EXPECT_EQ(E_INVALIDARG, FennorBEWmf::BuildVideoRecord(codec, audio, 25.0, &record));
}

TEST(WmfRecords, AudioRecordLayoutAndItsListPicks)
{
    CFennorBECmAudioSettingsWMAEncoder codec;
    ASSERT_EQ(S_OK, codec.eStereoMode.SelectByValue(3));
    // Covers both ways to pick from a list. The sample rate takes the user's choice, entry 1,
    // which is 44100. The bitrate has no user choice (-1) and falls back to the default, entry 0,
    // which is 128.
    codec.vSampletrate.vlValues = {22050, 44100};
    codec.vSampletrate.lUserChoice = 1;
    codec.vBitrate.vlValues = {128};
    codec.vBitrate.lUserChoice = -1;
    codec.vBitrate.lDeafultValue = 0;
    FennorBEWmfAudioRecord record{};
    ASSERT_EQ(S_OK, FennorBEWmf::BuildAudioRecord(codec, &record));
    EXPECT_EQ(888u, WordAt(record, 0));
    EXPECT_EQ(1u, WordAt(record, 4));
    EXPECT_EQ(3000u, WordAt(record, 348));
    EXPECT_EQ(18u, WordAt(record, 372));
    // From offset 376 the record holds a WAVEFORMATEX, whose 18 bytes are announced at 372: tag,
    // channels, rate, bytes per second, block size, bits and extra length. The bytes per second at
    // 384 follow from the bitrate: 128 * 1000 / 8 = 16000.
    EXPECT_EQ(0x0162, ShortAt(record, 376));
    EXPECT_EQ(1, ShortAt(record, 378));
    EXPECT_EQ(44100u, WordAt(record, 380));
    EXPECT_EQ(16000u, WordAt(record, 384));
    EXPECT_EQ(5945, ShortAt(record, 388));
    EXPECT_EQ(16, ShortAt(record, 390));
    EXPECT_EQ(0, ShortAt(record, 392));
    ASSERT_EQ(S_OK, codec.eStereoMode.SelectByValue(1));
    ASSERT_EQ(S_OK, FennorBEWmf::BuildAudioRecord(codec, &record));
    EXPECT_EQ(2, ShortAt(record, 378));
    // A pick outside a list gives no rate: refused.
    const struct {
        // In turn: a rate index past its two entries, no choice and no default in either list, a
        // bitrate index past its single entry, and a bitrate default past it. In the third row the
        // default would be valid, so a wrong user choice is refused and not replaced by the
        // default.
        long rateChoice, bitrateChoice, bitrateDefault;
    } outside[] = {{2, 0, 0}, {-1, -1, -1}, {0, 5, 0}, {0, -1, 1}};
    for (const auto& c : outside) {
        codec.vSampletrate.lUserChoice = c.rateChoice;
        codec.vSampletrate.lDeafultValue = -1;
        codec.vBitrate.lUserChoice = c.bitrateChoice;
        codec.vBitrate.lDeafultValue = c.bitrateDefault;
        EXPECT_EQ(E_INVALIDARG, FennorBEWmf::BuildAudioRecord(codec, &record));
    }
}

TEST_F(ContainerWriters, AWindowsMediaJobDescribesItsStreamsAndConverts)
{
    StandInCalls writer(L"ZUVOAsfWriter.ax");
    ASSERT_TRUE(writer.Loaded());
    struct Case {
        const char* name;
        long container;
        bool profile;
    };
    // All three containers go through the same writer filter, but only WMV describes its streams
    // in a profile.
    const Case cases[] = {{"WMV", FennorBEContainer::WMV, true}, {"ASF", FennorBEContainer::ASF, false},
                          {"Nintendo", FennorBEContainer::Nintendo, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writer.Clear();
        auto encoder = NewEncoder();
        Host host;
        host.Attach(*encoder);
        const std::wstring output = Output(L"movie.wmv");
        auto job = ConversionJob(Input(), output, c.container, Video::Wmv, Audio::Pcm);
        ASSERT_TRUE(QueueAndRun(*encoder, {job.get()}));
        EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText() << Narrow(m_errors.Text());
        EXPECT_TRUE(Exists(output));
        const std::vector<StandInCall> profile = writer.Calls("IFennorAsfProfileSetup");
        if (!c.profile) {
            EXPECT_TRUE(profile.empty());
        } else {
            // The video stream's record; the PCM stream adds nothing but still reaches the writer.
            ASSERT_EQ(3u, profile.size());
            EXPECT_EQ("StartProfile", profile[0].operation);
            EXPECT_EQ("AddVideoStream", profile[1].operation);
            // The count is asked for last, after the streams have been added.
            EXPECT_EQ("GetStreamCount", profile[2].operation);
            FennorBEWmfVideoRecord record{};
            const std::string& hex = profile[1].arguments.at(0);
            // The log holds the record as hexadecimal text, two characters a byte, so byte i comes
            // from characters 2 * i and 2 * i + 1. The full 936 bytes need 1872 characters; a text
            // that ends too early makes stoi or substr throw, which fails the test.
            for (size_t i = 0; i < record.size(); ++i)
                record[i] = static_cast<BYTE>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
            EXPECT_EQ(936u, WordAt(record, 0));
            EXPECT_EQ(64u, WordAt(record, 368));
            EXPECT_EQ(48u, WordAt(record, 372));
            double rate = 0;
            std::memcpy(&rate, record.data() + 360, 8);
            EXPECT_DOUBLE_EQ(25.0, rate);
        }
        // Video and sound both reach the filter, with a profile or without one.
        EXPECT_EQ(2u, writer.Calls("Sink").size()) << ::testing::PrintToString(writer.Texts());
        // The encoder goes before the file is deleted, since Windows will not delete a file that
        // something still holds open without sharing deletion.
        encoder.reset();
        DeleteFileW(output.c_str());
    }
}

// A Windows Media job whose first audio destination stream asks for a stream ID the input
// lacks: the profile describes the second stream, with its own format, which is the one the
// writer connects.
TEST_F(ContainerWriters, AWindowsMediaProfileDescribesTheAudioStreamsTheInputServes)
{
    StandInCalls writer(L"ZUVOAsfWriter.ax");
    ASSERT_TRUE(writer.Loaded());
    writer.Clear();
    const std::wstring output = Output(L"by-id.wmv");
    auto job = ConversionJob(Input(), output, FennorBEContainer::WMV, Video::Wmv, Audio::None);
    // Builds a destination stream for one stream ID. Each list gets a single entry, which is then
    // chosen, so rate and bitrate are certain and tell the streams apart in the record. The
    // chooser ends with the call, so the stream has to keep its own copy of the settings.
    auto wmaDest = [](long streamId, long rate, long kilobits) {
        CFennorBECmAudioSettings chooser;
        EXPECT_EQ(S_OK, chooser.SelectItem("CFennorBECmAudioSettingsWMAEncoder", 0, PSMatchMode::ClassName));
        auto* wma = dynamic_cast<CFennorBECmAudioSettingsWMAEncoder*>(chooser.GetActiveCodec());
        EXPECT_NE(nullptr, wma);
        // The ASSERT macros need a function that returns void and cannot be used in this lambda,
        // so a null codec is recorded above and stepped over here.
        if (wma) {
            wma->vSampletrate.vlValues = {rate};
            wma->vSampletrate.lUserChoice = 0;
            wma->vBitrate.vlValues = {kilobits};
            wma->vBitrate.lUserChoice = 0;
        }
        return betest::MakeDest(streamId, &chooser);
    };
    Append(job->m_vAudioStreams, wmaDest(197, 48000, 128));  // no stream of ID 197
    Append(job->m_vAudioStreams, wmaDest(193, 32000, 64));

    auto encoder = NewEncoder();
    Host host;
    host.Attach(*encoder);
    ASSERT_EQ(S_OK, encoder->AddJob(job.get())) << Narrow(m_errors.Text());
    const auto described = UseInputWithAudioStreamIds(*encoder);
    ASSERT_TRUE(RunToEnd(*encoder));
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, host.DoneResults()) << host.ErrorText() << Narrow(m_errors.Text());

    std::vector<FennorBEWmfAudioRecord> audio;
    // The video stream is set up through the same interface, so the calls are sorted out by their
    // operation.
    for (const StandInCall& call : writer.Calls("IFennorAsfProfileSetup")) {
        if (call.operation != "AddAudioStream")
            continue;
        FennorBEWmfAudioRecord record{};
        const std::string& hex = call.arguments.at(0);
        for (size_t i = 0; i < record.size(); ++i)
            record[i] = static_cast<BYTE>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        audio.push_back(record);
    }
    ASSERT_EQ(1u, audio.size());
    // These are the second stream's numbers: 32000 Hz, and 64 * 1000 / 8 = 8000 bytes per second.
    // Had the profile described the first destination stream, they would be 48000 and 16000.
    EXPECT_EQ(32000u, WordAt(audio[0], 380));
    EXPECT_EQ(8000u, WordAt(audio[0], 384));
    // The writer filter receives the video and that stream, at its rate.
    EXPECT_THAT(Texts(writer, "Sink"), ::testing::Contains(HasSubstr("rate=32000")));
    encoder.reset();
    DeleteFileW(output.c_str());
}
