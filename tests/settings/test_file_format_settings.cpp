// The file format settings: members, shown list, document form and the container rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "SettingsTestSupport.h"
#include "settings/DSCFennorBECmLongVector.h"
#include "settings/FennorBECmFileFormatSettings.h"
#include "settings/RegisterEncodingSettingsClasses.h"

namespace {

// Collects the names of the direct children in document order and does not descend, so the entries
// inside an enumeration are left out. The element is used unchecked: the caller must make sure
// that it is not null.
std::vector<std::string> ChildElementNames(const TiXmlElement* element)
{
    std::vector<std::string> names;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        names.push_back(child->ValueStr());
    return names;
}

// Chooses the container entry with that code, as a user interface would.
void ChooseContainer(CFennorBECmFileFormatSettings& s, long code)
{
    // SelectByValue announces a real change, which runs the container rules; writing dwUserChoice
    // would not. A failed ASSERT leaves this helper alone, and the test carries on with the old
    // container.
    ASSERT_EQ(S_OK, s.eContainerFormat.SelectByValue(code)) << code;
}

}  // namespace

TEST(FileFormatSettings, NewObject)
{
    CFennorBECmFileFormatSettings s;
    EXPECT_EQ(FennorBEContainer::AVI, s.eContainerFormat.GetValue());
    EXPECT_EQ("avi", s.sFileExt.GetValue());
    EXPECT_FALSE(s.bTwoPassEncoding.value);
    EXPECT_FALSE(s.bChangeFrameRate.value);
    // Value and default differ on purpose in this expectation: a new object does not take its
    // value from defValue.
    EXPECT_TRUE(s.bChangeFrameRate.defValue);
    EXPECT_EQ(4, s.bChangeFrameRate.lType);
    EXPECT_EQ(25.0, s.dFrameRate.value);
    EXPECT_EQ(120.0, s.dFrameRate.maxValue);
    EXPECT_EQ(0.1, s.dFrameRate.minValue);
    EXPECT_EQ(S_OK, s.dFrameRate.IsVisible());
    EXPECT_EQ(S_FALSE, s.llSplittingSize.IsVisible());
    EXPECT_EQ(S_FALSE, s.sFileExt.IsChangeable());
    // -1 is the value of the "off" entry at index 0 in both enumerations, not an error mark.
    EXPECT_EQ(-1, s.eResizeMode.GetValue());
    EXPECT_EQ(-1, s.eImageEnhanceMode.GetValue());
    // The choosers start empty. Encoders come in when they are looked up or selected by class
    // name, as the audio tests below do.
    EXPECT_EQ(0u, s.m_CmVideo.Count());
    EXPECT_EQ(0u, s.m_CmAudio.Count());

    // The frame rate starts disabled, matching the switch bChangeFrameRate, which is off. The
    // parts in the loop start enabled; those flags are starting values, and a first change of
    // container sets them anew.
    EXPECT_FALSE(s.dFrameRate.IsEnabled());
    for (CPSCommonPropertyDependencies* part : std::vector<CPSCommonPropertyDependencies*>{
             &s.e3GPPSpecification, &s.bMP4UseHintTracks, &s.bMP4UseChapterSupport, &s.sFileExt})
        EXPECT_TRUE(part->IsEnabled());
    EXPECT_EQ(7, s.eContainerFormat.GetDependantCount());
    EXPECT_EQ(1, s.e3GPPSpecification.GetDependantCount());
    EXPECT_EQ(1, s.bChangeFrameRate.GetDependantCount());
    EXPECT_FALSE(s.sFileExt.IsTopLevel());
    EXPECT_FALSE(s.m_CmAudio.IsTopLevel());

    EXPECT_EQ(PSObjectKind::SettingsGroup, s.GetObjectKind());
    // A settings group has neither property info nor dependencies of its own. Code that walks a
    // tree of objects must check both pointers for null.
    EXPECT_EQ(nullptr, s.GetCommonPropertyInfo());
    EXPECT_EQ(nullptr, s.GetDependencies());
}

