// The video codec settings: shown lists, number limits and the dependency rules that keep their
// members consistent, and the H.264 parameter set.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"
#include "settings/video/ZUVOx2PropertyAVCProfile.h"

namespace {

// Registration runs once, before the first test of the suite, because the tests create codec
// classes by name and load them from documents.
class VideoCodecSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterCodecClasses(); }
};

// The lists are compared by address, so each entry must point at the object's own member, not at a
// copy. Order and length count too: moving a member in a class's list changes the index by which
// callers reach it.
TEST_F(VideoCodecSettings, ShownListsFollowTheirClassOrder)
{
    CFennorBECmVideoSettingZUVO zuvo;
    EXPECT_EQ((std::vector<CPSDOM*>{&zuvo.profile, &zuvo.quality, &zuvo.eResize_method, &zuvo.bKeepAspectRatio,
                                    &zuvo.iResize_width, &zuvo.iResize_height, &zuvo.bUseQuant, &zuvo.dwQuant,
                                    &zuvo.iBitrate, &zuvo.iKFInterval, &zuvo.dRCDeviation, &zuvo.bBFrames,
                                    &zuvo.iNumBFrames, &zuvo.psychovisualLevel, &zuvo.contentType, &zuvo.interlaced,
                                    &zuvo.bQuarterpel, &zuvo.quantizationMode, &zuvo.fourcc}),
              ShownList(zuvo));
    CFennorBECmVideoSettingWMV wmv;
    EXPECT_EQ((std::vector<CPSDOM*>{&wmv.bResize, &wmv.bKeepAspectRatio, &wmv.iResize_width, &wmv.iResize_height,
                                    &wmv.iKFInterval, &wmv.iBitrate}),
              ShownList(wmv));
    CFennorBECmVideoSettingFLV flv;
    EXPECT_EQ((std::vector<CPSDOM*>{&flv.bResize, &flv.bKeepAspectRatio, &flv.iResize_width, &flv.iResize_height,
                                    &flv.iBitrate}),
              ShownList(flv));
    CFennorBECmVideoSettingMPEG1 mpeg1;
    EXPECT_EQ((std::vector<CPSDOM*>{&mpeg1.bResize, &mpeg1.bKeepAspectRatio, &mpeg1.iResize_width,
                                    &mpeg1.iResize_height, &mpeg1.iBitrate, &mpeg1.eDisplayAspectRatio}),
              ShownList(mpeg1));
    CFennorBECmVideoSettingMPEG2 mpeg2;
    EXPECT_EQ((std::vector<CPSDOM*>{&mpeg2.bResize, &mpeg2.bKeepAspectRatio, &mpeg2.iResize_width,
                                    &mpeg2.iResize_height, &mpeg2.iBitrate, &mpeg2.eBRCMode, &mpeg2.iQuality,
                                    &mpeg2.interlaced, &mpeg2.iGOPSize, &mpeg2.iIPFrameDistance,
                                    &mpeg2.eDisplayAspectRatio}),
              ShownList(mpeg2));
}

// Every codec class is created by name and used only through the general object interface, so
// these rules hold for code that doesn't know the concrete type. The groups themselves offer
// neither dependencies nor a properties vector; their members are reached through the static list.
TEST_F(VideoCodecSettings, ListFaceAndKindOfEveryClass)
{
    const char* kClasses[] = {"CFennorBECmVideoSettingZUVO", "CFennorBECmVideoSettingWMV",
                              "CFennorBECmVideoSettingMJPEG", "CFennorBECmVideoSettingFLV",
                              "CFennorBECmVideoSettingMPEG1", "CFennorBECmVideoSettingMPEG2",
                              "ZUVOx2PropertyAVCProfile"};
    for (const char* name : kClasses) {
        std::unique_ptr<CPSDOM> object(CreateObjectByClassName(name));
        ASSERT_NE(nullptr, object) << name;
        EXPECT_EQ(PSObjectKind::SettingsGroup, object->GetObjectKind()) << name;
        EXPECT_EQ(nullptr, object->GetDependencies()) << name;
        EXPECT_EQ(nullptr, object->GetPropertiesVector()) << name;
        CPSStaticListBase* list = object->GetStaticList();
        ASSERT_NE(nullptr, list) << name;
        EXPECT_EQ(0, list->GetChoice()) << name;
        EXPECT_EQ(0, list->GetDefaultChoice()) << name;
        // Count() is one past the last valid index, so it is refused, while Count() - 1 is
        // accepted. Item() answers the same out-of-range index with null instead of an error code.
        EXPECT_EQ(E_FAIL, list->SetChoice(list->Count())) << name;
        EXPECT_EQ(S_OK, list->SetChoice(list->Count() - 1)) << name;
        EXPECT_EQ(static_cast<long>(list->Count() - 1), list->GetChoice()) << name;
        EXPECT_EQ(nullptr, list->Item(list->Count())) << name;
    }
}

