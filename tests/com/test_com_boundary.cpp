// No C++ exception leaves a COM entry point of the module: the guard itself, then the exports,
// the class factory, the connection point, the loader face and the reporters, each called while
// every allocation of the process fails, and with creators that throw.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <dshow.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "TestSinks.h"
#include "ZUVOMediaPlayer2.h"
#include "base/TextHelpers.h"
#include "com/ComBoundary.h"
#include "com/MCConnectionPoint.h"
#include "com/MCModuleRegistry.h"
#include "com/MCUnknown.h"
#include "com/MDCComObjInfo.h"
#include "com/ZUVOMCLInfo.h"
#include "com/ZUVOManagerComponentsLoader.h"

// Replaces the global allocation functions of the test executable so that one flag can make
// operator new fail, then calls the module's entry points in that state. The executable registers
// a process table of its own, whose creators throw or allocate, and reaches them through
// DllGetClassObject and the class factories it returns. The largest test builds its objects while
// memory is available, runs each call once with the flag set and once without, and releases
// everything before it compares the live-object count with the one taken at its start.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
extern "C" HRESULT WINAPI DllRegisterServer();
extern "C" HRESULT WINAPI DllUnregisterServer();

using Microsoft::WRL::ComPtr;

// While armed, every allocation through operator new of this process fails.
namespace {
// Constant-initialized, so operator new can already read it when other static objects allocate
// before main. The flag is not per thread: while it is set, allocations of the test framework in
// this executable fail too.
std::atomic<bool> g_failAllocations{false};
}

// Takes memory straight from the process heap, which does not pass through operator new and so
// cannot recurse. A request for 0 bytes becomes 1 byte, because a successful operator new has to
// return a non-null pointer. The standard array form ends here as well, so new[] obeys the flag.
void* operator new(std::size_t size)
{
    if (!g_failAllocations.load()) {
        if (void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1))
            return block;
    }
    throw std::bad_alloc();
}
// Callers that pass std::nothrow test for null, so the failure has to take that form here instead
// of an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return g_failAllocations.load() ? nullptr : HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
}
// Counterpart of both allocating forms: a block from HeapAlloc has to go back to the same heap
// through HeapFree. The flag is not consulted, so objects made earlier can still be destroyed
// while allocations fail.
void operator delete(void* block) noexcept
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}
void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}
// This form runs when a constructor throws after new (std::nothrow) has already obtained the
// block.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    operator delete(block);
}

namespace {

// Sets the flag for the length of a scope and clears it on the way out, also when an exception
// leaves the scope. The destructor stores false rather than the former value, so scopes must not
// be nested: leaving the inner one would let allocations succeed again in the outer one.
class FailingAllocations {
public:
    FailingAllocations() { g_failAllocations = true; }
    ~FailingAllocations() { g_failAllocations = false; }
    // A copy would clear the flag when it is destroyed, while the original scope is still open.
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// A COM object of the test whose creators fail in the ways a C++ body can.
class Plain : public CMCUnknown {
public:
    Plain() : CMCUnknown("Plain", nullptr, false) {}
};

CMCUnknown* ThrowingBadAlloc(IUnknown*, HRESULT*)
{
    throw std::bad_alloc();
}
CMCUnknown* ThrowingRuntimeError(IUnknown*, HRESULT*)
{
    throw std::runtime_error("creator failed");
}
CMCUnknown* ThrowingSomethingElse(IUnknown*, HRESULT*)
{
    // An int does not derive from std::exception, so only a catch-all handler can stop it.
    throw 42;
}
// Allocates with the throwing new, as most C++ code does.
CMCUnknown* AllocatingCreator(IUnknown*, HRESULT*)
{
    // With the flag set, operator new throws before the constructor of Plain runs, so the
    // exception starts inside the creator and its caller has to deal with it.
    return new Plain();
}

const CLSID kBadAlloc = {0x1c0ffee0, 0x3333, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
const CLSID kRuntimeError = {0x1c0ffee0, 0x3333, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
const CLSID kSomethingElse = {0x1c0ffee0, 0x3333, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};
const CLSID kAllocating = {0x1c0ffee0, 0x3333, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x04}};
const GUID kModule = {0x1c0ffee0, 0x3333, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x05}};

// The process table of this executable; the first entry has names, so registration writes it.
const CMCObjectEntry kEntries[] = {
    {L"Boundary test object", L"ZUVOBoundaryTest.object", L"ZUVOBoundaryTest.object.1", &kAllocating, nullptr,
     &AllocatingCreator, nullptr},
    {nullptr, nullptr, nullptr, &kBadAlloc, nullptr, &ThrowingBadAlloc, nullptr},
    {nullptr, nullptr, nullptr, &kRuntimeError, nullptr, &ThrowingRuntimeError, nullptr},
    {nullptr, nullptr, nullptr, &kSomethingElse, nullptr, &ThrowingSomethingElse, nullptr},
};
// The room must exceed the length of kEntries: of the 8 slots, 4 are for the entries above and the
// tests expect a fifth to be in use.
CMCObjectEntry g_processTable[8];
const CMCModuleInfo g_processInfo{sizeof(CMCModuleInfo), &kModule, kEntries, 4, g_processTable, 8,
                                  &GUID_NULL, &GUID_NULL, nullptr};
// Runs during static initialization, so the table is filled before main starts the first test.
const int g_processCount = InitObjectCount(&g_processInfo);

// Uses EXPECT because ASSERT cannot leave a function that returns a value. On failure the returned
// pointer may be null, so callers check it before use.
ComPtr<IClassFactory> FactoryOf(const CLSID& clsid)
{
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK, DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())));
    return factory;
}

