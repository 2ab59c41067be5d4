// The pin helpers on kit filters with arranged pins and on the pins of Wine's AVI splitter over a
// generated file: finding and counting pins, listing and matching their types, connecting by
// trying types, and reading formats into the stream records.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmreg.h>
#include <uuids.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ComScope.h"
#include "GraphTestFilters.h"
#include "MediaFiles.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCGuids.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using graphtest::ComPtr;
using graphtest::Input;
using graphtest::MakeType;
using graphtest::Output;
using graphtest::VideoInfo;

namespace {

// Runs the pin helpers against kit filters whose pins and types each test arranges, so that the
// right answer is known by position, and finally against real splitter pins. OneOutput supplies a
// single output pin for the tests of listing and format reading, and SplitterGraph a connected
// source and splitter. Most tests loop over a table, fill the output with a value the helper must
// overwrite, call it, and compare both the result code and the output. The fixture holds COM open
// around each test and checks afterwards that the kit filters are gone. Subtypes A, B and C differ
// only in their last byte.
const GUID kSubtypeA = {0x7e1d0a10, 0x1b2c, 0x4d3e, {0x8f, 0x90, 0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0x01}};
const GUID kSubtypeB = {0x7e1d0a10, 0x1b2c, 0x4d3e, {0x8f, 0x90, 0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0x02}};
const GUID kSubtypeC = {0x7e1d0a10, 0x1b2c, 0x4d3e, {0x8f, 0x90, 0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0x03}};
// Serves wherever a format or subtype is needed that nothing in the test accepts: as a filter list
// entry, as the sole subtype of a pin that must refuse everything else, and as an audio format to
// be passed over.
const GUID kFormatOther = {0x7e1d0a10, 0x1b2c, 0x4d3e, {0x8f, 0x90, 0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0x10}};

// Gives each test its COM apartment and a leak check. A helper that forgets to release a pin keeps
// its filter alive and fails the test in TearDown, even when its answers were right.
class PinHelpers : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // COM.
    void SetUp() override { ASSERT_TRUE(m_com.Ok()); }
    // Runs after the test body has returned, so filters held in local ComPtrs are released by
    // then. A filter stored in a fixture member would still be counted here, because members are
    // destroyed later.
    void TearDown() override { EXPECT_EQ(0, graphtest::LiveTestFilters().load()) << "a test filter was not released"; }

    // As a member it outlives the test body and TearDown, so interfaces are released while COM is
    // still initialised.
    ComScope m_com{COINIT_MULTITHREADED};
};

// The size can be given smaller than the struct to make a truncated block, as the cases for a
// 60-byte VideoInfo and a 16-byte DVINFO do. It must not exceed sizeof(T), since the bytes are
// read from the block itself.
template <class T>
CMediaType TypeWith(const GUID& major, const GUID& subtype, const GUID& format, const T& block, ULONG size = sizeof(T))
{
    return MakeType(major, subtype, format, &block, size);
}

// The output pin of a one-pin kit filter that offers the given types.
struct OneOutput {
    // The pin is fetched once the filter exists, and both references are held, so a raw pointer
    // taken from pin stays valid while the struct lives.
    explicit OneOutput(std::vector<CMediaType> types) : filter(graphtest::TestFilter::Make(L"One", {Output(std::move(types))}))
    {
        pin = graphtest::PinAt(filter.Get(), 0);
    }
    ComPtr<IBaseFilter> filter;
    ComPtr<IPin> pin;
};

// A graph with a File Source (Async) over a generated AVI file connected to Wine's AVI splitter.
struct SplitterGraph {
    // A constructor cannot report failure by a result, so every step that can fail leaves
    // connected false, and the test has to assert on it before using the graph.
    SplitterGraph()
    {
        file = mediafiles::WriteAvi(spec);
        HRESULT hr = E_FAIL;
        graph = std::make_unique<CFennorGraph>(L"Splitter", &hr);
        source = graphtest::LoadedFileSource(file->Path());
        CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(splitter.GetAddressOf()));
        // The result of CoCreateInstance is not looked at; an empty splitter pointer stands for
        // its failure and ends the setup with connected still false.
        if (!source || !splitter)
            return;
        graph->AddFilter(source.GetAddressOf(), L"Source");
        graph->AddFilter(splitter.GetAddressOf(), L"Splitter");
        ComPtr<IPin> out;
        ComPtr<IPin> in;
        GetOutputPin(source.Get(), 0, out.GetAddressOf());
        GetInputPin(splitter.Get(), 0, in.GetAddressOf());
        // The pins are tested first because GetOutputPin and GetInputPin leave null when there is
        // no such pin. The null media type leaves the choice of type to the two pins.
        connected = out && in && SUCCEEDED(graph->ConnectDirect(out.Get(), in.Get(), nullptr));
    }

    mediafiles::AviSpec spec{};
    std::unique_ptr<mediafiles::TempMediaFile> file;
    std::unique_ptr<CFennorGraph> graph;
    ComPtr<IBaseFilter> source;
    ComPtr<IBaseFilter> splitter;
    bool connected = false;
};

}  // namespace