// The five classes with the "Resize" rule, through their common members.
struct ResizeCase {
    // The name goes to the factory, so one loop can cover all the classes through their common
    // base.
    const char* className;
    // The expected IsVisible() result of a new object: S_FALSE for the WMV class, S_OK for the
    // other four.
    HRESULT visible;
};
const ResizeCase kResizeClasses[] = {
    {"CFennorBECmVideoSettingWMV", S_FALSE},  {"CFennorBECmVideoSettingMJPEG", S_OK},
    {"CFennorBECmVideoSettingFLV", S_OK},     {"CFennorBECmVideoSettingMPEG1", S_OK},
    {"CFennorBECmVideoSettingMPEG2", S_OK},
};

// Creates an object by name and hands it over as the common resize base. The caller gets null if
// the name is unknown or the class has another base.
std::unique_ptr<CFennorBECmVideoResizeSettings> MakeResizable(const char* className)
{
    std::unique_ptr<CPSDOM> object(CreateObjectByClassName(className));
    auto* typed = dynamic_cast<CFennorBECmVideoResizeSettings*>(object.get());
    // Ownership moves only after the cast has succeeded. On a failed cast the first pointer still
    // owns the object and deletes it, so nothing leaks; without the release both pointers would
    // delete the same object.
    if (typed)
        object.release();
    return std::unique_ptr<CFennorBECmVideoResizeSettings>(typed);
}

// The three members must all match the wanted state. A mixed state gives false whether true or
// false is asked for, so a rule that misses one member is caught in both directions.
bool ResizeMembersEnabled(CFennorBECmVideoResizeSettings& s, bool enabled)
{
    return IsEnabled(s.bKeepAspectRatio) == enabled && IsEnabled(s.iResize_width) == enabled &&
           IsEnabled(s.iResize_height) == enabled;
}

TEST_F(VideoCodecSettings, ResizeSwitchEnablesTheResizeMembers)
{
    for (const ResizeCase& c : kResizeClasses) {
        SCOPED_TRACE(c.className);
        auto s = MakeResizable(c.className);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.visible, s->IsVisible());
        EXPECT_FALSE(s->bResize.value);
        EXPECT_EQ(4, s->bResize.GetPropertyKind());
        // In these classes the resize members start disabled, in step with the switch, which
        // starts off.
        EXPECT_TRUE(ResizeMembersEnabled(*s, false));

        s->bResize.SetValue(true);
        EXPECT_TRUE(ResizeMembersEnabled(*s, true));
        // The same value again is no change: a flag set by hand stays.
        s->iResize_width.SetEnabled(false);
        s->bResize.SetValue(true);
        // Had the rule run again, it would have enabled the width along with the other two
        // members. The flag still being off shows that SetValue compares with the present value
        // before it notifies.
        EXPECT_FALSE(IsEnabled(s->iResize_width));
        s->bResize.SetValue(false);
        EXPECT_TRUE(ResizeMembersEnabled(*s, false));
        // The rule changes flags only.
        EXPECT_TRUE(s->bKeepAspectRatio.value);
        // The bitrate is not governed by the resize switch, so after switching on and off it still
        // holds its starting 128.
        EXPECT_EQ(128, s->iBitrate.value);
    }
}

// Loading restores values and flags as stored and does not work out the flags afresh. Code that
// loads a document therefore can't count on the enabled flags agreeing with the switch.
TEST_F(VideoCodecSettings, ReadingADocumentRunsNoRule)
{
    for (const ResizeCase& c : kResizeClasses) {
        SCOPED_TRACE(c.className);
        auto s = MakeResizable(c.className);
        ASSERT_NE(nullptr, s);
        // Writing to value directly goes round SetValue, so no rule runs. The document is then
        // saved with the switch on and the resize members still disabled, a state the setter would
        // not produce.
        s->bResize.value = true;
        s->iResize_width.value = 720;
        CPSDOM* raw = nullptr;
        ASSERT_EQ(S_OK, LoadObjectFromXmlTextSafe(&raw, SaveText(*s), c.className));
        // The loader returns a raw pointer that the caller must delete, so it is wrapped as soon
        // as the load is known to have succeeded.
        std::unique_ptr<CPSDOM> loaded(raw);
        auto* typed = dynamic_cast<CFennorBECmVideoResizeSettings*>(loaded.get());
        ASSERT_NE(nullptr, typed);
        EXPECT_TRUE(typed->bResize.value);
        EXPECT_EQ(720, typed->iResize_width.value);
        // The switch was read as true, yet the three members are still disabled, just as they were
        // written.
        EXPECT_TRUE(ResizeMembersEnabled(*typed, false));
    }
}

