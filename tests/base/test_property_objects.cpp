// Single-value property objects, their information face and their change notification.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DocumentTestSupport.h"
#include "TestClasses.h"
#include "base/CodePageText.h"
#include "base/PSDOMXML.h"
#include "base/PSPicture.h"
#include "base/PSProperties.h"

namespace {

// A failed save is reported but doesn't stop the test, so callers may go on with an incomplete
// text.
std::string Save(const CPSDOM& object)
{
    std::string text;
    EXPECT_EQ(S_OK, SaveObjectToXmlText(text, &object));
    return text;
}

// The code of its own the tests' change handlers answer, which notifications must hand on.
const HRESULT kOwnAnswer = 0x1234;

// What a freshly made object of one class must report and write. The text is compared in full, so
// a new attribute or another default in a class needs a change here.
struct NewObjectCase {
    const char* className;
    // Returns a new object that the caller owns.
    std::function<CPSDOM*()> make;
    const char* text;  // null: the class name is no XML name, so the object is no document root
    long objectKind;
    long propertyKind;
    // S_OK means yes and S_FALSE means no. Both are success codes, so SUCCEEDED can't tell them
    // apart.
    HRESULT visible;
    HRESULT changeable;
};

// Attributes are written in alphabetical order, not in the order of declaration. A zero double
// appears as "0.", and hrVisible="1" is S_FALSE. The numeric classes start hidden and
// unchangeable, while strings, GUID, bool and picture start shown and changeable.
const NewObjectCase kNewObjects[] = {
    {"PROP_STRING", [] { return new PROP_STRING; },
     "<PROP_STRING bCanNullLength=\"true\" defValue=\"\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\""
     " hrVisible=\"0\" sDescr=\"\" sName=\"\" value=\"\" />",
     0, 1, S_OK, S_OK},
    {"PROP_WSTRING", [] { return new PROP_WSTRING; },
     "<PROP_WSTRING bCanNullLength=\"true\" defValue=\"\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\""
     " hrVisible=\"0\" sDescr=\"\" sName=\"\" value=\"\" />",
     0, 2, S_OK, S_OK},
    {"PROP_GUID", [] { return new PROP_GUID; },
     "<PROP_GUID defValue=\"{00000000-0000-0000-0000-000000000000}\" dwDescrSID=\"0\" dwNameSID=\"0\""
     " hrChangeable=\"0\" hrVisible=\"0\" sDescr=\"\" sName=\"\" value=\"{00000000-0000-0000-0000-000000000000}\" />",
     0, 7, S_OK, S_OK},
    {"PROP_BOOL", [] { return new PROP_BOOL; },
     "<PROP_BOOL defValue=\"true\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\" hrVisible=\"0\" lType=\"3\""
     " sDescr=\"\" sName=\"\" value=\"true\" />",
     0, 3, S_OK, S_OK},
    {"CSampleProperty_int", [] { return new CPSTemplProp<int>; },
     "<CSampleProperty_int defValue=\"0\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\""
     " maxValue=\"0\" minValue=\"0\" sDescr=\"\" sName=\"\" step=\"0\" value=\"0\" />",
     0, 0, S_FALSE, S_FALSE},
    {"CSampleProperty_unsigned long", [] { return new CPSTemplProp<unsigned long>; }, nullptr, 0, 0, S_FALSE,
     S_FALSE},
    {"CSampleProperty_double", [] { return new CPSTemplProp<double>; },
     "<CSampleProperty_double defValue=\"0.\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\""
     " maxValue=\"0.\" minValue=\"0.\" sDescr=\"\" sName=\"\" step=\"0.\" value=\"0.\" />",
     0, 0, S_FALSE, S_FALSE},
    {"CSampleProperty___int64", [] { return new CPSTemplProp<__int64>; },
     "<CSampleProperty___int64 defValue=\"0\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\""
     " maxValue=\"0\" minValue=\"0\" sDescr=\"\" sName=\"\" step=\"0\" value=\"0\" />",
     0, 0, S_FALSE, S_FALSE},
    {"PROP_ENUM_ENTRY", [] { return new PROP_ENUM_ENTRY(0L); },
     "<PROP_ENUM_ENTRY dwDescrSID=\"0\" dwNameSID=\"0\" hrVisible=\"1\" lValue=\"0\" sDescr=\"\" sName=\"\" />", 3, 1,
     S_FALSE, S_FALSE},
    {"CTQBPSPicture", [] { return new CTQBPSPicture; },
     "<CTQBPSPicture dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\" hrVisible=\"0\" m_bbPicture=\"00000000\""
     " m_lHeight=\"0\" m_lWidth=\"0\" m_sType=\"\" sDescr=\"\" sName=\"\" />",
     6, -1, S_OK, S_OK},
};

// An object that keeps the default information face.
class CDefaultInfo : public CPSCommonPropertyInfo {};

}  // namespace

