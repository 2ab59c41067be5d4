// The video processor on a Wine graph: the processing chains of the job's video destination
// streams behind the source's video pins, configured from their settings documents, the types
// their entries carry, the refusals, and the second pass taking over the chains of the first.
#include "SourceTestSupport.h"

#include <gmock/gmock.h>

#include <functional>

#include "batchencoder/processor/FennorBEProcessor.h"
#include "base/ZUVOFilterAliases.h"
#include "settings/ZUVOVideoFilterSettingsDocs.h"

using namespace srctest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A job whose video destination streams carry the given chains (one list of chain filters per
// stream; an empty list is a stream without processing). Stream i asks for the input's video
// stream of index i.
std::unique_ptr<CFennorBEJobEntry> JobWithChains(std::vector<std::vector<std::unique_ptr<CZUVOStreamProcessorFilter>>> chains)
{
    auto job = betest::MakeJob(L"C:\\zuvo-in\\movie.avi");
    // Streams get the numbers 0, 1, 2 and so on, which a selector reads as indices as long as they
    // stay below 32.
    long streamId = 0;
    for (auto& chain : chains) {
        auto dest = betest::MakeDest(streamId++, nullptr);
        for (auto& filter : chain)
            Append(dest->oStreamProcessor.m_vFilters, std::move(filter));
        Append(job->m_vVideoStreams, std::move(dest));
    }
    return job;
}

std::vector<std::unique_ptr<CZUVOStreamProcessorFilter>> Chain(std::unique_ptr<CZUVOStreamProcessorFilter> a,
                                                               std::unique_ptr<CZUVOStreamProcessorFilter> b = nullptr)
{
    // An initialiser list would have to copy the pointers, which unique_ptr forbids, so they are
    // pushed one by one. A null second filter is left out and never becomes an empty entry in the
    // chain.
    std::vector<std::unique_ptr<CZUVOStreamProcessorFilter>> chain;
    chain.push_back(std::move(a));
    if (b)
        chain.push_back(std::move(b));
    return chain;
}

// A job with one video destination stream whose chain holds the given filters.
std::unique_ptr<CFennorBEJobEntry> JobWithChain(std::unique_ptr<CZUVOStreamProcessorFilter> a,
                                                std::unique_ptr<CZUVOStreamProcessorFilter> b = nullptr)
{
    std::vector<std::vector<std::unique_ptr<CZUVOStreamProcessorFilter>>> chains;
    chains.push_back(Chain(std::move(a), std::move(b)));
    return JobWithChains(std::move(chains));
}

// The flag reaches the filter inside the second argument of SetEnhancement: the tests expect 48
// with automatic colour balance and 16 without it.
ZUVOVideoEnhancerSettingsDoc Enhancer(DWORD strength, bool autoColour)
{
    ZUVOVideoEnhancerSettingsDoc doc;
    doc.dwEnhancementStrength = strength;
    doc.bMakeAutoColorBalance = autoColour;
    return doc;
}

// Both numbers reach the filter unchanged, through SetRotationMode and SetFillMode. Rotation 1
// swaps the sides, so 64x48 comes out as 48x64.
ZUVOVideoRotatorSettingsDoc Rotator(long rotation, long fill)
{
    ZUVOVideoRotatorSettingsDoc doc;
    doc.eRotationMode = rotation;
    doc.eFillMode = fill;
    return doc;
}

class VideoProcessor : public SourceTest {
protected:
    // The source: the generated AVI's video as it is and one PCM stream.
    void OpenSource()
    {
        mediafiles::AviSpec spec;
        spec.samplesPerSecond = 44100;
        spec.channels = 2;
        m_source = AviSource();
        const CTQMediaType pcm = PcmRequestType(44100, 2);
        Requests requests;
        // A null type asks for the video unconverted. Video goes first and audio second, the order
        // in which the tests read the entries.
        requests.Video(nullptr).Audio(&pcm);
        ASSERT_EQ(S_OK, m_source->Open(Avi(spec).c_str(), requests.List(), 0, -1, -1));
    }
    std::unique_ptr<CFennorBEProcessor> NewProcessor()
    {
        HRESULT hr = E_FAIL;
        std::unique_ptr<CFennorBEProcessor> processor(CreateFennorBEProcessor(m_encoder.get(), nullptr, &hr));
        EXPECT_EQ(S_OK, hr);
        return processor;
    }
    void TearDown() override
    {
        // Fixture members would otherwise live until the destructor, after the base class has
        // already taken down what the source works in.
        m_source.reset();
        SourceTest::TearDown();
    }

    std::unique_ptr<CZUVOBE1SourceMediaFile> m_source;
};

TEST_F(VideoProcessor, AChainIsWiredInOrderConfiguredAndReportsWhatItDelivers)
{
    StandInCalls enhancer(L"ZUVOVideoEnhancer.ax");
    StandInCalls rotator(L"ZUVORotateFilter.ax");
    ASSERT_TRUE(enhancer.Loaded() && rotator.Loaded());
    // Recorded calls are compared as complete lists below, so what was recorded before this point
    // must go first.
    enhancer.Clear();
    rotator.Clear();
    OpenSource();
    auto job = JobWithChain(MakeChainFilter(1001, L"Enhancer", Enhancer(70, true)),
                            MakeChainFilter(1003, L"Rotator", Rotator(1, 2)));
    auto processor = NewProcessor();
    ASSERT_EQ(S_OK, processor->Build(job.get(), m_source->GetConnection(), 0));

    // Both lists are read after Build: the source's connection still has its own pin and type, and
    // the processor's connection is a separate one with the changed entry.
    const std::vector<Entry> before = Entries(m_source->GetConnection());
    const std::vector<Entry> after = Entries(processor->GetConnection());
    ASSERT_EQ(2u, after.size());
    EXPECT_THAT(ChainFrom(before[0].pin.Get()), ElementsAre(L"Enhancer", L"Rotator"));
    // The entry now holds the output pin of the last filter, but keeps the source's selector, so
    // code that looks a stream up by selector still finds it.
    EXPECT_EQ(L"Rotator", OwnerName(after[0].pin.Get()));
    EXPECT_TRUE(after[0].selector == before[0].selector);
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, after[0].major));
    // A quarter turn: the entry carries the rotated picture, not the source's type.
    EXPECT_EQ("Video RGB24 VideoInfo 64x48 frame=400000", TypeText(before[0].type));
    EXPECT_EQ("Video RGB24 VideoInfo 48x64 frame=400000", TypeText(after[0].type));
    // The audio entry is the source's.
    EXPECT_EQ(before[1].pin.Get(), after[1].pin.Get());
    EXPECT_EQ(TypeText(before[1].type), TypeText(after[1].type));

    EXPECT_THAT(enhancer.Texts("IVideoEnhancerControl"), ElementsAre("SetEnhancement(70, 48, 0, 0, 0, 0)"));
    EXPECT_THAT(rotator.Texts("IVideoRotatorControl"), ElementsAre("SetRotationMode(1)", "SetFillMode(2)"));
}