TEST(FileFormatSettings, ShownList)
{
    CFennorBECmFileFormatSettings s;
    // The shown order is separate from the order in the document, which is alphabetical: the video
    // chooser is first here and next to last there. The pointers are those of the members, so the
    // list must refer to them and not to copies.
    const std::vector<CPSDOM*> expected = {
        &s.m_CmVideo,         &s.m_CmAudio,           &s.eContainerFormat,  &s.eResizeMode,
        &s.eImageEnhanceMode, &s.e3GPPSpecification,  &s.bMP4UseHintTracks, &s.bMP4UseChapterSupport,
        &s.sFileExt,          &s.bChangeFrameRate,    &s.dFrameRate,        &s.llSplittingSize,
        &s.bTwoPassEncoding};
    ASSERT_EQ(expected.size(), s.Count());
    for (unsigned long i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], s.Item(i)) << i;
    EXPECT_EQ(nullptr, s.Item(13));
    // Index 12 is the last of the 13 members, the two-pass switch; 13 is the first index refused,
    // and the refusal leaves 12 in place.
    EXPECT_EQ(S_OK, s.SetChoice(12));
    EXPECT_EQ(12, s.GetChoice());
    EXPECT_EQ(E_FAIL, s.SetChoice(13));
    EXPECT_EQ(12, s.GetChoice());
    EXPECT_EQ(0, s.GetDefaultChoice());
    EXPECT_EQ(E_NOTIMPL, s.SetDefaultChoice(0));
    // DisplayName compares the shown name "Frame rate"; the member name dFrameRate is not what is
    // looked for.
    EXPECT_EQ(&s.dFrameRate, s.FindItem("Frame rate", 0, PSMatchMode::DisplayName));
}

TEST(FileFormatSettings, DocumentForm)
{
    CFennorBECmFileFormatSettings s;
    const std::string text = SaveText(s);
    TiXmlDocument document;
    // The text is parsed so that the member elements and their order can be checked as a tree; the
    // exact spelling of attributes is checked on the raw text further down.
    document.Parse(text.c_str());
    const TiXmlElement* root = document.RootElement();
    ASSERT_NE(nullptr, root) << text;
    EXPECT_EQ("CFennorBECmFileFormatSettings", root->ValueStr());
    // The group writes no attributes, so its own present choice is not kept on this element.
    EXPECT_EQ(nullptr, root->FirstAttribute());
    EXPECT_EQ((std::vector<std::string>{"bChangeFrameRate", "bMP4UseChapterSupport", "bMP4UseHintTracks",
                                        "bTwoPassEncoding", "dFrameRate", "e3GPPSpecification", "eContainerFormat",
                                        "eImageEnhanceMode", "eResizeMode", "llSplittingSize", "m_CmAudio",
                                        "m_CmVideo", "sFileExt"}),
              ChildElementNames(root));
    EXPECT_NE(std::string::npos,
              text.find("<bChangeFrameRate defValue=\"true\" dwDescrSID=\"25773\" dwNameSID=\"25772\""
                        " hrChangeable=\"0\" hrVisible=\"0\" lType=\"4\""
                        " sDescr=\"Use input(source) video stream frame rate or change it.\""
                        " sName=\"Change frame rate\" value=\"false\" />"));
    // Numbers with a fraction part have their own written form: 25 becomes "25." with a bare
    // point, and 0.1 stays "0.1".
    EXPECT_NE(std::string::npos,
              text.find("<dFrameRate defValue=\"25.\" dwDescrSID=\"25775\" dwNameSID=\"25774\" hrChangeable=\"0\""
                        " hrVisible=\"0\" maxValue=\"120.\" minValue=\"0.1\" sDescr=\"Destination frame rate.\""
                        " sName=\"Frame rate\" step=\"0.1\" value=\"25.\" />"));
    EXPECT_NE(std::string::npos,
              text.find("<sFileExt bCanNullLength=\"true\" defValue=\"avi\" dwDescrSID=\"25827\""
                        " dwNameSID=\"25826\" hrChangeable=\"1\" hrVisible=\"1\" sDescr=\"File extension\""
                        " sName=\"File extension\" value=\"avi\" />"));
    // A member that is hidden, has no name and cannot be changed is still written, so its value is
    // not lost between saving and loading.
    EXPECT_NE(std::string::npos,
              text.find("<llSplittingSize defValue=\"0\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\""
                        " hrVisible=\"1\" maxValue=\"0\" minValue=\"0\" sDescr=\"\" sName=\"\" step=\"0\""
                        " value=\"0\" />"));
}

