// The packed description resource read by a module as it loads: copies of the probe module get
// a resource each (written with the resource update functions), are loaded, and show through
// their exports how their module object table and filter-module table were built.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <oleauto.h>
#include <uuids.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/DESCipher.h"
#include "base/MD5Hash.h"
#include "base/PSObjectContainer.h"
#include "com/MCMetaInfo.h"
#include "com/MDCDshowFilterXMLDoc.h"
#include "com/MDCXMLDoc.h"
#include "probe/DescriptionProbe.h"
#include "TempFolder.h"
#include "MetaInfoBlobSupport.h"

using Microsoft::WRL::ComPtr;
using namespace probe;

namespace {

using blobtest::Bytes;
using blobtest::Pack;
using blobtest::Reseal;

// These four IDs differ in their last byte only. No built-in entry has any of them, which the
// cases with an unmatched object ID rely on.
const CLSID kRenamedClass = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x04, 0x00, 0x00, 0x01}};
const GUID kRenamedLibrary = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x04, 0x00, 0x00, 0x02}};
const CLSID kRenamedFilter = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x04, 0x00, 0x00, 0x03}};
const CLSID kRenamedPage = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x04, 0x00, 0x00, 0x04}};
// {8EA9074F-8E33-424C-90D0-F61668CB416F}
const CLSID kReporter = {0x8ea9074f, 0x8e33, 0x424c, {0x90, 0xd0, 0xf6, 0x16, 0x68, 0xcb, 0x41, 0x6f}};
// {8EA9074F-8E33-424C-90D0-F61668CB416D}
const CLSID kInformationFilter = {0x8ea9074f, 0x8e33, 0x424c, {0x90, 0xd0, 0xf6, 0x16, 0x68, 0xcb, 0x41, 0x6d}};

