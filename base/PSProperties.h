#pragma once
// Single-value property objects: the leaves of the settings documents. Each is a persisted
// object with the information face and the change-notification part.
#include <windows.h>

#include <string>

#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"

// A narrow text value with its default.
class PROP_STRING : public CPSDOM, public CPSCommonPropertyInfoFields, public CPSCommonPropertyDependencies {
    PS_DECLARE_PERSISTED_CLASS(PROP_STRING)
public:
    PROP_STRING() : CPSCommonPropertyInfoFields(S_OK, S_OK) {}

    // Information, value and default at once; a null value or default is stored as empty.
    // E_POINTER for a null name or description.
    HRESULT Init(const char* name, DWORD nameSID, const char* descr, DWORD descrSID, HRESULT visible,
                 HRESULT changeable, const char* initialValue, const char* initialDefault);
    const std::string& GetValue() const { return value; }
    // With bCanNullLength: S_FALSE always. Without: E_INVALIDARG for an empty text, else S_OK.
    // A changed value notifies the handler.
    HRESULT SetValue(const std::string& text);

    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SingleValue; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }
    long GetPropertyKind() const override { return PSPropertyKind::NarrowText; }
    HRESULT SetVisible(bool) override { return S_FALSE; }
    HRESULT SetChangeable(bool) override { return S_FALSE; }
    HRESULT NotifyChanged() override { return Notify(this); }

    std::string value;
    std::string defValue;
    bool bCanNullLength = true;
};

// A wide text value with its default, persisted as UTF-8.
class PROP_WSTRING : public CPSDOM, public CPSCommonPropertyInfoFields, public CPSCommonPropertyDependencies {
    PS_DECLARE_PERSISTED_CLASS(PROP_WSTRING)
public:
    PROP_WSTRING() : CPSCommonPropertyInfoFields(S_OK, S_OK) {}

    const std::wstring& GetValue() const { return value; }
    // As PROP_STRING::SetValue.
    HRESULT SetValue(const std::wstring& text);

    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SingleValue; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }
    long GetPropertyKind() const override { return PSPropertyKind::WideText; }
    HRESULT SetVisible(bool) override { return S_FALSE; }
    HRESULT SetChangeable(bool) override { return S_FALSE; }
    HRESULT NotifyChanged() override { return Notify(this); }

    std::wstring value;
    std::wstring defValue;
    bool bCanNullLength = true;
};

class PROP_GUID : public CPSDOM, public CPSCommonPropertyInfoFields, public CPSCommonPropertyDependencies {
    PS_DECLARE_PERSISTED_CLASS(PROP_GUID)
public:
    PROP_GUID() : CPSCommonPropertyInfoFields(S_OK, S_OK) {}

    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SingleValue; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }
    long GetPropertyKind() const override { return PSPropertyKind::Guid; }
    HRESULT SetVisible(bool) override { return S_FALSE; }
    HRESULT SetChangeable(bool) override { return S_FALSE; }
    HRESULT NotifyChanged() override { return Notify(this); }

    GUID value = GUID_NULL;
    GUID defValue = GUID_NULL;
};

// A yes/no value; the kind it reports is its persisted lType.
class PROP_BOOL : public CPSDOM, public CPSCommonPropertyInfoFields, public CPSCommonPropertyDependencies {
    PS_DECLARE_PERSISTED_CLASS(PROP_BOOL)
public:
    PROP_BOOL() : CPSCommonPropertyInfoFields(S_OK, S_OK) {}

    // S_FALSE always; a changed value is stored and notifies the handler.
    HRESULT SetValue(bool flag);

    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SingleValue; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }
    long GetPropertyKind() const override { return lType; }
    HRESULT NotifyChanged() override { return Notify(this); }

    bool value = true;
    bool defValue = true;
    long lType = PSPropertyKind::Bool;
};

// The class name of each numeric property: "CSampleProperty_" and the value type's name.
template <class T>
struct CPSTemplPropName;
template <>
struct CPSTemplPropName<int> {
    static constexpr const char* Value = "CSampleProperty_int";
};
template <>
struct CPSTemplPropName<unsigned long> {
    static constexpr const char* Value = "CSampleProperty_unsigned long";
};
template <>
struct CPSTemplPropName<double> {
    static constexpr const char* Value = "CSampleProperty_double";
};
template <>
struct CPSTemplPropName<__int64> {
    static constexpr const char* Value = "CSampleProperty___int64";
};

// A number with default, range and step; hidden and read-only when new. Nothing here compares
// the value with the range: the settings classes do.
template <class T>
class CPSTemplProp : public CPSDOM, public CPSCommonPropertyInfoFields, public CPSCommonPropertyDependencies {
public:
    CPSTemplProp() : CPSCommonPropertyInfoFields(S_FALSE, S_FALSE) {}

    static const char* StaticClassName() { return CPSTemplPropName<T>::Value; }
    static CPSDOM* CreateInstance() { return PSCreateObject<CPSTemplProp>(); }
    static CPSPropertyMap& ClassPropertyMap();
    static CPSPropertyMap& BuildPropertyMap(CPSPropertyMap& map);
    std::string GetObjectClassName() const override { return StaticClassName(); }
    CPSPropertyMap& GetPropertyMap() override { return ClassPropertyMap(); }
    const CPSPropertyMap& GetPropertyMap() const override { return ClassPropertyMap(); }

    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SingleValue; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }
    long GetPropertyKind() const override { return PSPropertyKind::Number; }
    HRESULT NotifyChanged() override { return Notify(this); }

    T value = T();
    T defValue = T();
    T maxValue = T();
    T minValue = T();
    T step = T();
};

extern template class CPSTemplProp<int>;
extern template class CPSTemplProp<unsigned long>;
extern template class CPSTemplProp<double>;
extern template class CPSTemplProp<__int64>;

// One named value of an enumeration. It has no changeable flag: it is never changeable.
class PROP_ENUM_ENTRY : public CPSDOM, public CPSCommonPropertyInfoFields, public CPSCommonPropertyDependencies {
    PS_DECLARE_PERSISTED_CLASS(PROP_ENUM_ENTRY)
public:
    PROP_ENUM_ENTRY(const std::string& name, DWORD nameSID, const std::string& descr, DWORD descrSID, HRESULT visible,
                    long entryValue);
    // An entry of the value alone: empty texts, string numbers 0, hidden.
    explicit PROP_ENUM_ENTRY(long entryValue);

    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::EnumerationEntry; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }
    long GetPropertyKind() const override { return PSPropertyKind::NarrowText; }
    HRESULT IsChangeable() const override { return S_FALSE; }
    HRESULT SetChangeable(bool) override { return S_FALSE; }
    HRESULT SetInfo(const char*, DWORD, const char*, DWORD, HRESULT, HRESULT) override { return S_FALSE; }

    long lValue = 0;
};
