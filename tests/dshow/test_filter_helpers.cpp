// Filter creation (COM, the component loader, wrapped DMOs), the naming rule of new filters,
// finding sources and splitters in real graphs, the filter list and the small utilities.
#include <gtest/gtest.h>

#include <windows.h>
#include <dmo.h>
#include <uuids.h>

#include <cstdint>
#include <cwchar>
#include <memory>
#include <thread>
#include <vector>

#include "ComScope.h"
#include "GraphTestFilters.h"
#include "GraphTestModule.h"
#include "MediaFiles.h"
#include "com/ZUVOMCLManager.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCFilterHelpers.h"
#include "dshow/ZUVODSBCFilterList.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "dshow/ZUVODSBCUtils.h"

using graphtest::ComPtr;
using graphtest::Input;
using graphtest::MakeType;
using graphtest::Output;

namespace {

// Runs the filter helpers against real graphs and checks the result codes, what the graph contains
// afterwards and which references remain. The fixture registers a test module with the component
// loader once for the suite, then gives each test a new graph. TearDown drops that graph before it
// counts the surviving test filters, because a graph holds references to its filters. Filters made
// in this executable appear in that count, while those from the module or from Wine do not. The
// utility tests at the end do without the fixture.
const wchar_t kShortNameModuleRow[] = L"Graph test module";
// A CLSID nobody registers.
const CLSID kUnknownClsid = {0x5d0b40c4, 0x2a57, 0x4a86, {0x9d, 0x6a, 0x44, 0xb7, 0xc0, 0xe0, 0xa0, 0xff}};
// Wine's audio resampler DMO. {F447B69E-1884-4A7E-8055-346F74D6EDB3}
const CLSID kResamplerDmo = {0xf447b69e, 0x1884, 0x4a7e, {0x80, 0x55, 0x34, 0x6f, 0x74, 0xd6, 0xed, 0xb3}};
// DMOCATEGORY_AUDIO_EFFECT {F3602B3F-0592-48DF-A4CD-674721E7EBEB}
const GUID kAudioEffectCategory = {0xf3602b3f, 0x0592, 0x48df, {0xa4, 0xcd, 0x67, 0x47, 0x21, 0xe7, 0xeb, 0xeb}};

class FilterHelpers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The test module sits in the test executable's folder, one of the loader's search paths.
        CZUVOMCLManager& loader = CZUVOMCLManager::Instance();
        // All three rows name the same module file and differ in CLSID and row name. The row name
        // matters: it is the fallback name checked in the naming test.
        loader.AddModule(&graphtest::kShortNameClsid, graphtest::kTestModuleFile, nullptr, nullptr, kShortNameModuleRow);
        loader.AddModule(&graphtest::kOwnNameClsid, graphtest::kTestModuleFile, nullptr, nullptr, L"Own name row");
        loader.AddModule(&graphtest::kRefusingClsid, graphtest::kTestModuleFile, nullptr, nullptr, L"Refusing row");
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_com.Ok());
        HRESULT hr = E_FAIL;
        m_graph = std::make_unique<CFennorGraph>(L"Helpers", &hr);
        ASSERT_EQ(S_OK, hr);
        // A borrowed pointer without a reference of its own, valid only as long as m_graph lives.
        m_manager = *m_graph->GetFilterGraph2();
    }
    void TearDown() override
    {
        // The graph has to go first; filters still in it would otherwise be counted as leaks.
        m_graph.reset();
        EXPECT_EQ(0, graphtest::LiveTestFilters().load()) << "a test filter was not released";
    }

    // Declared first and so destroyed last, which keeps COM initialised while the graph member is
    // torn down.
    ComScope m_com{COINIT_MULTITHREADED};
    std::unique_ptr<CFennorGraph> m_graph;
    IFilterGraph2* m_manager = nullptr;
};

