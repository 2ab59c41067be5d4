// The base writer: its pure helpers, the output file it names on the muxer, the settings copy and
// the encoder streams it keeps, the single-pass and two-pass connections of the upstream stage to
// the muxer, progress and positions, and what it leaves in the graph when it goes.
#include <shlobj.h>

#include <climits>

#include "WriterTestSupport.h"

namespace writertest {
namespace {

using betest::MakeDest;
using betest::MakeFormat;

// Gives the folder the writer falls back to when it is given none it can use, with a closing
// backslash, so that it compares equal to what GetWorkFolder returns. The buffer has one place
// more than MAX_PATH because GetTempPathW can return that many characters.
std::wstring TemporaryFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, path);
    std::wstring folder(path);
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

// ---- Pure helpers

TEST_F(WriterTest, FileSizeLimitTable)
{
    // The expected bytes follow two rules. Small limits lose a flat 307200 bytes: 1 MB is 1048576
    // - 307200 = 741376, and 4 MB is 4194304 - 307200 = 3887104. From the 5 MB row on, one percent
    // is taken off instead: 5242880 * 0.99 = 5190451.2, cut to 5190451, and 700 MB gives 734003200
    // - 7340032 = 726663168. Zero and negative limits give 0.
    auto writer = NewWriter();
    const struct {
        LONGLONG megabytes;
        LONGLONG bytes;
    } cases[] = {
        {-5, 0},           {0, 0},
        {1, 741376},       {4, 3887104},
        {5, 5190451},      {700, 726663168},
        {LLONG_MAX, LLONG_MAX},  // no overflow for a limit no muxer can reach
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, writer->GetFileSizeLimit(c.megabytes)) << c.megabytes;
}

// Without the aspect flag, width and height are rounded independently of each other. A value
// midway between two multiples goes down (718 to 716, 722 to 720, 6 to 4), one nearer the upper
// multiple goes up (719 to 720, 723 to 724), and whatever would end below 4, negative values
// included, becomes 4.
TEST_F(WriterTest, FrameSizeRoundsToTheNearestMultipleOfFourAndNeverBelowIt)
{
    auto writer = NewWriter();
    Upstream upstream(Graph(), 0);  // a 320 x 240 source without picture aspect
    const struct {
        long in;
        long out;
    } cases[] = {
        {718, 716}, {719, 720}, {721, 720}, {722, 720}, {723, 724}, {481, 480}, {483, 484},
        {4, 4},     {6, 4},     {7, 8},     {2, 4},     {1, 4},     {0, 4},     {-3, 4},
    };
    for (const auto& c : cases) {
        long width = c.in;
        long height = c.in;
        // Starts as the opposite of the expected answer, so a call that does not write the flag
        // fails the test.
        bool changed = false;
        ASSERT_EQ(S_OK, writer->RoundFrameSize(&width, &height, upstream.Pin(0).Get(), &changed, false, 0, 0));
        EXPECT_EQ(c.out, width) << c.in;
        EXPECT_EQ(c.out, height) << c.in;
        // The flag compares the result with the source's 320 x 240, not with the values passed in.
        // That is why the row {4, 4} also expects true although rounding leaves 4 as it is.
        EXPECT_TRUE(changed) << c.in;
    }
    // Both values are altered by rounding, 321 down to 320 and 239 up to 240, yet they land on the
    // source's own size, so the flag has to come back false. It starts as true to show that the
    // call clears it.
    long width = 321;
    long height = 239;
    bool changed = true;
    ASSERT_EQ(S_OK, writer->RoundFrameSize(&width, &height, upstream.Pin(0).Get(), &changed, false, 0, 0));
    EXPECT_EQ(320, width);
    EXPECT_EQ(240, height);
    EXPECT_FALSE(changed) << "the source's own size";

    // Each of the four pointers is required. One is null per call while the other three stay
    // valid, so each check is reached on its own.
    EXPECT_EQ(E_POINTER, writer->RoundFrameSize(nullptr, &height, upstream.Pin(0).Get(), &changed, false, 0, 0));
    EXPECT_EQ(E_POINTER, writer->RoundFrameSize(&width, nullptr, upstream.Pin(0).Get(), &changed, false, 0, 0));
    EXPECT_EQ(E_POINTER, writer->RoundFrameSize(&width, &height, nullptr, &changed, false, 0, 0));
    EXPECT_EQ(E_POINTER, writer->RoundFrameSize(&width, &height, upstream.Pin(0).Get(), nullptr, false, 0, 0));
}

// A kit filter whose output pin offers one VIDEOINFOHEADER2 picture.
ComPtr<IBaseFilter> PictureSource(LONG width, LONG height, DWORD aspectX, DWORD aspectY)
{
    VIDEOINFOHEADER2 header{};
    header.AvgTimePerFrame = 400000;
    header.dwPictAspectRatioX = aspectX;
    header.dwPictAspectRatioY = aspectY;
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 12;
    return TestFilter::Make(L"Picture",
                            {Output({MakeType(MEDIATYPE_Video, MEDIASUBTYPE_YV12, FORMAT_VideoInfo2, &header,
                                              sizeof(header))})});
}

TEST_F(WriterTest, FrameSizeKeepsTheDisplayAspect)
{
    // With the aspect flag set, the height is worked out from the width and the display aspect,
    // which is why most rows pass a height of 0: 640 * 9 / 16 = 360, and 640 * 3 / 4 = 480 when
    // the source's 4:3 is used. An aspect in the arguments goes before the source's, but it needs
    // both of its numbers. With a width of 0 there is nothing to derive from: the width becomes
    // the minimum of 4 and the given height is just rounded, 123 to 124.
    auto writer = NewWriter();
    const struct {
        LONG sourceWidth, sourceHeight;
        LONGLONG aspectX, aspectY;
        long width, height;
        long outWidth, outHeight;
        bool changed;
    } cases[] = {
        {720, 576, 16, 9, 640, 0, 640, 360, true},   // the arguments' display aspect
        {720, 576, 0, 0, 640, 0, 640, 480, true},    // the source's picture aspect 4:3
        {720, 576, 16, 0, 640, 0, 640, 480, true},   // an incomplete argument aspect counts as none
        {720, 576, 4, 3, 720, 0, 720, 540, true},    // square pixels at 4:3
        {720, 540, 4, 3, 720, 0, 720, 540, false},   // the source size itself
        {720, 576, 16, 9, 0, 123, 4, 124, true},     // no width asked for: the height is kept
        {0, 0, 16, 9, 640, 0, 640, 360, true},       // an aspect but no frame size: width / aspect
    };
    for (const auto& c : cases) {
        // Each source carries a 4:3 picture aspect, so rows expecting a 16:9 result show that the
        // arguments won over it.
        ComPtr<IBaseFilter> source = PictureSource(c.sourceWidth, c.sourceHeight, 4, 3);
        long width = c.width;
        long height = c.height;
        // Preset to the wrong answer, so the flag has to be written in both directions.
        bool changed = !c.changed;
        ASSERT_EQ(S_OK, writer->RoundFrameSize(&width, &height, graphtest::PinAt(source.Get(), 0).Get(), &changed,
                                               true, c.aspectX, c.aspectY));
        EXPECT_EQ(c.outWidth, width) << c.sourceWidth << " " << c.aspectX << ":" << c.aspectY << " " << c.width;
        EXPECT_EQ(c.outHeight, height) << c.sourceWidth << " " << c.aspectX << ":" << c.aspectY << " " << c.width;
        EXPECT_EQ(c.changed, changed) << c.sourceWidth << " " << c.aspectX << ":" << c.aspectY << " " << c.width;
    }
}

TEST_F(WriterTest, WorkFolderTable)
{
    // One writer serves the whole table, so the rows build on each other: the folder of one row is
    // still set when the next begins. The row after "abc" therefore also shows that a folder too
    // short to use replaces the earlier one instead of leaving it in place.
    auto writer = NewWriter();
    wchar_t appData[MAX_PATH] = {};
    ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, appData));
    // Must be asked before the first SetOutputFolder, because each later call replaces the
    // default.
    EXPECT_EQ(std::wstring(appData) + L"\\", writer->GetWorkFolder()) << "the default";

    // The limit lies between two and three characters: "d:" is refused and "abc" is taken. A
    // refusal is S_FALSE, a success code, so a caller that tests with SUCCEEDED does not notice
    // the fallback. The closing backslash is added when it is missing and not doubled when it is
    // there.
    const struct {
        const wchar_t* folder;
        HRESULT result;
        std::wstring workFolder;
    } cases[] = {
        {L"d:\\out", S_OK, L"d:\\out\\"},
        {L"d:\\out\\", S_OK, L"d:\\out\\"},
        {L"abc", S_OK, L"abc\\"},
        // Too short to be a folder: the temporary folder, never a drive's root.
        {L"d:", S_FALSE, TemporaryFolder()},
        {L"", S_FALSE, TemporaryFolder()},
        {nullptr, S_FALSE, TemporaryFolder()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, writer->SetOutputFolder(c.folder)) << (c.folder ? c.folder : L"(null)");
        EXPECT_EQ(c.workFolder, writer->GetWorkFolder()) << (c.folder ? c.folder : L"(null)");
    }
}

