// The filter kit in real graphs: kit filters connected to each other and to Wine's own filters,
// run, fed with samples and stopped.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <dshow.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "baseclasses/Filter.h"
#include "baseclasses/Pin.h"

using Microsoft::WRL::ComPtr;

namespace {

// {C1F400A4-3F08-11D3-9F0B-006008039E37}
const CLSID kNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
// {D51BD5A1-7548-11CF-A520-0080C77EF58A}
const CLSID kWaveParser = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};

// The four ids differ only in their last byte. PushSource offers A and then B but not C, so a sink
// limited to B forces the negotiation past the first offer, and one limited to C has nothing in
// common with the source.
const GUID kTestMajor = {0x89212cfd, 0x5341, 0x4754, {0x98, 0x28, 0x6c, 0xdc, 0xb0, 0x9f, 0x97, 0x4f}};
const GUID kSubtypeA = {0x89212cfd, 0x5341, 0x4754, {0x98, 0x28, 0x6c, 0xdc, 0xb0, 0x9f, 0x97, 0x50}};
const GUID kSubtypeB = {0x89212cfd, 0x5341, 0x4754, {0x98, 0x28, 0x6c, 0xdc, 0xb0, 0x9f, 0x97, 0x51}};
const GUID kSubtypeC = {0x89212cfd, 0x5341, 0x4754, {0x98, 0x28, 0x6c, 0xdc, 0xb0, 0x9f, 0x97, 0x52}};

const CLSID kSourceClsid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
const CLSID kSinkClsid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 12}};

// Lower bound for the negotiated buffer size, and so the largest sample a test can push without
// knowing what the allocator finally granted.
const long kBufferSize = 1024;

// Raised and lowered by the constructors and destructors of both test filters. It shows whether
// references are balanced: a leaked one leaves the count above zero when the test ends.
std::atomic<int> g_liveFilters{0};

CMediaType TestType(const GUID& subtype)
{
    CMediaType type;
    type.SetType(kTestMajor);
    type.SetSubtype(subtype);
    // DirectShow treats a type without a format type as partial, a mere filter on the enumerated
    // types. FORMAT_None makes this one complete although it has no format block, so a Connect
    // call given it has to use exactly this type or fail.
    type.SetFormatType(FORMAT_None);
    return type;
}

// A source whose output pin offers subtypes A and B; samples are pushed by the test itself.
class PushSource : public CBaseFilter {
public:
    class OutputPin : public CBaseOutputPin {
    public:
        explicit OutputPin(CBaseFilter* filter) : CBaseOutputPin(L"Out", filter) {}
        HRESULT CheckMediaType(const CMediaType& type) override
        {
            // S_FALSE is a success code, so a caller has to compare with S_OK; testing with
            // SUCCEEDED would take a refusal for consent.
            return IsEqualGUID(type.majortype, kTestMajor) &&
                           (IsEqualGUID(type.subtype, kSubtypeA) || IsEqualGUID(type.subtype, kSubtypeB))
                       ? S_OK
                       : S_FALSE;
        }
        HRESULT GetMediaType(int position, CMediaType* type) override
        {
            // Position 0 gives A and position 1 gives B. From 2 on the answer is
            // VFW_S_NO_MORE_ITEMS, which ends an enumeration without being a failure.
            if (position < 0 || position > 1)
                return VFW_S_NO_MORE_ITEMS;
            *type = TestType(position == 0 ? kSubtypeA : kSubtypeB);
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
        {
            // The request may already carry the wishes of the input pin, so values are only
            // raised, never lowered. A request of 1 buffer of 4096 bytes becomes 2 of 4096, and an
            // empty one becomes 2 of 1024.
            if (request->cBuffers < 2)
                request->cBuffers = 2;
            if (request->cbBuffer < kBufferSize)
                request->cbBuffer = kBufferSize;
            ALLOCATOR_PROPERTIES actual{};
            HRESULT hr = allocator->SetProperties(request, &actual);
            if (FAILED(hr))
                return hr;
            // The allocator may succeed and still grant something other than what was asked. A
            // smaller buffer is refused here, because Push writes up to kBufferSize bytes without
            // asking for the size.
            return actual.cbBuffer >= kBufferSize ? S_OK : E_FAIL;
        }
    };