std::wstring AddressName(IBaseFilter* filter)
{
    wchar_t text[40] = {};
    // The cast keeps the low 32 bits, since unsigned long has 32 bits on Windows: the address
    // 0x12345ABCD becomes F-2345ABCD. Low addresses are padded with zeros to eight digits.
    std::swprintf(text, 40, L"F-%08lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(filter)));
    return text;
}

ComPtr<IBaseFilter> KitSource(const wchar_t* name)
{
    return graphtest::TestFilter::Make(name, {Output({MakeType(MEDIATYPE_Stream, MEDIASUBTYPE_None)})});
}

}  // namespace

TEST_F(FilterHelpers, NewFiltersAreNamedByTheFixedRule)
{
    ComPtr<IBaseFilter> own;
    // A null name leaves the choice to the helper. The cases below show its order: the filter's
    // own name, then the name of its loader row, then one built from its address.
    ASSERT_EQ(S_OK, CreateFilterAndAddToGraph(&m_manager, &graphtest::kOwnNameClsid, nullptr, own.GetAddressOf()));
    EXPECT_EQ(graphtest::kOwnFilterName, graphtest::FilterName(own.Get()));

    ComPtr<IBaseFilter> explicitName;
    ASSERT_EQ(S_OK, CreateFilterAndAddToGraph(&m_manager, &graphtest::kOwnNameClsid, L"Explicit",
                                              explicitName.GetAddressOf()));
    EXPECT_EQ(L"Explicit", graphtest::FilterName(explicitName.Get()));

    ComPtr<IBaseFilter> shortName;
    // Comes from the same module as the filters above, yet ends up with the row's name instead of
    // one of its own.
    ASSERT_EQ(S_OK, CreateFilterAndAddToGraph(&m_manager, &graphtest::kShortNameClsid, nullptr, shortName.GetAddressOf()));
    EXPECT_EQ(kShortNameModuleRow, graphtest::FilterName(shortName.Get()));

    // Wine's filters report no name before they join, and have no module row.
    ComPtr<IBaseFilter> address;
    ASSERT_EQ(S_OK, CreateFilterAndAddToGraph(&m_manager, &graphtest::kNullRenderer, nullptr, address.GetAddressOf()));
    EXPECT_EQ(AddressName(address.Get()), graphtest::FilterName(address.Get()));

    // An empty name lets the graph make one up.
    ComPtr<IBaseFilter> unnamed;
    ASSERT_EQ(S_OK, CreateFilterAndAddToGraph(&m_manager, &graphtest::kNullRenderer, L"", unnamed.GetAddressOf()));
    EXPECT_FALSE(graphtest::FilterName(unnamed.Get()).empty());
    // Each of the five successful calls has added one filter, and none replaced another.
    EXPECT_EQ(5, graphtest::CountFilters(m_manager));

    IFilterGraph2* noGraph = nullptr;
    ComPtr<IBaseFilter> none;
    EXPECT_EQ(E_POINTER, CreateFilterAndAddToGraph(&noGraph, &graphtest::kNullRenderer, nullptr, none.GetAddressOf()));
    EXPECT_TRUE(FAILED(CreateFilterAndAddToGraph(&m_manager, &kUnknownClsid, nullptr, none.GetAddressOf())));
    // When creation itself fails the caller gets null, unlike the case in the next test.
    EXPECT_EQ(nullptr, none.Get());
}

TEST_F(FilterHelpers, AFilterThatCannotBeAddedStaysWithTheCaller)
{
    ComPtr<IBaseFilter> refused;
    // Creation succeeds and only joining fails, so the error comes with a valid filter that the
    // caller has to release.
    EXPECT_EQ(E_FAIL, CreateFilterAndAddToGraph(&m_manager, &graphtest::kRefusingClsid, L"Refused", refused.GetAddressOf()));
    ASSERT_TRUE(refused);
    // The filter still has its own name, as the requested one is given by joining a graph.
    EXPECT_EQ(L"Refusing filter", graphtest::FilterName(refused.Get()));
    EXPECT_EQ(0, graphtest::CountFilters(m_manager));
}

