/*
 * Builds, reads and edits the tree that describes a DirectShow filter module: filters with pins,
 * pins with media types, and beside the filters the property pages and free texts. The Add methods
 * here create a child and hand it to the parent's vector, which then owns it; readers get a
 * borrowed pointer or copied values. BuildPropertyMap of a class names the members that are
 * persisted. Constructing a module document first makes sure that the classes of the whole tree
 * are registered.
 */
#include "com/MDCDshowFilterXMLDoc.h"

#include <memory>
#include <new>

#include "base/PSObjectContainer.h"

namespace {

// The sign is tested before the cast: -1 would otherwise reach the vector as 4294967295. An index
// past the end is left to the vector to judge.
HRESULT RemoveItemAt(CPSPropertiesVectorImpl& vector, long index)
{
    return index < 0 ? E_INVALIDARG : vector.RemoveItem(static_cast<unsigned long>(index));
}

}  // namespace

PS_IMPLEMENT_PERSISTED_CLASS(CMDCDshowFilterXMLDocPinType, "CMDCDshowFilterXMLDocPinType")

CPSPropertyMap& CMDCDshowFilterXMLDocPinType::BuildPropertyMap(CPSPropertyMap& map)
{
    // Each line pairs a persisted name with a member by hand, so a new member stays out of the
    // persisted form until it gets its own line here.
    map.AddProperty<CMDCDshowFilterXMLDocPinType>("m_guidMajorType", &CMDCDshowFilterXMLDocPinType::m_guidMajorType);
    map.AddProperty<CMDCDshowFilterXMLDocPinType>("m_guidMinorType", &CMDCDshowFilterXMLDocPinType::m_guidMinorType);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CMDCDshowFilterXMLDocPin, "CMDCDshowFilterXMLDocPin")

CPSPropertyMap& CMDCDshowFilterXMLDocPin::BuildPropertyMap(CPSPropertyMap& map)
{
    // Mapping the vector is what carries the pin's media types along with the pin.
    map.AddProperty<CMDCDshowFilterXMLDocPin>("m_vPinTypes", &CMDCDshowFilterXMLDocPin::m_vPinTypes);
    map.AddProperty<CMDCDshowFilterXMLDocPin>("m_bOutput", &CMDCDshowFilterXMLDocPin::m_bOutput);
    map.AddProperty<CMDCDshowFilterXMLDocPin>("m_bRendered", &CMDCDshowFilterXMLDocPin::m_bRendered);
    map.AddProperty<CMDCDshowFilterXMLDocPin>("m_bCanMany", &CMDCDshowFilterXMLDocPin::m_bCanMany);
    map.AddProperty<CMDCDshowFilterXMLDocPin>("m_bCanZero", &CMDCDshowFilterXMLDocPin::m_bCanZero);
    map.AddProperty<CMDCDshowFilterXMLDocPin>("m_wsName", &CMDCDshowFilterXMLDocPin::m_wsName);
    return map;
}

HRESULT CMDCDshowFilterXMLDocPin::GetPinTypeCount(long* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<long>(m_vPinTypes.Count());
    return S_OK;
}

// The outputs are written together after the last check, so a failed call leaves both as they
// were.
HRESULT CMDCDshowFilterXMLDocPin::GetPinType(long index, GUID* major, GUID* minor)
{
    if (!major || !minor)
        return E_NOTIMPL;
    if (index < 0 || static_cast<unsigned long>(index) >= m_vPinTypes.Count())
        return E_INVALIDARG;
    // A loaded document may hold items of any registered class: only a media type answers.
    auto* type = dynamic_cast<CMDCDshowFilterXMLDocPinType*>(m_vPinTypes.Item(static_cast<unsigned long>(index)));
    if (!type)
        return E_NOTIMPL;
    *major = type->m_guidMajorType;
    *minor = type->m_guidMinorType;
    return S_OK;
}

// The GUIDs are copied into a new item, so the caller's own need not outlive the call.
HRESULT CMDCDshowFilterXMLDocPin::AddPinType(const GUID* major, const GUID* minor)
{
    if (!major || !minor)
        return E_POINTER;
    std::unique_ptr<CMDCDshowFilterXMLDocPinType> type(new (std::nothrow) CMDCDshowFilterXMLDocPinType());
    if (!type)
        return E_OUTOFMEMORY;
    type->m_guidMajorType = *major;
    type->m_guidMinorType = *minor;
    // The item is given up only after the vector has accepted it; on a refusal the unique_ptr
    // still owns it and deletes it.
    HRESULT hr = m_vPinTypes.AddItem(type.get());
    if (SUCCEEDED(hr))
        type.release();
    return hr;
}

HRESULT CMDCDshowFilterXMLDocPin::RemovePinType(long index)
{
    return RemoveItemAt(m_vPinTypes, index);
}

HRESULT CMDCDshowFilterXMLDocPin::RemoveAllPinTypes()
{
    return m_vPinTypes.RemoveAll();
}

PS_IMPLEMENT_PERSISTED_CLASS(CMDCDshowFilterXMLDocFilter, "CMDCDshowFilterXMLDocFilter")