TEST_F(VideoProcessor, EachFilterIsToldItsOwnDocumentOnly)
{
    StandInCalls enhancer(L"ZUVOVideoEnhancer.ax");
    StandInCalls rotator(L"ZUVORotateFilter.ax");
    StandInCalls threeD(L"ZUVODimensional.ax");
    StandInCalls stabiliser(L"ZUVOStabilisationFilter.ax");
    ASSERT_TRUE(enhancer.Loaded() && rotator.Loaded() && threeD.Loaded() && stabiliser.Loaded());

    ZUVOVideo3DSettingsDoc depth;
    depth.eMode3D = 2;
    depth.bFlip = true;
    depth.nBrightness = -5;
    depth.nDepthEffect = 7;
    depth.nFrameOffset = 3;
    depth.nFeatureCount = 16;
    depth.bDrawMotion = true;
    ZUVOVideoStabilisationSettingsDoc stable;
    stable.nFeatureCount = 40;
    stable.bSecondPass = true;
    stable.eStabMode = 2;
    stable.eStabStrength = 3;
    // Differs from the first document in the path alone, so the added SetTempPath call comes from
    // it: without a path the setter is not called. The letter outside ASCII also has to survive
    // the trip into the recorded text.
    ZUVOVideoStabilisationSettingsDoc withPath = stable;
    withPath.bstrTempPath = L"C:\\Temp\\stab ä";

    struct Case {
        const char* name;
        // A function and not a ready filter: the filter is moved into the job, so a new one is
        // made when the row's turn comes. The lambdas that capture by reference rely on the
        // documents declared above outliving the table.
        std::function<std::unique_ptr<CZUVOStreamProcessorFilter>()> filter;
        const StandInCalls* calls;
        const char* face;
        std::vector<std::string> expected;
    };
    // SetResize(true) and SetFastMode(true) are expected although the test leaves those fields
    // alone. The last row expects no calls at all: a document of another class doesn't configure
    // the rotator, yet the filter counts as a chain and Build succeeds.
    const Case cases[] = {
        {"enhancer without automatic colour balance", [] { return MakeChainFilter(1001, L"E", Enhancer(10, false)); },
         &enhancer, "IVideoEnhancerControl", {"SetEnhancement(10, 16, 0, 0, 0, 0)"}},
        {"3D filter", [&] { return MakeChainFilter(1004, L"D", depth); }, &threeD, "IVideo3DControl",
         {"SetMode3D(2)", "SetFlip(true)", "SetBrightness(-5)", "SetDepthEffect(7)", "SetFrameOffset(3)",
          "SetFeatureCount(16)", "SetDrawMotion(true)"}},
        {"stabilisation without a temporary path", [&] { return MakeChainFilter(1005, L"S", stable); }, &stabiliser,
         "IVideoStabilisationControl",
         {"SetFeatureCount(40)", "SetSecondPass(true)", "SetDrawMotion(false)", "SetResize(true)", "SetPreview(false)",
          "SetFastMode(true)", "SetStabMode(2)", "SetStabStrength(3)"}},
        {"stabilisation with a temporary path", [&] { return MakeChainFilter(1005, L"S", withPath); }, &stabiliser,
         "IVideoStabilisationControl",
         {"SetFeatureCount(40)", "SetSecondPass(true)", "SetDrawMotion(false)", "SetResize(true)", "SetPreview(false)",
          "SetFastMode(true)", "SetStabMode(2)", "SetStabStrength(3)", "SetTempPath(C:\\Temp\\stab ä)"}},
        {"rotator whose zone holds an enhancer document", [] { return MakeChainFilter(1003, L"R", Enhancer(10, true)); },
         &rotator, "IVideoRotatorControl", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order counts: the source goes before the encoder it was opened in is replaced, and
        // the new source opens in the new graph, so no filter of an earlier row is left in it.
        m_source.reset();
        NewEncoder(false);
        OpenSource();
        c.calls->Clear();
        auto job = JobWithChain(c.filter());
        auto processor = NewProcessor();
        ASSERT_EQ(S_OK, processor->Build(job.get(), m_source->GetConnection(), 0));
        EXPECT_THAT(c.calls->Texts(c.face), ::testing::ElementsAreArray(c.expected));
        EXPECT_EQ(1u, processor->GetStreamCount());
    }
}

TEST_F(VideoProcessor, EveryVideoStreamWithAChainIsProcessed)
{
    // Two video pins of the stream-select splitter, handed over as a source would.
    standin::MediaDescription media;
    // The two pictures differ in format and size, so an entry tells by its type which stream it
    // came from.
    media.streams = {standin::StreamDescription::Video("YUY2", 64, 48, 25.0),
                     standin::StreamDescription::Video("RGB32", 32, 24, 25.0)};
    const std::wstring path = DescribedMedia(media);
    ComPtr<IBaseFilter> splitter;
    ASSERT_EQ(S_OK, m_encoder->GetGraph(0)->CreateAndAddFilter(splitter.GetAddressOf(), kStreamSelectSplitter, nullptr));
    ComPtr<IFileSourceFilter> file;
    ASSERT_EQ(S_OK, splitter.As(&file));
    ASSERT_EQ(S_OK, file->Load(path.c_str(), nullptr));
    CZUVOConnectonImpl connection;
    for (WORD i = 0; i < 2; ++i) {
        ComPtr<IPin> pin = OutPin(splitter.Get(), i);
        CTQMediaType type;
        ASSERT_EQ(S_OK, GetPinFirstMediaType(pin.GetAddressOf(), &type));
        StreamSelector selector;
        selector.SetIndex(i);
        ASSERT_EQ(S_OK, connection.Add(pin.GetAddressOf(), &selector, &MEDIATYPE_Video, &type));
    }

    // The first stream has no chain, the second has one, a third finds no source pin.
    std::vector<std::vector<std::unique_ptr<CZUVOStreamProcessorFilter>>> chains;
    chains.emplace_back();
    chains.push_back(Chain(MakeChainFilter(1001, L"Enhancer", Enhancer(50, true))));
    chains.push_back(Chain(MakeChainFilter(1003, L"Rotator", Rotator(0, 0))));
    auto job = JobWithChains(std::move(chains));
    auto processor = NewProcessor();
    ASSERT_EQ(S_OK, processor->Build(job.get(), &connection, 0));
    const std::vector<Entry> entries = Entries(processor->GetConnection());
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(OutPin(splitter.Get(), 0).Get(), entries[0].pin.Get());
    EXPECT_EQ(L"Enhancer", OwnerName(entries[1].pin.Get()));
    EXPECT_EQ(1, entries[1].selector.GetIndex());
    EXPECT_EQ("Video RGB32 VideoInfo 32x24 frame=400000", TypeText(entries[1].type));
    // A destination stream without a pin is no failure: Build returns S_OK, makes none of its
    // filters and writes an information line. Streams are numbered from 0 there, so stream 2 is
    // the third.
    EXPECT_FALSE(HasFilter(Graph(), L"Rotator"));
    // Counts the chains that were built, not the entries: two entries here, but one chain.
    EXPECT_EQ(1u, processor->GetStreamCount());
    EXPECT_TRUE(m_errors.HasInfo(L"Video destination stream 2 (SID[0], SIDeX[0], SIndex[2]) is left out"))
        << m_errors.InfoText();
}

TEST_F(VideoProcessor, AChainGoesWithTheStreamWhoseRequestTheSourceServes)
{
    // The first video destination stream has no codec settings: the AVI writer takes no stream
    // for it, so it asks the source for nothing. The second asks for the input's video.
    mediafiles::AviSpec spec;
    spec.audio = false;
    auto job = betest::MakeJob(Avi(spec));
    ASSERT_EQ(S_OK, job->m_FormatSettings.SetObject(betest::MakeFormat(FennorBEContainer::AVI).get()));
    CFennorBEOneFileSource* file = job->GetSource(0);
    file->m_guidFileSource = CLSID_AsyncReader;
    file->m_guidSourceSplitter = kAviSplitter;
    auto unrequested = betest::MakeDest(0, nullptr);
    Append(unrequested->oStreamProcessor.m_vFilters, MakeChainFilter(1003, L"Rotator", Rotator(1, 0)));
    Append(job->m_vVideoStreams, std::move(unrequested));
    CFennorBECmVideoSettings direct;
    ASSERT_EQ(S_OK, direct.SelectItem("CFennorBECmVideoSettingWMV", 0, PSMatchMode::ClassName));
    direct.bDirectStream.value = true;
    // Both destination streams have the number 0 and so the same selector. A match by selector
    // alone would find the first one and build the rotator; the chain has to follow the request
    // instead.
    auto requested = betest::MakeDest(0, &direct);
    Append(requested->oStreamProcessor.m_vFilters, MakeChainFilter(1001, L"Enhancer", Enhancer(50, true)));
    Append(job->m_vVideoStreams, std::move(requested));

    // The writer comes first because it settles which streams are asked for; the source is then
    // created to serve them, and ConnectSegment joins the two through the chain.
    ASSERT_EQ(S_OK, m_encoder->CreateWriter(job.get())) << m_errors.Text();
    ASSERT_EQ(S_OK, m_encoder->CreateSourceForFile(file, 0)) << m_errors.Text();
    ASSERT_EQ(S_OK, m_encoder->ConnectSegment(job.get(), file, 0)) << m_errors.Text();
    ComPtr<IPin> video = OutPin(m_encoder->GetSource()->GetSplitter(), 0);
    const std::vector<std::wstring> chain = ChainFrom(video.Get());
    // Calling front on an empty vector is undefined, so this check is fatal. Only the first name
    // matters here; what ConnectSegment adds behind the chain is left open.
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(L"Enhancer", chain.front());
    EXPECT_FALSE(HasFilter(Graph(), L"Rotator"));
    EXPECT_EQ(1u, m_encoder->GetProcessor()->GetStreamCount());
}

TEST_F(VideoProcessor, ChainsItCannotBuildAreRefused)
{
    OpenSource();
    // A filter type without a filter: refused after the filters before it joined the graph.
    {
        auto job = JobWithChain(MakeChainFilter(1001, L"Enhancer", Enhancer(50, true)),
                                MakeChainFilter(1002, L"Nothing", Enhancer(50, true)));
        auto processor = NewProcessor();
        EXPECT_EQ(E_INVALIDARG, processor->Build(job.get(), m_source->GetConnection(), 0));
        // A refusal does not undo earlier steps: the first filter is still in the graph, so a
        // caller can't count on a graph restored by a failed Build.
        EXPECT_TRUE(HasFilter(Graph(), L"Enhancer"));
        EXPECT_FALSE(HasFilter(Graph(), L"Nothing"));
    }
    // A type the table does not know (a document without the attribute reads 0).
    {
        auto job = JobWithChain(MakeChainFilter(0, L"Unknown", Enhancer(50, true)));
        auto processor = NewProcessor();
        EXPECT_EQ(E_INVALIDARG, processor->Build(job.get(), m_source->GetConnection(), 0));
    }
    // No job, no connection, an empty connection.
    auto job = JobWithChains({});
    auto processor = NewProcessor();
    // The job has no video streams, so no chain can be at fault: the answers depend on the
    // arguments alone.
    EXPECT_EQ(E_POINTER, processor->Build(nullptr, m_source->GetConnection(), 0));
    EXPECT_EQ(E_POINTER, processor->Build(job.get(), nullptr, 0));
    CZUVOConnectonImpl empty;
    EXPECT_EQ(E_INVALIDARG, processor->Build(job.get(), &empty, 0));
    // The table.
    GUID id = GUID_NULL;
    EXPECT_EQ(S_OK, GetProcessingFilterId(1005, &id));
    EXPECT_TRUE(IsEqualGUID(ZUVOFilterAliasId(ZUVOFilterAlias::VideoStabiliser), id));
    // Type 1 is in the table but has no filter: the call succeeds with GUID_NULL, so a caller has
    // to look at the identifier as well as the result.
    EXPECT_EQ(S_OK, GetProcessingFilterId(1, &id));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, id));
    EXPECT_EQ(E_INVALIDARG, GetProcessingFilterId(1006, &id));
}