TEST_F(FilterHelpers, CreationHelpersReleaseWhatTheOutParameterHeld)
{
    ComPtr<IBaseFilter> held = graphtest::TestFilter::Make(L"Held", {});
    // Detach moves the only reference into the raw pointer. If the helper overwrote it without a
    // release, the live count would stay at 1.
    IBaseFilter* filter = held.Detach();
    ASSERT_EQ(1, graphtest::LiveTestFilters().load());
    ASSERT_EQ(S_OK, CoCreateFilter(&filter, &graphtest::kNullRenderer));
    EXPECT_EQ(0, graphtest::LiveTestFilters().load());
    ASSERT_NE(nullptr, filter);
    // A raw pointer has no holder to clean up after it, so each filter received here is released
    // by hand.
    filter->Release();

    filter = graphtest::TestFilter::Make(L"Held", {}).Detach();
    // The old filter must be released on failure too, and the pointer left null rather than
    // dangling.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateFilter(&filter, &kUnknownClsid));
    EXPECT_EQ(nullptr, filter);
    EXPECT_EQ(0, graphtest::LiveTestFilters().load());

    filter = graphtest::TestFilter::Make(L"Held", {}).Detach();
    ASSERT_EQ(S_OK, CreateFilterWithLoader(&filter, &graphtest::kOwnNameClsid));
    ASSERT_NE(nullptr, filter);
    EXPECT_EQ(0, graphtest::LiveTestFilters().load());  // the module's filters count in the module
    filter->Release();
    // After the manual Release the pointer is stale. The next call releases whatever it is handed,
    // so it must be null by then.
    filter = nullptr;
    EXPECT_EQ(E_INVALIDARG, CreateFilterWithLoader(&filter, &GUID_NULL));

    filter = graphtest::TestFilter::Make(L"Held", {}).Detach();
    EXPECT_TRUE(FAILED(CreateDMOWrapperFilter(&filter, &kUnknownClsid, &kAudioEffectCategory)));
    EXPECT_EQ(nullptr, filter);
    EXPECT_EQ(0, graphtest::LiveTestFilters().load());
    EXPECT_EQ(E_POINTER, CreateDMOWrapperFilter(&filter, nullptr, &kAudioEffectCategory));
}

TEST_F(FilterHelpers, ADMOIsWrappedIntoAFilter)
{
    ComPtr<IBaseFilter> wrapper;
    HRESULT hr = CreateDMOWrapperFilter(wrapper.GetAddressOf(), &kResamplerDmo, &kAudioEffectCategory);
    // Only a class that is not registered skips the test; any other error reaches the ASSERT below
    // and fails it.
    if (hr == REGDB_E_CLASSNOTREG)
        GTEST_SKIP() << "no resampler DMO in this Wine";
    ASSERT_EQ(S_OK, hr);
    ASSERT_TRUE(wrapper);
    int inputs = 0;
    int outputs = 0;
    // An audio resampler has one input and one output stream, and the wrapper shows each of them
    // as a pin.
    ASSERT_EQ(S_OK, CountPins(wrapper.Get(), &inputs, &outputs));
    EXPECT_EQ(1, inputs);
    EXPECT_EQ(1, outputs);
}

