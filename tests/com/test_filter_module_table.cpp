// The filter-module table built from a descriptor's built-in templates, and the module-information
// filter that describes those templates.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <objbase.h>
#include <uuids.h>

#include <memory>
#include <string>

#include "ComScope.h"
#include "ZUVOMediaPlayer2.h"
#include "base/PSDOMXML.h"
#include "baseclasses/Filter.h"
#include "com/MCFilterModuleRegistry.h"
#include "com/MDCDshowFilterXMLDoc.h"
#include "com/ZUVOMCLInfo.h"

using Microsoft::WRL::ComPtr;

namespace {

// The five ids share everything but their last byte, so a lookup that compared only the first
// fields would mix them up.
const CLSID kSplitter = {0x7e57f170, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
const CLSID kMuxer = {0x7e57f170, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
const CLSID kPage = {0x7e57f170, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};
// Identifies the module and belongs to no template, so the lookup tests also use it as an id that
// the table doesn't hold.
const GUID kModule = {0x7e57f170, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x0e}};
const GUID kLibrary = {0x7e57f170, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x0f}};

// Fills the creator slot of the three test templates. It writes E_NOTIMPL through result, which
// must not be null, and gives no object.
CUnknown* NoFilter(IUnknown*, HRESULT* result)
{
    *result = E_NOTIMPL;
    return nullptr;
}

// The lengths of these two arrays, 1 and 2, are repeated by hand in the pin records below and must
// be changed together with them.
const REGPINTYPES kInputTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_Avi}};
const REGPINTYPES kOutputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}, {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
// The four flags are, in order, rendered, output, may have zero instances and may have many. The
// name field is a non-const pointer, hence the cast; the literals behind it must never be written
// to.
const AMOVIESETUP_PIN kSplitterPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kInputTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, TRUE, TRUE, nullptr, nullptr, 2, kOutputTypes},
};
// The 2 is the number of pin records. The last two values are what GetShowXMLPage and
// GetShowAboutPage return: 1 and 0 here, 0 and 1 for the muxer.
const CMCFilterSetup kSplitterSetup = {&kSplitter, &kLibrary, L"Test Splitter", 0x600000, L"splits",
                                       2, kSplitterPins, 1, 0};
// A setup record without pins, LIBID or texts.
const CMCFilterSetup kMuxerSetup = {&kMuxer, nullptr, nullptr, 0x200000, nullptr, 0, nullptr, 0, 1};

// The three templates cover a full setup record, a record with nulls and no record at all. The
// missing record is what makes the third a property page in the description instead of a filter.
const CMCFactoryTemplate kTemplates[] = {
    {L"Test Splitter", &kSplitter, &NoFilter, nullptr, &kSplitterSetup},
    {L"Test Muxer", &kMuxer, &NoFilter, nullptr, &kMuxerSetup},
    {L"Test Page", &kPage, &NoFilter, nullptr, nullptr},
};

// Builds a descriptor around the caller's table. It keeps only the pointer, so the table must
// outlive it, and the table needs one slot more than there are built-in templates: 3 templates
// need a capacity of at least 4.
CMCFilterModuleInfo MakeInfo(CMCFactoryTemplate* table, int capacity, int builtIns)
{
    // The values are matched to the fields by position, so their order has to follow the
    // declaration of the descriptor.
    return CMCFilterModuleInfo{CMCFilterModuleRegistry::kDescriptorSize, &kModule, kTemplates, builtIns, table,
                               capacity, &GUID_NULL, &GUID_NULL, nullptr, 0};
}

// The process-wide table of this test executable, which the module-information filter describes.
CMCFactoryTemplate g_processTable[8];
// Same templates and capacity as the descriptors in the table tests, but it lasts as long as the
// process and is handed to the free function, not to a registry made by a test.
const CMCFilterModuleInfo g_processInfo = MakeInfo(g_processTable, 8, 3);

}  // namespace