TEST_F(VideoCodecSettings, NumberMembersKeepToTheirRange)
{
    struct Case {
        int value;
        HRESULT result;
    };
    CFennorBECmVideoSettingMJPEG mjpeg;
    // Both ends of the range 8 to 8000 are allowed. The two refused values come first: 8001 and 7
    // must leave the bitrate as it was, then 8000 and 8 are each stored.
    for (const Case& c : {Case{8001, E_INVALIDARG}, Case{7, E_INVALIDARG}, Case{8000, S_OK}, Case{8, S_OK}}) {
        // Taken anew for each case, because an accepted value becomes the one that a later refusal
        // would have to preserve.
        const int before = mjpeg.iBitrate.value;
        EXPECT_EQ(c.result, SetNumberValue(mjpeg.iBitrate, c.value)) << c.value;
        EXPECT_EQ(c.result == S_OK ? c.value : before, mjpeg.iBitrate.value) << c.value;
    }
    CFennorBECmVideoSettingZUVO zuvo;
    // The B-frame count runs from 1 to 5, so 6 and 0 fall just outside it and the starting 1
    // remains.
    EXPECT_EQ(E_INVALIDARG, SetNumberValue(zuvo.iNumBFrames, 6));
    EXPECT_EQ(E_INVALIDARG, SetNumberValue(zuvo.iNumBFrames, 0));
    EXPECT_EQ(1, zuvo.iNumBFrames.value);
    // A member whose maximum equals its minimum takes any value.
    EXPECT_EQ(S_FALSE, SetNumberValue(zuvo.iResize_width, 720));
    // S_FALSE is still a success: the value is stored, and the code tells the caller that no limit
    // was applied.
    EXPECT_EQ(720, zuvo.iResize_width.value);
    CFennorBECmVideoSettingMPEG2 mpeg2;
    // Without limits even a negative number is taken, so callers must not read S_FALSE as a
    // refusal.
    EXPECT_EQ(S_FALSE, SetNumberValue(mpeg2.iGOPSize, -15));
    EXPECT_EQ(-15, mpeg2.iGOPSize.value);
}

TEST_F(VideoCodecSettings, MpegAspectRatioComesFromTheChosenIndex)
{
    CFennorBECmVideoSettingMPEG2 mpeg2;
    long width = 0;
    long height = 0;
    // Index 0 gives -1 for both sides and still returns S_OK, so a caller must check for -1 before
    // using the numbers as a ratio.
    EXPECT_EQ(S_OK, mpeg2.eDisplayAspectRatio.GetAspectRatio(&width, &height));
    EXPECT_EQ(-1, width);
    EXPECT_EQ(-1, height);
    // Index 2 is the 16:9 entry.
    mpeg2.eDisplayAspectRatio.SetChoice(2);
    EXPECT_EQ(S_OK, mpeg2.eDisplayAspectRatio.GetAspectRatio(&width, &height));
    EXPECT_EQ(16, width);
    EXPECT_EQ(9, height);
}

TEST_F(VideoCodecSettings, MPEG4RulesFollowTheirControllingMembers)
{
    // A B-frame count read as 0 is raised to 1 once B-frames are switched on.
    CFennorBECmVideoSettingZUVO original;
    // SetNumberValue would refuse 0, as the range starts at 1, so the value is written directly.
    // The ASSERT after loading shows that reading a document doesn't enforce the range either,
    // which is how such a count can reach the rule.
    original.iNumBFrames.value = 0;
    auto zuvo = LoadText<CFennorBECmVideoSettingZUVO>(SaveText(original));
    ASSERT_NE(nullptr, zuvo);
    ASSERT_EQ(0, zuvo->iNumBFrames.value);
    // Switching on does two things: it enables the count and lifts it from 0 to the minimum of 1.
    zuvo->bBFrames.SetValue(true);
    EXPECT_EQ(1, zuvo->iNumBFrames.value);
    EXPECT_TRUE(IsEnabled(zuvo->iNumBFrames));
    zuvo->iNumBFrames.value = 4;
    // Switching off only disables the count. The 4 is kept, so a user's number is not lost by
    // turning B-frames off.
    zuvo->bBFrames.SetValue(false);
    EXPECT_FALSE(IsEnabled(zuvo->iNumBFrames));
    EXPECT_EQ(4, zuvo->iNumBFrames.value);

    // Bitrate and quantizer exclude each other.
    zuvo->bUseQuant.SetValue(true);
    // Exactly one of the two is enabled after the rule has run: the quantizer while bUseQuant is
    // on, the bitrate while it is off.
    EXPECT_FALSE(IsEnabled(zuvo->iBitrate));
    EXPECT_TRUE(IsEnabled(zuvo->dwQuant));
    zuvo->bUseQuant.SetValue(false);
    EXPECT_TRUE(IsEnabled(zuvo->iBitrate));
    EXPECT_FALSE(IsEnabled(zuvo->dwQuant));

    // The resize size follows the resize method.
    for (long method : {0L, 1L, 2L, -1L}) {
        // SelectByValue takes the value of an entry, not its index; -1 belongs to "Off", which is
        // the first entry and the starting choice. Each value in the loop differs from the one
        // before, so each selection is a real change, and -1 comes last to show the members being
        // disabled again.
        ASSERT_EQ(S_OK, zuvo->eResize_method.SelectByValue(method));
        const bool enabled = method != -1;
        EXPECT_EQ(enabled, IsEnabled(zuvo->bKeepAspectRatio)) << method;
        EXPECT_EQ(enabled, IsEnabled(zuvo->iResize_width)) << method;
        EXPECT_EQ(enabled, IsEnabled(zuvo->iResize_height)) << method;
    }
}

