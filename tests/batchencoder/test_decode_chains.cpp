// The video and audio decode chains of the source streams: which conversion filters a request
// puts behind a decoded stream, what they are told, and the types that are refused. The
// streams come from the stream-select splitter stand-in (which delivers the streams a media
// description names), the sibling filters are the stand-ins.
#include "SourceTestSupport.h"
#include "SiblingTestSupport.h"

#include <gmock/gmock.h>

#include "batchencoder/sources/ZUVOBESourceAudioStream.h"

using namespace srctest;
using standin::MediaDescription;
using standin::StreamDescription;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// These names are compared with what ChainFrom, ConnectedFilter and OwnerName report, so they have
// to match the filters' own names letter for letter.
const wchar_t* const kProcessor = L"ZUVO Video processor";
const wchar_t* const kCorrector = L"ZUVO Frame Rate Corrector";
const wchar_t* const kDeinterlacer = L"ZUVO Deinterlacer";
const wchar_t* const kTransform = L"ZUVO Audio Transformation filter";

// With a single stream in the media, the first splitter pin of its major type is the stream under
// test, which is what SplitterPin relies on.
MediaDescription OneStream(const StreamDescription& stream)
{
    MediaDescription media;
    media.streams = {stream};
    return media;
}

// Builds the control calls expected in exactly this order for resize mode 1. The sizes are pasted
// in as "width, height" text. A second size adds a fifth call, as when a processor is first told
// "720, 480" and then "640, 480". A row that expects another resize mode has to spell out its own
// list.
std::vector<std::string> ProcessorCalls(const std::string& size, const std::string& second = std::string())
{
    std::vector<std::string> calls = {"SetEnhanceMode(6)", "SetResizeMode(1)", "SetOption21(1)",
                                      "SetOutputSize(" + size + ")"};
    if (!second.empty())
        calls.push_back("SetOutputSize(" + second + ")");
    return calls;
}

// Keeps the source in a member, so a test can still walk the graph from the splitter after Open
// has returned, also when Open failed. Each Open replaces the source, so pins and counts have to
// be checked before the next one.
class DecodeChains : public SourceTest {
protected:
    // Opens the described media with the requests and answers the open's result; the first
    // entry, when there is one, goes to *entry.
    HRESULT Open(const MediaDescription& media, const Requests& requests, Entry* entry = nullptr)
    {
        // A new encoder and a new source for each call let a table test open one row after another
        // without carrying over the previous row's source.
        NewEncoder(false);
        m_source = StreamSelectSource();
        const HRESULT hr = m_source->Open(DescribedMedia(media).c_str(), requests.List(), 0, -1, -1);
        // The entries are read whatever the result was. When there are none, *entry keeps what the
        // caller put in it, so a fresh Entry stays in its initial state after a failed open.
        const std::vector<Entry> entries = Entries(m_source->GetConnection());
        if (entry && !entries.empty()) {
            entry->pin = entries[0].pin;
            entry->type = entries[0].type;
        }
        return hr;
    }
    // The splitter's first output pin of a major type.
    ComPtr<IPin> SplitterPin(const GUID& major)
    {
        // Uses m_source without a check, so Open has to come first. Index 0 picks the first output
        // pin of that major type.
        ComPtr<IPin> pin;
        GetPinByMediaType(m_source->GetSplitter(), PINDIR_OUTPUT, 0, pin.GetAddressOf(), major, nullptr);
        return pin;
    }
    void TearDown() override
    {
        // The source goes before the base fixture is torn down. Left to the member's destructor,
        // it would outlive SourceTest::TearDown.
        m_source.reset();
        SourceTest::TearDown();
    }

    // Empty until the first Open. The failure tests depend on it staying set after an open that
    // did not succeed.
    std::unique_ptr<CZUVOBE1SourceMediaFile> m_source;
};

