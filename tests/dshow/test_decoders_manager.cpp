// The decoder chooser: its known-decoder table, the trial connection of known decoders (stand-in
// sibling modules), the fall-through to the filter mapper and the compression-manager wrappers,
// and the two set-up helpers.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include <atomic>

#include "RendererTestSupport.h"
#include "base/ZUVOFilterAliases.h"
#include "dshow/SiblingInterfaces.h"
#include "dshow/ZUVODSBCDecodersManager.h"
#include "dshow/ZUVODSBCFilterHelpers.h"
#include "dshow/ZUVODSBCGuids.h"

using namespace renderertest;

namespace {

// Checks which decoder the chooser picks for an output pin, and how it reports that none is needed
// or none is found. A kit source offers chosen media types, the chooser runs on its pin, and the
// tests compare the result code, the decoder, its CLSID and the not-needed flag. The fixture
// switches the sibling modules on before each test and off afterwards, and its Choose helper also
// checks that the graph is left as it was. The last tests drive the audio tuning and DV set-up
// helpers with kit filters, one of which logs the calls it receives.
const GUID kMpeg2Video = {0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

// The derived fields must agree with the rest: one channel of 16 bits makes a 2-byte block, and
// 8000 blocks a second make 16000 bytes.
CMediaType PcmType()
{
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = 1;
    wave.nSamplesPerSec = 8000;
    wave.wBitsPerSample = 16;
    wave.nBlockAlign = 2;
    wave.nAvgBytesPerSec = 16000;
    return graphtest::MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, &wave, sizeof(wave));
}

class DecodersManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, root.Result());
        // The constructor cannot return its result, so it is checked here, where an ASSERT stops
        // the test before its body runs.
        ASSERT_EQ(S_OK, chooserResult);
        UseSiblings(true);
    }
    void TearDown() override { UseSiblings(false); }

    // Runs GetDecoder on a kit source offering the types; the graph must look the same after.
    HRESULT Choose(std::vector<CMediaType> types, ComPtr<IBaseFilter>& decoder, GUID& clsid, bool& notNeeded)
    {
        ComPtr<IPin> output = KitSourceOutput(root.FilterGraph(), std::move(types));
        EXPECT_TRUE(output);
        // Counted after the source has joined, so the source itself does not show up as a change.
        const int before = CountFilters(root.FilterGraph());
        IFilterGraph2* graph = root.FilterGraph();
        IPin* pin = output.Get();
        // ReleaseAndGetAddressOf empties the holder first, so a decoder from an earlier round
        // cannot pass for a new result.
        HRESULT hr = chooser.GetDecoder(decoder.ReleaseAndGetAddressOf(), &clsid, &notNeeded, &graph, &pin);
        // A trial connection needs the candidate in the graph and the pin connected; both must be
        // undone, whether or not a decoder was found.
        EXPECT_EQ(before, CountFilters(root.FilterGraph()));
        EXPECT_EQ(nullptr, PeerOf(output.Get()).Get());
        return hr;
    }

    ComScope com;
    TestRoot root;
    // Must stay declared above the chooser. Members are initialised in order, so declared later it
    // would overwrite the constructor's answer with E_FAIL.
    HRESULT chooserResult = E_FAIL;
    CZUVODSBCDecodersManager chooser{L"Decoders", &root, &chooserResult};
};

TEST(KnownDecoders, TableRowsInOrder)
{
    ComScope com;
    TestRoot bare(false);
    CZUVODSBCDecodersManager chooser(L"Decoders", &bare, nullptr);
    const auto& rows = chooser.GetKnownDecoders();
    // An ASSERT, because the fixed indices below would run past the end of a shorter table.
    // Inserting a row shifts every index after it.
    ASSERT_EQ(21u, rows.size());
    EXPECT_EQ(L"YRK Mpeg1/2 Decoder", rows[0].wsFriendlyName);
    EXPECT_EQ(ZUVOFilterAliasId(ZUVOFilterAlias::Mpeg2SubtitleDecoder), rows[0].guidIdOrClsid);
    EXPECT_EQ(kMpeg2Video, rows[0].vSubtypes[1]);
    EXPECT_EQ(L"ZUVO Mpeg4 Decoder", rows[6].wsFriendlyName);
    EXPECT_EQ(31u, rows[6].vSubtypes.size());
    // Codes are read from the low byte up: 58 56 49 44 are the letters X, V, I, D.
    EXPECT_EQ(CodeSubtype(0x44495658), rows[6].vSubtypes[15]);  // "XVID"
    EXPECT_TRUE(rows[3].bDmo);
    EXPECT_EQ(5u, rows[3].vSubtypes.size());
    EXPECT_EQ(CodeSubtype(0x50), rows[11].vSubtypes[2]);
    EXPECT_EQ(CodeSubtype(0x345f3431), rows[18].vSubtypes[0]);  // "14_4"
    EXPECT_EQ(MEDIATYPE_SecondAudio, rows[19].guidMajorType);
    EXPECT_EQ(L"Microsoft WMA Audio Decoder(DMO)", rows[20].wsFriendlyName);
    EXPECT_TRUE(rows[20].bDmo);
    for (const auto& row : rows)
        EXPECT_LE(row.vSubtypes.size(), 41u);
}