// The profile rule governs the bUseQuant switch and then applies the quantizer rule. The first
// half enters a restricted profile with the quantizer on, the second returns to the unrestricted
// one with it off.
TEST_F(VideoCodecSettings, RestrictedProfileTakesTheQuantizerAway)
{
    CFennorBECmVideoSettingZUVO zuvo;
    zuvo.bUseQuant.SetValue(true);
    ASSERT_EQ(S_OK, zuvo.profile.SelectByValue(1));  // Hand-held Device
    // Only the flag of the switch changes. Its value stays true, so the quantizer remains in force
    // although the user can no longer turn it off.
    EXPECT_FALSE(IsEnabled(zuvo.bUseQuant));
    // The quantizer rule ran again with the present switch.
    EXPECT_FALSE(IsEnabled(zuvo.iBitrate));
    EXPECT_TRUE(IsEnabled(zuvo.dwQuant));
    EXPECT_TRUE(zuvo.bUseQuant.value);

    // The state is put out of step by hand. Because value is written directly, the quantizer rule
    // doesn't run here, and dwQuant stays enabled until the profile changes.
    zuvo.iBitrate.SetEnabled(true);
    zuvo.bUseQuant.value = false;
    ASSERT_EQ(S_OK, zuvo.profile.SelectByValue(0));  // Unrestricted
    EXPECT_TRUE(IsEnabled(zuvo.bUseQuant));
    EXPECT_TRUE(IsEnabled(zuvo.iBitrate));
    // This is the telling check: dwQuant was enabled until now, so only a fresh run of the
    // quantizer rule, with the switch off, can have disabled it. iBitrate was already enabled by
    // hand.
    EXPECT_FALSE(IsEnabled(zuvo.dwQuant));
}

TEST_F(VideoCodecSettings, MembersWithoutARuleChangeNoFlag)
{
    CFennorBECmVideoSettingZUVO zuvo;
    zuvo.bQuarterpel.SetValue(true);
    EXPECT_EQ(S_OK, SetNumberValue(zuvo.iKFInterval, 25));
    zuvo.quality.SetChoice(0);
    // A disabled member is accepted here only if it has no dependency object; any member that has
    // one must still be enabled after the three changes.
    for (CPSDOM* member : ShownList(zuvo))
        EXPECT_TRUE(IsEnabled(*member) || member->GetDependencies() == nullptr);
}

// Display names come from documents. A member renamed after another rule must not make the
// handler act on the wrong kind of member, nor call itself without end.
TEST_F(VideoCodecSettings, RenamedMembersInADocumentDoNotMisleadTheRules)
{
    CFennorBECmVideoSettingZUVO original;
    // The names are crossed so that a switch carries the name of an enumeration and the
    // enumeration that of a switch. A handler that trusted the name alone would treat a member as
    // the wrong type.
    original.bUseQuant.sName = "Encoder Profile";
    original.profile.sName = "Use Quantizer";
    original.bBFrames.sName = "Resize Method";
    auto zuvo = LoadText<CFennorBECmVideoSettingZUVO>(SaveText(original));
    ASSERT_NE(nullptr, zuvo);
    // Makes sure the false name really came through the document; otherwise the checks below would
    // run against ordinary names and prove nothing.
    ASSERT_EQ("Encoder Profile", zuvo->bUseQuant.sName);

    zuvo->bUseQuant.SetValue(true);
    zuvo->profile.SelectByValue(2);
    zuvo->bBFrames.SetValue(true);
    // A normal run of the quantizer rule always disables one of iBitrate and dwQuant. Both being
    // enabled shows that neither crossed name set it off.
    EXPECT_TRUE(IsEnabled(zuvo->iBitrate));
    EXPECT_TRUE(IsEnabled(zuvo->dwQuant));
    EXPECT_TRUE(IsEnabled(zuvo->bUseQuant));
    // bBFrames now carries the name "Resize Method", but it is a switch and has no resize choice
    // to read, so the resize members keep their flags.
    EXPECT_TRUE(IsEnabled(zuvo->bKeepAspectRatio));
}