TEST_F(FilterHelpers, FiltersKnowWhichGraphTheyAreIn)
{
    HRESULT hr = E_FAIL;
    CFennorGraph other(L"Other", &hr);
    ASSERT_EQ(S_OK, hr);
    ComPtr<IBaseFilter> here = graphtest::TestFilter::Make(L"Here", {});
    ComPtr<IBaseFilter> there = graphtest::TestFilter::Make(L"There", {});
    ComPtr<IBaseFilter> nowhere = graphtest::TestFilter::Make(L"Nowhere", {});
    ASSERT_EQ(S_OK, m_graph->AddFilter(here.GetAddressOf(), nullptr));
    ASSERT_EQ(S_OK, other.AddFilter(there.GetAddressOf(), nullptr));

    // Three separate answers, so a caller can tell a filter that sits in a foreign graph from one
    // that is in none.
    EXPECT_EQ(ZUVO_FILTER_IN_GRAPH, IsFilterInGraph(m_manager, here.Get()));
    EXPECT_EQ(ZUVO_FILTER_IN_OTHER_GRAPH, IsFilterInGraph(m_manager, there.Get()));
    EXPECT_EQ(ZUVO_FILTER_IN_NO_GRAPH, IsFilterInGraph(m_manager, nowhere.Get()));
    // The same graph reached through another of its interfaces.
    ComPtr<IFilterGraph> plain;
    // Interface pointers of one object may differ in value, so comparing the raw pointers would
    // not do; the helper has to recognise the same object.
    ASSERT_EQ(S_OK, (*m_graph->GetMediaControl())->QueryInterface(IID_IFilterGraph, reinterpret_cast<void**>(plain.GetAddressOf())));
    EXPECT_EQ(ZUVO_FILTER_IN_GRAPH, IsFilterInGraph(plain.Get(), here.Get()));
    EXPECT_EQ(E_POINTER, IsFilterInGraph(nullptr, here.Get()));
    EXPECT_EQ(E_POINTER, IsFilterInGraph(m_manager, nullptr));
}

TEST_F(FilterHelpers, SourcesAndSplittersAreFoundInAFileGraph)
{
    auto file = mediafiles::WriteAvi();
    ComPtr<IBaseFilter> reader = graphtest::LoadedFileSource(file->Path());
    ASSERT_TRUE(reader);
    ASSERT_EQ(S_OK, m_graph->AddFilter(reader.GetAddressOf(), L"Reader"));
    ComPtr<IBaseFilter> renderer;
    // The renderer is there as a filter that must not be taken for a source: index 1 below finds
    // nothing.
    ASSERT_EQ(S_OK, m_graph->CreateAndAddFilter(renderer.GetAddressOf(), graphtest::kNullRenderer, L"Renderer"));

    ComPtr<IBaseFilter> found;
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, FindSourceFilter(m_manager, found.GetAddressOf(), 0, &clsid));
    EXPECT_EQ(reader.Get(), found.Get());
    EXPECT_TRUE(IsEqualCLSID(CLSID_AsyncReader, clsid));
    // GetAddressOf does not release what the holder has, so it is emptied before being used again.
    found.Reset();
    EXPECT_EQ(S_FALSE, FindSourceFilter(m_manager, found.GetAddressOf(), 1, nullptr));
    EXPECT_EQ(nullptr, found.Get());
    // With neither a filter nor a CLSID to fill in there is nothing to return, hence E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, FindSourceFilter(m_manager, nullptr, 0, nullptr));
    EXPECT_EQ(E_POINTER, FindSourceFilter(nullptr, found.GetAddressOf(), 0, nullptr));

    // The reader's output is not connected yet: no splitter.
    EXPECT_EQ(S_FALSE, FindSplitter(m_manager, found.GetAddressOf(), 0, &clsid));
    EXPECT_EQ(nullptr, found.Get());

    ComPtr<IBaseFilter> splitter;
    ASSERT_EQ(S_OK, m_graph->CreateAndAddFilter(splitter.GetAddressOf(), CLSID_AviSplitter, L"Splitter"));
    ComPtr<IPin> out;
    ComPtr<IPin> in;
    ASSERT_EQ(S_OK, GetOutputPin(reader.Get(), 0, out.GetAddressOf()));
    ASSERT_EQ(S_OK, GetInputPin(splitter.Get(), 0, in.GetAddressOf()));
    // The connection is what makes the difference: the same search that gave S_FALSE above now
    // finds the filter behind the reader's output.
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(out.Get(), in.Get(), nullptr));
    ASSERT_EQ(S_OK, FindSplitter(m_manager, found.GetAddressOf(), 0, &clsid));
    EXPECT_EQ(splitter.Get(), found.Get());
    EXPECT_TRUE(IsEqualCLSID(CLSID_AviSplitter, clsid));
    found.Reset();
    clsid = GUID_NULL;
    // The filter pointer may be null when a CLSID is wanted. The CLSID was reset first, so the
    // value checked comes from this call.
    ASSERT_EQ(S_OK, FindSplitter(m_manager, nullptr, 0, &clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_AviSplitter, clsid));
}