// An index counts only the pins of the asked direction, in the filter's order. With in, out, in,
// out, the output with index 1 is the filter's fourth pin, at position 3.
TEST_F(PinHelpers, PinsAreFoundByDirectionAndIndex)
{
    ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(
        L"Mixed", {Input(), Output({MakeType(MEDIATYPE_Video, kSubtypeA)}), Input(), Output({MakeType(MEDIATYPE_Audio, kSubtypeB)})});
    // Starting at -1 shows whether the helper wrote the counts at all, since 0 would be a
    // plausible answer.
    int inputs = -1;
    int outputs = -1;
    ASSERT_EQ(S_OK, CountPins(filter.Get(), &inputs, &outputs));
    EXPECT_EQ(2, inputs);
    EXPECT_EQ(2, outputs);
    EXPECT_EQ(E_POINTER, CountPins(filter.Get(), nullptr, &outputs));

    const struct {
        PIN_DIRECTION direction;
        int index;
        int position;  // in the filter's own order; -1: none
    } cases[] = {{PINDIR_INPUT, 0, 0}, {PINDIR_OUTPUT, 0, 1}, {PINDIR_INPUT, 1, 2}, {PINDIR_OUTPUT, 1, 3},
                 {PINDIR_OUTPUT, 2, -1}, {PINDIR_INPUT, -1, -1}};
    for (const auto& c : cases) {
        ComPtr<IPin> pin;
        HRESULT hr = GetPin(filter.Get(), c.direction, c.index, pin.GetAddressOf());
        // An index past the last pin and a negative one are treated alike: E_FAIL and a null pin,
        // with no wrap-around.
        if (c.position < 0) {
            EXPECT_EQ(E_FAIL, hr);
            EXPECT_EQ(nullptr, pin.Get());
        } else {
            EXPECT_EQ(S_OK, hr);
            // The pins are compared by address. The reference from PinAt ends with the statement,
            // but the filter is still held, and only the pointer values are looked at.
            EXPECT_EQ(graphtest::PinAt(filter.Get(), c.position).Get(), pin.Get());
        }
    }

    ComPtr<IBaseFilter> oneOutput = graphtest::TestFilter::Make(L"One", {Output({MakeType(MEDIATYPE_Video, kSubtypeA)})});
    // A made-up address, never dereferenced, shows that a failed search sets the output to null.
    // Without that, a caller that releases a non-null pointer after a failure would crash.
    IPin* pin = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(E_FAIL, GetOutputPin(oneOutput.Get(), 1, &pin));
    EXPECT_EQ(nullptr, pin);
    EXPECT_EQ(E_FAIL, GetInputPin(oneOutput.Get(), 0, &pin));
    EXPECT_EQ(E_POINTER, GetOutputPin(nullptr, 0, &pin));
    EXPECT_EQ(E_POINTER, GetOutputPin(oneOutput.Get(), 0, nullptr));
}

// A pin matches when any of its types does, unlike the counting by kind, which goes by the first.
// The second pin offers a stream type first and is still found as audio.
TEST_F(PinHelpers, PinsAreFoundByTheTypesTheyOffer)
{
    ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(
        L"Streams", {Output({MakeType(MEDIATYPE_Video, kSubtypeA)}),
                     Output({MakeType(MEDIATYPE_Stream, kSubtypeC), MakeType(MEDIATYPE_Audio, kSubtypeB)}),
                     Output({MakeType(MEDIATYPE_Audio, kSubtypeA)}), Input({}, {MakeType(MEDIATYPE_Audio, kSubtypeA)})});
    ComPtr<IPin> second = graphtest::PinAt(filter.Get(), 1);
    EXPECT_EQ(S_OK, PinHasMediaType(second.Get(), MEDIATYPE_Audio, nullptr));
    EXPECT_EQ(S_OK, PinHasMediaType(second.Get(), MEDIATYPE_Audio, &kSubtypeB));
    // Major type and subtype have to match within one type of the pin. This pin's audio type has
    // subtype B, so audio with subtype A fails although audio alone succeeds.
    EXPECT_EQ(E_FAIL, PinHasMediaType(second.Get(), MEDIATYPE_Audio, &kSubtypeA));
    EXPECT_EQ(E_FAIL, PinHasMediaType(second.Get(), MEDIATYPE_Video, nullptr));
    // GUID_NULL is not a wildcard for the major type and is refused. Leaving the subtype open is
    // done with a null pointer instead.
    EXPECT_EQ(E_INVALIDARG, PinHasMediaType(second.Get(), GUID_NULL, nullptr));
    EXPECT_EQ(E_POINTER, PinHasMediaType(nullptr, MEDIATYPE_Audio, nullptr));

    // The index counts matching pins only. Audio outputs are at positions 1 and 2, so index 0
    // gives 1, index 1 gives 2 and index 2 nothing. Adding subtype A drops position 1, and index 0
    // then gives 2.
    const struct {
        PIN_DIRECTION direction;
        int index;
        GUID major;
        const GUID* subtype;
        int position;
    } cases[] = {
        {PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, 1},   {PINDIR_OUTPUT, 1, MEDIATYPE_Audio, nullptr, 2},
        {PINDIR_OUTPUT, 2, MEDIATYPE_Audio, nullptr, -1},  {PINDIR_OUTPUT, 0, MEDIATYPE_Audio, &kSubtypeA, 2},
        {PINDIR_OUTPUT, 0, MEDIATYPE_Video, nullptr, 0},   {PINDIR_INPUT, 0, MEDIATYPE_Audio, nullptr, 3},
        {PINDIR_OUTPUT, 0, MEDIATYPE_Text, nullptr, -1},
    };
    for (const auto& c : cases) {
        ComPtr<IPin> pin;
        HRESULT hr = GetPinByMediaType(filter.Get(), c.direction, c.index, pin.GetAddressOf(), c.major, c.subtype);
        if (c.position < 0) {
            EXPECT_EQ(E_FAIL, hr);
            EXPECT_EQ(nullptr, pin.Get());
        } else {
            EXPECT_EQ(S_OK, hr);
            EXPECT_EQ(graphtest::PinAt(filter.Get(), c.position).Get(), pin.Get());
        }
    }
}