TEST_F(VideoCodecSettings, MPEG4DocumentHoldsItsDefaults)
{
    CFennorBECmVideoSettingZUVO zuvo;
    const std::string text = SaveText(zuvo);
    // Comparing the position with 0 ties this text to the start of the document, while the member
    // elements below may stand anywhere. hrVisible and hrChangeable hold HRESULT numbers: 0 is
    // S_OK and 1 is S_FALSE.
    EXPECT_EQ(0u, text.find("<CFennorBECmVideoSettingZUVO dwDescrSID=\"25933\" dwNameSID=\"25932\" "
                            "guidEncoder=\"{0000000C-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" "
                            "hrVisible=\"0\" sDescr=\"ZUVO video encoder\" sName=\"ZUVO video encoder\">"))
        << text;
    // Entries that stop short of the end of an element check only its leading attributes. Doubles
    // have a form of their own, with a bare point and a three-digit exponent: 0. and 1.e-002.
    // dRCDeviation also shows that the starting value, 0.5, may differ from defValue.
    const char* kMembers[] = {
        "<bBFrames defValue=\"false\" dwDescrSID=\"25936\" dwNameSID=\"25936\" hrChangeable=\"0\" hrVisible=\"0\" "
        "lType=\"3\" sDescr=\"\" sName=\"Bidirectional encoding\" value=\"false\" />",
        "<dRCDeviation defValue=\"0.\" dwDescrSID=\"25953\" dwNameSID=\"25952\" hrChangeable=\"0\" hrVisible=\"0\" "
        "maxValue=\"1.\" minValue=\"0.\" sDescr=\"\" sName=\"Rate control deviation\" step=\"1.e-002\" "
        "value=\"0.5\" />",
        "<dwQuant defValue=\"90\" dwDescrSID=\"25943\" dwNameSID=\"25942\" hrChangeable=\"0\" hrVisible=\"0\" "
        "maxValue=\"100\" minValue=\"1\" sDescr=\"The quant field indicates the desired average encoding "
        "quantizer, in the range 1.0 to 31.0.\" sName=\"Average encoding quantizer\" step=\"1\" value=\"90\" />",
        "<eResize_method dwDescrSID=\"26025\" dwNameSID=\"26024\" dwUserChoice=\"0\" hrChangeable=\"0\" "
        "hrVisible=\"0\" m_dwDefaultMethod=\"0\" sDescr=\"Resize method type\" sName=\"Resize Method\">",
        "<fourcc dwDefPropIndex=\"1\" dwDescrSID=\"26067\" dwNameSID=\"26066\" dwUserChoice=\"1\" "
        "hrChangeable=\"0\" hrVisible=\"1\" sDescr=\"\" sName=\"ZUVO encoders FOURCCs\">",
        "<iNumBFrames defValue=\"1\" dwDescrSID=\"25959\" dwNameSID=\"25958\" hrChangeable=\"0\" hrVisible=\"0\" "
        "maxValue=\"5\" minValue=\"1\" sDescr=\"Indicates the maximum number of consecutive B-frames that may be "
        "encoded.\" sName=\"Number of B-frames\" step=\"1\" value=\"1\" />",
        "<profile dwDefPropIndex=\"0\" dwDescrSID=\"25969\" dwNameSID=\"25968\" dwUserChoice=\"0\" "
        "hrChangeable=\"1\" hrVisible=\"1\" sDescr=\"\" sName=\"Encoder Profile\">",
        "<quality dwDefPropIndex=\"2\" dwDescrSID=\"25997\" dwNameSID=\"25996\" dwUserChoice=\"2\" ",
        "<psychovisualLevel dwDefPropIndex=\"1\" ",
    };
    for (const char* member : kMembers)
        EXPECT_NE(std::string::npos, text.find(member)) << member;

    // A changed object reads back as it was written.
    zuvo.bBFrames.SetValue(true);
    SetNumberValue(zuvo.iNumBFrames, 3);
    zuvo.fourcc.SetChoice(4);
    // This is an index. "Off" takes index 0, so index 2 is the entry with value 1, which is what
    // GetValue() must return after loading.
    zuvo.eResize_method.SetChoice(2);
    SetNumberValue(zuvo.iResize_width, 640);
    zuvo.guidEncoder = ZUVOFilterAliasId(ZUVOFilterAlias::FlacSource);
    const std::string changed = SaveText(zuvo);
    auto loaded = LoadText<CFennorBECmVideoSettingZUVO>(changed);
    ASSERT_NE(nullptr, loaded);
    // Comparing the whole text covers every persisted member at once; the checks after it confirm
    // that the changes themselves were not lost on both sides.
    EXPECT_EQ(changed, SaveText(*loaded));
    EXPECT_EQ(4, loaded->fourcc.GetValue());
    EXPECT_EQ(1, loaded->eResize_method.GetValue());
    EXPECT_EQ(3, loaded->iNumBFrames.value);
}