TEST_F(VideoProcessor, TheSecondPassTakesOverTheChainsOfTheFirst)
{
    OpenSource();
    auto job = JobWithChain(MakeChainFilter(1001, L"Enhancer", Enhancer(50, true)),
                            MakeChainFilter(1003, L"Rotator", Rotator(1, 0)));
    auto first = NewProcessor();
    ASSERT_EQ(S_OK, first->Build(job.get(), m_source->GetConnection(), 1));
    // The first pass's encoder takes the chain's output.
    Terminate(first->GetConnection());
    // Holding the pin keeps it alive, so the equal address further down means the same pin and not
    // a new one at a reused address.
    ComPtr<IPin> chainOut;
    CTQMediaType type;
    ASSERT_EQ(S_OK, first->GetConnection()->GetStream(chainOut.GetAddressOf(), &type, nullptr, &MEDIATYPE_Video, 0));
    // The first processor is gone before the second is made: the chain has to live on in the
    // graph, not in the object that built it.
    first.reset();
    const size_t filters = FilterNames(Graph()).size();

    auto second = NewProcessor();
    ASSERT_EQ(S_OK, second->Build(job.get(), m_source->GetConnection(), 2));
    const std::vector<Entry> entries = Entries(second->GetConnection());
    EXPECT_EQ(chainOut.Get(), entries[0].pin.Get());
    EXPECT_EQ("Video RGB24 VideoInfo 48x64 frame=400000", TypeText(entries[0].type));
    // An equal count shows that the chain was taken over; a second one would add two filters.
    EXPECT_EQ(filters, FilterNames(Graph()).size());
    // Without the first pass's chain the second builds its own.
    second.reset();
    // A new encoder brings a graph without the old chain, so the second pass finds nothing to take
    // over. The same job is used once more: building from it leaves its filter documents usable.
    m_source.reset();
    NewEncoder(false);
    OpenSource();
    auto fresh = NewProcessor();
    EXPECT_EQ(S_OK, fresh->Build(job.get(), m_source->GetConnection(), 2));
    EXPECT_TRUE(HasFilter(Graph(), L"Rotator"));
}

}  // namespace
