// Object vectors and object containers: their documents, choices, lookups and copies.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "TestClasses.h"
#include "TestReader.h"
#include "base/PSDOMXML.h"
#include "base/PSProperties.h"

namespace {

// What AddItem answers when the entry name built from position and class name gets too long.
const HRESULT kNameTooLong = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

// Writes an object to its XML text. A failure is recorded but does not stop the test, and the text
// is returned as it is.
std::string Save(const CPSDOM& object)
{
    std::string text;
    EXPECT_EQ(S_OK, SaveObjectToXmlText(text, &object));
    return text;
}

// Creates an object from its text and checks that it has the expected class. The object is held
// twice for a moment, as CPSDOM and as T; the release before the return leaves one owner, as two
// would delete it twice. A wrong class is recorded as a failure and gives an empty pointer, so
// check the failure first when a test crashes after loading.
template <class T>
std::unique_ptr<T> Load(const std::string& text)
{
    CPSDOM* object = nullptr;
    EXPECT_EQ(S_OK, LoadObjectFromXmlText(&object, text, nullptr)) << text;
    std::unique_ptr<CPSDOM> owned(object);
    T* typed = dynamic_cast<T*>(object);
    EXPECT_NE(nullptr, typed) << text;
    owned.release();
    return std::unique_ptr<T>(typed);
}

// The raw pointer is meant for AddItem, which takes the item over when it succeeds. The name stays
// as the constructor set it, which is why saved texts show name="ctor".
CTestInner* NewInner(long x)
{
    auto* inner = new CTestInner;
    inner->m_lX = x;
    return inner;
}

// Objects of this class go by the class name "CT", so entry names and elements show "CT" and not
// CTestShort.
CTestShort* NewShort(long x)
{
    auto* item = new CTestShort;
    item->m_lX = x;
    return item;
}

// Reads the number of either test class so that tests can follow items by value. A null pointer
// fails both casts and gives -999 like an unrelated class, so a missing item shows up as a wrong
// number and not as a crash.
long XOf(CPSDOM* item)
{
    if (auto* inner = dynamic_cast<CTestInner*>(item))
        return inner->m_lX;
    if (auto* shortItem = dynamic_cast<CTestShort*>(item))
        return shortItem->m_lX;
    return -999;
}

// The name set here is what the display-name mode of the lookups compares.
PROP_BOOL* NewNamedBool(const char* name)
{
    auto* flag = new PROP_BOOL;
    flag->sName = name;
    return flag;
}

// Items are created from their class names when read or copied, so tests that load or copy call
// this first. The temporaries live just for the GetPropertyMap call. CTestNamed is left out, and
// tests below rely on its copies failing.
void RegisterTestClasses()
{
    CTestInner().GetPropertyMap();
    CTestShort().GetPropertyMap();
    CTestHolder().GetPropertyMap();
    PROP_BOOL().GetPropertyMap();
    PROP_STRING().GetPropertyMap();
}

// An entry name is "v", the position in four digits and the class name: the second item is
// v0001CT. The same names stand in the list attribute, each followed by ";A_Z", and as element
// names, so the two must change together. The choice 1 is a position counted from zero.
const char kThreeItems[] =
    "<CPSPropertiesVectorImpl m_lChoice=\"1\" m_lDefChoice=\"-1\""
    " m_vsItemsName=\"v0000CTestInner;A_Zv0001CT;A_Zv0002CTestInner;A_Z\">"
    "<v0000CTestInner name=\"ctor\" x=\"1\" /><v0001CT x=\"2\" /><v0002CTestInner name=\"ctor\" x=\"3\" />"
    "</CPSPropertiesVectorImpl>";

}  // namespace

