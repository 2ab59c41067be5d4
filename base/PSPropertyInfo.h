#pragma once
// The user-facing information of a property object (display name, description, their string
// numbers, shown and changeable flags) and its change notification to the owner's handler.
#include <windows.h>

#include <string>
#include <vector>

#include "base/PSPropertyMap.h"

class CPSDOM;

// Property kind codes of CPSCommonPropertyInfo::GetPropertyKind.
namespace PSPropertyKind {
constexpr long None = -1;
constexpr long Number = 0;
constexpr long NarrowText = 1;
constexpr long WideText = 2;
constexpr long Bool = 3;
constexpr long Guid = 7;
}  // namespace PSPropertyKind

// The information face. The default implementation reports an empty name and description,
// string numbers 0, kind -1, hidden and read-only, and its setters change nothing (S_FALSE).
class CPSCommonPropertyInfo {
public:
    virtual ~CPSCommonPropertyInfo() = default;
    virtual const std::string& GetName() const { return m_sEmpty; }
    virtual const std::string& GetDescription() const { return m_sEmpty; }
    virtual DWORD GetNameSID() const { return 0; }
    virtual DWORD GetDescrSID() const { return 0; }
    virtual long GetPropertyKind() const { return PSPropertyKind::None; }
    // S_OK shown, S_FALSE hidden.
    virtual HRESULT IsVisible() const { return S_FALSE; }
    virtual HRESULT SetVisible(bool /*show*/) { return S_FALSE; }
    // S_OK changeable, S_FALSE read-only.
    virtual HRESULT IsChangeable() const { return S_FALSE; }
    virtual HRESULT SetChangeable(bool /*changeable*/) { return S_FALSE; }
    virtual HRESULT SetInfo(const char* /*name*/, DWORD /*nameSID*/, const char* /*descr*/, DWORD /*descrSID*/,
                            HRESULT /*hrVisible*/, HRESULT /*hrChangeable*/)
    {
        return S_FALSE;
    }

private:
    std::string m_sEmpty;
};

// The information fields that property objects persist, with the standard behaviour: the
// getters return the fields as stored, the visibility and changeability setters store 0 (yes)
// or 1 (no), SetInfo stores all six (E_POINTER for a null text).
class CPSCommonPropertyInfoFields : public CPSCommonPropertyInfo {
public:
    const std::string& GetName() const override { return sName; }
    const std::string& GetDescription() const override { return sDescr; }
    DWORD GetNameSID() const override { return dwNameSID; }
    DWORD GetDescrSID() const override { return dwDescrSID; }
    HRESULT IsVisible() const override { return hrVisible; }
    HRESULT SetVisible(bool show) override;
    HRESULT IsChangeable() const override { return hrChangeable; }
    HRESULT SetChangeable(bool changeable) override;
    HRESULT SetInfo(const char* name, DWORD nameSID, const char* descr, DWORD descrSID, HRESULT visible,
                    HRESULT changeable) override;

    // Adds the six fields to a class's map under their persisted names (hrChangeable only when
    // the class persists it).
    template <class Owner>
    static void AddInfoProperties(CPSPropertyMap& map, bool withChangeable)
    {
        map.AddProperty<Owner>("sName", &CPSCommonPropertyInfoFields::sName);
        map.AddProperty<Owner>("dwNameSID", &CPSCommonPropertyInfoFields::dwNameSID);
        map.AddProperty<Owner>("sDescr", &CPSCommonPropertyInfoFields::sDescr);
        map.AddProperty<Owner>("dwDescrSID", &CPSCommonPropertyInfoFields::dwDescrSID);
        map.AddProperty<Owner>("hrVisible", &CPSCommonPropertyInfoFields::hrVisible);
        if (withChangeable)
            map.AddProperty<Owner>("hrChangeable", &CPSCommonPropertyInfoFields::hrChangeable);
    }

    std::string sName;
    DWORD dwNameSID = 0;
    std::string sDescr;
    DWORD dwDescrSID = 0;
    HRESULT hrVisible = S_OK;
    HRESULT hrChangeable = S_OK;

protected:
    CPSCommonPropertyInfoFields(HRESULT visible, HRESULT changeable) : hrVisible(visible), hrChangeable(changeable) {}
};

// The change handler that a settings object installs on its child properties.
class CPSCommonPropertyDependenciesOnChange {
public:
    // The default does nothing and returns the code it is given.
    virtual HRESULT OnChange(CPSDOM* /*changedProperty*/, long code) { return code; }

protected:
    ~CPSCommonPropertyDependenciesOnChange() = default;
};

// The change-notification part of a property object. It owns neither its handler nor its
// dependants. Copying a property object leaves the target's part as it was.
class CPSCommonPropertyDependencies {
public:
    CPSCommonPropertyDependencies() = default;
    CPSCommonPropertyDependencies(const CPSCommonPropertyDependencies&) {}
    CPSCommonPropertyDependencies& operator=(const CPSCommonPropertyDependencies&) { return *this; }

    // S_FALSE without handler; E_POINTER for a null owner; else the handler's OnChange(owner, 0).
    virtual HRESULT Notify(CPSDOM* owner);
    // Reports a change made to the value directly; the default changes nothing (S_FALSE).
    virtual HRESULT NotifyChanged() { return S_FALSE; }

    long GetDependantCount() const { return static_cast<long>(m_dependants.size()); }
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsTopLevel() const { return m_bTopLevel; }
    // Clears the handler, then installs handler; E_POINTER (no handler left) for null.
    HRESULT SetOnChangeHandler(CPSCommonPropertyDependenciesOnChange* handler);
    // E_POINTER for null, E_INVALIDARG for an object without this part; the same object may be
    // added more than once.
    HRESULT AddDependant(CPSDOM* dependant);

protected:
    ~CPSCommonPropertyDependencies() = default;

private:
    CPSCommonPropertyDependenciesOnChange* m_pHandler = nullptr;
    std::vector<CPSDOM*> m_dependants;
    bool m_bTopLevel = true;
    bool m_bEnabled = true;
};
