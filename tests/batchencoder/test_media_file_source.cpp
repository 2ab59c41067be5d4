// The media file source on real Wine graphs: generated AVI files through the File Source
// (Async) and the AVI Splitter, the stand-in sibling filters of the decode chains, the
// requests it serves and refuses, seeking to a segment and the second pass of two.
#include "SourceTestSupport.h"

#include <gmock/gmock.h>

#include "batchencoder/processor/FennorBEProcessor.h"
#include "settings/ZUVOVideoFilterSettingsDocs.h"

using namespace srctest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

mediafiles::AviSpec TwoAudioStreams()
{
    mediafiles::AviSpec spec;
    spec.frames = 25;  // one second
    spec.samplesPerSecond = 44100;
    spec.channels = 2;
    spec.audioStreams = 2;
    return spec;
}

class MediaFileSource : public SourceTest {};

TEST_F(MediaFileSource, AviOpensThroughTheVideoProcessorAndTheAudioTransformation)
{
    const std::wstring path = Avi(TwoAudioStreams());
    StandInCalls processor(L"ZUVOVideoResizer.ax");
    StandInCalls transform(L"ZUVOAudioTransform.ax");
    ASSERT_TRUE(processor.Loaded() && transform.Loaded());
    // Whatever was recorded up to here is dropped, because the ElementsAre checks at the end match
    // the complete call list and one earlier call would break them.
    processor.Clear();
    transform.Clear();

    const CTQMediaType video = VideoRequestType(320, 240);
    // The two audio requests differ from the file's 44100 Hz stereo and from each other, so a
    // chain that passed its input through, or two swapped chains, would show in the types compared
    // below.
    const CTQMediaType mono = PcmRequestType(48000, 1);
    const CTQMediaType stereo = PcmRequestType(22050, 2);
    Requests requests;
    // The 2 and 4 come back below as SetResizeMode(2) and SetEnhanceMode(4), which shows that
    // these two request values reach the video processor unswapped.
    requests.Video(&video, 0, 2, 4).Audio(&mono, 0).Audio(&stereo, 1);
    auto source = AviSource();
    ASSERT_EQ(S_OK, source->Open(path.c_str(), requests.List(), 0, -1, -1));
    EXPECT_EQ(0, source->GetMode());
    EXPECT_EQ(path, source->GetPath());

    // The connection: the chain outputs with the request selectors and the chain output types.
    const std::vector<Entry> entries = Entries(source->GetConnection());
    // One video and two audio requests give three entries, video first and then the audio in
    // request order. The index-based checks that follow rely on that order, and the ASSERT keeps
    // them from reading past the end.
    ASSERT_EQ(3u, entries.size());
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, entries[0].major));
    EXPECT_EQ(0, entries[0].selector.GetIndex());
    EXPECT_EQ(L"ZUVO Video processor", OwnerName(entries[0].pin.Get()));
    EXPECT_EQ("Video YV12 VideoInfo2 320x240 frame=400000 aspect=320:240 interlace=0", TypeText(entries[0].type));
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, entries[i].major));
        // Selectors count from 0 within the audio streams while entry 0 is the video, hence the
        // shift: entry 1 has selector index 0 and entry 2 has index 1.
        EXPECT_EQ(i - 1, entries[i].selector.GetIndex());
        EXPECT_THAT(OwnerName(entries[i].pin.Get()), HasSubstr(L"ZUVO Audio Transformation filter"));
    }
    EXPECT_EQ(TypeText(mono), TypeText(entries[1].type));
    EXPECT_EQ(TypeText(stereo), TypeText(entries[2].type));

    // The graph: File Source (Async) -> AVI Splitter -> each chain.
    ComPtr<IBaseFilter> splitter(source->GetSplitter());
    ASSERT_TRUE(splitter);
    EXPECT_EQ(nullptr, source->GetUpstreamSplitter());
    EXPECT_EQ(graphtest::FilterName(splitter.Get()), ConnectedFilter(OutPin(source->GetSourceFilter()).Get()));
    // Output 0 of the splitter is the video stream and outputs 1 and 2 are the audio streams. Its
    // type is the file's own 64x48 RGB24, so the conversion to 320x240 YV12 happens behind this
    // pin.
    ComPtr<IPin> videoPin = OutPin(splitter.Get(), 0);
    EXPECT_EQ(L"ZUVO Video processor", ConnectedFilter(videoPin.Get()));
    EXPECT_EQ("Video RGB24 VideoInfo 64x48 frame=400000", ConnectionText(videoPin.Get()));
    for (int pin = 1; pin <= 2; ++pin) {
        EXPECT_THAT(ConnectedFilter(OutPin(splitter.Get(), pin).Get()), HasSubstr(L"ZUVO Audio Transformation filter"));
        // The splitter still delivers the file's format on both audio pins: 2 channels of 16 bits
        // make 4 bytes per sample frame, and 44100 frames of 4 bytes make 176400 bytes a second.
        EXPECT_EQ("Audio PCM WaveFormatEx tag=1 channels=2 rate=44100 bits=16 align=4 bytes=176400",
                  ConnectionText(OutPin(splitter.Get(), pin).Get()));
    }

    // What the sibling filters were told.
    EXPECT_THAT(processor.Texts("IVideoProcessorControl"),
                ElementsAre("SetEnhanceMode(4)", "SetResizeMode(2)", "SetOption21(1)", "SetOutputSize(320, 240)"));
    EXPECT_THAT(processor.Texts("IVideoProcessorAspect"), ElementsAre("SetAspectCode(0)"));
    // Both audio chains are recorded in one list, so this also fixes the order in which they are
    // set up: the mono request before the stereo one.
    EXPECT_THAT(transform.Texts("IAudioTransformControl"),
                ElementsAre("SetOutputMediaType(" + TypeText(mono) + ")", "SetOutputMediaType(" + TypeText(stereo) + ")"));
}