    PushSource() : CBaseFilter(L"PushSource", nullptr, kSourceClsid), m_out(this) { ++g_liveFilters; }
    ~PushSource() override { --g_liveFilters; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_out : nullptr; }

    // Delivers `count` samples of `bytes` bytes each, then the end of the stream.
    HRESULT Push(int count, long bytes)
    {
        // The graph has to be running, since a buffer can be had only while the allocator is
        // committed, and `bytes` must not exceed the buffer size. The sample pointer lives for one
        // round, so its reference is dropped before the next buffer is requested. A failure
        // returns at once, without an end of stream.
        for (int i = 0; i < count; ++i) {
            ComPtr<IMediaSample> sample;
            HRESULT hr = m_out.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
            if (FAILED(hr))
                return hr;
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            std::memset(data, i, static_cast<size_t>(bytes));
            sample->SetActualDataLength(bytes);
            // Times count in units of 100 ns, so each sample lasts 1 ms and starts where the one
            // before it stopped: sample 2 runs from 20000 to 30000.
            REFERENCE_TIME start = i * 10000LL, stop = start + 10000LL;
            sample->SetTime(&start, &stop);
            hr = m_out.Deliver(sample.Get());
            if (FAILED(hr))
                return hr;
        }
        // With a count of 0 this is all that is sent, and the graph can still complete.
        return m_out.DeliverEndOfStream();
    }

    OutputPin m_out;
};

// A sink that takes the test major type with the subtypes it is told, or PCM audio, counts the
// samples and bytes it receives and reports the end of the stream to the graph.
class CountingSink : public CBaseFilter {
public:
    class InputPin : public CBaseInputPin {
    public:
        InputPin(CountingSink* sink) : CBaseInputPin(L"In", sink), m_pSink(sink) {}
        HRESULT CheckMediaType(const CMediaType& type) override
        {
            // Audio is decided here alone and never reaches the subtype list, so a sink built with
            // an empty list and acceptPcm takes PCM and nothing else.
            if (IsEqualGUID(type.majortype, MEDIATYPE_Audio))
                return m_pSink->m_bAcceptPcm && IsEqualGUID(type.subtype, MEDIASUBTYPE_PCM) ? S_OK : S_FALSE;
            if (!IsEqualGUID(type.majortype, kTestMajor))
                return S_FALSE;
            for (const GUID& accepted : m_pSink->m_vAccepted) {
                if (IsEqualGUID(type.subtype, accepted))
                    return S_OK;
            }
            return S_FALSE;
        }
        HRESULT ProcessSample(IMediaSample* sample) override
        {
            // Runs on whichever thread delivers: the test's own for PushSource, possibly a
            // streaming thread for other sources. The counters are atomic so that the test can
            // read them from its thread.
            ++m_pSink->m_iSamples;
            m_pSink->m_llBytes += sample->GetActualDataLength();
            return S_OK;
        }
        STDMETHODIMP EndOfStream() override
        {
            HRESULT hr = CBaseInputPin::EndOfStream();
            // WaitForCompletion in RunToCompletion depends on this event. It is sent only when the
            // base class answers exactly S_OK; any other answer, even a success code, is passed
            // back without reporting completion.
            if (hr == S_OK)
                m_pSink->NotifyEvent(EC_COMPLETE, S_OK, 0);
            return hr;
        }

    private:
        CountingSink* m_pSink;
    };

