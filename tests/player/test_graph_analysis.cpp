// Analyses through real Wine graphs: generated AVI and WAVE files through the file-kind table
// and through the generic graph, and disc sources through the DVD source stand-in.
#include <cmath>
#include <cstring>

#include "DetectorTestSupport.h"

#include <uuids.h>
#include "MediaFiles.h"

using namespace detectortest;

namespace {

const CLSID kAviSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
// The DVD source module's CLSID, the one candidate of filter alias ID 0A.
const CLSID kDvdSource = {0x5f3c00b3, 0x28da, 0x45e9, {0x95, 0xf7, 0x84, 0x42, 0x50, 0xae, 0x28, 0x40}};
// The audio CD source module's CLSID, the one candidate of filter alias ID 19.
const CLSID kCdSource = {0x03187f29, 0xc2bb, 0x4d54, {0x9c, 0x5c, 0x77, 0x06, 0x26, 0xc8, 0x62, 0x7b}};
// The MP4 source module's CLSID, the one candidate of filter alias ID 17.
const CLSID kMp4Source = {0x6a633bd6, 0x10ed, 0x4d82, {0x8d, 0x2b, 0x4d, 0x20, 0x60, 0x46, 0x26, 0x1c}};
const CLSID kWaveParser = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};

std::string KindName(IPlayerMediaAnalyzer* analyzer)
{
    char name[64] = {};
    size_t length = 0;
    EXPECT_EQ(S_OK, analyzer->GetSourceKindName(name, sizeof(name), &length));
    EXPECT_EQ(std::strlen(name), length);
    return name;
}

struct Clsids {
    GUID kind, source, splitter, subSplitter;
};

Clsids ReadClsids(IPlayerMediaAnalyzer* analyzer)
{
    Clsids ids{};
    EXPECT_EQ(S_OK, analyzer->GetSourceKind(&ids.kind));
    EXPECT_EQ(S_OK, analyzer->GetSourceFilterClsid(&ids.source));
    EXPECT_EQ(S_OK, analyzer->GetSplitterClsid(&ids.splitter));
    EXPECT_EQ(S_OK, analyzer->GetSubSplitterClsid(&ids.subSplitter));
    return ids;
}

// Both lists of each kind hold the same records; returns the source lists' records.
void ReadRecords(IFennorSourceMediaInfo* info, std::vector<VIDEOSTREAMINFO>* video, std::vector<AUDIOSTREAMINFO>* audio)
{
    long videoCount = -1;
    long audioCount = -1;
    ASSERT_EQ(S_OK, info->GetVideoStreamCount(&videoCount));
    ASSERT_EQ(S_OK, info->GetAudioStreamCount(&audioCount));
    for (long i = 0; i < videoCount; ++i) {
        VIDEOSTREAMINFO a{}, b{};
        ASSERT_EQ(S_OK, info->GetSourceVideoStreamInfo(i, &a));
        ASSERT_EQ(S_OK, info->GetVideoStreamInfo(i, &b));
        EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
        video->push_back(a);
    }
    for (long i = 0; i < audioCount; ++i) {
        AUDIOSTREAMINFO a{}, b{};
        ASSERT_EQ(S_OK, info->GetSourceAudioStreamInfo(i, &a));
        ASSERT_EQ(S_OK, info->GetAudioStreamInfo(i, &b));
        EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
        audio->push_back(a);
    }
    VIDEOSTREAMINFO v{};
    AUDIOSTREAMINFO s{};
    EXPECT_EQ(E_INVALIDARG, info->GetSourceVideoStreamInfo(videoCount, &v));
    EXPECT_EQ(E_INVALIDARG, info->GetAudioStreamInfo(audioCount, &s));
}

bool ReservedBytesZero(const BYTE* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (bytes[i])
            return false;
    return true;
}