// Puts the path under drive Z: and turns the slashes round, so /out/probe.dll becomes
// Z:\out\probe.dll. Characters are widened one by one, which is right for plain ASCII paths only.
std::wstring ProbeWindowsPath()
{
    std::wstring path = L"Z:";
    for (const char* c = ZUVO_DESCRIPTION_PROBE_UNIX_PATH; *c; ++c)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

// Keeps a null string apart from an empty one, since the tests use a null name as the sign that a
// lookup found nothing. The caller still owns the BSTR.
std::wstring Text(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring(L"(null)");
}

// Where a test puts the resource of a copy.
enum class Lookup { First, Second };

struct Resource {
    Lookup lookup;
    Bytes bytes;
};

// A loaded copy of the probe, carrying the resources it was given.
class ProbeCopy {
public:
    // Copies the probe, writes the resources into the copy and only then loads it. Each failure
    // returns early with m_module null, so a test must check Loaded() before it uses an export.
    ProbeCopy(const TempFolder& folder, const std::vector<Resource>& resources)
    {
        static int counter = 0;
        // The counter gives each copy its own file, because the file of a module that is still
        // loaded cannot be overwritten.
        m_path = folder.File((L"probe_" + std::to_wstring(++counter) + L".dll").c_str());
        if (!CopyFileW(ProbeWindowsPath().c_str(), m_path.c_str(), FALSE))
            return;
        HANDLE update = BeginUpdateResourceW(m_path.c_str(), FALSE);
        if (!update)
            return;
        for (const Resource& r : resources) {
            // The two places swap type and name: First is type MCDMETAINFO with name 10, Second is
            // type 10 with name MCDMETAINFO. The languages differ as well, 1033 and 1031.
            BOOL added = r.lookup == Lookup::First
                             ? UpdateResourceW(update, L"MCDMETAINFO", MAKEINTRESOURCEW(10), 1033,
                                               const_cast<BYTE*>(r.bytes.data()), static_cast<DWORD>(r.bytes.size()))
                             : UpdateResourceW(update, MAKEINTRESOURCEW(10), L"MCDMETAINFO", 1031,
                                               const_cast<BYTE*>(r.bytes.data()), static_cast<DWORD>(r.bytes.size()));
            if (!added) {
                // TRUE discards the pending changes, so the copy is not left with only some of its
                // resources.
                EndUpdateResourceW(update, TRUE);
                return;
            }
        }
        // The resources reach the file only here. This has to come before the load, as the module
        // reads its description while loading.
        if (!EndUpdateResourceW(update, FALSE))
            return;
        m_module = LoadLibraryW(m_path.c_str());
    }
    // Objects obtained from the module must be released before this runs. A ComPtr declared after
    // the copy is, because locals are destroyed in reverse order.
    ~ProbeCopy()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    // A second owner of the handle would free the module twice.
    ProbeCopy(const ProbeCopy&) = delete;
    ProbeCopy& operator=(const ProbeCopy&) = delete;

    bool Loaded() const { return m_module != nullptr; }
    const std::wstring& Path() const { return m_path; }

    // Nothing checks Fn against the real export, so each caller must spell out the exact signature
    // and calling convention. A name that is not exported gives a null pointer.
    template <class Fn>
    Fn Export(const char* name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

    struct ModuleTable {
        // The tests expect S_OK when the table was built from a description, even an empty one,
        // and S_FALSE when it fell back to the built-in entries. The starting E_FAIL matches
        // neither.
        HRESULT firstInit = E_FAIL;
        int count = -1;
        BOOL holdsDescription = FALSE;
    };
    ModuleTable Module() const
    {
        ModuleTable table;
        auto fn = Export<HRESULT(WINAPI*)(HRESULT*, int*, BOOL*)>("ProbeModuleTable");
        EXPECT_EQ(S_OK, fn(&table.firstInit, &table.count, &table.holdsDescription));
        return table;
    }
    // The strings in the view belong to the caller, who frees them with FreeEntryView after the
    // last check.
    EntryView ModuleEntry(int index) const
    {
        EntryView view{};
        EXPECT_EQ(S_OK, Export<HRESULT(WINAPI*)(int, EntryView*)>("ProbeModuleEntry")(index, &view));
        return view;
    }
    // Looks an entry up by object ID and returns "(null)" if no name came back. The text is copied
    // before the BSTR is freed, and SysFreeString accepts null.
    std::wstring ModuleFriendlyName(const GUID& key, CLSID* classId) const
    {
        BSTR name = nullptr;
        EXPECT_EQ(S_OK, Export<HRESULT(WINAPI*)(const GUID*, BSTR*, CLSID*)>("ProbeModuleLookup")(&key, &name, classId));
        std::wstring text = Text(name);
        SysFreeString(name);
        return text;
    }
    HRESULT GetClassObject(const CLSID& clsid, IClassFactory** factory) const
    {
        auto fn = Export<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>("DllGetClassObject");
        return fn(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory));
    }

    // Reuses the struct of the COM table for the separate filter table, which is built from the
    // same resource and can succeed or fall back independently.
    ModuleTable Filters() const
    {
        ModuleTable table;
        auto fn = Export<HRESULT(WINAPI*)(HRESULT*, int*, BOOL*)>("ProbeFilterTable");
        EXPECT_EQ(S_OK, fn(&table.firstInit, &table.count, &table.holdsDescription));
        return table;
    }
    TemplateView FilterEntry(int index) const
    {
        TemplateView view{};
        EXPECT_EQ(S_OK, Export<HRESULT(WINAPI*)(int, TemplateView*)>("ProbeFilterEntry")(index, &view));
        return view;
    }
    struct FilterLookup {
        std::wstring name;
        CLSID classId{};
        // Starts at a value that is neither on nor off, so a 0 seen by a test must have been
        // written by the export.
        BYTE showXMLPage = 0xFF;
        BYTE showAboutPage = 0xFF;
    };
    FilterLookup FilterFor(const GUID& key) const
    {
        FilterLookup result;
        BSTR name = nullptr;
        auto fn = Export<HRESULT(WINAPI*)(const GUID*, BSTR*, CLSID*, BYTE*, BYTE*)>("ProbeFilterLookup");
        EXPECT_EQ(S_OK, fn(&key, &name, &result.classId, &result.showXMLPage, &result.showAboutPage));
        result.name = Text(name);
        SysFreeString(name);
        return result;
    }

private:
    std::wstring m_path;
    HMODULE m_module = nullptr;
};

// Changes the deciphered text length T and seals the blob again.
void RewriteTextLength(Bytes& blob, DWORD textLength)
{
    CAlignedByteBuffer body;
    ASSERT_NO_FATAL_FAILURE(blobtest::EncipherBodyWithTextLength(blob, textLength, body));
    // The new ciphertext replaces the old from offset 36 on; the bytes before it, with the
    // ciphertext length at offset 32, stay as they are.
    std::memcpy(blob.data() + 36, body.GetData(), body.GetDataLength());
    // Without a new digest the blob would be refused for that reason and the text length would
    // never be looked at.
    Reseal(blob);
}

// objectId names the built-in entry to match and classId is the CLSID it is offered under; passing
// the same value twice keeps the class as it was. The name "Kept" also yields the ProgID "Kept.1"
// and the version-independent ProgID "Kept".
CMDCComObjectXMLDoc* Describe(const GUID& objectId, const GUID& classId, const wchar_t* name)
{
    auto* object = new CMDCComObjectXMLDoc();
    object->m_guidObjectID = objectId;
    object->m_guidClassID = classId;
    object->m_guidLibID = kRenamedLibrary;
    object->m_wsFriendlyName = name;
    object->m_wsProgID = std::wstring(name) + L".1";
    object->m_wsVerIndProgID = name;
    object->m_wsAdditionalInformations = L"described";
    return object;
}

// The second built-in class offered under a new CLSID and names, an item of another class (the
// container, which the COM description classes register along with themselves), and the first
// built-in class under its own CLSID.
Bytes RenamingComponentBlob()
{
    CMDCComComponentXMLDoc doc;
    doc.m_wsModuleName = L"probe.dll";
    // The order of adding is the order of the table, so the tests find the renamed class at 0, the
    // empty entry at 1 and the kept class at 2.
    EXPECT_EQ(S_OK, doc.AddObject(Describe(kSecondClass, kRenamedClass, L"Renamed")));
    EXPECT_EQ(S_OK, doc.AddObject(new CTQBPSObjectContainer()));
    EXPECT_EQ(S_OK, doc.AddObject(Describe(kFirstClass, kFirstClass, L"Kept")));
    return Pack(doc);
}

// The renderer template offered under a new CLSID with pins of its own, the settings page under
// a new CLSID, and an item of another class.
std::unique_ptr<CMDCDshowFilterXMLDocModule> RenamingFilterDocument()
{
    auto doc = std::make_unique<CMDCDshowFilterXMLDocModule>();
    auto* filter = new CMDCDshowFilterXMLDocFilter();
    // Ties the item to a built-in template; the new CLSID, names and pins below are laid over that
    // template's creator.
    filter->m_guidObjectID = kRendererFilter;
    filter->m_guidClassID = kRenamedFilter;
    filter->m_guidLibID = kRenamedLibrary;
    filter->m_wsFriendlyName = L"Described Renderer";
    filter->m_wsAdditionalInformations = L"renders";
    filter->m_dwMerit = 0x800001;
    // The about page is left at its default, so the two switches are expected to come out
    // different, 1 and 0.
    filter->m_bShowXMLPage = true;
    CMDCDshowFilterXMLDocPin* pin = filter->AddPin();
    pin->m_wsName = L"Audio In";
    pin->m_bRendered = true;
    pin->m_bCanMany = true;
    pin->AddPinType(&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM);
    pin->AddPinType(&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL);
    // An output pin without media types. One of the spoiling cases reaches it as pin 1 and puts a
    // wrong item into its empty type list.
    CMDCDshowFilterXMLDocPin* second = filter->AddPin();
    second->m_wsName = L"Out";
    second->m_bOutput = true;
    EXPECT_EQ(S_OK, doc->AddObject(filter));
    // Carries neither pins nor a library ID, and its table entry is expected to have no setup
    // data.
    auto* page = new CMDCDshowFilterPPageDoc();
    page->m_guidObjectID = kSettingsPage;
    page->m_guidClassID = kRenamedPage;
    page->m_wsPropertyPageName = L"Described Page";
    EXPECT_EQ(S_OK, doc->AddObject(page));
    EXPECT_EQ(S_OK, doc->AddObject(new CMDCDshowFilterXMLDocModuleDescription()));
    return doc;
}

class DescriptionResource : public ::testing::Test {
protected:
    // The documents are packed in the test process, so the description classes are registered here
    // once, before the first test runs.
    static void SetUpTestSuite()
    {
        CMDCComComponentXMLDoc::EnsureClassesRegistered();
        CMDCDshowFilterXMLDocModule::EnsureClassesRegistered();
    }

    // A copy whose tables must both be the built-in ones.
    void ExpectBuiltInTables(const ProbeCopy& copy, const char* what)
    {
        // The three entries are the two built-in classes and the reporter, which the table adds by
        // itself.
        const ProbeCopy::ModuleTable module = copy.Module();
        EXPECT_EQ(S_FALSE, module.firstInit) << what;
        EXPECT_EQ(3, module.count) << what;
        EXPECT_FALSE(module.holdsDescription) << what;
        ComPtr<IClassFactory> factory;
        // This is the class that the renaming description would hide, so reaching it under its own
        // CLSID proves that no description was applied.
        EXPECT_EQ(S_OK, copy.GetClassObject(kSecondClass, &factory)) << what;
        const ProbeCopy::ModuleTable filters = copy.Filters();
        EXPECT_EQ(S_FALSE, filters.firstInit) << what;
        // Source filter, renderer, settings page and the information filter.
        EXPECT_EQ(4, filters.count) << what;
        EXPECT_FALSE(filters.holdsDescription) << what;
    }

    // Outlives the copies, which are locals of the test bodies, so their modules are unloaded
    // before the folder goes.
    TempFolder folder;
};

}  // namespace

