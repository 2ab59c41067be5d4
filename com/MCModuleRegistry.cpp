#include "com/MCModuleRegistry.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "baseclasses/Unknown.h"

// {8EA9074F-8E33-424C-90D0-F61668CB416F}
const CLSID CLSID_CMDCComObjInfo = {0x8ea9074f, 0x8e33, 0x424c, {0x90, 0xd0, 0xf6, 0x16, 0x68, 0xcb, 0x41, 0x6f}};

namespace {
const CMCObjectEntry kReporterEntry = {nullptr, nullptr, nullptr, &CLSID_CMDCComObjInfo, nullptr,
                                       &CreateCMDCComObjInfo, nullptr};

int g_objectCount = 0;
const CMCObjectEntry* g_objectEntries = nullptr;

bool SameClsid(const CLSID* entryClsid, const CLSID& key)
{
    return entryClsid && std::memcmp(entryClsid, &key, sizeof(CLSID)) == 0;
}
}  // namespace

CMCModuleRegistry& CMCModuleRegistry::Instance()
{
    static CMCModuleRegistry registry;
    return registry;
}

CMCModuleRegistry::CMCModuleRegistry()
{
    m_info.cbSize = sizeof(CMCModuleInfo);
}

CMCModuleRegistry::~CMCModuleRegistry()
{
    ReleaseDocument();
}

void CMCModuleRegistry::ReleaseDocument()
{
    // The description-document path keeps an owned entry array; the built-in path keeps none.
    delete[] m_pDocumentEntries;
    m_pDocumentEntries = nullptr;
    m_pDocument = nullptr;
}

HRESULT CMCModuleRegistry::Init(const CMCModuleInfo* info)
{
    if (!info || info->cbSize != sizeof(CMCModuleInfo)) {
        ReleaseDocument();
        return E_INVALIDARG;
    }
    if (m_pEntries)
        return S_OK;
    m_info = *info;
    // This module carries no packed component description: the table comes from the built-in entries.
    return BuildFromBuiltInEntries();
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
    if (!m_info.pRuntimeTable || !source)
        return E_POINTER;
    if (count < 0 || m_info.nRuntimeCapacity < count + 1) {
        if (m_info.nRuntimeCapacity > 0)
            std::memset(m_info.pRuntimeTable, 0, sizeof(CMCObjectEntry) * m_info.nRuntimeCapacity);
        m_pEntries = nullptr;
        m_nEntries = 0;
        return E_INVALIDARG;
    }
    for (int i = 0; i < count; ++i)
        m_info.pRuntimeTable[i] = source[i];
    m_info.pRuntimeTable[count] = kReporterEntry;
    m_nEntries = count + 1;
    m_pEntries = m_info.pRuntimeTable;
    return S_OK;
}

int CMCModuleRegistry::GetEntryCount(const CMCModuleInfo* info)
{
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
    if (m_pDocument)
        return nullptr;
    for (int i = 0; i < m_nEntries && m_pEntries; ++i) {
        if (SameClsid(m_pEntries[i].pClsid, clsid))
            return &m_pEntries[i];
    }
    return nullptr;
}

CMDCComObjectXMLDoc* CMCModuleRegistry::FindDescription(const GUID&) const
{
    // Descriptions exist only when the table came from a packed description document.
    return nullptr;
}

const wchar_t* CMCModuleRegistry::GetFriendlyName(const CMCModuleInfo* info, const CLSID* clsid)
{
    Init(info);
    if (!clsid || m_nEntries == 0)
        return nullptr;
    if (const CMCObjectEntry* entry = FindEntry(*clsid))
        return entry->pwszFriendlyName;
    return nullptr;
}

CLSID CMCModuleRegistry::GetClassId(const CMCModuleInfo* info, const GUID& objectId)
{
    Init(info);
    if (const CMCObjectEntry* entry = FindEntry(objectId))
        return *entry->pClsid;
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
    wchar_t* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy)
        std::wmemcpy(copy, text, length + 1);
    return copy;
}
