#pragma once
// The settings objects of the audio codecs that an audio codec chooser holds: MP3, MPEG layer
// II, Ogg Vorbis and AAC with a bitrate control mode, and AMR, G.726, IMA ADPCM, Windows Media
// Audio, PCM and FLAC without one.
#include <windows.h>

#include <initializer_list>

#include "base/PSProperties.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "settings/DSCFennorBECmLongVector.h"
#include "settings/FennorBECmEnumerations.h"
#include "settings/video/FennorBECmCodecHelpers.h"

// What every audio codec settings object has: its description (hidden when new), its shown
// list and a dependency part without handler or dependants.
class CFennorBECmAudioCodecSettings : public CPSDOM,
                                      public CPSCommonPropertyInfoFields,
                                      public CFennorBECmCodecShownList,
                                      public CPSCommonPropertyDependencies {
public:
    CFennorBECmAudioCodecSettings(const CFennorBECmAudioCodecSettings&) = delete;
    CFennorBECmAudioCodecSettings& operator=(const CFennorBECmAudioCodecSettings&) = delete;

    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SettingsGroup; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }

protected:
    CFennorBECmAudioCodecSettings(const char* name, DWORD nameSID, const char* descr, DWORD descrSID);

    // The bitrate and sample-rate lists: their description, their numbers, and both indexes
    // set to index when the list is longer than that.
    static void InitBitrates(CDSCFennorBECmLongVector& list, std::initializer_list<long> values, long index);
    static void InitSampleRates(CDSCFennorBECmLongVector& list, std::initializer_list<long> values, long index);
    static void InitStandardSampleRates(CDSCFennorBECmLongVector& list);
};

// MP3, MPEG layer II, Ogg Vorbis and AAC: an encoder ID, a bitrate control mode, bitrate and
// sample-rate lists and a stereo mode.
class CFennorBECmAudioBitrateControlSettings : public CFennorBECmAudioCodecSettings {
public:
    GUID guidEncoder = GUID_NULL;
    CDSCFennorBECmAudioBitrateMode eBitrateMode;
    CDSCFennorBECmLongVector vBitrate;
    CDSCFennorBECmLongVector vSampletrate;
    CDSCFennorBECmAudioSettingsStereomode eStereoMode;

protected:
    CFennorBECmAudioBitrateControlSettings(const char* name, DWORD nameSID, const char* descr, DWORD descrSID,
                                           const GUID& encoder);

    template <class Owner>
    static void AddBitrateControlProperties(CPSPropertyMap& map)
    {
        using B = CFennorBECmAudioBitrateControlSettings;
        CPSCommonPropertyInfoFields::AddInfoProperties<Owner>(map, true);
        map.AddProperty<Owner>("guidEncoder", &B::guidEncoder);
        map.AddProperty<Owner>("eBitrateMode", &B::eBitrateMode);
        map.AddProperty<Owner>("vBitrate", &B::vBitrate);
        map.AddProperty<Owner>("vSampletrate", &B::vSampletrate);
        map.AddProperty<Owner>("eStereoMode", &B::eStereoMode);
    }
};

// Ogg Vorbis and AAC add a quality; the bitrate mode decides whether bitrate or quality is used.
class CFennorBECmAudioQualitySettings : public CFennorBECmAudioBitrateControlSettings,
                                        protected CPSCommonPropertyDependenciesOnChange {
public:
    CPSTemplProp<int> nQuality;

protected:
    CFennorBECmAudioQualitySettings(const char* name, DWORD nameSID, const char* descr, DWORD descrSID,
                                    const GUID& encoder, int minimumQuality);

    // Bitrate and quality follow the bitrate mode. Called after the list is built.
    void WireBitrateModeRule();
    // The bitrate-mode rule.
    HRESULT OnChange(CPSDOM* changed, long code) override;
    // Bitrate mode, bitrate, quality, sample rate, stereo mode.
    void BuildQualityList();
};

class CFennorBECmAudioSettingsLameEncoder : public CFennorBECmAudioBitrateControlSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsLameEncoder)
public:
    CFennorBECmAudioSettingsLameEncoder();
    HRESULT BuildList() override;
};

class CFennorBECmAudioSettingsMpegLayer2Encoder : public CFennorBECmAudioBitrateControlSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsMpegLayer2Encoder)
public:
    CFennorBECmAudioSettingsMpegLayer2Encoder();
    HRESULT BuildList() override;
};

class CFennorBECmAudioSettingsOGGEncoder : public CFennorBECmAudioQualitySettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsOGGEncoder)
public:
    CFennorBECmAudioSettingsOGGEncoder();
    HRESULT BuildList() override;
};

class CFennorBECmAudioSettingsAACEncoder : public CFennorBECmAudioQualitySettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsAACEncoder)
public:
    CFennorBECmAudioSettingsAACEncoder();
    HRESULT BuildList() override;
};

class CFennorBECmAudioSettingsAMREncoder : public CFennorBECmAudioCodecSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsAMREncoder)
public:
    CFennorBECmAudioSettingsAMREncoder();
    HRESULT BuildList() override;

    GUID guidEncoder = GUID_NULL;
    CDSCFennorBECmLongVector vBitrate;  // bit/s
};

class CFennorBECmAudioSettingsG726Encoder : public CFennorBECmAudioCodecSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsG726Encoder)
public:
    CFennorBECmAudioSettingsG726Encoder();
    HRESULT BuildList() override;

    GUID guidEncoder = GUID_NULL;
    CDSCFennorBECmLongVector vBitrate;
};

class CFennorBECmAudioSettingsIMAADPCMEncoder : public CFennorBECmAudioCodecSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsIMAADPCMEncoder)
public:
    CFennorBECmAudioSettingsIMAADPCMEncoder();
    HRESULT BuildList() override;

    GUID guidEncoder = GUID_NULL;
    CDSCFennorBECmLongVector vBitrate;
    CDSCFennorBECmLongVector vSampletrate;
    CDSCFennorBECmAudioSettingsStereomode eStereoMode;
};

class CFennorBECmAudioSettingsWMAEncoder : public CFennorBECmAudioCodecSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsWMAEncoder)
public:
    CFennorBECmAudioSettingsWMAEncoder();
    HRESULT BuildList() override;

    GUID guidEncoder = GUID_NULL;  // the media subtype of Windows Media Audio
    bool bUseExternalEncoder = false;
    CDSCFennorBECmAudioSettingsStereomode eStereoMode;
    CDSCFennorBECmLongVector vBitrate;
    CDSCFennorBECmLongVector vSampletrate;
};

class CFennorBECmAudioSettingsPCMEncoder : public CFennorBECmAudioCodecSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsPCMEncoder)
public:
    CFennorBECmAudioSettingsPCMEncoder();
    HRESULT BuildList() override;

    CDSCFennorBECmLongVector vSampletrate;
    CDSCFennorBECmAudioSettingsStereomode eStereoMode;
};

class CFennorBECmAudioSettingsFLAC : public CFennorBECmAudioCodecSettings {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmAudioSettingsFLAC)
public:
    CFennorBECmAudioSettingsFLAC();
    HRESULT BuildList() override;

    GUID guidEncoder = GUID_NULL;
    CDSCFennorBECmLongVector vSampletrate;
    CDSCFennorBECmAudioSettingsStereomode eStereoMode;
};
