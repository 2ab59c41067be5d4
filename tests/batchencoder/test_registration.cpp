// The batch encoder's class registration in a process of its own: the tests run in the order
// written, each on what the earlier ones registered. The table of classes is the registry
// itself, so a class that a document can hold but nobody registered shows up missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/PSDOMXML.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/RegisterBatchEncoderClasses.h"
#include "batchencoder/job/ZUVOStreamProcessor.h"

namespace {

std::set<std::string> RegisteredNow()
{
    const std::vector<std::string> names = CPSClassRegistry::Instance().GetClassNames();
    return std::set<std::string>(names.begin(), names.end());
}

// Filled by the first test: the names that RegisterBatchEncoderClasses added.
std::set<std::string> g_registered;

// Every class a job, profile or settings document of the batch encoder can hold.
const char* const kExpected[] = {
    "CTQBPSObjectContainer",
    // the job model
    "CFennorBESourceSegment", "CFennorBEOneFileSource", "CFennorBEDestStream", "CFennorBEJobEntry",
    // the settings
    "CPropContainerFormat", "CPropContainer3GPPSpecification", "CFennorBECmResizeMethod",
    "CFennorBECmFileFormatSettings", "CFennorBECmDeviceFormatSettings", "CFennorBECmDeviceScreenSize",
    "CFennorBEProfile", "CFennorBEThreeProfilesSet", "CFennorBEProfilesManager", "CZUVOBE1ProfileManager",
    "CPropZUVOEncoderFOURCCs", "CPropEncoderProfile", "CPropVideoQuality", "CPropQuantizationMode",
    "CPropPsychovisualLevel", "CPropContentType", "CPropInterlaced", "CFennorBECmVideoSettingZUVO",
    "CFennorBECmVideoSettingWMV", "ZUVOx2PropertyAVCProfile", "CFennorBECmVideoSettingMJPEG",
    "CFennorBECmVideoSettings", "CFennorBECmVideoSettingFLV", "CPropDisplayAspectRatio",
    "CFennorBECmVideoSettingMPEG1", "CFennorBECmVideoSettingMPEG2", "CPropVideoBitrateControlMode",
    "CDSCFennorBECmLongVector", "CDSCFennorBECmAudioBitrateMode", "CDSCFennorBECmAudioSettingsStereomode",
    "CFennorBECmAudioSettingsLameEncoder", "CFennorBECmAudioSettingsAMREncoder",
    "CFennorBECmAudioSettingsG726Encoder", "CFennorBECmAudioSettingsOGGEncoder",
    "CFennorBECmAudioSettingsAACEncoder", "CFennorBECmAudioSettingsWMAEncoder",
    "CFennorBECmAudioSettingsIMAADPCMEncoder", "CFennorBECmAudioSettingsPCMEncoder", "CFennorBECmAudioSettings",
    "CFennorBECmAudioSettingsMpegLayer2Encoder", "CFennorBECmAudioSettingsFLAC",
    // the stream processing documents
    "ZUVOVideoEnhancerSettingsDoc", "ZUVOVideoRotatorSettingsDoc", "ZUVOVideo3DSettingsDoc",
    "ZUVOVideoStabilisationSettingsDoc", "CZUVOStreamProcessorFilter", "CZUVOStreamProcessorFilterZone",
};

// Registered only when first used: the two modes by the file format settings, the chain's
// manager by a destination stream.
const char* const kLazy[] = {"CPropResizeMode", "CPropImageEnhanceMode", "CZUVOStreamProcessorManager"};

}  // namespace

TEST(BatchEncoderRegistration, RegistersEveryClassOnce)
{
    const std::set<std::string> before = RegisteredNow();
    for (const char* name : kExpected)
        EXPECT_EQ(0u, before.count(name)) << name << " was known beforehand";
    RegisterBatchEncoderClasses();
    const std::set<std::string> after = RegisteredNow();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(g_registered, g_registered.end()));
    for (const char* name : kExpected)
        EXPECT_EQ(1u, g_registered.count(name)) << name << " is not registered";
    for (const char* name : kLazy)
        EXPECT_EQ(0u, g_registered.count(name)) << name;

    RegisterBatchEncoderClasses();
    RegisterStreamProcessorClasses();
    EXPECT_EQ(after, RegisteredNow());
}

TEST(BatchEncoderRegistration, EveryRegisteredClassIsCreatedByNameAndRoundTrips)
{
    ASSERT_FALSE(g_registered.empty());
    for (const std::string& name : g_registered) {
        SCOPED_TRACE(name);
        std::unique_ptr<CPSDOM> object(CreateObjectByClassName(name));
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(name, object->GetObjectClassName());
        std::string text;
        ASSERT_EQ(S_OK, SaveObjectToXmlText(text, object.get()));
        CPSDOM* raw = nullptr;
        ASSERT_EQ(S_OK, LoadObjectFromXmlTextSafe(&raw, text, name.c_str())) << text;
        std::unique_ptr<CPSDOM> loaded(raw);
        ASSERT_NE(nullptr, loaded);
        std::string again;
        ASSERT_EQ(S_OK, SaveObjectToXmlText(again, loaded.get()));
        EXPECT_EQ(text, again);
    }
    // Writing the file format settings and a destination stream registered the lazy classes.
    const std::set<std::string> now = RegisteredNow();
    for (const char* name : kLazy)
        EXPECT_EQ(1u, now.count(name)) << name;
}