TEST(ObjectVector, EmptyVectorsAndThreeItemVectorsHaveTheirExactText)
{
    RegisterTestClasses();
    CPSPropertiesVectorImpl empty;
    // -1 stands for no choice, both in the attributes and in what GetChoice returns.
    EXPECT_EQ("<CPSPropertiesVectorImpl m_lChoice=\"-1\" m_lDefChoice=\"-1\" m_vsItemsName=\"\" />", Save(empty));
    auto loadedEmpty = Load<CPSPropertiesVectorImpl>(Save(empty));
    EXPECT_EQ(0u, loadedEmpty->Count());
    EXPECT_EQ(-1, loadedEmpty->GetChoice());

    CPSPropertiesVectorImpl three;
    ASSERT_EQ(S_OK, three.AddItem(NewInner(1)));
    ASSERT_EQ(S_OK, three.AddItem(NewShort(2)));
    ASSERT_EQ(S_OK, three.AddItem(NewInner(3)));
    ASSERT_EQ(S_OK, three.SetChoice(1));
    EXPECT_EQ(kThreeItems, Save(three));

    auto loaded = Load<CPSPropertiesVectorImpl>(kThreeItems);
    ASSERT_EQ(3u, loaded->Count());
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<long>(i + 1), XOf(loaded->Item(i)));
    EXPECT_EQ("CT", loaded->Item(1)->GetObjectClassName());
    EXPECT_EQ(1, loaded->GetChoice());
    EXPECT_EQ(kThreeItems, Save(*loaded));
    // A vector answers the question for its properties vector with itself.
    EXPECT_EQ(loaded.get(), loaded->GetPropertiesVector());
    EXPECT_EQ(nullptr, loaded->GetStaticList());
    EXPECT_EQ(-1, loaded->GetObjectKind());
}

// Entry names hold the position, so removing an item has to rename those behind it. With items 1,
// 2 and 3, taking out position 1 moves item 3 there and turns its name from v0002CTestInner into
// v0001CTestInner; no v0002 may be left in the text. Names of a stale position would part the list
// attribute from the elements.
TEST(ObjectVector, AddingAndRemovingKeepEntryNamesInPositionOrder)
{
    RegisterTestClasses();
    CPSPropertiesVectorImpl vector;
    CTestInner* first = NewInner(1);
    ASSERT_EQ(S_OK, vector.AddItem(first));
    EXPECT_EQ(E_POINTER, vector.AddItem(nullptr));
    // The vector owns its items, so the same pointer twice would mean deleting it twice.
    EXPECT_EQ(E_INVALIDARG, vector.AddItem(first));  // already an item
    ASSERT_EQ(S_OK, vector.AddItem(NewInner(2)));
    ASSERT_EQ(S_OK, vector.AddItem(NewInner(3)));

    ASSERT_EQ(S_OK, vector.RemoveItem(1));
    ASSERT_EQ(2u, vector.Count());
    EXPECT_EQ(3, XOf(vector.Item(1)));
    EXPECT_EQ("v0000CTestInner;A_Zv0001CTestInner;A_Z", [&] {
        std::string text;
        vector.m_vsItemsName.ToText(text);
        return text;
    }());
    // Two items are left, so 2 is the first position out of range.
    EXPECT_EQ(E_INVALIDARG, vector.RemoveItem(2));
    const std::string text = Save(vector);
    EXPECT_NE(std::string::npos, text.find("<v0001CTestInner name=\"ctor\" x=\"3\" />"));
    EXPECT_EQ(std::string::npos, text.find("v0002"));

    // Class names up to 74 characters fit an entry name; 75 do not.
    CTestNamed fits(std::string(74, 'N'));
    auto* tooLong = new CTestNamed(std::string(75, 'N'));
    // "v" and four digits take five characters, so a class name of 74 gives an entry name of 79,
    // the longest accepted.
    EXPECT_EQ(S_OK, vector.AddItem(new CTestNamed(std::string(74, 'N'))));
    EXPECT_EQ(kNameTooLong, vector.AddItem(tooLong));
    delete tooLong;  // a refused item stays the caller's
    EXPECT_EQ(3u, vector.Count());

    EXPECT_EQ(S_OK, vector.RemoveAll());
    EXPECT_EQ(0u, vector.Count());
    EXPECT_EQ(0u, vector.m_vsItemsName.GetCount());
}