TEST_F(WriterTest, ConstantAnswers)
{
    // These are the answers a writer gives when nothing overrides them. S_FALSE stands for nothing
    // done and is not an error; E_NOTIMPL from NotifyMuxer is a failure code and has to be told
    // apart from it.
    auto writer = NewWriter();
    CFennorBEJobEntry job;
    EXPECT_EQ(S_FALSE, writer->Hook(0));
    EXPECT_EQ(S_FALSE, writer->SetChapters(&job));
    EXPECT_EQ(S_FALSE, writer->SetMetadata(&job));
    EXPECT_EQ(0, writer->GetOutputSize());
    EXPECT_EQ(0, writer->GetMuxerCounter());
    EXPECT_EQ(S_FALSE, writer->OnJobFinished());
    EXPECT_EQ(S_FALSE, writer->OnSegmentStarted(&job, 0, 0, true));
    // The job pointer is checked even though the base class does nothing with a valid job.
    EXPECT_EQ(E_POINTER, writer->OnSegmentStarted(nullptr, 0, 0, true));
    EXPECT_EQ(S_OK, writer->SetTimes(1, 2));
    EXPECT_EQ(E_NOTIMPL, writer->NotifyMuxer());
}

// ---- The output file

// A name of the given length: C:\<folder>\<file>.avi with a folder of at most 200 characters.
std::wstring NameOfLength(size_t length)
{
    const std::wstring folder = L"C:\\" + std::wstring(200, L'f') + L"\\";
    return folder + std::wstring(length - folder.size() - 4, L'n') + L".avi";
}

