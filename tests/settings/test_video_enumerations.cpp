// The enumerations of the video codec settings: their description, shown entries, defaults,
// persisted entry names, change notification and the display aspect ratio.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "settings/video/FennorBECmVideoEnumerations.h"

namespace {

// The display name and number of one entry as a user would see it, in list order.
struct ShownEntry {
    const char* name;
    long value;
};

// One row describes one enumeration class completely, so a new class is covered by adding a row.
struct EnumerationCase {
    const char* className;
    // A function instead of an object, so that each test starts from a new enumeration and no
    // choice carries over.
    std::function<CPSDOM*()> make;
    const char* name;
    DWORD nameSID;
    const char* descrStart;  // the description begins with this text
    DWORD descrSID;
    HRESULT visible;
    HRESULT changeable;
    // The shown entries and the persisted ones are separate lists and may differ.
    // CPropEncoderProfile shows five and persists six; CFennorBECmResizeMethod shows "Off" but
    // does not persist it.
    std::vector<ShownEntry> shown;
    // An index into shown, not a value: for the resize method, index 0 stands for the value -1.
    long defaultIndex;
    std::vector<const char*> persistedEntries;
    // Whether the class offers a dependency object through which a handler hears of a new choice.
    bool notifies;
};

// Gives each row a plain function that creates its class; the caller owns the result.
template <class T>
CPSDOM* Make()
{
    return new T;
}

const EnumerationCase kEnumerations[] = {
    {"CPropZUVOEncoderFOURCCs", Make<CPropZUVOEncoderFOURCCs>, "ZUVO encoders FOURCCs", 26066, "", 26067, 1, 0,
     {{"ZUVO", 0}, {"DX50", 1}, {"XVID", 2}, {"MP4V", 3}, {"MP4S", 4}}, 1,
     {"eFOURCC_ZUVO", "eFOURCC_DX50", "eFOURCC_XVID", "eFOURCC_MP4V", "eFOURCC_MP4S"}, false},
    {"CPropEncoderProfile", Make<CPropEncoderProfile>, "Encoder Profile", 25968, "", 25969, 1, 1,
     {{"Unrestricted", 0}, {"Hand-held Device", 1}, {"Portable Device", 2}, {"Home Theater", 3},
      {"High Definition", 4}},
     0,
     {"ePROFILE_UNRESTRICTED", "ePROFILE_HHD", "ePROFILE_PORTABLE", "ePROFILE_HOMETHEATRE", "ePROFILE_HIGHDEF",
      "ePROFILE_ASL5"},
     true},
    {"CPropVideoQuality", Make<CPropVideoQuality>, "Quality", 25996,
     "The quality indicates the compression/quality level", 25997, 0, 0,
     {{"Highest", 0}, {"High", 1}, {"Medium", 2}, {"Low", 3}, {"Lowest", 4}, {"Real time", 5}}, 2,
     {"qQUALITY_HIGHEST", "qQUALITY_HIGH", "qQUALITY_MEDIUM", "qQUALITY_LOW", "qQUALITY_LOWEST",
      "qQUALITY_REALTIME"},
     false},
    {"CPropQuantizationMode", Make<CPropQuantizationMode>, "Quantization mode", 26052,
     "The quant_type field indicates the quantization mode", 26053, 0, 0,
     {{"H.263 quantization", 0}, {"MPEG quantization", 1}}, 0, {"QUANT_H263", "QUANT_MPEG"}, false},
    {"CPropPsychovisualLevel", Make<CPropPsychovisualLevel>, "Psychovisual Level", 25982,
     "The Psychovisual Level indicates", 25983, 0, 0,
     {{"Off", 0}, {"Low", 1}, {"Balanced", 2}, {"High", 3}, {"Ultra", 4}}, 1,
     {"ePSYLEVEL_OFF", "ePSYLEVEL_LOW", "ePSYLEVEL_BALANCED", "ePSYLEVEL_HIGH", "ePSYLEVEL_ULTRA"}, false},
    {"CPropContentType", Make<CPropContentType>, "Content Type", 25944, "The Content Type indicates", 25945, 1, 0,
     {{"Generic", 0}, {"Film", 1}}, 0, {"eCONTENT_GENERIC", "eCONTENT_FILM", "eCONTENT_CARTOON"}, false},
    {"CPropInterlaced", Make<CPropInterlaced>, "Input interlace", 26058, "", 26059, 0, 0,
     {{"Progressive", 0}, {"Top first", 1}, {"Bottom first", 2}}, 0,
     {"eINTERLACED_PROGRESSIVE", "eINTERLACED_TOP", "eINTERLACED_BOTTOM"}, false},
    {"CFennorBECmResizeMethod", Make<CFennorBECmResizeMethod>, "Resize Method", 26024, "Resize method type", 26025,
     0, 0, {{"Off", -1}, {"Normal", 0}, {"Soft", 1}, {"Sharp", 2}}, 0,
     {"eeResizeNormal", "eeResizeSoft", "eeResizeSharp"}, true},
    {"CPropDisplayAspectRatio", Make<CPropDisplayAspectRatio>, "Display aspect ratio", 25658, "", 25658, 1, 0,
     {{"Square Pixel", 65537}, {"4:3", 196612}, {"16:9", 589843}, {"2.21:1", 6553821}}, 0,
     {"eDARatioSquarePixel", "eDARatio4to3", "eDARatio16to9", "eDARatio221to100"}, false},
    {"CPropVideoBitrateControlMode", Make<CPropVideoBitrateControlMode>, "Video Bitrate control mode", 25668, "",
     25669, 1, 0, {{"CBR", 0}, {"ABR", 1}, {"VBR", 2}, {"QVBR", 3}}, 0, {"eCBR", "eABR", "eVBR", "eQVBR"}, false},
};

class VideoEnumerations : public ::testing::TestWithParam<EnumerationCase> {
protected:
    static void SetUpTestSuite() { RegisterCodecClasses(); }
};

// The new object and its enumeration face.
struct NewEnumeration {
    explicit NewEnumeration(const EnumerationCase& c) : object(c.make()), list(dynamic_cast<CPSStaticEnumertorList*>(object.get())) {}
    // Must stay declared before list. Members are initialised in order of declaration, and the
    // initialiser of list reads this pointer.
    std::unique_ptr<CPSDOM> object;
    // Points into object and does not own it; null if the class is not an enumeration, which each
    // test checks first.
    CPSStaticEnumertorList* list;
};

TEST_P(VideoEnumerations, NewObjectHasItsDescriptionEntriesAndDefault)
{
    const EnumerationCase& c = GetParam();
    NewEnumeration made(c);
    CPSDOM* object = made.object.get();
    CPSStaticEnumertorList* list = made.list;
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(c.className, object->GetObjectClassName());
    EXPECT_EQ(PSObjectKind::Enumeration, object->GetObjectKind());
    EXPECT_EQ(static_cast<CPSStaticListBase*>(list), object->GetStaticList());
    EXPECT_EQ(c.notifies, object->GetDependencies() != nullptr);

    CPSCommonPropertyInfo* info = object->GetCommonPropertyInfo();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(c.name, info->GetName());
    EXPECT_EQ(c.nameSID, info->GetNameSID());
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(0u, info->GetDescription().rfind(c.descrStart, 0)) << info->GetDescription();
    EXPECT_EQ(c.descrSID, info->GetDescrSID());
    EXPECT_EQ(c.visible, info->IsVisible());
    EXPECT_EQ(c.changeable, info->IsChangeable());

    ASSERT_EQ(c.shown.size(), list->Count());
    for (size_t i = 0; i < c.shown.size(); ++i) {
        auto* entry = dynamic_cast<PROP_ENUM_ENTRY*>(list->Item(static_cast<unsigned long>(i)));
        ASSERT_NE(nullptr, entry) << i;
        EXPECT_EQ(c.shown[i].name, entry->GetName()) << i;
        EXPECT_EQ(c.shown[i].value, entry->lValue) << i;
    }
    EXPECT_EQ(nullptr, list->Item(list->Count()));
    EXPECT_EQ(c.defaultIndex, list->GetDefaultChoice());
    EXPECT_EQ(c.defaultIndex, list->GetChoice());
    HRESULT status = E_FAIL;
    // The index is turned into a value through the shown list. A status of S_OK means the stored
    // choice was valid; S_FALSE would mean that the default was used in its place.
    EXPECT_EQ(c.shown[static_cast<size_t>(c.defaultIndex)].value, list->GetValue(&status));
    EXPECT_EQ(S_OK, status);
    // The default of an enumeration is fixed, even when the index asked for is a valid one.
    EXPECT_EQ(E_NOTIMPL, list->SetDefaultChoice(0));
}

TEST_P(VideoEnumerations, ChoiceStaysInsideTheShownList)
{
    const EnumerationCase& c = GetParam();
    NewEnumeration made(c);
    CPSStaticEnumertorList* list = made.list;
    ASSERT_NE(nullptr, list);
    const unsigned long last = list->Count() - 1;
    EXPECT_EQ(E_FAIL, list->SetChoice(list->Count()));
    // The refused index must not disturb the choice, which is still the default.
    EXPECT_EQ(c.defaultIndex, list->GetChoice());
    EXPECT_EQ(S_OK, list->SetChoice(last));
    EXPECT_EQ(static_cast<long>(last), list->GetChoice());
    EXPECT_EQ(c.shown.back().value, list->GetValue());
}

TEST_P(VideoEnumerations, DocumentCarriesEveryPersistedEntryAndTheChoice)
{
    const EnumerationCase& c = GetParam();
    NewEnumeration made(c);
    CPSStaticEnumertorList* list = made.list;
    ASSERT_NE(nullptr, list);
    // No row has its last entry as default, so the document carries a choice that a newly built
    // object would not have by itself.
    list->SetChoice(list->Count() - 1);
    const std::string text = SaveText(*made.object);
    size_t elements = 0;
    // Counts the child elements: the search starts after the root's own bracket and skips closing
    // tags. The number must match exactly, so an extra persisted entry fails as surely as a
    // missing one.
    for (size_t at = text.find('<', 1); at != std::string::npos; at = text.find('<', at + 1))
        if (text[at + 1] != '/')
            ++elements;
    EXPECT_EQ(c.persistedEntries.size(), elements) << text;
    for (const char* key : c.persistedEntries)
        EXPECT_NE(std::string::npos, text.find(std::string("<") + key + " ")) << key;

    CPSDOM* raw = nullptr;
    ASSERT_EQ(S_OK, LoadObjectFromXmlTextSafe(&raw, text, c.className));
    std::unique_ptr<CPSDOM> loaded(raw);
    CPSStaticEnumertorList* loadedList = dynamic_cast<CPSStaticEnumertorList*>(loaded.get());
    ASSERT_NE(nullptr, loadedList);
    EXPECT_EQ(list->GetChoice(), loadedList->GetChoice());
    EXPECT_EQ(list->GetValue(), loadedList->GetValue());
    // Saving again must give the same text, so entries that are persisted but not shown survive
    // loading too.
    EXPECT_EQ(text, SaveText(*loaded));
}

INSTANTIATE_TEST_SUITE_P(All, VideoEnumerations, ::testing::ValuesIn(kEnumerations),
                         [](const ::testing::TestParamInfo<EnumerationCase>& info) {
                             // The class name becomes part of the test name. GoogleTest accepts
                             // only letters, digits and underscores there and needs the names to
                             // be unique, so each class can have one row only.
                             return std::string(info.param.className);
                         });

TEST(VideoEnumerationValues, EntriesOutsideTheShownListCannotBeChosen)
{
    CPropContentType content;
    // The class persists three entries but shows two, and both selecting and finding work on the
    // shown ones.
    EXPECT_EQ(E_FAIL, content.SelectByValue(2));
    EXPECT_EQ(nullptr, content.FindEntryByValue(2));
    CPropEncoderProfile profile;
    EXPECT_EQ(E_FAIL, profile.SelectByValue(5));
    EXPECT_EQ(0, profile.GetChoice());
}

TEST(VideoEnumerationValues, NotifyingEnumerationsTellTheirHandlerOfANewChoiceOnly)
{
    CPropEncoderProfile profile;
    CountingHandler handler;
    ASSERT_EQ(S_OK, profile.SetOnChangeHandler(&handler));
    EXPECT_EQ(S_OK, profile.SetChoice(3));
    EXPECT_EQ(1, handler.calls);
    EXPECT_EQ(&profile, handler.last);
    // Neither repeating index 3 nor asking for the refused index 5 counts as a change, so the
    // handler stays at one call.
    EXPECT_EQ(S_OK, profile.SetChoice(3));
    EXPECT_EQ(E_FAIL, profile.SetChoice(5));
    EXPECT_EQ(1, handler.calls);
    EXPECT_EQ(3, profile.GetChoice());

    CFennorBECmResizeMethod method;
    CountingHandler methodHandler;
    method.SetOnChangeHandler(&methodHandler);
    EXPECT_EQ(S_OK, method.SelectByValue(-1));  // already chosen
    EXPECT_EQ(0, methodHandler.calls);
    // The value 2 sits at index 3, because "Off" takes the first place in the list.
    EXPECT_EQ(S_OK, method.SelectByValue(2));
    EXPECT_EQ(3, method.GetChoice());
    EXPECT_EQ(1, methodHandler.calls);

    // The plain enumerations only store the choice.
    CPropVideoQuality quality;
    EXPECT_EQ(nullptr, quality.GetDependencies());
    EXPECT_EQ(S_OK, quality.SetChoice(0));
    EXPECT_EQ(0, quality.GetValue());
}

TEST(VideoEnumerationValues, ResizeMethodDocumentHasNoOffEntry)
{
    CFennorBECmResizeMethod method;
    const std::string text = SaveText(method);
    // This class writes its default under its own attribute name, where the other enumerations use
    // dwDefPropIndex. Documents depend on that name.
    EXPECT_NE(std::string::npos, text.find(" m_dwDefaultMethod=\"0\""));
    EXPECT_EQ(std::string::npos, text.find("dwDefPropIndex"));
    EXPECT_EQ(std::string::npos, text.find("\"Off\""));
}

TEST(VideoEnumerationValues, StoredChoiceOutsideTheListFallsBackToTheDefault)
{
    RegisterCodecClasses();
    CPropVideoQuality quality;
    std::string text = SaveText(quality);
    const std::string stored = "dwUserChoice=\"2\"";
    // If the attribute were not found, replace would throw for a position past the end, so the
    // test can't pass on an unchanged text.
    text.replace(text.find(stored), stored.size(), "dwUserChoice=\"99\"");
    auto loaded = LoadText<CPropVideoQuality>(text);
    ASSERT_NE(nullptr, loaded);
    HRESULT status = S_OK;
    // Index 99 lies outside the six entries, so the value comes from default index 2. S_FALSE lets
    // the caller tell this from a real choice of the same entry.
    EXPECT_EQ(2, loaded->GetValue(&status));
    EXPECT_EQ(S_FALSE, status);
}

TEST(DisplayAspectRatio, RatioFollowsTheChosenIndex)
{
    struct Case {
        DWORD choice;
        long width;
        long height;
        HRESULT result;
    };
    const Case kCases[] = {
        {0, -1, -1, S_OK}, {1, 4, 3, S_OK}, {2, 16, 9, S_OK}, {3, 221, 100, S_OK},
        {4, 0, 0, E_INVALIDARG}, {7, 0, 0, E_INVALIDARG}, {0xFFFFFFFF, 0, 0, E_INVALIDARG},
    };
    for (const Case& c : kCases) {
        CPropDisplayAspectRatio ratio;
        // Set directly because SetChoice would refuse an index of 4 or more, and the ratio has to
        // cope with such values when they are stored.
        ratio.dwUserChoice = c.choice;
        // A number no case expects, so an output left untouched would show. On E_INVALIDARG both
        // outputs are set to 0.
        long width = 12345;
        long height = 12345;
        EXPECT_EQ(c.result, ratio.GetAspectRatio(&width, &height)) << c.choice;
        EXPECT_EQ(c.width, width) << c.choice;
        EXPECT_EQ(c.height, height) << c.choice;
    }
    CPropDisplayAspectRatio ratio;
    EXPECT_EQ(E_POINTER, ratio.GetAspectRatio(nullptr, nullptr));
}

// The ratio depends on the index alone. Entry values are read from the document and may be
// altered, but index 2 must still give 16 and 9.
TEST(DisplayAspectRatio, StoredEntryValuesDoNotChangeTheRatio)
{
    RegisterCodecClasses();
    CPropDisplayAspectRatio ratio;
    ratio.SetChoice(2);
    std::string text = SaveText(ratio);
    const std::string stored = "lValue=\"589843\"";
    text.replace(text.find(stored), stored.size(), "lValue=\"1\"");
    auto loaded = LoadText<CPropDisplayAspectRatio>(text);
    ASSERT_NE(nullptr, loaded);
    long width = 0;
    long height = 0;
    EXPECT_EQ(S_OK, loaded->GetAspectRatio(&width, &height));
    EXPECT_EQ(16, width);
    EXPECT_EQ(9, height);
}

}  // namespace
