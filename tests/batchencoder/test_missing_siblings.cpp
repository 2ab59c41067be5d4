// Without the sibling modules on the loader's search paths: a preview opens on the platform's
// filters alone, a conversion takes what needs no conversion, and what needs a missing
// sibling's own work fails with an error line that names the module.
#include "SourceTestSupport.h"

#include <gmock/gmock.h>

#include "base/ZUVOFilterAliases.h"
#include "batchencoder/processor/FennorBEProcessor.h"
#include "com/ZUVOMCLManager.h"
#include "settings/ZUVOVideoFilterSettingsDocs.h"

using namespace srctest;
using ::testing::ElementsAre;

namespace {

// Opens sources and builds a processor with the sibling modules hidden from the loader, and checks
// which requests still succeed. The fixture hides the modules and proves that creating one fails
// before a test body runs. Successful opens must hand out the splitter's own output pins, and
// failing ones must leave an error with the returned HRESULT and the module's name. After the
// opens, the graph is compared with just the file source and the splitter, so a filter that was
// tried and left behind fails the test.
mediafiles::AviSpec RgbAndPcm()
{
    mediafiles::AviSpec spec;
    spec.samplesPerSecond = 44100;
    spec.channels = 2;
    return spec;
}

class MissingSiblings : public SourceTest {
protected:
    void SetUp() override
    {
        SourceTest::SetUp();
        UseSiblings(false);
        // The loader finds none of them now.
        ComPtr<IBaseFilter> filter;
        // Without this check a module that still loads would let conversions succeed, and the
        // failures would point at the source instead of at the setup.
        ASSERT_TRUE(FAILED(CZUVOMCLManager::Instance().CreateFilterById(
            filter.GetAddressOf(), ZUVOFilterAliasId(ZUVOFilterAlias::VideoProcessor))));
    }

    // The graph holds nothing but the file source and the splitter.
    void ExpectSourceAndSplitterOnly(CFennorBEBaseSource& source)
    {
        // The match is exact in number but free in order, so a leftover converter fails it while
        // the order of enumeration doesn't matter.
        EXPECT_THAT(FilterNames(Graph()), ::testing::UnorderedElementsAre(graphtest::FilterName(source.GetSourceFilter()),
                                                                          graphtest::FilterName(source.GetSplitter())));
    }
};

TEST_F(MissingSiblings, APreviewTakesTheDecodedStreamsAsTheyAre)
{
    // True makes it a preview encoder. The requests below differ from the file in size, frame
    // rate, sample rate and channels, and a conversion would fail on such differences.
    NewEncoder(true);
    const CTQMediaType video = VideoRequestType(320, 240, 29.97);
    const CTQMediaType audio = PcmRequestType(22050, 1);
    Requests requests;
    requests.Video(&video).Audio(&audio);
    auto source = AviSource();
    ASSERT_EQ(S_OK, source->Open(Avi(RgbAndPcm()).c_str(), requests.List(), 0, -1, -1)) << m_errors.Text();

    const std::vector<Entry> entries = Entries(source->GetConnection());
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(OutPin(source->GetSplitter(), 0).Get(), entries[0].pin.Get());
    // The entry carries the file's 64x48 at 25 frames a second (400000 units of 100 ns), not the
    // requested 320x240 at 29.97, so whoever uses the connection must go by the entry's type.
    EXPECT_EQ("Video RGB24 VideoInfo 64x48 frame=400000", TypeText(entries[0].type));
    EXPECT_EQ(OutPin(source->GetSplitter(), 1).Get(), entries[1].pin.Get());
    EXPECT_EQ("Audio PCM WaveFormatEx tag=1 channels=2 rate=44100 bits=16 align=4 bytes=176400", TypeText(entries[1].type));
    ExpectSourceAndSplitterOnly(*source);
}

TEST_F(MissingSiblings, AConversionTakesStreamsThatNeedNoConversion)
{
    // Direct streams (requests without a media type) and audio in the requested format.
    {
        const CTQMediaType audio = PcmRequestType(44100, 2);
        Requests requests;
        // Both audio requests carry index 0, one without a type and one with. They are still
        // expected on splitter outputs 1 and 2, so the second request gets the second audio stream
        // and not the first one again.
        requests.Video(nullptr).Audio(nullptr, 0).Audio(&audio, 0);
        mediafiles::AviSpec spec = RgbAndPcm();
        spec.audioStreams = 2;
        auto source = AviSource();
        ASSERT_EQ(S_OK, source->Open(Avi(spec).c_str(), requests.List(), 0, -1, -1)) << m_errors.Text();
        const std::vector<Entry> entries = Entries(source->GetConnection());
        ASSERT_EQ(3u, entries.size());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(OutPin(source->GetSplitter(), i).Get(), entries[i].pin.Get());
        EXPECT_EQ("Video RGB24 VideoInfo 64x48 frame=400000", TypeText(entries[0].type));
        EXPECT_EQ(TypeText(audio), TypeText(entries[1].type));
        EXPECT_EQ(TypeText(audio), TypeText(entries[2].type));
        ExpectSourceAndSplitterOnly(*source);
    }
    // YV12 video of the requested size and rate.
    {
        NewEncoder(false);
        mediafiles::AviSpec spec;
        spec.yv12 = true;
        spec.audio = false;
        // Size, rate and the YV12 format all agree with the file, which leaves the video processor
        // nothing to do. A difference in any one of them leads to the failures tested further
        // down.
        const CTQMediaType video = VideoRequestType(64, 48, 25.0);
        Requests requests;
        requests.Video(&video);
        auto source = AviSource();
        ASSERT_EQ(S_OK, source->Open(Avi(spec).c_str(), requests.List(), 0, -1, -1)) << m_errors.Text();
        const std::vector<Entry> entries = Entries(source->GetConnection());
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(OutPin(source->GetSplitter(), 0).Get(), entries[0].pin.Get());
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YV12, entries[0].type.subtype));
        ExpectSourceAndSplitterOnly(*source);
    }
}