TEST_F(WriterTest, OutputFileTakesTheWritersExtension)
{
    // The text after the last dot of the file name is what gets replaced, so "clip.x.avi" keeps
    // its ".x" and the dot in the folder "jobs.old" is left alone. A writer without a usable
    // extension passes the name on untouched, which also spares it the length limit. With an
    // extension the finished name may have 260 characters, and 261 fails.
    const struct {
        const wchar_t* extension;
        std::wstring given;
        HRESULT result;
        std::wstring named;  // empty: nothing named
    } cases[] = {
        {L".mpg", L"D:\\jobs\\clip.avi", S_OK, L"D:\\jobs\\clip.mpg"},
        {L".mpg", L"D:\\jobs\\clip", S_OK, L"D:\\jobs\\clip.mpg"},
        {L".mpg", L"D:\\jobs.old\\clip.x.avi", S_OK, L"D:\\jobs.old\\clip.x.mpg"},
        {L"", L"D:\\jobs\\clip.avi", S_OK, L"D:\\jobs\\clip.avi"},
        {L".", L"D:\\jobs\\clip.avi", S_OK, L"D:\\jobs\\clip.avi"},  // one character: no extension
        {L".avi", NameOfLength(260), S_OK, NameOfLength(260)},
        {L".mpg", NameOfLength(261), E_OUTOFMEMORY, L""},
        {L"", NameOfLength(300), S_OK, NameOfLength(300)},  // kept as it came, whatever its length
        {L".mpg", L"C:\\" + std::wstring(300, L'f') + L"\\clip.avi", E_FAIL, L""},  // cannot be split
    };
    for (const auto& c : cases) {
        // A new writer for each row keeps the name and the call count of an earlier row from
        // showing up in this one.
        auto writer = NewWriter(c.extension);
        m_errors.Clear();
        EXPECT_EQ(c.result, writer->SetOutputFile(c.given.c_str(), 2)) << c.given;
        EXPECT_EQ(c.named, lastMuxer->fileName) << c.given;
        if (SUCCEEDED(c.result)) {
            // The mode given to SetOutputFile has to arrive at the muxer unchanged.
            EXPECT_EQ(2u, lastMuxer->mode);
            std::wstring current;
            EXPECT_EQ(S_OK, writer->GetCurrentFileName(&current));
            EXPECT_EQ(c.named, current);
        } else {
            // A name that cannot be built must stop before the muxer is told, so a failure leaves
            // no half-made name on it.
            EXPECT_EQ(0, lastMuxer->setFileNameCalls);
            EXPECT_NE(0u, m_errors.Count()) << "an error line for " << c.given;
        }
    }
}

// SetOutputFile and GetCurrentFileName do not fail together. A muxer that reports its own file is
// believed, including its failure and its empty name after it refused one. A muxer that cannot
// report falls back to the name the writer remembers, and that name is kept even when setting it
// ended in E_NOINTERFACE.
TEST_F(WriterTest, OutputFileThroughEachKindOfSink)
{
    const struct {
        SinkKind sink;
        HRESULT setFileName;
        HRESULT getCurFile;
        HRESULT result;
        HRESULT currentResult;
        const wchar_t* current;
    } cases[] = {
        {SinkKind::Sink2, S_OK, S_OK, S_OK, S_OK, L"D:\\a\\b.avi"},
        {SinkKind::Sink2, S_OK, E_UNEXPECTED, S_OK, E_UNEXPECTED, L""},  // the muxer's failure
        {SinkKind::Sink2, E_ACCESSDENIED, S_OK, E_ACCESSDENIED, S_OK, L""},
        {SinkKind::Sink1, S_OK, S_OK, S_OK, S_OK, L"D:\\a\\b.avi"},  // the name the writer gave
        {SinkKind::None, S_OK, S_OK, E_NOINTERFACE, S_OK, L"D:\\a\\b.avi"},
    };
    for (const auto& c : cases) {
        // The options have to be in place before NewWriter, which builds the muxer from them.
        muxerOptions.sink = c.sink;
        muxerOptions.setFileName = c.setFileName;
        muxerOptions.getCurFile = c.getCurFile;
        auto writer = NewWriter();
        EXPECT_EQ(c.result, writer->SetOutputFile(L"D:\\a\\b.avi", 0)) << static_cast<int>(c.sink);
        // Filled beforehand so that the rows expecting an empty name show that the string is
        // cleared, also when the call fails.
        std::wstring current = L"stale";
        EXPECT_EQ(c.currentResult, writer->GetCurrentFileName(&current)) << static_cast<int>(c.sink);
        EXPECT_EQ(c.current, current) << static_cast<int>(c.sink);
    }
}

// Two different preconditions give the same E_POINTER: the writer built here by hand has no muxer,
// while the one from NewWriter has a muxer but is handed a null argument.
TEST_F(WriterTest, OutputFileNeedsANameAndAMuxer)
{
    HRESULT hr = E_FAIL;
    TestWriter bare(nullptr, &hr, L".avi");
    ASSERT_EQ(S_OK, hr);
    std::wstring current;
    EXPECT_EQ(E_POINTER, bare.SetOutputFile(L"D:\\a\\b.avi", 0));
    EXPECT_EQ(E_POINTER, bare.GetCurrentFileName(&current));
    auto writer = NewWriter();
    EXPECT_EQ(E_POINTER, writer->SetOutputFile(nullptr, 0));
    EXPECT_EQ(E_POINTER, writer->GetCurrentFileName(nullptr));
}

TEST_F(WriterTest, AnAnalysisPassNamesNoFile)
{
    auto writer = NewWriter();
    // The last argument marks the stream as an analysis pass. The stream has to be added before
    // SetOutputFile, since the writer's streams are how it knows that no file will be written; it
    // then answers S_OK without touching the muxer.
    auto chooser = VideoChooser(new CFennorBECmVideoSettingWMV, false, true);
    ASSERT_EQ(S_OK, AddStream(*writer, *chooser));
    EXPECT_EQ(S_OK, writer->SetOutputFile(L"D:\\a\\b.avi", 0));
    EXPECT_EQ(0, lastMuxer->setFileNameCalls);
}

// ---- File format settings and streams