// ---- H.264

// The persisted members of the H.264 settings in their order, with the kind of each.
enum class AvcKind { Entry, Switch, Int, Double, Text, WideText, Buffer };
// One row per persisted member: kind selects the element text expected from a new object, and
// shown tells whether the member is in the list that Item() walks.
struct AvcMember {
    const char* name;
    AvcKind kind;
    bool shown;
};
// The rows follow the order of the shown list, so the index of a shown member is its row number
// less the hidden rows before it. The kind comes from this column and not from the prefix of the
// name: iCabacInitIDC is a Switch.
const AvcMember kAvcMembers[] = {
    {"eAVCProfile", AvcKind::Entry, true},
    {"eAVCLevel", AvcKind::Entry, true},
    {"bNoiseReduction", AvcKind::Switch, true},
    {"iNoiseReduction", AvcKind::Int, true},
    {"bLossless", AvcKind::Switch, true},
    {"bPSNRCalculation", AvcKind::Switch, true},
    {"bSSIMCalculation", AvcKind::Switch, true},
    {"sFourCC", AvcKind::Text, true},
    {"eRateControlMode", AvcKind::Entry, true},
    {"iBitrate", AvcKind::Int, true},
    {"iSecondPassBitrate", AvcKind::Int, true},
    {"iRFConstant", AvcKind::Int, true},
    {"iQPConstant", AvcKind::Int, true},
    {"iMinKeyFrameInterval", AvcKind::Int, true},
    {"iMaxKeyFrameInterval", AvcKind::Int, true},
    {"wsIntermeiateFile", AvcKind::WideText, true},
    {"iVBVBufferSize", AvcKind::Int, true},
    {"iVBVMaxBitrate", AvcKind::Int, true},
    {"dVBVInitialBuffer", AvcKind::Double, true},
    {"dBitrateVariance", AvcKind::Double, true},
    {"dQuantizerCompression", AvcKind::Double, true},
    {"dTempComplexityBlur", AvcKind::Double, true},
    {"dTempQuanBlurAfterCC", AvcKind::Double, true},
    {"bEnableDeblocking", AvcKind::Switch, true},
    {"iDeblockingStrength", AvcKind::Int, true},
    {"iDeblockingThreshold", AvcKind::Int, true},
    {"bMEChroma", AvcKind::Switch, true},
    {"iMERange", AvcKind::Int, true},
    {"eMEType", AvcKind::Entry, true},
    {"iMESceneChangeSensitivity", AvcKind::Int, true},
    {"eMESubPelRefinement", AvcKind::Entry, true},
    {"bI4x4MV", AvcKind::Switch, true},
    {"bI8x8MV", AvcKind::Switch, true},
    {"bP8x8MV", AvcKind::Switch, true},
    {"bP16x16MV", AvcKind::Switch, true},
    {"bB16x16MV", AvcKind::Switch, true},
    {"bMixedRef", AvcKind::Switch, true},
    {"bAdaptiveDCT", AvcKind::Switch, true},
    {"bUseBFrames", AvcKind::Switch, true},
    {"iNumberOfBFrames", AvcKind::Int, true},
    {"bBFramePyramid", AvcKind::Switch, true},
    {"bRDOforBFrames", AvcKind::Switch, true},
    {"bWeightedBPrediction", AvcKind::Switch, true},
    {"bBidirectionalME", AvcKind::Switch, true},
    {"eBFramePredictionMode", AvcKind::Entry, true},
    {"iBFrameBias", AvcKind::Int, true},
    {"iMinimumQuantizer", AvcKind::Int, true},
    {"iMaximumQuantizer", AvcKind::Int, true},
    {"iMaximumQuantizerDelta", AvcKind::Int, true},
    {"iCreditsQuantizer", AvcKind::Int, true},
    {"dFactorBetweenIandPQuants", AvcKind::Double, true},
    {"dFactorBetweenPandBQuants", AvcKind::Double, true},
    {"dChromaQPOffset", AvcKind::Double, true},
    {"eAVCTrellis", AvcKind::Entry, true},
    {"iAVCNbOfRefFrames", AvcKind::Int, true},
    {"bAVCMixedRefs", AvcKind::Switch, false},
    {"bNoFastPSkip", AvcKind::Switch, true},
    {"bNoDctDecimate", AvcKind::Switch, true},
    {"bUseCabac", AvcKind::Switch, true},
    {"iCabacInitIDC", AvcKind::Switch, true},
    {"eQuantizationMatrixMode", AvcKind::Entry, true},
    {"bbCustomMatrix", AvcKind::Buffer, false},
    {"bResize", AvcKind::Switch, true},
    {"bKeepAspectRatio", AvcKind::Switch, true},
    {"iResize_width", AvcKind::Int, true},
    {"iResize_height", AvcKind::Int, true},
};

