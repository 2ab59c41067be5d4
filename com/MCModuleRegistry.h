#pragma once
// The module object table: the COM classes the module hands out, built once at static
// initialisation from the module's built-in entries (or a packed description when it carries one).
#include <windows.h>
#include <unknwn.h>

#include <memory>

class CMCUnknown;
class CMDCComComponentXMLDoc;
class CMDCComObjectXMLDoc;

using MCCreatorFunction = CMCUnknown* (*)(IUnknown* outer, HRESULT* result);

struct CMCObjectEntry {
    const wchar_t* pwszFriendlyName;
    const wchar_t* pwszVerIndProgID;
    const wchar_t* pwszProgID;
    const CLSID* pClsid;
    const GUID* pLibId;
    MCCreatorFunction pfnCreate;
    const wchar_t* pwszAdditionalInformation;
};

struct CMCModuleInfo {
    DWORD cbSize;
    const GUID* pModuleId;
    const CMCObjectEntry* pBuiltInEntries;
    int nBuiltInEntries;
    CMCObjectEntry* pRuntimeTable;
    int nRuntimeCapacity;
    const GUID* pReserved1;
    const GUID* pReserved2;
    const GUID* pLibId;
};

// CLSID of the description reporter, whose entry the table always appends.
extern const CLSID CLSID_CMDCComObjInfo;
// Creator of the description reporter.
CMCUnknown* CreateCMDCComObjInfo(IUnknown* outer, HRESULT* result);

class CMCModuleRegistry {
public:
    static CMCModuleRegistry& Instance();

    // A registry in the initial state (no entries, no document), for use as a local object.
    CMCModuleRegistry();
    ~CMCModuleRegistry();
    CMCModuleRegistry(const CMCModuleRegistry&) = delete;
    CMCModuleRegistry& operator=(const CMCModuleRegistry&) = delete;

    HRESULT Init(const CMCModuleInfo* info);
    int GetEntryCount(const CMCModuleInfo* info);
    const CMCObjectEntry* GetEntries(const CMCModuleInfo* info);

    const CMCObjectEntry* FindEntry(const CLSID& clsid) const;
    CMDCComObjectXMLDoc* FindDescription(const GUID& objectId) const;
    const wchar_t* GetFriendlyName(const CMCModuleInfo* info, const CLSID* clsid);
    CLSID GetClassId(const CMCModuleInfo* info, const GUID& objectId);

    HRESULT RegisterFilters(const CMCModuleInfo* info);
    HRESULT UnregisterFilters(const CMCModuleInfo* info);

    const CMCModuleInfo& Info() const { return m_info; }

    // True while the table comes from the module's packed description document.
    bool HoldsDescription() const { return m_pDescription != nullptr; }

private:
    // The description document and the entries built from it: their texts point into the
    // document, their CLSID and LIBID copies are owned here.
    struct DescriptionTable;

    HRESULT BuildFromBuiltInEntries();
    HRESULT BuildFromDescription(std::unique_ptr<CMDCComComponentXMLDoc> document);
    HRESULT FillEntry(CMCObjectEntry& entry, const CMDCComObjectXMLDoc& object, DescriptionTable& table) const;
    HRESULT CopyEntries(const CMCObjectEntry* source, int count);
    void ReleaseDocument();

    const CMCObjectEntry* m_pEntries = nullptr;
    int m_nEntries = 0;
    CMCModuleInfo m_info{};
    std::unique_ptr<DescriptionTable> m_pDescription;
};

// The object count of the module, stored once by InitObjectCount during static initialisation.
int InitObjectCount(const CMCModuleInfo* info);
namespace MCModule {
int ObjectCount();
const CMCObjectEntry* ObjectEntries();
}  // namespace MCModule

// Copies a UTF-16 string into a newly allocated zero-terminated array (delete[] by the caller).
wchar_t* DuplicateWideString(const wchar_t* text);
