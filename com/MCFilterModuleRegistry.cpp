/*
 * Builds the module's table of factory templates on first use and then answers lookups and COM and
 * DirectShow registration from it. Init keeps the caller's descriptor and first tries the module's
 * own description document; without a usable one it falls back to the built-in templates. A
 * described template takes its names, ids and pins from the document, but its creator functions
 * from the built-in template whose class id equals the described object id. The public calls run
 * Init themselves, so they need no set order, and they share one registry object. Registration
 * then walks the finished table, writing or removing server keys and filter mapper entries.
 */
#include "com/MCFilterModuleRegistry.h"

#include <objbase.h>
#include <uuids.h>
#include <wrl/client.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/ScopedHandle.h"
#include "base/TextHelpers.h"
#include "baseclasses/FilterMapperScope.h"
#include "com/MCMetaInfo.h"
#include "com/MCRuntimeTable.h"
#include "com/MDCDshowFilterXMLDoc.h"
#include "com/ZUVOMCLInfo.h"

// Init compares the caller's cbSize with kDescriptorSize and then copies the whole struct, so the
// constant and the real size must agree or the copy would not match what was checked.
static_assert(sizeof(CMCFilterModuleInfo) == CMCFilterModuleRegistry::kDescriptorSize,
              "a filter module's descriptor is ten 32-bit words");