// The element of a member as a new object writes it.
std::string NewAvcElement(const AvcMember& m)
{
    const std::string open = std::string("<") + m.name + " ";
    switch (m.kind) {
    // An Entry element has no hrChangeable attribute and no limits, just the description and
    // lValue.
    case AvcKind::Entry:
        return open + "dwDescrSID=\"0\" dwNameSID=\"0\" hrVisible=\"1\" lValue=\"0\" sDescr=\"\" sName=\"\" />";
    case AvcKind::Switch:
        return open + "defValue=\"true\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\" hrVisible=\"0\" "
                      "lType=\"3\" sDescr=\"\" sName=\"\" value=\"true\" />";
    case AvcKind::Int:
        return open + "defValue=\"0\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\" "
                      "maxValue=\"0\" minValue=\"0\" sDescr=\"\" sName=\"\" step=\"0\" value=\"0\" />";
    case AvcKind::Double:
        return open + "defValue=\"0.\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\" "
                      "maxValue=\"0.\" minValue=\"0.\" sDescr=\"\" sName=\"\" step=\"0.\" value=\"0.\" />";
    // Narrow and wide text are written alike, so the document doesn't reveal which type a member
    // has.
    case AvcKind::Text:
    case AvcKind::WideText:
        return open + "bCanNullLength=\"true\" defValue=\"\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\" "
                      "hrVisible=\"0\" sDescr=\"\" sName=\"\" value=\"\" />";
    // The buffer has no element of its own. It is written as an attribute of the root, which is
    // why the caller leaves it out and puts it in the opening tag.
    case AvcKind::Buffer:
        break;
    }
    return std::string();
}

TEST_F(VideoCodecSettings, NewH264SettingsWriteEveryMemberInItsInitialState)
{
    std::vector<const AvcMember*> sorted;
    for (const AvcMember& m : kAvcMembers)
        if (m.kind != AvcKind::Buffer)
            sorted.push_back(&m);
    // Elements are written in byte order of their names, not in list order. Capitals sort before
    // small letters, so iMERange comes before iMaxKeyFrameInterval.
    std::sort(sorted.begin(), sorted.end(),
              [](const AvcMember* a, const AvcMember* b) { return std::string(a->name) < std::string(b->name); });
    std::string expected =
        "<ZUVOx2PropertyAVCProfile bbCustomMatrix=\"00000000\" dwDescrSID=\"26139\" dwNameSID=\"26138\" "
        "hrChangeable=\"0\" hrVisible=\"0\" sDescr=\"H264 Video Encoder\" sName=\"H264 Video Encoder\">";
    for (const AvcMember* m : sorted)
        expected += NewAvcElement(*m);
    expected += "</ZUVOx2PropertyAVCProfile>";

    ZUVOx2PropertyAVCProfile avc;
    EXPECT_EQ(expected, SaveText(avc));
    // The map holds the 66 members of the table plus the six description attributes of the root:
    // two SIDs, two HRESULTs, the name and the description.
    EXPECT_EQ(72u, avc.GetPropertyMap().Size());
}