// Checks a new object through its interfaces first and as a document second. That order counts,
// since saving is what makes the class known by name.
TEST(PropertyObjects, NewObjectsHaveTheirClassNamesAttributesAndFaces)
{
    for (const NewObjectCase& c : kNewObjects) {
        std::unique_ptr<CPSDOM> object(c.make());
        EXPECT_EQ(c.className, object->GetObjectClassName());
        EXPECT_EQ(c.objectKind, object->GetObjectKind()) << c.className;
        CPSCommonPropertyInfo* info = object->GetCommonPropertyInfo();
        ASSERT_NE(nullptr, info) << c.className;
        EXPECT_EQ(c.propertyKind, info->GetPropertyKind()) << c.className;
        EXPECT_EQ(c.visible, info->IsVisible()) << c.className;
        EXPECT_EQ(c.changeable, info->IsChangeable()) << c.className;
        EXPECT_EQ("", info->GetName());
        EXPECT_EQ("", info->GetDescription());
        EXPECT_EQ(0u, info->GetNameSID());
        EXPECT_EQ(0u, info->GetDescrSID());
        // Compares two truth values: the picture must have no dependencies part, and the other
        // classes must have one.
        EXPECT_EQ(std::string(c.className) == "CTQBPSPicture", object->GetDependencies() == nullptr) << c.className;
        EXPECT_EQ(nullptr, object->GetPropertiesVector());
        EXPECT_EQ(nullptr, object->GetStaticList());
        std::string text;
        if (!c.text) {
            // A blank in the class name: no document can have it as root element.
            EXPECT_EQ(E_INVALIDARG, SaveObjectToXmlText(text, object.get())) << c.className;
            continue;
        }
        ASSERT_EQ(S_OK, SaveObjectToXmlText(text, object.get()));
        EXPECT_EQ(c.text, text);
        // Writing built the map, so the class is now creatable by name.
        std::unique_ptr<CPSDOM> created(CreateObjectByClassName(c.className));
        ASSERT_NE(nullptr, created) << c.className;
        // An object created by its name must start with the same defaults as one made by its
        // constructor.
        EXPECT_EQ(c.text, Save(*created));
    }
}