TEST(ObjectVector, ChoicesFollowTheCount)
{
    CPSPropertiesVectorImpl vector;
    EXPECT_EQ(-1, vector.GetChoice());
    EXPECT_EQ(-1, vector.GetDefaultChoice());
    EXPECT_EQ(E_INVALIDARG, vector.SetChoice(0));
    for (long x = 0; x < 3; ++x)
        vector.AddItem(NewInner(x));
    EXPECT_EQ(E_INVALIDARG, vector.SetChoice(3));
    // The value that means no choice cannot be set this way: as unsigned long it is 4294967295,
    // far beyond the count.
    EXPECT_EQ(E_INVALIDARG, vector.SetChoice(static_cast<unsigned long>(-1)));
    EXPECT_EQ(S_OK, vector.SetChoice(2));
    EXPECT_EQ(2, vector.GetChoice());
    EXPECT_EQ(S_OK, vector.SetDefaultChoice(1));
    EXPECT_EQ(1, vector.GetDefaultChoice());
    // A refused default choice does not keep the earlier one: the stored 1 becomes -1.
    EXPECT_EQ(E_FAIL, vector.SetDefaultChoice(3));
    EXPECT_EQ(-1, vector.m_lDefChoice);
    // Setting the field directly stands for a document with a bad value. Reading the default
    // choice corrects the stored 7 to -1, whereas GetChoice, further down, leaves its field alone.
    vector.m_lDefChoice = 7;
    EXPECT_EQ(-1, vector.GetDefaultChoice());
    EXPECT_EQ(-1, vector.m_lDefChoice);

    // After removing everything the choice reads -1 at once; the stored value follows at the write.
    vector.RemoveAll();
    EXPECT_EQ(-1, vector.GetChoice());
    EXPECT_EQ(2, vector.m_lChoice);
    // Save takes the object as const, yet writing it brings m_lChoice up to date. The check of the
    // stored 2 therefore has to come before this line.
    EXPECT_NE(std::string::npos, Save(vector).find("m_lChoice=\"-1\""));
    EXPECT_EQ(-1, vector.m_lChoice);

    // Removing the chosen last item moves the choice to the new last one.
    for (long x = 0; x < 3; ++x)
        vector.AddItem(NewInner(x));
    // With three items the choice 2 is the last position; once that item is gone only 0 and 1
    // exist, and the stored choice becomes 1.
    vector.SetChoice(2);
    vector.RemoveItem(2);
    EXPECT_EQ(1, vector.m_lChoice);
    // A choice read as a negative number other than -1 is no choice either.
    vector.m_lChoice = -5;
    EXPECT_EQ(-1, vector.GetChoice());
}

TEST(ObjectVector, FindingAndSelectingByClassAndDisplayName)
{
    RegisterTestClasses();
    CPSPropertiesVectorImpl vector;
    vector.AddItem(NewInner(0));
    vector.AddItem(NewNamedBool("Alpha"));
    vector.AddItem(NewInner(2));
    vector.AddItem(NewNamedBool("Beta"));
    vector.AddItem(NewNamedBool("Alpha"));

    // The second argument counts matches from zero, not positions. CTestInner stands at positions
    // 0 and 2, so match 1 is the item with x = 2 and match 2 does not exist. In the same way match
    // 1 of "Alpha" is position 4.
    EXPECT_EQ(2, XOf(vector.FindItem("CTestInner", 1, PSMatchMode::ClassName)));
    EXPECT_EQ(nullptr, vector.FindItem("CTestInner", 2, PSMatchMode::ClassName));
    EXPECT_EQ(vector.Item(4), vector.FindItem("Alpha", 1, PSMatchMode::DisplayName));
    EXPECT_EQ(nullptr, vector.FindItem("CTestInner", 0, PSMatchMode::DisplayName));  // no information face
    // A mode that is neither of the two finds nothing, and so does a null name.
    EXPECT_EQ(nullptr, vector.FindItem("CTestInner", 0, 2));
    EXPECT_EQ(nullptr, vector.FindItem(nullptr, 0, 0));

    EXPECT_EQ(S_OK, vector.SelectItem("Beta", 0, PSMatchMode::DisplayName));
    EXPECT_EQ(3, vector.GetChoice());
    // A selection that fails leaves the earlier choice in place, here position 3.
    EXPECT_EQ(E_FAIL, vector.SelectItem("Gamma", 0, PSMatchMode::DisplayName));
    EXPECT_EQ(E_POINTER, vector.SelectItem(nullptr, 0, 0));
    EXPECT_EQ(3, vector.GetChoice());

    // Class-name mode changes every match; display-name mode the first, with its result.
    EXPECT_EQ(S_OK, vector.SetVisibleByName("PROP_BOOL", false, PSMatchMode::ClassName));
    for (unsigned long i : {1u, 3u, 4u})
        EXPECT_EQ(S_FALSE, vector.Item(i)->GetCommonPropertyInfo()->IsVisible());
    EXPECT_EQ(S_OK, vector.SetVisibleByName("Alpha", true, PSMatchMode::DisplayName));
    EXPECT_EQ(S_OK, vector.Item(1)->GetCommonPropertyInfo()->IsVisible());
    EXPECT_EQ(S_FALSE, vector.Item(4)->GetCommonPropertyInfo()->IsVisible());
    EXPECT_EQ(S_OK, vector.SetChangeableByName("CTestInner", false, PSMatchMode::ClassName));  // no faces: nothing
    // S_OK does not mean that something was changed: a name nobody has gives it too.
    EXPECT_EQ(S_OK, vector.SetChangeableByName("Nobody", false, PSMatchMode::DisplayName));
    EXPECT_EQ(E_POINTER, vector.SetVisibleByName(nullptr, true, 0));
    EXPECT_EQ(S_OK, vector.SetChangeableByName("Beta", false, PSMatchMode::DisplayName));
    EXPECT_EQ(S_FALSE, vector.Item(3)->GetCommonPropertyInfo()->IsChangeable());

    // A text property answers S_FALSE to SetVisible: display-name mode hands that on.
    auto* text = new PROP_STRING;
    text->sName = "Text";
    vector.AddItem(text);
    EXPECT_EQ(S_FALSE, vector.SetVisibleByName("Text", false, PSMatchMode::DisplayName));
}

