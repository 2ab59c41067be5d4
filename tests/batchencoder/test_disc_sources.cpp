// The DVD and audio CD sources on the disc source stand-ins: the calls that open a title or a
// track, the DVD's sub-picture stream into the video decoder's second input, the audio streams
// by stream ID, the refusals, and the second pass.
#include "SourceTestSupport.h"

#include "batchencoder/sources/ZUVOBESourceVideoStream.h"

#include <gmock/gmock.h>

using namespace srctest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// The calls of the disc interfaces, in their order.
std::vector<std::string> DiscCalls(const StandInCalls& module)
{
    std::vector<std::string> texts;
    for (const StandInCall& call : module.Calls()) {
        if (call.interfaceName == "IFennorDiscSource" || call.interfaceName == "IFennorDiscOpen")
            texts.push_back(call.Text());
    }
    return texts;
}

// The stand-in's DVD title: MPEG-2 video 720 x 576 at 16:9, audio 128 and 129, sub-pictures 32
// and 33. A request for the video as the decoder gives it needs no conversion filter.
const CTQMediaType kDvdVideo = VideoRequestType(720, 576, 25.0, 16, 9);
const CTQMediaType kDvdAudio = PcmRequestType(48000, 2);

class DiscSources : public SourceTest {
protected:
    std::unique_ptr<CZUVOBE1SourceDVD> Dvd(const GUID& disc = kDvdSource)
    {
        return NewSource<CZUVOBE1SourceDVD>(GUID_NULL, disc, GUID_NULL, kDvdKind);
    }
    std::unique_ptr<CZUVOBE1SourceAudioCD> AudioCD()
    {
        return NewSource<CZUVOBE1SourceAudioCD>(kCdSource, kWaveParser, GUID_NULL, kAudioCDKind);
    }
    // The track file the audio CD stand-in hands to the WAVE parser.
    std::wstring Track()
    {
        mediafiles::WaveSpec spec;
        spec.samplesPerSecond = 44100;
        spec.channels = 2;
        spec.milliseconds = 1000;
        m_files.push_back(mediafiles::WriteWave(spec));
        return m_files.back()->Path();
    }
    // The splitter's pin of a kind and subtype at an index.
    static ComPtr<IPin> SplitterPin(CFennorBEBaseSource& source, const GUID& major, const GUID* subtype, int index)
    {
        ComPtr<IPin> pin;
        GetPinByMediaType(source.GetSplitter(), PINDIR_OUTPUT, index, pin.GetAddressOf(), major, subtype);
        return pin;
    }
    static ComPtr<IBaseFilter> VideoDecoder(CFennorBEBaseSource& source)
    {
        ComPtr<IBaseFilter> decoder;
        if (source.GetVideoStream(0))
            source.GetVideoStream(0)->GetDecoderFilter(decoder.GetAddressOf());
        return decoder;
    }

    TempFolder m_disc;
};