TEST_F(MediaFileSource, RequestsTheSourceServesAndRefuses)
{
    const std::wstring path = Avi(TwoAudioStreams());
    const CTQMediaType video = VideoRequestType(64, 48);
    const CTQMediaType pcm = PcmRequestType(44100, 2);

    // A third audio request on a file of two audio streams: built as far as they go.
    {
        Requests requests;
        // The file has audio indexes 0 and 1, so index 2 finds nothing. Open still returns S_OK
        // with two audio entries, which leaves the logged error as the sign that a stream is
        // absent.
        requests.Video(&video).Audio(&pcm, 0).Audio(&pcm, 1).Audio(&pcm, 2);
        auto source = AviSource();
        m_errors.Clear();
        EXPECT_EQ(S_OK, source->Open(path.c_str(), requests.List(), 0, -1, -1));
        EXPECT_EQ(2, source->GetConnection()->GetCount(&MEDIATYPE_Audio));
        EXPECT_TRUE(m_errors.Has(ZUVO_E_AUDIO_STREAM_MISSING,
                                 L"Not all audio strams from the job request are found. Audio pin index[2], SID[0],"
                                 L"SIDeX[0], SIndex[2]."));
    }
    // Audio only.
    {
        Requests requests;
        requests.Audio(&pcm);
        auto source = AviSource();
        EXPECT_EQ(S_OK, source->Open(path.c_str(), requests.List(), 0, -1, -1));
        EXPECT_EQ(0, source->GetConnection()->GetCount(&MEDIATYPE_Video));
        EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_Audio));
    }
    // Two video requests: the first is served. A video stream by stream ID: refused.
    {
        Requests requests;
        // The connection is counted over all stream types, so the expected 1 shows that the second
        // video request adds no entry of any kind.
        requests.Video(&video, 0).Video(&video, 1);
        auto source = AviSource();
        EXPECT_EQ(S_OK, source->Open(path.c_str(), requests.List(), 0, -1, -1));
        EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
    }
    {
        Requests requests;
        requests.Video(&video, 40);
        auto source = AviSource();
        EXPECT_EQ(E_NOTIMPL, source->Open(path.c_str(), requests.List(), 0, -1, -1));
    }
    // The first pass: video only, then mode 2, and the source stays as it is.
    {
        Requests requests;
        requests.Video(&video).Audio(&pcm);
        auto source = AviSource();
        // The audio request is in the list but is not built in this pass, so the connection holds
        // the video alone. GetMode moves from the requested 1 to 2, which marks the source as
        // ready for the second pass.
        EXPECT_EQ(S_OK, source->Open(path.c_str(), requests.List(), 1, -1, -1));
        EXPECT_EQ(2, source->GetMode());
        EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
        EXPECT_EQ(1u, source->GetVideoStreamCount());
        // S_FALSE is a success code, so a caller that tests only with SUCCEEDED can't tell this
        // from a real open. The unchanged count of 1 shows that the audio isn't added by this
        // call, even with pass 0 asked for.
        EXPECT_EQ(S_FALSE, source->Open(path.c_str(), requests.List(), 0, -1, -1));
        EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
    }
    // Paths too short and no filters to open the file with.
    {
        Requests requests;
        requests.Video(&video);
        // Lengths 0 and 1 are both turned down with E_INVALIDARG. The source is made anew for each
        // path, so one refusal can't influence the next.
        for (const wchar_t* shortPath : {L"", L"a"}) {
            auto source = AviSource();
            EXPECT_EQ(E_INVALIDARG, source->Open(shortPath, requests.List(), 0, -1, -1));
        }
        // Path and requests are the ones that worked above, so the two null filter GUIDs are what
        // the E_INVALIDARG answers to.
        auto source = NewSource<CZUVOBE1SourceMediaFile>(GUID_NULL, GUID_NULL);
        EXPECT_EQ(E_INVALIDARG, source->Open(path.c_str(), requests.List(), 0, -1, -1));
    }
}

