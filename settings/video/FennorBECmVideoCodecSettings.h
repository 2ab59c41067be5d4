#pragma once
// The settings objects of the video codecs that a video codec chooser holds: the system's own
// MPEG-4 encoder, Windows Media, Motion JPEG, Flash video, MPEG-1 and MPEG-2 video.
#include <windows.h>

#include <initializer_list>

#include "base/PSProperties.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "settings/video/FennorBECmCodecHelpers.h"
#include "settings/video/FennorBECmVideoEnumerations.h"

// What every video codec settings object has: its description, its shown list and the filter
// alias ID (or media subtype) of its encoder. It watches some of its members through its own
// dependency handler and has no dependency part of its own.
class CFennorBECmVideoCodecSettings : public CPSDOM,
                                      public CPSCommonPropertyInfoFields,
                                      public CFennorBECmCodecShownList,
                                      protected CPSCommonPropertyDependenciesOnChange {
public:
    CFennorBECmVideoCodecSettings(const CFennorBECmVideoCodecSettings&) = delete;
    CFennorBECmVideoCodecSettings& operator=(const CFennorBECmVideoCodecSettings&) = delete;

    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SettingsGroup; }

    GUID guidEncoder = GUID_NULL;

protected:
    CFennorBECmVideoCodecSettings(const char* name, DWORD nameSID, const char* descr, DWORD descrSID, HRESULT visible,
                                  const GUID& encoder);

    // Makes this object the handler of controller and adds the dependants to it, in order.
    void Watch(CPSCommonPropertyDependencies& controller, std::initializer_list<CPSDOM*> dependants);
};

// The shape of the Windows Media, Motion JPEG, Flash video and MPEG video settings: a bitrate
// and a resize request whose size the "Resize" switch enables.
class CFennorBECmVideoResizeSettings : public CFennorBECmVideoCodecSettings {
public:
    CPSTemplProp<int> iBitrate;
    PROP_BOOL bResize;
    PROP_BOOL bKeepAspectRatio;
    CPSTemplProp<int> iResize_width;
    CPSTemplProp<int> iResize_height;

protected:
    CFennorBECmVideoResizeSettings(const char* name, DWORD nameSID, const char* descr, DWORD descrSID,
                                   HRESULT visible, const GUID& encoder);

    // The resize members follow bResize; they start disabled. Called after the list is built.
    void WireResizeRule();
    // The "Resize" rule.
    HRESULT OnChange(CPSDOM* changed, long code) override;

    // The encoder ID, the bitrate and the resize members in a class's map.
    template <class Owner>
    static void AddResizeProperties(CPSPropertyMap& map)
    {
        using B = CFennorBECmVideoResizeSettings;
        CPSCommonPropertyInfoFields::AddInfoProperties<Owner>(map, true);
        map.AddProperty<Owner>("guidEncoder", &CFennorBECmVideoCodecSettings::guidEncoder);
        map.AddProperty<Owner>("iBitrate", &B::iBitrate);
        map.AddProperty<Owner>("bResize", &B::bResize);
        map.AddProperty<Owner>("bKeepAspectRatio", &B::bKeepAspectRatio);
        map.AddProperty<Owner>("iResize_width", &B::iResize_width);
        map.AddProperty<Owner>("iResize_height", &B::iResize_height);
    }
};

// The system's own MPEG-4 video encoder.
class CFennorBECmVideoSettingZUVO : public CFennorBECmVideoCodecSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmVideoSettingZUVO)
public:
    CFennorBECmVideoSettingZUVO();
    HRESULT BuildList() override;

    CPropEncoderProfile profile;
    CPropVideoQuality quality;
    CPropPsychovisualLevel psychovisualLevel;
    CPropContentType contentType;
    CPropInterlaced interlaced;
    CPropQuantizationMode quantizationMode;
    PROP_BOOL bQuarterpel;
    PROP_BOOL bBFrames;
    CPSTemplProp<int> iNumBFrames;
    CPSTemplProp<int> iKFInterval;
    CPSTemplProp<int> iBitrate;
    PROP_BOOL bUseQuant;
    CPSTemplProp<unsigned long> dwQuant;
    CPSTemplProp<double> dRCDeviation;
    PROP_BOOL bKeepAspectRatio;
    CFennorBECmResizeMethod eResize_method;
    CPSTemplProp<int> iResize_width;
    CPSTemplProp<int> iResize_height;
    CPropZUVOEncoderFOURCCs fourcc;

private:
    // The B-frame, quantizer, resize and profile rules.
    HRESULT OnChange(CPSDOM* changed, long code) override;
};

// Windows Media video, which the Windows Media writer encodes itself.
class CFennorBECmVideoSettingWMV : public CFennorBECmVideoResizeSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmVideoSettingWMV)
public:
    CFennorBECmVideoSettingWMV();
    HRESULT BuildList() override;

    bool bUseExternalEncoder = false;
    CPSTemplProp<int> iKFInterval;
};

class CFennorBECmVideoSettingMJPEG : public CFennorBECmVideoResizeSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmVideoSettingMJPEG)
public:
    CFennorBECmVideoSettingMJPEG();
    HRESULT BuildList() override;
};

class CFennorBECmVideoSettingFLV : public CFennorBECmVideoResizeSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmVideoSettingFLV)
public:
    CFennorBECmVideoSettingFLV();
    HRESULT BuildList() override;
};

class CFennorBECmVideoSettingMPEG1 : public CFennorBECmVideoResizeSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmVideoSettingMPEG1)
public:
    CFennorBECmVideoSettingMPEG1();
    HRESULT BuildList() override;

    CPropDisplayAspectRatio eDisplayAspectRatio;
};

class CFennorBECmVideoSettingMPEG2 : public CFennorBECmVideoResizeSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmVideoSettingMPEG2)
public:
    CFennorBECmVideoSettingMPEG2();
    HRESULT BuildList() override;

    CPropDisplayAspectRatio eDisplayAspectRatio;
    CPropVideoBitrateControlMode eBRCMode;
    CPSTemplProp<int> iQuality;
    CPropInterlaced interlaced;
    CPSTemplProp<int> iGOPSize;
    CPSTemplProp<int> iIPFrameDistance;
};
