// Documents written by somebody else: reserved and malformed item names, type names that are
// keys of the container's own map, self-nesting, huge counts, and random damage.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "TestClasses.h"
#include "base/PSDOMXML.h"
#include "base/PSProperties.h"

namespace {

// The result code together with the object it belongs to. The object may be null, so tests check
// hr before they use it.
struct Loaded {
    HRESULT hr;
    std::unique_ptr<CPSDOM> object;
};

// The raw pointer goes into a unique_ptr at once, so a test that stops at a failed ASSERT still
// frees the object.
Loaded LoadText(const std::string& text)
{
    CPSDOM* object = nullptr;
    const HRESULT hr = LoadObjectFromXmlTextSafe(&object, text, nullptr);
    return {hr, std::unique_ptr<CPSDOM>(object)};
}

// The result of saving is dropped here. A failure shows only through the text, which the callers
// search or compare.
std::string Save(const CPSDOM& object)
{
    std::string text;
    SaveObjectToXmlText(text, &object);
    return text;
}

// Building a property map also registers the class by name, so one temporary of each class is
// enough. Without this call the loader could not create the classes that the documents name, and
// the tests would depend on which ran first.
void RegisterTestClasses()
{
    CTestInner().GetPropertyMap();
    CTestShort().GetPropertyMap();
    CTestHolder().GetPropertyMap();
    CTestAllTypes().GetPropertyMap();
    PROP_BOOL().GetPropertyMap();
    CTQBPSObjectContainer::EnsureClassRegistered();
    CPSPropertiesVectorImpl();
}

// The arguments are pasted in without escaping, so a test decides the exact characters of the
// document. The choice defaults to -1, which means no choice.
std::string Vector(const std::string& names, const std::string& children, const char* choice = "-1")
{
    return std::string("<CPSPropertiesVectorImpl m_lChoice=\"") + choice + "\" m_lDefChoice=\"-1\" m_vsItemsName=\"" +
           names + "\">" + children + "</CPSPropertiesVectorImpl>";
}

// Also pasted without escaping. The type name says which child element the container should take
// as its object.
std::string Container(const std::string& typeName, const std::string& children)
{
    return "<CTQBPSObjectContainer AATypeName=\"" + typeName + "\">" + children + "</CTQBPSObjectContainer>";
}

}  // namespace

// An item name must be 'v', four digits and a registered class name. Anything else in the list is
// skipped without failing the load, and it must not disturb the vector's own attributes.
TEST(HostileDocuments, ReservedAndMalformedItemNamesCreateNoEntries)
{
    RegisterTestClasses();
    // A class registered under a reserved key of the vector, to make the names "real".
    RegisterClassCreator("st", &CTestInner::CreateInstance);
    RegisterClassCreator("m_lChoice", &CTestInner::CreateInstance);
    // Registered so that the empty vector expected at the end comes from the length of the name.
    // One character too long at 75 means that 74 is the limit.
    RegisterClassCreator(std::string(75, 'L'), &CTestInner::CreateInstance);
    // The first six are attribute names or other keys, and the next ones break the form: no class
    // name, two digits, letters or a sign for digits, a wrong first letter. Then come right forms
    // with an unknown or a reserved class, and misplaced blanks. The null ends the loop.
    const char* names[] = {
        "st", "m_lChoice", "m_lDefChoice", "m_vsItemsName", "AATypeName", "AB",
        "v", "v000", "v0000", "v12CTestInner", "vabcdCTestInner", "v-001CTestInner", "x0000CTestInner",
        "V0000CTestInner", "v0000CNobodyRegisteredThis", "v0000st", "v0000m_lChoice",
        "v 000CTestInner", "v0000CTestInner ", nullptr};
    for (const char** name = names; *name; ++name) {
        // The element <x> matches none of the names, so an item that appears was created from the
        // name list alone.
        const std::string text = Vector(std::string(*name) + ";A_Z", std::string("<") + "x" + " a=\"1\"/>", "0");
        Loaded loaded = LoadText(text);
        ASSERT_EQ(S_OK, loaded.hr) << *name;
        auto* vector = dynamic_cast<CPSPropertiesVectorImpl*>(loaded.object.get());
        ASSERT_NE(nullptr, vector);
        // These two do have the right form: "v0000st" splits into 'v', "0000" and "st", and "st"
        // was registered above. One item is therefore correct for them.
        const bool registeredForm = std::string(*name) == "v0000st" || std::string(*name) == "v0000m_lChoice";
        EXPECT_EQ(registeredForm ? 1u : 0u, vector->Count()) << *name;
        // The choice of "0" must arrive in the member even when the list contains "m_lChoice"
        // itself.
        EXPECT_EQ(0, vector->m_lChoice) << *name;
        // The map keeps its own entries: writing still gives the three attributes.
        const std::string saved = Save(*vector);
        EXPECT_NE(std::string::npos, saved.find("m_lDefChoice=\"-1\"")) << saved;
    }
    // A name of the right form but with a class name one character too long.
    Loaded tooLong = LoadText(Vector("v0000" + std::string(75, 'L') + ";A_Z", ""));
    ASSERT_EQ(S_OK, tooLong.hr);
    EXPECT_EQ(0u, static_cast<CPSPropertiesVectorImpl*>(tooLong.object.get())->Count());
}