    // The pin is handed `this` while the sink is still being built and merely stores the pointer.
    // As m_in is declared last, the list, the flag and the counters it reads already exist by
    // then.
    explicit CountingSink(std::vector<GUID> accepted, bool acceptPcm = false)
        : CBaseFilter(L"CountingSink", nullptr, kSinkClsid), m_vAccepted(std::move(accepted)),
          m_bAcceptPcm(acceptPcm), m_in(this)
    {
        ++g_liveFilters;
    }
    ~CountingSink() override { --g_liveFilters; }
    // The filter graph holds back its own EC_COMPLETE until the renderers have reported theirs,
    // and this flag marks the sink as one of them.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_in : nullptr; }

    std::vector<GUID> m_vAccepted;
    bool m_bAcceptPcm;
    std::atomic<int> m_iSamples{0};
    std::atomic<long long> m_llBytes{0};
    InputPin m_in;
};

// ComPtr adds a reference of its own, so this suits a new object whose count starts at zero; the
// last release then destroys it. For a pointer that already carries a reference to be taken over,
// it would leak one.
template <class T>
ComPtr<T> Hold(T* object)
{
    return ComPtr<T>(object);
}

class FilterKit : public ::testing::Test {
protected:
    // S_FALSE, meaning that COM was already initialized on this thread, passes as well and also
    // needs the matching CoUninitialize.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override
    {
        CoUninitialize();
        // The locals of the test body are gone by now, so a count above zero means a reference was
        // leaked by the test, the kit or the graph.
        EXPECT_EQ(0, g_liveFilters.load()) << "a kit filter outlived its last reference";
    }

    ComPtr<IGraphBuilder> NewGraph()
    {
        ComPtr<IGraphBuilder> graph;
        // EXPECT instead of ASSERT, because a fatal assertion can only be used in a function
        // returning void. On failure the returned pointer is empty, so callers have to check it.
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(graph.GetAddressOf())));
        if (graph) {
            // Unclocked: the samples are taken as fast as they come.
            ComPtr<IMediaFilter> mediaFilter;
            graph.As(&mediaFilter);
            mediaFilter->SetSyncSource(nullptr);
        }
        return graph;
    }

    // Runs the graph, calls `feed` on the calling thread, waits for the end and stops the graph
    // again. Pass an empty `feed` when a filter in the graph produces the data itself. Something
    // has to send an end of stream, or the wait gives up after 10 seconds and the test fails.
    static long RunToCompletion(IGraphBuilder* graph, const std::function<void()>& feed)
    {
        ComPtr<IMediaControl> control;
        ComPtr<IMediaEvent> events;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control.GetAddressOf()));
        graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events.GetAddressOf()));
        EXPECT_TRUE(SUCCEEDED(control->Run()));
        // Renderers finish their transition with the first sample: feed before asking.
        if (feed)
            feed();
        OAFilterState state = State_Stopped;
        // Waits up to 5 seconds for a transition still under way. Asked before the feeding, it
        // would use up that time, as a renderer without a sample has not finished pausing.
        control->GetState(5000, &state);
        EXPECT_EQ(State_Running, state);
        long code = 0;
        HRESULT hr = events->WaitForCompletion(10000, &code);
        EXPECT_EQ(S_OK, hr);
        EXPECT_TRUE(SUCCEEDED(control->Stop()));
        // Holds the event code that ended the run, EC_COMPLETE for a normal end; it stays 0 if the
        // wait timed out without setting it.
        return code;
    }
};

ComPtr<IPin> FindPin(IBaseFilter* filter, const wchar_t* id)
{
    ComPtr<IPin> pin;
    filter->FindPin(id, &pin);
    return pin;
}

}  // namespace