// Each output is counted by its first type, so the interleaved DV pin is video even though it also
// offers audio. Kinds need not add up to the total: of the 7 outputs, 5 fall under the four kinds
// asked for, and the pin without types is found only by ZUVO_PIN_KIND_ANY.
TEST_F(PinHelpers, PinsAreCountedByTheKindOfTheirFirstType)
{
    ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(
        L"Kinds", {Output({MakeType(MEDIATYPE_Interleaved, MEDIASUBTYPE_dvsd), MakeType(MEDIATYPE_Audio, kSubtypeA)}),
                   Output({MakeType(MEDIATYPE_Video, kSubtypeA)}),
                   Output({MakeType(MEDIATYPE_AnalogAudio, kSubtypeA)}),
                   Output({MakeType(MEDIATYPE_Stream, MEDIASUBTYPE_DVD_SUBPICTURE)}),
                   Output({MakeType(MEDIATYPE_Text, kSubtypeA)}),
                   Output({MakeType(MEDIATYPE_SecondAudio, kSubtypeA)}),
                   Output({}),
                   Input({}, {MakeType(MEDIATYPE_Video, kSubtypeA)})});
    // The last row shows that an unconnected input pin has no kind although it lists a video type:
    // it is counted under ANY but not as video.
    const struct {
        PIN_DIRECTION direction;
        int kind;
        int count;
    } cases[] = {
        {PINDIR_OUTPUT, ZUVO_PIN_KIND_ANY, 7},   {PINDIR_OUTPUT, ZUVO_PIN_KIND_VIDEO, 2},
        {PINDIR_OUTPUT, ZUVO_PIN_KIND_AUDIO, 1}, {PINDIR_OUTPUT, ZUVO_PIN_KIND_TEXT, 1},
        {PINDIR_OUTPUT, ZUVO_PIN_KIND_SUBPICTURE, 1}, {PINDIR_OUTPUT, 4, 0},
        {PINDIR_INPUT, ZUVO_PIN_KIND_ANY, 1},    {PINDIR_INPUT, ZUVO_PIN_KIND_VIDEO, 0},
    };
    for (const auto& c : cases) {
        int count = -1;
        // The helper answers S_FALSE even when it has counted pins, so callers must use SUCCEEDED
        // and the count; a comparison with S_OK would treat each of these calls as a failure.
        EXPECT_EQ(S_FALSE, CountPinsOfKind(filter.Get(), c.direction, &count, c.kind)) << c.kind;
        EXPECT_EQ(c.count, count) << c.direction << " " << c.kind;
    }
    ComPtr<IBaseFilter> empty = graphtest::TestFilter::Make(L"Empty", {});
    int count = -1;
    EXPECT_EQ(S_FALSE, CountPinsOfKind(empty.Get(), PINDIR_OUTPUT, &count, ZUVO_PIN_KIND_ANY));
    EXPECT_EQ(0, count);
    EXPECT_EQ(E_POINTER, CountPinsOfKind(empty.Get(), PINDIR_OUTPUT, nullptr, ZUVO_PIN_KIND_ANY));
}