TEST_F(DescriptionResource, ModuleWithoutResourceUsesItsBuiltInEntries)
{
    ProbeCopy copy(folder, {});
    ASSERT_TRUE(copy.Loaded());
    ExpectBuiltInTables(copy, "no resource");
    EntryView first = copy.ModuleEntry(0);
    // A creator index of 0 or more is the position of the built-in entry whose creator is used, -1
    // marks an empty entry and -2 an entry that the table adds by itself.
    EXPECT_EQ(0, first.creatorIndex);
    EXPECT_EQ(L"Probe First object", Text(first.friendlyName));
    FreeEntryView(first);
    EntryView reporter = copy.ModuleEntry(2);
    EXPECT_EQ(-2, reporter.creatorIndex);
    EXPECT_TRUE(IsEqualCLSID(kReporter, reporter.clsid));
    FreeEntryView(reporter);

    CMCMetaInfoResource resource;
    // A file without the resource and a file that does not exist give the same E_FAIL; only the
    // null name below is told apart.
    EXPECT_EQ(E_FAIL, resource.LoadMetaInfoResourceFromFile(copy.Path().c_str()));
    EXPECT_EQ(E_FAIL, resource.LoadMetaInfoResourceFromFile(folder.File(L"missing.dll").c_str()));
    EXPECT_EQ(E_POINTER, resource.LoadMetaInfoResource(nullptr));
}