TEST_F(FilterKit, KitFiltersAgreeOnATypeConnectAndStreamThroughTheGraph)
{
    auto graph = NewGraph();
    ASSERT_TRUE(graph);
    auto source = Hold<IBaseFilter>(new PushSource);
    // The sink takes only subtype B: the agreement must go past the source's first type.
    auto* sinkObject = new CountingSink({kSubtypeB});
    // The raw pointer stays usable for reading the counters as long as this reference, or the
    // graph's, keeps the sink alive.
    auto sink = Hold<IBaseFilter>(sinkObject);
    ASSERT_EQ(S_OK, graph->AddFilter(source.Get(), L"Source"));
    ASSERT_EQ(S_OK, graph->AddFilter(sink.Get(), L"Sink"));

    auto out = FindPin(source.Get(), L"Out");
    auto in = FindPin(sink.Get(), L"In");
    ASSERT_TRUE(out && in);
    // ConnectDirect puts no other filter in between, so the two kit pins have to agree by
    // themselves. A null type leaves the choice to them.
    ASSERT_EQ(S_OK, graph->ConnectDirect(out.Get(), in.Get(), nullptr));

    AM_MEDIA_TYPE agreed{};
    ASSERT_EQ(S_OK, in->ConnectionMediaType(&agreed));
    EXPECT_TRUE(IsEqualGUID(kSubtypeB, agreed.subtype));
    // ConnectionMediaType fills in a copy whose format block, if there is one, belongs to the
    // caller.
    FreeMediaType(agreed);
    ComPtr<IPin> peer;
    ASSERT_EQ(S_OK, out->ConnectedTo(&peer));
    EXPECT_EQ(in.Get(), peer.Get());

    FILTER_INFO info{};
    ASSERT_EQ(S_OK, sink->QueryFilterInfo(&info));
    EXPECT_STREQ(L"Sink", info.achName);
    EXPECT_NE(nullptr, info.pGraph);
    // QueryFilterInfo hands out the graph with a reference added; without this release the graph
    // would never be destroyed.
    if (info.pGraph)
        info.pGraph->Release();

    auto* pushSource = static_cast<PushSource*>(source.Get());
    long code = RunToCompletion(graph.Get(), [&] { EXPECT_EQ(S_OK, pushSource->Push(5, 100)); });
    EXPECT_EQ(EC_COMPLETE, code);
    EXPECT_EQ(5, sinkObject->m_iSamples.load());
    // 5 samples of 100 bytes each. The sum follows the actual data length set in Push; counting
    // whole buffers would give at least 5 * 1024.
    EXPECT_EQ(500, sinkObject->m_llBytes.load());

    // Stopped again, the allocator is decommitted.
    ComPtr<IMediaSample> sample;
    EXPECT_EQ(VFW_E_NOT_COMMITTED, pushSource->m_out.GetDeliveryBuffer(&sample, nullptr, nullptr, 0));

    EXPECT_EQ(S_OK, graph->RemoveFilter(sink.Get()));
    // Removing one filter has to break the connection at both ends, so the source's pin is looked
    // at although the sink was removed.
    EXPECT_FALSE(pushSource->m_out.IsConnected());
}