// The three filters are joined by AND, and within one list any entry matches. Video alone leaves A
// and C; with the subtypes C and B added, only C is left.
TEST_F(PinHelpers, MediaTypesAreListedInThePinsOrderThroughTheFilters)
{
    const WAVEFORMATEX wave{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    OneOutput one({MakeType(MEDIATYPE_Video, kSubtypeA), TypeWith(MEDIATYPE_Audio, kSubtypeB, FORMAT_WaveFormatEx, wave),
                   MakeType(MEDIATYPE_Video, kSubtypeC, kFormatOther)});
    IPin* pin = one.pin.Get();
    const std::vector<GUID> video = {MEDIATYPE_Video};
    // An empty list is not the same as no list: a null pointer lets every type through, while an
    // empty list matches nothing and gives S_FALSE.
    const std::vector<GUID> none;
    // The order here is deliberately the reverse of the pin's. The expected result is B before C,
    // as the pin's order decides and not the filter's.
    const std::vector<GUID> subtypes = {kSubtypeC, kSubtypeB};
    const std::vector<GUID> formats = {kFormatOther};
    const struct {
        const std::vector<GUID>* majors;
        const std::vector<GUID>* subtypes;
        const std::vector<GUID>* formats;
        std::vector<GUID> expected;  // subtypes in order
    } cases[] = {
        {nullptr, nullptr, nullptr, {kSubtypeA, kSubtypeB, kSubtypeC}},
        {&video, nullptr, nullptr, {kSubtypeA, kSubtypeC}},
        {nullptr, &subtypes, nullptr, {kSubtypeB, kSubtypeC}},
        {&video, &subtypes, nullptr, {kSubtypeC}},
        {nullptr, nullptr, &formats, {kSubtypeC}},
        {&none, nullptr, nullptr, {}},
        {nullptr, nullptr, &none, {}},
    };
    for (const auto& c : cases) {
        std::vector<CTQMediaType> types(3);  // emptied first
        HRESULT hr = EnumPinMediaTypes(&types, &pin, c.majors, c.subtypes, c.formats);
        EXPECT_EQ(c.expected.empty() ? S_FALSE : S_OK, hr);
        ASSERT_EQ(c.expected.size(), types.size());
        for (size_t i = 0; i < types.size(); ++i)
            EXPECT_TRUE(IsEqualGUID(c.expected[i], types[i].subtype)) << i;
    }
    // The listed types must carry their format blocks along, not just their GUIDs, which the
    // sample rate of the second type shows.
    std::vector<CTQMediaType> all;
    ASSERT_EQ(S_OK, EnumPinMediaTypes(&all, &pin, nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, all[1].GetWaveFormatEx());
    EXPECT_EQ(8000u, all[1].GetWaveFormatEx()->nSamplesPerSec);
    // The helpers take the address of a pin pointer, so there are two ways to pass nothing. Here
    // the address is valid and the pointer in it null; the answer is E_POINTER, and the list
    // filled above is emptied all the same.
    IPin* noPin = nullptr;
    EXPECT_EQ(E_POINTER, EnumPinMediaTypes(&all, &noPin, nullptr, nullptr, nullptr));
    EXPECT_TRUE(all.empty());

    CTQMediaType first;
    EXPECT_EQ(S_OK, GetPinFirstMediaType(&pin, &first));
    EXPECT_TRUE(IsEqualGUID(kSubtypeA, first.subtype));
    ComPtr<IBaseFilter> input = graphtest::TestFilter::Make(L"In", {Input({}, {MakeType(MEDIATYPE_Video, kSubtypeA)})});
    ComPtr<IPin> inputPin = graphtest::PinAt(input.Get(), 0);
    IPin* rawInput = inputPin.Get();
    // The type variable still holds subtype A from the call before, so the GUID_NULL below proves
    // that S_FALSE comes with a cleared type and not with a stale one. An unconnected input pin
    // gets this answer even if it lists types.
    EXPECT_EQ(S_FALSE, GetPinFirstMediaType(&rawInput, &first));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, first.majortype));
    OneOutput empty({});
    IPin* emptyPin = empty.pin.Get();
    EXPECT_EQ(S_FALSE, GetPinFirstMediaType(&emptyPin, &first));
    EXPECT_EQ(E_POINTER, GetPinFirstMediaType(&noPin, &first));
}