TEST_F(VideoCodecSettings, H264ShownListSkipsTheHiddenMembers)
{
    ZUVOx2PropertyAVCProfile avc;
    std::vector<std::string> names;
    for (const AvcMember& m : kAvcMembers)
        if (m.shown)
            names.push_back(m.name);
    // The table has 66 rows, of which bAVCMixedRefs and bbCustomMatrix are hidden, leaving 64.
    ASSERT_EQ(64u, names.size());
    ASSERT_EQ(64u, avc.Count());
    EXPECT_EQ(&avc.eRateControlMode, avc.Item(8));
    EXPECT_EQ(&avc.iAVCNbOfRefFrames, avc.Item(54));
    // bAVCMixedRefs lies between these two members in the table. Since it takes up no index,
    // bNoFastPSkip follows directly at 55.
    EXPECT_EQ(&avc.bNoFastPSkip, avc.Item(55));
    EXPECT_EQ(&avc.iResize_height, avc.Item(63));
    EXPECT_EQ(nullptr, avc.Item(64));

    // Each shown item is the member of that name: its element in the document is its own text.
    const std::string text = SaveText(avc);
    for (unsigned long i = 0; i < avc.Count(); ++i) {
        CPSDOM* item = avc.Item(i);
        ASSERT_NE(nullptr, item);
        // The space after the name keeps it from matching a longer name that begins the same way.
        EXPECT_NE(std::string::npos, text.find("<" + names[i] + " ")) << names[i];
    }
}

TEST_F(VideoCodecSettings, H264ListIndexesRefuseIndexesBeyondTheList)
{
    ZUVOx2PropertyAVCProfile avc;
    ASSERT_EQ(S_OK, avc.SetChoice(10));
    EXPECT_EQ(E_FAIL, avc.SetChoice(64));
    // A refused choice leaves the earlier one, 10, in place.
    EXPECT_EQ(10, avc.GetChoice());
    ASSERT_EQ(S_OK, avc.SetDefaultChoice(63));
    EXPECT_EQ(63, avc.GetDefaultChoice());
    EXPECT_EQ(E_FAIL, avc.SetDefaultChoice(64));
    // The default behaves differently from the choice: a refused index resets it to 0 instead of
    // keeping 63.
    EXPECT_EQ(0, avc.GetDefaultChoice());
    // The largest DWORD, which is also what -1 turns into, must be refused like any other index
    // past the end.
    EXPECT_EQ(E_FAIL, avc.SetDefaultChoice(0xFFFFFFFF));
}

TEST_F(VideoCodecSettings, H264DocumentCarriesTheValuesTheEncoderStreamSets)
{
    ZUVOx2PropertyAVCProfile avc;
    // An Entry here is a bare number, with no list of allowed values shown beside it, and 100 must
    // come back unchanged.
    avc.eRateControlMode.lValue = 100;
    avc.wsIntermeiateFile.value = L"C:\\Temp\\\u00e9t\u00e9.stats";
    avc.iBitrate.value = 1500;
    avc.dChromaQPOffset.value = -2.5;
    avc.sFourCC.value = "H264";
    const BYTE matrix[] = {1, 2, 3, 4, 5};
    // Assign gets the length as well as the pointer, since the bytes carry no end mark.
    ASSERT_EQ(S_OK, avc.bbCustomMatrix.Assign(matrix, sizeof(matrix)));
    const std::string text = SaveText(avc);
    EXPECT_NE(std::string::npos, text.find("<eRateControlMode dwDescrSID=\"0\" dwNameSID=\"0\" hrVisible=\"1\" "
                                           "lValue=\"100\" sDescr=\"\" sName=\"\" />"));
    // The path is stored as UTF-8, so U+00E9 appears as the two bytes C3 A9.
    EXPECT_NE(std::string::npos, text.find("value=\"C:\\Temp\\\xc3\xa9t\xc3\xa9.stats\""));

    auto loaded = LoadText<ZUVOx2PropertyAVCProfile>(text);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(100, loaded->eRateControlMode.lValue);
    EXPECT_EQ(avc.wsIntermeiateFile.value, loaded->wsIntermeiateFile.value);
    EXPECT_EQ(1500, loaded->iBitrate.value);
    EXPECT_EQ(-2.5, loaded->dChromaQPOffset.value);
    EXPECT_TRUE(avc.bbCustomMatrix == loaded->bbCustomMatrix);
    // Saving the loaded object must give the same text, which also covers the members not compared
    // one by one.
    EXPECT_EQ(text, SaveText(*loaded));

    // A member whose element is missing keeps its constructed state; a missing description
    // attribute reads as empty.
    auto sparse = LoadText<ZUVOx2PropertyAVCProfile>("<ZUVOx2PropertyAVCProfile sName=\"x\" />");
    ASSERT_NE(nullptr, sparse);
    EXPECT_EQ("x", sparse->sName);
    EXPECT_EQ("", sparse->sDescr);
    // A new object has dwNameSID 26138, but the attribute is absent here and so reads as 0.
    // bUseCabac is an element of its own, and without that element it keeps its constructed true.
    EXPECT_EQ(0u, sparse->dwNameSID);
    EXPECT_TRUE(sparse->bUseCabac.value);
    EXPECT_EQ(64u, sparse->Count());
}

}  // namespace