// The 64 x 48 RGB24 video at 25 frames per second and the 8 kHz mono 16-bit audio of the
// generated AVI, 10 frames long.
void ExpectAviRecords(IFennorSourceMediaInfo* info, bool withVideo, bool withAudio)
{
    std::vector<VIDEOSTREAMINFO> video;
    std::vector<AUDIOSTREAMINFO> audio;
    ReadRecords(info, &video, &audio);
    ASSERT_EQ(withVideo ? 1u : 0u, video.size());
    ASSERT_EQ(withAudio ? 1u : 0u, audio.size());
    if (withVideo) {
        const VIDEOSTREAMINFO& v = video[0];
        EXPECT_EQ(584u, v.dwSize);
        EXPECT_EQ(64, v.lWidth);
        EXPECT_EQ(48, v.lHeight);
        EXPECT_EQ(1u, v.dwPlanes);
        EXPECT_EQ(24u, v.dwBitCount);
        EXPECT_EQ(static_cast<DWORD>(BI_RGB), v.dwCompression);
        EXPECT_NEAR(25.0, v.dFrameRate, 0.001);
        EXPECT_NEAR(0.4, v.dDuration, 0.05);
        EXPECT_DOUBLE_EQ(static_cast<double>(v.rtDuration) / 10000000.0, v.dDuration);
        EXPECT_EQ(0u, v.dwStreamIndex);
        EXPECT_TRUE(ReservedBytesZero(v.bReserved, sizeof(v.bReserved)));
        EXPECT_EQ(0u, v.dwReserved1);
        EXPECT_EQ(0u, v.dwReserved2);
    }
    if (withAudio) {
        const AUDIOSTREAMINFO& a = audio[0];
        EXPECT_EQ(552u, a.dwSize);
        EXPECT_EQ(WAVE_FORMAT_PCM, a.wFormatTag);
        EXPECT_EQ(1, a.wChannels);
        EXPECT_EQ(8000u, a.dwSamplesPerSec);
        EXPECT_EQ(16000u, a.dwAvgBytesPerSec);
        EXPECT_EQ(16u, a.dwBitsPerSample);
        EXPECT_NEAR(0.4, a.dDuration, 0.05);
        EXPECT_EQ(0u, a.dwStreamIndex);
        EXPECT_TRUE(ReservedBytesZero(a.bReserved, sizeof(a.bReserved)));
    }
}

class GraphAnalysis : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        UseSiblings(true);
        m_analyzer = NewDetector();
        ASSERT_TRUE(m_analyzer);
        m_info = As<IFennorSourceMediaInfo>(m_analyzer.Get());
        m_dvd = As<IPlayerDVDInfo>(m_analyzer.Get());
    }
    void TearDown() override
    {
        m_dvd.Reset();
        m_info.Reset();
        m_analyzer.Reset();
        for (const wchar_t* module : {L"ZUVODVDSource.ax", L"ZUVOCDASource.ax", L"ZUVOmp4Source.ax", L"ZUVOTestRenderer.ax"})
            EXPECT_EQ(S_OK, StandInCanUnload(module)) << testing::PrintToString(std::wstring(module));
        UseSiblings(false);
        ComTest::TearDown();
    }

    ComPtr<IPlayerMediaAnalyzer> m_analyzer;
    ComPtr<IFennorSourceMediaInfo> m_info;
    ComPtr<IPlayerDVDInfo> m_dvd;
};

}  // namespace

TEST_F(GraphAnalysis, AviThroughTheTableGivesSplitterAndStreams)
{
    struct Case {
        bool video, audio;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "video " << c.video << " audio " << c.audio);
        mediafiles::AviSpec spec;
        spec.video = c.video;
        spec.audio = c.audio;
        auto file = mediafiles::WriteAvi(spec);
        ASSERT_TRUE(file->Valid());
        ASSERT_EQ(S_OK, m_analyzer->Analyze(file->Path().c_str(), 0));
        const Clsids ids = ReadClsids(m_analyzer.Get());
        EXPECT_TRUE(IsNull(ids.kind));
        EXPECT_TRUE(IsEqualGUID(CLSID_AsyncReader, ids.source));
        EXPECT_TRUE(IsEqualGUID(kAviSplitter, ids.splitter));
        EXPECT_TRUE(IsNull(ids.subSplitter));
        EXPECT_EQ("Media file", KindName(m_analyzer.Get()));
        EXPECT_EQ(S_OK, m_analyzer->IsMediaFile());
        EXPECT_EQ(S_FALSE, m_analyzer->IsDVD());
        ExpectAviRecords(m_info.Get(), c.video, c.audio);
        // A media file keeps no filter for the DVD information.
        long count = 0;
        EXPECT_EQ(E_FAIL, m_dvd->GetTitleCount(&count));
    }
}

