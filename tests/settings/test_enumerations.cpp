// Enumerations and the list of allowed numbers: their entries, value picks, choice changes and
// documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "settings/DSCFennorBECmLongVector.h"
#include "settings/FennorBECmEnumerations.h"

namespace {

// One expected entry per row, filled by position: {"AVI", ..., 0, 25806, 25807, 1} means value 0,
// name SID 25806, description SID 25807, visibility 1. Reordering nameSID and descrSID would still
// compile, since both are DWORD, but would change what the tables below expect.
struct EntryRow {
    const char* name;
    const char* descr;
    long value;
    DWORD nameSID;
    DWORD descrSID;
    // Compared as a raw HRESULT, not as yes or no: 0 is S_OK (shown) and 1 is S_FALSE (hidden).
    // SUCCEEDED is true for both, so it cannot replace the exact comparison.
    HRESULT visible;
};

// Every entry of an enumeration in the order of its shown list.
void ExpectShownList(CPSStaticEnumertorList& list, const std::vector<EntryRow>& rows)
{
    // The sizes must agree before the loop, as a shorter list would have no entry for the last
    // rows. An ASSERT returns from this helper alone; the calling test goes on with its next
    // statement.
    ASSERT_EQ(rows.size(), list.Count());
    for (unsigned long i = 0; i < rows.size(); ++i) {
        // The cast gives null both for a missing item and for an item of another type, so the one
        // ASSERT below covers both before the entry is used.
        auto* entry = dynamic_cast<PROP_ENUM_ENTRY*>(list.Item(i));
        ASSERT_NE(nullptr, entry) << i;
        EXPECT_EQ(rows[i].name, entry->GetName()) << i;
        EXPECT_EQ(rows[i].descr, entry->GetDescription()) << i;
        EXPECT_EQ(rows[i].value, entry->lValue) << i;
        EXPECT_EQ(rows[i].nameSID, entry->GetNameSID()) << i;
        EXPECT_EQ(rows[i].descrSID, entry->GetDescrSID()) << i;
        EXPECT_EQ(rows[i].visible, entry->IsVisible()) << i;
        // Expected of every entry and therefore not a column. The enumeration that holds the
        // entries is changeable, as ExpectDescription checks: users change the choice, not the
        // entries.
        EXPECT_EQ(S_FALSE, entry->IsChangeable()) << i;
    }
    // The first index past the end must give null, so callers can walk the list until Item returns
    // null.
    EXPECT_EQ(nullptr, list.Item(static_cast<unsigned long>(rows.size())));
}

// Checks the texts and flags of the enumeration itself, apart from its entries. Visibility is a
// parameter because it differs between enumerations, while S_OK for changeable holds for those
// tested here.
void ExpectDescription(CPSCommonPropertyInfo& info, const char* name, DWORD nameSID, const char* descr,
                       DWORD descrSID, HRESULT visible)
{
    EXPECT_EQ(name, info.GetName());
    EXPECT_EQ(nameSID, info.GetNameSID());
    EXPECT_EQ(descr, info.GetDescription());
    EXPECT_EQ(descrSID, info.GetDescrSID());
    EXPECT_EQ(visible, info.IsVisible());
    EXPECT_EQ(S_OK, info.IsChangeable());
}

}  // namespace

