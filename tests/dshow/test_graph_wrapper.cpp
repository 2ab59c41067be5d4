// The engine base object with its graph list, and the graph wrapper over Wine's filter graph
// manager: its interfaces, adding and removing filters, emptying a rendered graph, and the
// floating-point mask it leaves on the constructing thread.
#include <gtest/gtest.h>

#include <windows.h>
#include <float.h>
#include <control.h>

#include <cmath>
#include <memory>

#include "ComScope.h"
#include "GraphTestFilters.h"
#include "MediaFiles.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCBaseObject.h"

using graphtest::ComPtr;

namespace {

// GoogleTest runs TearDown() after the test body has returned, so the body's graphs and filter
// pointers are gone by then. A live count above zero at that point means a reference was leaked. A
// failed ASSERT in SetUp() skips the body.
class GraphWrapper : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_com.Ok()); }
    void TearDown() override { EXPECT_EQ(0, graphtest::LiveTestFilters().load()) << "a test filter was not released"; }

    // As a member, this is constructed before SetUp() and destroyed after TearDown(), so COM
    // outlasts the graphs that the test bodies hold as locals.
    ComScope m_com{COINIT_MULTITHREADED};
};

std::unique_ptr<CFennorGraph> NewGraph(const wchar_t* name)
{
    // Starting with a failure code means that a constructor which never writes its result is
    // noticed too.
    HRESULT hr = E_FAIL;
    auto graph = std::make_unique<CFennorGraph>(name, &hr);
    // The fatal ASSERT macros need a void function, so this check only records the failure. The
    // caller still gets the wrapper, even if it did not initialise.
    EXPECT_EQ(S_OK, hr);
    return graph;
}

// The number of references left on an interface besides the one dropped here.
ULONG ReleaseAndCount(ComPtr<IFilterGraph2>& held)
{
    // Taking the pointer by reference matters: a copy would hold a reference of its own and raise
    // the count by one.
    return held.Reset();
}

// A filter that refuses to leave its graph while told to.
class StickyFilter : public graphtest::TestFilter {
public:
    StickyFilter() : TestFilter(L"Sticky", {graphtest::Input()}) {}
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override
    {
        // A graph tells a filter to leave by passing a null graph. Only that call is refused;
        // joining goes through to the base class, so the filter can be added normally.
        if (!graph && refuseToLeave)
            return E_UNEXPECTED;
        return TestFilter::JoinFilterGraph(graph, name);
    }
    // Must be false before the graph is emptied for the last time, otherwise the filter stays in
    // it.
    bool refuseToLeave = true;
};

}  // namespace

// A child has no graph list of its own: GetGraph() on it gives the root's entry, however deep the
// child sits.
TEST_F(GraphWrapper, ChildrenReachTheGraphOfTheirRoot)
{
    HRESULT hr = E_FAIL;
    // The last argument asks the constructor to create a graph. The children pass false and rely
    // on their parent instead.
    CZUVODSBaseObject root(L"root", nullptr, &hr, true);
    ASSERT_EQ(S_OK, hr);
    CZUVODSBaseObject child(L"child", &root, &hr, false);
    EXPECT_EQ(S_OK, hr);
    // A null result pointer is accepted.
    CZUVODSBaseObject grandchild(L"grandchild", &child, nullptr, false);

    CFennorGraph* graph = root.GetGraph(0);
    ASSERT_NE(nullptr, graph);
    EXPECT_STREQ(L"BaseGraph", graph->GetName());
    EXPECT_EQ(graph, child.GetGraph(0));
    EXPECT_EQ(graph, grandchild.GetGraph(0));
    // The list holds one graph, so 0 is its sole valid index. The values lie just below it, just
    // above it and far beyond it.
    for (int index : {-1, 1, 100}) {
        EXPECT_EQ(nullptr, root.GetGraph(index));
        EXPECT_EQ(nullptr, grandchild.GetGraph(index));
    }
    // S_FALSE is a success code that means nothing was done. A child may neither replace nor
    // release the graph of its root, which the unchanged pointer two lines further down confirms.
    EXPECT_EQ(S_FALSE, child.CreateGraph());
    EXPECT_EQ(S_FALSE, child.ReleaseGraphs());
    EXPECT_EQ(graph, root.GetGraph(0));
    EXPECT_STREQ(L"child", child.GetName());

    // A root built without a graph is still a valid object: construction succeeds and index 0
    // gives null.
    CZUVODSBaseObject noGraph(L"plain root", nullptr, &hr, false);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(nullptr, noGraph.GetGraph(0));
}