TEST(FileFormatSettings, RoundTripKeepsValuesAndRunsNoHandler)
{
    CFennorBECmFileFormatSettings s;
    ChooseContainer(s, FennorBEContainer::MP4);
    // Differs both from the starting "avi" and from the "mp4" that picking MP4 writes, so finding
    // it in the copy shows that the stored text was read.
    s.sFileExt.SetValue("m4v");
    s.bTwoPassEncoding.SetValue(true);
    s.bChangeFrameRate.SetValue(true);
    s.dFrameRate.value = 29.97;
    // Larger than 4294967295, the highest 32-bit number, so a value cut to 32 bits on the way
    // would be noticed.
    s.llSplittingSize.value = 4700000000LL;
    s.eResizeMode.SelectByValue(1);
    CDSCFennorBECmLongVector::ClassPropertyMap();  // the chooser holds any registered class
    ASSERT_EQ(S_OK, s.m_CmVideo.SelectItem("CDSCFennorBECmLongVector", 0, PSMatchMode::ClassName));
    const std::string text = SaveText(s);

    auto loaded = LoadText<CFennorBECmFileFormatSettings>(text);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(FennorBEContainer::MP4, loaded->eContainerFormat.GetValue());
    EXPECT_EQ("m4v", loaded->sFileExt.GetValue());
    EXPECT_TRUE(loaded->bTwoPassEncoding.value);
    EXPECT_TRUE(loaded->bChangeFrameRate.value);
    // Compared exactly: the document must carry enough digits to give back the same double.
    EXPECT_EQ(29.97, loaded->dFrameRate.value);
    EXPECT_EQ(4700000000LL, loaded->llSplittingSize.value);
    EXPECT_EQ(1, loaded->eResizeMode.GetValue());
    EXPECT_EQ(s.m_CmVideo.Count(), loaded->m_CmVideo.Count());
    EXPECT_EQ(text, SaveText(*loaded));
    // Enabled flags are not persisted: the copy has those of a new object.
    EXPECT_FALSE(loaded->dFrameRate.IsEnabled());
    // In the source, picking MP4 with no audio choice cleared this flag; the copy shows the
    // starting value instead.
    EXPECT_TRUE(loaded->bMP4UseHintTracks.IsEnabled());

    // The copy's rules act on the copy alone.
    ChooseContainer(*loaded, FennorBEContainer::WMV);
    EXPECT_EQ("wmv", loaded->sFileExt.GetValue());
    EXPECT_EQ("m4v", s.sFileExt.GetValue());
    // A clone must have its members report to itself. If they still reported to the object it was
    // made from, "psp" would end up in loaded and the last check would fail.
    auto clone = CloneTyped(*loaded);
    ASSERT_TRUE(clone);
    ChooseContainer(*clone, FennorBEContainer::PSP);
    EXPECT_EQ("psp", clone->sFileExt.GetValue());
    EXPECT_EQ("wmv", loaded->sFileExt.GetValue());
}

