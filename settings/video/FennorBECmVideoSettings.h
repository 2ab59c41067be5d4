#pragma once
// The video codec chooser: one settings object per video codec, the chosen one being the active
// codec, and the two stream switches that the writers test.
#include <windows.h>

#include "base/PSPropertiesVector.h"
#include "base/PSProperties.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "base/PSStaticList.h"
#include "baseclasses/CritSec.h"

class CFennorBECmVideoSettings : public CPSDOM,
                                 public CPSCommonPropertyInfoFields,
                                 public CPSCommonPropertyDependencies,
                                 public CPSPropertiesVector {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmVideoSettings)
public:
    CFennorBECmVideoSettings();
    ~CFennorBECmVideoSettings() override;
    CFennorBECmVideoSettings(const CFennorBECmVideoSettings&) = delete;
    CFennorBECmVideoSettings& operator=(const CFennorBECmVideoSettings&) = delete;

    // The codec settings object at GetChoice(), or null when nothing is chosen. It stays owned
    // by the chooser.
    CPSDOM* GetActiveCodec();

    // CPSDOM: the codec vector is the object's list face.
    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::CodecChooser; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }

    // CPSCommonPropertyDependencies: announces the chooser itself as changed.
    HRESULT NotifyChanged() override { return Notify(this); }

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
    PROP_BOOL bAnalysisPass;
};