// Opens one described stream per row and compares the filters behind the splitter, the calls each
// of them recorded and the resulting entry. The rows differ from a plain 320x240 conversion mostly
// in one property, so a failing row points at the rule that changed.
TEST_F(DecodeChains, VideoChainsFollowTheRequest)
{
    StandInCalls processor(L"ZUVOVideoResizer.ax");
    StandInCalls corrector(L"ZUVOFrameRateCorrector.ax");
    ASSERT_TRUE(processor.Loaded() && corrector.Loaded());
    const StreamDescription yuy2 = StreamDescription::Video("YUY2", 320, 240, 25.0);

    struct Case {
        const char* name;
        StreamDescription stream;
        CTQMediaType request;
        // Passed on with the request. 1 and 2 reach the processor as SetResizeMode(1) and
        // SetResizeMode(2). With -1, resize off, the processor is still told mode 1, but its size
        // comes from the stream's picture instead of the request.
        LONG resize;
        // Listed from the splitter outward, so the order matters: the corrector and the
        // deinterlacer come before the processor.
        std::vector<std::wstring> chain;
        std::vector<std::string> processorCalls;
        // Recorded on a separate interface, so the order of these calls relative to processorCalls
        // is not checked. An empty list means that no call is expected, not that the calls are
        // ignored.
        std::vector<std::string> aspectCalls;
        std::vector<std::string> correctorCalls;
    };
    // A request without a frame rate leaves a 25 fps stream alone, but when the stream has none
    // either, the corrector is told 30. The 720x480 picture with aspect 4:3 gets a second size of
    // 480 * 4 / 3 = 640 by 480, although the request says 320x240. A request without an aspect
    // ratio gives code 0, 185:100 gives code 3, and 16:10 makes no aspect call at all.
    const Case cases[] = {
        {"another subtype", yuy2, VideoRequestType(320, 240), 1, {kProcessor}, ProcessorCalls("320, 240"),
         {"SetAspectCode(0)"}, {}},
        {"another size", yuy2, VideoRequestType(176, 144), 2, {kProcessor},
         {"SetEnhanceMode(6)", "SetResizeMode(2)", "SetOption21(1)", "SetOutputSize(176, 144)"},
         {"SetAspectCode(0)"}, {}},
        {"another frame rate", yuy2, VideoRequestType(320, 240, 29.97), 1, {kCorrector, kProcessor},
         ProcessorCalls("320, 240"), {"SetAspectCode(0)"}, {"SetTargetFrameRate(29.97)"}},
        {"no frame times on either side", StreamDescription::Video("YUY2", 320, 240, 0.0), VideoRequestType(320, 240),
         1, {kCorrector, kProcessor}, ProcessorCalls("320, 240"), {"SetAspectCode(0)"}, {"SetTargetFrameRate(30)"}},
        {"4:3 picture of square frame size, resize off",
         StreamDescription::Video("YUY2", 720, 480, 25.0).WithVideoInfo2(4, 3), VideoRequestType(320, 240), -1,
         {kProcessor}, ProcessorCalls("720, 480", "640, 480"), {"SetAspectCode(0)"}, {}},
        {"interlaced", StreamDescription::Video("YUY2", 320, 240, 25.0).WithVideoInfo2(0, 0, 1),
         VideoRequestType(320, 240), 1, {kDeinterlacer, kProcessor}, ProcessorCalls("320, 240"),
         {"SetAspectCode(0)"}, {}},
        {"16:10 picture", yuy2, VideoRequestType(320, 240, 0.0, 16, 10), 1, {kProcessor},
         ProcessorCalls("320, 240"), {}, {}},
        {"1.85:1 picture", yuy2, VideoRequestType(320, 240, 0.0, 185, 100), 1, {kProcessor},
         ProcessorCalls("320, 240"), {"SetAspectCode(3)"}, {}},
        {"already the requested format", StreamDescription::Video("YV12", 320, 240, 25.0),
         VideoRequestType(320, 240, 25.0), 1, {}, {}, {}, {}},
        // A top-down bitmap's height is negative: the processor is told the picture's size.
        {"top-down RGB, resize off", StreamDescription::Video("RGB24", 64, -48, 25.0), VideoRequestType(320, 240, 25.0),
         -1, {kProcessor}, ProcessorCalls("64, 48"), {"SetAspectCode(0)"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same two recorders serve all rows, so calls left from the previous row would fail
        // the exact list comparison.
        processor.Clear();
        corrector.Clear();
        Requests requests;
        // Takes the address of the row's request, which lives in the table and so outlasts the
        // open.
        requests.Video(&c.request, 0, c.resize);
        Entry entry;
        // A failed open ends the whole test here, so the rows after it are not run.
        ASSERT_EQ(S_OK, Open(OneStream(c.stream), requests, &entry));
        ComPtr<IPin> splitterPin = SplitterPin(MEDIATYPE_Video);
        EXPECT_THAT(ChainFrom(splitterPin.Get()), ElementsAreArray(c.chain));
        EXPECT_THAT(processor.Texts("IVideoProcessorControl"), ElementsAreArray(c.processorCalls));
        EXPECT_THAT(processor.Texts("IVideoProcessorAspect"), ElementsAreArray(c.aspectCalls));
        EXPECT_THAT(corrector.Texts("IFrameRateCorrectorControl"), ElementsAreArray(c.correctorCalls));
        // The entry is the chain's end and has the requested subtype; the splitter's own pin
        // when nothing was needed.
        if (c.chain.empty())
            EXPECT_EQ(splitterPin.Get(), entry.pin.Get());
        else
            EXPECT_EQ(c.chain.back(), OwnerName(entry.pin.Get()));
        // Holds for the row with the empty chain too, because that stream is YV12 to begin with.
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YV12, entry.type.subtype));
    }
}