TEST(KnownDecoders, UncompressedSubtypes)
{
    const struct {
        GUID subtype;
        bool compressed;
    } cases[] = {{MEDIASUBTYPE_RGB24, false}, {MEDIASUBTYPE_RGB32, false}, {MEDIASUBTYPE_YUY2, false},
                 {MEDIASUBTYPE_PCM, false},   {MEDIASUBTYPE_YV12, true},   {kMpeg2Video, true},
                 {GUID_NULL, true}};
    // The expected values follow the helper's rule, not the usual meaning of the word: YV12 holds
    // raw pixels yet counts as compressed, and so does GUID_NULL.
    for (const auto& c : cases)
        EXPECT_EQ(c.compressed, IsCompressedSubtype(&c.subtype));
}

TEST_F(DecodersManagerTest, UncompressedStreamsNeedNoDecoder)
{
    ComPtr<IBaseFilter> decoder;
    // The CLSID and the flag start with the opposite of what is expected, so the checks prove that
    // the chooser writes both.
    GUID clsid = ZUVOFilterAliasId(1);
    bool notNeeded = false;
    for (CMediaType type : {PcmType(), VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24)}) {
        EXPECT_EQ(S_FALSE, Choose({type}, decoder, clsid, notNeeded));
        EXPECT_TRUE(notNeeded);
        EXPECT_EQ(nullptr, decoder.Get());
        EXPECT_EQ(GUID_NULL, clsid);
    }
}

TEST_F(DecodersManagerTest, KnownDecoderIsTriedAndHandedOutOfTheGraph)
{
    ComPtr<IBaseFilter> decoder;
    GUID clsid = GUID_NULL;
    bool notNeeded = true;
    const GUID xvid = CodeSubtype(0x44495658);
    ASSERT_EQ(S_OK, Choose({VideoType(xvid, 64, 48, 12, 0x44495658)}, decoder, clsid, notNeeded));
    ASSERT_TRUE(decoder);
    EXPECT_FALSE(notNeeded);
    EXPECT_EQ(ZUVOFilterAliasId(ZUVOFilterAlias::Mpeg4VideoDecoder), clsid);
    // The caller receives a decoder that has already left the graph and has to add it again before
    // use.
    EXPECT_EQ(ZUVO_FILTER_IN_NO_GRAPH, IsFilterInGraph(root.FilterGraph(), decoder.Get()));
}

TEST_F(DecodersManagerTest, DecoderWithoutUncompressedOutputIsPassedOver)
{
    // Row 1 takes MPEG-2 video but its stand-in offers only compressed output; nothing installed
    // decodes it either.
    ComPtr<IBaseFilter> decoder;
    GUID clsid = GUID_NULL;
    bool notNeeded = true;
    // E_FAIL means a decoder was needed and not found, unlike the S_FALSE for streams that need
    // none.
    EXPECT_EQ(E_FAIL, Choose({VideoType(kMpeg2Video)}, decoder, clsid, notNeeded));
    EXPECT_EQ(nullptr, decoder.Get());
    EXPECT_FALSE(notNeeded);
    EXPECT_EQ(GUID_NULL, clsid);
}