TEST(Enumerations, ContainerFormatEntriesInShownOrder)
{
    CPropContainerFormat e;
    ExpectDescription(e, "Container Format", 25804, "Sets the used container format.", 25805, S_FALSE);
    // Position and value are different things. The values skip 6, so PSP with value 7 stands at
    // index 6 and ASF with value 9 at index 8; the audio entries from 100 on stand before "VCD
    // Video" with value 11. FLAC closes the list at index 22.
    ExpectShownList(e, {
                           {"AVI", "Sets container to AVI", 0, 25806, 25807, 1},
                           {"WMV", "Sets container to WMV", 1, 25810, 25811, 1},
                           {"MPEG1", "Sets container to MPEG1", 2, 25812, 25813, 1},
                           {"MPEG2", "Sets container to MPEG2", 3, 25814, 25815, 1},
                           {"MP4", "Sets container to MP4", 4, 25816, 25817, 1},
                           {"3GPP", "Sets container to 3GPP", 5, 25818, 25819, 1},
                           {"PSP", "Sets container to PSP", 7, 25822, 25823, 1},
                           {"Nintendo", "Sets container to Nintendo", 8, 25824, 25825, 1},
                           {"ASF", "Sets container to ASF", 9, 25808, 25809, 1},
                           {"Flash Video", "Sets container to Flash Video", 10, 26158, 26159, 1},
                           {"Mp3", "Mp3", 100, 26274, 26275, 1},
                           {"MPA", "MPA", 101, 26276, 26277, 1},
                           {"OGG", "OGG", 102, 26278, 26279, 1},
                           {"WMA", "WMA", 103, 26280, 26281, 1},
                           {"Wave", "Wave", 104, 26282, 26283, 1},
                           {"Mp4 Audio", "Mp4 Audio", 105, 25816, 25817, 1},
                           {"VCD Video", "Sets container to VCD Video", 11, 26262, 26263, 1},
                           {"SVCD Video", "Sets container to SVCD Video", 12, 26264, 26265, 1},
                           {"MVCD Video", "Sets container to MVCD Video", 13, 26266, 26267, 1},
                           {"DVD Video", "Sets container to DVD Video", 14, 26268, 26269, 1},
                           {"Mpeg2 Video TS", "Sets container to Mpeg2 Video TS", 15, 26270, 26270, 1},
                           {"Mpeg Video HD TS", "Sets container to Mpeg Video HD TS", 16, 26272, 26273, 1},
                           {"FLAC", "FLAC Losless audio", 106, 0, 0, 1},
                       });
    EXPECT_EQ(PSObjectKind::Enumeration, e.GetObjectKind());
    // The enumeration is its own list: GetStaticList returns the same object seen through its
    // CPSStaticListBase part, not a separate container.
    EXPECT_EQ(static_cast<CPSStaticListBase*>(&e), e.GetStaticList());
    // Not every enumeration takes part in dependencies. The stereo mode in the next test returns
    // null here, so callers must check the pointer.
    EXPECT_NE(nullptr, e.GetDependencies());
    EXPECT_EQ(nullptr, e.GetPropertiesVector());
}