TEST_F(DescriptionResource, ComponentDescriptionRenamesBuiltInClasses)
{
    const Bytes blob = RenamingComponentBlob();
    // The same blob has to give the same table from either place, so every check below runs once
    // for each.
    for (Lookup lookup : {Lookup::First, Lookup::Second}) {
        const char* what = lookup == Lookup::First ? "first lookup" : "second lookup";
        ProbeCopy copy(folder, {{lookup, blob}});
        ASSERT_TRUE(copy.Loaded()) << what;

        CMCMetaInfoResource resource;
        ASSERT_EQ(S_OK, resource.LoadMetaInfoResourceFromFile(copy.Path().c_str())) << what;
        // Compares length and content, so padding added by the resource functions or a cut-off
        // tail would show.
        EXPECT_EQ(blob, Bytes(resource.GetBytes(), resource.GetBytes() + resource.GetLength())) << what;

        const ProbeCopy::ModuleTable table = copy.Module();
        EXPECT_EQ(S_OK, table.firstInit) << what;
        // Three described items plus the reporter; the item of another class still takes up a
        // place.
        ASSERT_EQ(4, table.count) << what;
        EXPECT_TRUE(table.holdsDescription) << what;

        EntryView renamed = copy.ModuleEntry(0);
        EXPECT_TRUE(IsEqualCLSID(kRenamedClass, renamed.clsid)) << what;
        EXPECT_TRUE(IsEqualGUID(kRenamedLibrary, renamed.libId)) << what;
        // The item stands at position 0 but uses creator 1, because it is matched by its object
        // ID, kSecondClass, and not by its position.
        EXPECT_EQ(1, renamed.creatorIndex) << what;
        EXPECT_EQ(L"Renamed", Text(renamed.friendlyName));
        EXPECT_EQ(L"Renamed.1", Text(renamed.progId));
        EXPECT_EQ(L"Renamed", Text(renamed.verIndProgId));
        EXPECT_EQ(L"described", Text(renamed.information));
        FreeEntryView(renamed);
        EntryView other = copy.ModuleEntry(1);
        EXPECT_FALSE(other.hasClsid) << "an item of another class leaves its entry empty";
        EXPECT_EQ(-1, other.creatorIndex);
        EXPECT_EQ(nullptr, other.friendlyName);
        FreeEntryView(other);
        EntryView kept = copy.ModuleEntry(2);
        // The reverse of the renamed entry: third in the document, yet tied to the first built-in
        // creator.
        EXPECT_EQ(0, kept.creatorIndex);
        FreeEntryView(kept);
        EntryView reporter = copy.ModuleEntry(3);
        EXPECT_EQ(-2, reporter.creatorIndex);
        FreeEntryView(reporter);

        // The class is offered under its new CLSID only, made by the built-in creator.
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(S_OK, copy.GetClassObject(kRenamedClass, &factory)) << what;
        ComPtr<IProbeObject> object;
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IProbeObject, reinterpret_cast<void**>(object.GetAddressOf())));
        EXPECT_EQ(1, object->BuiltInIndex());
        object.Reset();
        factory.Reset();
        // The old CLSID is gone because the described entries replace the built-in ones and are
        // not added to them.
        EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, copy.GetClassObject(kSecondClass, &factory)) << what;
        EXPECT_EQ(S_OK, copy.GetClassObject(kReporter, &factory)) << what;
        factory.Reset();

        // Lookups by object ID go through the held document.
        CLSID classId{};
        EXPECT_EQ(L"Renamed", copy.ModuleFriendlyName(kSecondClass, &classId));
        EXPECT_TRUE(IsEqualCLSID(kRenamedClass, classId));
        // The new CLSID is in the table, but the lookup compares object IDs and so does not find
        // it.
        EXPECT_EQ(L"(null)", copy.ModuleFriendlyName(kRenamedClass, &classId));
        // classId still held kRenamedClass from the lookup before, so the null GUID shows that a
        // miss clears the output.
        EXPECT_TRUE(IsEqualCLSID(GUID_NULL, classId));

        // The filter-module table finds no filter-module description in it.
        const ProbeCopy::ModuleTable filters = copy.Filters();
        // Both tables read the same resource and each accepts only its own kind of document, so
        // here the filter table keeps its four built-in entries.
        EXPECT_EQ(S_FALSE, filters.firstInit) << what;
        EXPECT_EQ(4, filters.count) << what;
    }
}