TEST_F(WriterTest, FileFormatSettingsAreACheckedCopy)
{
    HRESULT hr = E_FAIL;
    // Built directly instead of by NewWriter, because the settings need no muxer.
    TestWriter writer(RootObject(), &hr);
    auto format = MakeFormat(FennorBEContainer::MPEG2);
    ASSERT_EQ(S_OK, writer.SetFileFormatSettings(format.get()));
    ASSERT_NE(nullptr, writer.GetFileFormatSettings());
    // Another address with the same container shows that the writer holds a copy, so later changes
    // to the caller's object do not reach it.
    EXPECT_NE(format.get(), writer.GetFileFormatSettings());
    EXPECT_EQ(FennorBEContainer::MPEG2, writer.GetFileFormatSettings()->eContainerFormat.GetValue());

    CFennorBECmVideoSettings notAFormat;
    // Settings of another class are refused after the held copy has been dropped. A failed call
    // therefore leaves the writer without settings, not with the previous ones.
    EXPECT_EQ(E_INVALIDARG, writer.SetFileFormatSettings(&notAFormat));
    EXPECT_EQ(nullptr, writer.GetFileFormatSettings()) << "the earlier copy goes first";
    EXPECT_EQ(E_POINTER, writer.SetFileFormatSettings(nullptr));

    // No container chosen: no container code to write for.
    format->eContainerFormat.dwUserChoice = 999;
    format->eContainerFormat.dwDefPropIndex = 999;
    EXPECT_EQ(E_INVALIDARG, writer.SetFileFormatSettings(format.get()));
    EXPECT_EQ(nullptr, writer.GetFileFormatSettings());
}

// A destination without settings is not an error: CreateStream answers S_FALSE and adds nothing.
// The failures differ by how far the look into the settings gets: the wrong class, a chooser with
// no choice made (index -1), and a chosen codec that is not of the chooser's own kind. In each of
// these cases both stream counts stay at 0.
TEST_F(WriterTest, CreateStreamTable)
{
    CFennorBECmFileFormatSettings otherSettings;
    auto video = VideoChooser(new CFennorBECmVideoSettingMPEG2);
    auto audio = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder);
    auto noChoice = MakeChooser<CFennorBECmVideoSettings>({new CFennorBECmVideoSettingMPEG2}, -1);
    auto foreignCodec = MakeChooser<CFennorBECmVideoSettings>({new CFennorBECmAudioSettingsPCMEncoder});
    const struct {
        const char* name;
        const CPSDOM* settings;
        HRESULT result;
        size_t videoStreams;
        size_t audioStreams;
    } cases[] = {
        {"no settings", nullptr, S_FALSE, 0, 0},
        {"video", video.get(), S_OK, 1, 0},
        {"audio", audio.get(), S_OK, 0, 1},
        {"no settings class", &otherSettings, E_FAIL, 0, 0},
        {"no chosen codec", noChoice.get(), E_POINTER, 0, 0},
        {"a codec of another kind", foreignCodec.get(), E_INVALIDARG, 0, 0},
    };
    for (const auto& c : cases) {
        auto writer = NewWriter();
        auto dest = MakeDest(0, c.settings);
        EXPECT_EQ(c.result, writer->CreateStream(dest.get())) << c.name;
        EXPECT_EQ(c.videoStreams, writer->GetVideoStreamCount()) << c.name;
        EXPECT_EQ(c.audioStreams, writer->GetAudioStreamCount()) << c.name;
    }

    auto writer = NewWriter();
    EXPECT_EQ(E_POINTER, writer->CreateStream(nullptr));
    // The chooser itself is not enough; it has to come wrapped in a destination stream, as
    // MakeDest does in the table.
    EXPECT_EQ(E_INVALIDARG, writer->CreateStream(video.get())) << "not a destination stream";
}

TEST_F(WriterTest, EachStreamHoldsItsOwnCopyOfTheChooser)
{
    auto writer = NewWriter();
    auto video = VideoChooser(new CFennorBECmVideoSettingMJPEG);
    auto audio = AudioChooser(new CFennorBECmAudioSettingsWMAEncoder);
    auto videoDest = MakeDest(0, video.get());
    auto audioDest = MakeDest(1, audio.get());
    ASSERT_EQ(S_OK, writer->CreateStream(videoDest.get()));
    ASSERT_EQ(S_OK, writer->CreateStream(audioDest.get()));
    // The same destination is used twice on purpose: two streams made from one source must still
    // have separate settings.
    ASSERT_EQ(S_OK, writer->CreateStream(audioDest.get()));

    CFennorBECmVideoSettings* held = writer->GetVideoStream(0)->GetSettings();
    ASSERT_NE(nullptr, held);
    EXPECT_NE(videoDest->GetStreamSettings(), held);
    // The views give the settings as their concrete codec class. A view that is not null shows
    // that the copy kept its real type and was not cut down to the base class.
    EXPECT_NE(nullptr, writer->GetVideoStream(0)->GetViews().mjpeg);
    ASSERT_EQ(2u, writer->GetAudioStreamCount());
    EXPECT_NE(writer->GetAudioStream(0)->GetSettings(), writer->GetAudioStream(1)->GetSettings());
    EXPECT_NE(nullptr, writer->GetAudioStream(1)->GetViews().wma);
    // An index past the end gives null, so callers can probe without asking for the count first.
    EXPECT_EQ(nullptr, writer->GetAudioStream(2));

    // Reset drops streams and settings; the muxer stays.
    writer->Reset();
    EXPECT_EQ(0u, writer->GetVideoStreamCount());
    EXPECT_EQ(0u, writer->GetAudioStreamCount());
    EXPECT_EQ(nullptr, writer->GetFileFormatSettings());
    EXPECT_TRUE(IsInGraph(writer->Muxer()));
}