TEST(Enumerations, OtherEnumerationsEntries)
{
    CPropContainer3GPPSpecification flavour;
    ExpectDescription(flavour, "3GPP Specification", 25792, "3GPP Specification: 3GPP or 3GPP2", 25793, S_FALSE);
    // The visibility of an enumeration says nothing about that of its entries: this one is hidden
    // (S_FALSE) while its five entries are shown (0). Value 4 occurs twice, so a value does not
    // identify a flavour.
    ExpectShownList(flavour, {
                              {"3GPP", "Container Type 3GPP", 2, 25794, 25795, 0},
                              {"3GPP (DoCoMo/NTT)", "Container Type 3GPP for DoCoMo (NTT)", 6, 25796, 25797, 0},
                              {"3GPP2", "Container Type 3GPP2", 4, 25798, 25799, 0},
                              {"3GPP2 (au/KDDI)", "Container Type 3GPP2 for au (KDDI)", 4, 25800, 25801, 0},
                              {"3GPP2 (Vodafone)", "Container Type 3GPP2 for Vodafone", 5, 25802, 25803, 0},
                          });
    CPropResizeMode resize;
    ExpectDescription(resize, "Resize Mode", 26098, "Sets the used resize mode.", 26099, S_FALSE);
    // The values start at -1, so an entry's value is its index minus one: "Cut" stands at index 4
    // and has value 3.
    ExpectShownList(resize, {
                                {"OFF", "Sets resize mode off", -1, 26026, 26027, 0},
                                {"Stretch", "Sets resize mode to stretch", 0, 26102, 26103, 0},
                                {"Letterbox", "Sets resize mode to letterbox", 1, 26104, 26105, 0},
                                {"Stretch Borders", "Sets resize mode to stretch borders", 2, 26100, 26101, 0},
                                {"Cut", "Sets resize mode to cut", 3, 26106, 26107, 0},
                                {"Pan and Scan", "Sets resize mode to Pan and Scan", 4, 26108, 26109, 0},
                            });
    CPropImageEnhanceMode enhance;
    ExpectDescription(enhance, "Image Enhance Mode", 26110, "Sets the used image enhancer mode.", 26111, S_OK);
    // The nameless entries are hidden but still take up positions. From index 1 on they keep index
    // and value equal; without them "Balanced" would move from index 7 to index 2, and stored
    // choices would point at other entries.
    ExpectShownList(enhance, {
                                 {"Off", "Sets enhance mode to of", -1, 26112, 26113, 0},
                                 {"Fast", "Sets resize mode to fast", 1, 26114, 26115, 0},
                                 {"", "", 2, 0, 0, 1},
                                 {"", "", 3, 0, 0, 1},
                                 {"", "", 4, 0, 0, 1},
                                 {"", "", 5, 0, 0, 1},
                                 {"", "", 6, 0, 0, 1},
                                 {"Balanced", "Sets resize mode to balanced", 7, 26116, 26117, 0},
                                 {"Best", "Sets resize mode to best", 8, 26118, 26119, 0},
                                 {"", "", 9, 0, 0, 1},
                             });
    CDSCFennorBECmAudioBitrateMode bitrate;
    ExpectDescription(bitrate, "Bitrate control mode", 25912, "Bitrate control mode", 25913, S_OK);
    // The -1 of the last row is neither S_OK nor S_FALSE. The table expects it as it stands, which
    // works because visibility is compared exactly.
    ExpectShownList(bitrate, {
                                 {"CBR", "Constant bitrate (CBR)", 0, 25914, 25915, 0},
                                 {"ABR", "Average bitrate (ABR)", 1, 25916, 25917, 0},
                                 {"VBR", "Variable bitrate (VBR)", 2, 25918, 25919, 0},
                                 {"QBR", "Quality based bitrate control (QBR)", 3, 25920, 25920, -1},
                             });
    CDSCFennorBECmAudioSettingsStereomode stereo;
    ExpectDescription(stereo, "Stereo mode", 25894, "MP3(Layer III)stereo mode", 25895, S_OK);
    ExpectShownList(stereo, {
                                {"Stereo", "Stereo", 0, 25898, 25899, 0},
                                {"Joint Stereo", "Joint Stereo", 1, 25900, 25901, 0},
                                {"Dual Channel", "Dual Channel", 2, 25896, 25897, 0},
                                {"Mono", "Mono", 3, 25902, 25903, 0},
                            });
    EXPECT_EQ(nullptr, stereo.GetDependencies());
}

TEST(Enumerations, ValuePicks)
{
    CPropContainerFormat container;
    // Starts with a code that GetValue is not expected to give, so the S_OK below proves that the
    // call wrote the status.
    HRESULT status = E_UNEXPECTED;
    EXPECT_EQ(0, container.GetValue(&status));
    EXPECT_EQ(S_OK, status);
    // SelectByValue searches for the value and stores the index of the entry found: 9 belongs to
    // ASF at index 8, so GetChoice gives 8 while GetValue gives 9 again.
    EXPECT_EQ(S_OK, container.SelectByValue(9));
    EXPECT_EQ(8, container.GetChoice());
    EXPECT_EQ(9, container.GetValue(nullptr));
    // The values jump from 5 to 7, so nothing matches 6. The failed pick must leave the earlier
    // choice, index 8, in place.
    EXPECT_EQ(E_FAIL, container.SelectByValue(6));
    EXPECT_EQ(8, container.GetChoice());
    EXPECT_EQ(nullptr, container.FindEntryByValue(6));
    // The default cannot be changed through this call; the fallback test below writes the field
    // dwDefPropIndex instead.
    EXPECT_EQ(E_NOTIMPL, container.SetDefaultChoice(1));

    // Two flavours share the value 4: the first in list order wins.
    CPropContainer3GPPSpecification flavour;
    EXPECT_EQ(S_OK, flavour.SelectByValue(4));
    // Index 2 is "3GPP2"; "3GPP2 (au/KDDI)" at index 3 has the same value. That second entry can
    // be reached by SetChoice(3) but not by its value.
    EXPECT_EQ(2, flavour.GetChoice());
    ASSERT_NE(nullptr, flavour.FindEntryByValue(4));
    EXPECT_EQ("3GPP2", flavour.FindEntryByValue(4)->GetName());

    CPropResizeMode resize;
    EXPECT_EQ(S_OK, resize.SelectByValue(3));
    // Here -1 is the ordinary value of "OFF", not a sign for "nothing found". The pick of 3 before
    // it moves the choice to index 4, so the return to index 0 is visible.
    EXPECT_EQ(S_OK, resize.SelectByValue(-1));
    EXPECT_EQ(0, resize.GetChoice());

    CDSCFennorBECmAudioSettingsStereomode stereo;
    // A new stereo mode starts at index 1, Joint Stereo, and not at the first entry. Index and
    // value agree throughout this list, so 1 is also the value.
    EXPECT_EQ(1, stereo.GetValue(nullptr));
    EXPECT_EQ(1, stereo.GetDefaultChoice());
    EXPECT_EQ(S_OK, stereo.SetChoice(3));
    EXPECT_EQ(3, stereo.GetValue(nullptr));
    // Four entries make 3 the last valid index. A refused index leaves the present choice as it
    // was.
    EXPECT_EQ(E_FAIL, stereo.SetChoice(4));
    EXPECT_EQ(3, stereo.GetChoice());
}