// Wine's AVI Splitter cannot be stopped once it has played audio and video together, so a file
// with both streams is analysed by the generic graph, which reports the file reader and the
// platform's own parser.
TEST_F(GraphAnalysis, AviWithAudioAndVideoTakesTheParserThatStops)
{
    auto file = mediafiles::WriteAvi();
    ASSERT_EQ(S_OK, m_analyzer->Analyze(file->Path().c_str(), 0));
    const Clsids ids = ReadClsids(m_analyzer.Get());
    EXPECT_TRUE(IsEqualGUID(CLSID_AsyncReader, ids.source));
    EXPECT_FALSE(IsNull(ids.splitter));
    EXPECT_FALSE(IsEqualGUID(kAviSplitter, ids.splitter));
    EXPECT_TRUE(IsEqualGUID(ids.splitter, ids.kind));
    EXPECT_EQ("", KindName(m_analyzer.Get()));
    ExpectAviRecords(m_info.Get(), true, true);
}

TEST_F(GraphAnalysis, KindNameFollowsTheSafeStringRules)
{
    auto file = mediafiles::WriteWave();
    ASSERT_EQ(S_OK, m_analyzer->Analyze(file->Path().c_str(), 0));
    struct Case {
        size_t size;
        HRESULT result;
        const char* text;
    };
    const Case cases[] = {
        {64, S_OK, "Media file"},
        {11, S_OK, "Media file"},
        {10, static_cast<HRESULT>(0x8007007A), "Media fil"},
        {4, static_cast<HRESULT>(0x8007007A), "Med"},
        {1, static_cast<HRESULT>(0x8007007A), ""},
    };
    for (const Case& c : cases) {
        char buffer[80];
        std::memset(buffer, 'x', sizeof(buffer));
        size_t length = 0;
        EXPECT_EQ(c.result, m_analyzer->GetSourceKindName(buffer, c.size, &length)) << c.size;
        EXPECT_EQ(10u, length);
        EXPECT_STREQ(c.text, buffer);
        EXPECT_EQ('x', buffer[c.size]) << "written past the buffer of " << c.size;
    }
    char buffer[4] = {'x', 'x', 'x', 'x'};
    size_t length = 0;
    EXPECT_EQ(E_INVALIDARG, m_analyzer->GetSourceKindName(buffer, 0, &length));
    EXPECT_EQ(E_INVALIDARG, m_analyzer->GetSourceKindName(buffer, 0x80000000u, &length));
    EXPECT_EQ('x', buffer[0]);
}

TEST_F(GraphAnalysis, WaveFileGivesOneAudioStream)
{
    mediafiles::WaveSpec spec;
    spec.samplesPerSecond = 22050;
    spec.channels = 2;
    spec.milliseconds = 1000;
    auto file = mediafiles::WriteWave(spec);
    ASSERT_EQ(S_OK, m_analyzer->Analyze(file->Path().c_str(), 0));
    const Clsids ids = ReadClsids(m_analyzer.Get());
    EXPECT_TRUE(IsNull(ids.kind));
    EXPECT_TRUE(IsEqualGUID(CLSID_AsyncReader, ids.source));
    EXPECT_TRUE(IsEqualGUID(kWaveParser, ids.splitter));
    EXPECT_EQ("Media file", KindName(m_analyzer.Get()));
    std::vector<VIDEOSTREAMINFO> video;
    std::vector<AUDIOSTREAMINFO> audio;
    ReadRecords(m_info.Get(), &video, &audio);
    EXPECT_TRUE(video.empty());
    ASSERT_EQ(1u, audio.size());
    EXPECT_EQ(552u, audio[0].dwSize);
    EXPECT_EQ(2, audio[0].wChannels);
    EXPECT_EQ(22050u, audio[0].dwSamplesPerSec);
    EXPECT_EQ(16u, audio[0].dwBitsPerSample);
    EXPECT_NEAR(1.0, audio[0].dDuration, 0.05);
    EXPECT_EQ(S_OK, m_analyzer->IsMediaFile());
}