// ---- Connect, single pass

TEST_F(WriterTest, SinglePassConnectsVideoAndAudioToTheMuxerInputsInOrder)
{
    auto writer = NewWriter();
    Upstream upstream(Graph(), 2);
    auto video = VideoChooser(new CFennorBECmVideoSettingWMV);
    auto pcm = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder);
    auto direct = AudioChooser(new CFennorBECmAudioSettingsLameEncoder, true);
    ASSERT_EQ(S_OK, AddStream(*writer, *video));
    ASSERT_EQ(S_OK, AddStream(*writer, *pcm));
    ASSERT_EQ(S_OK, AddStream(*writer, *direct));

    ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 0));
    EXPECT_TRUE(writer->IsConnected());
    for (int i = 0; i < 3; ++i) {
        ComPtr<IPin> input;
        ASSERT_EQ(S_OK, GetInputPin(writer->Muxer(), i, &input));
        EXPECT_EQ(upstream.Pin(i).Get(), PeerOf(input.Get()).Get()) << "muxer input " << i;
    }
    // Windows Media video passes the decoded video on: the stream's output is the upstream pin.
    ComPtr<IPin> output;
    ASSERT_EQ(S_OK, writer->GetVideoStream(0)->GetOutputPin(&output));
    EXPECT_EQ(upstream.Pin(0).Get(), output.Get());

    // Connected once: a second Connect leaves the graph alone.
    ComPtr<IPin> third;
    ASSERT_EQ(S_OK, GetInputPin(writer->Muxer(), 2, &third));
    // The graph's Disconnect releases one end of a connection, so both pins have to be
    // disconnected. The gap left here is the probe: a second Connect that worked on the graph
    // again would close it.
    ASSERT_EQ(S_OK, Filters()->Disconnect(upstream.Pin(2).Get()));
    ASSERT_EQ(S_OK, Filters()->Disconnect(third.Get()));
    EXPECT_EQ(S_FALSE, writer->Connect(&upstream.connection, 0));
    EXPECT_EQ(nullptr, PeerOf(upstream.Pin(2).Get()).Get());
}

TEST_F(WriterTest, AudioOnlyStartsAtMuxerInputZero)
{
    auto writer = NewWriter();
    // The last argument leaves out the video pin, so the two audio pins are numbered 0 and 1 and
    // the muxer inputs start at 0 as well.
    Upstream upstream(Graph(), 2, false);
    auto pcm = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder);
    ASSERT_EQ(S_OK, AddStream(*writer, *pcm));
    ASSERT_EQ(S_OK, AddStream(*writer, *pcm));
    ASSERT_EQ(S_OK, AddStream(*writer, *pcm));  // a third stream the input does not have

    // Having more audio streams than upstream audio pins is no failure. The surplus stream is
    // passed over, its muxer input stays free, and the writer still counts as connected.
    ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 0));
    for (int i = 0; i < 2; ++i) {
        ComPtr<IPin> input;
        ASSERT_EQ(S_OK, GetInputPin(writer->Muxer(), i, &input));
        EXPECT_EQ(upstream.Pin(i).Get(), PeerOf(input.Get()).Get()) << "muxer input " << i;
    }
    ComPtr<IPin> third;
    ASSERT_EQ(S_OK, GetInputPin(writer->Muxer(), 2, &third));
    EXPECT_EQ(nullptr, PeerOf(third.Get()).Get());
    EXPECT_TRUE(writer->IsConnected());
}

TEST_F(WriterTest, DirectVideoGoesStraightToTheMuxerInPassZeroOnly)
{
    // The second argument marks the stream as direct: its data goes to the muxer as it comes,
    // without an encoder. That is why MPEG-2 connects here, while the same codec without the flag
    // fails in ConnectRefusals for want of its encoder.
    auto direct = VideoChooser(new CFennorBECmVideoSettingMPEG2, true);
    {
        auto writer = NewWriter();
        Upstream upstream(Graph(), 0);
        ASSERT_EQ(S_OK, AddStream(*writer, *direct));
        ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 0));
        ComPtr<IPin> input;
        ASSERT_EQ(S_OK, GetInputPin(writer->Muxer(), 0, &input));
        EXPECT_EQ(upstream.Pin(0).Get(), PeerOf(input.Get()).Get());
    }
    // With no encoder to run twice, a direct stream has no meaning for pass 1 or pass 2, and
    // Connect refuses both with E_INVALIDARG.
    for (long pass : {1L, 2L}) {
        auto writer = NewWriter();
        Upstream upstream(Graph(), 0);
        ASSERT_EQ(S_OK, AddStream(*writer, *direct));
        EXPECT_EQ(E_INVALIDARG, writer->Connect(&upstream.connection, pass)) << pass;
        EXPECT_FALSE(writer->IsConnected());
    }
}