TEST_F(DecodersManagerTest, UnknownAudioFallsThroughToNotFound)
{
    WAVEFORMATEX wave{};
    wave.wFormatTag = 0x1234;
    wave.nChannels = 1;
    wave.nSamplesPerSec = 8000;
    wave.nBlockAlign = 1;
    CMediaType unknown = graphtest::MakeType(MEDIATYPE_Audio, CodeSubtype(0x1234), FORMAT_WaveFormatEx, &wave, sizeof(wave));
    ComPtr<IBaseFilter> decoder;
    GUID clsid = GUID_NULL;
    bool notNeeded = true;
    EXPECT_EQ(E_FAIL, Choose({unknown}, decoder, clsid, notNeeded));
    EXPECT_EQ(nullptr, decoder.Get());

    // The wrapper pass on its own: the ACM Wrapper cannot take the stream and is not kept.
    ComPtr<IPin> output = KitSourceOutput(root.FilterGraph(), {unknown});
    IFilterGraph2* graph = root.FilterGraph();
    IPin* pin = output.Get();
    CTQMediaType type(unknown);
    const int before = CountFilters(graph);
    // S_FALSE says that no wrapper took an audio stream; the text type below is turned away with
    // E_INVALIDARG instead.
    EXPECT_EQ(S_FALSE, chooser.GetVfwDecoder(decoder.ReleaseAndGetAddressOf(), &type, &graph, &pin));
    EXPECT_EQ(nullptr, decoder.Get());
    EXPECT_EQ(before, CountFilters(graph));
    CTQMediaType text(graphtest::MakeType(MEDIATYPE_Text, GUID_NULL));
    EXPECT_EQ(E_INVALIDARG, chooser.GetVfwDecoder(decoder.ReleaseAndGetAddressOf(), &text, &graph, &pin));
    EXPECT_EQ(E_INVALIDARG, chooser.FindDecoderWithMapper(decoder.ReleaseAndGetAddressOf(), &text));
}

TEST_F(DecodersManagerTest, NullGraphOrPinWithoutTypes)
{
    // A decoder the caller still held is released first.
    ComPtr<IBaseFilter> held = graphtest::TestFilter::Make(L"Held", {});
    IBaseFilter* decoder = held.Get();
    // The raw pointer gets a reference of its own, which GetDecoder must give back even though it
    // fails on the null graph.
    decoder->AddRef();
    GUID clsid = ZUVOFilterAliasId(1);
    bool notNeeded = true;
    IFilterGraph2* noGraph = nullptr;
    ComPtr<IPin> output = KitSourceOutput(root.FilterGraph(), {PcmType()});
    IPin* pin = output.Get();
    EXPECT_EQ(E_POINTER, chooser.GetDecoder(&decoder, &clsid, &notNeeded, &noGraph, &pin));
    EXPECT_EQ(nullptr, decoder);
    EXPECT_FALSE(notNeeded);
    EXPECT_EQ(GUID_NULL, clsid);
    // Reset returns the references left; 0 shows that the chooser released the extra one exactly
    // once.
    EXPECT_EQ(0u, held.Reset());

    ComPtr<IPin> silent = KitSourceOutput(root.FilterGraph(), {});
    IFilterGraph2* graph = root.FilterGraph();
    pin = silent.Get();
    EXPECT_EQ(E_FAIL, chooser.GetDecoder(&decoder, &clsid, &notNeeded, &graph, &pin));
}

// A filter that answers the AC3 decoder's configuration interface and records the calls.
class Ac3Config : public graphtest::TestFilter, public IZUVOAC3DecoderConfig {
public:
    Ac3Config() : TestFilter(L"AC3 stand-in", {}) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // The configuration interface is answered first, and all others go on to the base filter.
        if (IsEqualIID(riid, __uuidof(IZUVOAC3DecoderConfig)))
            return GetInterface(static_cast<IZUVOAC3DecoderConfig*>(this), ppv);
        return TestFilter::NonDelegatingQueryInterface(riid, ppv);
    }
// Each generated slot logs its number, so a call that the tuning should not make would show up in
// the list.
#define ZUVO_RESERVED(n) \
    HRESULT STDMETHODCALLTYPE Reserved##n() override { return Record(n); }
    ZUVO_RESERVED(3) ZUVO_RESERVED(4) ZUVO_RESERVED(5) ZUVO_RESERVED(6) ZUVO_RESERVED(7) ZUVO_RESERVED(8)
    ZUVO_RESERVED(9) ZUVO_RESERVED(10) ZUVO_RESERVED(11) ZUVO_RESERVED(12) ZUVO_RESERVED(13) ZUVO_RESERVED(16)
    ZUVO_RESERVED(17) ZUVO_RESERVED(18) ZUVO_RESERVED(19) ZUVO_RESERVED(20) ZUVO_RESERVED(22) ZUVO_RESERVED(24)
