/*
 * Registers the encoding settings classes by walking a table of their ClassPropertyMap functions,
 * after the object container has been registered. All of this runs inside one call_once, so
 * concurrent first callers wait until the whole table has been processed and later callers return
 * at once. A settings class that is to be registered here needs its own row in the table.
 */
#include "settings/RegisterEncodingSettingsClasses.h"

#include <mutex>

#include "base/PSObjectContainer.h"
#include "settings/DSCFennorBECmLongVector.h"
#include "settings/FennorBECmDeviceFormatSettings.h"
#include "settings/FennorBECmEnumerations.h"
#include "settings/FennorBECmFileFormatSettings.h"
#include "settings/FennorBEProfiles.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"
#include "settings/video/FennorBECmVideoEnumerations.h"
#include "settings/video/FennorBECmVideoSettings.h"
#include "settings/video/ZUVOx2PropertyAVCProfile.h"

namespace {

using MapFunction = CPSPropertyMap& (*)();

// The classes in the order their maps are built; building a map registers its class.
const MapFunction kClassMaps[] = {
    &CPropContainerFormat::ClassPropertyMap,
    &CPropContainer3GPPSpecification::ClassPropertyMap,
    &CFennorBECmResizeMethod::ClassPropertyMap,
    &CFennorBECmFileFormatSettings::ClassPropertyMap,
    &CFennorBECmDeviceFormatSettings::ClassPropertyMap,
    &CFennorBECmDeviceScreenSize::ClassPropertyMap,
    &CFennorBEProfile::ClassPropertyMap,
    &CFennorBEThreeProfilesSet::ClassPropertyMap,
    &CFennorBEProfilesManager::ClassPropertyMap,
    &CZUVOBE1ProfileManager::ClassPropertyMap,
    &CPropZUVOEncoderFOURCCs::ClassPropertyMap,
    &CPropEncoderProfile::ClassPropertyMap,
    &CPropVideoQuality::ClassPropertyMap,
    &CPropQuantizationMode::ClassPropertyMap,
    &CPropPsychovisualLevel::ClassPropertyMap,
    &CPropContentType::ClassPropertyMap,
    &CPropInterlaced::ClassPropertyMap,
    &CFennorBECmVideoSettingZUVO::ClassPropertyMap,
    &CFennorBECmVideoSettingWMV::ClassPropertyMap,
    &ZUVOx2PropertyAVCProfile::ClassPropertyMap,
    &CFennorBECmVideoSettingMJPEG::ClassPropertyMap,
    &CFennorBECmVideoSettings::ClassPropertyMap,
    &CFennorBECmVideoSettingFLV::ClassPropertyMap,
    &CPropDisplayAspectRatio::ClassPropertyMap,
    &CFennorBECmVideoSettingMPEG1::ClassPropertyMap,
    &CFennorBECmVideoSettingMPEG2::ClassPropertyMap,
    &CPropVideoBitrateControlMode::ClassPropertyMap,
    &CDSCFennorBECmLongVector::ClassPropertyMap,
    &CDSCFennorBECmAudioBitrateMode::ClassPropertyMap,
    &CDSCFennorBECmAudioSettingsStereomode::ClassPropertyMap,
    &CFennorBECmAudioSettingsLameEncoder::ClassPropertyMap,
    &CFennorBECmAudioSettingsAMREncoder::ClassPropertyMap,
    &CFennorBECmAudioSettingsG726Encoder::ClassPropertyMap,
    &CFennorBECmAudioSettingsOGGEncoder::ClassPropertyMap,
    &CFennorBECmAudioSettingsAACEncoder::ClassPropertyMap,
    &CFennorBECmAudioSettingsWMAEncoder::ClassPropertyMap,
    &CFennorBECmAudioSettingsIMAADPCMEncoder::ClassPropertyMap,
    &CFennorBECmAudioSettingsPCMEncoder::ClassPropertyMap,
    &CFennorBECmAudioSettings::ClassPropertyMap,
    &CFennorBECmAudioSettingsMpegLayer2Encoder::ClassPropertyMap,
    &CFennorBECmAudioSettingsFLAC::ClassPropertyMap,
};

}  // namespace

// May be called from several places and threads without coordination. When it returns normally,
// the container and every class in the table have been through their registration call.
void RegisterEncodingSettingsClasses()
{
    // Local to the function, so nothing else can trip the flag. If a registration step throws,
    // call_once leaves the flag unset, and the next call runs the whole sequence again from the
    // container on.
    static std::once_flag registered;
    std::call_once(registered, [] {
        // The container has a registration function of its own instead of a row in the table.
        CTQBPSObjectContainer::EnsureClassRegistered();
        // The returned map is ignored; the call is made only for the registration that comes with
        // building it.
        for (MapFunction classMap : kClassMaps)
            classMap();
    });
}
