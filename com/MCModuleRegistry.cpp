/*
 * Keeps the process-wide table of the module's COM classes and answers lookups in it. Init builds
 * the table from the module's own packed description, or from the descriptor's built-in entries
 * when that cannot be loaded or used, and the queries that take a descriptor run Init first. The
 * table's source decides how a lookup goes: built-in entries are searched by CLSID in FindEntry, a
 * description by object ID in FindDescription. InitObjectCount copies count and table pointer into
 * globals, which the MCModule functions read without running Init.
 */
#include "com/MCModuleRegistry.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "baseclasses/Unknown.h"
#include "com/MCMetaInfo.h"
#include "com/MCRuntimeTable.h"
#include "com/MDCXMLDoc.h"

// {8EA9074F-8E33-424C-90D0-F61668CB416F}
const CLSID CLSID_CMDCComObjInfo = {0x8ea9074f, 0x8e33, 0x424c, {0x90, 0xd0, 0xf6, 0x16, 0x68, 0xcb, 0x41, 0x6f}};

namespace {
const CMCObjectEntry kReporterEntry = {nullptr, nullptr, nullptr, &CLSID_CMDCComObjInfo, nullptr,
                                       &CreateCMDCComObjInfo, nullptr};

int g_objectCount = 0;
const CMCObjectEntry* g_objectEntries = nullptr;
}  // namespace

struct CMCModuleRegistry::DescriptionTable {
    std::unique_ptr<CMDCComComponentXMLDoc> document;
    std::vector<CMCObjectEntry> entries;
    // Each GUID has its own allocation, so the addresses stored in the entries stay good while the
    // vector grows.
    std::vector<std::unique_ptr<GUID>> guidCopies;
};

CMCModuleRegistry& CMCModuleRegistry::Instance()
{
    static CMCModuleRegistry registry;
    return registry;
}

CMCModuleRegistry::CMCModuleRegistry()
{
    m_info.cbSize = sizeof(CMCModuleInfo);
    // A packed description is read by class name: its classes are known before the first Init.
    CMDCComComponentXMLDoc::EnsureClassesRegistered();
}

CMCModuleRegistry::~CMCModuleRegistry()
{
    ReleaseDocument();
}

void CMCModuleRegistry::ReleaseDocument()
{
    // Without a description the table came from the built-in entries and needs nothing that is
    // released here, so it stays, even when Init was given a bad descriptor.
    if (!m_pDescription)
        return;
    // The table's texts point into the document and its CLSIDs into the copies: a table built
    // from them goes with them, and the next Init builds it again.
    if (m_pEntries == m_info.pRuntimeTable)
        MCRuntimeTable::Clear(m_info.pRuntimeTable, m_info.nRuntimeCapacity);
    m_pEntries = nullptr;
    m_nEntries = 0;
    // The document goes last, when the table no longer points into it.
    m_pDescription.reset();
}

HRESULT CMCModuleRegistry::Init(const CMCModuleInfo* info)
{
    if (!info || info->cbSize != sizeof(CMCModuleInfo)) {
        ReleaseDocument();
        return E_INVALIDARG;
    }
    // The first table built wins: while it stands, a different descriptor is ignored, and S_OK
    // comes back even if the build itself returned S_FALSE.
    if (m_pEntries)
        return S_OK;
    // Only the structure is copied. The arrays it points to are used by later calls,
    // ReleaseDocument among them, so they must outlive the table.
    m_info = *info;

    std::unique_ptr<CMDCComComponentXMLDoc> document;
    if (FAILED(MCRuntimeTable::LoadOwnDescription(document)))
        return BuildFromBuiltInEntries();
    return BuildFromDescription(std::move(document));
}

HRESULT CMCModuleRegistry::BuildFromDescription(std::unique_ptr<CMDCComComponentXMLDoc> document)
{
    long count = 0;
    HRESULT hr = document->GetObjectCount(&count);
    // Nothing described: the table stays empty, and the next Init tries again.
    if (FAILED(hr) || count <= 0)
        return hr;

    try {
        auto table = std::make_unique<DescriptionTable>();
        table->entries.assign(static_cast<size_t>(count), CMCObjectEntry{});
        for (long i = 0; i < count; ++i) {
            // Items of other classes leave their entry empty.
            auto* object = dynamic_cast<CMDCComObjectXMLDoc*>(document->GetObject(i));
            if (!object)
                continue;
            // One object that cannot be filled rejects the whole description, so described and
            // built-in entries are not mixed in one table.
            if (FAILED(FillEntry(table->entries[static_cast<size_t>(i)], *object, *table)))
                return BuildFromBuiltInEntries();
        }
        hr = CopyEntries(table->entries.data(), static_cast<int>(count));
        if (FAILED(hr))
            return hr;
        // Moving the pointer leaves the document where it is, so the text pointers already taken
        // from it remain valid, and m_pDescription now keeps them alive.
        table->document = std::move(document);
        m_pDescription = std::move(table);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return BuildFromBuiltInEntries();
    }
}