TEST(FileFormatSettings, ContainerRules)
{
    const char* unchanged = nullptr;
    // What each container leaves behind on an object without an audio choice. WMV turns "old" into
    // "wmv", clears two-pass and disables the three parts. MP4 keeps two-pass and enables
    // chapters, but hints need a fitting audio choice. GPP3 leaves the extension alone, since the
    // flavour decides it.
    const struct {
        long code;
        const char* fileExt;  // null: as before
        bool twoPassAfter;    // with two-pass on before the change
        bool chapters;
        bool hints;
        bool flavour;
    } cases[] = {
        {FennorBEContainer::WMV, "wmv", false, false, false, false},
        {FennorBEContainer::MPEG1, "mpg", false, false, false, false},
        {FennorBEContainer::MPEG2, "mpg", false, false, false, false},
        {FennorBEContainer::MP4, "mp4", true, true, false, false},
        {FennorBEContainer::GPP3, unchanged, true, false, false, true},
        {FennorBEContainer::PSP, "psp", true, false, false, false},
        {FennorBEContainer::Nintendo, "asf", false, false, false, false},
        {FennorBEContainer::ASF, "asf", true, false, false, false},
        {FennorBEContainer::FLV, unchanged, true, false, false, false},
        {FennorBEContainer::DVD, unchanged, true, false, false, false},
        {FennorBEContainer::MPEGTSHD, unchanged, true, false, false, false},
        {FennorBEContainer::AudioMP3, unchanged, true, false, false, false},
        {FennorBEContainer::AudioFLAC, unchanged, true, false, false, false},
    };
    for (const auto& c : cases) {
        // A new object for each row, since the rules change several members. It starts with AVI,
        // so every row is a real change; a row for AVI would run no rule here.
        CFennorBECmFileFormatSettings s;
        // Both values are written directly, so no handler runs before the change under test.
        s.sFileExt.value = "old";
        s.bTwoPassEncoding.value = true;
        ChooseContainer(s, c.code);
        EXPECT_EQ(c.fileExt ? c.fileExt : "old", s.sFileExt.GetValue()) << c.code;
        EXPECT_EQ(c.twoPassAfter, s.bTwoPassEncoding.value) << c.code;
        EXPECT_EQ(c.chapters, s.bMP4UseChapterSupport.IsEnabled()) << c.code;
        EXPECT_EQ(c.hints, s.bMP4UseHintTracks.IsEnabled()) << c.code;
        EXPECT_EQ(c.flavour, s.e3GPPSpecification.IsEnabled()) << c.code;
    }

    // Back to AVI gives "avi" and leaves two-pass as it is.
    CFennorBECmFileFormatSettings s;
    // AVI is the starting container and picking it at once would change nothing, so the test goes
    // to PSP first. Two-pass is set after that step, which leaves the return to AVI as the one
    // change that could clear it.
    ChooseContainer(s, FennorBEContainer::PSP);
    s.bTwoPassEncoding.value = true;
    ChooseContainer(s, FennorBEContainer::AVI);
    EXPECT_EQ("avi", s.sFileExt.GetValue());
    EXPECT_TRUE(s.bTwoPassEncoding.value);
}

TEST(FileFormatSettings, ContainerTellsTheAudioChooser)
{
    // Must come before the lookups: FindItem goes by class name and finds the encoders once their
    // classes are registered.
    RegisterEncodingSettingsClasses();
    CFennorBECmFileFormatSettings s;
    // The pointers are fetched once and used after both container changes, so the rules must alter
    // these objects in place and not replace them.
    CPSDOM* aac = s.m_CmAudio.FindItem("CFennorBECmAudioSettingsAACEncoder", 0, PSMatchMode::ClassName);
    CPSDOM* mp3 = s.m_CmAudio.FindItem("CFennorBECmAudioSettingsLameEncoder", 0, PSMatchMode::ClassName);
    ASSERT_NE(nullptr, aac);
    ASSERT_NE(nullptr, mp3);
    ChooseContainer(s, FennorBEContainer::WMV);
    // An encoder that does not fit the container is hidden, not removed. WMV hides both encoders,
    // and 3GPP shows AAC again while the MP3 encoder stays hidden.
    EXPECT_EQ(S_FALSE, aac->GetCommonPropertyInfo()->IsVisible());
    EXPECT_EQ(S_FALSE, mp3->GetCommonPropertyInfo()->IsVisible());
    ChooseContainer(s, FennorBEContainer::GPP3);
    EXPECT_EQ(S_OK, aac->GetCommonPropertyInfo()->IsVisible());
    EXPECT_EQ(S_FALSE, mp3->GetCommonPropertyInfo()->IsVisible());
}

TEST(FileFormatSettings, Mp4HintTracksFollowTheAudioChoice)
{
    RegisterEncodingSettingsClasses();
    CFennorBECmFileFormatSettings s;
    const char* codecs[] = {"CFennorBECmAudioSettingsLameEncoder", "CFennorBECmAudioSettingsAMREncoder",
                            "CFennorBECmAudioSettingsAACEncoder"};
    // Each lookup adds its encoder to the chooser, so the order of this array fixes the indexes
    // used below: 0 is Lame, 1 is AMR and 2 is AAC.
    for (const char* codec : codecs)
        s.m_CmAudio.FindItem(codec, 0, PSMatchMode::ClassName);
    ASSERT_EQ(3u, s.m_CmAudio.Count());
    // The audio choice is made before the container, because the hint track rule reads it when MP4
    // is picked.
    ASSERT_EQ(S_OK, s.m_CmAudio.SetChoice(2));
    ChooseContainer(s, FennorBEContainer::MP4);
    EXPECT_TRUE(s.bMP4UseHintTracks.IsEnabled());
    // Leaves MP4 so that picking it again counts as a change. Otherwise the container rule would
    // not run again with the new audio choice.
    ChooseContainer(s, FennorBEContainer::AVI);
    ASSERT_EQ(S_OK, s.m_CmAudio.SetChoice(1));
    ChooseContainer(s, FennorBEContainer::MP4);
    EXPECT_FALSE(s.bMP4UseHintTracks.IsEnabled());
    // Chapters depend on the container alone: they are enabled with AMR although the hint tracks
    // are not.
    EXPECT_TRUE(s.bMP4UseChapterSupport.IsEnabled());
}

