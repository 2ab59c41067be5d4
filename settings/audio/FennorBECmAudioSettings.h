#pragma once
// The audio codec chooser: one settings object per audio codec, the chosen one being the active
// codec, the pass-through switch and the volume level, and which codecs a container shows.
#include <windows.h>

#include "base/PSProperties.h"
#include "base/PSPropertyMap.h"
#include "settings/video/FennorBECmCodecHelpers.h"

class CFennorBECmAudioSettings : public CFennorBECmCodecChooser {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettings)
public:
    CFennorBECmAudioSettings();
    ~CFennorBECmAudioSettings() override;

    // Shows or hides the codecs that a container format offers (container code as the
    // container format enumeration gives it). E_INVALIDARG for a code without its own rule,
    // after showing every codec. When the active codec is one the container hides, the first
    // shown codec becomes the choice; otherwise the choice is left as it is.
    HRESULT EnableEncodersForContainer(long containerCode);

    // CPSCommonPropertyDependencies: applies the present choice again.
    HRESULT NotifyChanged() override;

    CPSTemplProp<int> iVolumeLevel;
};