// Builds one table and reads it through each lookup, including lookups that must find nothing.
TEST(FilterModuleTable, BuiltInTemplatesAndTheAppendedInformationFilter)
{
    CMCFactoryTemplate table[8] = {};
    CMCFilterModuleInfo info = MakeInfo(table, 8, 3);
    CMCFilterModuleRegistry registry;
    // The first call builds the table and answers S_FALSE; the second finds it built and answers
    // S_OK. Both are success codes, so the exact values have to be compared.
    ASSERT_EQ(S_FALSE, registry.Init(&info));
    EXPECT_EQ(S_OK, registry.Init(&info));
    ASSERT_EQ(4, registry.GetEntryCount(&info));
    const CMCFactoryTemplate* entries = registry.GetEntries(&info);
    // The entries are placed in the buffer that the descriptor names, so the returned pointer is
    // the caller's own array.
    ASSERT_EQ(table, entries);
    EXPECT_TRUE(IsEqualCLSID(kSplitter, *entries[0].pClsid));
    EXPECT_TRUE(IsEqualCLSID(kPage, *entries[2].pClsid));
    // The entry added after the three built-in ones carries just a class id and a creator. Having
    // no setup record, it gets 0 for both page flags below.
    const CMCFactoryTemplate& last = entries[3];
    EXPECT_TRUE(IsEqualCLSID(CLSID_CZUVOMCLInfo, *last.pClsid));
    EXPECT_EQ(nullptr, last.pwszName);
    EXPECT_EQ(nullptr, last.pSetup);
    EXPECT_EQ(nullptr, last.pfnInit);
    EXPECT_EQ(&CZUVOMCLInfo::Create, last.pfnCreate);
    EXPECT_FALSE(registry.HoldsDescription());

    EXPECT_STREQ(L"Test Muxer", registry.GetFriendlyName(&info, &kMuxer));
    EXPECT_STREQ(L"Test Page", registry.GetFriendlyName(&info, &kPage));
    EXPECT_EQ(nullptr, registry.GetFriendlyName(&info, &kModule));
    EXPECT_EQ(nullptr, registry.GetFriendlyName(&info, nullptr));
    // A class id that is in the table comes back unchanged; one that is not comes back as
    // GUID_NULL.
    EXPECT_TRUE(IsEqualCLSID(kMuxer, registry.GetClassId(&info, kMuxer)));
    EXPECT_TRUE(IsEqualCLSID(GUID_NULL, registry.GetClassId(&info, kModule)));
    // The result points into the filled table, not into the constant kTemplates array it was built
    // from.
    EXPECT_EQ(&entries[1], registry.FindTemplate(kMuxer));

    struct Pages {
        const CLSID* clsid;
        BYTE xml;
        BYTE about;
    };
    // The first two rows take their flags from the setup records. The page and the information
    // filter have no record, and the last two ids match nothing, so all four give 0.
    const Pages pages[] = {{&kSplitter, 1, 0}, {&kMuxer, 0, 1}, {&kPage, 0, 0}, {&CLSID_CZUVOMCLInfo, 0, 0},
                           {&kModule, 0, 0}, {nullptr, 0, 0}};
    for (const Pages& p : pages) {
        EXPECT_EQ(p.xml, registry.GetShowXMLPage(&info, p.clsid));
        EXPECT_EQ(p.about, registry.GetShowAboutPage(&info, p.clsid));
    }
}

// Each case breaks a single precondition and leaves the others intact, so the expected code can be
// tied to that one cause.
TEST(FilterModuleTable, RefusedDescriptors)
{
    struct Case {
        const char* what;
        int capacity;
        int builtIns;
        DWORD sizeDelta;
        HRESULT expected;
    };
    const Case cases[] = {
        {"size field not 40", 8, 3, static_cast<DWORD>(-4), E_INVALIDARG},
        {"no room for the appended template", 3, 3, 0, E_INVALIDARG},
        {"no built-in templates", 8, 0, 0, E_FAIL},
    };
    for (const Case& c : cases) {
        CMCFactoryTemplate table[8] = {};
        CMCFilterModuleInfo info = MakeInfo(table, c.capacity, c.builtIns);
        // The delta is unsigned, so -4 is added by wrapping around: 40 + 0xFFFFFFFC gives 36. The
        // other cases add 0 and keep the right size.
        info.cbSize += c.sizeDelta;
        CMCFilterModuleRegistry registry;
        EXPECT_EQ(c.expected, registry.Init(&info)) << c.what;
        // The queries receive the refused descriptor again and must refuse it as well, giving 0 or
        // null.
        EXPECT_EQ(0, registry.GetEntryCount(&info)) << c.what;
        EXPECT_EQ(nullptr, registry.GetEntries(&info)) << c.what;
        EXPECT_EQ(nullptr, registry.GetFriendlyName(&info, &kSplitter)) << c.what;
    }
    CMCFilterModuleRegistry registry;
    EXPECT_EQ(E_INVALIDARG, registry.Init(nullptr));

    // A bad descriptor after a good one empties the table; the next good Init builds it again.
    CMCFactoryTemplate table[8] = {};
    CMCFilterModuleInfo info = MakeInfo(table, 8, 3);
    ASSERT_EQ(S_FALSE, registry.Init(&info));
    EXPECT_EQ(E_INVALIDARG, registry.Init(nullptr));
    // FindTemplate takes no descriptor, so it can only search the table as it stands, and that is
    // empty now.
    EXPECT_EQ(nullptr, registry.FindTemplate(kSplitter));
    // This query does get the good descriptor and builds the table again from it, without another
    // explicit Init.
    EXPECT_EQ(4, registry.GetEntryCount(&info));
}

