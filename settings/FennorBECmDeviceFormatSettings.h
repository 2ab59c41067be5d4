#pragma once
// The limits of a target device that a profile carries: the frame rates it accepts and the
// screen sizes it shows. Plain data; nothing here interprets the numbers.
#include <windows.h>

#include "base/PSPropertiesVector.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "base/PSStaticList.h"
#include "settings/DSCFennorBECmLongVector.h"

// One screen size a device can show, with the terms of its ratio.
class CFennorBECmDeviceScreenSize : public CPSDOM, public CPSCommonPropertyInfoFields {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmDeviceScreenSize)
public:
    CFennorBECmDeviceScreenSize() : CPSCommonPropertyInfoFields(S_OK, S_OK) {}
    CFennorBECmDeviceScreenSize(const CFennorBECmDeviceScreenSize&) = delete;
    CFennorBECmDeviceScreenSize& operator=(const CFennorBECmDeviceScreenSize&) = delete;

    long GetObjectKind() const override { return PSObjectKind::SingleValue; }

    DWORD dwWidth = 0;
    DWORD dwHeight = 0;
    long lRatioWidth = -1;
    long lRatioHeight = 0;
};

class CFennorBECmDeviceFormatSettings : public CPSDOM,
                                        public CPSCommonPropertyInfoFields,
                                        public CPSStaticListBaseImpl,
                                        public CPSCommonPropertyDependenciesOnChange {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmDeviceFormatSettings)
public:
    CFennorBECmDeviceFormatSettings();
    CFennorBECmDeviceFormatSettings(const CFennorBECmDeviceFormatSettings&) = delete;
    CFennorBECmDeviceFormatSettings& operator=(const CFennorBECmDeviceFormatSettings&) = delete;

    // CPSDOM: the description is reachable through the object's own face only.
    CPSStaticListBase* GetStaticList() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SettingsGroup; }

    // The shown list: the frame rates, then the screen sizes.
    long GetDefaultChoice() override { return 0; }
    HRESULT SetDefaultChoice(unsigned long) override { return E_NOTIMPL; }
    long GetChoice() override { return static_cast<long>(m_dwChoice); }
    // Stores an index below Count (S_OK); E_FAIL otherwise.
    HRESULT SetChoice(unsigned long index) override;
    HRESULT BuildList() override;

    // No member is watched.
    HRESULT OnChange(CPSDOM*, long) override { return S_OK; }

private:
    DWORD m_dwChoice = 0;

public:
    CDSCFennorBECmLongVector vDeviceFrameRate;
    // Holds CFennorBECmDeviceScreenSize objects.
    CPSPropertiesVectorImpl vDeviceScreenSizes;
};