// The first listed class is unknown, so its entry is dropped and the others move up:
// v0001CTestInner becomes v0000CTestInner. The default choice is not moved along; it stays 1 and
// now points at the CT item.
TEST(ObjectVector, ReadingPassesOverUnregisteredClassesAndFillsListedNames)
{
    RegisterTestClasses();
    auto vector = Load<CPSPropertiesVectorImpl>(
        "<CPSPropertiesVectorImpl m_lChoice=\"0\" m_lDefChoice=\"1\""
        " m_vsItemsName=\"v0000CNobodyRegisteredThis;A_Zv0001CTestInner;A_Zv0002CT;A_Z\">"
        "<v0000CNobodyRegisteredThis x=\"9\"/><v0001CTestInner x=\"5\"/></CPSPropertiesVectorImpl>");
    ASSERT_EQ(2u, vector->Count());
    EXPECT_EQ(5, XOf(vector->Item(0)));
    EXPECT_EQ(0, XOf(vector->Item(1)));  // listed without element: as constructed
    EXPECT_EQ(1, vector->GetDefaultChoice());
    const std::string saved = Save(*vector);
    // The element had no name attribute, and reading sets the name to empty text over the
    // constructor's "ctor". The CT item, listed without an element, is saved as constructed.
    EXPECT_NE(std::string::npos, saved.find("<v0000CTestInner name=\"\" x=\"5\" /><v0001CT x=\"0\" />"));
    auto again = Load<CPSPropertiesVectorImpl>(saved);
    EXPECT_EQ(saved, Save(*again));
}

TEST(ObjectVector, HandEditedItemNamesAreRenumberedWithoutLosingAnItem)
{
    RegisterTestClasses();
    // Read in name order, the second item ("v0000CTestInner", position 1) is renamed to the name
    // that the third item carries until it is renamed itself.
    const struct {
        // In the first case position 1 must become v0001CTestInner while position 2 still has that
        // name and only then becomes v0002CTestInner; looking items up by name halfway would mix
        // the two. The second case has a gap in front, so 5, 6 and 7 become 0, 1 and 2. In the
        // third only the first item is renamed, from v0001CT to v0000CT.
        const char* names;
        const char* elements;
    } cases[] = {
        {"v0000CT;A_Zv0000CTestInner;A_Zv0001CTestInner;A_Z",
         "<v0000CT x=\"1\"/><v0000CTestInner x=\"2\"/><v0001CTestInner x=\"3\"/>"},
        {"v0005CTestInner;A_Zv0006CTestInner;A_Zv0007CTestInner;A_Z",
         "<v0005CTestInner x=\"1\"/><v0006CTestInner x=\"2\"/><v0007CTestInner x=\"3\"/>"},
        {"v0001CT;A_Zv0001CTestInner;A_Zv0002CT;A_Z",
         "<v0001CT x=\"1\"/><v0001CTestInner x=\"2\"/><v0002CT x=\"3\"/>"},
    };
    for (const auto& c : cases) {
        auto vector = Load<CPSPropertiesVectorImpl>(std::string("<CPSPropertiesVectorImpl m_lChoice=\"2\""
                                                                " m_lDefChoice=\"-1\" m_vsItemsName=\"") +
                                                    c.names + "\">" + c.elements + "</CPSPropertiesVectorImpl>");
        ASSERT_EQ(3u, vector->Count()) << c.names;
        const std::string saved = Save(*vector);
        auto again = Load<CPSPropertiesVectorImpl>(saved);
        ASSERT_EQ(3u, again->Count()) << saved;
        for (unsigned long i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<long>(i + 1), XOf(again->Item(i))) << saved;
        // The choice is a position, so renaming the entries leaves it at 2.
        EXPECT_EQ(2, again->GetChoice());
        EXPECT_EQ(saved, Save(*again));
        // Adding after the renumbering names the new item by its position.
        ASSERT_EQ(S_OK, vector->AddItem(NewInner(4)));
        auto added = Load<CPSPropertiesVectorImpl>(Save(*vector));
        ASSERT_EQ(4u, added->Count());
        EXPECT_EQ(4, XOf(added->Item(3)));
    }
}

