#pragma once
// What the codec settings classes and the codec choosers share: setting up and changing their
// number and switch members, wiring their rules, the list face of a codec settings object, and
// the list face, lock and creating lookups of a codec chooser.
#include <windows.h>

#include <initializer_list>

#include "base/PSPropertiesVector.h"
#include "base/PSProperties.h"
#include "base/PSPropertyInfo.h"
#include "base/PSStaticList.h"
#include "base/ZUVOFilterAliases.h"
#include "baseclasses/CritSec.h"

// Description and numbers of a number member; visible and changeable in the stored form
// (S_OK yes, S_FALSE no).
template <class T>
void InitNumberProperty(CPSTemplProp<T>& prop, T value, T defValue, T maxValue, T minValue, T step, const char* name,
                        DWORD nameSID, const char* descr, DWORD descrSID, HRESULT visible, HRESULT changeable)
{
    prop.SetInfo(name, nameSID, descr, descrSID, visible, changeable);
    prop.value = value;
    prop.defValue = defValue;
    prop.maxValue = maxValue;
    prop.minValue = minValue;
    prop.step = step;
}

// Description, value, default and kind of a shown, changeable switch.
void InitSwitchProperty(PROP_BOOL& prop, bool value, bool defValue, long type, const char* name, DWORD nameSID,
                        const char* descr, DWORD descrSID);

// The settings' setter of a number member. A member whose maximum equals its minimum takes any
// value (S_FALSE); otherwise a value outside the range is refused with E_INVALIDARG and nothing
// changes, and any other value is stored (S_OK). A stored value is announced to the member's
// handler, also when it did not change.
template <class T>
HRESULT SetNumberValue(CPSTemplProp<T>& prop, T newValue)
{
    if (prop.maxValue == prop.minValue) {
        prop.value = newValue;
        prop.Notify(&prop);
        return S_FALSE;
    }
    if (newValue < prop.minValue || newValue > prop.maxValue)
        return E_INVALIDARG;
    prop.value = newValue;
    prop.Notify(&prop);
    return S_OK;
}

// The list face of a codec settings object: the shown members, a default index and a chosen
// index (0 once the list is built, not persisted). The default index cannot be set; a chosen
// index must name a listed member and is stored without notification.
class CFennorBECmCodecShownList : public CPSStaticListBaseImpl {
public:
    long GetDefaultChoice() override { return static_cast<long>(m_dwDefaultIndex); }
    HRESULT SetDefaultChoice(unsigned long) override { return E_NOTIMPL; }
    long GetChoice() override { return static_cast<long>(m_dwChosenIndex); }
    HRESULT SetChoice(unsigned long index) override;

protected:
    CFennorBECmCodecShownList() = default;
    ~CFennorBECmCodecShownList() = default;

    // Replaces the list and sets both indexes to 0.
    template <size_t N>
    void SetShownMembers(CPSDOM* const (&members)[N])
    {
        m_vList.assign(members, members + N);
        m_dwDefaultIndex = 0;
        m_dwChosenIndex = 0;
    }

    DWORD m_dwDefaultIndex = 0;
    DWORD m_dwChosenIndex = 0;
};

// Adds dependants to controller, in order, and makes handler the one that hears of its changes.
void WatchMembers(CPSCommonPropertyDependencies& controller, std::initializer_list<CPSDOM*> dependants,
                  CPSCommonPropertyDependenciesOnChange* handler);

// True when the changed object is one a settings object's dependency handler may act on: it has
// the information face and a dependency part with dependants. The name is its display name.
bool IsWatchedMember(CPSDOM* changed, const std::string** name);

// The creating lookups of the codec choosers, called under the chooser's lock.
namespace FennorBECodecChoice {
// The occurrence-th match of name; in mode 0 an absent class is created and appended.
CPSDOM* FindItem(CPSPropertiesVectorImpl& encoders, const char* name, long occurrence, long mode);
// Chooses the occurrence-th match of name; else an object of that class is created, appended
// and chosen: E_OUTOFMEMORY when none can be created, E_FAIL when it cannot be appended.
HRESULT SelectItem(CPSPropertiesVectorImpl& encoders, const char* name, long occurrence, long mode);
}  // namespace FennorBECodecChoice

// What the audio and the video codec chooser share: one settings object per codec in vEncoders,
// the chosen one being the active codec, the list face forwarded to vEncoders under the
// chooser's lock, and the direct stream switch.
class CFennorBECmCodecChooser : public CPSDOM,
                                public CPSCommonPropertyInfoFields,
                                public CPSCommonPropertyDependencies,
                                public CPSPropertiesVector {
public:
    CFennorBECmCodecChooser(const CFennorBECmCodecChooser&) = delete;
    CFennorBECmCodecChooser& operator=(const CFennorBECmCodecChooser&) = delete;

    // The codec settings object at GetChoice(), or null when nothing is chosen. It stays owned
    // by the chooser.
    CPSDOM* GetActiveCodec();

    // CPSDOM: the codec vector is the object's list face.
    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::CodecChooser; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }

    // CPSStaticListBase and CPSPropertiesVector: each runs under the chooser's lock on vEncoders.
    CPSDOM* Item(unsigned long index) override;
    unsigned long Count() override;
    long GetDefaultChoice() override;
    HRESULT SetDefaultChoice(unsigned long index) override;  // E_NOTIMPL
    long GetChoice() override;
    HRESULT SetChoice(unsigned long index) override;
    HRESULT SetVisibleByName(const char* name, bool show, long mode) override;
    HRESULT SetChangeableByName(const char* name, bool changeable, long mode) override;
    // The occurrence-th match; in mode 0 an absent class is created and appended (not chosen).
    CPSDOM* FindItem(const char* name, long occurrence, long mode) override;
    // Chooses the occurrence-th match; an absent class is created, appended and chosen.
    HRESULT SelectItem(const char* name, long occurrence, long mode) override;
    HRESULT AddItem(CPSDOM* object) override;
    HRESULT RemoveAll() override;
    HRESULT RemoveItem(unsigned long index) override;

    CPSPropertiesVectorImpl vEncoders;

protected:
    CFennorBECmCodecChooser();
    ~CFennorBECmCodecChooser() override;

    CCritSec m_lock;

public:
    PROP_BOOL bDirectStream;
};
