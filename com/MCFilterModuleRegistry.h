#pragma once
// The filter-module table of the DirectShow filter modules of the product family: factory
// templates built once from the module's built-in templates, or from its packed description
// (a "CMDCDshowFilterXMLDocModule" document), followed by the template of the module-information
// filter CZUVOMCLInfo.
#include <windows.h>
#include <strmif.h>

#include <memory>

class CUnknown;
class CMDCDshowFilterXMLDocModule;
class CMDCDshowFilterXMLDocFilter;
class CMDCDshowFilterPPageDoc;

// The setup records of the filter registration (the DirectShow names of the same layouts).
using AMOVIESETUP_MEDIATYPE = REGPINTYPES;
using AMOVIESETUP_PIN = REGFILTERPINS;

using MCFilterCreatorFunction = CUnknown* (*)(IUnknown* outer, HRESULT* result);
using MCFilterInitFunction = void (*)(BOOL loading, const CLSID* clsid);

// What a filter template says about its filter.
struct CMCFilterSetup {
    const CLSID* pClsid;
    const GUID* pLibId;
    const wchar_t* pwszName;
    DWORD dwMerit;
    const wchar_t* pwszAdditionalInformation;
    UINT nPins;
    const AMOVIESETUP_PIN* pPins;
    BYTE bShowXMLPage;
    BYTE bShowAboutPage;
};

// One class of a filter module: a filter (with setup record) or a property page (without).
struct CMCFactoryTemplate {
    const wchar_t* pwszName;
    const CLSID* pClsid;
    MCFilterCreatorFunction pfnCreate;
    MCFilterInitFunction pfnInit;
    const CMCFilterSetup* pSetup;
};

// A filter module's static descriptor of its table.
struct CMCFilterModuleInfo {
    DWORD cbSize;
    const GUID* pModuleId;
    const CMCFactoryTemplate* pBuiltInTemplates;
    int nBuiltInTemplates;
    CMCFactoryTemplate* pRuntimeTable;
    int nRuntimeCapacity;
    const GUID* pReserved1;
    const GUID* pReserved2;
    const GUID* pLibId;
    DWORD dwReserved;
};

// CLSID of the module-information filter, whose template the table always appends.
extern const CLSID CLSID_CZUVOMCLInfo;

class CMCFilterModuleRegistry {
public:
    static constexpr DWORD kDescriptorSize = 40;

    static CMCFilterModuleRegistry& Instance();

    // A table in the initial state, for use as a local object.
    CMCFilterModuleRegistry();
    ~CMCFilterModuleRegistry();
    CMCFilterModuleRegistry(const CMCFilterModuleRegistry&) = delete;
    CMCFilterModuleRegistry& operator=(const CMCFilterModuleRegistry&) = delete;

    // Builds the table once. E_INVALIDARG (and an empty table) for a null or wrong-sized
    // descriptor; S_FALSE when the built-in templates were used; S_OK otherwise.
    HRESULT Init(const CMCFilterModuleInfo* info);

    // Each of these runs Init with the descriptor first.
    const CMCFactoryTemplate* GetEntries(const CMCFilterModuleInfo* info);
    int GetEntryCount(const CMCFilterModuleInfo* info);
    const wchar_t* GetFriendlyName(const CMCFilterModuleInfo* info, const CLSID* clsid);
    CLSID GetClassId(const CMCFilterModuleInfo* info, const GUID& objectId);
    BYTE GetShowXMLPage(const CMCFilterModuleInfo* info, const CLSID* clsid);
    BYTE GetShowAboutPage(const CMCFilterModuleInfo* info, const CLSID* clsid);
    // Registers (unregisters) every template's COM server under HKEY_CLASSES_ROOT\CLSID and every
    // filter with the filter mapper.
    HRESULT RegisterFilters(const CMCFilterModuleInfo* info);
    HRESULT UnregisterFilters(const CMCFilterModuleInfo* info);

    // The template serving clsid; null while the table comes from a description.
    const CMCFactoryTemplate* FindTemplate(const CLSID& clsid) const;
    const CMCFilterModuleInfo& Info() const { return m_info; }
    bool HoldsDescription() const { return m_pDescription != nullptr; }

private:
    struct DescriptionTable;

    HRESULT InitFromStaticMap();
    HRESULT BuildFromDescription(std::unique_ptr<CMDCDshowFilterXMLDocModule> document);
    HRESULT CopyStaticTemplates(const CMCFactoryTemplate* source, int count);
    HRESULT GetTemplateCreator(const GUID& objectId, MCFilterCreatorFunction& creator, MCFilterInitFunction& init) const;
    HRESULT FillTemplateFromFilterDoc(size_t index, CMDCDshowFilterXMLDocFilter& filter, DescriptionTable& table) const;
    HRESULT FillTemplateFromPPageDoc(size_t index, const CMDCDshowFilterPPageDoc& page, DescriptionTable& table) const;
    HRESULT RegisterTemplates(bool registering);
    void FreeTable();

    const CMCFactoryTemplate* m_pEntries = nullptr;
    int m_nEntries = 0;
    CMCFilterModuleInfo m_info{};
    std::unique_ptr<DescriptionTable> m_pDescription;
};

// The operations after Init, applied to the process-wide table.
const CMCFactoryTemplate* MCFilterModuleGetEntries(const CMCFilterModuleInfo* info);
int MCFilterModuleGetEntryCount(const CMCFilterModuleInfo* info);
const wchar_t* MCFilterModuleGetFriendlyName(const CMCFilterModuleInfo* info, const CLSID* clsid);
CLSID MCFilterModuleGetClassId(const CMCFilterModuleInfo* info, const GUID& objectId);
BYTE MCFilterModuleGetShowXMLPage(const CMCFilterModuleInfo* info, const CLSID* clsid);
BYTE MCFilterModuleGetShowAboutPage(const CMCFilterModuleInfo* info, const CLSID* clsid);
HRESULT MCFilterModuleRegisterFilters(const CMCFilterModuleInfo* info);
HRESULT MCFilterModuleUnregisterFilters(const CMCFilterModuleInfo* info);