TEST_F(MediaFileSource, OpeningAgainStartsFromAnEmptyConnection)
{
    const std::wstring path = Avi(TwoAudioStreams());
    const CTQMediaType video = VideoRequestType(64, 48);
    Requests requests;
    requests.Video(&video);
    auto source = AviSource();
    ASSERT_EQ(S_OK, source->Open(path.c_str(), requests.List(), 0, -1, -1));
    // In pass 0 a repeated Open builds again and returns S_OK, unlike the S_FALSE after a first
    // pass. If the old entry stayed in the connection, the count below would be 2.
    ASSERT_EQ(S_OK, source->Open(path.c_str(), requests.List(), 0, -1, -1));
    EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
    // Reset has to drop three things together: the connection entries, the count of video streams
    // and the splitter pointer, which a caller may then see as null.
    source->Reset();
    EXPECT_EQ(0, source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
    EXPECT_EQ(0u, source->GetVideoStreamCount());
    EXPECT_EQ(nullptr, source->GetSplitter());
}

TEST_F(MediaFileSource, ASecondSplitterTakesTheFirstOutputItAccepts)
{
    // The audio transformation filter takes PCM only: the walk passes the video pin over and
    // connects the audio pin.
    const CLSID audioTransform = {0x32742da4, 0xd60b, 0x434f, {0xab, 0xb6, 0xc0, 0x43, 0x42, 0x5b, 0xad, 0xde}};
    mediafiles::AviSpec spec = TwoAudioStreams();
    spec.audioStreams = 1;
    const std::wstring path = Avi(spec);
    const CTQMediaType pcm = PcmRequestType(44100, 2);
    Requests requests;
    requests.Audio(&pcm);
    // The third CLSID is the second splitter. With two of them GetSplitter returns the last in
    // line, here the audio transformation filter, and GetUpstreamSplitter the AVI splitter in
    // front of it, which was null in the one-splitter case.
    auto source = NewSource<CZUVOBE1SourceMediaFile>(CLSID_AsyncReader, kAviSplitter, audioTransform);
    ASSERT_EQ(S_OK, source->Open(path.c_str(), requests.List(), 0, -1, -1));
    ASSERT_TRUE(source->GetUpstreamSplitter());
    // An empty name means the pin is unconnected: the refused video pin is left open, and the walk
    // goes on to output 1 instead of failing.
    EXPECT_EQ(L"", ConnectedFilter(OutPin(source->GetUpstreamSplitter(), 0).Get()));  // video
    EXPECT_EQ(graphtest::FilterName(source->GetSplitter()),
              ConnectedFilter(OutPin(source->GetUpstreamSplitter(), 1).Get()));
    EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_Audio));
}