TEST(ObjectVector, AVectorIsReadOnceInItsLife)
{
    RegisterTestClasses();
    CPSPropertiesVectorImpl vector;
    // Reads into an object that already exists, where Load would create a fresh one each time. A
    // second read that added its items again would give six.
    TestReader first(kThreeItems);
    ReadObject(&vector, "CPSPropertiesVectorImpl", &first);
    ASSERT_EQ(3u, vector.Count());
    TestReader second(kThreeItems);
    ReadObject(&vector, "CPSPropertiesVectorImpl", &second);
    EXPECT_EQ(3u, vector.Count());

    // After adding an item, a read adds no items either.
    CPSPropertiesVectorImpl added;
    added.AddItem(NewInner(1));
    TestReader third(kThreeItems);
    ReadObject(&added, "CPSPropertiesVectorImpl", &third);
    EXPECT_EQ(1u, added.Count());
}

TEST(ObjectVector, AssignmentAppendsCopiesAndSelfAssignmentChangesNothing)
{
    RegisterTestClasses();
    CPSPropertiesVectorImpl source;
    source.AddItem(NewInner(1));
    source.AddItem(NewShort(2));
    source.SetChoice(1);
    source.SetDefaultChoice(0);
    CPSPropertiesVectorImpl target;
    target.AddItem(NewInner(0));
    // Assignment adds to what the target holds: after item 0 come copies of 1 and 2. The choice is
    // taken over as a number, so 1 means the item with x = 2 in the source but the one with x = 1
    // here. The default choice is not taken over: the source has 0, the target keeps -1.
    target = source;
    ASSERT_EQ(3u, target.Count());
    EXPECT_EQ(0, XOf(target.Item(0)));
    EXPECT_EQ(1, XOf(target.Item(1)));
    EXPECT_EQ(2, XOf(target.Item(2)));
    EXPECT_NE(source.Item(0), target.Item(1));
    EXPECT_EQ(1, target.GetChoice());
    EXPECT_EQ(-1, target.GetDefaultChoice());

    CPSPropertiesVectorImpl& alias = target;
    // Both sides are one object. Appending its own items would double the three, and a loop up to
    // the growing count would not end.
    target = alias;
    EXPECT_EQ(3u, target.Count());

    // An item whose copy cannot be made (its class is not registered) is passed over.
    source.AddItem(new CTestNamed("CTestNotCopyable"));
    CPSPropertiesVectorImpl copies;
    // The source now has three items, of which two can be copied. Assignment reports nothing about
    // the missing one, so the count is the way to see it.
    copies = source;
    EXPECT_EQ(2u, copies.Count());
    CPSPropertiesVectorImpl constructed(copies);
    EXPECT_EQ(2u, constructed.Count());
}

// Four digits for the position allow 0000 to 9999, which makes 10000 items the limit. One more
// would need a fifth digit, so it is refused and stays with the caller, who deletes it.
TEST(ObjectVector, TenThousandItemsAtMost)
{
    RegisterTestClasses();
    CPSPropertiesVectorImpl vector;
    for (long i = 0; i < 10000; ++i)
        ASSERT_EQ(S_OK, vector.AddItem(NewShort(i)));
    auto* extra = NewShort(-1);
    EXPECT_EQ(E_FAIL, vector.AddItem(extra));
    delete extra;
    const std::string text = Save(vector);
    EXPECT_NE(std::string::npos, text.find("<v9999CT x=\"9999\" />"));
    auto loaded = Load<CPSPropertiesVectorImpl>(text);
    ASSERT_EQ(10000u, loaded->Count());
    EXPECT_EQ(9999, XOf(loaded->Item(9999)));
    EXPECT_EQ(text, Save(*loaded));
}