// The stream's height is -48 and the request's is 48. With subtype and frame rate equal, only the
// sign differs, and that alone must not bring in a processor.
TEST_F(DecodeChains, ATopDownPictureOfTheRequestedSizeAndSubtypeNeedsNoProcessor)
{
    StandInCalls processor(L"ZUVOVideoResizer.ax");
    ASSERT_TRUE(processor.Loaded());
    processor.Clear();
    CTQMediaType request = VideoRequestType(64, 48, 25.0);
    // The bitmap header has to be changed along with the subtype, so that both describe
    // uncompressed 24-bit RGB.
    request.SetSubtype(MEDIASUBTYPE_RGB24);
    BITMAPINFOHEADER* header = request.GetBitmapInfoHeader();
    ASSERT_NE(nullptr, header);
    header->biCompression = BI_RGB;
    header->biBitCount = 24;
    Requests requests;
    requests.Video(&request);
    Entry entry;
    ASSERT_EQ(S_OK, Open(OneStream(StreamDescription::Video("RGB24", 64, -48, 25.0)), requests, &entry))
        << m_errors.Text();
    ComPtr<IPin> splitterPin = SplitterPin(MEDIATYPE_Video);
    EXPECT_THAT(ChainFrom(splitterPin.Get()), IsEmpty());
    EXPECT_EQ(splitterPin.Get(), entry.pin.Get());
    // The entry keeps the stream's own negative height instead of the request's 48. The frame time
    // is in units of 100 ns: 10000000 / 25 = 400000.
    EXPECT_EQ("Video RGB24 VideoInfo 64x-48 frame=400000", TypeText(entry.type));
    EXPECT_THAT(processor.Texts("IVideoProcessorControl"), IsEmpty());
}