TEST_F(GraphWrapper, CreatingTheGraphAgainDestroysTheFirstOne)
{
    CZUVODSBaseObject root(L"root", nullptr, nullptr, true);
    CFennorGraph* first = root.GetGraph(0);
    ASSERT_NE(nullptr, first);
    {
        // The local reference ends with this block, leaving the first graph to keep the filter
        // alive. The live count below can then fall to zero only if that graph lets go.
        ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(L"In the first graph", {graphtest::Input()});
        ASSERT_EQ(S_OK, first->AddFilter(filter.GetAddressOf(), nullptr));
    }
    // This extra reference keeps the manager alive beyond its wrapper, so that its count can be
    // read afterwards.
    ComPtr<IFilterGraph2> firstManager = *first->GetFilterGraph2();
    ASSERT_EQ(1, graphtest::LiveTestFilters().load());

    // From here on the pointer in first dangles and must not be used.
    ASSERT_EQ(S_OK, root.CreateGraph());
    // The first graph emptied itself and let go of its manager.
    EXPECT_EQ(0, graphtest::LiveTestFilters().load());
    // Zero means that the reference dropped here was the last one, so the destroyed wrapper kept
    // none.
    EXPECT_EQ(0u, ReleaseAndCount(firstManager));
    ASSERT_NE(nullptr, root.GetGraph(0));
    // The name is compared instead of the address, because the new graph could be allocated where
    // the old one was.
    EXPECT_STREQ(L"BaseGraph", root.GetGraph(0)->GetName());
    // A null second entry shows that the graph was replaced and not appended.
    EXPECT_EQ(nullptr, root.GetGraph(1));
}

TEST_F(GraphWrapper, AddGraphRefusesDuplicatesAndExtendsTheRootsList)
{
    CZUVODSBaseObject root(L"root", nullptr, nullptr, true);
    CZUVODSBaseObject child(L"child", &root, nullptr, false);
    EXPECT_EQ(E_POINTER, child.AddGraph(nullptr));
    EXPECT_EQ(E_INVALIDARG, root.AddGraph(root.GetGraph(0)));

    // A different object with a name already in the list is refused as well. A refused graph stays
    // with the caller, which is why get() is passed here and the unique_ptr deletes it.
    std::unique_ptr<CFennorGraph> sameName = NewGraph(L"BaseGraph");
    EXPECT_EQ(E_INVALIDARG, child.AddGraph(sameName.get()));  // still ours

    std::unique_ptr<CFennorGraph> second = NewGraph(L"TestGraph");
    // Kept because second is empty once release() has been called.
    CFennorGraph* secondGraph = second.get();
    // Success hands ownership to the root, although the call went through the child. Keeping the
    // unique_ptr filled would delete the graph twice.
    ASSERT_EQ(S_OK, child.AddGraph(second.release()));  // now the root's
    EXPECT_EQ(secondGraph, root.GetGraph(1));
    EXPECT_EQ(secondGraph, child.GetGraph(1));

    // This destroys both graphs, so secondGraph dangles from here on.
    EXPECT_EQ(S_OK, root.ReleaseGraphs());
    EXPECT_EQ(nullptr, root.GetGraph(0));
    EXPECT_EQ(nullptr, child.GetGraph(0));
}