// SetObject copies its argument, so objects on the stack can be handed in, unlike with AddItem of
// the vectors. The type name is kept beside the copy and written as AATypeName, which tells the
// reader which class to create. The child element carries the plain class name, without a
// position.
TEST(ObjectContainer, HoldsACopyAndWritesItUnderItsClassName)
{
    RegisterTestClasses();
    CTQBPSObjectContainer container;
    EXPECT_EQ("<CTQBPSObjectContainer AATypeName=\"\" />", Save(container));
    EXPECT_EQ(nullptr, Load<CTQBPSObjectContainer>(Save(container))->GetObject());

    CTestInner inner;
    inner.m_lX = 4;
    ASSERT_EQ(S_OK, container.SetObject(&inner));
    ASSERT_NE(nullptr, container.GetObject());
    EXPECT_NE(&inner, container.GetObject());
    const char text[] =
        "<CTQBPSObjectContainer AATypeName=\"CTestInner\"><CTestInner name=\"ctor\" x=\"4\" /></CTQBPSObjectContainer>";
    EXPECT_EQ(text, Save(container));
    auto loaded = Load<CTQBPSObjectContainer>(text);
    EXPECT_EQ(4, XOf(loaded->GetObject()));
    EXPECT_EQ(text, Save(*loaded));

    // Replacing: the old object goes only once the new copy exists.
    CTestShort shortItem;
    shortItem.m_lX = 6;
    ASSERT_EQ(S_OK, container.SetObject(&shortItem));
    EXPECT_EQ(
        "<CTQBPSObjectContainer AATypeName=\"CT\"><CT x=\"6\" /></CTQBPSObjectContainer>", Save(container));
    // Three refusals with three results: no object, an object without a class name, and one whose
    // class cannot be copied. After them the container still holds the object with x = 6 and its
    // type name.
    EXPECT_EQ(E_POINTER, container.SetObject(nullptr));
    CTestNamed unnamed("");
    EXPECT_EQ(E_INVALIDARG, container.SetObject(&unnamed));
    CTestNamed notCopyable("CTestNotCopyable");
    EXPECT_EQ(E_FAIL, container.SetObject(&notCopyable));
    EXPECT_EQ(6, XOf(container.GetObject()));
    EXPECT_EQ("CT", container.GetTypeName());

    container.Clear();
    EXPECT_EQ(nullptr, container.GetObject());
    EXPECT_EQ("<CTQBPSObjectContainer AATypeName=\"\" />", Save(container));
}

TEST(ObjectContainer, ReadingUnregisteredClassesAndReadingTwice)
{
    RegisterTestClasses();
    auto unknown = Load<CTQBPSObjectContainer>(
        "<CTQBPSObjectContainer AATypeName=\"CNobodyRegisteredThis\"><CNobodyRegisteredThis x=\"1\"/>"
        "</CTQBPSObjectContainer>");
    // The type name survives an unknown class, but the content of its element does not: saving
    // writes the name without a child.
    EXPECT_EQ(nullptr, unknown->GetObject());
    EXPECT_EQ("CNobodyRegisteredThis", unknown->GetTypeName());
    unknown->Clear();  // nothing held: even the type name stays
    EXPECT_EQ("CNobodyRegisteredThis", unknown->GetTypeName());
    EXPECT_EQ("<CTQBPSObjectContainer AATypeName=\"CNobodyRegisteredThis\" />", Save(*unknown));

    const char text[] =
        "<CTQBPSObjectContainer AATypeName=\"CTestInner\"><CTestInner x=\"4\" /></CTQBPSObjectContainer>";
    // Reading twice into one container: the second text has another class and value, yet pointer,
    // type name and number stay those of the first read.
    CTQBPSObjectContainer container;
    TestReader first(text);
    ReadObject(&container, "CTQBPSObjectContainer", &first);
    CPSDOM* held = container.GetObject();
    ASSERT_NE(nullptr, held);
    TestReader second("<CTQBPSObjectContainer AATypeName=\"CT\"><CT x=\"9\" /></CTQBPSObjectContainer>");
    ReadObject(&container, "CTQBPSObjectContainer", &second);
    EXPECT_EQ(held, container.GetObject());
    EXPECT_EQ("CTestInner", container.GetTypeName());
    EXPECT_EQ(4, XOf(container.GetObject()));

    // The container's own class as type name: a container holding an empty container.
    auto self = Load<CTQBPSObjectContainer>("<CTQBPSObjectContainer AATypeName=\"CTQBPSObjectContainer\" />");
    // The text has no child element, so the type name alone is enough to create the held object.
    // The inner container starts empty, which ends the nesting.
    auto* inner = dynamic_cast<CTQBPSObjectContainer*>(self->GetObject());
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(nullptr, inner->GetObject());
}