TEST_F(FilterHelpers, ASourceWithoutAByteStreamIsItsOwnSplitter)
{
    ComPtr<IBaseFilter> source = KitSource(L"Demultiplexing source");
    ASSERT_EQ(S_OK, m_graph->AddFilter(source.GetAddressOf(), nullptr));
    ComPtr<IBaseFilter> sink = graphtest::TestFilter::Make(L"Sink", {Input()});
    ASSERT_EQ(S_OK, m_graph->AddFilter(sink.GetAddressOf(), nullptr));

    ComPtr<IBaseFilter> splitter;
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, FindSplitter(m_manager, splitter.GetAddressOf(), 0, &clsid));
    // Source and splitter are the same object here, although the sink was never connected to it.
    EXPECT_EQ(source.Get(), splitter.Get());
    EXPECT_TRUE(IsEqualCLSID(graphtest::kTestFilterClsid, clsid));
    splitter.Reset();
    // The search has to leave the graph as it found it, with both filters still inside.
    EXPECT_EQ(2, graphtest::CountFilters(m_manager));
    EXPECT_EQ(ZUVO_FILTER_IN_GRAPH, IsFilterInGraph(m_manager, source.Get()));
}

TEST_F(FilterHelpers, TheFilterListRemovesItsFiltersFromTheirGraph)
{
    HRESULT hr = E_FAIL;
    CFennorGraph other(L"Other", &hr);
    ASSERT_EQ(S_OK, hr);
    IFilterGraph2* otherManager = *other.GetFilterGraph2();
    CZUVODSBCFilterList list;
    {
        ComPtr<IBaseFilter> source = KitSource(L"Source");
        ComPtr<IBaseFilter> sink = graphtest::TestFilter::Make(L"Sink", {Input()});
        ComPtr<IBaseFilter> elsewhere = graphtest::TestFilter::Make(L"Elsewhere", {Input()});
        ComPtr<IBaseFilter> unused = graphtest::TestFilter::Make(L"Unused", {Input()});
        ASSERT_EQ(S_OK, m_graph->AddFilter(source.GetAddressOf(), nullptr));
        ASSERT_EQ(S_OK, m_graph->AddFilter(sink.GetAddressOf(), nullptr));
        ASSERT_EQ(S_OK, other.AddFilter(elsewhere.GetAddressOf(), nullptr));
        ASSERT_EQ(S_OK, m_graph->AddFilter(unused.GetAddressOf(), nullptr));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(graphtest::PinAt(source.Get(), 0).Get(), graphtest::PinAt(sink.Get(), 0).Get(),
                                               nullptr));
        // The order fixes the indices used below: 0 source, 1 sink, 2 elsewhere, 3 unused.
        for (IBaseFilter* filter : {source.Get(), sink.Get(), elsewhere.Get(), unused.Get()})
            ASSERT_EQ(S_OK, list.Add(filter));
    }
    EXPECT_EQ(E_POINTER, list.Add(nullptr));
    EXPECT_EQ(4, list.GetCount());

    EXPECT_EQ(S_OK, list.IsInputPinConnected(1, 0));
    // Three failures are kept apart: a pin that exists but is free, a pin that does not exist, and
    // a filter index outside 0 to 3.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, list.IsInputPinConnected(3, 0));
    EXPECT_EQ(E_FAIL, list.IsInputPinConnected(0, 0));  // a source has no input pin
    EXPECT_EQ(E_FAIL, list.IsInputPinConnected(1, 1));
    EXPECT_EQ(E_INVALIDARG, list.IsInputPinConnected(4, 0));
    EXPECT_EQ(E_INVALIDARG, list.IsInputPinConnected(-1, 0));

    EXPECT_EQ(E_INVALIDARG, list.Remove(m_manager, 4));
    EXPECT_EQ(E_INVALIDARG, list.Remove(m_manager, -1));
    EXPECT_EQ(E_POINTER, list.Remove(nullptr, 0));
    // The filter in the other graph is only dropped from the list.
    ASSERT_EQ(S_OK, list.Remove(m_manager, 2));
    EXPECT_EQ(3, list.GetCount());
    EXPECT_EQ(1, graphtest::CountFilters(otherManager));
    // A filter of this graph leaves it.
    ASSERT_EQ(S_OK, list.Remove(m_manager, 2));
    EXPECT_EQ(2, graphtest::CountFilters(m_manager));

    EXPECT_EQ(E_POINTER, list.RemoveAllFromGraph(nullptr));
    // The two left, source and sink, are still connected to each other; both must leave the graph
    // all the same.
    ASSERT_EQ(S_OK, list.RemoveAllFromGraph(m_manager));
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(0, graphtest::CountFilters(m_manager));

    // Clear only lets go of the references.
    {
        ComPtr<IBaseFilter> kept = graphtest::TestFilter::Make(L"Kept", {});
        ASSERT_EQ(S_OK, m_graph->AddFilter(kept.GetAddressOf(), nullptr));
        list.Add(kept.Get());
    }
    EXPECT_EQ(S_OK, list.Clear());
    EXPECT_EQ(0, list.GetCount());
    // The graph keeps its own reference, so the filter stays in it after the list lets go and is
    // freed with the graph in TearDown.
    EXPECT_EQ(1, graphtest::CountFilters(m_manager));
}