TEST_F(MediaFileSource, SegmentSeeksAreAcceptedOrFail)
{
    const CTQMediaType video = VideoRequestType(320, 240);
    const CTQMediaType pcm = PcmRequestType(44100, 2);
    Requests requests;
    requests.Video(&video).Audio(&pcm);

    // The graph takes the segment and reports it back.
    {
        auto source = AviSource();
        ASSERT_EQ(S_OK, source->Open(Avi(TwoAudioStreams()).c_str(), requests.List(), 0, -1, -1));
        // The filter graph manager hands a seek to the renderers, which pass it upstream, so the
        // open outputs are terminated before SetStartStop is called.
        Terminate(source->GetConnection());
        // Times are in units of 100 ns, so this is 0.2 s to 0.8 s, inside the one-second file.
        EXPECT_EQ(S_OK, source->SetStartStop(2000000, 8000000));
        ComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(S_OK, Graph()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking.GetAddressOf())));
        LONGLONG start = 0;
        LONGLONG stop = 0;
        ASSERT_EQ(S_OK, seeking->GetPositions(&start, &stop));
        EXPECT_EQ(2000000, start);
        EXPECT_EQ(8000000, stop);
    }
    // Seeks that start at whole seconds only: the graph reports the start 0.7 s early, a pin
    // of the splitter gets the stop right, which is enough there.
    standin::MediaDescription media;
    // Three seconds leave room for the segment asked for below. Its start of 1.7 s falls back to
    // the whole second at 1.0 s, which is the 0.7 s difference, and its stop of 2.5 s lies before
    // the end.
    media.seconds = 3.0;
    media.keyframes = 1.0;
    media.streams = {standin::StreamDescription::Video("YUY2", 64, 48, 25.0),
                     standin::StreamDescription::Audio(44100, 2, 16)};
    {
        NewEncoder(false);
        auto source = StreamSelectSource();
        ASSERT_EQ(S_OK, source->Open(DescribedMedia(media).c_str(), requests.List(), 0, -1, -1));
        Terminate(source->GetConnection());
        EXPECT_EQ(S_OK, source->SetStartStop(17000000, 25000000));
    }
    // Nothing can seek: a failure, not a success that runs from the wrong place.
    media.seeking = false;
    {
        // A new encoder comes before the new source, so the filters of the block above don't take
        // part in this seek.
        NewEncoder(false);
        auto source = StreamSelectSource();
        ASSERT_EQ(S_OK, source->Open(DescribedMedia(media).c_str(), requests.List(), 0, -1, -1));
        Terminate(source->GetConnection());
        m_errors.Clear();
        // The segment runs from 1.0 s to 2.0 s. It starts on a whole second, so rounding can't
        // explain the failure, only the missing seek support. The logged error must carry the same
        // HRESULT that the call returned.
        const HRESULT hr = source->SetStartStop(10000000, 20000000);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_TRUE(m_errors.Has(hr, L"No seek to the segment [10000000, 20000000] was accepted"));
    }
}

TEST_F(MediaFileSource, TheSecondPassBuildsTheAudioTheFirstLeftOut)
{
    const std::wstring path = Avi(TwoAudioStreams());
    const CTQMediaType video = VideoRequestType(320, 240);
    const CTQMediaType pcm = PcmRequestType(44100, 2);
    Requests requests;
    requests.Video(&video).Audio(&pcm, 0).Audio(&pcm, 1);
    auto source = AviSource();
    ASSERT_EQ(S_OK, source->Open(path.c_str(), requests.List(), 1, -1, -1));
    ASSERT_EQ(0, source->GetConnection()->GetCount(&MEDIATYPE_Audio));
    ComPtr<IPin> videoOut;
    CTQMediaType videoType;
    // The ComPtr keeps a reference to the pin across Restart. The later pointer comparison
    // therefore can't be fooled by a new pin that happens to get the address of a released one.
    ASSERT_EQ(S_OK, source->GetConnection()->GetStream(videoOut.GetAddressOf(), &videoType, nullptr, &MEDIATYPE_Video, 0));

    // Restart takes no request list, so the source has to work from the one given to Open. It adds
    // the two audio entries behind the existing video entry, which makes three.
    EXPECT_EQ(S_OK, source->Restart());
    EXPECT_EQ(2, source->GetMode());
    const std::vector<Entry> entries = Entries(source->GetConnection());
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(videoOut.Get(), entries[0].pin.Get());  // the video chain of the first pass stays
    EXPECT_EQ(TypeText(pcm), TypeText(entries[1].type));
    EXPECT_EQ(TypeText(pcm), TypeText(entries[2].type));
    // Nothing more to do for a third pass.
    EXPECT_EQ(S_FALSE, source->Restart());
}

}  // namespace