// Creates the information filter, takes its description as XML, loads that into a document and
// compares it with the setup records at the top.
TEST(ModuleInformationFilter, DescribesTheBuiltInTemplates)
{
    // Must come before the filter is created: Create receives no descriptor, so the process-wide
    // table has to be filled from g_processInfo first.
    ASSERT_EQ(4, MCFilterModuleGetEntryCount(&g_processInfo));
    CMDCDshowFilterXMLDocModule::EnsureClassesRegistered();

    HRESULT hr = S_OK;
    CUnknown* object = CZUVOMCLInfo::Create(nullptr, &hr);
    ASSERT_NE(nullptr, object);
    // Takes the one reference that Attach then adopts without adding another. A plain assignment
    // to the ComPtr would add a second one, and the object would never be freed.
    object->NonDelegatingAddRef();
    ComPtr<IUnknown> unknown;
    unknown.Attach(object->GetInnerUnknown());
    ComPtr<IZUVOMCLInfo> info;
    ASSERT_EQ(S_OK, unknown.As(&info));
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, info.As(&filter));
    CLSID clsid{};
    ASSERT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_CZUVOMCLInfo, clsid));
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, filter->EnumPins(&pins));
    IPin* pin = nullptr;
    // S_FALSE means that fewer pins were delivered than asked for, here none. The null count
    // pointer is allowed because just one pin is requested.
    EXPECT_EQ(S_FALSE, pins->Next(1, &pin, nullptr));

    BSTR raw = nullptr;
    // Only the exact class name is accepted. Another document class is refused, and so is the
    // right name in lowercase.
    EXPECT_EQ(E_INVALIDARG, info->GetDescription(&raw, L"CMDCComComponentXMLDoc"));
    EXPECT_EQ(E_INVALIDARG, info->GetDescription(&raw, L"cmdcdshowfilterxmldocmodule"));
    EXPECT_EQ(E_POINTER, info->GetDescription(nullptr, L"CMDCDshowFilterXMLDocModule"));
    ASSERT_EQ(S_OK, info->GetDescription(&raw, L"CMDCDshowFilterXMLDocModule"));
    // The string belongs to the caller, so it is copied by its stored length and then freed with
    // SysFreeString.
    std::wstring wide(raw, SysStringLen(raw));
    SysFreeString(raw);
    // Cuts each wide character down to one byte, which keeps the text intact only while the names
    // in the templates are plain ASCII.
    const std::string text(wide.begin(), wide.end());

    CPSDOM* loaded = nullptr;
    ASSERT_EQ(S_OK, LoadObjectFromXmlText(&loaded, text, "CMDCDshowFilterXMLDocModule")) << text;
    std::unique_ptr<CMDCDshowFilterXMLDocModule> doc(static_cast<CMDCDshowFilterXMLDocModule*>(loaded));
    // The module name is the file name of the running executable, so renaming the test program
    // means changing this line too.
    EXPECT_EQ(L"description_document_tests.exe", doc->m_wsModuleName);
    EXPECT_TRUE(IsEqualGUID(kModule, doc->m_guidModuleID));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, doc->m_guidID));
    long count = 0;
    ASSERT_EQ(S_OK, doc->GetObjectCount(&count));
    // The table has four entries, but the appended one is left out of the description.
    ASSERT_EQ(3, count) << "two filters and a page; the information filter is not described";

    auto* splitter = dynamic_cast<CMDCDshowFilterXMLDocFilter*>(doc->GetObject(0));
    ASSERT_NE(nullptr, splitter);
    EXPECT_EQ(L"Test Splitter", splitter->m_wsFriendlyName);
    EXPECT_EQ(L"splits", splitter->m_wsAdditionalInformations);
    EXPECT_EQ(0x600000ul, splitter->m_dwMerit);
    EXPECT_TRUE(IsEqualGUID(kSplitter, splitter->m_guidClassID));
    // The template's class id fills both the class id and the object id of the description.
    EXPECT_TRUE(IsEqualGUID(kSplitter, splitter->m_guidObjectID));
    EXPECT_TRUE(IsEqualGUID(kLibrary, splitter->m_guidLibID));
    EXPECT_TRUE(splitter->m_bShowXMLPage);
    EXPECT_FALSE(splitter->m_bShowAboutPage);
    long pinCount = 0;
    ASSERT_EQ(S_OK, splitter->GetPinCount(&pinCount));
    ASSERT_EQ(2, pinCount);
    CMDCDshowFilterXMLDocPin* output = splitter->GetPin(1);
    ASSERT_NE(nullptr, output);
    EXPECT_EQ(L"Output", output->m_wsName);
    EXPECT_TRUE(output->m_bOutput);
    EXPECT_TRUE(output->m_bCanZero);
    EXPECT_TRUE(output->m_bCanMany);
    EXPECT_FALSE(output->m_bRendered);
    GUID major{}, minor{};
    // Position 1 is the second of the two output types, so this also shows that the type count in
    // the pin record is followed.
    ASSERT_EQ(S_OK, output->GetPinType(1, &major, &minor));
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, major));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_PCM, minor));

    auto* muxer = dynamic_cast<CMDCDshowFilterXMLDocFilter*>(doc->GetObject(1));
    ASSERT_NE(nullptr, muxer);
    // The friendly name comes from the setup record, whose text is null, and not from the
    // template, which does say "Test Muxer". The null library pointer likewise becomes GUID_NULL.
    EXPECT_EQ(L"", muxer->m_wsFriendlyName);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, muxer->m_guidLibID));
    EXPECT_TRUE(muxer->m_bShowAboutPage);
    auto* page = dynamic_cast<CMDCDshowFilterPPageDoc*>(doc->GetObject(2));
    ASSERT_NE(nullptr, page);
    // Without a setup record the name can only come from the template itself.
    EXPECT_EQ(L"Test Page", page->m_wsPropertyPageName);
    EXPECT_TRUE(IsEqualGUID(kPage, page->m_guidClassID));
    EXPECT_TRUE(IsEqualGUID(kPage, page->m_guidObjectID));

    // A filter without pins joins a graph and connects to nothing.
    ComScope apartment;
    // Declared after the apartment object and therefore released before it, since locals are
    // destroyed in reverse order.
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(graph.GetAddressOf())));
    EXPECT_EQ(S_OK, graph->AddFilter(filter.Get(), L"information"));
    EXPECT_EQ(S_OK, graph->RemoveFilter(filter.Get()));
}