TEST_F(DiscSources, ADvdTitleOpensThroughTheDiscInterfaces)
{
    StandInCalls dvd(L"ZUVODVDSource.ax");
    ASSERT_TRUE(dvd.Loaded());
    struct Case {
        long title;
        long chapter;
        HRESULT result;
        std::vector<std::string> calls;
        const wchar_t* error;
    };
    const Case cases[] = {
        {2, -1, S_OK, {"GetTitleCount(pointer)", "GetChapterCount(2, pointer)", "SelectTitle(2)", "ApplySelection()"},
         nullptr},
        {1, 0, S_OK,
         {"GetTitleCount(pointer)", "GetChapterCount(1, pointer)", "SelectTitle(1)", "SelectChapter(1, 0)",
          "ApplySelection()"},
         nullptr},
        {-1, -1, E_INVALIDARG, {}, L"Unvalid title number[-1], for DVD"},
        {3, -1, E_INVALIDARG, {"GetTitleCount(pointer)"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        dvd.Clear();
        m_errors.Clear();
        NewEncoder(false);
        Requests requests;
        requests.Video(&kDvdVideo).Audio(&kDvdAudio, 128);
        auto source = Dvd();
        EXPECT_EQ(c.result, source->Open(m_disc.Path().c_str(), requests.List(), 0, c.title, c.chapter));
        EXPECT_THAT(DiscCalls(dvd), ElementsAreArray(c.calls));
        if (c.error) {
            EXPECT_TRUE(m_errors.Has(c.result, c.error));
        }
        if (c.result != S_OK)
            continue;
        // Video through the MPEG video decoder (nothing else needed), audio 128 through the
        // audio transformation filter.
        const std::vector<Entry> entries = Entries(source->GetConnection());
        ASSERT_EQ(2u, entries.size());
        ASSERT_TRUE(VideoDecoder(*source));
        EXPECT_EQ(graphtest::FilterName(VideoDecoder(*source).Get()), OwnerName(entries[0].pin.Get()));
        EXPECT_EQ("Video YV12 VideoInfo2 720x576 frame=400000 aspect=16:9 interlace=0", TypeText(entries[0].type));
        EXPECT_EQ(L"ZUVO Audio Transformation filter", ConnectedFilter(SplitterPin(*source, MEDIATYPE_Audio, nullptr, 0).Get()));
        EXPECT_EQ(L"", ConnectedFilter(SplitterPin(*source, MEDIATYPE_Audio, nullptr, 1).Get()));
    }
}

TEST_F(DiscSources, TheRequestedSubpictureGoesIntoTheDecodersSecondInput)
{
    struct Case {
        const char* name;
        long subpicture;  // 0: no request
        int connectedPin;  // the sub-picture pin that feeds the decoder, -1 for none
    };
    const Case cases[] = {
        {"stream 33", 33, 1},
        {"stream 32", 32, 0},
        {"an ID no pin reports", 40, -1},
        {"no sub-picture request", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewEncoder(false);
        Requests requests;
        requests.Video(&kDvdVideo);
        if (c.subpicture)
            requests.Subpicture(c.subpicture);
        auto source = Dvd();
        ASSERT_EQ(S_OK, source->Open(m_disc.Path().c_str(), requests.List(), 0, 0, -1));
        ComPtr<IBaseFilter> decoder = VideoDecoder(*source);
        ASSERT_TRUE(decoder);
        ComPtr<IPin> second = InPin(decoder.Get(), 1);
        ComPtr<IPin> feeding = Peer(second.Get());
        if (c.connectedPin < 0) {
            EXPECT_FALSE(feeding);
        } else {
            EXPECT_EQ(SplitterPin(*source, MEDIATYPE_Video, &MEDIASUBTYPE_DVD_SUBPICTURE, c.connectedPin).Get(),
                      feeding.Get());
        }
        // The sub-picture is no stream of the connection.
        EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
    }
}

TEST_F(DiscSources, AudioStreamsAreChosenByStreamIdAndAMissingOneFailsTheOpen)
{
    // By stream ID: the pin that reports it; an ID no pin reports builds nothing.
    {
        Requests requests;
        requests.Audio(&kDvdAudio, 129).Audio(&kDvdAudio, 140);
        auto source = Dvd();
        ASSERT_EQ(S_OK, source->Open(m_disc.Path().c_str(), requests.List(), 0, 0, -1));
        EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_Audio));
        EXPECT_EQ(L"", ConnectedFilter(SplitterPin(*source, MEDIATYPE_Audio, nullptr, 0).Get()));
        EXPECT_EQ(L"ZUVO Audio Transformation filter", ConnectedFilter(SplitterPin(*source, MEDIATYPE_Audio, nullptr, 1).Get()));
    }
    // Only an ID a selector can name counts: 384 is not 128.
    {
        NewEncoder(false);
        standin::MediaDescription media;
        media.streams = {standin::StreamDescription::Audio(48000, 2, 16).WithId(384),
                         standin::StreamDescription::Audio(48000, 2, 16).WithId(128)};
        Requests requests;
        requests.Audio(&kDvdAudio, 128);
        auto source = StreamSelectSource();
        ASSERT_EQ(S_OK, source->Open(DescribedMedia(media).c_str(), requests.List(), 0, -1, -1));
        EXPECT_EQ(L"", ConnectedFilter(SplitterPin(*source, MEDIATYPE_Audio, nullptr, 0).Get()));
        EXPECT_EQ(L"ZUVO Audio Transformation filter", ConnectedFilter(SplitterPin(*source, MEDIATYPE_Audio, nullptr, 1).Get()));
    }
    // By position, one more than the disc has: the DVD and the audio CD fail.
    {
        NewEncoder(false);
        Requests requests;
        requests.Video(&kDvdVideo).Audio(&kDvdAudio, 0).Audio(&kDvdAudio, 1).Audio(&kDvdAudio, 2);
        auto source = Dvd();
        EXPECT_EQ(ZUVO_E_AUDIO_STREAM_MISSING, source->Open(m_disc.Path().c_str(), requests.List(), 0, 0, -1));
    }
    {
        NewEncoder(false);
        const CTQMediaType pcm = PcmRequestType(44100, 2);
        Requests requests;
        requests.Audio(&pcm, 0).Audio(&pcm, 1);
        auto source = AudioCD();
        EXPECT_EQ(ZUVO_E_AUDIO_STREAM_MISSING, source->Open(Track().c_str(), requests.List(), 0, 0, -1));
    }
}

TEST_F(DiscSources, RefusedOpens)
{
    Requests video;
    video.Video(&kDvdVideo);
    // A filter without the disc interfaces.
    {
        auto source = Dvd(kStreamSelectSplitter);
        m_errors.Clear();
        EXPECT_EQ(E_NOINTERFACE, source->Open(m_disc.Path().c_str(), video.List(), 0, 0, -1));
        EXPECT_TRUE(m_errors.Has(E_NOINTERFACE, L"Unsupported DVD source filter..."));
    }
    // No filters.
    {
        auto source = NewSource<CZUVOBE1SourceDVD>(GUID_NULL, GUID_NULL);
        EXPECT_EQ(E_INVALIDARG, source->Open(m_disc.Path().c_str(), video.List(), 0, 0, -1));
    }
    // The audio CD: a track has no video, tracks count from 0, one track on this disc.
    const CTQMediaType pcm = PcmRequestType(44100, 2);
    Requests audio;
    audio.Audio(&pcm);
    {
        auto source = AudioCD();
        EXPECT_EQ(E_INVALIDARG, source->Open(Track().c_str(), video.List(), 0, 0, -1));
    }
    {
        auto source = AudioCD();
        m_errors.Clear();
        EXPECT_EQ(E_INVALIDARG, source->Open(Track().c_str(), audio.List(), 0, -1, -1));
        EXPECT_TRUE(m_errors.Has(E_INVALIDARG, L"Unvalid title number[-1], for AudioCD only one is supported."));
    }
    {
        auto source = AudioCD();
        EXPECT_EQ(E_INVALIDARG, source->Open(Track().c_str(), audio.List(), 0, 1, -1));
    }
}

TEST_F(DiscSources, AnAudioCdTrackOpensAndIsConnectedAgainForTheSecondPass)
{
    StandInCalls cd(L"ZUVOCDASource.ax");
    ASSERT_TRUE(cd.Loaded());
    cd.Clear();
    const CTQMediaType pcm = PcmRequestType(22050, 1);
    Requests requests;
    requests.Audio(&pcm);
    auto source = AudioCD();
    ASSERT_EQ(S_OK, source->Open(Track().c_str(), requests.List(), 1, 0, -1));
    EXPECT_THAT(DiscCalls(cd),
                ElementsAre("GetTitleCount(pointer)", "GetChapterCount(0, pointer)", "SelectTitle(0)", "ApplySelection()"));
    EXPECT_EQ(graphtest::FilterName(source->GetSplitter()), ConnectedFilter(OutPin(source->GetSourceFilter()).Get()));
    const std::vector<Entry> entries = Entries(source->GetConnection());
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(TypeText(pcm), TypeText(entries[0].type));
    // Opened once only.
    EXPECT_EQ(E_INVALIDARG, source->Open(Track().c_str(), requests.List(), 0, 0, -1));

    // The first pass connected the track; the second connects it again.
    Terminate(source->GetConnection());
    ASSERT_TRUE(Peer(entries[0].pin.Get()));
    EXPECT_EQ(S_OK, source->Restart());
    EXPECT_FALSE(Peer(entries[0].pin.Get()));
    Terminate(source->GetConnection());
    EXPECT_TRUE(Peer(entries[0].pin.Get()));
}

TEST_F(DiscSources, ADiscSourceIsOpenedOnceWhateverItsMode)
{
    const CTQMediaType pcm = PcmRequestType(22050, 1);
    const struct {
        const char* name;
        bool dvd;
        long mode;
    } cases[] = {{"DVD, single pass", true, 0}, {"DVD, first of two passes", true, 1}, {"audio CD, single pass", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewEncoder(false);
        Requests requests;
        if (c.dvd)
            requests.Video(&kDvdVideo).Audio(&kDvdAudio, 0);
        else
            requests.Audio(&pcm);
        std::unique_ptr<CFennorBEBaseSource> source;
        if (c.dvd)
            source = Dvd();
        else
            source = AudioCD();
        const std::wstring path = c.dvd ? m_disc.Path() : Track();
        ASSERT_EQ(S_OK, source->Open(path.c_str(), requests.List(), c.mode, 0, -1)) << m_errors.Text();
        const std::vector<std::wstring> filters = FilterNames(Graph());
        const long entries = source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream);
        m_errors.Clear();
        EXPECT_EQ(E_INVALIDARG, source->Open(path.c_str(), requests.List(), c.mode, 0, -1));
        EXPECT_TRUE(m_errors.Has(E_INVALIDARG, L"The disc source is open already")) << m_errors.Text();
        // Nothing of a second disc joined the graph, and the first open's streams stay.
        EXPECT_EQ(filters, FilterNames(Graph()));
        EXPECT_EQ(entries, source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
    }
}

TEST_F(DiscSources, ADvdFirstPassBuildsTheVideoAndTheSecondTheAudio)
{
    Requests requests;
    requests.Video(&kDvdVideo).Audio(&kDvdAudio, 0).Subpicture(32);
    auto source = Dvd();
    ASSERT_EQ(S_OK, source->Open(m_disc.Path().c_str(), requests.List(), 1, 0, -1));
    EXPECT_EQ(2, source->GetMode());
    EXPECT_EQ(0, source->GetConnection()->GetCount(&MEDIATYPE_Audio));
    EXPECT_TRUE(Peer(InPin(VideoDecoder(*source).Get(), 1).Get()));  // the sub-picture is in
    EXPECT_EQ(E_INVALIDARG, source->Open(m_disc.Path().c_str(), requests.List(), 0, 0, -1));

    EXPECT_EQ(S_OK, source->Restart());
    EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_Audio));
    EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_Video));
}

}  // namespace
