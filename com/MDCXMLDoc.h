#pragma once
// The description documents of a COM module of the product family: one document per class and
// one per module holding the class documents. A module's packed description resource carries
// such a document, and the description reporter writes one for this module.
#include <windows.h>

#include <string>

#include "base/PSPropertiesVector.h"
#include "base/PSPropertyMap.h"

// Base of the module description documents: an object vector (persisted as m_vObjects) and a
// description vector (persisted as m_vDescriptions by filter-module documents only). Both own
// their items.
class CMDCXMLDocBase : public CPSDOM {
public:
    // Appends item, which the vector then owns; when the vector refuses it the item is deleted
    // and E_FAIL returned. E_POINTER for null.
    HRESULT AddObject(CPSDOM* item);
    HRESULT GetObjectCount(long* count);
    // The item at index, which stays the document's; null when there is none.
    CPSDOM* GetObject(long index);
    HRESULT RemoveObject(long index);
    HRESULT RemoveAllObjects();

    HRESULT GetModuleDescriptionCount(long* count);
    // Appends an empty free-text module description and hands out its text for the caller to
    // fill; null when the vector refuses it.
    std::wstring* AddModuleDescription();
    // The text of the module description at index, or null.
    std::wstring* GetModuleDescriptionText(long index);
    HRESULT RemoveModuleDescription(long index);
    HRESULT RemoveAllModuleDescriptions();

    // Persisted members.
    CPSPropertiesVectorImpl m_vObjects;
    CPSPropertiesVectorImpl m_vDescriptions;

protected:
    CMDCXMLDocBase() = default;
};

// The description of one COM class of a module.
class CMDCComObjectXMLDoc : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CMDCComObjectXMLDoc)
public:
    std::wstring m_wsFriendlyName;
    std::wstring m_wsVerIndProgID;
    std::wstring m_wsProgID;
    std::wstring m_wsAdditionalInformations;
    GUID m_guidClassID{};
    GUID m_guidLibID{};
    // The CLSID of the built-in entry whose creator makes objects of this class.
    GUID m_guidObjectID{};
};

// The description of a COM module: its class descriptions (items CMDCComObjectXMLDoc) and
// identifiers. The description vector stays empty and is not persisted.
class CMDCComComponentXMLDoc : public CMDCXMLDocBase {
    PS_DECLARE_PERSISTED_CLASS(CMDCComComponentXMLDoc)
public:
    CMDCComComponentXMLDoc();

    // Once per process: the container class and both COM description classes are known to the
    // class registry, so documents can be created by class name.
    static void EnsureClassesRegistered();

    std::wstring m_wsModuleName;
    GUID m_guidID{};
    GUID m_guidModuleID{};
    GUID m_guidTypeLibID{};
    GUID m_guidInterface{};
};

// The class name a reporter is asked for when it describes a COM module.
constexpr const char kComComponentDocClassName[] = "CMDCComComponentXMLDoc";