TEST_F(FilterKit, ConnectionsAreRefusedWithTheDirectShowCodes)
{
    // No graph takes part here: the pins are connected directly, so the codes come from the kit
    // and not from a graph's attempts to find another way.
    auto source = Hold<IBaseFilter>(new PushSource);
    auto otherSource = Hold<IBaseFilter>(new PushSource);
    auto pickySink = Hold<IBaseFilter>(new CountingSink({kSubtypeC}));
    auto sink = Hold<IBaseFilter>(new CountingSink({kSubtypeA, kSubtypeB}));
    auto out = FindPin(source.Get(), L"Out");
    auto otherOut = FindPin(otherSource.Get(), L"Out");
    auto pickyIn = FindPin(pickySink.Get(), L"In");
    auto in = FindPin(sink.Get(), L"In");

    CMediaType typeC = TestType(kSubtypeC);
    CMediaType typeB = TestType(kSubtypeB);
    CMediaType audio;
    // Only the major type is set, which leaves the type partial. It therefore narrows the search
    // instead of being proposed itself, and the expected code differs from that of the complete
    // typeC.
    audio.SetType(MEDIATYPE_Audio);

    struct Case {
        const char* what;
        IPin* from;
        IPin* to;
        const AM_MEDIA_TYPE* type;
        HRESULT expected;
    };
    const Case cases[] = {
        {"no type in common", out.Get(), pickyIn.Get(), nullptr, VFW_E_NO_ACCEPTABLE_TYPES},
        {"a full type the source does not offer", out.Get(), in.Get(), &typeC, VFW_E_TYPE_NOT_ACCEPTED},
        {"a partial type that fits none", out.Get(), in.Get(), &audio, VFW_E_NO_ACCEPTABLE_TYPES},
        {"output to output", out.Get(), otherOut.Get(), nullptr, VFW_E_INVALID_DIRECTION},
        {"no peer", out.Get(), nullptr, nullptr, E_POINTER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.from->Connect(c.to, c.type)) << c.what;
        ComPtr<IPin> peer;
        // Each refusal must leave the output pin unconnected and the returned peer null; otherwise
        // the next case would meet VFW_E_ALREADY_CONNECTED instead of its own code.
        EXPECT_EQ(VFW_E_NOT_CONNECTED, out->ConnectedTo(&peer)) << c.what;
        EXPECT_EQ(nullptr, peer.Get()) << c.what;
    }

    ASSERT_EQ(S_OK, out->Connect(in.Get(), &typeB));
    // The picky sink would refuse every offered type anyway, so this code also shows that an
    // existing connection is checked before any types are.
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, out->Connect(pickyIn.Get(), nullptr));
    // The same rule from the receiving side: typeB would be acceptable, but the input pin already
    // has a peer.
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, in->ReceiveConnection(otherOut.Get(), &typeB));

    // A running filter keeps its connections.
    ASSERT_EQ(S_OK, sink->Run(0));
    // The refusal must leave the connection intact, which the S_OK from the same call after Stop
    // confirms.
    EXPECT_EQ(VFW_E_NOT_STOPPED, in->Disconnect());
    ASSERT_EQ(S_OK, sink->Stop());
    EXPECT_EQ(S_OK, in->Disconnect());
    // Disconnect works on one end only, so both pins need their own call. A second call on the
    // same pin finds nothing to do and answers S_FALSE.
    EXPECT_EQ(S_OK, out->Disconnect());
    EXPECT_EQ(S_FALSE, out->Disconnect());
}