// A name listed twice gives one item, and the first element with that name supplies its values.
TEST(HostileDocuments, DuplicateAndUnlistedItems)
{
    RegisterTestClasses();
    // Entries follow each other directly, each closed by ";A_Z". Three are listed, two of them
    // equal, so two items remain. The element with x=2 comes too late and v0001CT is not listed,
    // so 2 and 7 are both dropped.
    Loaded loaded = LoadText(Vector("v0000CTestInner;A_Zv0000CTestInner;A_Zv0003CT;A_Z",
                                    "<v0000CTestInner x=\"1\"/><v0000CTestInner x=\"2\"/><v0001CT x=\"7\"/>"
                                    "<v0003CT x=\"3\"/>"));
    ASSERT_EQ(S_OK, loaded.hr);
    auto* vector = static_cast<CPSPropertiesVectorImpl*>(loaded.object.get());
    ASSERT_EQ(2u, vector->Count());
    EXPECT_EQ(1, static_cast<CTestInner*>(vector->Item(0))->m_lX);
    // Items are indexed by place and not by their number: v0003CT is item 1.
    EXPECT_EQ(3, static_cast<CTestShort*>(vector->Item(1))->m_lX);
    const std::string saved = Save(*vector);
    // Saving the cleaned-up vector must give a document that loads and saves to the same text.
    Loaded again = LoadText(saved);
    ASSERT_EQ(S_OK, again.hr);
    EXPECT_EQ(saved, Save(*again.object));
}

// The container keeps its object in the same map as its own keys, so a type name equal to such a
// key must not replace the entry. It loads as an empty container.
TEST(HostileDocuments, ContainerTypeNamesThatAreItsOwnKeys)
{
    RegisterTestClasses();
    // With creators under both keys a lookup by name would succeed, so the null object must come
    // from the check for reserved names.
    RegisterClassCreator("AB", &CTestInner::CreateInstance);
    RegisterClassCreator("AATypeName", &CTestInner::CreateInstance);
    // Besides the two keys: an empty name, an unregistered one, one in the wrong case, and a real
    // class name with a leading blank.
    const char* typeNames[] = {"AB", "AATypeName", "", "CNobodyRegisteredThis", "ab", " CTestInner"};
    for (const char* typeName : typeNames) {
        Loaded loaded = LoadText(Container(typeName, std::string("<AB x=\"1\"/><AATypeName x=\"2\"/>")));
        ASSERT_EQ(S_OK, loaded.hr) << typeName;
        auto* container = static_cast<CTQBPSObjectContainer*>(loaded.object.get());
        EXPECT_EQ(nullptr, container->GetObject()) << typeName;
        const std::string saved = Save(*container);
        // The type name is still written as an attribute of the root, which shows that the map
        // entry survived.
        EXPECT_EQ(0u, saved.find("<CTQBPSObjectContainer AATypeName=")) << saved;
        EXPECT_EQ(std::string::npos, saved.find("<AB")) << saved;
    }
    // A real class name still works next to them.
    Loaded good = LoadText(Container("CTestInner", "<AB/><CTestInner x=\"3\"/>"));
    ASSERT_EQ(S_OK, good.hr);
    EXPECT_EQ(3, static_cast<CTestInner*>(static_cast<CTQBPSObjectContainer*>(good.object.get())->GetObject())->m_lX);
}

// Containers and vectors can hold their own kind, so depth is limited by the reader alone. Exactly
// kPSMaxDocumentDepth levels load and one more fails the whole document.
TEST(HostileDocuments, SelfNestedContainersAndVectorsStopAtTheDepthLimit)
{
    RegisterTestClasses();
    auto nestedContainers = [](int depth) {
        std::string open;
        std::string close;
        for (int i = 0; i < depth; ++i) {
            open += "<CTQBPSObjectContainer AATypeName=\"CTQBPSObjectContainer\">";
            close += "</CTQBPSObjectContainer>";
        }
        return open + close;
    };
    Loaded legal = LoadText(nestedContainers(kPSMaxDocumentDepth));
    ASSERT_EQ(S_OK, legal.hr);
    int depth = 0;
    // The cast holds because each level names the container class as its type; the walk ends at
    // the container that holds nothing.
    for (CPSDOM* node = legal.object.get(); node; node = static_cast<CTQBPSObjectContainer*>(node)->GetObject())
        ++depth;
    EXPECT_EQ(kPSMaxDocumentDepth + 1, depth);  // the innermost element holds one more, empty container
    EXPECT_EQ(E_FAIL, LoadText(nestedContainers(kPSMaxDocumentDepth + 1)).hr);
    // Far beyond the limit, the refusal must come before nested calls use up the stack.
    EXPECT_EQ(E_FAIL, LoadText(nestedContainers(50000)).hr);

    std::string open;
    std::string close;
    for (int i = 0; i < 20000; ++i) {
        // Every level lists the child that follows it, so the names are valid and depth is the one
        // reason left to refuse.
        open += "<v0000CPSPropertiesVectorImpl m_vsItemsName=\"v0000CPSPropertiesVectorImpl;A_Z\">";
        close += "</v0000CPSPropertiesVectorImpl>";
    }
    EXPECT_EQ(E_FAIL, LoadText(Vector("v0000CPSPropertiesVectorImpl;A_Z", open + close)).hr);
}