TEST_F(GraphAnalysis, UnlistedExtensionGoesThroughTheGenericGraph)
{
    // An AVI under an extension no row lists goes through the generic graph: rendered into the
    // test renderers, or, without that module, into Null Renderers behind the file reader and the
    // splitter the filter mapper offers. Either way the reader is reported as the source and the
    // splitter (Wine: its own GStreamer parser) as splitter and kind.
    const auto bytes = mediafiles::BuildAvi(mediafiles::AviSpec());
    for (bool siblings : {true, false}) {
        UseSiblings(siblings);
        for (const wchar_t* extension : {L".zzq", L""}) {
            SCOPED_TRACE(testing::Message() << "siblings " << siblings << " extension "
                                            << testing::PrintToString(std::wstring(extension)));
            mediafiles::TempMediaFile file(bytes, extension);
            ASSERT_TRUE(file.Valid());
            ASSERT_EQ(S_OK, m_analyzer->Analyze(file.Path().c_str(), 0));
            const Clsids ids = ReadClsids(m_analyzer.Get());
            EXPECT_FALSE(IsNull(ids.kind));
            EXPECT_FALSE(IsEqualGUID(CLSID_AsyncReader, ids.kind));
            EXPECT_TRUE(IsEqualGUID(CLSID_AsyncReader, ids.source));
            EXPECT_TRUE(IsEqualGUID(ids.kind, ids.splitter));
            EXPECT_TRUE(IsNull(ids.subSplitter));
            EXPECT_EQ("", KindName(m_analyzer.Get()));
            EXPECT_EQ(S_OK, m_analyzer->IsMediaFile());
            ExpectAviRecords(m_info.Get(), true, true);
        }
    }
}

TEST_F(GraphAnalysis, UnreadableFilesFailAndLeaveNothing)
{
    const std::vector<uint8_t> garbage(4096, 0x5A);
    mediafiles::TempMediaFile noise(garbage, L".zzq");
    mediafiles::TempMediaFile fakeAvi(garbage, L".avi");
    TempFolder folder;
    const std::wstring missing = folder.Path() + L"missing.avi";
    for (const std::wstring& path : {noise.Path(), fakeAvi.Path(), missing}) {
        SCOPED_TRACE(testing::PrintToString(path));
        // A good analysis first, so that a failure must also drop its results.
        auto good = mediafiles::WriteAvi();
        ASSERT_EQ(S_OK, m_analyzer->Analyze(good->Path().c_str(), 0));
        EXPECT_TRUE(FAILED(m_analyzer->Analyze(path.c_str(), 0)));
        const Clsids ids = ReadClsids(m_analyzer.Get());
        EXPECT_TRUE(IsNull(ids.kind));
        EXPECT_TRUE(IsNull(ids.source));
        EXPECT_TRUE(IsNull(ids.splitter));
        long count = -1;
        EXPECT_EQ(S_OK, m_info->GetVideoStreamCount(&count));
        EXPECT_EQ(0, count);
        EXPECT_EQ(S_OK, m_info->GetAudioStreamCount(&count));
        EXPECT_EQ(0, count);
    }
}

