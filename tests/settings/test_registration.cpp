// Registration of the settings classes, in a process where nothing else has touched them: the
// tests run in the order written, as each depends on what the earlier ones registered.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/PSDOM.h"
#include "base/PSDOMXML.h"
#include "settings/FennorBECmFileFormatSettings.h"
#include "settings/RegisterEncodingSettingsClasses.h"
#include "settings/ZUVOVideoFilterSettingsDocs.h"

namespace {

// True only when the factory returns an object and that object reports the very name asked for, so
// a name bound to the wrong class fails as well. The probe object is deleted on return.
bool Creatable(const char* className)
{
    std::unique_ptr<CPSDOM> object(CreateObjectByClassName(className));
    return object && object->GetObjectClassName() == className;
}

// These names must all become creatable through one RegisterEncodingSettingsClasses call, and none
// may be known when the process starts. CPropResizeMode and CPropImageEnhanceMode stay out because
// a later test expects them to be still unknown after that call.
const char* const kRegisteredClasses[] = {
    "CPropContainerFormat",
    "CPropContainer3GPPSpecification",
    "CFennorBECmFileFormatSettings",
    "CFennorBECmDeviceFormatSettings",
    "CFennorBECmDeviceScreenSize",
    "CFennorBEProfile",
    "CFennorBEThreeProfilesSet",
    "CFennorBEProfilesManager",
    "CZUVOBE1ProfileManager",
    "CDSCFennorBECmLongVector",
    "CDSCFennorBECmAudioBitrateMode",
    "CDSCFennorBECmAudioSettingsStereomode",
    "CFennorBECmVideoSettings",
    "CFennorBECmAudioSettings",
    "CTQBPSObjectContainer",
    "CFennorBECmResizeMethod",
    "CPropVideoBitrateControlMode",
    "CFennorBECmVideoSettingZUVO",
    "CFennorBECmVideoSettingWMV",
    "CFennorBECmVideoSettingMJPEG",
    "CFennorBECmVideoSettingFLV",
    "CFennorBECmVideoSettingMPEG1",
    "CFennorBECmVideoSettingMPEG2",
    "ZUVOx2PropertyAVCProfile",
    "CFennorBECmAudioSettingsLameEncoder",
    "CFennorBECmAudioSettingsMpegLayer2Encoder",
    "CFennorBECmAudioSettingsAMREncoder",
    "CFennorBECmAudioSettingsG726Encoder",
    "CFennorBECmAudioSettingsOGGEncoder",
    "CFennorBECmAudioSettingsAACEncoder",
    "CFennorBECmAudioSettingsWMAEncoder",
    "CFennorBECmAudioSettingsIMAADPCMEncoder",
    "CFennorBECmAudioSettingsPCMEncoder",
    "CFennorBECmAudioSettingsFLAC",
};

}  // namespace

TEST(Registration, NothingIsKnownBeforehand)
{
    for (const char* name : kRegisteredClasses)
        EXPECT_FALSE(IsClassRegistered(name)) << name;
    // The rotator document is not in the table, so it is probed separately; VideoFilterDocuments
    // later relies on its still being unknown.
    EXPECT_FALSE(Creatable("ZUVOVideoRotatorSettingsDoc"));
}

TEST(Registration, EncodingSettingsClasses)
{
    RegisterEncodingSettingsClasses();
    for (const char* name : kRegisteredClasses)
        EXPECT_TRUE(Creatable(name)) << name;
    // A second call must do no damage: each name still has to yield an object of its own class.
    RegisterEncodingSettingsClasses();
    for (const char* name : kRegisteredClasses)
        EXPECT_TRUE(Creatable(name)) << name;
}

TEST(Registration, ResizeAndEnhanceModesWaitForTheFileFormatSettings)
{
    // The encoding classes are registered by now, so a failure to create these two shows that they
    // come in by another route.
    EXPECT_FALSE(Creatable("CPropResizeMode"));
    EXPECT_FALSE(Creatable("CPropImageEnhanceMode"));
    CFennorBECmFileFormatSettings settings;
    std::string text;
    // The two modes become creatable somewhere between constructing the settings and the end of
    // this save; the test does not separate the two steps.
    ASSERT_EQ(S_OK, SaveObjectToXmlText(text, &settings));
    EXPECT_TRUE(Creatable("CPropResizeMode"));
    EXPECT_TRUE(Creatable("CPropImageEnhanceMode"));
}

TEST(Registration, VideoFilterDocuments)
{
    EXPECT_FALSE(Creatable("ZUVOVideoRotatorSettingsDoc"));
    RegisterZUVOVideoRotatorSettingsDoc();
    // Registering twice in a row must leave the class creatable.
    RegisterZUVOVideoRotatorSettingsDoc();
    EXPECT_TRUE(Creatable("ZUVOVideoRotatorSettingsDoc"));
    // Each filter document has its own registration function, and registering the rotator must not
    // bring in the enhancer.
    EXPECT_FALSE(Creatable("ZUVOVideoEnhancerSettingsDoc"));
    RegisterZUVOVideoEnhancerSettingsDoc();
    RegisterZUVOVideo3DSettingsDoc();
    RegisterZUVOVideoStabilisationSettingsDoc();
    for (const char* name : {"ZUVOVideoEnhancerSettingsDoc", "ZUVOVideo3DSettingsDoc",
                             "ZUVOVideoStabilisationSettingsDoc"})
        EXPECT_TRUE(Creatable(name)) << name;
}