// Whatever the reason for a refusal, the writer must not count as connected, and the error log
// must hold a line with the same code that Connect returned. The audio row has a video stream that
// can be connected, so it shows that a failure further along also fails the whole call.
TEST_F(WriterTest, ConnectRefusals)
{
    auto wmv = VideoChooser(new CFennorBECmVideoSettingWMV);
    auto mpeg2 = VideoChooser(new CFennorBECmVideoSettingMPEG2);
    auto mp3 = AudioChooser(new CFennorBECmAudioSettingsLameEncoder);
    {
        HRESULT hr = E_FAIL;
        TestWriter noMuxer(RootObject(), &hr);
        Upstream upstream(Graph(), 1);
        EXPECT_EQ(E_POINTER, noMuxer.Connect(&upstream.connection, 0));
    }
    const struct {
        const char* name;
        HRESULT validate;
        const CPSDOM* video;
        const CPSDOM* audio;
        HRESULT result;
    } cases[] = {
        {"the writer refuses the job", S_FALSE, wmv.get(), nullptr, E_INVALIDARG},
        // No encoder module on the loader's paths, no such class registered.
        {"an encoded video stream without its encoder", S_OK, mpeg2.get(), nullptr, REGDB_E_CLASSNOTREG},
        {"an encoded audio stream without its encoder", S_OK, wmv.get(), mp3.get(), REGDB_E_CLASSNOTREG},
    };
    for (const auto& c : cases) {
        auto writer = NewWriter();
        Upstream upstream(Graph(), 1);
        // S_FALSE is a success code, so Connect has to insist on S_OK from the validation; a plain
        // SUCCEEDED check would let the refused job through.
        writer->validate = c.validate;
        ASSERT_EQ(S_OK, AddStream(*writer, *c.video)) << c.name;
        if (c.audio) {
            ASSERT_EQ(S_OK, AddStream(*writer, *c.audio)) << c.name;
        }
        m_errors.Clear();
        EXPECT_EQ(c.result, writer->Connect(&upstream.connection, 0)) << c.name;
        EXPECT_FALSE(writer->IsConnected()) << c.name;
        EXPECT_TRUE(m_errors.Has(c.result, L"")) << c.name;
        // The missing connection is noticed before the job is validated: in the first row the
        // validation would answer E_INVALIDARG, yet the result is E_POINTER.
        EXPECT_EQ(E_POINTER, writer->Connect(nullptr, 0)) << c.name;
    }
}

// ---- Connect, two passes and the analysis pass

TEST_F(WriterTest, TwoPassesFirstFeedTheTestRendererThenTheMuxer)
{
    auto writer = NewWriter();
    ASSERT_EQ(S_OK, writer->SetOutputFolder(L"D:\\work"));
    Upstream upstream(Graph(), 1);
    auto streamOwned = NewScriptedStream(*writer, new CFennorBECmVideoSettingZUVO);
    // The raw pointer is taken before ownership moves to the writer, and it is valid as long as
    // the writer keeps the stream.
    ScriptedVideoStream* stream = streamOwned.get();
    writer->AdoptVideoStream(std::move(streamOwned));
    auto pcm = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder);
    ASSERT_EQ(S_OK, AddStream(*writer, *pcm));
    IBaseFilter* muxer = writer->Muxer();

    // Pass 1: the muxer is out of the graph, the encoder output ends in the test renderer, and
    // no audio is connected.
    ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 1));
    // This has to stay false after pass 1. A connected writer answers Connect with S_FALSE and
    // does nothing, so pass 2 would otherwise be skipped.
    EXPECT_FALSE(writer->IsConnected());
    EXPECT_FALSE(IsInGraph(muxer));
    EXPECT_EQ(muxer, writer->Muxer()) << "still held";
    ASSERT_NE(nullptr, writer->TestRenderer());
    EXPECT_EQ(writer->TestRenderer(), graphtest::FilterNamed(Filters(), L"TQ TRnd").Get());
    ComPtr<IPin> rendererInput;
    ASSERT_EQ(S_OK, GetInputPin(writer->TestRenderer(), 0, &rendererInput));
    ComPtr<IPin> encoderOutput;
    ASSERT_EQ(S_OK, ::GetOutputPin(stream->Encoder(), 0, &encoderOutput));
    EXPECT_EQ(encoderOutput.Get(), PeerOf(rendererInput.Get()).Get());
    EXPECT_EQ(nullptr, PeerOf(upstream.Pin(1).Get()).Get()) << "no audio in the first pass";
    // The order matters as much as the calls: the two-pass file name has to exist before the
    // encoder is configured for pass 1, and the output pin is asked for once the encoder is
    // configured.
    EXPECT_EQ((std::vector<std::string>{"ConnectInput", "CreateTwoPassFileName", "Configure 1 null", "GetOutputPin"}),
              stream->calls);
    // The stream gets the work folder with its closing backslash, although SetOutputFolder was
    // given the name without one.
    EXPECT_EQ(L"D:\\work\\", stream->folderGiven);

    // Progress comes from the test renderer meanwhile.
    lastRenderer->position = 1234;
    LONGLONG position = 0;
    ASSERT_EQ(S_OK, writer->GetProgress(&position, nullptr));
    EXPECT_EQ(1234, position);

    // Pass 2: the test renderer goes, the muxer comes back under the writers' common name and
    // takes the encoder output and the audio.
    stream->calls.clear();
    ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 2));
    EXPECT_TRUE(writer->IsConnected());
    EXPECT_EQ(nullptr, writer->TestRenderer());
    EXPECT_EQ(nullptr, graphtest::FilterNamed(Filters(), L"TQ TRnd").Get());
    EXPECT_EQ(muxer, graphtest::FilterNamed(Filters(), L"ZUVO Avi Writer").Get());
    ComPtr<IPin> videoInput;
    ASSERT_EQ(S_OK, GetInputPin(muxer, 0, &videoInput));
    EXPECT_EQ(encoderOutput.Get(), PeerOf(videoInput.Get()).Get());
    ComPtr<IPin> audioInput;
    ASSERT_EQ(S_OK, GetInputPin(muxer, 1, &audioInput));
    EXPECT_EQ(upstream.Pin(1).Get(), PeerOf(audioInput.Get()).Get());
    // There is no ConnectInput this time, since the input connection of pass 1 is still in place,
    // and no new two-pass file name, since pass 2 goes on with the one already made.
    EXPECT_EQ((std::vector<std::string>{"GetOutputPin", "Configure 2 null"}), stream->calls);

    lastMuxer->position = 5678;
    ASSERT_EQ(S_OK, writer->GetProgress(&position, nullptr));
    EXPECT_EQ(5678, position) << "the muxer's position once the test renderer is gone";
}