// Without COM on the thread (and no multithreaded apartment in the process) the graph manager
// cannot be created.
TEST(GraphWrapperWithoutCom, AWrapperWhoseInitFailedDestructsCleanly)
{
    // Starting with success proves that the failure code below was written by the constructor.
    HRESULT constructed = S_OK;
    {
        CFennorGraph graph(L"no COM", &constructed);
        EXPECT_TRUE(FAILED(constructed));
        ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(L"filter", {});
        EXPECT_EQ(E_POINTER, graph.AddFilter(filter.GetAddressOf(), L"filter"));
        EXPECT_EQ(E_POINTER, graph.RemoveAllFilters());
        // The accessors return the address of the held pointer, so they can be dereferenced even
        // after a failed construction. It is the pointer found there that is null.
        EXPECT_EQ(nullptr, *graph.GetFilterGraph2());
        EXPECT_EQ(nullptr, *graph.GetMediaControl());
        EXPECT_EQ(nullptr, *graph.GetMediaSeeking());
        EXPECT_EQ(nullptr, *graph.GetMediaEventEx());
        EXPECT_EQ(nullptr, *graph.GetGraphConfig());
        EXPECT_EQ(nullptr, *graph.GetBasicAudio());
        EXPECT_EQ(nullptr, *graph.GetCaptureGraphBuilder2());
    }
    // A root whose graph cannot be made reports the code and holds no graph.
    CZUVODSBaseObject root(L"root", nullptr, &constructed, true);
    EXPECT_TRUE(FAILED(constructed));
    EXPECT_EQ(nullptr, root.GetGraph(0));
    EXPECT_EQ(0, graphtest::LiveTestFilters().load());
}

TEST_F(GraphWrapper, InitHoldsTheControlInterfacesAndUninitLetsThemGo)
{
    std::unique_ptr<CFennorGraph> graph = NewGraph(L"Interfaces");
    EXPECT_STREQ(L"Interfaces", graph->GetName());
    EXPECT_EQ(0, graph->Reserved());
    ASSERT_NE(nullptr, *graph->GetFilterGraph2());
    ASSERT_NE(nullptr, *graph->GetMediaControl());
    ASSERT_NE(nullptr, *graph->GetMediaSeeking());
    ASSERT_NE(nullptr, *graph->GetMediaEventEx());
    // The accessors hand out the held pointer itself.
    EXPECT_EQ(graph->GetMediaControl(), graph->GetMediaControl());
    // Asking twice must give the same interface, so the wrapper keeps what it obtained instead of
    // fetching a new one per call.
    IGraphConfig* config = *graph->GetGraphConfig();
    EXPECT_NE(nullptr, config);
    EXPECT_EQ(config, *graph->GetGraphConfig());
    EXPECT_NE(nullptr, *graph->GetBasicVideo2());
    EXPECT_NE(nullptr, *graph->GetVideoWindow());
    EXPECT_NE(nullptr, *graph->GetBasicAudio());
    ICaptureGraphBuilder2* builder = *graph->GetCaptureGraphBuilder2();
    ASSERT_NE(nullptr, builder);
    EXPECT_EQ(builder, *graph->GetCaptureGraphBuilder2());
    // A new capture graph builder has no graph until one is set on it, so getting one back shows
    // that the wrapper bound it. The returned pointer carries a reference, which is released
    // below.
    IGraphBuilder* bound = nullptr;
    ASSERT_EQ(S_OK, builder->GetFiltergraph(&bound));
    EXPECT_TRUE(bound != nullptr);
    if (bound)
        bound->Release();

    // Called by hand while the wrapper still lives, so that its accessors can be examined in the
    // state that Uninit() leaves behind.
    EXPECT_EQ(S_OK, graph->Uninit());
    EXPECT_EQ(nullptr, *graph->GetFilterGraph2());
    EXPECT_EQ(nullptr, *graph->GetMediaControl());
    EXPECT_EQ(nullptr, *graph->GetMediaSeeking());
    EXPECT_EQ(nullptr, *graph->GetMediaEventEx());
    EXPECT_EQ(nullptr, *graph->GetBasicAudio());
    EXPECT_EQ(config, *graph->GetGraphConfig());  // kept until the wrapper goes
    EXPECT_EQ(E_POINTER, graph->RemoveAllFilters());
    ComPtr<IBaseFilter> filter = graphtest::TestFilter::Make(L"late", {});
    EXPECT_EQ(E_POINTER, graph->AddFilter(filter.GetAddressOf(), L"late"));
    EXPECT_EQ(E_POINTER, graph->RemoveFilter(filter.GetAddressOf()));
    EXPECT_EQ(E_POINTER, graph->ConnectDirect(nullptr, nullptr, nullptr));
}

