#pragma once
// The output file settings of a job or profile: container format, the video and audio codec
// choosers, picture fitting and enhancement, frame-rate change, splitting size, two-pass
// encoding, file extension, 3GPP flavour and the MP4 options, with the rules that keep the
// dependent settings consistent when the container, the flavour or the frame-rate switch changes.
#include <windows.h>

#include "base/PSProperties.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "base/PSStaticList.h"
#include "settings/FennorBECmEnumerations.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"

class CFennorBECmFileFormatSettings : public CPSDOM,
                                      public CPSStaticListBaseImpl,
                                      public CPSCommonPropertyDependenciesOnChange {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmFileFormatSettings)
public:
    CFennorBECmFileFormatSettings();
    CFennorBECmFileFormatSettings(const CFennorBECmFileFormatSettings&) = delete;
    CFennorBECmFileFormatSettings& operator=(const CFennorBECmFileFormatSettings&) = delete;

    // CPSDOM
    CPSStaticListBase* GetStaticList() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SettingsGroup; }

    // The shown list.
    long GetDefaultChoice() override { return static_cast<long>(m_dwDefaultIndex); }
    HRESULT SetDefaultChoice(unsigned long) override { return E_NOTIMPL; }
    long GetChoice() override { return static_cast<long>(m_dwChoice); }
    // Stores an index below Count (S_OK); E_FAIL otherwise. Nobody is told.
    HRESULT SetChoice(unsigned long index) override;
    HRESULT BuildList() override;

    // The handler of the container format, the 3GPP flavour and the frame-rate switch.
    // E_POINTER for null; S_FALSE when the object is none of the three watched members (by
    // display name) or carries no dependants; else the member's rules are applied (S_OK).
    HRESULT OnChange(CPSDOM* changedProperty, long code) override;

private:
    HRESULT ApplyContainerRules();

    DWORD m_dwDefaultIndex = 0;
    DWORD m_dwChoice = 0;

public:
    CFennorBECmAudioSettings m_CmAudio;
    CFennorBECmVideoSettings m_CmVideo;
    CPropContainerFormat eContainerFormat;
    CPropContainer3GPPSpecification e3GPPSpecification;
    CPropResizeMode eResizeMode;
    CPropImageEnhanceMode eImageEnhanceMode;
    PROP_BOOL bChangeFrameRate;
    CPSTemplProp<double> dFrameRate;
    CPSTemplProp<__int64> llSplittingSize;
    PROP_BOOL bTwoPassEncoding;
    PROP_STRING sFileExt;
    PROP_BOOL bMP4UseHintTracks;
    PROP_BOOL bMP4UseChapterSupport;
};
