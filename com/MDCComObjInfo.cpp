/*
 * Describes the module's built-in COM classes as a document. GetDescription takes the lock and
 * passes FillComponentDoc as a callback to ReportDescription; SaveDescriptionToFile takes the same
 * lock and passes the reporter itself to its helper. FillComponentDoc reads the registry singleton
 * and no member of the reporter.
 */
#include "com/MDCComObjInfo.h"

#include <memory>
#include <new>
#include <string>

#include "base/TextHelpers.h"
#include "com/MCModuleRegistry.h"
#include "com/MDCDescriptionText.h"
#include "com/MDCXMLDoc.h"

CMCUnknown* CreateCMDCComObjInfo(IUnknown* outer, HRESULT* result)
{
    return CMDCComObjInfo::Create(outer, result);
}

CMDCComObjInfo::CMDCComObjInfo() : CMCUnknown("CMDCComObjInfo", nullptr, false) {}

// The outer object is ignored, so the reporter is never aggregated. The result is written only
// when allocation fails; on success it keeps the caller's value.
CMCUnknown* CMDCComObjInfo::Create(IUnknown*, HRESULT* result)
{
    CMDCComObjInfo* reporter = new (std::nothrow) CMDCComObjInfo();
    if (!reporter && result)
        *result = E_OUTOFMEMORY;
    return reporter;
}

HRESULT STDMETHODCALLTYPE CMDCComObjInfo::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IZUVOMCLInfo))
        return GetInterface(static_cast<IZUVOMCLInfo*>(this), ppv);
    return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CMDCComObjInfo::FillComponentDoc(CMDCComComponentXMLDoc* doc)
{
    if (!doc)
        return E_POINTER;
    // While this info is still zeroed, the loop below adds nothing and the answer is S_OK with
    // only the module name filled in.
    const CMCModuleInfo& info = CMCModuleRegistry::Instance().Info();

    doc->RemoveAllModuleDescriptions();
    doc->RemoveAllObjects();
    doc->m_guidTypeLibID = GUID_NULL;
    doc->m_guidID = GUID_NULL;
    doc->m_guidModuleID = GUID_NULL;
    doc->m_guidInterface = GUID_NULL;

    HRESULT hr = GetModuleFilePath(doc->m_wsModuleName, kCaseLower, false);
    if (FAILED(hr))
        return hr;
    if (info.pModuleId)
        doc->m_guidModuleID = *info.pModuleId;

    // Walks the built-in array, not the run-time table, so the entry that the table appends for
    // this reporter is not added here.
    for (int i = 0; info.pBuiltInEntries && i < info.nBuiltInEntries; ++i) {
        const CMCObjectEntry& entry = info.pBuiltInEntries[i];
        std::unique_ptr<CMDCComObjectXMLDoc> object(new (std::nothrow) CMDCComObjectXMLDoc());
        if (!object)
            continue;
        if (entry.pwszFriendlyName)
            object->m_wsFriendlyName = entry.pwszFriendlyName;
        if (entry.pwszProgID)
            object->m_wsProgID = entry.pwszProgID;
        if (entry.pwszVerIndProgID)
            object->m_wsVerIndProgID = entry.pwszVerIndProgID;
        if (entry.pwszAdditionalInformation)
            object->m_wsAdditionalInformations = entry.pwszAdditionalInformation;
        // The one CLSID serves as both class and object id.
        if (entry.pClsid) {
            object->m_guidClassID = *entry.pClsid;
            object->m_guidObjectID = *entry.pClsid;
        }
        if (entry.pLibId)
            object->m_guidLibID = *entry.pLibId;
        // On failure the objects added so far stay in the document.
        hr = doc->AddObject(object.release());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

STDMETHODIMP CMDCComObjInfo::GetDescription(BSTR* xml, LPCWSTR className)
{
    CAutoLock hold(m_csLock);
    return ReportDescription(xml, className, kComComponentDocClassName, &FillComponentDoc);
}

STDMETHODIMP CMDCComObjInfo::SaveDescriptionToFile(LPCWSTR className, LPCWSTR path)
{
    CAutoLock hold(m_csLock);
    return SaveReporterDescriptionToFile(this, className, path, kComComponentDocClassName);
}
