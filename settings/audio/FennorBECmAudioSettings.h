#pragma once
// The audio codec chooser: one settings object per audio codec, the chosen one being the active
// codec, the pass-through switch and the volume level, and which codecs a container shows.
#include <windows.h>

#include "base/PSPropertiesVector.h"
#include "base/PSProperties.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "base/PSStaticList.h"
#include "baseclasses/CritSec.h"

class CFennorBECmAudioSettings : public CPSDOM,
                                 public CPSCommonPropertyInfoFields,
                                 public CPSCommonPropertyDependencies,
                                 public CPSPropertiesVector {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettings)
public:
    CFennorBECmAudioSettings();
    ~CFennorBECmAudioSettings() override;
    CFennorBECmAudioSettings(const CFennorBECmAudioSettings&) = delete;
    CFennorBECmAudioSettings& operator=(const CFennorBECmAudioSettings&) = delete;

    // The codec settings object at GetChoice(), or null when nothing is chosen. It stays owned
    // by the chooser.
    CPSDOM* GetActiveCodec();

    // Shows or hides the codecs that a container format offers (container code as the
    // container format enumeration gives it). E_INVALIDARG for a code without its own rule,
    // after showing every codec. The choice is left as it is.
    HRESULT EnableEncodersForContainer(long containerCode);

    // CPSDOM: the list face forwards to the codec vector.
    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::CodecChooser; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }

    // CPSCommonPropertyDependencies: applies the present choice again.
    HRESULT NotifyChanged() override;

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

private:
    CCritSec m_lock;

public:
    PROP_BOOL bDirectStream;
    CPSTemplProp<int> iVolumeLevel;
};