TEST_F(FilterHelpers, TheFilterListMayBeSharedBetweenThreads)
{
    CZUVODSBCFilterList list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&list] {
            for (int i = 0; i < 50; ++i) {
                ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(L"Shared", {});
                // The local holder ends with each round, so the list's reference is the one that
                // keeps the filter alive.
                list.Add(filter.Get());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with 50 filters each make 200. An entry lost in a race would lower the count,
    // and a lost reference would show in the number of live filters.
    EXPECT_EQ(200, list.GetCount());
    EXPECT_EQ(200, graphtest::LiveTestFilters().load());
    list.Clear();
    EXPECT_EQ(0, graphtest::LiveTestFilters().load());
}

TEST(DShowUtilities, TheSimpleBufferGrowsOnAlignedMemoryAndKeepsLargerBlocks)
{
    CZUVODSBCSimpleBuffer buffer;
    EXPECT_EQ(nullptr, buffer.GetData());
    ASSERT_EQ(S_OK, buffer.Reserve(100));
    ASSERT_NE(nullptr, buffer.GetData());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.GetData()) % 32);
    EXPECT_EQ(100u, buffer.GetCapacity());
    // A known pattern, checked again after growing, to show that the old contents move to the new
    // block.
    std::memset(buffer.GetData(), 0x7A, 100);

    BYTE* block = buffer.GetData();
    ASSERT_EQ(S_OK, buffer.Reserve(40));
    EXPECT_EQ(block, buffer.GetData());
    // A smaller request keeps the block: the capacity stays 100 instead of 40, and reserving does
    // not count as using.
    EXPECT_EQ(100u, buffer.GetCapacity());
    EXPECT_EQ(0u, buffer.GetUsed());

    ASSERT_EQ(S_OK, buffer.Reserve(10000));
    EXPECT_EQ(10000u, buffer.GetCapacity());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.GetData()) % 32);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(0x7A, buffer.GetData()[i]) << "contents kept on growing";

    buffer.ZeroFill(true);
    // Checked up to the full capacity of 10000, well beyond the 100 bytes written before.
    for (unsigned i = 0; i < buffer.GetCapacity(); ++i)
        ASSERT_EQ(0, buffer.GetData()[i]);
    EXPECT_EQ(S_OK, buffer.Free());
    EXPECT_EQ(nullptr, buffer.GetData());
    EXPECT_EQ(0u, buffer.GetCapacity());
    // Close to the 32-bit limit: adding 32 for alignment would wrap 0xFFFFFFF0 round to 16. The
    // request has to fail instead of returning a tiny block.
    EXPECT_EQ(E_OUTOFMEMORY, buffer.Reserve(0xFFFFFFF0u));
    EXPECT_EQ(nullptr, buffer.GetData());
}