TEST(Enumerations, EntryVisibilityByValue)
{
    CPropContainerFormat container;
    // The flag is turned into an HRESULT: true gives S_OK and false gives S_FALSE, not a failure
    // code.
    EXPECT_EQ(S_OK, container.SetEntryVisibleByValue(100, true));
    // The list entry and the named member are one object, so a change made by value is seen
    // through the member as well.
    EXPECT_EQ(S_OK, container.eCONTAINERFORMAT_AUDIO_MP3.IsVisible());
    EXPECT_EQ(S_OK, container.SetEntryVisibleByValue(100, false));
    EXPECT_EQ(S_FALSE, container.eCONTAINERFORMAT_AUDIO_MP3.IsVisible());
    EXPECT_EQ(E_FAIL, container.SetEntryVisibleByValue(6, true));
}

TEST(Enumerations, SetChoiceNotifiesOnlyOnChange)
{
    // Declared before the enumerations and hence destroyed after them, so the address they were
    // given stays valid for as long as they live.
    CountingHandler handler;
    CPropContainerFormat container;
    CDSCFennorBECmAudioBitrateMode bitrate;
    for (CFennorBENotifyingEnumeration* e : std::vector<CFennorBENotifyingEnumeration*>{&container, &bitrate}) {
        // Both enumerations share this handler. Without the reset the second one would start with
        // the two calls counted for the first.
        handler.calls = 0;
        ASSERT_EQ(S_OK, e->SetOnChangeHandler(&handler));
        EXPECT_EQ(S_OK, e->SetChoice(0));  // already chosen
        EXPECT_EQ(0, handler.calls);
        EXPECT_EQ(S_OK, e->SetChoice(2));
        EXPECT_EQ(1, handler.calls);
        // The handler receives the changed enumeration itself as a CPSDOM pointer; the cast brings
        // the expected address to the same base class.
        EXPECT_EQ(static_cast<CPSDOM*>(e), handler.last);
        EXPECT_EQ(0, handler.lastCode);
        // Count() is the first index outside the list, and -1 becomes the largest unsigned long on
        // the next line. Both must be refused without touching choice 2 and without a further
        // call.
        EXPECT_EQ(E_FAIL, e->SetChoice(e->Count()));
        EXPECT_EQ(E_FAIL, e->SetChoice(static_cast<unsigned long>(-1)));
        EXPECT_EQ(2, e->GetChoice());
        EXPECT_EQ(1, handler.calls);
        // Announcing the present state again reaches the handler once more.
        e->NotifyChanged();
        EXPECT_EQ(2, handler.calls);
    }
    CPropContainer3GPPSpecification flavour;
    // S_OK from installing a handler does not promise calls: NotifyChanged on this stand-alone
    // flavour returns S_FALSE, which is no error, and the handler is not reached.
    ASSERT_EQ(S_OK, flavour.SetOnChangeHandler(&handler));
    handler.calls = 0;
    EXPECT_EQ(S_FALSE, flavour.NotifyChanged());
    EXPECT_EQ(0, handler.calls);
}

