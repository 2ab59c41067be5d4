// The graph tests' filter module: DllGetClassObject and DllCanUnloadNow over filters of the kit.
#include <windows.h>

#include <new>

#include "tests/support/GraphTestFilters.h"
#include "GraphTestModule.h"
#include "tests/support/StandInModuleKit.h"

namespace {

// Otherwise an ordinary one-input test filter, so joining a graph is the only step that fails.
class RefusingFilter : public graphtest::TestFilter {
public:
    RefusingFilter() : TestFilter(L"Refusing filter", {graphtest::Input()}, graphtest::kRefusingClsid) {}
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override
    {
        // A null graph means that the filter is being removed; that call must still reach the base
        // class.
        return graph ? E_FAIL : TestFilter::JoinFilterGraph(graph, name);
    }
};

// The last branch takes every class not named above it, so it relies on DllGetClassObject to turn
// unknown ones away.
HRESULT CreateFilter(const CLSID& clsid, REFIID riid, void** ppv)
{
    graphtest::TestFilter* filter = nullptr;
    if (IsEqualCLSID(clsid, graphtest::kRefusingClsid))
        filter = new (std::nothrow) RefusingFilter;
    else if (IsEqualCLSID(clsid, graphtest::kShortNameClsid))
        filter = new (std::nothrow) graphtest::TestFilter(graphtest::kShortFilterName, {graphtest::Input()}, clsid);
    else
        filter = new (std::nothrow) graphtest::TestFilter(graphtest::kOwnFilterName, {graphtest::Input()}, clsid);
    return standin::QueryNewObject(filter, riid, ppv);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    return DllEntryPoint(instance, reason, reserved);
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    const bool known = IsEqualCLSID(clsid, graphtest::kShortNameClsid) || IsEqualCLSID(clsid, graphtest::kOwnNameClsid) ||
                       IsEqualCLSID(clsid, graphtest::kRefusingClsid);
    // With a null ppv there is nothing to clear, so even an unknown class goes on to
    // GetClassObject.
    if (ppv && !known) {
        *ppv = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return standin::GetClassObject(clsid, riid, ppv, &CreateFilter);
}

// S_OK needs both counts to agree: one live test filter is enough to answer S_FALSE and keep the
// module loaded.
extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    // The test filters keep a count of their own; the factories and locks are in the module's.
    return graphtest::LiveTestFilters().load() == 0 ? standin::CanUnloadNow() : S_FALSE;
}