#undef ZUVO_RESERVED
    HRESULT STDMETHODCALLTYPE GetLevels(double* a, double* b) override
    {
        *a = 1.0;
        *b = 2.0;
        return Record(14);
    }
    HRESULT STDMETHODCALLTYPE SetLevel(double value) override
    {
        // Two calls with 6.0 give 2; one wrong value adds 100, so a mistake cannot be mistaken for
        // a right count.
        levels += value == 6.0 ? 1 : 100;
        return Record(15);
    }
    HRESULT STDMETHODCALLTYPE SetOption21(int value) override { return Record(21, value); }
    HRESULT STDMETHODCALLTYPE SetOption23(int value) override { return Record(23, value); }
    HRESULT STDMETHODCALLTYPE SetOption25(bool* flag, double* a, double* b) override
    {
        // Logged as 25 if the flag is false and both numbers are zero, otherwise as -25.
        return Record(25, (*flag || *a != 0.0 || *b != 0.0) ? 0 : 1);
    }

    std::vector<int> calls;
    int levels = 0;
    int failAt = -1;

private:
    HRESULT Record(int slot, int value = 1)
    {
        // The sign carries the argument: SetOption21(1) logs 21 and SetOption21(0) logs -21. The
        // entry is made before the result is chosen, so a failing call is listed too.
        calls.push_back(value == 1 ? slot : -slot);
        return slot == failAt ? E_UNEXPECTED : S_OK;
    }
};

TEST(TuneAudioDecoder, CallsTheConfigurationInOrder)
{
    EXPECT_EQ(E_POINTER, TuneAudioDecoder(nullptr, 1));
    ComPtr<IBaseFilter> plain = graphtest::TestFilter::Make(L"Plain", {});
    EXPECT_EQ(S_FALSE, TuneAudioDecoder(plain.Get(), 1));

    auto* config = new Ac3Config();
    ComPtr<IBaseFilter> filter(config);
    ASSERT_EQ(S_OK, TuneAudioDecoder(filter.Get(), 1));
    // The order is the point here: read the levels, set one, options 23 and 21, set a level again,
    // then slot 25.
    EXPECT_EQ((std::vector<int>{14, 15, 23, 21, 15, 25}), config->calls);
    EXPECT_EQ(2, config->levels);

    // The first failing call ends the sequence with its code; the last one's result is ignored.
    for (int failAt : {23, 25}) {
        // The log is cleared for each round. With slot 23 failing it ends at 14, 15, 23; with slot
        // 25 failing the whole sequence is there and the answer is still S_OK.
        config->calls.clear();
        config->failAt = failAt;
        EXPECT_EQ(failAt == 23 ? E_UNEXPECTED : S_OK, TuneAudioDecoder(filter.Get(), 1));
        EXPECT_EQ(failAt, config->calls.back());
    }
}

TEST(SetupDVDecoder, TouchesOnlyTheDVDecoder)
{
    ComScope com;
    TestRoot bare(false);
    CZUVODSBCDecodersManager chooser(L"Decoders", &bare, nullptr);
    ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(L"Some decoder", {});
    IBaseFilter* raw = filter.Get();
    IBaseFilter* none = nullptr;
    const CLSID other = ZUVOFilterAliasId(ZUVOFilterAlias::Mpeg4VideoDecoder);
    // A missing filter or an empty CLSID gives S_FALSE, while a CLSID of some other decoder gives
    // S_OK.
    EXPECT_EQ(S_FALSE, chooser.SetupDVDecoder(&none, &CLSID_ZUVODVVideoDecoder));
    EXPECT_EQ(S_FALSE, chooser.SetupDVDecoder(&raw, &GUID_NULL));
    EXPECT_EQ(S_OK, chooser.SetupDVDecoder(&raw, &other));
    // The kit filter is no DV decoder: the interface query fails and says so.
    EXPECT_EQ(E_NOINTERFACE, chooser.SetupDVDecoder(&raw, &CLSID_ZUVODVVideoDecoder));
}

} // namespace