// Checks the COM aggregation rule from the inside: an interface of the inner object passes its
// IUnknown calls to the outer one, while the NonDelegating methods act on the inner object itself.
TEST(ModuleInformationFilter, AggregatedByAnOuterObject)
{
    // The outer object here is a plain filter of the kit; the inner filter's faces hand IUnknown
    // calls to it.
    class COuter : public CBaseFilter {
    public:
        COuter() : CBaseFilter(L"outer", nullptr, GUID_NULL) {}
        int GetPinCount() override { return 0; }
        CBasePin* GetPin(int) override { return nullptr; }
    };
    auto* outer = new COuter();
    // This hand-taken reference keeps the outer object alive while the inner faces add and release
    // references on it. The last line of the test gives it back.
    outer->NonDelegatingAddRef();
    IUnknown* outerUnknown = outer->GetInnerUnknown();

    HRESULT hr = S_OK;
    CUnknown* inner = CZUVOMCLInfo::Create(outerUnknown, &hr);
    ASSERT_NE(nullptr, inner);
    inner->NonDelegatingAddRef();
    IZUVOMCLInfo* info = nullptr;
    // Has to ask the inner object itself. The ordinary QueryInterface would go to the outer
    // object, which doesn't know this interface, as the E_NOINTERFACE check below shows.
    ASSERT_EQ(S_OK, inner->NonDelegatingQueryInterface(IID_IZUVOMCLInfo, reinterpret_cast<void**>(&info)));
    // The reference the face took went to the outer object: hand it back the same way.
    IBaseFilter* viaFace = nullptr;
    ASSERT_EQ(S_OK, info->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&viaFace)));
    // The inner filter has an IBaseFilter of its own, so comparing the address is what shows whose
    // interface was returned.
    EXPECT_EQ(static_cast<IBaseFilter*>(outer), viaFace) << "QueryInterface on the face answers for the outer object";
    viaFace->Release();
    EXPECT_EQ(E_NOINTERFACE, info->QueryInterface(IID_IZUVOMCLInfo, reinterpret_cast<void**>(&viaFace)));
    info->Release();
    // The inner object goes first, while the outer one it was created with still exists. Both
    // counts reaching 0 shows that each added reference was matched by a release.
    EXPECT_EQ(0u, inner->NonDelegatingRelease());
    EXPECT_EQ(0u, outer->NonDelegatingRelease());
}