TEST(Enumerations, StoredChoiceOutsideTheListFallsBack)
{
    CPropContainerFormat source;
    // Written straight to the fields to get past the range check of SetChoice, as a stored
    // document can. With 23 entries, index 99 is outside the list and index 4 is inside.
    source.dwUserChoice = 99;
    source.dwDefPropIndex = 4;
    auto loaded = LoadText<CPropContainerFormat>(SaveText(source));
    ASSERT_TRUE(loaded);
    HRESULT status = E_UNEXPECTED;
    EXPECT_EQ(4, loaded->GetValue(&status));  // MP4, the entry at the default index
    // S_FALSE tells the caller that the value comes from the default index and not from the stored
    // choice.
    EXPECT_EQ(S_FALSE, status);

    // Now neither index names an entry. GetValue has nothing to fall back on and gives kNoValue
    // with E_FAIL; a caller who passes no status has just kNoValue to go by.
    loaded->dwDefPropIndex = 0xFFFFFFFF;
    EXPECT_EQ(CPSStaticEnumertorList::kNoValue, loaded->GetValue(&status));
    EXPECT_EQ(E_FAIL, status);
    EXPECT_EQ(CPSStaticEnumertorList::kNoValue, loaded->GetValue());
}

TEST(Enumerations, DocumentRoundTripKeepsEntriesAndChoice)
{
    CPropContainerFormat source;
    // Index 5 is the 3GPP entry, whose value is also 5, so the next two lines change the very
    // entry that is chosen.
    source.SetChoice(5);
    source.SetEntryVisibleByValue(5, true);
    // A text the constructor does not set: if loading skipped the entries, the copy would still
    // say "3GPP".
    source.eCONTAINERFORMAT_3GPP.sName = "Handy";
    const std::string text = SaveText(source);
    auto loaded = LoadText<CPropContainerFormat>(text);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(5, loaded->GetValue(nullptr));
    EXPECT_EQ(S_OK, loaded->eCONTAINERFORMAT_3GPP.IsVisible());
    EXPECT_EQ("Handy", loaded->eCONTAINERFORMAT_3GPP.GetName());
    // Saving the copy again and comparing the whole text also covers the stored attributes that
    // are not checked one by one.
    EXPECT_EQ(text, SaveText(*loaded));
    // The loaded object's list is its own, not the source's.
    EXPECT_EQ(&loaded->eCONTAINERFORMAT_AVI, loaded->Item(0));
}

TEST(Enumerations, StereoModeDocument)
{
    CDSCFennorBECmAudioSettingsStereomode stereo;
    // Attributes and child elements are written in alphabetical order, so eeDUALCHANNEL comes
    // first although "Stereo" leads the shown list. The spelling of the attribute names is part of
    // the stored form: this class writes dwDeafultMode where the container format writes
    // dwDefPropIndex.
    EXPECT_EQ("<CDSCFennorBECmAudioSettingsStereomode dwDeafultMode=\"1\" dwDescrSID=\"25895\" dwNameSID=\"25894\""
              " dwUserChoice=\"1\" hrChangeable=\"0\" hrVisible=\"0\" sDescr=\"MP3(Layer III)stereo mode\""
              " sName=\"Stereo mode\">"
              "<eeDUALCHANNEL dwDescrSID=\"25897\" dwNameSID=\"25896\" hrVisible=\"0\" lValue=\"2\""
              " sDescr=\"Dual Channel\" sName=\"Dual Channel\" />"
              "<eeJSTEREO dwDescrSID=\"25901\" dwNameSID=\"25900\" hrVisible=\"0\" lValue=\"1\""
              " sDescr=\"Joint Stereo\" sName=\"Joint Stereo\" />"
              "<eeMONO dwDescrSID=\"25903\" dwNameSID=\"25902\" hrVisible=\"0\" lValue=\"3\" sDescr=\"Mono\""
              " sName=\"Mono\" />"
              "<eeSTEREO dwDescrSID=\"25899\" dwNameSID=\"25898\" hrVisible=\"0\" lValue=\"0\" sDescr=\"Stereo\""
              " sName=\"Stereo\" />"
              "</CDSCFennorBECmAudioSettingsStereomode>",
              SaveText(stereo));
}