namespace {

// The registry form of a GUID, "{...}".
std::wstring GuidKeyText(const GUID& guid)
{
    // The text form takes 38 characters and a terminator, 39 in all, so 40 is enough;
    // StringFromGUID2 returns zero when the buffer is too small.
    wchar_t text[40] = {};
    if (StringFromGUID2(guid, text, 40) == 0)
        return std::wstring();
    return text;
}

HRESULT SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The size is in bytes and takes in the terminator, as REG_SZ data needs: "Both" is stored as
    // (4 + 1) * 2 = 10 bytes. A null name sets the key's default value.
    const LONG status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT CreateKey(HKEY parent, const std::wstring& path, CScopedRegKey& key)
{
    // An existing key is opened rather than refused, so registering a second time overwrites the
    // values in place.
    const LONG status = RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                        nullptr, key.Put(), nullptr);
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

// CLSID\{clsid} with the name, InprocServer32 with the module path and the threading model.
HRESULT RegisterServer(const CLSID& clsid, const wchar_t* name, const std::wstring& modulePath)
{
    const std::wstring clsidKey = L"CLSID\\" + GuidKeyText(clsid);
    CScopedRegKey classKey;
    HRESULT hr = CreateKey(HKEY_CLASSES_ROOT, clsidKey, classKey);
    // Each step runs only if those before it succeeded, and the first failure is what the caller
    // gets. Keys already written are left as they are. A template without a name gets an empty
    // default value.
    if (SUCCEEDED(hr))
        hr = SetStringValue(classKey.Get(), nullptr, name ? name : L"");
    CScopedRegKey serverKey;
    if (SUCCEEDED(hr))
        hr = CreateKey(classKey.Get(), L"InprocServer32", serverKey);
    if (SUCCEEDED(hr))
        hr = SetStringValue(serverKey.Get(), nullptr, modulePath);
    if (SUCCEEDED(hr))
        hr = SetStringValue(serverKey.Get(), L"ThreadingModel", L"Both");
    return hr;
}

HRESULT UnregisterServer(const CLSID& clsid)
{
    const std::wstring clsidKey = L"CLSID\\" + GuidKeyText(clsid);
    // The whole tree is deleted because InprocServer32 lies below the class key. A missing key
    // counts as success, so unregistering twice gives no error.
    const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, clsidKey.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace

// {8EA9074F-8E33-424C-90D0-F61668CB416D}
const CLSID CLSID_CZUVOMCLInfo = {0x8ea9074f, 0x8e33, 0x424c, {0x90, 0xd0, 0xf6, 0x16, 0x68, 0xcb, 0x41, 0x6d}};

// The templates built from a description and everything they point to.
struct CMCFilterModuleRegistry::DescriptionTable {
    // Storage behind one AMOVIESETUP_PIN. The entries of types point into typeGuids, and the pin
    // record points to name and types, so none of these may be resized once the records are
    // filled.
    struct OwnedPin {
        std::wstring name;
        std::vector<GUID> typeGuids;
        std::vector<AMOVIESETUP_MEDIATYPE> types;
    };
    // Backing store of one template. The template and its setup hold raw pointers to the strings,
    // ids and records here, so the object must stay at one address for as long as the table is in
    // use.
    struct OwnedTemplate {
        std::wstring name;
        CLSID clsid{};
        GUID libId{};
        std::wstring setupName;
        std::wstring setupInformation;
        CMCFilterSetup setup{};
        std::vector<OwnedPin> pins;
        std::vector<AMOVIESETUP_PIN> pinRecords;
    };

    // Kept after the build because GetFriendlyName and GetClassId search it, and GetFriendlyName
    // returns pointers to strings inside it.
    std::unique_ptr<CMDCDshowFilterXMLDocModule> document;
    std::vector<CMCFactoryTemplate> templates;
    // Held by pointer so that growth of the vector moves only the pointers and not the objects the
    // templates refer to.
    std::vector<std::unique_ptr<OwnedTemplate>> owned;
};

CMCFilterModuleRegistry& CMCFilterModuleRegistry::Instance()
{
    static CMCFilterModuleRegistry registry;
    return registry;
}

// The document's classes are registered here, before Init can try to load a description.
CMCFilterModuleRegistry::CMCFilterModuleRegistry()
{
    m_info.cbSize = kDescriptorSize;
    CMDCDshowFilterXMLDocModule::EnsureClassesRegistered();
}

CMCFilterModuleRegistry::~CMCFilterModuleRegistry()
{
    FreeTable();
}

// The runtime table must be cleared before m_pDescription is reset, or its entries would for a
// moment point to freed memory. Entries that came from the built-in templates point to nothing
// owned here and are left in the array. With m_pEntries null, the next Init with a valid
// descriptor builds anew.
void CMCFilterModuleRegistry::FreeTable()
{
    // Templates built from a description point into what goes now: the table goes with them.
    if (m_pDescription && m_pEntries == m_info.pRuntimeTable)
        MCRuntimeTable::Clear(m_info.pRuntimeTable, m_info.nRuntimeCapacity);
    m_pDescription.reset();
    m_pEntries = nullptr;
    m_nEntries = 0;
}

HRESULT CMCFilterModuleRegistry::Init(const CMCFilterModuleInfo* info)
{
    // A null or wrongly sized descriptor also discards a table built earlier, so pointers handed
    // out from a description are no longer valid after such a call.
    if (!info || info->cbSize != kDescriptorSize) {
        FreeTable();
        return E_INVALIDARG;
    }
    // Once a table exists, later descriptors are checked for size but otherwise ignored: the first
    // one that led to a table stays in force. After an attempt that left no table, the next call
    // tries again.
    if (m_pEntries)
        return S_OK;
    // This copies the pointers and not what they point to. The built-in templates and the runtime
    // table belong to the caller and must outlive the registry, whose destructor may still clear
    // the table.
    m_info = *info;

    std::unique_ptr<CMDCDshowFilterXMLDocModule> document;
    if (FAILED(MCRuntimeTable::LoadOwnDescription(document)))
        return InitFromStaticMap();
    return BuildFromDescription(std::move(document));
}

HRESULT CMCFilterModuleRegistry::InitFromStaticMap()
{
    if (!m_info.pBuiltInTemplates || m_info.nBuiltInTemplates < 1)
        return E_FAIL;
    HRESULT hr = CopyStaticTemplates(m_info.pBuiltInTemplates, m_info.nBuiltInTemplates);
    // S_FALSE is still a success and tells the caller that the built-in templates are in use.
    // Later calls to Init return S_OK for the same table.
    return FAILED(hr) ? hr : S_FALSE;
}

HRESULT CMCFilterModuleRegistry::BuildFromDescription(std::unique_ptr<CMDCDshowFilterXMLDocModule> document)
{
    long count = 0;
    HRESULT hr = document->GetObjectCount(&count);
    // An empty description returns the success code of GetObjectCount but sets up no table, and
    // RegisterTemplates then answers E_FAIL.
    if (FAILED(hr) || count <= 0)
        return hr;

    try {
        auto table = std::make_unique<DescriptionTable>();
        table->templates.assign(static_cast<size_t>(count), CMCFactoryTemplate{});
        for (long i = 0; i < count; ++i) {
            // An item that is neither a filter nor a property page keeps its blank template, so
            // the indexes still match the document: with three items and an unknown one at 1,
            // slots 0 and 2 are filled. RegisterTemplates passes over entries without a class id.
            CPSDOM* item = document->GetObject(i);
            hr = S_OK;
            if (auto* filter = dynamic_cast<CMDCDshowFilterXMLDocFilter*>(item))
                hr = FillTemplateFromFilterDoc(static_cast<size_t>(i), *filter, *table);
            else if (auto* page = dynamic_cast<CMDCDshowFilterPPageDoc*>(item))
                hr = FillTemplateFromPPageDoc(static_cast<size_t>(i), *page, *table);
            // One item that cannot be built rejects the whole description. The partly filled table
            // is a local and is freed on return, so described and built-in templates are not
            // mixed.
            if (FAILED(hr))
                return InitFromStaticMap();
        }
        hr = CopyStaticTemplates(table->templates.data(), static_cast<int>(count));
        if (FAILED(hr))
            return hr;
        // Ownership is taken only after the fill succeeded. Moving these pointers leaves the
        // objects where they are, so the addresses already stored in the templates stay good.
        table->document = std::move(document);
        m_pDescription = std::move(table);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return InitFromStaticMap();
    }
}

// Used for both sources, despite the name. Fill sets m_pEntries and m_nEntries and is also given
// one extra template, for the module info class; that one has no name and no setup, so such an
// entry gets server keys but no filter mapper entry.
HRESULT CMCFilterModuleRegistry::CopyStaticTemplates(const CMCFactoryTemplate* source, int count)
{
    static const CMCFactoryTemplate kModuleInfoTemplate{nullptr, &CLSID_CZUVOMCLInfo, &CZUVOMCLInfo::Create, nullptr,
                                                        nullptr};
    return MCRuntimeTable::Fill(m_info.pRuntimeTable, m_info.nRuntimeCapacity, source, count, kModuleInfoTemplate,
                                m_pEntries, m_nEntries);
}

// Links a described object to compiled code by comparing its object id with the class ids of the
// built-in templates; the first match wins. On failure creator and init are left untouched, and
// the caller drops the whole description.
HRESULT CMCFilterModuleRegistry::GetTemplateCreator(const GUID& objectId, MCFilterCreatorFunction& creator,
                                                    MCFilterInitFunction& init) const
{
    if (!m_info.pBuiltInTemplates)
        return E_POINTER;
    for (int i = 0; i < m_info.nBuiltInTemplates; ++i) {
        const CMCFactoryTemplate& builtIn = m_info.pBuiltInTemplates[i];
        if (MCRuntimeTable::SameClsid(builtIn.pClsid, objectId)) {
            creator = builtIn.pfnCreate;
            init = builtIn.pfnInit;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT CMCFilterModuleRegistry::FillTemplateFromFilterDoc(size_t index, CMDCDshowFilterXMLDocFilter& filter,
                                                           DescriptionTable& table) const
{
    CMCFactoryTemplate result{};
    HRESULT hr = GetTemplateCreator(filter.m_guidObjectID, result.pfnCreate, result.pfnInit);
    if (FAILED(hr))
        return hr;

    auto owned = std::make_unique<DescriptionTable::OwnedTemplate>();
    owned->clsid = filter.m_guidClassID;
    owned->libId = filter.m_guidLibID;
    owned->name = filter.m_wsFriendlyName;
    owned->setupName = filter.m_wsFriendlyName;
    owned->setupInformation = filter.m_wsAdditionalInformations;

    // Starts at zero because the result of GetPinCount is not looked at: if the call sets nothing,
    // the filter simply has no pins.
    long pinCount = 0;
    filter.GetPinCount(&pinCount);
    // Both vectors get their final size before any address is taken. Growing them inside the loop
    // would move the pins and break the name and type pointers in the records.
    owned->pins.resize(static_cast<size_t>(pinCount));
    owned->pinRecords.assign(static_cast<size_t>(pinCount), AMOVIESETUP_PIN{});
    for (long p = 0; p < pinCount; ++p) {
        CMDCDshowFilterXMLDocPin* pin = filter.GetPin(p);
        if (!pin)
            return E_FAIL;
        DescriptionTable::OwnedPin& ownedPin = owned->pins[static_cast<size_t>(p)];
        AMOVIESETUP_PIN& record = owned->pinRecords[static_cast<size_t>(p)];
        ownedPin.name = pin->m_wsName;
        long typeCount = 0;
        pin->GetPinTypeCount(&typeCount);
        // Each media type uses two neighbouring GUIDs, major type then subtype. With three types
        // there are six slots, and type 2 uses slots 4 and 5.
        ownedPin.typeGuids.resize(static_cast<size_t>(typeCount) * 2);
        ownedPin.types.resize(static_cast<size_t>(typeCount));
        for (long t = 0; t < typeCount; ++t) {
            GUID* pair = &ownedPin.typeGuids[static_cast<size_t>(t) * 2];
            hr = pin->GetPinType(t, &pair[0], &pair[1]);
            if (FAILED(hr))
                return hr;
            ownedPin.types[static_cast<size_t>(t)] = AMOVIESETUP_MEDIATYPE{&pair[0], &pair[1]};
        }
        // A short string may keep its characters inside the string object itself, so this pointer
        // holds only while the pin stays in place in owned->pins.
        record.strName = ownedPin.name.data();
        record.bRendered = pin->m_bRendered;
        record.bOutput = pin->m_bOutput;
        record.bZero = pin->m_bCanZero;
        record.bMany = pin->m_bCanMany;
        record.clsConnectsToFilter = nullptr;
        record.strConnectsToPin = nullptr;
        record.nMediaTypes = static_cast<UINT>(typeCount);
        record.lpMediaType = typeCount > 0 ? ownedPin.types.data() : nullptr;
    }

    CMCFilterSetup& setup = owned->setup;
    setup.pClsid = &owned->clsid;
    setup.pLibId = &owned->libId;
    setup.pwszName = owned->setupName.c_str();
    setup.dwMerit = filter.m_dwMerit;
    setup.pwszAdditionalInformation = owned->setupInformation.c_str();
    setup.nPins = static_cast<UINT>(pinCount);
    setup.pPins = pinCount > 0 ? owned->pinRecords.data() : nullptr;
    setup.bShowXMLPage = filter.m_bShowXMLPage ? 1 : 0;
    setup.bShowAboutPage = filter.m_bShowAboutPage ? 1 : 0;

    // An empty name becomes null here, while a property page keeps a pointer to its empty string.
    // RegisterServer writes the same empty value for both.
    result.pwszName = owned->name.empty() ? nullptr : owned->name.c_str();
    result.pClsid = &owned->clsid;
    result.pSetup = &owned->setup;
    // After the move owned is null, but the pointers in result stay valid because the object
    // itself has not moved.
    table.owned.push_back(std::move(owned));
    table.templates[index] = result;
    return S_OK;
}

HRESULT CMCFilterModuleRegistry::FillTemplateFromPPageDoc(size_t index, const CMDCDshowFilterPPageDoc& page,
                                                          DescriptionTable& table) const
{
    CMCFactoryTemplate result{};
    HRESULT hr = GetTemplateCreator(page.m_guidObjectID, result.pfnCreate, result.pfnInit);
    if (FAILED(hr))
        return hr;
    auto owned = std::make_unique<DescriptionTable::OwnedTemplate>();
    owned->clsid = page.m_guidClassID;
    owned->name = page.m_wsPropertyPageName;
    result.pwszName = owned->name.c_str();
    result.pClsid = &owned->clsid;
    // A property page has no setup, so RegisterTemplates writes its server keys and leaves the
    // filter mapper alone.
    result.pSetup = nullptr;
    table.owned.push_back(std::move(owned));
    table.templates[index] = result;
    return S_OK;
}

const CMCFactoryTemplate* CMCFilterModuleRegistry::GetEntries(const CMCFilterModuleInfo* info)
{
    // The result is not needed: a rejected descriptor frees the table first, so the caller then
    // gets null.
    Init(info);
    return m_pEntries;
}

int CMCFilterModuleRegistry::GetEntryCount(const CMCFilterModuleInfo* info)
{
    Init(info);
    return m_nEntries;
}

// Searches only a table made from the built-in templates. With a description loaded it returns
// null, and GetFriendlyName and GetClassId look in the document by object id instead.
const CMCFactoryTemplate* CMCFilterModuleRegistry::FindTemplate(const CLSID& clsid) const
{
    if (m_pDescription)
        return nullptr;
    for (int i = 0; m_pEntries && i < m_nEntries; ++i) {
        if (MCRuntimeTable::SameClsid(m_pEntries[i].pClsid, clsid))
            return &m_pEntries[i];
    }
    return nullptr;
}

// The returned pointer belongs to the table or the document, so the caller must not free it or
// keep it past a call that frees the table. Null means no id, no entries or no match.
const wchar_t* CMCFilterModuleRegistry::GetFriendlyName(const CMCFilterModuleInfo* info, const CLSID* clsid)
{
    Init(info);
    if (!clsid || m_nEntries == 0)
        return nullptr;
    if (!m_pDescription) {
        const CMCFactoryTemplate* entry = FindTemplate(*clsid);
        return entry ? entry->pwszName : nullptr;
    }
    CMDCDshowFilterXMLDocModule& document = *m_pDescription->document;
    long count = 0;
    document.GetObjectCount(&count);
    // Filters are searched before property pages, so a filter wins if both carry the same object
    // id. The match is on the object id, not on the class id under which the filter is registered.
    for (long i = 0; i < count; ++i) {
        auto* filter = dynamic_cast<CMDCDshowFilterXMLDocFilter*>(document.GetObject(i));
        if (filter && IsEqualGUID(filter->m_guidObjectID, *clsid))
            return filter->m_wsFriendlyName.c_str();
    }
    for (long i = 0; i < count; ++i) {
        auto* page = dynamic_cast<CMDCDshowFilterPPageDoc*>(document.GetObject(i));
        if (page && IsEqualGUID(page->m_guidObjectID, *clsid))
            return page->m_wsPropertyPageName.c_str();
    }
    return nullptr;
}

// Turns the fixed object id used in code into the class id under which the object is registered.
// With built-in templates the two are the same, so a known id comes back unchanged; with a
// description they may differ. GUID_NULL means not found.
CLSID CMCFilterModuleRegistry::GetClassId(const CMCFilterModuleInfo* info, const GUID& objectId)
{
    Init(info);
    if (m_nEntries == 0)
        return GUID_NULL;
    if (!m_pDescription) {
        const CMCFactoryTemplate* entry = FindTemplate(objectId);
        return entry && entry->pClsid ? *entry->pClsid : GUID_NULL;
    }
    CMDCDshowFilterXMLDocModule& document = *m_pDescription->document;
    long count = 0;
    document.GetObjectCount(&count);
    for (long i = 0; i < count; ++i) {
        auto* filter = dynamic_cast<CMDCDshowFilterXMLDocFilter*>(document.GetObject(i));
        if (filter && IsEqualGUID(filter->m_guidObjectID, objectId))
            return filter->m_guidClassID;
    }
    for (long i = 0; i < count; ++i) {
        auto* page = dynamic_cast<CMDCDshowFilterPPageDoc*>(document.GetObject(i));
        if (page && IsEqualGUID(page->m_guidObjectID, objectId))
            return page->m_guidClassID;
    }
    return GUID_NULL;
}

BYTE CMCFilterModuleRegistry::GetShowXMLPage(const CMCFilterModuleInfo* info, const CLSID* clsid)
{
    Init(info);
    if (!clsid || m_nEntries == 0)
        return 0;
    const CMCFactoryTemplate* entry = FindTemplate(*clsid);
    // A missing entry and an entry without a setup, such as a property page, both give 0.
    return entry && entry->pSetup ? entry->pSetup->bShowXMLPage : 0;
}

BYTE CMCFilterModuleRegistry::GetShowAboutPage(const CMCFilterModuleInfo* info, const CLSID* clsid)
{
    Init(info);
    if (!clsid || m_nEntries == 0)
        return 0;
    const CMCFactoryTemplate* entry = FindTemplate(*clsid);
    return entry && entry->pSetup ? entry->pSetup->bShowAboutPage : 0;
}

HRESULT CMCFilterModuleRegistry::RegisterFilters(const CMCFilterModuleInfo* info)
{
    // S_FALSE from the built-in templates passes this test, so registration goes on with them.
    HRESULT hr = Init(info);
    if (FAILED(hr))
        return hr;
    return RegisterTemplates(true);
}

HRESULT CMCFilterModuleRegistry::UnregisterFilters(const CMCFilterModuleInfo* info)
{
    HRESULT hr = Init(info);
    if (FAILED(hr))
        return hr;
    return RegisterTemplates(false);
}

// Registering writes the server keys first and the filter mapper entries second; unregistering
// goes the other way round. A class is thus set up as a server before the mapper is told of it,
// and loses its keys only after the mapper has been asked to forget it.
HRESULT CMCFilterModuleRegistry::RegisterTemplates(bool registering)
{
    if (!m_pEntries || m_nEntries == 0)
        return E_FAIL;
    std::wstring modulePath;
    HRESULT hr = GetModuleFilePath(modulePath, kCaseKeep, true);
    if (FAILED(hr))
        return hr;

    // Carries the first error through the loops. When registering, it stops the work at the
    // failing entry, and what was written before stays.
    HRESULT result = S_OK;
    if (registering) {
        for (int i = 0; i < m_nEntries && SUCCEEDED(result); ++i) {
            if (m_pEntries[i].pClsid)
                result = RegisterServer(*m_pEntries[i].pClsid, m_pEntries[i].pwszName, modulePath);
        }
        if (FAILED(result))
            return result;
    }

    // Declared before the mapper pointer on purpose: locals are destroyed in reverse order, so the
    // mapper is released while this object still exists.
    CFilterMapperApartment apartment;
    if (FAILED(apartment.Result()))
        return E_FAIL;
    Microsoft::WRL::ComPtr<IFilterMapper2> mapper;
    hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                          reinterpret_cast<void**>(mapper.GetAddressOf()));
    // When registering, the server keys are already in place at this point; when unregistering,
    // none has been removed yet.
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < m_nEntries && SUCCEEDED(result); ++i) {
        const CMCFactoryTemplate& entry = m_pEntries[i];
        const CMCFilterSetup* setup = entry.pSetup;
        if (!setup)
            continue;
        // The setup's own class id takes precedence, and the entry's is used only when the setup
        // has none.
        const CLSID* clsid = setup->pClsid ? setup->pClsid : entry.pClsid;
        if (!clsid)
            continue;
        if (registering) {
            result = RegisterFilterWithMapper(mapper.Get(), *clsid, setup->pwszName, setup->dwMerit, setup->nPins,
                                              setup->pPins);
        } else {
            hr = mapper->UnregisterFilter(nullptr, nullptr, *clsid);
            // A filter that was never registered is already as asked.
            if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
                result = hr;
        }
    }

    if (!registering) {
        // Runs over the whole table even if the mapper loop stopped early or a key could not be
        // removed, so one failure does not keep the other servers registered. The first error is
        // still the one returned.
        for (int i = 0; i < m_nEntries; ++i) {
            if (m_pEntries[i].pClsid) {
                hr = UnregisterServer(*m_pEntries[i].pClsid);
                if (SUCCEEDED(result) && FAILED(hr))
                    result = hr;
            }
        }
    }
    return result;
}

// This and the functions below are plain entry points to the one registry object, so a table built
// through one of them serves the others too.
const CMCFactoryTemplate* MCFilterModuleGetEntries(const CMCFilterModuleInfo* info)
{
    return CMCFilterModuleRegistry::Instance().GetEntries(info);
}

int MCFilterModuleGetEntryCount(const CMCFilterModuleInfo* info)
{
    return CMCFilterModuleRegistry::Instance().GetEntryCount(info);
}

const wchar_t* MCFilterModuleGetFriendlyName(const CMCFilterModuleInfo* info, const CLSID* clsid)
{
    return CMCFilterModuleRegistry::Instance().GetFriendlyName(info, clsid);
}

CLSID MCFilterModuleGetClassId(const CMCFilterModuleInfo* info, const GUID& objectId)
{
    return CMCFilterModuleRegistry::Instance().GetClassId(info, objectId);
}

BYTE MCFilterModuleGetShowXMLPage(const CMCFilterModuleInfo* info, const CLSID* clsid)
{
    return CMCFilterModuleRegistry::Instance().GetShowXMLPage(info, clsid);
}

BYTE MCFilterModuleGetShowAboutPage(const CMCFilterModuleInfo* info, const CLSID* clsid)
{
    return CMCFilterModuleRegistry::Instance().GetShowAboutPage(info, clsid);
}

HRESULT MCFilterModuleRegisterFilters(const CMCFilterModuleInfo* info)
{
    return CMCFilterModuleRegistry::Instance().RegisterFilters(info);
}

HRESULT MCFilterModuleUnregisterFilters(const CMCFilterModuleInfo* info)
{
    return CMCFilterModuleRegistry::Instance().UnregisterFilters(info);
}