TEST(FileFormatSettings, Mp4KeepsOnlyAnMp4Extension)
{
    // The MP4 writer names its file from this text: anything but an MP4 extension becomes "mp4".
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"avi", "mp4"}, {"3gp", "mp4"}, {"", "mp4"},      {"mp4x", "mp4"},  {"mp4", "mp4"},
        {"m4v", "m4v"}, {"M4A", "M4A"}, {".mp4", ".mp4"}, {".M4V", ".M4V"},
    };
    // The whole text is compared without regard to case, and a leading dot is allowed. So "mp4x"
    // is replaced although it begins with "mp4", while "M4A" and ".M4V" are kept exactly as
    // written, without lower-casing or removing the dot.
    for (const auto& c : cases) {
        CFennorBECmFileFormatSettings s;
        s.sFileExt.value = c.before;
        ChooseContainer(s, FennorBEContainer::MP4);
        EXPECT_EQ(c.after, s.sFileExt.GetValue()) << c.before;
    }
}

TEST(FileFormatSettings, FlavourGivesTheExtension)
{
    // Indexed by position in the flavour list. The two entries with value 4, at indexes 2 and 3,
    // give "3g2" and the others give "3gp". That includes index 4, "3GPP2 (Vodafone)" with value
    // 5, so the extension cannot be told from the shown name.
    const char* expected[] = {"3gp", "3gp", "3g2", "3g2", "3gp"};
    for (unsigned long index = 0; index < 5; ++index) {
        CFennorBECmFileFormatSettings s;
        ChooseContainer(s, FennorBEContainer::GPP3);
        // Picking the 3GPP container does not touch the extension; it waits for a change of
        // flavour.
        EXPECT_EQ("avi", s.sFileExt.GetValue());
        // Leave the starting index first, so that choosing index 0 is a change too.
        s.e3GPPSpecification.SetChoice(index == 1 ? 2 : 1);
        // For index 1 the detour goes through index 2 and leaves "3g2", so the "3gp" expected
        // there can come from this call alone.
        s.e3GPPSpecification.SetChoice(index);
        EXPECT_EQ(expected[index], s.sFileExt.GetValue()) << index;
    }
}

TEST(FileFormatSettings, FrameRateSwitch)
{
    CFennorBECmFileFormatSettings s;
    // SetValue announces the change and so switches the frame rate on; assigning to value, as
    // other tests do, would leave the flag alone.
    s.bChangeFrameRate.SetValue(true);
    EXPECT_TRUE(s.dFrameRate.IsEnabled());
    s.bChangeFrameRate.SetValue(false);
    EXPECT_FALSE(s.dFrameRate.IsEnabled());
    // Setting the present value reaches no handler: the flag stays as the test leaves it.
    s.dFrameRate.SetEnabled(true);
    // The flag was just set to the opposite of what an off switch gives. A handler run without a
    // change would put it back to false and be noticed.
    s.bChangeFrameRate.SetValue(false);
    EXPECT_TRUE(s.dFrameRate.IsEnabled());
}

TEST(FileFormatSettings, ChoosingThePresentContainerChangesNothing)
{
    CFennorBECmFileFormatSettings s;
    // A marker that no rule writes: if the AVI rule ran although AVI is already chosen, the text
    // would become "avi".
    s.sFileExt.value = "keep";
    ChooseContainer(s, FennorBEContainer::AVI);
    EXPECT_EQ("keep", s.sFileExt.GetValue());
    EXPECT_TRUE(s.bMP4UseChapterSupport.IsEnabled());
}