TEST_F(GraphWrapper, FiltersAreAddedUnderTheirGivenOrOwnNameAndConnected)
{
    std::unique_ptr<CFennorGraph> graph = NewGraph(L"Names");
    IFilterGraph2* manager = *graph->GetFilterGraph2();
    ComPtr<IBaseFilter> source = graphtest::TestFilter::Make(
        L"Kit source", {graphtest::Output({graphtest::MakeType(MEDIATYPE_Stream, MEDIASUBTYPE_None)})});
    ComPtr<IBaseFilter> sink = graphtest::TestFilter::Make(L"Kit sink", {graphtest::Input()});
    IBaseFilter* none = nullptr;
    // Both kinds of null are refused: an address that holds a null filter and a null address.
    EXPECT_EQ(E_POINTER, graph->AddFilter(&none, L"none"));
    EXPECT_EQ(E_POINTER, graph->AddFilter(nullptr, L"none"));

    // With a null name the filter is entered under its own name, "Kit source". The sink's own
    // name, "Kit sink", gives way to the explicit one.
    ASSERT_EQ(S_OK, graph->AddFilter(source.GetAddressOf(), nullptr));
    ASSERT_EQ(S_OK, graph->AddFilter(sink.GetAddressOf(), L"Explicit"));
    EXPECT_EQ(source.Get(), graphtest::FilterNamed(manager, L"Kit source").Get());
    EXPECT_EQ(sink.Get(), graphtest::FilterNamed(manager, L"Explicit").Get());

    ComPtr<IPin> output = graphtest::PinAt(source.Get(), 0);
    ComPtr<IPin> input = graphtest::PinAt(sink.Get(), 0);
    // A null media type leaves the choice of type to the pins.
    ASSERT_EQ(S_OK, graph->ConnectDirect(output.Get(), input.Get(), nullptr));
    ComPtr<IPin> peer;
    // An unconnected pin would answer with an error here, so S_OK confirms the connection from the
    // other side.
    EXPECT_EQ(S_OK, input->ConnectedTo(&peer));

    // The sink is removed while still connected. Of the two filters the source remains, hence the
    // count of 1.
    EXPECT_EQ(S_OK, graph->RemoveFilter(sink.GetAddressOf()));
    EXPECT_EQ(1, graphtest::CountFilters(manager));
    EXPECT_EQ(E_POINTER, graph->RemoveFilter(&none));
}

TEST_F(GraphWrapper, RemoveAllFiltersEmptiesARenderedGraph)
{
    // Declared before the graph and so destroyed after it: the wrapper has gone by the time the
    // file object is.
    auto file = mediafiles::WriteAvi();
    ASSERT_TRUE(file->Valid());
    std::unique_ptr<CFennorGraph> graph = NewGraph(L"Rendered");
    IFilterGraph2* manager = *graph->GetFilterGraph2();
    // RenderFile() may also report partial success, for instance when one stream has no renderer.
    // Such codes are accepted, as the test needs a connected chain and not full playback.
    ASSERT_TRUE(SUCCEEDED(manager->RenderFile(file->Path().c_str(), nullptr)));
    // Reader, splitter and at least one renderer, connected in a chain.
    ASSERT_GE(graphtest::CountFilters(manager), 3);
    ComPtr<IBaseFilter> extra = graphtest::TestFilter::Make(L"Extra", {graphtest::Input()});
    ASSERT_EQ(S_OK, graph->AddFilter(extra.GetAddressOf(), nullptr));
    // Without this the test itself would keep the filter alive, and the live count could not reach
    // zero below.
    extra.Reset();
    // Pausing makes the removal start from active filters. Pause() may return S_FALSE while the
    // change is still under way, so any success code will do.
    ASSERT_TRUE(SUCCEEDED((*graph->GetMediaControl())->Pause()));

    EXPECT_EQ(S_OK, graph->RemoveAllFilters());
    EXPECT_EQ(0, graphtest::CountFilters(manager));
    EXPECT_EQ(0, graphtest::LiveTestFilters().load());
    // An empty graph stays empty.
    EXPECT_EQ(S_OK, graph->RemoveAllFilters());
}