// The helpers offer the output pin's types one after another until the input pin accepts one, and
// report the accepted type. Pins can only be connected once their filters are in the same graph,
// so all filters are added first.
TEST_F(PinHelpers, ConnectingTriesTheOutputTypesUntilOneIsTaken)
{
    auto graph = std::make_unique<CFennorGraph>(L"Connect", nullptr);
    // The pointer is borrowed from the graph without a reference of its own, so it must not be
    // released here and is valid only while graph lives.
    IFilterGraph2* manager = *graph->GetFilterGraph2();
    ComPtr<IBaseFilter> source = graphtest::TestFilter::Make(
        L"Source", {Output({MakeType(MEDIATYPE_Stream, kSubtypeA), MakeType(MEDIATYPE_Stream, kSubtypeB),
                            MakeType(MEDIATYPE_Stream, kSubtypeC)})});
    ComPtr<IBaseFilter> onlyC = graphtest::TestFilter::Make(L"Only C", {Input({kSubtypeC})});
    ComPtr<IBaseFilter> nothing = graphtest::TestFilter::Make(L"Nothing", {Input({kFormatOther})});
    ASSERT_EQ(S_OK, graph->AddFilter(source.GetAddressOf(), nullptr));
    ASSERT_EQ(S_OK, graph->AddFilter(onlyC.GetAddressOf(), nullptr));
    ASSERT_EQ(S_OK, graph->AddFilter(nothing.GetAddressOf(), nullptr));
    ComPtr<IPin> out = graphtest::PinAt(source.Get(), 0);
    ComPtr<IPin> inC = graphtest::PinAt(onlyC.Get(), 0);
    ComPtr<IPin> inNothing = graphtest::PinAt(nothing.Get(), 0);
    IPin* rawOut = out.Get();
    IPin* rawC = inC.Get();
    IPin* rawNothing = inNothing.Get();

    CTQMediaType used;
    // All three types are refused. The exact failure code is left open, but the reported type has
    // to stay empty, so that a caller does not take the last refused type for the one in use.
    EXPECT_TRUE(FAILED(ConnectPinsAnyMediaType(&rawOut, &rawNothing, manager, &used)));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, used.subtype));
    // The same output pin is used again after the failed attempts, so these must not leave it half
    // connected. A and B are refused, and C is the third try.
    ASSERT_EQ(S_OK, ConnectPinsAnyMediaType(&rawOut, &rawC, manager, &used));
    EXPECT_TRUE(IsEqualGUID(kSubtypeC, used.subtype));
    ComPtr<IPin> peer;
    EXPECT_EQ(S_OK, inC->ConnectedTo(&peer));
    EXPECT_EQ(E_POINTER, ConnectPinsAnyMediaType(&rawOut, &rawC, nullptr, &used));

    // A preferred type is tried first; when it is refused the output's types follow.
    manager->Disconnect(out.Get());
    // Disconnect on the graph breaks only the one pin it is given, so both ends need a call. If
    // either were left out, the next attempt would meet a pin that is still connected.
    manager->Disconnect(inC.Get());
    const CMediaType preferredC = MakeType(MEDIATYPE_Stream, kSubtypeC);
    // The last argument is optional; null means the caller does not want to know which type was
    // used.
    ASSERT_EQ(S_OK, ConnectPinsWithMediaType(&rawOut, &rawC, manager, &preferredC, nullptr));
    manager->Disconnect(out.Get());
    manager->Disconnect(inC.Get());
    // The source does offer subtype A, but the input takes only C. The fallback goes through A, B
    // and C, and the reported type must be C, not the preferred one.
    const CMediaType refused = MakeType(MEDIATYPE_Stream, kSubtypeA);
    ASSERT_EQ(S_OK, ConnectPinsWithMediaType(&rawOut, &rawC, manager, &refused, &used));
    EXPECT_TRUE(IsEqualGUID(kSubtypeC, used.subtype));

    // An output pin that offers no type tries nothing.
    ComPtr<IBaseFilter> silent = graphtest::TestFilter::Make(L"Silent", {Output({})});
    ASSERT_EQ(S_OK, graph->AddFilter(silent.GetAddressOf(), nullptr));
    ComPtr<IPin> silentOut = graphtest::PinAt(silent.Get(), 0);
    IPin* rawSilent = silentOut.Get();
    EXPECT_EQ(E_FAIL, ConnectPinsAnyMediaType(&rawSilent, &rawNothing, manager, nullptr));
}