// Gives the properties values that differ from their defaults, saves, loads and saves again. Equal
// texts stand for equal objects, so a member that isn't written would go unnoticed here.
TEST(PropertyObjects, ValuesRoundTripThroughDocuments)
{
    PROP_STRING text;
    ASSERT_EQ(S_OK, text.Init("Name", 101, "Descr", 102, S_FALSE, S_OK, "value", nullptr));
    text.bCanNullLength = false;
    PROP_WSTRING wide;
    // The second character lies beyond 16 bits and takes two wchar_t on Windows, so the pair has
    // to survive the conversion.
    wide.value = L"\u00e9\U0001F600";
    wide.defValue = L"d";
    PROP_GUID guid;
    guid.value = {0xdeadbeef, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    PROP_BOOL flag;
    flag.value = false;
    flag.lType = 9;
    CPSTemplProp<double> number;
    number.value = 0.05;
    number.maxValue = 1e20;
    number.minValue = -2.5;
    number.step = 0.5;
    number.hrVisible = S_OK;
    CPSTemplProp<__int64> big;
    // Too large for 32 bits, so cutting the value anywhere on the way would show.
    big.value = -5000000000LL;
    PROP_ENUM_ENTRY entry("Entry", 5, "An entry", 6, S_OK, 42);
    CTQBPSPicture picture;
    picture.m_lWidth = 16;
    picture.m_lHeight = 8;
    picture.m_sType = "PNG";
    picture.m_bbPicture.Assign("abc", 3);

    const CPSDOM* objects[] = {&text, &wide, &guid, &flag, &number, &big, &entry, &picture};
    for (const CPSDOM* object : objects) {
        const std::string saved = Save(*object);
        CPSDOM* loaded = nullptr;
        // The third argument names the expected root class; further down a null is passed and the
        // document's own name decides.
        ASSERT_EQ(S_OK, LoadObjectFromXmlText(&loaded, saved, object->GetObjectClassName().c_str())) << saved;
        std::unique_ptr<CPSDOM> owned(loaded);
        EXPECT_EQ(saved, Save(*loaded));
    }
    // The form in which doubles are stored: the point stays without a digit behind it, and the
    // exponent has three digits.
    EXPECT_NE(std::string::npos, Save(number).find("value=\"5.e-002\""));
    EXPECT_NE(std::string::npos, Save(flag).find("lType=\"9\""));
    // A byte count of eight digits comes before the encoded data, here 3 for "abc".
    EXPECT_NE(std::string::npos, Save(picture).find("m_bbPicture=\"00000003Z9MO\""));

    // A document that stores another lType changes the kind a PROP_BOOL reports.
    CPSDOM* loaded = nullptr;
    ASSERT_EQ(S_OK, LoadObjectFromXmlText(&loaded, Save(flag), "PROP_BOOL"));
    std::unique_ptr<CPSDOM> owned(loaded);
    EXPECT_EQ(9, loaded->GetCommonPropertyInfo()->GetPropertyKind());

    // An unsigned number as a member: its class name is not written, so it persists.
    CTestUnsignedHolder holder;
    // The largest 32-bit value. It is written through a signed number as -1, and reading must turn
    // that back into 4294967295.
    holder.dwLimit.value = 4294967295UL;
    const std::string saved = Save(holder);
    // As a member the object is written under the member's name, which avoids the blank in its
    // class name.
    EXPECT_NE(std::string::npos, saved.find("<dwLimit defValue=\"0\""));
    EXPECT_NE(std::string::npos, saved.find("value=\"-1\""));
    ASSERT_EQ(S_OK, LoadObjectFromXmlText(&loaded, saved, nullptr));
    // The reset frees the object from the load before and takes over the new one.
    owned.reset(loaded);
    EXPECT_EQ(4294967295UL, static_cast<CTestUnsignedHolder*>(loaded)->dwLimit.value);
}

// The setters are a request that a class may decline with S_FALSE. Callers have to look at the
// result, because a declined call changes nothing and is no error.
TEST(PropertyInfo, EachClassAnswersTheInformationSetters)
{
    struct InfoCase {
        const char* className;
        std::function<CPSDOM*()> make;
        HRESULT setVisible;     // result of SetVisible(false)
        bool visibleChanges;
        HRESULT setChangeable;  // result of SetChangeable(false) on a changeable object
        bool changeableChanges;
        HRESULT setInfo;        // result of SetInfo
    };
    // The strings and the GUID decline both single setters but accept SetInfo. The enum entry is
    // the other way round: it lets its visibility change and declines SetInfo.
    const InfoCase cases[] = {
        {"CSampleProperty_int", [] { return new CPSTemplProp<int>; }, S_OK, true, S_OK, true, S_OK},
        {"PROP_BOOL", [] { return new PROP_BOOL; }, S_OK, true, S_OK, true, S_OK},
        {"PROP_STRING", [] { return new PROP_STRING; }, S_FALSE, false, S_FALSE, false, S_OK},
        {"PROP_WSTRING", [] { return new PROP_WSTRING; }, S_FALSE, false, S_FALSE, false, S_OK},
        {"PROP_GUID", [] { return new PROP_GUID; }, S_FALSE, false, S_FALSE, false, S_OK},
        {"PROP_ENUM_ENTRY", [] { return new PROP_ENUM_ENTRY("e", 0, "d", 0, S_OK, 1); }, S_OK, true, S_FALSE, false,
         S_FALSE},
        {"CTQBPSPicture", [] { return new CTQBPSPicture; }, S_OK, true, S_OK, true, S_OK},
    };
    for (const InfoCase& c : cases) {
        std::unique_ptr<CPSDOM> object(c.make());
        CPSCommonPropertyInfo* info = object->GetCommonPropertyInfo();
        // Start shown and changeable where the class can be.
        info->SetVisible(true);
        info->SetChangeable(true);
        // Classes that decline the setters would keep their start values, so the fields are also
        // set directly. This gives each class the same start.
        auto* fields = dynamic_cast<CPSCommonPropertyInfoFields*>(info);
        ASSERT_NE(nullptr, fields);
        fields->hrVisible = S_OK;
        fields->hrChangeable = S_OK;

        EXPECT_EQ(c.setVisible, info->SetVisible(false)) << c.className;
        EXPECT_EQ(c.visibleChanges ? S_FALSE : S_OK, info->IsVisible()) << c.className;
        // Read before the setter because the enum entry reports S_FALSE whatever its field holds.
        // The expected value is therefore its earlier answer and not S_OK.
        const HRESULT changeableBefore = info->IsChangeable();
        EXPECT_EQ(c.setChangeable, info->SetChangeable(false)) << c.className;
        EXPECT_EQ(c.changeableChanges ? S_FALSE : changeableBefore, info->IsChangeable()) << c.className;

        EXPECT_EQ(c.setInfo, info->SetInfo("Shown", 7, "Described", 8, S_OK, S_FALSE)) << c.className;
        if (c.setInfo == S_OK) {
            EXPECT_EQ("Shown", info->GetName());
            EXPECT_EQ("Described", info->GetDescription());
            EXPECT_EQ(7u, info->GetNameSID());
            EXPECT_EQ(8u, info->GetDescrSID());
            // SetVisible(false) hid the object above; the S_OK passed to SetInfo shows it again.
            EXPECT_EQ(S_OK, info->IsVisible()) << c.className;
            // Null texts are refused, and nothing changes.
            EXPECT_EQ(E_POINTER, info->SetInfo(nullptr, 1, "x", 2, S_OK, S_OK)) << c.className;
            EXPECT_EQ(E_POINTER, info->SetInfo("x", 1, nullptr, 2, S_OK, S_OK)) << c.className;
            // Both texts are checked before anything is stored, so a refused call leaves no
            // half-changed state.
            EXPECT_EQ("Shown", info->GetName());
        } else {
            // The name from the constructor is still there, since the entry declined SetInfo.
            EXPECT_EQ("e", info->GetName());
        }
    }
    // An entry is never changeable; the getters return stored values as read.
    PROP_ENUM_ENTRY entry(3L);
    EXPECT_EQ(S_FALSE, entry.IsChangeable());
    EXPECT_EQ(S_FALSE, entry.IsVisible());
    EXPECT_EQ(3, entry.lValue);
    PROP_STRING text;
    // Neither S_OK nor S_FALSE: the getter hands the stored code on without turning it into a yes
    // or no.
    text.hrVisible = 0x55;
    EXPECT_EQ(0x55, text.IsVisible());

    CDefaultInfo plain;
    EXPECT_EQ("", plain.GetName());
    EXPECT_EQ("", plain.GetDescription());
    EXPECT_EQ(0u, plain.GetNameSID());
    // Without a class of its own behind it the face is neutral: kind -1, hidden, unchangeable, and
    // the setters store nothing.
    EXPECT_EQ(-1, plain.GetPropertyKind());
    EXPECT_EQ(S_FALSE, plain.IsVisible());
    EXPECT_EQ(S_FALSE, plain.SetVisible(true));
    EXPECT_EQ(S_FALSE, plain.IsChangeable());
    EXPECT_EQ(S_FALSE, plain.SetInfo("a", 1, "b", 2, S_OK, S_OK));
    EXPECT_EQ("", plain.GetName());
}

// A null value or default means empty, while a null name or description is an error.
TEST(PropertyObjects, StringInitStoresNullValuesAsEmptyAndRefusesNullTexts)
{
    PROP_STRING text;
    EXPECT_EQ(S_OK, text.Init("n", 1, "d", 2, S_FALSE, S_FALSE, nullptr, nullptr));
    EXPECT_EQ("", text.GetValue());
    EXPECT_EQ("", text.defValue);
    EXPECT_EQ(S_FALSE, text.IsVisible());
    EXPECT_EQ(E_POINTER, text.Init(nullptr, 1, "d", 2, S_OK, S_OK, "v", "w"));
    EXPECT_EQ(E_POINTER, text.Init("n", 1, nullptr, 2, S_OK, S_OK, "v", "w"));
    // The refused calls carried "v" as their value, so an empty value shows that they stopped
    // before storing.
    EXPECT_EQ("", text.GetValue());
}

// SetValue stores first-hand values and calls the handler on a real change. Its result follows
// bCanNullLength and not the change: S_FALSE when empty values are allowed, S_OK when they aren't.
// The number of calls tells whether something changed.
TEST(ChangeNotification, SetValueResultsAndHandlerCalls)
{
    struct TextCase {
        bool canBeEmpty;
        const char* before;
        const char* text;
        HRESULT result;
        int calls;
        const char* after;
    };
    // In the last row old and new value are both empty and the call still fails, so the check for
    // empty text comes before the comparison.
    const TextCase cases[] = {
        {true, "a", "a", S_FALSE, 0, "a"},       {true, "a", "b", S_FALSE, 1, "b"},
        {true, "a", "", S_FALSE, 1, ""},         {false, "a", "", E_INVALIDARG, 0, "a"},
        {false, "a", "a", S_OK, 0, "a"},         {false, "a", "b", S_OK, 1, "b"},
        {false, "", "", E_INVALIDARG, 0, ""},
    };
    for (const TextCase& c : cases) {
        CountingHandler handler(kOwnAnswer);
        PROP_STRING narrow;
        narrow.bCanNullLength = c.canBeEmpty;
        narrow.value = c.before;
        ASSERT_EQ(S_OK, narrow.SetOnChangeHandler(&handler));
        // The handler answers 0x1234, but SetValue doesn't pass that on; NotifyChanged and Notify
        // do.
        EXPECT_EQ(c.result, narrow.SetValue(c.text)) << c.before << " -> " << c.text;
        EXPECT_EQ(c.calls, handler.calls) << c.before << " -> " << c.text;
        EXPECT_EQ(c.after, narrow.GetValue());
        // The handler's record of the last call means something only after a call.
        if (c.calls) {
            EXPECT_EQ(&narrow, handler.last);
            EXPECT_EQ(0, handler.lastCode);
        }

        CountingHandler wideHandler(kOwnAnswer);
        PROP_WSTRING wide;
        wide.bCanNullLength = c.canBeEmpty;
        // Widening character by character is correct because the texts in the table are plain
        // ASCII.
        wide.value = std::wstring(c.before, c.before + strlen(c.before));
        wide.SetOnChangeHandler(&wideHandler);
        EXPECT_EQ(c.result, wide.SetValue(std::wstring(c.text, c.text + strlen(c.text))));
        EXPECT_EQ(c.calls, wideHandler.calls);
    }

    const struct {
        bool before, flag;
        int calls;
    } boolCases[] = {{true, true, 0}, {true, false, 1}, {false, true, 1}, {false, false, 0}};
    for (const auto& c : boolCases) {
        CountingHandler handler(kOwnAnswer);
        PROP_BOOL flag;
        flag.value = c.before;
        flag.SetOnChangeHandler(&handler);
        // PROP_BOOL returns S_FALSE for a change and for no change alike, so the result can't be
        // used to detect one.
        EXPECT_EQ(S_FALSE, flag.SetValue(c.flag));
        EXPECT_EQ(c.calls, handler.calls);
        EXPECT_EQ(c.flag, flag.value);
    }

    // Without a handler a change is stored all the same.
    PROP_STRING alone;
    EXPECT_EQ(S_FALSE, alone.SetValue("x"));
    EXPECT_EQ("x", alone.GetValue());
}

// NotifyChanged reports without a new value being set. It returns the handler's own code, so a
// caller can see what the handler decided.
TEST(ChangeNotification, NotifyChangedReportsToTheHandler)
{
    struct NotifyCase {
        const char* className;
        std::function<CPSDOM*()> make;
        bool reports;
    };
    const NotifyCase cases[] = {
        {"PROP_STRING", [] { return new PROP_STRING; }, true},
        {"PROP_WSTRING", [] { return new PROP_WSTRING; }, true},
        {"PROP_GUID", [] { return new PROP_GUID; }, true},
        {"PROP_BOOL", [] { return new PROP_BOOL; }, true},
        {"CSampleProperty_int", [] { return new CPSTemplProp<int>; }, true},
        {"CSampleProperty_unsigned long", [] { return new CPSTemplProp<unsigned long>; }, true},
        {"CSampleProperty_double", [] { return new CPSTemplProp<double>; }, true},
        {"CSampleProperty___int64", [] { return new CPSTemplProp<__int64>; }, true},
        {"PROP_ENUM_ENTRY", [] { return new PROP_ENUM_ENTRY(1L); }, false},
    };
    for (const NotifyCase& c : cases) {
        std::unique_ptr<CPSDOM> object(c.make());
        CPSCommonPropertyDependencies* part = object->GetDependencies();
        ASSERT_NE(nullptr, part);
        EXPECT_EQ(S_FALSE, part->NotifyChanged()) << c.className;  // no handler yet
        // Declared after the object, so it is destroyed first. The object's destructor must
        // therefore not call its handler.
        CountingHandler handler(kOwnAnswer);
        ASSERT_EQ(S_OK, part->SetOnChangeHandler(&handler));
        // The enum entry accepts a handler but doesn't report to it, and answers S_FALSE as if
        // there were none.
        EXPECT_EQ(c.reports ? handler.answer : S_FALSE, part->NotifyChanged()) << c.className;
        EXPECT_EQ(c.reports ? 1 : 0, handler.calls) << c.className;
        if (c.reports) {
            // The handler receives the whole property object, not the dependencies part through
            // which the call was made.
            EXPECT_EQ(object.get(), handler.last);
        }
    }
}

// Notify checks for a handler before it checks the owner: without a handler even a null owner
// gives S_FALSE, with one it gives E_POINTER.
TEST(ChangeNotification, HandlersAndDependants)
{
    PROP_BOOL owner;
    CountingHandler handler(kOwnAnswer);
    EXPECT_EQ(S_FALSE, owner.Notify(&owner));  // no handler: S_FALSE, with or without owner
    EXPECT_EQ(S_FALSE, owner.Notify(nullptr));
    ASSERT_EQ(S_OK, owner.SetOnChangeHandler(&handler));
    EXPECT_EQ(E_POINTER, owner.Notify(nullptr));
    EXPECT_EQ(0, handler.calls);
    EXPECT_EQ(kOwnAnswer, owner.Notify(&owner));
    // The error code doesn't mean that nothing happened: passing null also removes the handler, so
    // this is the way to detach one.
    EXPECT_EQ(E_POINTER, owner.SetOnChangeHandler(nullptr));  // and no handler is left
    EXPECT_EQ(S_FALSE, owner.Notify(&owner));
    EXPECT_EQ(1, handler.calls);

    PROP_STRING dependant;
    CTQBPSPicture picture;
    CTestInner record;
    EXPECT_TRUE(dependant.IsTopLevel());
    EXPECT_EQ(E_POINTER, owner.AddDependant(nullptr));
    // A picture has no dependencies part, so it can't depend on another property. The plain record
    // is refused with the same code.
    EXPECT_EQ(E_INVALIDARG, owner.AddDependant(&picture));
    EXPECT_EQ(E_INVALIDARG, owner.AddDependant(&record));
    EXPECT_EQ(0, owner.GetDependantCount());
    EXPECT_EQ(S_OK, owner.AddDependant(&dependant));
    EXPECT_EQ(S_OK, owner.AddDependant(&dependant));
    // Adding the same object twice counts twice; the list isn't searched for duplicates.
    EXPECT_EQ(2, owner.GetDependantCount());
    // Being added is what takes the dependant off the top level, while the owner keeps its own
    // place.
    EXPECT_FALSE(dependant.IsTopLevel());
    EXPECT_TRUE(owner.IsTopLevel());
    EXPECT_TRUE(owner.IsEnabled());
    owner.SetEnabled(false);
    EXPECT_FALSE(owner.IsEnabled());

    // The default handler answers the code it is given.
    struct DefaultHandler : CPSCommonPropertyDependenciesOnChange {
    } plain;
    EXPECT_EQ(17, plain.OnChange(&owner, 17));
}

// Assignment takes over values and descriptions, but handler and dependants stay with the object
// they were set on. Otherwise copying a value would redirect the notifications of the target.
TEST(ChangeNotification, CopiesKeepTheTargetsHandlerAndDestructionCallsNobody)
{
    // The handler and the sibling are declared outside the inner block so that they outlive the
    // target and can be checked after its destruction.
    CountingHandler handler(kOwnAnswer);
    PROP_STRING sibling;
    {
        PROP_STRING target;
        target.SetOnChangeHandler(&handler);
        target.AddDependant(&sibling);
        PROP_STRING source;
        source.Init("n", 1, "d", 2, S_FALSE, S_OK, "copied", "def");
        source.bCanNullLength = false;
        target = source;
        EXPECT_EQ("copied", target.GetValue());
        EXPECT_EQ("n", target.sName);
        EXPECT_FALSE(target.bCanNullLength);
        // The target keeps its one dependant and the source gains none.
        EXPECT_EQ(1, target.GetDependantCount());
        EXPECT_EQ(0, source.GetDependantCount());
        // S_OK and not S_FALSE, because bCanNullLength was copied as false. The single call shows
        // that the target's handler is still attached.
        EXPECT_EQ(S_OK, target.SetValue("changed"));
        EXPECT_EQ(1, handler.calls);

        PROP_BOOL flagTarget;
        flagTarget.SetOnChangeHandler(&handler);
        PROP_BOOL flagSource;
        flagSource.value = false;
        flagSource.lType = 5;
        flagTarget = flagSource;
        EXPECT_FALSE(flagTarget.value);
        EXPECT_EQ(5, flagTarget.lType);
        // The copied value is false, so setting true is a change and brings the shared handler to
        // its second call.
        flagTarget.SetValue(true);
        EXPECT_EQ(2, handler.calls);

        PROP_ENUM_ENTRY entryTarget(1L);
        entryTarget = PROP_ENUM_ENTRY("x", 3, "y", 4, S_OK, 9);
        EXPECT_EQ(9, entryTarget.lValue);
        EXPECT_EQ("x", entryTarget.sName);
        // A new entry built from a number is hidden, so S_OK here comes from the assigned one.
        EXPECT_EQ(S_OK, entryTarget.IsVisible());
    }
    // The target with its handler and dependant is gone: nobody was called.
    EXPECT_EQ(2, handler.calls);
    // The sibling can still be used after its owner is gone. It has no handler, so the change is
    // just stored.
    EXPECT_EQ(S_FALSE, sibling.SetValue("still here"));
}

// Equal bytes at different addresses: the copy has its own buffer, so changing or freeing one
// picture leaves the other intact.
TEST(Picture, CopiesCarryAFreshCopyOfTheBytes)
{
    CTQBPSPicture source;
    source.sName = "logo";
    source.m_lWidth = 2;
    source.m_lHeight = 3;
    source.m_sType = "BMP";
    source.m_bbPicture.Assign("xyz", 3);
    CTQBPSPicture copy;
    copy = source;
    EXPECT_EQ(2, copy.m_lWidth);
    EXPECT_EQ("BMP", copy.m_sType);
    EXPECT_EQ("logo", copy.sName);
    EXPECT_EQ(source.m_bbPicture, copy.m_bbPicture);
    EXPECT_NE(source.m_bbPicture.GetData(), copy.m_bbPicture.GetData());
    // The order matters, because the position of a name must equal its code, for example "GIF" at
    // 4. Moving an entry of the table would change the codes.
    const char* names[] = {"BMP", "PNG", "JPEG", "ICON", "GIF", "ANI"};
    for (long i = 0; i < 6; ++i) {
        EXPECT_STREQ(names[i], kPSPictureTypes[i].name);
        EXPECT_EQ(i, kPSPictureTypes[i].code);
    }
}

// Both functions return the caller's buffer on success and null on failure, so the pointer serves
// as the result code.
TEST(CodePageText, ConversionsIntoTheCallersBuffer)
{
    char narrow[16];
    EXPECT_EQ(narrow, ConvertWideToMultiByte(narrow, L"caf\u00e9", 16, 1252));
    // In code page 1252 the last letter is one byte, in UTF-8 it is two. The same text can
    // therefore need more room in another code page.
    EXPECT_STREQ("caf\xe9", narrow);
    EXPECT_EQ(narrow, ConvertWideToMultiByte(narrow, L"caf\u00e9", 16, CP_UTF8));
    EXPECT_STREQ("caf\xc3\xa9", narrow);
    // 20 characters don't fit into 8. Nothing is cut to size: the call fails and the buffer, which
    // still held the earlier text, is emptied.
    EXPECT_EQ(nullptr, ConvertWideToMultiByte(narrow, L"much too long for it", 8, CP_UTF8));
    EXPECT_STREQ("", narrow);
    EXPECT_EQ(nullptr, ConvertWideToMultiByte(nullptr, L"x", 8, CP_UTF8));
    EXPECT_EQ(nullptr, ConvertWideToMultiByte(narrow, nullptr, 8, CP_UTF8));
    // With a size of 0 there is no room even for the terminating zero.
    EXPECT_EQ(nullptr, ConvertWideToMultiByte(narrow, L"x", 0, CP_UTF8));

    wchar_t wide[16];
    EXPECT_EQ(wide, ConvertMultiByteToWide(wide, "caf\xe9", 16, 1252));
    EXPECT_STREQ(L"caf\u00e9", wide);
    // Four bytes of UTF-8 become one character, stored as two wchar_t on Windows.
    EXPECT_EQ(wide, ConvertMultiByteToWide(wide, "\xf0\x9f\x98\x80", 16, CP_UTF8));
    EXPECT_STREQ(L"\U0001F600", wide);
    // The same rule holds in this direction: no partial text, a null result and an empty buffer.
    EXPECT_EQ(nullptr, ConvertMultiByteToWide(wide, "much too long for it", 8, CP_UTF8));
    EXPECT_STREQ(L"", wide);
    EXPECT_EQ(nullptr, ConvertMultiByteToWide(nullptr, "x", 8, CP_UTF8));
    EXPECT_EQ(nullptr, ConvertMultiByteToWide(wide, nullptr, 8, CP_UTF8));
}
