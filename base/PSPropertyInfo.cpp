/*
 * Stores what a property tells the user about itself and passes its changes on to a handler
 * installed from outside.
 */
#include "base/PSPropertyInfo.h"

#include "base/PSDOM.h"

HRESULT CPSCommonPropertyInfoFields::SetVisible(bool show)
{
    hrVisible = show ? S_OK : S_FALSE;
    return S_OK;
}

HRESULT CPSCommonPropertyInfoFields::SetChangeable(bool changeable)
{
    hrChangeable = changeable ? S_OK : S_FALSE;
    return S_OK;
}

HRESULT CPSCommonPropertyInfoFields::SetInfo(const char* name, DWORD nameSID, const char* descr, DWORD descrSID,
                                             HRESULT visible, HRESULT changeable)
{
    // Both texts are checked before any field is stored, so a refused call leaves the earlier
    // information whole.
    if (!name || !descr)
        return E_POINTER;
    sName = name;
    dwNameSID = nameSID;
    sDescr = descr;
    dwDescrSID = descrSID;
    hrVisible = visible;
    hrChangeable = changeable;
    return S_OK;
}

HRESULT CPSCommonPropertyDependencies::Notify(CPSDOM* owner)
{
    if (!m_pHandler)
        return S_FALSE;
    if (!owner)
        return E_POINTER;
    return m_pHandler->OnChange(owner, 0);
}

HRESULT CPSCommonPropertyDependencies::SetOnChangeHandler(CPSCommonPropertyDependenciesOnChange* handler)
{
    m_pHandler = nullptr;
    if (!handler)
        return E_POINTER;
    m_pHandler = handler;
    return S_OK;
}

HRESULT CPSCommonPropertyDependencies::AddDependant(CPSDOM* dependant)
{
    if (!dependant)
        return E_POINTER;
    CPSCommonPropertyDependencies* part = dependant->GetDependencies();
    if (!part)
        return E_INVALIDARG;
    // The flag changes only after the object has proved to have this part. Nothing in this class
    // sets it back, so the object stays marked as a dependant.
    part->m_bTopLevel = false;
    m_dependants.push_back(dependant);
    return S_OK;
}