TEST_F(FilterKit, EnumeratorsWalkSkipAndCloneAndKeepTheFilterAlive)
{
    auto source = Hold<IBaseFilter>(new PushSource);
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, source->EnumPins(&pins));
    IPin* fetchedPins[2] = {};
    ULONG fetched = 0;
    // Asking for 2 pins where there is 1 gives S_FALSE but still hands that one over, so `fetched`
    // tells how many entries are valid and have to be released.
    EXPECT_EQ(S_FALSE, pins->Next(2, fetchedPins, &fetched));
    ASSERT_EQ(1u, fetched);
    // Adopted without another reference (mingw's ComPtr::Attach adds one).
    ComPtr<IPin> pin;
    *pin.GetAddressOf() = fetchedPins[0];
    // The single pin was already fetched, so nothing is left to skip; after Reset the same call
    // succeeds.
    EXPECT_EQ(S_FALSE, pins->Skip(1));
    EXPECT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Skip(1));

    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, pin->EnumMediaTypes(&types));
    AM_MEDIA_TYPE* first = nullptr;
    ASSERT_EQ(S_OK, types->Next(1, &first, nullptr));
    EXPECT_TRUE(IsEqualGUID(kSubtypeA, first->subtype));
    DeleteMediaType(first);
    ComPtr<IEnumMediaTypes> clone;
    // The clone starts at the original's position, behind subtype A, and so returns B alone.
    // Reading it does not move the original, which still has one type left when it is told to skip
    // 2.
    ASSERT_EQ(S_OK, types->Clone(&clone));
    AM_MEDIA_TYPE* rest[3] = {};
    EXPECT_EQ(S_FALSE, clone->Next(3, rest, &fetched));
    ASSERT_EQ(1u, fetched);
    EXPECT_TRUE(IsEqualGUID(kSubtypeB, rest[0]->subtype));
    DeleteMediaType(rest[0]);
    EXPECT_EQ(S_FALSE, types->Skip(2));
    // COM lets the count pointer be null only when a single item is requested; with 2 the caller
    // could not tell how many arrived.
    EXPECT_EQ(E_POINTER, types->Next(2, rest, nullptr));

    PIN_INFO info{};
    ASSERT_EQ(S_OK, pin->QueryPinInfo(&info));
    EXPECT_EQ(PINDIR_OUTPUT, info.dir);
    EXPECT_STREQ(L"Out", info.achName);
    EXPECT_EQ(source.Get(), info.pFilter);
    // QueryPinInfo adds a reference to the filter. Kept, it would hold the live count at 1 in the
    // last check of this test.
    info.pFilter->Release();

    // The pin and the enumerators hold the filter.
    source.Reset();
    pins.Reset();
    // The test's own reference is gone, yet the pin and both type enumerators remain.
    // QueryDirection then proves that the pin can still be used.
    EXPECT_EQ(1, g_liveFilters.load());
    PIN_DIRECTION direction = PINDIR_INPUT;
    EXPECT_EQ(S_OK, pin->QueryDirection(&direction));
    EXPECT_EQ(PINDIR_OUTPUT, direction);
    pin.Reset();
    types.Reset();
    // Now the clone is the last holder, which shows that a cloned enumerator takes its own
    // reference and does not lean on the original's.
    EXPECT_EQ(1, g_liveFilters.load());
    clone.Reset();
    EXPECT_EQ(0, g_liveFilters.load());
}

TEST_F(FilterKit, KitSourceFeedsWineNullRenderer)
{
    auto graph = NewGraph();
    ASSERT_TRUE(graph);
    auto source = Hold<IBaseFilter>(new PushSource);
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(renderer.GetAddressOf())));
    ASSERT_EQ(S_OK, graph->AddFilter(source.Get(), L"Source"));
    ASSERT_EQ(S_OK, graph->AddFilter(renderer.Get(), L"Null Renderer"));

    ComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, renderer->EnumPins(&pins));
    ComPtr<IPin> rendererIn;
    // The first pin is taken by position, so the test does not depend on how the renderer names
    // it. A null count is allowed, as one pin is requested.
    ASSERT_EQ(S_OK, pins->Next(1, &rendererIn, nullptr));
    ASSERT_EQ(S_OK, graph->ConnectDirect(FindPin(source.Get(), L"Out").Get(), rendererIn.Get(), nullptr));

    auto* pushSource = static_cast<PushSource*>(source.Get());
    // Samples of kBufferSize fill the smallest buffer that DecideBufferSize accepts to its last
    // byte.
    long code = RunToCompletion(graph.Get(), [&] { EXPECT_EQ(S_OK, pushSource->Push(3, kBufferSize)); });
    EXPECT_EQ(EC_COMPLETE, code);
    graph->RemoveFilter(source.Get());
}