// Runs pass 2 without a pass 1 before it, so the muxer has not been taken out of the graph.
// Connect must notice that and not add it a second time.
TEST_F(WriterTest, ASecondPassLeavesAMuxerThatIsInTheGraphWhereItIs)
{
    auto writer = NewWriter();
    Upstream upstream(Graph(), 0);
    auto streamOwned = NewScriptedStream(*writer, new CFennorBECmVideoSettingZUVO);
    ScriptedVideoStream* stream = streamOwned.get();
    writer->AdoptVideoStream(std::move(streamOwned));
    // Done by hand because pass 2 does not connect the encoder's input itself; it relies on pass 1
    // having done so.
    ASSERT_EQ(S_OK, stream->ConnectInput(upstream.Pin(0).GetAddressOf(), nullptr));
    // Counted after ConnectInput, so whatever that call brings into the graph is already part of
    // the number.
    const int filters = graphtest::CountFilters(Filters());

    ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 2));
    EXPECT_EQ(filters, graphtest::CountFilters(Filters())) << "the muxer is in the graph once";
    // The muxer still has the name it was first added under. Had it been added again, it would
    // carry the writers' common name, as it does after pass 2 in the test above.
    EXPECT_EQ(writer->Muxer(), graphtest::FilterNamed(Filters(), L"Test Muxer").Get());
    ComPtr<IPin> encoderOutput;
    ASSERT_EQ(S_OK, ::GetOutputPin(stream->Encoder(), 0, &encoderOutput));
    ComPtr<IPin> input;
    ASSERT_EQ(S_OK, GetInputPin(writer->Muxer(), 0, &input));
    EXPECT_EQ(encoderOutput.Get(), PeerOf(input.Get()).Get());
}

TEST_F(WriterTest, SinglePassDrivesTheEncoderStream)
{
    auto writer = NewWriter();
    Upstream upstream(Graph(), 0);
    auto streamOwned = NewScriptedStream(*writer, new CFennorBECmVideoSettingZUVO);
    ScriptedVideoStream* stream = streamOwned.get();
    writer->AdoptVideoStream(std::move(streamOwned));

    ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 0));
    // In a single pass Configure is given a type where the two passes give it null, and no
    // two-pass file name is made.
    EXPECT_EQ((std::vector<std::string>{"ConnectInput", "Configure 0 type", "GetOutputPin"}), stream->calls);
    ComPtr<IPin> encoderOutput;
    ASSERT_EQ(S_OK, ::GetOutputPin(stream->Encoder(), 0, &encoderOutput));
    ComPtr<IPin> input;
    ASSERT_EQ(S_OK, GetInputPin(writer->Muxer(), 0, &input));
    EXPECT_EQ(encoderOutput.Get(), PeerOf(input.Get()).Get());
    EXPECT_EQ(nullptr, writer->TestRenderer());
}

// An analysis stream overrides the pass number: all three values build the same graph, with the
// decoded video going to the test renderer, the muxer taken out and the audio left unconnected. No
// MPEG-2 encoder is needed, so its absence does not make Connect fail.
TEST_F(WriterTest, AnAnalysisPassFeedsTheDecodedVideoToTheTestRenderer)
{
    for (long pass : {0L, 1L, 2L}) {
        auto writer = NewWriter();
        Upstream upstream(Graph(), 1);
        auto analysis = VideoChooser(new CFennorBECmVideoSettingMPEG2, false, true);
        auto pcm = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder);
        ASSERT_EQ(S_OK, AddStream(*writer, *analysis));
        ASSERT_EQ(S_OK, AddStream(*writer, *pcm));

        ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, pass)) << pass;
        EXPECT_FALSE(writer->IsConnected()) << pass;
        EXPECT_FALSE(IsInGraph(writer->Muxer())) << pass;
        ComPtr<IPin> rendererInput;
        // The renderer is asked of the writer and not looked up by name. A writer leaves its
        // renderer in the graph when it goes, so one from an earlier round could be found instead.
        ASSERT_EQ(S_OK, GetInputPin(writer->TestRenderer(), 0, &rendererInput));
        EXPECT_EQ(upstream.Pin(0).Get(), PeerOf(rendererInput.Get()).Get()) << pass;
        EXPECT_EQ(nullptr, PeerOf(upstream.Pin(1).Get()).Get()) << pass;
    }
}

// ---- Progress and positions

TEST_F(WriterTest, ProgressReportsTheMuxersFailures)
{
    {
        auto writer = NewWriter();
        lastMuxer->position = 42;
        lastMuxer->duration = 99;
        LONGLONG position = 0;
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, writer->GetProgress(&position, &duration));
        EXPECT_EQ(42, position);
        EXPECT_EQ(99, duration);
        // Both outputs are optional, so a caller can ask for one of them or for none.
        EXPECT_EQ(S_OK, writer->GetProgress(nullptr, nullptr));
    }
    // The run asks on every poll: a muxer that cannot tell is written to the log once for the
    // job, not once a poll.
    {
        // Set before NewWriter so that the new muxer answers this way. The value also stays in
        // force for the next block.
        muxerOptions.getPosition = E_UNEXPECTED;
        auto writer = NewWriter();
        LONGLONG position = 0;
        m_errors.Clear();
        for (int poll = 0; poll < 3; ++poll)
            EXPECT_EQ(E_UNEXPECTED, writer->GetProgress(&position, nullptr));
        // The three polls all return the failure to the caller; it is the log line alone that is
        // held back after the first.
        EXPECT_TRUE(m_errors.Has(E_UNEXPECTED, L"position"));
        EXPECT_EQ(1u, m_errors.Count()) << m_errors.Text();
    }
    {
        // A muxer without the seeking interface fails before its position can be asked for, so the
        // result is E_NOINTERFACE although getPosition still holds E_UNEXPECTED. The single log
        // line shows that a new writer reports its own failure afresh.
        muxerOptions.seeking = false;
        auto writer = NewWriter();
        LONGLONG position = 0;
        m_errors.Clear();
        for (int poll = 0; poll < 3; ++poll)
            EXPECT_EQ(E_NOINTERFACE, writer->GetProgress(&position, nullptr));
        EXPECT_EQ(1u, m_errors.Count()) << m_errors.Text();
        EXPECT_EQ(E_NOINTERFACE, writer->SetPositions(0, 10));
    }
    HRESULT hr = E_FAIL;
    // Without a muxer both calls fail with E_POINTER, which keeps this case apart from a muxer
    // that cannot seek.
    TestWriter noMuxer(RootObject(), &hr);
    LONGLONG position = 0;
    EXPECT_EQ(E_POINTER, noMuxer.GetProgress(&position, nullptr));
    EXPECT_EQ(E_POINTER, noMuxer.SetPositions(0, 10));
}

