/*
 * Runs the static ClassPropertyMap function of the listed chooser, codec and enumeration classes,
 * so that objects of them can then be made from a class name. Tests need this before they call
 * CreateObjectByClassName, let a chooser create a codec or load a document that names its codecs
 * by class. The returned maps are dropped, because the calls are made for their side effect.
 */
#include "CodecTestSupport.h"

#include "settings/DSCFennorBECmLongVector.h"
#include "settings/FennorBECmEnumerations.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"
#include "settings/video/FennorBECmVideoEnumerations.h"
#include "settings/video/FennorBECmVideoSettings.h"
#include "settings/video/ZUVOx2PropertyAVCProfile.h"

void RegisterCodecClasses()
{
    using MapFunction = CPSPropertyMap& (*)();
    // The functions share one signature, so a plain array can hold entries for otherwise unrelated
    // classes. A codec class that a test creates by name needs its entry here, since an
    // unregistered name yields no object.
    static const MapFunction kMaps[] = {
        &CPropZUVOEncoderFOURCCs::ClassPropertyMap,
        &CPropEncoderProfile::ClassPropertyMap,
        &CPropVideoQuality::ClassPropertyMap,
        &CPropQuantizationMode::ClassPropertyMap,
        &CPropPsychovisualLevel::ClassPropertyMap,
        &CPropContentType::ClassPropertyMap,
        &CPropInterlaced::ClassPropertyMap,
        &CFennorBECmResizeMethod::ClassPropertyMap,
        &CPropDisplayAspectRatio::ClassPropertyMap,
        &CPropVideoBitrateControlMode::ClassPropertyMap,
        &CFennorBECmVideoSettings::ClassPropertyMap,
        &CFennorBECmVideoSettingZUVO::ClassPropertyMap,
        &CFennorBECmVideoSettingWMV::ClassPropertyMap,
        &CFennorBECmVideoSettingMJPEG::ClassPropertyMap,
        &CFennorBECmVideoSettingFLV::ClassPropertyMap,
        &CFennorBECmVideoSettingMPEG1::ClassPropertyMap,
        &CFennorBECmVideoSettingMPEG2::ClassPropertyMap,
        &ZUVOx2PropertyAVCProfile::ClassPropertyMap,
        &CDSCFennorBECmLongVector::ClassPropertyMap,
        &CDSCFennorBECmAudioBitrateMode::ClassPropertyMap,
        &CDSCFennorBECmAudioSettingsStereomode::ClassPropertyMap,
        &CFennorBECmAudioSettings::ClassPropertyMap,
        &CFennorBECmAudioSettingsLameEncoder::ClassPropertyMap,
        &CFennorBECmAudioSettingsMpegLayer2Encoder::ClassPropertyMap,
        &CFennorBECmAudioSettingsOGGEncoder::ClassPropertyMap,
        &CFennorBECmAudioSettingsAACEncoder::ClassPropertyMap,
        &CFennorBECmAudioSettingsAMREncoder::ClassPropertyMap,
        &CFennorBECmAudioSettingsG726Encoder::ClassPropertyMap,
        &CFennorBECmAudioSettingsIMAADPCMEncoder::ClassPropertyMap,
        &CFennorBECmAudioSettingsWMAEncoder::ClassPropertyMap,
        &CFennorBECmAudioSettingsPCMEncoder::ClassPropertyMap,
        &CFennorBECmAudioSettingsFLAC::ClassPropertyMap,
    };
    // Several suites and tests of one program call this function, so building a map that already
    // exists has to be harmless.
    for (MapFunction map : kMaps)
        map();
}
