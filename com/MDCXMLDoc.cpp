/*
 * Holds the item handling shared by the module documents, and the property maps of the two COM
 * description classes. A document owns two vectors, one of described objects and one of free
 * texts; callers add, borrow or remove items by index. Indexes are signed at this surface and are
 * checked for negative values before they reach the vectors. Constructing a component document
 * registers its classes first.
 */
#include "com/MDCXMLDoc.h"

#include <memory>
#include <new>

#include "base/PSObjectContainer.h"
#include "com/MDCDshowFilterXMLDoc.h"

namespace {

HRESULT CountItems(CPSPropertiesVectorImpl& vector, long* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<long>(vector.Count());
    return S_OK;
}

// A negative index gives null instead of being cast to a huge unsigned one: -1 would become
// 4294967295.
CPSDOM* ItemAt(CPSPropertiesVectorImpl& vector, long index)
{
    return index < 0 ? nullptr : vector.Item(static_cast<unsigned long>(index));
}

HRESULT RemoveItemAt(CPSPropertiesVectorImpl& vector, long index)
{
    return index < 0 ? E_INVALIDARG : vector.RemoveItem(static_cast<unsigned long>(index));
}

}  // namespace

// Ownership passes with any non-null item, whatever the result. On E_FAIL the item is either still
// held by this document or already deleted, so the caller must neither use nor delete it through
// its own pointer.
HRESULT CMDCXMLDocBase::AddObject(CPSDOM* item)
{
    if (!item)
        return E_POINTER;
    // An item the vector already holds is refused, and stays where it is.
    for (unsigned long i = 0; i < m_vObjects.Count(); ++i) {
        // The vector owns its items, so holding one pointer twice would end in deleting it twice.
        if (m_vObjects.Item(i) == item)
            return E_FAIL;
    }
    if (FAILED(m_vObjects.AddItem(item))) {
        // The caller has already given the item up, so nobody else would free it.
        delete item;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CMDCXMLDocBase::GetObjectCount(long* count)
{
    return CountItems(m_vObjects, count);
}

CPSDOM* CMDCXMLDocBase::GetObject(long index)
{
    return ItemAt(m_vObjects, index);
}

HRESULT CMDCXMLDocBase::RemoveObject(long index)
{
    return RemoveItemAt(m_vObjects, index);
}

HRESULT CMDCXMLDocBase::RemoveAllObjects()
{
    return m_vObjects.RemoveAll();
}

HRESULT CMDCXMLDocBase::GetModuleDescriptionCount(long* count)
{
    return CountItems(m_vDescriptions, count);
}

// The string handed out lives inside the new item. It stays valid while other descriptions are
// added and ends when this item is removed or the document is destroyed.
std::wstring* CMDCXMLDocBase::AddModuleDescription()
{
    std::unique_ptr<CMDCDshowFilterXMLDocModuleDescription> item(new (std::nothrow)
                                                                     CMDCDshowFilterXMLDocModuleDescription());
    // On a refusal the unique_ptr still owns the item and deletes it.
    if (!item || FAILED(m_vDescriptions.AddItem(item.get())))
        return nullptr;
    return &item.release()->m_wsDescr;
}

std::wstring* CMDCXMLDocBase::GetModuleDescriptionText(long index)
{
    // An index without an item and an item of another class both end as null here.
    auto* item = dynamic_cast<CMDCDshowFilterXMLDocModuleDescription*>(ItemAt(m_vDescriptions, index));
    return item ? &item->m_wsDescr : nullptr;
}

HRESULT CMDCXMLDocBase::RemoveModuleDescription(long index)
{
    return RemoveItemAt(m_vDescriptions, index);
}

HRESULT CMDCXMLDocBase::RemoveAllModuleDescriptions()
{
    return m_vDescriptions.RemoveAll();
}

PS_IMPLEMENT_PERSISTED_CLASS(CMDCComObjectXMLDoc, "CMDCComObjectXMLDoc")

CPSPropertyMap& CMDCComObjectXMLDoc::BuildPropertyMap(CPSPropertyMap& map)
{
    map.AddProperty<CMDCComObjectXMLDoc>("m_wsFriendlyName", &CMDCComObjectXMLDoc::m_wsFriendlyName);
    map.AddProperty<CMDCComObjectXMLDoc>("m_wsVerIndProgID", &CMDCComObjectXMLDoc::m_wsVerIndProgID);
    map.AddProperty<CMDCComObjectXMLDoc>("m_wsProgID", &CMDCComObjectXMLDoc::m_wsProgID);
    map.AddProperty<CMDCComObjectXMLDoc>("m_wsAdditionalInformations",
                                         &CMDCComObjectXMLDoc::m_wsAdditionalInformations);
    map.AddProperty<CMDCComObjectXMLDoc>("m_guidClassID", &CMDCComObjectXMLDoc::m_guidClassID);
    map.AddProperty<CMDCComObjectXMLDoc>("m_guidLibID", &CMDCComObjectXMLDoc::m_guidLibID);
    map.AddProperty<CMDCComObjectXMLDoc>("m_guidObjectID", &CMDCComObjectXMLDoc::m_guidObjectID);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CMDCComComponentXMLDoc, kComComponentDocClassName)

CMDCComComponentXMLDoc::CMDCComComponentXMLDoc()
{
    // Registration comes before any use of the document, so its class names are known by the time
    // it is saved or loaded.
    EnsureClassesRegistered();
}

CPSPropertyMap& CMDCComComponentXMLDoc::BuildPropertyMap(CPSPropertyMap& map)
{
    // Only the object vector is mapped; texts put into m_vDescriptions of a component document
    // would not be persisted.
    map.AddProperty<CMDCComComponentXMLDoc>("m_vObjects", &CMDCXMLDocBase::m_vObjects);
    map.AddProperty<CMDCComComponentXMLDoc>("m_wsModuleName", &CMDCComComponentXMLDoc::m_wsModuleName);
    map.AddProperty<CMDCComComponentXMLDoc>("m_guidID", &CMDCComComponentXMLDoc::m_guidID);
    map.AddProperty<CMDCComComponentXMLDoc>("m_guidModuleID", &CMDCComComponentXMLDoc::m_guidModuleID);
    map.AddProperty<CMDCComComponentXMLDoc>("m_guidTypeLibID", &CMDCComComponentXMLDoc::m_guidTypeLibID);
    map.AddProperty<CMDCComComponentXMLDoc>("m_guidInterface", &CMDCComComponentXMLDoc::m_guidInterface);
    return map;
}

void CMDCComComponentXMLDoc::EnsureClassesRegistered()
{
    // Building a class's map registers its name; the maps are function statics, so this runs
    // once and needs no object of either class.
    static const bool registered = [] {
        CTQBPSObjectContainer::EnsureClassRegistered();
        CMDCComComponentXMLDoc::ClassPropertyMap();
        CMDCComObjectXMLDoc::ClassPropertyMap();
        return true;
    }();
    (void)registered;
}