TEST_F(GraphAnalysis, DvdControlFileKeepsTheDiscSourceForDvdInformation)
{
    TempFolder disc;
    const std::wstring ifo = disc.AddFile(L"VIDEO_TS\\VIDEO_TS.IFO");
    // The file itself, the disc's folder and the drive-root-like folder above VIDEO_TS.
    for (const std::wstring& path : {ifo, disc.Path() + L"VIDEO_TS", disc.Path()}) {
        SCOPED_TRACE(testing::PrintToString(path));
        ASSERT_EQ(S_OK, m_analyzer->Analyze(path.c_str(), 0));
        const Clsids ids = ReadClsids(m_analyzer.Get());
        EXPECT_TRUE(IsEqualGUID(ZUVO_SOURCE_KIND_DVD, ids.kind));
        EXPECT_TRUE(IsNull(ids.source));
        EXPECT_TRUE(IsEqualGUID(kDvdSource, ids.splitter));
        EXPECT_EQ("DVD Source", KindName(m_analyzer.Get()));
        EXPECT_EQ(S_OK, m_analyzer->IsDVD());
        EXPECT_EQ(S_FALSE, m_analyzer->IsMediaFile());
        long count = -1;
        EXPECT_EQ(S_OK, m_info->GetVideoStreamCount(&count));
        EXPECT_EQ(0, count);

        // The batch encoder's two uses: title and chapter lengths.
        LONGLONG length = 0;
        EXPECT_EQ(S_OK, m_dvd->GetTitleLength(3, 0, &length, 0));
        EXPECT_EQ(30000000, length);
        EXPECT_EQ(S_OK, m_dvd->GetChapterLength(2, 5, 0, &length));
        EXPECT_EQ(5000000, length);
        EXPECT_EQ(E_INVALIDARG, m_dvd->GetTitleLength(3, 1, &length, 0));
        // Arguments in order, success codes folded into S_OK, failure codes passed on.
        EXPECT_EQ(S_OK, m_dvd->Reserved17(1, 2, 3, 4, 5, 6, 7, 8, 9));
        EXPECT_EQ(E_INVALIDARG, m_dvd->Reserved17(9, 8, 7, 6, 5, 4, 3, 2, 1));
        EXPECT_EQ(S_OK, m_dvd->Reserved22(1, 2, 3, 4, 5, 6));
        EXPECT_EQ(S_OK, m_dvd->Reserved3(0, 0, 0));
        EXPECT_EQ(E_NOTIMPL, m_dvd->Reserved4(0, 0, 0));
        EXPECT_EQ(S_OK, m_dvd->GetTitleCount(&count));
        EXPECT_EQ(3, count);
        EXPECT_EQ(S_OK, m_dvd->GetChapterCount(1, &count));
        EXPECT_EQ(4, count);
    }
    // The next analysis lets the disc source go.
    auto avi = mediafiles::WriteAvi();
    ASSERT_EQ(S_OK, m_analyzer->Analyze(avi->Path().c_str(), 0));
    EXPECT_EQ(S_FALSE, m_analyzer->IsDVD());
    EXPECT_EQ(S_OK, StandInCanUnload(L"ZUVODVDSource.ax"));
}

TEST_F(GraphAnalysis, DvdVrDiscIsRecognisedButGetsNoDvdInformation)
{
    TempFolder disc;
    const std::wstring ifo = disc.AddFile(L"DVD_RTAV\\VR_MANGR.IFO");
    ASSERT_EQ(S_OK, m_analyzer->Analyze(ifo.c_str(), 0));
    GUID kind = GUID_NULL;
    EXPECT_EQ(S_OK, m_analyzer->GetSourceKind(&kind));
    EXPECT_TRUE(IsEqualGUID(ZUVO_SOURCE_KIND_MVR, kind));
    EXPECT_EQ("MVR Source", KindName(m_analyzer.Get()));
    EXPECT_EQ(S_OK, m_analyzer->IsMVR());
    EXPECT_EQ(S_FALSE, m_analyzer->IsDVD());
    EXPECT_EQ(S_FALSE, m_analyzer->IsMediaFile());
    LONGLONG length = 0;
    EXPECT_EQ(E_FAIL, m_dvd->GetTitleLength(1, 0, &length, 0));
    long count = 0;
    EXPECT_EQ(E_FAIL, m_dvd->GetTitleCount(&count));
}

TEST_F(GraphAnalysis, ReleasingTheDetectorReleasesTheDiscSource)
{
    TempFolder disc;
    const std::wstring ifo = disc.AddFile(L"VTS_01_0.IFO");
    ASSERT_EQ(S_OK, m_analyzer->Analyze(ifo.c_str(), 0));
    EXPECT_EQ(S_OK, m_analyzer->IsDVD());
    EXPECT_EQ(S_FALSE, StandInCanUnload(L"ZUVODVDSource.ax"));
    // TearDown releases the detector and checks that nothing of the stand-in lives on.
}