TEST(DShowUtilities, ThePerformanceTimerCountsMilliseconds)
{
    CZUVODSBCPerformanceTimer timer;
    timer.Start();
    EXPECT_EQ(0, timer.GetElapsedMilliseconds());
    Sleep(40);
    const int64_t elapsed = timer.GetElapsedMilliseconds();
    // The lower bound is 5 ms under the sleep to allow for a coarse clock; the wide upper one
    // tolerates a busy machine.
    EXPECT_GE(elapsed, 35);
    EXPECT_LT(elapsed, 5000);
}

TEST(DShowUtilities, TheFilterInfoHolderReleasesTheGraphOnce)
{
    ComScope com(COINIT_MULTITHREADED);
    HRESULT hr = E_FAIL;
    CFennorGraph graph(L"Info", &hr);
    ASSERT_EQ(S_OK, hr);
    ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(L"Named", {});
    ASSERT_EQ(S_OK, graph.AddFilter(filter.GetAddressOf(), L"In the graph"));
    IFilterGraph2* manager = *graph.GetFilterGraph2();
    manager->AddRef();
    // Release returns the count that remains, so this pair reads the graph's reference count
    // without changing it.
    const ULONG before = manager->Release();
    {
        CZUVODSBCFilterInfo info;
        ASSERT_EQ(S_OK, info.Query(filter.Get()));
        EXPECT_STREQ(L"In the graph", info.GetName());
        EXPECT_NE(nullptr, info.GetGraph());
        ASSERT_EQ(S_OK, info.Query(filter.Get()));  // the first answer is let go
        info.Clear();
        EXPECT_STREQ(L"", info.GetName());
        EXPECT_EQ(nullptr, info.GetGraph());
        // Filled once more so that the destructor has a graph reference to give back. Together
        // with the repeated query and Clear, this covers each way of letting go.
        ASSERT_EQ(S_OK, info.Query(filter.Get()));
        EXPECT_EQ(E_POINTER, CZUVODSBCFilterInfo().Query(nullptr));
    }
    manager->AddRef();
    // An equal count shows that every query was matched by one release: a higher one would mean a
    // leak, a lower one a double release.
    EXPECT_EQ(before, manager->Release());
}

TEST(DShowUtilities, TheTopLevelWindowIsTheEndOfTheParentChain)
{
    EXPECT_EQ(nullptr, GetTopLevelWindow(nullptr));
    HWND top = CreateWindowExW(0, L"STATIC", L"top", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, top);
    HWND child = CreateWindowExW(0, L"STATIC", L"child", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
    HWND grandchild = CreateWindowExW(0, L"STATIC", L"grandchild", WS_CHILD, 0, 0, 20, 20, child, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, grandchild);
    // A window without a parent is its own top level, while a null handle above gives null.
    EXPECT_EQ(top, GetTopLevelWindow(top));
    EXPECT_EQ(top, GetTopLevelWindow(child));
    // Two steps up, from grandchild to child to top, so looking at the direct parent alone would
    // not be enough.
    EXPECT_EQ(top, GetTopLevelWindow(grandchild));
    // Destroying a window destroys its children as well, so one call clears all three.
    DestroyWindow(top);
}