// The process id keeps parallel runs apart: in process 4321 the name "zuvo_boundary_" gives
// zuvo_boundary_4321.xml in the temporary folder. GetTempPathW ends its result with a backslash,
// so none is added.
std::wstring TempFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name + std::to_wstring(GetCurrentProcessId()) + L".xml";
}

}  // namespace

TEST(ComBoundary, GuardTurnsEveryExceptionIntoAnHResult)
{
    auto body = [] { return S_OK; };
    // The operand of noexcept is not evaluated, so this checks the declaration at compile time and
    // the lambda is not run here.
    static_assert(noexcept(GuardCom(body)), "the guard itself never throws");
    struct Case {
        const char* what;
        std::function<HRESULT()> body;
        HRESULT expected;
    };
    // Ordinary results, S_FALSE included, must pass through unchanged. std::bad_array_new_length
    // derives from std::bad_alloc and so shares its result, while the remaining exceptions,
    // standard or not, become E_UNEXPECTED. The out_of_range case comes from asking an empty
    // string for its character 1.
    const Case cases[] = {
        {"a result", [] { return S_FALSE; }, S_FALSE},
        {"a failure", [] { return E_INVALIDARG; }, E_INVALIDARG},
        {"std::bad_alloc", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"std::bad_array_new_length", []() -> HRESULT { throw std::bad_array_new_length(); }, E_OUTOFMEMORY},
        {"std::runtime_error", []() -> HRESULT { throw std::runtime_error("x"); }, E_UNEXPECTED},
        {"std::out_of_range", []() -> HRESULT { return static_cast<HRESULT>(std::string().at(1)); }, E_UNEXPECTED},
        {"not an exception class", []() -> HRESULT { throw 1; }, E_UNEXPECTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GuardCom(c.body)) << c.what;
}

TEST(ComBoundary, ReleaseOutEmptiesAnInOutPointer)
{
    CountingUnknown object;
    // Gives ReleaseOut a reference of its own to drop: the count goes from 1 to 2 here and back to
    // 1 in the first call. The later calls, with an emptied pointer and with no pointer at all,
    // must leave it at 1.
    object.AddRef();
    IUnknown* held = &object;
    ReleaseOut(&held);
    EXPECT_EQ(nullptr, held);
    EXPECT_EQ(1, object.Count());
    ReleaseOut(&held);
    ReleaseOut(static_cast<IUnknown**>(nullptr));
    EXPECT_EQ(1, object.Count());
}

TEST(ComBoundary, ThrowingCreatorsGiveTheirHResultAndLeaveNothingAlive)
{
    // Four entries come from kEntries; the fifth was added by InitObjectCount.
    ASSERT_EQ(5, g_processCount);
    const LONG live = MCModule::LiveObjectCount();
    struct Case {
        const CLSID* clsid;
        HRESULT expected;
    };
    for (const Case& c : {Case{&kBadAlloc, E_OUTOFMEMORY}, Case{&kRuntimeError, E_UNEXPECTED},
                          Case{&kSomethingElse, E_UNEXPECTED}}) {
        ComPtr<IClassFactory> factory = FactoryOf(*c.clsid);
        ASSERT_TRUE(factory);
        // A non-null start value shows that CreateInstance itself clears the out-parameter when
        // the creator throws.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.expected, factory->CreateInstance(nullptr, IID_IUnknown, &out));
        EXPECT_EQ(nullptr, out);
    }
    EXPECT_EQ(live, MCModule::LiveObjectCount());
}

// Every COM entry point, called while no allocation succeeds: an HRESULT comes back, and the
// same call works again once memory is there.
TEST(ComBoundary, EntryPointsAnswerOutOfMemoryInsteadOfThrowing)
{
    // Taken before the first object is made, so the comparison at the end covers the factories and
    // the fixtures as well as the calls under test.
    const LONG live = MCModule::LiveObjectCount();
    std::wstring folder;
    ASSERT_EQ(S_OK, GetProcessDirectory(folder, kCaseKeep));
    const std::wstring descriptionFile = TempFile(L"zuvo_boundary_");

    // The objects are all built before the flag is set, so a failure in the loop belongs to the
    // tested call and not to its preparation.
    ComPtr<IClassFactory> allocatingFactory = FactoryOf(kAllocating);
    ComPtr<IClassFactory> reporterFactory = FactoryOf(CLSID_CMDCComObjInfo);
    ComPtr<IZUVOMCLInfo> reporter;
    ASSERT_EQ(S_OK, reporterFactory->CreateInstance(nullptr, IID_IZUVOMCLInfo,
                                                    reinterpret_cast<void**>(reporter.GetAddressOf())));
    ComPtr<IZUVOMCLInfo> moduleInfo;
    ASSERT_EQ(S_OK, QueryNewObject(new CZUVOMCLInfo(nullptr), IID_IZUVOMCLInfo,
                                   reinterpret_cast<void**>(moduleInfo.GetAddressOf())));
    ComPtr<IZUVOManagerComponentsLoader> loader;
    ASSERT_EQ(S_OK, QueryNewObject(new CZUVOManagerComponentsLoader(nullptr), IID_IZUVOManagerComponentsLoader,
                                   reinterpret_cast<void**>(loader.GetAddressOf())));
    long paths = 0;
    ASSERT_EQ(S_OK, loader->GetSearchPathCount(&paths));
    HRESULT hr = S_OK;
    // Assigning a raw pointer to a ComPtr adds a reference, which is the one that keeps the
    // container alive.
    ComPtr<CMCCPContainer> container = new CMCCPContainer(nullptr, &hr);
    ASSERT_EQ(S_OK, container->AddConnectionPoint(IID_IPropertyNotifySink));
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(S_OK, container->FindConnectionPoint(IID_IPropertyNotifySink, point.GetAddressOf()));
    CountingUnknown sink;
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ComPtr<IFilterGraph> graph;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph,
                                     reinterpret_cast<void**>(graph.GetAddressOf())));
    ComPtr<IBaseFilter> moduleInfoFilter;
    ASSERT_EQ(S_OK, moduleInfo.As(&moduleInfoFilter));

    struct Case {
        const char* what;
        std::function<HRESULT()> call;
    };
    // Each lambda runs twice, first without memory and then with it, so it must undo its own
    // success and leave the shared objects as it found them. Order matters for the registration
    // pair: the successful DllRegisterServer run is what DllUnregisterServer then removes.
    const Case cases[] = {
        {"DllGetClassObject",
         [] {
             ComPtr<IClassFactory> factory;
             return DllGetClassObject(kAllocating, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
         }},
        {"DllRegisterServer", [] { return DllRegisterServer(); }},
        {"DllUnregisterServer", [] { return DllUnregisterServer(); }},
        {"IClassFactory::CreateInstance",
         [&] {
             ComPtr<IUnknown> object;
             return allocatingFactory->CreateInstance(nullptr, IID_IUnknown,
                                                      reinterpret_cast<void**>(object.GetAddressOf()));
         }},
        {"reporter GetDescription",
         [&] {
             BSTR xml = nullptr;
             HRESULT result = reporter->GetDescription(&xml, L"CMDCComComponentXMLDoc");
             SysFreeString(xml);
             return result;
         }},
        {"reporter SaveDescriptionToFile",
         [&] { return reporter->SaveDescriptionToFile(L"CMDCComComponentXMLDoc", descriptionFile.c_str()); }},
        {"module information GetDescription",
         [&] {
             BSTR xml = nullptr;
             HRESULT result = moduleInfo->GetDescription(&xml, L"CMDCDshowFilterXMLDocModule");
             SysFreeString(xml);
             return result;
         }},
        {"module information SaveDescriptionToFile",
         [&] { return moduleInfo->SaveDescriptionToFile(L"CMDCDshowFilterXMLDocModule", descriptionFile.c_str()); }},
        {"module information JoinFilterGraph",
         [&] {
             // A short name could fit in the string's internal buffer and need no allocation, in
             // which case nothing would fail. Joining a null graph afterwards detaches the filter
             // again, whatever the first call returned.
             HRESULT result = moduleInfoFilter->JoinFilterGraph(graph.Get(), L"A filter name longer than the room kept inline");
             moduleInfoFilter->JoinFilterGraph(nullptr, nullptr);
             return result;
         }},
        {"loader AddSearchPath", [&] { return loader->AddSearchPath(folder.c_str()); }},
        {"loader RestoreDefaultSearchPaths", [&] { return loader->RestoreDefaultSearchPaths(); }},
        {"IConnectionPoint::Advise",
         [&] {
             DWORD cookie = 0;
             HRESULT result = point->Advise(&sink, &cookie);
             // A cookie exists only after success. Giving it back releases the sink, which the
             // reference check after the loop relies on.
             if (SUCCEEDED(result))
                 point->Unadvise(cookie);
             return result;
         }},
        {"IConnectionPoint::EnumConnections",
         [&] {
             ComPtr<IEnumConnections> connections;
             return point->EnumConnections(connections.GetAddressOf());
         }},
        {"IConnectionPointContainer::EnumConnectionPoints",
         [&] {
             ComPtr<IEnumConnectionPoints> points;
             return container->EnumConnectionPoints(points.GetAddressOf());
         }},
    };
    for (const Case& c : cases) {
        HRESULT failing = S_OK;
        {
            // The scope ends before the first expectation, because building an assertion message
            // allocates. The std::function was created earlier, so calling it needs no memory of
            // its own.
            FailingAllocations noMemory;
            failing = c.call();
        }
        EXPECT_EQ(E_OUTOFMEMORY, failing) << c.what;
        EXPECT_TRUE(SUCCEEDED(c.call())) << c.what << " once memory is there";
    }
    // The count is 1 only if the failed Advise took no lasting reference and the successful one
    // was undone by Unadvise.
    EXPECT_EQ(1, sink.Count()) << "a failed Advise keeps no reference";

    EXPECT_EQ(S_OK, DllUnregisterServer());
    DeleteFileW(descriptionFile.c_str());
    // Released by hand because the destructors would run only after the count is compared. The
    // filter and the graph go before CoUninitialize, which must not run while COM objects created
    // through it are still held.
    moduleInfoFilter.Reset();
    graph.Reset();
    CoUninitialize();
    point.Reset();
    container.Reset();
    loader.Reset();
    moduleInfo.Reset();
    reporter.Reset();
    reporterFactory.Reset();
    allocatingFactory.Reset();
    EXPECT_EQ(live, MCModule::LiveObjectCount());
}