// GetPinVideoInfoHeader2 reduces the various video blocks to one header, and GetPinVideoStreamInfo
// builds the record from the same data. Both are asked for each case, so they must agree on
// result, width and aspect.
TEST_F(PinHelpers, VideoFormatsBecomeAVideoInfoHeader2AndAStreamRecord)
{
    VIDEOINFOHEADER2 info2{};
    info2.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info2.bmiHeader.biWidth = 1280;
    info2.bmiHeader.biHeight = 720;
    info2.dwPictAspectRatioX = 16;
    info2.dwPictAspectRatioY = 9;
    info2.AvgTimePerFrame = 400000;
    // The rectangles give the aspect when the block has no aspect fields: a 720x576 picture with a
    // target of 768x576 answers 768:576, which is 4:3. The bitmap width stays 720.
    VIDEOINFOHEADER withTarget = VideoInfo(720, 576, 400000);
    withTarget.rcTarget = {0, 0, 768, 576};
    VIDEOINFOHEADER withSource = VideoInfo(720, 576, 400000);
    withSource.rcSource = {0, 0, 704, 576};
    // A negative height marks a bitmap stored from the top row down. The aspect must use its
    // absolute value, 240, as a negative number in an unsigned field would become huge.
    VIDEOINFOHEADER topDown = VideoInfo(320, -240, 400000);
    MPEG1VIDEOINFO mpeg1{};
    mpeg1.hdr = VideoInfo(352, 288, 400000);
    // S_FALSE and E_FAIL differ: a pin that offers types without a usable video block gives
    // S_FALSE, a pin without types E_FAIL. Frame times up to 100 count as no rate, so 100 gives
    // 0.0 and 101 gives 10000000 / 101, about 99010. CTQMediaType::GetFrameRate has no such limit.
    const struct {
        const char* what;
        std::vector<CMediaType> offered;
        HRESULT result;
        LONG width;
        DWORD aspectX;
        DWORD aspectY;
        double frameRate;
    } cases[] = {
        {"VideoInfo2 preferred to a first VideoInfo",
         {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_VideoInfo, VideoInfo(640, 480, 400000)),
          TypeWith(MEDIATYPE_Video, kSubtypeB, FORMAT_VideoInfo2, info2)},
         S_OK, 1280, 16, 9, 25.0},
        {"empty rectangles", {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_VideoInfo, VideoInfo(720, 576, 400000))}, S_OK,
         720, 720, 576, 25.0},
        {"target rectangle", {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_VideoInfo, withTarget)}, S_OK, 720, 768, 576,
         25.0},
        {"source rectangle", {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_VideoInfo, withSource)}, S_OK, 720, 704, 576,
         25.0},
        {"top-down bitmap", {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_VideoInfo, topDown)}, S_OK, 320, 320, 240, 25.0},
        {"100 per frame", {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_VideoInfo, VideoInfo(8, 8, 100))}, S_OK, 8, 8, 8,
         0.0},
        {"101 per frame", {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_VideoInfo, VideoInfo(8, 8, 101))}, S_OK, 8, 8, 8,
         10000000.0 / 101},
        {"MPEG-1", {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_MPEGVideo, mpeg1)}, S_OK, 352, 352, 288, 25.0},
        {"short VideoInfo", {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_VideoInfo, VideoInfo(8, 8, 1), 60)}, S_FALSE, 0,
         0, 0, 0.0},
        {"no video format", {MakeType(MEDIATYPE_Audio, kSubtypeA)}, S_FALSE, 0, 0, 0, 0.0},
        {"no type", {}, E_FAIL, 0, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneOutput one(c.offered);
        VIDEOINFOHEADER2 header;
        // The 0x55 fill makes untouched fields visible. The rows that expect zeros therefore prove
        // that the header is cleared even when the helper finds nothing or fails.
        std::memset(&header, 0x55, sizeof(header));
        EXPECT_EQ(c.result, GetPinVideoInfoHeader2(one.pin.Get(), &header));
        EXPECT_EQ(c.width, header.bmiHeader.biWidth);
        EXPECT_EQ(c.aspectX, header.dwPictAspectRatioX);
        EXPECT_EQ(c.aspectY, header.dwPictAspectRatioY);

        VIDEOSTREAMINFO info;
        std::memset(&info, 0x55, sizeof(info));
        EXPECT_EQ(c.result, GetPinVideoStreamInfo(one.pin.Get(), &info));
        // The record's size is filled in for S_FALSE too, because FAILED is false for it; only
        // E_FAIL leaves 0. A filled dwSize alone thus does not mean that a format was found.
        EXPECT_EQ(FAILED(c.result) ? 0u : 584u, info.dwSize);
        EXPECT_EQ(c.width, info.lWidth);
        EXPECT_EQ(c.aspectX, info.dwAspectX);
        EXPECT_EQ(c.aspectY, info.dwAspectY);
        EXPECT_DOUBLE_EQ(c.frameRate, info.dFrameRate);
        // Duration and stream index are not part of a pin's media type, so the helper leaves them
        // at 0.
        EXPECT_EQ(0.0, info.dDuration);
        EXPECT_EQ(0u, info.dwStreamIndex);
        for (BYTE b : info.bReserved)
            ASSERT_EQ(0, b);
    }
    // An unconnected input pin has no format to report.
    ComPtr<IBaseFilter> input = graphtest::TestFilter::Make(L"In", {Input()});
    VIDEOINFOHEADER2 header;
    EXPECT_EQ(S_FALSE, GetPinVideoInfoHeader2(graphtest::PinAt(input.Get(), 0).Get(), &header));
    EXPECT_EQ(E_POINTER, GetPinVideoInfoHeader2(nullptr, &header));
}