CPSPropertyMap& CMDCDshowFilterXMLDocFilter::BuildPropertyMap(CPSPropertyMap& map)
{
    using F = CMDCDshowFilterXMLDocFilter;
    map.AddProperty<F>("m_vPins", &F::m_vPins);
    map.AddProperty<F>("m_dwMerit", &F::m_dwMerit);
    map.AddProperty<F>("m_wsFriendlyName", &F::m_wsFriendlyName);
    map.AddProperty<F>("m_wsAdditionalInformations", &F::m_wsAdditionalInformations);
    map.AddProperty<F>("m_guidClassID", &F::m_guidClassID);
    map.AddProperty<F>("m_guidObjectID", &F::m_guidObjectID);
    map.AddProperty<F>("m_guidLibID", &F::m_guidLibID);
    map.AddProperty<F>("m_bShowXMLPage", &F::m_bShowXMLPage);
    map.AddProperty<F>("m_bShowAboutPage", &F::m_bShowAboutPage);
    return map;
}

// Counts the items whatever their class, so an index below this count can still give null from
// GetPin.
HRESULT CMDCDshowFilterXMLDocFilter::GetPinCount(long* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<long>(m_vPins.Count());
    return S_OK;
}

CMDCDshowFilterXMLDocPin* CMDCDshowFilterXMLDocFilter::GetPin(long index)
{
    if (index < 0)
        return nullptr;
    // An item that is not a pin, which a loaded document may hold, comes out of the cast as null.
    return dynamic_cast<CMDCDshowFilterXMLDocPin*>(m_vPins.Item(static_cast<unsigned long>(index)));
}

// The pin enters the vector with its default values and the caller fills it afterwards. The
// pointer is borrowed: it ends with RemovePin, RemoveAllPins or the filter itself, and must not be
// deleted.
CMDCDshowFilterXMLDocPin* CMDCDshowFilterXMLDocFilter::AddPin()
{
    std::unique_ptr<CMDCDshowFilterXMLDocPin> pin(new (std::nothrow) CMDCDshowFilterXMLDocPin());
    // Both failures look the same to the caller; a pin that was refused is deleted by the
    // unique_ptr.
    if (!pin || FAILED(m_vPins.AddItem(pin.get())))
        return nullptr;
    return pin.release();
}

HRESULT CMDCDshowFilterXMLDocFilter::RemovePin(long index)
{
    return RemoveItemAt(m_vPins, index);
}

HRESULT CMDCDshowFilterXMLDocFilter::RemoveAllPins()
{
    return m_vPins.RemoveAll();
}

PS_IMPLEMENT_PERSISTED_CLASS(CMDCDshowFilterPPageDoc, "CMDCDshowFilterPPageDoc")

CPSPropertyMap& CMDCDshowFilterPPageDoc::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CMDCDshowFilterPPageDoc>("m_wsPropertyPageName", &CMDCDshowFilterPPageDoc::m_wsPropertyPageName);
    map.AddProperty<CMDCDshowFilterPPageDoc>("m_guidClassID", &CMDCDshowFilterPPageDoc::m_guidClassID);
    map.AddProperty<CMDCDshowFilterPPageDoc>("m_guidObjectID", &CMDCDshowFilterPPageDoc::m_guidObjectID);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CMDCDshowFilterXMLDocModuleDescription, "CMDCDshowFilterXMLDocModuleDescription")

CPSPropertyMap& CMDCDshowFilterXMLDocModuleDescription::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CMDCDshowFilterXMLDocModuleDescription>("m_wsDescr", &CMDCDshowFilterXMLDocModuleDescription::m_wsDescr);
    return map;
}

// Shares its name constant with the check of the reporter's className, so the name asked for and
// the name persisted cannot drift apart.
PS_IMPLEMENT_PERSISTED_CLASS(CMDCDshowFilterXMLDocModule, kFilterModuleDocClassName)

CMDCDshowFilterXMLDocModule::CMDCDshowFilterXMLDocModule()
{
    EnsureClassesRegistered();
}

CPSPropertyMap& CMDCDshowFilterXMLDocModule::BuildPropertyMap(CPSPropertyMap& map)
{
    using M = CMDCDshowFilterXMLDocModule;
    // Both vectors belong to the base class, which has no map of its own; each derived document
    // chooses what to persist. This one maps both, the COM component document only m_vObjects.
    map.AddProperty<M>("m_vObjects", &CMDCXMLDocBase::m_vObjects);
    map.AddProperty<M>("m_vDescriptions", &CMDCXMLDocBase::m_vDescriptions);
    map.AddProperty<M>("m_guidInterface", &M::m_guidInterface);
    map.AddProperty<M>("m_guidID", &M::m_guidID);
    map.AddProperty<M>("m_guidModuleID", &M::m_guidModuleID);
    map.AddProperty<M>("m_wsModuleName", &M::m_wsModuleName);
    return map;
}

void CMDCDshowFilterXMLDocModule::EnsureClassesRegistered()
{
    // The static's initializer runs once, even when several threads construct their first document
    // together. A new description class has to be added to this list.
    static const bool registered = [] {
        CTQBPSObjectContainer::EnsureClassRegistered();
        CMDCDshowFilterXMLDocModuleDescription::ClassPropertyMap();
        CMDCDshowFilterXMLDocFilter::ClassPropertyMap();
        CMDCDshowFilterXMLDocPin::ClassPropertyMap();
        CMDCDshowFilterXMLDocPinType::ClassPropertyMap();
        CMDCDshowFilterXMLDocModule::ClassPropertyMap();
        CMDCDshowFilterPPageDoc::ClassPropertyMap();
        return true;
    }();
    (void)registered;
}