TEST(HostileDocuments, HugeCountsAreBoundedByTheText)
{
    RegisterTestClasses();
    // Fifty thousand listed names of a registered class, no elements: at most 10000 items.
    std::string names;
    // The first 10000 rounds list v0000CT to v9999CT, and the later ones repeat them. From round
    // 10000 on, new names are mixed in, starting with v2000CTestInner. These are no duplicates, so
    // a count that stays at 10000 proves the cap.
    for (int i = 0; i < 50000; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "v%04dCT;A_Z", i % 10000);
        names += name;
        if (i >= 10000)
            names += std::string("v") + std::to_string(1000 + i % 9000) + "CTestInner;A_Z";
    }
    Loaded loaded = LoadText(Vector(names, ""));
    ASSERT_EQ(S_OK, loaded.hr);
    EXPECT_EQ(10000u, static_cast<CPSPropertiesVectorImpl*>(loaded.object.get())->Count());

    // A byte count of 99,999,999 in a short text allocates nothing and reads as empty.
    Loaded buffer = LoadText("<CTestAllTypes bbData=\"99999999Z9MO\" lValue=\"4\"/>");
    ASSERT_EQ(S_OK, buffer.hr);
    auto* all = static_cast<CTestAllTypes*>(buffer.object.get());
    // The buffer stays null while the attribute after it is still read: one bad value doesn't fail
    // the element.
    EXPECT_EQ(nullptr, all->m_bbData.GetData());
    EXPECT_EQ(4, all->m_lValue);
    // Numbers beyond their range are clamped, choices beyond the count are no choice.
    Loaded choice = LoadText(Vector("", "", "99999999999999999999"));
    ASSERT_EQ(S_OK, choice.hr);
    // The vector has no items, so whatever number the text was clamped to lies beyond the count
    // and reads as no choice.
    EXPECT_EQ(-1, static_cast<CPSPropertiesVectorImpl*>(choice.object.get())->GetChoice());
}

// Damages a valid document 3000 times and loads each result. A refused load is fine; a load that
// succeeds must give an object whose saved text is stable.
TEST(HostileDocuments, RandomDamageNeverBreaksLoading)
{
    RegisterTestClasses();
    CTestHolder holder;
    holder.m_lTag = 1;
    auto* inner = new CTestInner;
    // Characters that need escaping, a holder inside a holder, binary data and a string list put
    // many kinds of syntax in reach of the edits.
    inner->m_sName = "a&b<c>";
    holder.vItems.AddItem(inner);
    auto* nested = new CTestHolder;
    nested->vItems.AddItem(new CTestShort);
    holder.vItems.AddItem(nested);
    CTestAllTypes all;
    all.m_bbData.Assign("0123456789", 10);
    all.m_vsNames.AddItem("x");
    holder.ocHeld.SetObject(&all);
    const std::string original = Save(holder);
    ASSERT_FALSE(original.empty());

    // The fixed seed gives the same numbers on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    const char alphabet[] = "<>/=\"' v0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_;!-?[]&#x";
    int loadedCount = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            // The modulo needs a text that isn't empty, which the check at the end of the loop
            // ensures for the next edit.
            const size_t at = random() % text.size();
            switch (random() % 4) {
            case 0:
                // The - 1 keeps the terminating zero of the alphabet out of the choice.
                text[at] = alphabet[random() % (sizeof(alphabet) - 1)];
                break;
            case 1:
                text.erase(at, 1 + random() % 12);
                break;
            case 2:
                text.insert(at, text.substr(random() % text.size(), 1 + random() % 40));
                break;
            default:
                text.resize(at);
                break;
            }
            // Erasing from position 0 or cutting to length 0 can leave nothing.
            if (text.empty())
                text = "<";
        }
        Loaded loaded = LoadText(text);
        if (SUCCEEDED(loaded.hr)) {
            ++loadedCount;
            std::string saved;
            const HRESULT hr = SaveObjectToXmlText(saved, loaded.object.get());
            // An object may load and still be refused by the writer; such a round ends here
            // without a check.
            if (SUCCEEDED(hr)) {
                // Whatever was read writes a document that reads back to itself.
                Loaded again = LoadText(saved);
                ASSERT_EQ(S_OK, again.hr) << saved;
                ASSERT_EQ(saved, Save(*again.object));
            }
        }
    }
    // Without this floor the test would also pass if every damaged text were refused and nothing
    // were compared.
    EXPECT_GT(loadedCount, 100);
}