namespace {

// The encoder's own sources and processor with a writer that records.
const FennorBEPartFactory& RealSourcesRecordingWriter()
{
    // A function-local static, so the reference given to the encoder stays valid for as long as
    // the encoder lives.
    static const FennorBEPartFactory factory = {
        &betest::FindRecordingWriter, {"RecordingWriter", &betest::CreateRecordingWriter},
        MediaFileSourceClass(),       DVDSourceClass(),
        AudioCDSourceClass(),         &CreateFennorBEProcessor,
    };
    return factory;
}

TEST_F(MediaFileSource, ATwoPassJobKeepsItsAudioAndItsProcessingChainInTheSecondPass)
{
    // The script is shared by the recording parts and would carry calls over from an earlier test,
    // so it starts out fresh here.
    betest::Script() = betest::PartScript();
    auto job = betest::MakeJob(Avi(TwoAudioStreams()));
    CFennorBEOneFileSource* file = job->GetSource(0);
    file->m_guidFileSource = CLSID_AsyncReader;
    file->m_guidSourceSplitter = kAviSplitter;
    CFennorBECmVideoSettings video;
    ASSERT_EQ(S_OK, video.SelectItem("CFennorBECmVideoSettingMJPEG", 0, PSMatchMode::ClassName));
    auto dest = betest::MakeDest(0, &video);
    Append(dest->oStreamProcessor.m_vFilters, MakeChainFilter(1001, L"Enhancer", ZUVOVideoEnhancerSettingsDoc()));
    // The destination is moved into the job here, so its processing filter has to be added before
    // this line.
    Append(job->m_vVideoStreams, std::move(dest));
    CFennorBECmAudioSettings audio;
    ASSERT_EQ(S_OK, audio.SelectItem("CFennorBECmAudioSettingsPCMEncoder", 0, PSMatchMode::ClassName));
    Append(job->m_vAudioStreams, betest::MakeDest(0, &audio));

    // Starting from E_FAIL means that a constructor which never writes the result fails the check
    // below instead of passing by chance.
    HRESULT hr = E_FAIL;
    auto encoder = std::make_unique<CFennorBatchEncoder>(&hr, 0, RealSourcesRecordingWriter());
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, encoder->CreateWriter(job.get()));

    // The first pass: video only, through its processing chain into the first pass's encoder.
    ASSERT_EQ(S_OK, encoder->CreateSourceForFile(file, 1)) << m_errors.Text();
    CFennorBEBaseSource* source = encoder->GetSource();
    EXPECT_EQ(0, source->GetConnection()->GetCount(&MEDIATYPE_Audio));
    ASSERT_EQ(S_OK, encoder->ConnectSegment(job.get(), file, 1)) << m_errors.Text();
    ComPtr<IPin> chainOut;
    CTQMediaType type;
    ASSERT_EQ(S_OK, encoder->GetProcessor()->GetConnection()->GetStream(chainOut.GetAddressOf(), &type, nullptr,
                                                                       &MEDIATYPE_Video, 0));
    EXPECT_EQ(L"Enhancer", OwnerName(chainOut.Get()));
    ComPtr<IBaseFilter> firstPassEncoder;
    // A null renderer plays the encoder. It only has to hold the chain's output pin connected, so
    // that the second pass meets a chain already in use.
    ASSERT_EQ(S_OK, CoCreateInstance(graphtest::kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(firstPassEncoder.GetAddressOf())));
    IFilterGraph2* graph = *encoder->GetGraph(0)->GetFilterGraph2();
    ASSERT_EQ(S_OK, graph->AddFilter(firstPassEncoder.Get(), L"First pass encoder"));
    // ConnectDirect puts no filters in between, so the chain output stays joined to this very
    // filter, which the check by name after the second pass depends on.
    ASSERT_EQ(S_OK, graph->ConnectDirect(chainOut.Get(), InPin(firstPassEncoder.Get()).Get(), &type));

    // The second pass goes on with the same source, which now has the audio as well, and the
    // processor takes the chain over that still feeds the encoder.
    ASSERT_EQ(S_OK, encoder->CreateSourceForFile(file, 2)) << m_errors.Text();
    EXPECT_EQ(source, encoder->GetSource());
    EXPECT_EQ(1, source->GetConnection()->GetCount(&MEDIATYPE_Audio));
    ASSERT_EQ(S_OK, encoder->ConnectSegment(job.get(), file, 2)) << m_errors.Text();
    const std::vector<Entry> entries = Entries(encoder->GetProcessor()->GetConnection());
    ASSERT_EQ(2u, entries.size());
    // Same pin and, below, same connected filter: had the processor rebuilt its chain, the first
    // pass's encoder would have lost its input.
    EXPECT_EQ(chainOut.Get(), entries[0].pin.Get());
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, entries[1].major));
    EXPECT_EQ(L"First pass encoder", ConnectedFilter(chainOut.Get()));
    EXPECT_THAT(betest::Script().calls, ::testing::Contains("Connect 1"));
    EXPECT_THAT(betest::Script().calls, ::testing::Contains("Connect 2"));
    // The encoder is destroyed by hand so that the count of living writers can be read afterwards;
    // zero shows that none outlives it.
    encoder.reset();
    EXPECT_EQ(0, betest::Script().writersAlive);
}

}  // namespace