// GetPinWaveFormat takes the first audio type with a block it can read and skips the others.
// Vorbis blocks have no wave format tag or byte rate, so they are given tag 0x674F and an average
// of 0, and 16 bits where the block names none.
TEST_F(PinHelpers, AudioFormatsBecomeAWaveFormatAndAStreamRecord)
{
    const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    // The numbers are little-endian: 0x44, 0xAC is 0xAC44 = 44100 and 0x80, 0xBB is 0xBB80 =
    // 48000.
    const BYTE vorbis1[8] = {2, 0, 0, 0, 0x44, 0xAC, 0, 0};             // 2 channels, 44100
    const BYTE vorbis2[10] = {1, 0, 0, 0, 0x80, 0xBB, 0, 0, 24, 0};     // 1 channel, 48000, 24 bits
    // In a Vorbis identification header the channel count is the byte at 11 and the rate starts at
    // 12; 0x22, 0x56 is 0x5622 = 22050. The bytes before it stay 0, so the helper must not depend
    // on the header's signature.
    BYTE ident[30] = {};
    ident[11] = 6;
    ident[12] = 0x22;
    ident[13] = 0x56;  // 22050
    // These 16 bytes end with the bits per sample, before cbSize. They are enough for the helper:
    // rate 0x1F40 = 8000 and average 0x3E80 = 16000.
    const BYTE waveformat[16] = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};  // no cbSize
    const struct {
        const char* what;
        std::vector<CMediaType> offered;
        WORD tag;
        WORD channels;
        DWORD rate;
        DWORD average;
        WORD bits;
    } cases[] = {
        {"PCM after a video type", {MakeType(MEDIATYPE_Video, kSubtypeA), TypeWith(MEDIATYPE_Audio, kSubtypeA, FORMAT_WaveFormatEx, pcm)},
         1, 2, 44100, 176400, 16},
        {"second audio major type", {TypeWith(MEDIATYPE_SecondAudio, kSubtypeA, FORMAT_WaveFormatEx, pcm)}, 1, 2, 44100,
         176400, 16},
        {"bare WAVEFORMAT", {MakeType(MEDIATYPE_Audio, kSubtypeA, FORMAT_WaveFormatEx, waveformat, 16)}, 1, 1, 8000,
         16000, 16},
        {"Vorbis", {MakeType(MEDIATYPE_Audio, kSubtypeA, FORMAT_VorbisFormat, vorbis1, 8)}, 0x674F, 2, 44100, 0, 16},
        {"Vorbis 2", {MakeType(MEDIATYPE_Audio, kSubtypeA, FORMAT_VorbisFormat2, vorbis2, 10)}, 0x674F, 1, 48000, 0, 24},
        {"Vorbis header", {MakeType(MEDIATYPE_Audio, kSubtypeA, FORMAT_VorbisIdentHeader, ident, 30)}, 0x674F, 6, 22050,
         0, 16},
        {"short Vorbis blocks are passed over",
         {MakeType(MEDIATYPE_Audio, kSubtypeA, FORMAT_VorbisFormat2, vorbis2, 6),
          MakeType(MEDIATYPE_Audio, kSubtypeA, FORMAT_VorbisIdentHeader, ident, 12),
          TypeWith(MEDIATYPE_Audio, kSubtypeA, FORMAT_WaveFormatEx, pcm)},
         1, 2, 44100, 176400, 16},
        {"no known block", {MakeType(MEDIATYPE_Audio, kSubtypeA), MakeType(MEDIATYPE_Audio, kSubtypeA, kFormatOther, ident, 30)},
         0, 0, 0, 0, 0},
        {"no audio type", {TypeWith(MEDIATYPE_Video, kSubtypeA, FORMAT_WaveFormatEx, pcm)}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneOutput one(c.offered);
        WAVEFORMATEX format;
        std::memset(&format, 0x55, sizeof(format));
        // The result is S_OK even when no audio format was found, unlike the S_FALSE of the video
        // helper. Callers have to recognise that case by the zeros, such as a format tag of 0.
        ASSERT_EQ(S_OK, GetPinWaveFormat(one.pin.Get(), &format));
        EXPECT_EQ(c.tag, format.wFormatTag);
        EXPECT_EQ(c.channels, format.nChannels);
        EXPECT_EQ(c.rate, format.nSamplesPerSec);
        EXPECT_EQ(c.average, format.nAvgBytesPerSec);
        EXPECT_EQ(c.bits, format.wBitsPerSample);

        AUDIOSTREAMINFO info;
        std::memset(&info, 0x55, sizeof(info));
        ASSERT_EQ(S_OK, GetPinAudioStreamInfo(one.pin.Get(), &info));
        // The size is set in every case, including those where the rest of the record is zero.
        EXPECT_EQ(552u, info.dwSize);
        EXPECT_EQ(c.tag, info.wFormatTag);
        EXPECT_EQ(c.channels, info.wChannels);
        EXPECT_EQ(c.rate, info.dwSamplesPerSec);
        EXPECT_EQ(c.average, info.dwAvgBytesPerSec);
        EXPECT_EQ(c.bits, info.dwBitsPerSample);
        EXPECT_EQ(0.0, info.dDuration);
        for (BYTE b : info.bReserved)
            ASSERT_EQ(0, b);
    }
    AUDIOSTREAMINFO info;
    EXPECT_EQ(E_POINTER, GetPinAudioStreamInfo(nullptr, &info));
}

// Only the first type decides the kind, so a DV type in second place gives S_FALSE and
// ZUVO_DV_KIND_NONE. The kind comes from major type and subtype alone: a missing or short DVINFO
// leaves it as it is and only empties the returned block.
TEST_F(PinHelpers, DVKindsComeFromTheFirstTypeOnly)
{
    DVINFO dv{};
    // A recognisable value in the first field shows whether the block was copied. The short case
    // passes 16 of its 32 bytes, which include this field, so finding 0 there proves that a
    // partial block is not copied.
    dv.dwDVAAuxSrc = 0x11223344;
    const struct {
        const char* what;
        std::vector<CMediaType> offered;
        HRESULT result;
        int kind;
        bool hasInfo;
    } cases[] = {
        {"DV video", {TypeWith(MEDIATYPE_Video, MEDIASUBTYPE_dvsd, FORMAT_DvInfo, dv)}, S_OK, ZUVO_DV_KIND_VIDEO, true},
        {"DV video without DVINFO", {MakeType(MEDIATYPE_Video, MEDIASUBTYPE_dv25)}, S_OK, ZUVO_DV_KIND_VIDEO, false},
        {"interleaved", {TypeWith(MEDIATYPE_Interleaved, MEDIASUBTYPE_dvsd, FORMAT_DvInfo, dv)}, S_OK,
         ZUVO_DV_KIND_INTERLEAVED, true},
        {"short DVINFO", {TypeWith(MEDIATYPE_Video, MEDIASUBTYPE_dvhd, FORMAT_DvInfo, dv, 16)}, S_OK, ZUVO_DV_KIND_VIDEO,
         false},
        {"other video first", {MakeType(MEDIATYPE_Video, kSubtypeA), MakeType(MEDIATYPE_Video, MEDIASUBTYPE_dvsd)}, S_FALSE,
         ZUVO_DV_KIND_NONE, false},
        {"no type", {}, S_FALSE, ZUVO_DV_KIND_NONE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneOutput one(c.offered);
        int kind = -1;
        DVINFO info;
        std::memset(&info, 0x55, sizeof(info));
        EXPECT_EQ(c.result, GetPinDVKind(one.pin.Get(), &kind, &info));
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.hasInfo ? dv.dwDVAAuxSrc : 0u, info.dwDVAAuxSrc);
    }
}