TEST(Enumerations, ContainerFormatDocumentAttributes)
{
    CPropContainerFormat container;
    const std::string text = SaveText(container);
    // A find result of 0 means that the text begins with this piece. The 3GPP element comes first
    // because a digit sorts before the letters of the other names, though the entry stands at
    // index 5 of the shown list.
    EXPECT_EQ(0u, text.find("<CPropContainerFormat dwDefPropIndex=\"0\" dwDescrSID=\"25805\" dwNameSID=\"25804\""
                            " dwUserChoice=\"0\" hrChangeable=\"0\" hrVisible=\"1\""
                            " sDescr=\"Sets the used container format.\" sName=\"Container Format\">"
                            "<eCONTAINERFORMAT_3GPP dwDescrSID=\"25819\" dwNameSID=\"25818\" hrVisible=\"1\""
                            " lValue=\"5\" sDescr=\"Sets container to 3GPP\" sName=\"3GPP\" />"))
        << text;
    EXPECT_NE(std::string::npos, text.find("<eCONTAINERFORMAT_AUDIO_FLAC dwDescrSID=\"0\" dwNameSID=\"0\""
                                           " hrVisible=\"1\" lValue=\"106\" sDescr=\"FLAC Losless audio\""
                                           " sName=\"FLAC\" />"));
}

// ---------------------------------------------------------------------------------------------
// CDSCFennorBECmLongVector

TEST(LongVector, ValuePick)
{
    // Both userChoice and defaultValue are indexes into values. Choice 2 gives 22050 with S_OK;
    // choice -1 with default 1 gives 11025 with S_FALSE; when both are outside, as 3 and 3 are,
    // the first number 8000 is given with S_FALSE. An empty list has no number to give, even for
    // index 0.
    const struct {
        std::vector<long> values;
        long userChoice;
        long defaultValue;
        long expected;
        HRESULT status;
    } cases[] = {
        {{8000, 11025, 22050}, 2, -1, 22050, S_OK},
        {{8000, 11025, 22050}, -1, 1, 11025, S_FALSE},
        {{8000, 11025, 22050}, 3, 3, 8000, S_FALSE},
        {{8000, 11025, 22050}, -5, -1, 8000, S_FALSE},
        {{}, 0, 0, CDSCFennorBECmLongVector::kNoValue, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        // A new object for each row, so no row can pass on values left by the one before.
        CDSCFennorBECmLongVector v;
        v.vlValues = c.values;
        v.lUserChoice = c.userChoice;
        v.lDeafultValue = c.defaultValue;
        HRESULT status = E_UNEXPECTED;
        EXPECT_EQ(c.expected, v.GetValue(&status)) << c.userChoice << "/" << c.defaultValue;
        EXPECT_EQ(c.status, status) << c.userChoice << "/" << c.defaultValue;
        EXPECT_EQ(c.expected, v.GetValue());
    }
}

TEST(LongVector, DocumentAndNotification)
{
    CDSCFennorBECmLongVector v;
    // A new list has -1 in both indexes, which names no number, and an empty vlValues.
    EXPECT_EQ("<CDSCFennorBECmLongVector dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\" hrVisible=\"0\""
              " lDeafultValue=\"-1\" lUserChoice=\"-1\" sDescr=\"\" sName=\"\" vlValues=\"\" />",
              SaveText(v));
    // The negative number in the middle checks that a sign survives being written and read between
    // separators.
    v.vlValues = {8000, -1, 44100};
    v.lUserChoice = 2;
    v.lDeafultValue = 0;
    auto loaded = LoadText<CDSCFennorBECmLongVector>(SaveText(v));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(v.vlValues, loaded->vlValues);
    EXPECT_EQ(44100, loaded->GetValue());
    // Each number is followed by a semicolon, the last one too, so a reader must not take the end
    // of the text for one more number.
    EXPECT_NE(std::string::npos, SaveText(v).find("vlValues=\"8000;-1;44100;\""));

    CountingHandler handler;
    // Installed after the fields were written, so the one call counted below comes from
    // NotifyChanged.
    v.SetOnChangeHandler(&handler);
    v.NotifyChanged();
    EXPECT_EQ(1, handler.calls);
    EXPECT_EQ(&v, handler.last);
    EXPECT_EQ(PSObjectKind::NumberList, v.GetObjectKind());
    // Unlike the enumerations, a list of numbers offers no static list, so code that handles both
    // kinds must expect null.
    EXPECT_EQ(nullptr, v.GetStaticList());
}
