/*
 * Binds the fields of the single-value property classes to the names they are stored under, and
 * implements the setters for text and yes/no values. Each BuildPropertyMap adds the shared
 * information fields first, then the class's own. The maps hold pointers to the members, not to
 * the setters, so a field written through a map passes neither the empty-text check nor the
 * notification in SetValue. Both text classes share one setter template, and the numeric classes
 * share one map builder.
 */
#include "base/PSProperties.h"

// ---------------------------------------------------------------------------------------------
// PROP_STRING, PROP_WSTRING

namespace {

// The value setters of the two text properties: an empty text is refused unless allowed, an
// unchanged one is not stored again, a changed one notifies.
template <class Property, class Text>
HRESULT SetTextValue(Property& property, const Text& text)
{
    if (!property.bCanNullLength && text.empty())
        return E_INVALIDARG;
    // Fixed before the comparison, so the result never tells whether the text changed: with
    // bCanNullLength false, setting "a" twice gives S_OK both times, but only a real change
    // notifies.
    const HRESULT result = property.bCanNullLength ? S_FALSE : S_OK;
    if (text == property.value)
        return result;
    // Stored before the notification, so a handler that reads the property sees the new text, and
    // one that sets the same text again returns at the comparison above.
    property.value = text;
    property.Notify(&property);
    return result;
}

}  // namespace

PS_IMPLEMENT_PERSISTED_CLASS(PROP_STRING, "PROP_STRING")
CPSPropertyMap& PROP_STRING::BuildPropertyMap(CPSPropertyMap& map)
{
    AddInfoProperties<PROP_STRING>(map, true);
    map.AddProperty<PROP_STRING>("value", &PROP_STRING::value);
    map.AddProperty<PROP_STRING>("defValue", &PROP_STRING::defValue);
    map.AddProperty<PROP_STRING>("bCanNullLength", &PROP_STRING::bCanNullLength);
    return map;
}

HRESULT PROP_STRING::Init(const char* name, DWORD nameSID, const char* descr, DWORD descrSID, HRESULT visible,
                          HRESULT changeable, const char* initialValue, const char* initialDefault)
{
    // Runs first, so a failure leaves value and defValue as they were.
    const HRESULT hr = CPSCommonPropertyInfoFields::SetInfo(name, nameSID, descr, descrSID, visible, changeable);
    if (FAILED(hr))
        return hr;
    // A std::string must not be assigned a null pointer. The direct assignment bypasses SetValue:
    // nothing is notified, and an empty text is accepted even when bCanNullLength is false.
    value = initialValue ? initialValue : "";
    defValue = initialDefault ? initialDefault : "";
    return S_OK;
}

HRESULT PROP_STRING::SetValue(const std::string& text)
{
    return SetTextValue(*this, text);
}

PS_IMPLEMENT_PERSISTED_CLASS(PROP_WSTRING, "PROP_WSTRING")
CPSPropertyMap& PROP_WSTRING::BuildPropertyMap(CPSPropertyMap& map)
{
    AddInfoProperties<PROP_WSTRING>(map, true);
    map.AddProperty<PROP_WSTRING>("value", &PROP_WSTRING::value);
    map.AddProperty<PROP_WSTRING>("defValue", &PROP_WSTRING::defValue);
    map.AddProperty<PROP_WSTRING>("bCanNullLength", &PROP_WSTRING::bCanNullLength);
    return map;
}

HRESULT PROP_WSTRING::SetValue(const std::wstring& text)
{
    return SetTextValue(*this, text);
}

// ---------------------------------------------------------------------------------------------
// PROP_GUID, PROP_BOOL

PS_IMPLEMENT_PERSISTED_CLASS(PROP_GUID, "PROP_GUID")
CPSPropertyMap& PROP_GUID::BuildPropertyMap(CPSPropertyMap& map)
{
    AddInfoProperties<PROP_GUID>(map, true);
    map.AddProperty<PROP_GUID>("value", &PROP_GUID::value);
    map.AddProperty<PROP_GUID>("defValue", &PROP_GUID::defValue);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(PROP_BOOL, "PROP_BOOL")
CPSPropertyMap& PROP_BOOL::BuildPropertyMap(CPSPropertyMap& map)
{
    AddInfoProperties<PROP_BOOL>(map, true);
    map.AddProperty<PROP_BOOL>("value", &PROP_BOOL::value);
    map.AddProperty<PROP_BOOL>("defValue", &PROP_BOOL::defValue);
    map.AddProperty<PROP_BOOL>("lType", &PROP_BOOL::lType);
    return map;
}

HRESULT PROP_BOOL::SetValue(bool flag)
{
    if (flag == value)
        return S_FALSE;
    value = flag;
    Notify(this);
    return S_FALSE;
}

// ---------------------------------------------------------------------------------------------
// CPSTemplProp

template <class T>
CPSPropertyMap& CPSTemplProp<T>::ClassPropertyMap()
{
    // A function-local static in a template: each T gets its own map, created on the first call
    // under that T's class name.
    static CPSPropertyMap map(StaticClassName(), &CPSTemplProp::CreateInstance, &CPSTemplProp::BuildPropertyMap);
    return map;
}

template <class T>
CPSPropertyMap& CPSTemplProp<T>::BuildPropertyMap(CPSPropertyMap& map)
{
    AddInfoProperties<CPSTemplProp>(map, true);
    map.AddProperty<CPSTemplProp>("value", &CPSTemplProp::value);
    map.AddProperty<CPSTemplProp>("defValue", &CPSTemplProp::defValue);
    map.AddProperty<CPSTemplProp>("maxValue", &CPSTemplProp::maxValue);
    map.AddProperty<CPSTemplProp>("minValue", &CPSTemplProp::minValue);
    map.AddProperty<CPSTemplProp>("step", &CPSTemplProp::step);
    return map;
}

// The member definitions above are visible only in this file, so another value type needs a line
// here as well as its name and extern declaration in the header.
template class CPSTemplProp<int>;
template class CPSTemplProp<unsigned long>;
template class CPSTemplProp<double>;
template class CPSTemplProp<__int64>;

// ---------------------------------------------------------------------------------------------
// PROP_ENUM_ENTRY

PS_IMPLEMENT_PERSISTED_CLASS_MAP(PROP_ENUM_ENTRY, "PROP_ENUM_ENTRY")

CPSDOM* PROP_ENUM_ENTRY::CreateInstance()
{
    // The nothrow form covers only the object's own memory; an allocation made while constructing
    // it can still throw, and the catch turns that into null too.
    try {
        return new (std::nothrow) PROP_ENUM_ENTRY(0L);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CPSPropertyMap& PROP_ENUM_ENTRY::BuildPropertyMap(CPSPropertyMap& map)
{
    AddInfoProperties<PROP_ENUM_ENTRY>(map, false);
    map.AddProperty<PROP_ENUM_ENTRY>("lValue", &PROP_ENUM_ENTRY::lValue);
    return map;
}

PROP_ENUM_ENTRY::PROP_ENUM_ENTRY(const std::string& name, DWORD nameSID, const std::string& descr, DWORD descrSID,
                                 HRESULT visible, long entryValue)
    : CPSCommonPropertyInfoFields(visible, S_FALSE), lValue(entryValue)
{
    // Set directly because this class overrides SetInfo to store nothing and return S_FALSE.
    sName = name;
    dwNameSID = nameSID;
    sDescr = descr;
    dwDescrSID = descrSID;
}

PROP_ENUM_ENTRY::PROP_ENUM_ENTRY(long entryValue) : CPSCommonPropertyInfoFields(S_FALSE, S_FALSE), lValue(entryValue) {}
