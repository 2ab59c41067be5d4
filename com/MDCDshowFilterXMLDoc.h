#pragma once
// The description documents of a DirectShow filter module of the product family: the module with
// its filter and property-page descriptions and free-text module descriptions, a filter with its
// pins, a pin with its media types.
#include <windows.h>

#include <string>

#include "base/PSPropertiesVector.h"
#include "base/PSPropertyMap.h"
#include "com/MDCXMLDoc.h"

// One media type a pin accepts.
class CMDCDshowFilterXMLDocPinType : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CMDCDshowFilterXMLDocPinType)
public:
    GUID m_guidMajorType{};
    GUID m_guidMinorType{};
};

class CMDCDshowFilterXMLDocPin : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CMDCDshowFilterXMLDocPin)
public:
    HRESULT GetPinTypeCount(long* count);
    // Both GUIDs of the media type at index. E_NOTIMPL when an out-parameter is null or the
    // vector holds no media type there; E_INVALIDARG for an index outside the vector.
    HRESULT GetPinType(long index, GUID* major, GUID* minor);
    HRESULT AddPinType(const GUID* major, const GUID* minor);
    HRESULT RemovePinType(long index);
    HRESULT RemoveAllPinTypes();

    CPSPropertiesVectorImpl m_vPinTypes;
    bool m_bOutput = false;
    bool m_bRendered = false;
    bool m_bCanMany = false;
    bool m_bCanZero = false;
    std::wstring m_wsName;
};

class CMDCDshowFilterXMLDocFilter : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CMDCDshowFilterXMLDocFilter)
public:
    HRESULT GetPinCount(long* count);
    // The pin description at index, which stays the filter's; null when there is none.
    CMDCDshowFilterXMLDocPin* GetPin(long index);
    // Appends a new pin description and hands it out; null when the vector refuses it.
    CMDCDshowFilterXMLDocPin* AddPin();
    HRESULT RemovePin(long index);
    HRESULT RemoveAllPins();

    CPSPropertiesVectorImpl m_vPins;
    unsigned long m_dwMerit = 0;
    std::wstring m_wsFriendlyName;
    std::wstring m_wsAdditionalInformations;
    GUID m_guidClassID{};
    // The CLSID of the built-in template whose creator makes the filter.
    GUID m_guidObjectID{};
    GUID m_guidLibID{};
    bool m_bShowXMLPage = false;
    bool m_bShowAboutPage = false;
};

class CMDCDshowFilterPPageDoc : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CMDCDshowFilterPPageDoc)
public:
    std::wstring m_wsPropertyPageName;
    GUID m_guidClassID{};
    GUID m_guidObjectID{};
};

class CMDCDshowFilterXMLDocModuleDescription : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CMDCDshowFilterXMLDocModuleDescription)
public:
    std::wstring m_wsDescr;
};

// The description of a filter module: filter and property-page descriptions in m_vObjects, free
// texts in m_vDescriptions.
class CMDCDshowFilterXMLDocModule : public CMDCXMLDocBase {
    PS_DECLARE_PERSISTED_CLASS(CMDCDshowFilterXMLDocModule)
public:
    CMDCDshowFilterXMLDocModule();

    // Once per process: the container class and every filter-module description class are known
    // to the class registry.
    static void EnsureClassesRegistered();

    GUID m_guidInterface{};
    GUID m_guidID{};
    GUID m_guidModuleID{};
    std::wstring m_wsModuleName;
};

constexpr const char kFilterModuleDocClassName[] = "CMDCDshowFilterXMLDocModule";