TEST_F(GraphAnalysis, AudioCdTrackKeepsTheCdSourceForTrackLengths)
{
    TempFolder disc;
    const std::wstring track = disc.Path() + L"Track01.cda";
    {
        mediafiles::TempMediaFile wave(mediafiles::BuildWave(mediafiles::WaveSpec()), L".wav");
        ASSERT_TRUE(wave.Valid());
        ASSERT_TRUE(CopyFileW(wave.Path().c_str(), track.c_str(), FALSE));
    }
    // The track file itself and the disc's folder.
    for (const std::wstring& path : {track, disc.Path()}) {
        SCOPED_TRACE(testing::PrintToString(path));
        ASSERT_EQ(S_OK, m_analyzer->Analyze(path.c_str(), 0));
        const Clsids ids = ReadClsids(m_analyzer.Get());
        EXPECT_TRUE(IsEqualGUID(ZUVO_SOURCE_KIND_AUDIOCD, ids.kind));
        // The stand-in (the File Source (Async) aggregated under it) reports its own class.
        EXPECT_TRUE(IsEqualGUID(kCdSource, ids.source));
        EXPECT_TRUE(IsEqualGUID(kWaveParser, ids.splitter));
        EXPECT_EQ("Audio-CD Source", KindName(m_analyzer.Get()));
        EXPECT_EQ(S_OK, m_analyzer->IsAudioCD());
        EXPECT_EQ(S_FALSE, m_analyzer->IsMediaFile());
        long count = -1;
        EXPECT_EQ(S_OK, m_info->GetAudioStreamCount(&count));
        EXPECT_EQ(0, count);
        LONGLONG length = 0;
        EXPECT_EQ(S_OK, m_dvd->GetTitleLength(2, 0, &length, 0));
        EXPECT_EQ(20000000, length);
        EXPECT_EQ(S_OK, m_dvd->GetChapterLength(0, 1, 0, &length));
        EXPECT_EQ(10000000, length);
        EXPECT_EQ(E_INVALIDARG, m_dvd->GetChapterLength(0, 5, 0, &length));
    }
    EXPECT_EQ(S_FALSE, StandInCanUnload(L"ZUVOCDASource.ax"));
}

TEST_F(GraphAnalysis, SourceThatLoadsTheFileItselfIsReportedAsSplitter)
{
    // The MP4 row has no separate source filter: the MP4 source module loads the file and sits
    // in the splitter slot, outside any graph, while its streams are read.
    auto file = std::make_unique<mediafiles::TempMediaFile>(std::vector<uint8_t>(512, 0), L".m4v");
    ASSERT_TRUE(file->Valid());
    ASSERT_EQ(S_OK, m_analyzer->Analyze(file->Path().c_str(), 0));
    const Clsids ids = ReadClsids(m_analyzer.Get());
    EXPECT_TRUE(IsNull(ids.kind));
    EXPECT_TRUE(IsNull(ids.source));
    EXPECT_TRUE(IsEqualGUID(kMp4Source, ids.splitter));
    EXPECT_TRUE(IsNull(ids.subSplitter));
    EXPECT_EQ("Media file", KindName(m_analyzer.Get()));
    EXPECT_EQ(S_OK, m_analyzer->IsMediaFile());
    std::vector<VIDEOSTREAMINFO> video;
    std::vector<AUDIOSTREAMINFO> audio;
    ReadRecords(m_info.Get(), &video, &audio);
    ASSERT_EQ(1u, video.size());
    EXPECT_TRUE(audio.empty());
    EXPECT_EQ(584u, video[0].dwSize);
    EXPECT_EQ(720, video[0].lWidth);
    EXPECT_EQ(576, video[0].lHeight);
    EXPECT_EQ(12u, video[0].dwBitCount);
    EXPECT_EQ(static_cast<DWORD>(MAKEFOURCC('M', 'P', 'G', '2')), video[0].dwCompression);
    EXPECT_DOUBLE_EQ(25.0, video[0].dFrameRate);
    EXPECT_EQ(16u, video[0].dwAspectX);
    EXPECT_EQ(9u, video[0].dwAspectY);
    // The pin offers no seeking: no duration.
    EXPECT_EQ(0.0, video[0].dDuration);
    EXPECT_EQ(0, video[0].rtDuration);
    // No filter is kept for a media file.
    EXPECT_EQ(S_OK, StandInCanUnload(L"ZUVOmp4Source.ax"));
}

TEST_F(GraphAnalysis, VobThatNoMpegSplitterReadsIsTriedAsDvd)
{
    // No MPEG splitter reads these bytes, so the search reaches the DVD row for the extension.
    mediafiles::TempMediaFile vob(std::vector<uint8_t>(4096, 0x11), L".vob");
    ASSERT_TRUE(vob.Valid());
    ASSERT_EQ(S_OK, m_analyzer->Analyze(vob.Path().c_str(), 0));
    const Clsids ids = ReadClsids(m_analyzer.Get());
    EXPECT_TRUE(IsEqualGUID(ZUVO_SOURCE_KIND_DVD, ids.kind));
    EXPECT_TRUE(IsEqualGUID(kDvdSource, ids.splitter));
    EXPECT_EQ(S_OK, m_analyzer->IsDVD());
}