TEST_F(DescriptionResource, RefusedResourcesFallBackToTheBuiltInEntries)
{
    const Bytes good = RenamingComponentBlob();
    // The blob starts with 36 bytes of header, the last four of them the ciphertext length;
    // everything after that is ciphertext.
    const DWORD cipherLength = static_cast<DWORD>(good.size() - 36);
    CMDCComComponentXMLDoc unknownObject;
    // Well formed and correctly sealed, so it gets through all checks of the blob and fails only
    // when its object ID is matched against the built-in entries.
    unknownObject.AddObject(Describe(kRenamedClass, kRenamedClass, L"Nobody"));
    // The case functions capture this document by reference and run later in the loop, so it has
    // to live as long as they do.
    std::unique_ptr<CMDCDshowFilterXMLDocModule> filterDoc = RenamingFilterDocument();

    struct Case {
        const char* what;
        std::function<Bytes()> make;
    };
    // Each function damages a fresh copy of the good blob in one way. Those that change a length
    // seal it again, so the digest is right and the length check itself is reached; the digest
    // case flips one bit and leaves the old seal.
    const Case cases[] = {
        {"wrong signature", [&] { Bytes b = good; b[0] ^= 0xFF; return b; }},
        {"bad digest", [&] { Bytes b = good; b[good.size() / 2] ^= 1; return b; }},
        {"ciphertext length of 8", [&] { Bytes b = good; b[32] = 8; b[33] = b[34] = b[35] = 0; Reseal(b); return b; }},
        {"ciphertext length past the resource",
         [&] {
             Bytes b = good;
             // Claims 64 bytes more than follow the header, so reading that many would run past
             // the end of the resource.
             const DWORD past = cipherLength + 64;
             std::memcpy(b.data() + 32, &past, 4);
             Reseal(b);
             return b;
         }},
        {"text length past the deciphered bytes", [&] { Bytes b = good; RewriteTextLength(b, cipherLength); return b; }},
        {"31 bytes", [&] { return Bytes(good.begin(), good.begin() + 31); }},
        {"33 bytes", [&] { return Bytes(good.begin(), good.begin() + 33); }},
        {"an object ID that no built-in entry has", [&] { return Pack(unknownObject); }},
        {"a filter-module description", [&] { return Pack(*filterDoc); }},
    };
    for (const Case& c : cases) {
        const Bytes bytes = c.make();
        ProbeCopy copy(folder, {{Lookup::First, bytes}});
        ASSERT_TRUE(copy.Loaded()) << c.what;
        // This one description is valid for the filter table, which therefore does not fall back;
        // only the COM table is checked for its built-in entries.
        if (std::string(c.what) != "a filter-module description") {
            ExpectBuiltInTables(copy, c.what);
        } else {
            EXPECT_EQ(S_FALSE, copy.Module().firstInit);
            EXPECT_EQ(3, copy.Module().count);
        }
    }

    // Short resources: 31 bytes are not loaded; 33 bytes load and fail the check.
    ProbeCopy shortest(folder, {{Lookup::First, Bytes(good.begin(), good.begin() + 31)}});
    // Reused for all the loads below, so each successful load has to replace what the previous one
    // left.
    CMCMetaInfoResource resource;
    EXPECT_EQ(E_FAIL, resource.LoadMetaInfoResourceFromFile(shortest.Path().c_str()));
    // Stored in the second place, so the fallback lookup is used for a short resource as well.
    ProbeCopy shortOne(folder, {{Lookup::Second, Bytes(good.begin(), good.begin() + 33)}});
    ASSERT_EQ(S_OK, resource.LoadMetaInfoResourceFromFile(shortOne.Path().c_str()));
    EXPECT_EQ(33u, resource.GetLength());
    EXPECT_EQ(E_INVALIDARG, CMCMetaInfoReader::VerifyMetaInfoBlob(resource.GetBytes(), resource.GetLength()));

    // The first lookup wins over the second.
    ProbeCopy both(folder, {{Lookup::First, good}, {Lookup::Second, Bytes(good.begin(), good.begin() + 40)}});
    ASSERT_EQ(S_OK, resource.LoadMetaInfoResourceFromFile(both.Path().c_str()));
    // The second resource is only 40 bytes long, so the length alone tells which of the two was
    // loaded.
    EXPECT_EQ(good.size(), resource.GetLength());
}