// The helpers meet pins they have no control over here. Expected values are taken from the spec
// the file was written with, so changing its defaults does not break the test as long as it keeps
// 25 frames per second, 24-bit RGB and 16-bit PCM.
TEST_F(PinHelpers, TheAviSplitterPinsOfAGeneratedFileGiveTheirStreamRecords)
{
    SplitterGraph graph;
    ASSERT_TRUE(graph.connected);
    IBaseFilter* splitter = graph.splitter.Get();
    int count = -1;
    EXPECT_EQ(S_FALSE, CountPinsOfKind(splitter, PINDIR_OUTPUT, &count, ZUVO_PIN_KIND_ANY));
    EXPECT_EQ(2, count);
    EXPECT_EQ(S_FALSE, CountPinsOfKind(splitter, PINDIR_OUTPUT, &count, ZUVO_PIN_KIND_VIDEO));
    EXPECT_EQ(1, count);
    EXPECT_EQ(S_FALSE, CountPinsOfKind(splitter, PINDIR_OUTPUT, &count, ZUVO_PIN_KIND_AUDIO));
    EXPECT_EQ(1, count);

    ComPtr<IPin> video;
    ASSERT_EQ(S_OK, GetPinByMediaType(splitter, PINDIR_OUTPUT, 0, video.GetAddressOf(), MEDIATYPE_Video, nullptr));
    VIDEOSTREAMINFO videoInfo;
    ASSERT_EQ(S_OK, GetPinVideoStreamInfo(video.Get(), &videoInfo));
    EXPECT_EQ(584u, videoInfo.dwSize);
    EXPECT_EQ(graph.spec.width, videoInfo.lWidth);
    // The sign of the height only tells the row order, which the splitter may choose, so just the
    // size is compared.
    EXPECT_EQ(graph.spec.height, std::abs(videoInfo.lHeight));
    EXPECT_EQ(24u, videoInfo.dwBitCount);
    EXPECT_EQ(static_cast<DWORD>(BI_RGB), videoInfo.dwCompression);
    // A tolerance is needed because the rate goes through a frame time in whole units of 100 ns
    // and need not come back as exactly 25.
    EXPECT_NEAR(25.0, videoInfo.dFrameRate, 0.01);
    EXPECT_EQ(static_cast<DWORD>(graph.spec.width), videoInfo.dwAspectX);
    EXPECT_EQ(static_cast<DWORD>(graph.spec.height), videoInfo.dwAspectY);

    ComPtr<IPin> audio;
    ASSERT_EQ(S_OK, GetPinByMediaType(splitter, PINDIR_OUTPUT, 0, audio.GetAddressOf(), MEDIATYPE_Audio, nullptr));
    AUDIOSTREAMINFO audioInfo;
    ASSERT_EQ(S_OK, GetPinAudioStreamInfo(audio.Get(), &audioInfo));
    EXPECT_EQ(static_cast<WORD>(WAVE_FORMAT_PCM), audioInfo.wFormatTag);
    EXPECT_EQ(graph.spec.channels, audioInfo.wChannels);
    EXPECT_EQ(static_cast<DWORD>(graph.spec.samplesPerSecond), audioInfo.dwSamplesPerSec);
    // The factor 2 is the bytes of one 16-bit sample.
    EXPECT_EQ(static_cast<DWORD>(graph.spec.samplesPerSecond * graph.spec.channels * 2), audioInfo.dwAvgBytesPerSec);
    EXPECT_EQ(16u, audioInfo.dwBitsPerSample);

    // Connected to a renderer, the video pin reports its connection type.
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, graph.graph->CreateAndAddFilter(renderer.GetAddressOf(), graphtest::kNullRenderer, L"Null"));
    ComPtr<IPin> rendererInput;
    ASSERT_EQ(S_OK, GetInputPin(renderer.Get(), 0, rendererInput.GetAddressOf()));
    IPin* rawVideo = video.Get();
    IPin* rawInput = rendererInput.Get();
    CTQMediaType used;
    ASSERT_EQ(S_OK, ConnectPinsAnyMediaType(&rawVideo, &rawInput, *graph.graph->GetFilterGraph2(), &used));
    EXPECT_TRUE(used.IsVideo());
    // The same helper that gives S_FALSE for an unconnected input pin must succeed now, since the
    // connection supplies the type that the input pin does not offer itself.
    ASSERT_EQ(S_OK, GetPinVideoStreamInfo(rendererInput.Get(), &videoInfo));
    EXPECT_EQ(graph.spec.width, videoInfo.lWidth);
}
