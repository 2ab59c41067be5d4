#pragma once
// The video codec chooser: one settings object per video codec, the chosen one being the active
// codec, and the two stream switches that the writers test.
#include <windows.h>

#include "base/PSProperties.h"
#include "base/PSPropertyMap.h"
#include "settings/video/FennorBECmCodecHelpers.h"

class CFennorBECmVideoSettings : public CFennorBECmCodecChooser {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmVideoSettings)
public:
    CFennorBECmVideoSettings();
    ~CFennorBECmVideoSettings() override;

    // CPSCommonPropertyDependencies: announces the chooser itself as changed.
    HRESULT NotifyChanged() override { return Notify(this); }

    PROP_BOOL bAnalysisPass;
};