TEST_F(DescriptionResource, EmptyDescriptionLeavesTheModuleWithoutClasses)
{
    CMDCComComponentXMLDoc empty;
    ProbeCopy copy(folder, {{Lookup::First, Pack(empty)}});
    ASSERT_TRUE(copy.Loaded());
    const ProbeCopy::ModuleTable table = copy.Module();
    // An empty description is still a valid one: it counts as built, so there is no fallback to
    // the built-in classes.
    EXPECT_EQ(S_OK, table.firstInit);
    // Not even the reporter is added when nothing is described, hence 0 and not 1, and its CLSID
    // is refused below as well.
    EXPECT_EQ(0, table.count);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, copy.GetClassObject(kFirstClass, &factory));
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, copy.GetClassObject(kReporter, &factory));
}

TEST_F(DescriptionResource, FilterModuleDescriptionBuildsTheFilterTable)
{
    std::unique_ptr<CMDCDshowFilterXMLDocModule> doc = RenamingFilterDocument();
    ProbeCopy copy(folder, {{Lookup::First, Pack(*doc)}});
    ASSERT_TRUE(copy.Loaded());
    const ProbeCopy::ModuleTable table = copy.Filters();
    EXPECT_EQ(S_OK, table.firstInit);
    // Filter, page and the item of another class from the document, then the information filter
    // that the table adds.
    ASSERT_EQ(4, table.count);
    EXPECT_TRUE(table.holdsDescription);
    EXPECT_EQ(S_FALSE, copy.Module().firstInit) << "the COM table finds no component description";

    TemplateView filter = copy.FilterEntry(0);
    EXPECT_TRUE(IsEqualCLSID(kRenamedFilter, filter.clsid));
    // Matched through object ID kRendererFilter, which is the second built-in template, so its
    // creator does the work under the new CLSID.
    EXPECT_EQ(1, filter.creatorIndex);
    EXPECT_EQ(L"Described Renderer", Text(filter.name));
    ASSERT_TRUE(filter.hasSetup);
    // The setup data holds its own copies of CLSID and name, so they have to follow the
    // description too and not keep the template's values.
    EXPECT_TRUE(IsEqualCLSID(kRenamedFilter, filter.setupClsid));
    EXPECT_TRUE(IsEqualGUID(kRenamedLibrary, filter.setupLibId));
    EXPECT_EQ(L"Described Renderer", Text(filter.setupName));
    EXPECT_EQ(L"renders", Text(filter.setupInformation));
    EXPECT_EQ(0x800001u, filter.merit);
    EXPECT_EQ(1, filter.showXMLPage);
    EXPECT_EQ(0, filter.showAboutPage);
    ASSERT_EQ(2u, filter.pinCount);
    EXPECT_EQ(L"Audio In", Text(filter.pins[0].name));
    EXPECT_TRUE(filter.pins[0].rendered);
    EXPECT_TRUE(filter.pins[0].many);
    EXPECT_FALSE(filter.pins[0].output);
    ASSERT_EQ(2u, filter.pins[0].typeCount);
    // Index 1 is the second type of the pin, which repeats the major type and has the null
    // subtype; it is kept as an entry of its own.
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, filter.pins[0].major[1]));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_NULL, filter.pins[0].minor[1]));
    EXPECT_EQ(L"Out", Text(filter.pins[1].name));
    EXPECT_TRUE(filter.pins[1].output);
    // A pin without media types is no error and stays in the table with a count of 0.
    EXPECT_EQ(0u, filter.pins[1].typeCount);
    FreeTemplateView(filter);

    TemplateView page = copy.FilterEntry(1);
    EXPECT_TRUE(IsEqualCLSID(kRenamedPage, page.clsid));
    // The settings page is the third built-in template, so its creator index is 2 although it
    // stands at position 1.
    EXPECT_EQ(2, page.creatorIndex);
    EXPECT_EQ(L"Described Page", Text(page.name));
    EXPECT_FALSE(page.hasSetup);
    FreeTemplateView(page);
    TemplateView other = copy.FilterEntry(2);
    EXPECT_FALSE(other.hasClsid);
    FreeTemplateView(other);
    TemplateView information = copy.FilterEntry(3);
    EXPECT_TRUE(IsEqualCLSID(kInformationFilter, information.clsid));
    EXPECT_EQ(-2, information.creatorIndex);
    FreeTemplateView(information);

    // Lookups go through the document by object ID; the page switches need a template lookup,
    // which a description-built table does not offer.
    ProbeCopy::FilterLookup renderer = copy.FilterFor(kRendererFilter);
    EXPECT_EQ(L"Described Renderer", renderer.name);
    EXPECT_TRUE(IsEqualCLSID(kRenamedFilter, renderer.classId));
    EXPECT_EQ(L"Described Page", copy.FilterFor(kSettingsPage).name);
    EXPECT_TRUE(IsEqualCLSID(kRenamedPage, copy.FilterFor(kSettingsPage).classId));
    ProbeCopy::FilterLookup byNewClsid = copy.FilterFor(kRenamedFilter);
    EXPECT_EQ(L"(null)", byNewClsid.name);
    // The lookup started this field at 0xFF, so 0 means that the export wrote it even though
    // nothing was found.
    EXPECT_EQ(0, byNewClsid.showXMLPage);
    // The source filter was not described. With a description in force its built-in template is
    // not consulted, so the lookup comes back empty.
    EXPECT_TRUE(IsEqualCLSID(GUID_NULL, copy.FilterFor(kSourceFilter).classId));
}