TEST_F(MissingSiblings, WorkOnlyASiblingDoesFailsNamingIt)
{
    mediafiles::AviSpec yv12;
    yv12.yv12 = true;
    yv12.audio = false;
    struct Case {
        const char* name;
        mediafiles::AviSpec spec;
        bool video;
        CTQMediaType request;
        const wchar_t* error;
    };
    // The rows are chosen so that one reason decides the error. The RGB24 file at its own 64x48
    // fails on colour; at 320x240 the size is reported although the colour differs too. The rate
    // case uses a YV12 file of the right size, so only 29.97 against 25 is left.
    const Case cases[] = {
        // The platform's colour converters are probed and taken out again (under Wine 8 the
        // Color Space Converter is absent and the colour-convert DMO refuses the input).
        {"another colour format", RgbAndPcm(), true, VideoRequestType(64, 48),
         L"Video resizer/processor (filter alias 25, module \"TQ Video Resizer\") is missing and no platform colour "
         L"converter takes the video"},
        {"another size", RgbAndPcm(), true, VideoRequestType(320, 240),
         L"Video resizer/processor (filter alias 25, module \"TQ Video Resizer\") is missing: the video needs resizing"},
        {"another frame rate", yv12, true, VideoRequestType(64, 48, 29.97),
         L"Video farame rate corrector (filter alias 13, module \"MS WMF Frame Rate Corrector\") is missing: the video "
         L"needs 29.970 frames per second"},
        {"another PCM format", RgbAndPcm(), false, PcmRequestType(22050, 1),
         L"Audio transformation filter (filter alias 11, module \"Audio format transformation filter.\") is missing: "
         L"the audio needs 22050 Hz, 1 channels, 16 bits"},
    };
    // The loop variable is a reference, so the address of its request points into the array and
    // stays valid while the source uses it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewEncoder(false);
        m_errors.Clear();
        Requests requests;
        if (c.video)
            requests.Video(&c.request);
        else
            requests.Audio(&c.request);
        auto source = AviSource();
        const HRESULT hr = source->Open(Avi(c.spec).c_str(), requests.List(), 0, -1, -1);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_TRUE(m_errors.Has(hr, c.error)) << m_errors.Text();
        // A failed open leaves no entry in the connection, yet the file source and the splitter
        // stay in the graph, as the next check expects.
        EXPECT_EQ(0, source->GetConnection()->GetCount(&MEDIATYPE_ZUVOAnyStream));
        ExpectSourceAndSplitterOnly(*source);
    }
}

TEST_F(MissingSiblings, AProcessingChainWithoutItsModuleFailsNamingIt)
{
    Requests requests;
    // A request without a type needs no sibling, so Open succeeds and the failure can only come
    // from building the processing chain.
    requests.Video(nullptr);
    auto source = AviSource();
    ASSERT_EQ(S_OK, source->Open(Avi(RgbAndPcm()).c_str(), requests.List(), 0, -1, -1));
    auto job = betest::MakeJob(L"C:\\zuvo-in\\movie.avi");
    auto dest = betest::MakeDest(0, nullptr);
    Append(dest->oStreamProcessor.m_vFilters, MakeChainFilter(1001, L"Enhancer", ZUVOVideoEnhancerSettingsDoc()));
    Append(job->m_vVideoStreams, std::move(dest));
    HRESULT hr = E_FAIL;
    // The factory function returns a raw pointer, and the unique_ptr takes ownership of it at
    // once.
    std::unique_ptr<CFennorBEProcessor> processor(CreateFennorBEProcessor(m_encoder.get(), nullptr, &hr));
    m_errors.Clear();
    // Build gets the source's connection directly, so it works on the generated file's stream
    // although the job names another path.
    hr = processor->Build(job.get(), source->GetConnection(), 0);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_TRUE(m_errors.Has(hr, L"ZUVO Video Enhancer (filter alias 37, module \"ZUVO Video Enhancer Processor\") is "
                                 L"missing: the processing chain needs it"))
        << m_errors.Text();
}

}  // namespace
