/*
 * Describes the filter module it belongs to, from the module's own table of templates. A request
 * runs under the filter lock: ReportDescription makes an empty document, FillModuleDoc fills it
 * from the registry's descriptor, and the result goes out as XML text. An entry with setup data
 * becomes a filter with pins and media types, one without becomes a property page. Saving to a
 * file goes back through GetDescription on the same object.
 */
#include "com/ZUVOMCLInfo.h"

#include <memory>
#include <new>

#include "base/TextHelpers.h"
#include "com/MCFilterModuleRegistry.h"
#include "com/MDCDescriptionText.h"
#include "com/MDCDshowFilterXMLDoc.h"

namespace {

// The description of one filter template; null when the template says nothing describable.
std::unique_ptr<CMDCDshowFilterXMLDocFilter> DescribeFilter(const CMCFilterSetup& setup)
{
    // The CLSID is the one thing a description cannot do without; the name, the extra text and the
    // library ID may be missing and then keep their defaults.
    if (!setup.pClsid)
        return nullptr;
    std::unique_ptr<CMDCDshowFilterXMLDocFilter> filter(new (std::nothrow) CMDCDshowFilterXMLDocFilter());
    if (!filter)
        return nullptr;
    filter->m_dwMerit = setup.dwMerit;
    filter->m_bShowXMLPage = setup.bShowXMLPage != 0;
    filter->m_bShowAboutPage = setup.bShowAboutPage != 0;
    if (setup.pwszName)
        filter->m_wsFriendlyName = setup.pwszName;
    if (setup.pwszAdditionalInformation)
        filter->m_wsAdditionalInformations = setup.pwszAdditionalInformation;
    filter->m_guidClassID = *setup.pClsid;
    filter->m_guidObjectID = *setup.pClsid;
    if (setup.pLibId)
        filter->m_guidLibID = *setup.pLibId;

    // The pointer is tested with the count, so a record with a count but no pin array adds no
    // pins. A pin that cannot be added is left out and the rest go on.
    for (UINT p = 0; setup.pPins && p < setup.nPins; ++p) {
        const AMOVIESETUP_PIN& record = setup.pPins[p];
        CMDCDshowFilterXMLDocPin* pin = filter->AddPin();
        if (!pin)
            continue;
        pin->m_bOutput = record.bOutput != 0;
        pin->m_bRendered = record.bRendered != 0;
        pin->m_bCanMany = record.bMany != 0;
        pin->m_bCanZero = record.bZero != 0;
        if (record.strName)
            pin->m_wsName = record.strName;
        // AddPinType refuses a record with a null major or minor type, so such a record is simply
        // left out.
        for (UINT t = 0; record.lpMediaType && t < record.nMediaTypes; ++t)
            pin->AddPinType(record.lpMediaType[t].clsMajorType, record.lpMediaType[t].clsMinorType);
    }
    return filter;
}

}  // namespace

CZUVOMCLInfo::CZUVOMCLInfo(IUnknown* outer) : CBaseFilter(L"CZUVOMCLInfo", outer, CLSID_CZUVOMCLInfo) {}

CUnknown* CZUVOMCLInfo::Create(IUnknown* outer, HRESULT* result)
{
    CZUVOMCLInfo* filter = new (std::nothrow) CZUVOMCLInfo(outer);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

HRESULT STDMETHODCALLTYPE CZUVOMCLInfo::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IZUVOMCLInfo))
        return GetInterface(static_cast<IZUVOMCLInfo*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Clears doc first, so a used document can be filled again. The interface ID and m_guidID stay
// GUID_NULL; only the module ID is taken from the descriptor.
HRESULT CZUVOMCLInfo::FillModuleDoc(CMDCDshowFilterXMLDocModule* doc)
{
    if (!doc)
        return E_POINTER;
    const CMCFilterModuleInfo& info = CMCFilterModuleRegistry::Instance().Info();

    doc->RemoveAllModuleDescriptions();
    doc->RemoveAllObjects();
    doc->m_guidInterface = GUID_NULL;
    doc->m_guidID = GUID_NULL;
    doc->m_guidModuleID = GUID_NULL;

    HRESULT hr = GetModuleFilePath(doc->m_wsModuleName, kCaseLower, false);
    if (FAILED(hr))
        return hr;
    if (info.pModuleId)
        doc->m_guidModuleID = *info.pModuleId;

    for (int i = 0; info.pBuiltInTemplates && i < info.nBuiltInTemplates; ++i) {
        const CMCFactoryTemplate& entry = info.pBuiltInTemplates[i];
        std::unique_ptr<CPSDOM> description;
        // Setup data decides the kind: without it the entry is described as a property page, with
        // it as a filter. Entries lacking a CLSID are skipped.
        if (!entry.pSetup) {
            if (!entry.pClsid)
                continue;
            std::unique_ptr<CMDCDshowFilterPPageDoc> page(new (std::nothrow) CMDCDshowFilterPPageDoc());
            if (!page)
                continue;
            if (entry.pwszName)
                page->m_wsPropertyPageName = entry.pwszName;
            page->m_guidClassID = *entry.pClsid;
            page->m_guidObjectID = *entry.pClsid;
            description = std::move(page);
        } else {
            description = DescribeFilter(*entry.pSetup);
            if (!description)
                continue;
        }
        // AddObject takes the item over even when it fails, so release leaves nothing to free
        // here.
        hr = doc->AddObject(description.release());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

STDMETHODIMP CZUVOMCLInfo::GetDescription(BSTR* xml, LPCWSTR className)
{
    CAutoLock hold(FilterLock());
    return ReportDescription(xml, className, kFilterModuleDocClassName, &FillModuleDoc);
}

STDMETHODIMP CZUVOMCLInfo::SaveDescriptionToFile(LPCWSTR className, LPCWSTR path)
{
    // GetDescription takes the same lock again further down this call; the critical section allows
    // that on one thread.
    CAutoLock hold(FilterLock());
    return SaveReporterDescriptionToFile(this, className, path, kFilterModuleDocClassName);
}