// Turns a described object into an entry by borrowing a creator from the built-in entries. If a
// built-in entry has CLSID A and the object has object ID A and class ID B, the new entry offers B
// with A's creator. The texts stay inside the object, so the document must live as long as the
// entry.
HRESULT CMCModuleRegistry::FillEntry(CMCObjectEntry& entry, const CMDCComObjectXMLDoc& object,
                                     DescriptionTable& table) const
{
    // The object ID names the built-in entry whose creator makes the class.
    if (!m_info.pBuiltInEntries)
        return E_POINTER;
    MCCreatorFunction creator = nullptr;
    for (int i = 0; i < m_info.nBuiltInEntries; ++i) {
        if (MCRuntimeTable::SameClsid(m_info.pBuiltInEntries[i].pClsid, object.m_guidObjectID)) {
            creator = m_info.pBuiltInEntries[i].pfnCreate;
            break;
        }
    }
    if (!creator)
        return E_INVALIDARG;

    table.guidCopies.push_back(std::make_unique<GUID>(object.m_guidClassID));
    entry.pClsid = table.guidCopies.back().get();
    table.guidCopies.push_back(std::make_unique<GUID>(object.m_guidLibID));
    entry.pLibId = table.guidCopies.back().get();
    entry.pfnCreate = creator;
    entry.pwszFriendlyName = object.m_wsFriendlyName.c_str();
    entry.pwszVerIndProgID = object.m_wsVerIndProgID.c_str();
    entry.pwszProgID = object.m_wsProgID.c_str();
    entry.pwszAdditionalInformation = object.m_wsAdditionalInformations.c_str();
    return S_OK;
}

HRESULT CMCModuleRegistry::BuildFromBuiltInEntries()
{
    if (!m_info.pBuiltInEntries || m_info.nBuiltInEntries < 1)
        return E_FAIL;
    HRESULT hr = CopyEntries(m_info.pBuiltInEntries, m_info.nBuiltInEntries);
    return FAILED(hr) ? hr : S_FALSE;
}

HRESULT CMCModuleRegistry::CopyEntries(const CMCObjectEntry* source, int count)
{
    return MCRuntimeTable::Fill(m_info.pRuntimeTable, m_info.nRuntimeCapacity, source, count, kReporterEntry, m_pEntries,
                                m_nEntries);
}

int CMCModuleRegistry::GetEntryCount(const CMCModuleInfo* info)
{
    // A bad descriptor does not always lead to 0: a table made from the built-in entries survives
    // it and is still counted.
    Init(info);
    return m_nEntries;
}

const CMCObjectEntry* CMCModuleRegistry::GetEntries(const CMCModuleInfo* info)
{
    Init(info);
    return m_pEntries;
}

const CMCObjectEntry* CMCModuleRegistry::FindEntry(const CLSID& clsid) const
{
    if (m_pDescription)
        return nullptr;
    for (int i = 0; i < m_nEntries && m_pEntries; ++i) {
        if (MCRuntimeTable::SameClsid(m_pEntries[i].pClsid, clsid))
            return &m_pEntries[i];
    }
    return nullptr;
}

// The result belongs to the document, not to the caller, and lasts until ReleaseDocument.
CMDCComObjectXMLDoc* CMCModuleRegistry::FindDescription(const GUID& objectId) const
{
    // Descriptions exist only when the table came from a packed description document.
    if (!m_pDescription || !m_pDescription->document)
        return nullptr;
    CMDCComComponentXMLDoc& document = *m_pDescription->document;
    long count = 0;
    if (FAILED(document.GetObjectCount(&count)))
        return nullptr;
    for (long i = 0; i < count; ++i) {
        auto* object = dynamic_cast<CMDCComObjectXMLDoc*>(document.GetObject(i));
        if (object && IsEqualGUID(object->m_guidObjectID, objectId))
            return object;
    }
    return nullptr;
}

const wchar_t* CMCModuleRegistry::GetFriendlyName(const CMCModuleInfo* info, const CLSID* clsid)
{
    Init(info);
    if (!clsid || m_nEntries == 0)
        return nullptr;
    if (const CMCObjectEntry* entry = FindEntry(*clsid))
        return entry->pwszFriendlyName;
    if (const CMDCComObjectXMLDoc* object = FindDescription(*clsid))
        return object->m_wsFriendlyName.c_str();
    return nullptr;
}

CLSID CMCModuleRegistry::GetClassId(const CMCModuleInfo* info, const GUID& objectId)
{
    Init(info);
    // With built-in entries the object ID is itself the CLSID, so a known ID comes back unchanged.
    // With a description, object ID A yields the class ID B of the matching object. An unknown ID
    // yields GUID_NULL.
    if (const CMCObjectEntry* entry = FindEntry(objectId))
        return *entry->pClsid;
    if (const CMDCComObjectXMLDoc* object = FindDescription(objectId))
        return object->m_guidClassID;
    return GUID_NULL;
}

HRESULT CMCModuleRegistry::RegisterFilters(const CMCModuleInfo* info)
{
    Init(info);
    // The module lists no DirectShow filters of its own for filter self-registration.
    return S_OK;
}

HRESULT CMCModuleRegistry::UnregisterFilters(const CMCModuleInfo* info)
{
    Init(info);
    return S_OK;
}

int InitObjectCount(const CMCModuleInfo* info)
{
    CMCModuleRegistry& registry = CMCModuleRegistry::Instance();
    g_objectCount = registry.GetEntryCount(info);
    // Once the call above has built the table, this one finds it standing, so count and pointer
    // describe the same table. The globals keep that state until the next call.
    g_objectEntries = registry.GetEntries(info);
    return g_objectCount;
}

namespace MCModule {
int ObjectCount() { return g_objectCount; }
const CMCObjectEntry* ObjectEntries() { return g_objectEntries; }
}  // namespace MCModule

wchar_t* DuplicateWideString(const wchar_t* text)
{
    if (!text)
        return nullptr;
    size_t length = std::wcslen(text);
    // The caller frees the copy with delete[]. A null result means either a null text or no
    // memory. For a text of 3 characters, 4 are allocated and copied, the last being the
    // terminator.
    wchar_t* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy)
        std::wmemcpy(copy, text, length + 1);
    return copy;
}