TEST_F(WriterTest, PositionsGoToTheMuxerFirst)
{
    // The muxer is taken out of graph 0, so that it hears the writer's own call only; a seekable
    // sink in the graph hears what the graph is told.
    struct Case {
        const char* name;
        HRESULT muxer;  // what the muxer answers
        HRESULT sink;   // what the sink answers the graph
        HRESULT result;
        bool graphSeeked;
    };
    // A muxer that refuses ends the call before the graph is told, so the two cannot be left at
    // different positions by that failure. When the graph refuses, the muxer has already been
    // told, and the graph's code is the result.
    const Case cases[] = {
        {"both take it", S_OK, S_OK, S_OK, true},
        {"the muxer refuses", E_UNEXPECTED, S_OK, E_UNEXPECTED, false},
        {"the graph refuses", S_OK, E_FAIL, E_FAIL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        muxerOptions.setPositions = c.muxer;
        auto writer = NewWriter();
        MuxerOptions sinkOptions;
        sinkOptions.inputs = 1;
        sinkOptions.sink = SinkKind::None;
        sinkOptions.setPositions = c.sink;
        // The raw pointer reads the recorded seeks, while the ComPtr below holds the reference
        // that keeps the filter alive, also after it leaves the graph.
        auto* sink = new TestMuxer(L"Graph sink", sinkOptions);
        ComPtr<IBaseFilter> held(sink);
        ASSERT_EQ(S_OK, Filters()->AddFilter(held.Get(), L"Graph sink"));
        ASSERT_EQ(S_OK, Filters()->RemoveFilter(writer->Muxer()));

        // In DirectShow's units of 100 ns this is the stretch from 2 s to 5 s. Both ends have to
        // arrive unchanged at the muxer and at the graph's sink.
        EXPECT_EQ(c.result, writer->SetPositions(20000000, 50000000));
        ASSERT_EQ(1u, lastMuxer->seeks.size());
        EXPECT_EQ(20000000, lastMuxer->seeks[0].current);
        EXPECT_EQ(50000000, lastMuxer->seeks[0].stop);
        if (c.graphSeeked) {
            ASSERT_EQ(1u, sink->seeks.size());
            EXPECT_EQ(20000000, sink->seeks[0].current);
            EXPECT_EQ(50000000, sink->seeks[0].stop);
            // The order numbers are comparable across the two filters, so they show which of them
            // was told first.
            EXPECT_LT(lastMuxer->seeks[0].order, sink->seeks[0].order) << "the muxer is told first";
        } else {
            EXPECT_TRUE(sink->seeks.empty());
        }
        // Taken out before the next round, whose sink must be the one the graph tells.
        ASSERT_EQ(S_OK, Filters()->RemoveFilter(held.Get()));
    }
    muxerOptions.setPositions = S_OK;
}

// ---- Lifetime

TEST_F(WriterTest, TheWriterTakesItsMuxerAndEncodersOutOfTheGraphWhenItGoes)
{
    for (long pass : {0L, 1L}) {
        // Declared outside the inner block so that it outlives the writer, which then has to take
        // its filters out of a graph that is still in use.
        Upstream upstream(Graph(), 1);
        ComPtr<IBaseFilter> muxer;
        ComPtr<IBaseFilter> encoder;
        {
            auto writer = NewWriter();
            auto streamOwned = NewScriptedStream(*writer, new CFennorBECmVideoSettingZUVO);
            ScriptedVideoStream* stream = streamOwned.get();
            writer->AdoptVideoStream(std::move(streamOwned));
            ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, pass));
            // The test's own references keep both filters alive after the writer has gone, so the
            // graph can still be asked about them.
            muxer = writer->Muxer();
            encoder = stream->Encoder();
            ASSERT_TRUE(IsInGraph(encoder.Get())) << pass;
            ASSERT_EQ(pass == 0, IsInGraph(muxer.Get())) << pass;
        }
        EXPECT_FALSE(IsInGraph(muxer.Get())) << pass;
        EXPECT_FALSE(IsInGraph(encoder.Get())) << pass;
        ComPtr<IBaseFilter> renderer = graphtest::FilterNamed(Filters(), L"TQ TRnd");
        // Pass 0 makes no test renderer, so finding one is expected after pass 1 and would be
        // wrong after pass 0. The writer does not remove it, so the test does.
        EXPECT_EQ(pass == 1, renderer != nullptr) << "the test renderer is the graph's to remove";
        if (renderer) {
            ASSERT_EQ(S_OK, Filters()->RemoveFilter(renderer.Get()));
        }
    }
}

}  // namespace
}  // namespace writertest