TEST_F(DescriptionResource, UnusableFilterDescriptionsFallBack)
{
    struct Case {
        const char* what;
        std::function<void(CMDCDshowFilterXMLDocModule&)> spoil;
        HRESULT expected;
        int count;
    };
    const Case cases[] = {
        {"an object ID that no template has",
         [](CMDCDshowFilterXMLDocModule& d) {
             // Object 0 is the filter because RenamingFilterDocument adds it first; the cast
             // depends on that order. kRenamedFilter is a CLSID from the description and no
             // template's object ID.
             static_cast<CMDCDshowFilterXMLDocFilter*>(d.GetObject(0))->m_guidObjectID = kRenamedFilter;
         },
         S_FALSE, 4},
        {"a pin vector holding no pin",
         [](CMDCDshowFilterXMLDocModule& d) {
             // The vector takes objects of any description class, so a property page can stand
             // where a pin is expected. It follows two good pins, and still the whole description
             // is refused.
             static_cast<CMDCDshowFilterXMLDocFilter*>(d.GetObject(0))->m_vPins.AddItem(new CMDCDshowFilterPPageDoc());
         },
         S_FALSE, 4},
        {"a media type that cannot be read",
         [](CMDCDshowFilterXMLDocModule& d) {
             auto* filter = static_cast<CMDCDshowFilterXMLDocFilter*>(d.GetObject(0));
             // Pin 1 had no types, so this page object is the only item in its type list.
             filter->GetPin(1)->m_vPinTypes.AddItem(new CMDCDshowFilterPPageDoc());
         },
         S_FALSE, 4},
        {"no objects at all", [](CMDCDshowFilterXMLDocModule& d) { d.RemoveAllObjects(); }, S_OK, 0},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since spoil changes the document and the damage must not carry
        // over to the next one.
        std::unique_ptr<CMDCDshowFilterXMLDocModule> doc = RenamingFilterDocument();
        c.spoil(*doc);
        ProbeCopy copy(folder, {{Lookup::First, Pack(*doc)}});
        ASSERT_TRUE(copy.Loaded()) << c.what;
        const ProbeCopy::ModuleTable table = copy.Filters();
        // The three damaged documents fall back with S_FALSE and 4 entries, while the emptied one
        // is accepted with S_OK and 0.
        EXPECT_EQ(c.expected, table.firstInit) << c.what;
        EXPECT_EQ(c.count, table.count) << c.what;
        // Holds for the emptied document too: its table counts as built, but no description is
        // kept for lookups.
        EXPECT_FALSE(table.holdsDescription) << c.what;
    }
}