TEST_F(FilterKit, KitSinkTakesPcmFromWineWaveParser)
{
    // A generated PCM WAVE file: 8000 Hz, mono, 16 bit, 0.5 s.
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"zuvo_filterkit.wav";
    const unsigned dataBytes = 8000;
    {
        FILE* file = _wfopen(path.c_str(), L"wb");
        ASSERT_NE(nullptr, file);
        auto put32 = [&](unsigned v) { fwrite(&v, 4, 1, file); };
        auto put16 = [&](unsigned short v) { fwrite(&v, 2, 1, file); };
        fwrite("RIFF", 1, 4, file);
        // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format
        // chunk and 8 for the data header make 36, plus 8000 of data gives 8036.
        put32(36 + dataBytes);
        fwrite("WAVEfmt ", 1, 8, file);
        // The format chunk holds 16 bytes: format 1 for PCM, 1 channel, 8000 samples per second,
        // 16000 bytes per second (8000 * 2), 2 bytes per frame and 16 bits per sample. These
        // values depend on each other and have to be changed together.
        put32(16);
        put16(1);
        put16(1);
        put32(8000);
        put32(16000);
        put16(2);
        put16(16);
        fwrite("data", 1, 4, file);
        put32(dataBytes);
        std::vector<short> samples(dataBytes / 2);
        // A sawtooth of 40 samples rising from -16000 to 15200, or 200 Hz at this rate. The index
        // is unsigned, so the lower half wraps around before the cast to short brings back the
        // negative value.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>((i % 40) * 800 - 16000);
        fwrite(samples.data(), 2, samples.size(), file);
        // Closing flushes the buffered data, so the reader finds the complete file when it loads
        // it.
        fclose(file);
    }

    {
        // The inner scope releases the graph and all filters at its end, so the reader no longer
        // holds the file open when it is deleted below.
        auto graph = NewGraph();
        ASSERT_TRUE(graph);
        ComPtr<IBaseFilter> reader, parser;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(reader.GetAddressOf())));
        ASSERT_EQ(S_OK, CoCreateInstance(kWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(parser.GetAddressOf())));
        ComPtr<IFileSourceFilter> fileSource;
        ASSERT_EQ(S_OK, reader.As(&fileSource));
        ASSERT_EQ(S_OK, fileSource->Load(path.c_str(), nullptr));
        auto* sinkObject = new CountingSink({}, true);
        auto sink = Hold<IBaseFilter>(sinkObject);
        ASSERT_EQ(S_OK, graph->AddFilter(reader.Get(), L"Reader"));
        ASSERT_EQ(S_OK, graph->AddFilter(parser.Get(), L"Parser"));
        ASSERT_EQ(S_OK, graph->AddFilter(sink.Get(), L"Sink"));

        auto firstPin = [](IBaseFilter* filter, PIN_DIRECTION wanted) {
            ComPtr<IEnumPins> pins;
            filter->EnumPins(&pins);
            ComPtr<IPin> pin;
            // ReleaseAndGetAddressOf drops the pin of the previous round before the next one is
            // written into the same pointer. If no pin has the wanted direction, the result is
            // empty and the connection that uses it fails.
            while (pins && pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
                PIN_DIRECTION direction;
                pin->QueryDirection(&direction);
                if (direction == wanted)
                    return pin;
            }
            return ComPtr<IPin>();
        };
        ASSERT_EQ(S_OK, graph->ConnectDirect(firstPin(reader.Get(), PINDIR_OUTPUT).Get(),
                                             firstPin(parser.Get(), PINDIR_INPUT).Get(), nullptr));
        // Unlike ConnectDirect, Connect allows the graph to insert filters between the two pins.
        // The parser's output exists only once its input is connected, so this has to come second.
        ASSERT_EQ(S_OK, graph->Connect(firstPin(parser.Get(), PINDIR_OUTPUT).Get(), FindPin(sink.Get(), L"In").Get()));

        // Nothing is fed: the parser reads from the file by itself and sends the end of stream
        // when the data runs out.
        long code = RunToCompletion(graph.Get(), nullptr);
        EXPECT_EQ(EC_COMPLETE, code);
        EXPECT_GT(sinkObject->m_iSamples.load(), 0);
        // Exactly the 8000 bytes of the data chunk have to arrive: more would mean header bytes
        // passed on as sound, fewer a lost tail. The number of samples is left open, as the parser
        // chooses how to divide the data.
        EXPECT_EQ(dataBytes, sinkObject->m_llBytes.load());
    }
    DeleteFileW(path.c_str());
}