// Covers two different refusals: no decoder accepts the stream, which gives E_FAIL, and a decoder
// accepts it but offers nothing a chain can start from, which gives E_INVALIDARG. In both cases
// the connection must end up without streams.
TEST_F(DecodeChains, VideoOfNoUsableTypeFailsCleanly)
{
    Requests requests;
    const CTQMediaType request = VideoRequestType(320, 240);
    requests.Video(&request);
    // RGB565 straight from the splitter: no decoder takes it, nothing is connected.
    m_errors.Clear();
    EXPECT_EQ(E_FAIL, Open(OneStream(StreamDescription::Video("RGB565", 320, 240, 25.0)), requests));
    EXPECT_TRUE(m_errors.Has(E_FAIL, L"No decoder for the stream")) << m_errors.Text();
    EXPECT_EQ(0, m_source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
    // An empty name means that the pin is not connected.
    EXPECT_EQ(L"", ConnectedFilter(SplitterPin(MEDIATYPE_Video).Get()));

    // A decoder whose output offers RGB565, and YV12 without a picture format: no chain starts
    // from either.
    siblingtest::StandInSetting unusable(L"ZUVO_STANDIN_DECODED_UNUSABLE", L"1");
    // Drops the first open's error, so the check below can only be met by the second one.
    m_errors.Clear();
    EXPECT_EQ(E_INVALIDARG, Open(OneStream(StreamDescription::Video("MPG2", 320, 240, 25.0)), requests));
    EXPECT_TRUE(m_errors.Has(E_INVALIDARG, L"The decoded video offers no usable type")) << m_errors.Text();
    EXPECT_EQ(0, m_source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
    // The decoder took the stream; nothing was put behind it.
    const std::vector<std::wstring> chain = ChainFrom(SplitterPin(MEDIATYPE_Video).Get());
    // The decoder remains connected to the splitter after the failed open, so the chain has one
    // filter rather than none.
    ASSERT_EQ(1u, chain.size());
    // Finds the decoder through the name the chain reported, so the test does not depend on which
    // decoder was chosen.
    ComPtr<IPin> decoded = OutPin(graphtest::FilterNamed(Graph(), chain[0].c_str()).Get());
    CTQMediaType offered;
    ASSERT_EQ(S_OK, GetPinFirstMediaType(decoded.GetAddressOf(), &offered));
    EXPECT_EQ("Video RGB565 VideoInfo 320x240 frame=400000", TypeText(offered));
    EXPECT_EQ(L"", ConnectedFilter(decoded.Get()));
}

// Even a stream that already has the requested format goes through the transformation filter,
// unlike video, where a matching stream gets no filter. The refusals are told apart by how far the
// chain got: not connected, connected but not told the output type, or told and then failed.
TEST_F(DecodeChains, AudioChainsDeliverTheRequestedPcmOrRefuse)
{
    StandInCalls transform(L"ZUVOAudioTransform.ax");
    ASSERT_TRUE(transform.Loaded());
    CTQMediaType noFormat;
    // Describes PCM audio without a format block, so there is no wave format to read from the
    // request.
    noFormat.SetType(MEDIATYPE_Audio);
    noFormat.SetSubtype(MEDIASUBTYPE_PCM);
    noFormat.SetFormatType(FORMAT_None);

    struct Case {
        const char* name;
        StreamDescription stream;
        CTQMediaType request;
        HRESULT result;
        std::string input;  // the type the transformation filter takes; empty: not connected
        bool told;          // SetOutputMediaType was called
        // Looked up in the error log together with the row's result. Null leaves the log
        // unchecked; it does not claim that the log is empty.
        const wchar_t* error;
    };
    // The align and bytes values follow from the rest: 2 channels * 24 bits / 8 = 6, and 48000 * 6
    // = 288000. Six channels are refused before anything is connected. The 384000 request fails
    // only after the filter was told the type, and the request without a wave format fails between
    // those two points.
    const Case cases[] = {
        {"the requested format", StreamDescription::Audio(44100, 2, 16), PcmRequestType(44100, 2), S_OK,
         "Audio PCM WaveFormatEx tag=1 channels=2 rate=44100 bits=16 align=4 bytes=176400", true, nullptr},
        {"24 bits, another rate and channel count", StreamDescription::Audio(48000, 2, 24), PcmRequestType(22050, 1),
         S_OK, "Audio PCM WaveFormatEx tag=1 channels=2 rate=48000 bits=24 align=6 bytes=288000", true, nullptr},
        {"six channels", StreamDescription::Audio(48000, 6, 16), PcmRequestType(48000, 2), E_INVALIDARG, "", false,
         L"Audio decoder output media type is not supported, format tag["},
        {"a rate the transformation does not deliver", StreamDescription::Audio(44100, 2, 16),
         PcmRequestType(384000, 2), E_FAIL, "Audio PCM WaveFormatEx tag=1 channels=2 rate=44100 bits=16 align=4 bytes=176400",
         true, nullptr},
        {"a request without a wave format", StreamDescription::Audio(44100, 2, 16), noFormat, E_POINTER,
         "Audio PCM WaveFormatEx tag=1 channels=2 rate=44100 bits=16 align=4 bytes=176400", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transform.Clear();
        m_errors.Clear();
        Requests requests;
        requests.Audio(&c.request);
        Entry entry;
        // An expectation rather than an assertion, because failing results belong to the table and
        // the state they leave behind is checked next.
        EXPECT_EQ(c.result, Open(OneStream(c.stream), requests, &entry));
        ComPtr<IPin> splitterPin = SplitterPin(MEDIATYPE_Audio);
        if (c.input.empty()) {
            EXPECT_EQ(L"", ConnectedFilter(splitterPin.Get()));
        } else {
            EXPECT_EQ(kTransform, ConnectedFilter(splitterPin.Get()));
            EXPECT_EQ(c.input, ConnectionText(splitterPin.Get()));
        }
        // Depends on told and not on the result, since the 384000 row fails although the call was
        // made.
        if (c.told)
            EXPECT_THAT(transform.Texts("IAudioTransformControl"),
                        ElementsAre("SetOutputMediaType(" + TypeText(c.request) + ")"));
        else
            EXPECT_THAT(transform.Texts("IAudioTransformControl"), IsEmpty());
        if (c.error) {
            EXPECT_TRUE(m_errors.Has(c.result, c.error));
        }
        // The entry is looked at only on success; a failed open may have left it unfilled.
        if (c.result == S_OK) {
            EXPECT_EQ(kTransform, OwnerName(entry.pin.Get()));
            EXPECT_EQ(TypeText(c.request), TypeText(entry.type));
        }
    }
}

// A transformation filter that takes no 24-bit samples, behind a pin that offers 24 bits but
// delivers 16 when asked: the chain connects them directly with the type rewritten to 16 bits.
TEST_F(DecodeChains, AudioTheTransformationRefusesGoesInDirectlyAs16Bits)
{
    StandInCalls transform(L"ZUVOAudioTransform.ax");
    ASSERT_TRUE(transform.Loaded());
    const CTQMediaType request = PcmRequestType(22050, 1);
    Requests requests;
    requests.Audio(&request);
    // Offers 24 bits but can deliver 16 when asked, which sets it apart from the plain 24-bit
    // stream at the end of the test.
    const StreamDescription wide = StreamDescription::Audio(48000, 2, 24).With16BitsOnRequest();
    {
        // Without the refusal the transformation takes the 24 bits as they are offered.
        Entry entry;
        ASSERT_EQ(S_OK, Open(OneStream(wide), requests, &entry)) << m_errors.Text();
        EXPECT_EQ("Audio PCM WaveFormatEx tag=1 channels=2 rate=48000 bits=24 align=6 bytes=288000",
                  ConnectionText(SplitterPin(MEDIATYPE_Audio).Get()));
    }
    // Set only after the first open, which had to show the 24-bit connection, and still in scope
    // for both opens that follow.
    siblingtest::StandInSetting upTo16(L"ZUVO_STANDIN_TRANSFORM_16_BITS", L"1");
    Entry entry;
    ASSERT_EQ(S_OK, Open(OneStream(wide), requests, &entry)) << m_errors.Text();
    ComPtr<IPin> splitterPin = SplitterPin(MEDIATYPE_Audio);
    EXPECT_EQ(kTransform, ConnectedFilter(splitterPin.Get()));
    // Only the sample size changes, with align 2 * 16 / 8 = 4 and 48000 * 4 = 192000 bytes. Rate
    // and channel count stay the stream's; going to 22050 mono remains the transformation filter's
    // job.
    EXPECT_EQ("Audio PCM WaveFormatEx tag=1 channels=2 rate=48000 bits=16 align=4 bytes=192000",
              ConnectionText(splitterPin.Get()));
    EXPECT_EQ(kTransform, OwnerName(entry.pin.Get()));
    EXPECT_EQ(TypeText(request), TypeText(entry.type));
    // A pin that delivers its own bits only: nothing connects, and the open says so.
    m_errors.Clear();
    EXPECT_TRUE(FAILED(Open(OneStream(StreamDescription::Audio(48000, 2, 24)), requests)));
    EXPECT_EQ(L"", ConnectedFilter(SplitterPin(MEDIATYPE_Audio).Get()));
    EXPECT_TRUE(m_errors.Has(VFW_E_TYPE_NOT_ACCEPTED, L"Can't connect the audio transformation filter")) << m_errors.Text();
}

// Calls the rewrite directly, without opening a source, for the plain and the extensible layout of
// the same 24-bit stereo format.
TEST_F(DecodeChains, DecodedPcmOfOtherSampleSizesIsKeptAs16BitsForTheDirectConnection)
{
    for (WORD tag : {static_cast<WORD>(WAVE_FORMAT_PCM), static_cast<WORD>(WAVE_FORMAT_EXTENSIBLE)}) {
        SCOPED_TRACE(tag);
        WAVEFORMATEXTENSIBLE format{};
        format.Format.wFormatTag = tag;
        format.Format.nChannels = 2;
        format.Format.nSamplesPerSec = 48000;
        format.Format.wBitsPerSample = 24;
        format.Format.nBlockAlign = 6;
        format.Format.nAvgBytesPerSec = 288000;
        // 22 is the number of bytes by which WAVEFORMATEXTENSIBLE extends WAVEFORMATEX. With 0 the
        // extra fields filled in below do not count as part of the plain format.
        format.Format.cbSize = tag == WAVE_FORMAT_EXTENSIBLE ? 22 : 0;
        format.Samples.wValidBitsPerSample = 24;
        format.SubFormat = MEDIASUBTYPE_PCM;
        CTQMediaType type;
        ASSERT_EQ(S_OK, CreateAudioMediaType(&format.Format, &type));
        // Both layouts have to arrive at the same subtype, the extensible one through its
        // SubFormat.
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_PCM, type.subtype));
        RewritePcmTo16Bits(&type);
        const WAVEFORMATEX* rewritten = type.GetWaveFormatEx();
        ASSERT_NE(nullptr, rewritten);
        EXPECT_EQ(16, rewritten->wBitsPerSample);
        // The derived fields must follow the new sample size: 2 * 16 / 8 = 4 bytes per block and
        // 48000 * 4 = 192000 bytes per second. Stale values of 6 and 288000 would contradict the
        // 16 bits.
        EXPECT_EQ(4, rewritten->nBlockAlign);
        EXPECT_EQ(192000u, rewritten->nAvgBytesPerSec);
        EXPECT_EQ(tag, rewritten->wFormatTag);
        EXPECT_EQ(2, rewritten->nChannels);
        EXPECT_EQ(48000u, rewritten->nSamplesPerSec);
        // The media type's sample size is one block and must shrink from 6 along with nBlockAlign.
        EXPECT_EQ(4u, type.lSampleSize);
        if (tag == WAVE_FORMAT_EXTENSIBLE) {
            // Only the extensible layout has this field, so the cast is made for that tag alone.
            // Left at 24, it would claim more valid bits than the 16-bit container holds.
            EXPECT_EQ(16, reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(rewritten)->Samples.wValidBitsPerSample);
        }
    }
}

// Uses a written MP3 wave file and the wave parser instead of a described stream, so a decoder has
// to be found before the transformation filter can be connected.
TEST_F(DecodeChains, CompressedAudioIsDecodedBeforeTheTransformation)
{
    mediafiles::WaveSpec spec;
    spec.mp3 = true;
    spec.milliseconds = 1000;
    m_files.push_back(mediafiles::WriteWave(spec));
    const CTQMediaType request = PcmRequestType(22050, 1);
    Requests requests;
    requests.Audio(&request);
    // The source is a local one and m_source stays empty, so SplitterPin cannot be used here and
    // the pins are reached through this source's splitter.
    auto source = NewSource<CZUVOBE1SourceMediaFile>(CLSID_AsyncReader, kWaveParser);
    ASSERT_EQ(S_OK, source->Open(m_files.back()->Path().c_str(), requests.List(), 0, -1, -1)) << m_errors.Text();

    const std::vector<Entry> entries = Entries(source->GetConnection());
    ASSERT_EQ(1u, entries.size()) << m_errors.Text();
    EXPECT_EQ(TypeText(request), TypeText(entries[0].type));
    // Parser -> the decoder the chooser found -> transformation filter, which takes its PCM.
    ComPtr<IPin> parserPin = OutPin(source->GetSplitter());
    // Tag 85 is WAVE_FORMAT_MPEGLAYER3, which shows that the parser hands over the stream still
    // compressed.
    EXPECT_THAT(ConnectionText(parserPin.Get()), HasSubstr("tag=85"));
    const std::vector<std::wstring> chain = ChainFrom(parserPin.Get());
    // Two filters, the decoder and the transformation; only the second is checked by name.
    ASSERT_EQ(2u, chain.size());
    EXPECT_EQ(kTransform, chain[1]);
    EXPECT_EQ(1u, source->GetAudioStreamCount());
    // Checks only that the decoder's output is plain PCM. Its rate, channels and sample size are
    // left open, because the requested format is verified on the entry above.
    EXPECT_THAT(ConnectionText(InPin(graphtest::FilterNamed(Graph(), chain[1].c_str()).Get()).Get()),
                HasSubstr("Audio PCM WaveFormatEx tag=1"));
}

}  // namespace