TEST(ObjectContainer, AssignmentCopiesTheHeldObject)
{
    RegisterTestClasses();
    CTQBPSObjectContainer source;
    CTestInner inner;
    inner.m_lX = 8;
    source.SetObject(&inner);
    CTQBPSObjectContainer target;
    // The copy is separate from the source's object, so each container can delete its own.
    target = source;
    EXPECT_EQ(8, XOf(target.GetObject()));
    EXPECT_NE(source.GetObject(), target.GetObject());
    // Dropping the held object before copying it would lose it here.
    target = target;
    EXPECT_EQ(8, XOf(target.GetObject()));
    CTQBPSObjectContainer empty;
    // Assigning an empty container clears the target, whereas assigning to a vector appends.
    target = empty;
    EXPECT_EQ(nullptr, target.GetObject());
    CTQBPSObjectContainer constructed(source);
    EXPECT_EQ(8, XOf(constructed.GetObject()));
}

TEST(ObjectContainer, RegistrationOnceFromManyThreads)
{
    // Eight threads ask for the registration at about the same time, so repeated and overlapping
    // calls must do no harm. The joins come before the checks, as the result is only certain when
    // the calls have returned, and a thread still joinable at its destruction would end the
    // process.
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { CTQBPSObjectContainer::EnsureClassRegistered(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(IsClassRegistered("CTQBPSObjectContainer"));
    EXPECT_TRUE(IsClassRegistered("CPSPropertiesVectorImpl"));
}

// Nests both kinds of holder in each other. The vectors take over the objects made with new, while
// the containers store copies: ocHeld gets a copy of the inner container together with the object
// in it, and the locals stay independent.
TEST(Composition, RecordsWithVectorsAndContainersRoundTrip)
{
    RegisterTestClasses();
    CTestHolder holder;
    holder.m_lTag = 3;
    holder.vItems.AddItem(NewInner(1));
    auto* nested = new CTestHolder;
    nested->m_lTag = 4;
    nested->vItems.AddItem(NewShort(5));
    holder.vItems.AddItem(nested);
    CTQBPSObjectContainer inner;
    CTestShort held;
    held.m_lX = 6;
    inner.SetObject(&held);
    holder.ocHeld.SetObject(&inner);
    const std::string text = Save(holder);
    // Attributes come first, then the members as elements under their member names and not their
    // class names. Positions start again at v0000 in the nested holder's vector, so entry names
    // are unique only within one vector.
    EXPECT_EQ(
        "<CTestHolder m_lTag=\"3\"><ocHeld AATypeName=\"CTQBPSObjectContainer\">"
        "<CTQBPSObjectContainer AATypeName=\"CT\"><CT x=\"6\" /></CTQBPSObjectContainer></ocHeld>"
        "<vItems m_lChoice=\"-1\" m_lDefChoice=\"-1\" m_vsItemsName=\"v0000CTestInner;A_Zv0001CTestHolder;A_Z\">"
        "<v0000CTestInner name=\"ctor\" x=\"1\" />"
        "<v0001CTestHolder m_lTag=\"4\"><ocHeld AATypeName=\"\" />"
        "<vItems m_lChoice=\"-1\" m_lDefChoice=\"-1\" m_vsItemsName=\"v0000CT;A_Z\"><v0000CT x=\"5\" /></vItems>"
        "</v0001CTestHolder></vItems></CTestHolder>",
        text);
    auto loaded = Load<CTestHolder>(text);
    EXPECT_EQ(text, Save(*loaded));
    // The clone belongs to the caller. Comparing its text with that of the original checks the
    // copy at each level of nesting in one step.
    CPSDOM* copy = nullptr;
    ASSERT_EQ(S_OK, CloneObject(&copy, &holder));
    std::unique_ptr<CPSDOM> owned(copy);
    EXPECT_EQ(text, Save(*copy));
}