TEST_F(GraphWrapper, RemoveAllFiltersEndsWhenTheGraphKeepsAFilter)
{
    std::unique_ptr<CFennorGraph> graph = NewGraph(L"Sticky");
    IFilterGraph2* manager = *graph->GetFilterGraph2();
    // The raw pointer gives access to the flag, which IBaseFilter does not offer.
    auto* sticky = new StickyFilter;
    ComPtr<IBaseFilter> stickyFilter(sticky);
    // Whatever happens below, the graph must be able to let the filter go in the end.
    struct LetGo {
        StickyFilter* filter;
        // Locals are destroyed in reverse order, so this runs before stickyFilter and graph go.
        // The flag is therefore cleared while the filter still exists and before the wrapper
        // empties its graph, even when an ASSERT leaves the test early.
        ~LetGo() { filter->refuseToLeave = false; }
    } letGo{sticky};
    ComPtr<IBaseFilter> first = graphtest::TestFilter::Make(L"First", {graphtest::Input()});
    ComPtr<IBaseFilter> last = graphtest::TestFilter::Make(L"Last", {graphtest::Input()});
    ASSERT_EQ(S_OK, graph->AddFilter(first.GetAddressOf(), nullptr));
    // The sticky filter sits between two ordinary ones. A loop that gave up at the first refusal
    // would leave a neighbour behind from whichever end it started, and the count of 1 below would
    // not hold.
    ASSERT_EQ(S_OK, graph->AddFilter(stickyFilter.GetAddressOf(), nullptr));
    ASSERT_EQ(S_OK, graph->AddFilter(last.GetAddressOf(), nullptr));

    // The call has to return with a failure; retrying until the graph is empty would never end
    // here.
    EXPECT_TRUE(FAILED(graph->RemoveAllFilters()));
    EXPECT_EQ(1, graphtest::CountFilters(manager));
    EXPECT_EQ(stickyFilter.Get(), graphtest::FilterNamed(manager, L"Sticky").Get());

    // The earlier failure leaves the wrapper usable: once the filter agrees to go, the same call
    // succeeds.
    sticky->refuseToLeave = false;
    EXPECT_EQ(S_OK, graph->RemoveAllFilters());
    EXPECT_EQ(0, graphtest::CountFilters(manager));
}

TEST_F(GraphWrapper, CreateAndAddFilterUsesTheGivenName)
{
    std::unique_ptr<CFennorGraph> graph = NewGraph(L"Create");
    ComPtr<IBaseFilter> renderer;
    // The new filter comes back through the first argument, and looking up its name must lead to
    // that same object.
    ASSERT_EQ(S_OK, graph->CreateAndAddFilter(renderer.GetAddressOf(), graphtest::kNullRenderer, L"Null"));
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer.Get(), graphtest::FilterNamed(*graph->GetFilterGraph2(), L"Null").Get());
}

TEST_F(GraphWrapper, ConstructingAWrapperMasksFloatingPointExceptionsOnItsThread)
{
    // A mask of zero changes nothing, so this only reads the control word.
    const unsigned original = _controlfp(0, 0);
    // Pending exception flags would be raised as soon as they are unmasked.
    _clearfp();
    // A set bit masks its exception. Writing zero to these two bits lets division by zero and
    // invalid operations trap.
    _controlfp(0, _EM_ZERODIVIDE | _EM_INVALID);
    ASSERT_EQ(0u, _controlfp(0, 0) & (_EM_ZERODIVIDE | _EM_INVALID));
    {
        std::unique_ptr<CFennorGraph> graph = NewGraph(L"Masking");
    }
    // Masked, and left masked after the wrapper went.
    const unsigned masks = _controlfp(0, 0) & _MCW_EM;
    // The whole exception mask is compared, not just the two bits cleared above.
    EXPECT_EQ(static_cast<unsigned>(_MCW_EM), masks);
    // With division by zero still unmasked, the division below would raise a structured exception
    // instead of giving infinity, so it runs only if the check passed.
    if (masks == static_cast<unsigned>(_MCW_EM)) {
        // Volatile keeps the compiler from working out the quotient itself, so the division
        // happens at run time under the current mask.
        volatile double zero = 0.0;
        volatile double one = 1.0;
        EXPECT_TRUE(std::isinf(one / zero));
    }
    // Restores the exception bits alone, so that later tests on this thread find them as they
    // were.
    _controlfp(original, _MCW_EM);
}