TEST_F(DescriptionResource, FilterRegistration)
{
    // Carries no resource, so the built-in CLSIDs are the ones that get registered.
    ProbeCopy copy(folder, {});
    ASSERT_TRUE(copy.Loaded());
    auto registration = copy.Export<HRESULT(WINAPI*)(BOOL)>("ProbeFilterRegistration");

    // A GUID in braces takes 38 characters and a terminator, so 40 are enough.
    auto keyText = [](const GUID& guid) {
        wchar_t text[40];
        StringFromGUID2(guid, text, 40);
        return std::wstring(text);
    };
    // A null value name reads the default value of the key. A missing key, a missing value or one
    // that is not a string gives "(none)", which no entry here uses as real text.
    auto readDefault = [](const std::wstring& key, const wchar_t* value) {
        wchar_t data[MAX_PATH * 2] = {};
        DWORD size = sizeof(data);
        if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), value, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
            return std::wstring(L"(none)");
        return std::wstring(data);
    };
    // The DirectShow filter category; a registered filter has a key named after its CLSID below
    // it, apart from its COM server key.
    const std::wstring instances = L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\";

    ASSERT_EQ(S_OK, registration(TRUE));
    for (const CLSID* clsid : {&kSourceFilter, &kRendererFilter, &kSettingsPage, &kInformationFilter}) {
        const std::wstring server = L"CLSID\\" + keyText(*clsid) + L"\\InprocServer32";
        // The server path has to be that of this very copy and not of the probe it was copied
        // from.
        EXPECT_EQ(copy.Path(), readDefault(server, nullptr));
        EXPECT_EQ(L"Both", readDefault(server, L"ThreadingModel"));
    }
    EXPECT_EQ(L"Probe Source", readDefault(L"CLSID\\" + keyText(kSourceFilter), nullptr));
    EXPECT_EQ(L"Probe Renderer", readDefault(instances + keyText(kRendererFilter), L"FriendlyName"));
    EXPECT_EQ(L"(none)", readDefault(instances + keyText(kSettingsPage), L"FriendlyName"))
        << "a property page is no filter";

    // Registry entries outlive the process, so this step also removes what the test wrote.
    ASSERT_EQ(S_OK, registration(FALSE));
    for (const CLSID* clsid : {&kSourceFilter, &kRendererFilter, &kSettingsPage, &kInformationFilter})
        EXPECT_EQ(L"(none)", readDefault(L"CLSID\\" + keyText(*clsid), nullptr));
    EXPECT_EQ(L"(none)", readDefault(instances + keyText(kSourceFilter), L"FriendlyName"));
    // Unregistering what is not registered succeeds.
    EXPECT_EQ(S_OK, registration(FALSE));
}