TEST(FileFormatSettings, OnChangeRefusals)
{
    CFennorBECmFileFormatSettings s;
    // A null source is refused with its own error code, unlike the S_FALSE given for an object
    // that has no rule here.
    EXPECT_EQ(E_POINTER, s.OnChange(nullptr, 0));
    // A member without dependants.
    EXPECT_EQ(S_FALSE, s.OnChange(&s.eResizeMode, 0));
    // A watched name on an object of another settings object is not this one's member.
    CFennorBECmFileFormatSettings other;
    other.sFileExt.value = "other";
    s.sFileExt.value = "mine";
    // Written directly so that the other object's own rules stay quiet. Its name matches a watched
    // member of s, so a check by name alone would go on to apply a container rule and overwrite
    // "mine".
    other.eContainerFormat.dwUserChoice = 1;  // WMV
    EXPECT_EQ(S_FALSE, s.OnChange(&other.eContainerFormat, 0));
    EXPECT_EQ("mine", s.sFileExt.GetValue());
    // A member renamed by a document no longer applies its rules.
    s.eContainerFormat.sName = "Renamed";
    // The choice does change, but OnChange no longer recognises the member by its name, so the WMV
    // rule does not write "wmv".
    ChooseContainer(s, FennorBEContainer::WMV);
    EXPECT_EQ("mine", s.sFileExt.GetValue());
    EXPECT_EQ(S_FALSE, s.OnChange(&s.eContainerFormat, 0));
    // A member carrying another watched member's name applies nothing.
    s.e3GPPSpecification.sName = "Container Format";
    // Name and object must belong together. This flavour now bears the container's name, so
    // neither rule applies: the flavour rule would have written "3g2" for index 3.
    s.e3GPPSpecification.SetChoice(3);
    EXPECT_EQ("mine", s.sFileExt.GetValue());
    // WMV and the renamed flavour were both picked, yet chapters are still enabled, which shows
    // that no container rule ran.
    EXPECT_TRUE(s.bMP4UseChapterSupport.IsEnabled());
}

TEST(FileFormatSettings, LoadingRunsNoRules)
{
    CFennorBECmFileFormatSettings s;
    // Together with the next two lines this makes a state the rules would not leave: picking WMV
    // writes "wmv" and clears two-pass. If loading ran the rules, both values would come back
    // changed.
    s.eContainerFormat.dwUserChoice = 1;  // WMV, stored directly
    s.sFileExt.value = "avi";
    s.bTwoPassEncoding.value = true;
    auto loaded = LoadText<CFennorBECmFileFormatSettings>(SaveText(s));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(FennorBEContainer::WMV, loaded->eContainerFormat.GetValue());
    EXPECT_EQ("avi", loaded->sFileExt.GetValue());
    EXPECT_TRUE(loaded->bTwoPassEncoding.value);
}

TEST(FileFormatSettings, StoredIndexesOutsideTheirListsAreSafe)
{
    CFennorBECmFileFormatSettings s;
    // Fits an unsigned 32-bit number but not a signed one, whose highest value is 2147483647. The
    // default index 77 is outside the 23 entries as well, so there is no entry to fall back on.
    s.eContainerFormat.dwUserChoice = 4000000000u;
    s.eContainerFormat.dwDefPropIndex = 77;
    s.e3GPPSpecification.dwUserChoice = 9;
    // No encoder has been added, so index 12 names nothing; the loaded chooser reports -1 for "no
    // choice" instead of the stored number.
    s.m_CmAudio.vEncoders.m_lChoice = 12;
    auto loaded = LoadText<CFennorBECmFileFormatSettings>(SaveText(s));
    ASSERT_TRUE(loaded);
    // Starts as success, so the E_FAIL expected below must have been written by GetValue.
    HRESULT status = S_OK;
    EXPECT_EQ(CPSStaticEnumertorList::kNoValue, loaded->eContainerFormat.GetValue(&status));
    EXPECT_EQ(E_FAIL, status);
    EXPECT_EQ(-1, loaded->m_CmAudio.GetChoice());
    // The rules still run on a loaded object: MP4 without an audio choice gives no hint tracks.
    ChooseContainer(*loaded, FennorBEContainer::MP4);
    EXPECT_TRUE(loaded->bMP4UseChapterSupport.IsEnabled());
    EXPECT_FALSE(loaded->bMP4UseHintTracks.IsEnabled());
    // A flavour index outside the list counts as a 3GPP flavour.
    EXPECT_EQ(S_OK, loaded->OnChange(&loaded->e3GPPSpecification, 0));
    // Picking MP4 had turned the extension into "mp4", so "3gp" is the work of this OnChange call.
    // The flavour rule writes it although the container is not 3GPP.
    EXPECT_EQ("3gp", loaded->sFileExt.GetValue());
}
