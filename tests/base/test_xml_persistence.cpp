// Documents: exact XML of the test classes, the loaders' failure codes, nesting limits, the
// registry and deep copies.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "TestClasses.h"
#include "base/PSDOMXML.h"

namespace {

// Uses EXPECT instead of ASSERT because gtest's ASSERT macros return without a value and so
// compile only in void functions. A failed save is recorded and the text is still returned for the
// caller's comparison.
std::string Save(const CPSDOM& object)
{
    std::string text;
    EXPECT_EQ(S_OK, SaveObjectToXmlText(text, &object));
    return text;
}

// Loads a document and returns it as T. A null result has already been recorded as a failure,
// either of the load or of the cast.
template <class T = CPSDOM>
std::unique_ptr<T> Load(const std::string& text, const char* expected = nullptr)
{
    CPSDOM* object = nullptr;
    EXPECT_EQ(S_OK, LoadObjectFromXmlText(&object, text, expected)) << text;
    std::unique_ptr<CPSDOM> owned(object);
    T* typed = dynamic_cast<T*>(object);
    EXPECT_NE(nullptr, typed) << text;
    // Ownership moves from the base pointer to the typed one; without the release both would
    // delete the object.
    owned.release();
    return std::unique_ptr<T>(typed);
}

// Returns the code of a load and checks the rule behind it: an object comes out exactly when the
// load succeeds. The bogus start pointer makes a loader that leaves the output alone on failure
// show up.
HRESULT LoadResult(const std::string& text, const char* expected = nullptr)
{
    CPSDOM* object = reinterpret_cast<CPSDOM*>(1);
    const HRESULT hr = LoadObjectFromXmlText(&object, text, expected);
    std::unique_ptr<CPSDOM> owned(object);
    EXPECT_EQ(SUCCEEDED(hr), object != nullptr) << text;
    return hr;
}

// Fills every persisted member with a value that strains its text form: the largest long, a mask
// with all bits set, the smallest 64-bit integer, both kinds of quote in one string, a character
// outside the basic plane and an empty item in the middle of a list.
CTestAllTypes FilledAllTypes()
{
    CTestAllTypes all;
    all.m_bFlag = true;
    all.m_iCount = -42;
    all.m_lValue = 2147483647;
    all.m_dwMask = 4294967295UL;
    all.m_llBig = std::numeric_limits<__int64>::min();
    all.m_dRatio = 123.25;
    all.m_guidId = {0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
    all.m_sName = "a<b>&\"c'";
    all.m_wsTitle = L"Gr\u00fc\u00dfe \U0001F600";
    all.m_vlList = {1, -2, 3};
    all.m_vllList = {5000000000LL};
    // Clearing first makes the three items the whole list, whatever the constructor put there.
    all.m_vsNames.Clear();
    all.m_vsNames.AddItem("a");
    all.m_vsNames.AddItem("");
    all.m_vsNames.AddItem("b");
    all.m_bbData.Assign("abc", 3);
    all.m_inner.m_lX = 5;
    all.m_inner.m_sName = "in";
    all.m_tail.m_lX = 0;
    all.m_tail.m_sName = "";
    return all;
}

// The expected text of FilledAllTypes. Names are in byte order, so bFlag comes before bbData
// because capitals sort first. Attributes precede child elements. Each string item is followed by
// the separator ;A_Z, so "a", "" and "b" give a;A_Z;A_Zb;A_Z. The title literal is split before
// its "e", which the hex escape would otherwise take as another digit.
const char kAllTypesText[] =
    "<CTestAllTypes bFlag=\"true\" bbData=\"00000003Z9MO\" dRatio=\"123.25\" dwMask=\"-1\""
    " guidId=\"{01234567-89AB-CDEF-0123-456789ABCDEF}\" iCount=\"-42\" lValue=\"2147483647\""
    " llBig=\"-9223372036854775808\" sName='a&lt;b&gt;&amp;&quot;c&apos;' vlList=\"1;-2;3;\""
    " vllList=\"5000000000;\" vsNames=\"a;A_Z;A_Zb;A_Z\" wsTitle=\"Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80\">"
    "<Inner name=\"in\" x=\"5\" /><_tail name=\"\" x=\"0\" /></CTestAllTypes>";

// Compares the persisted members only. m_lNotPersisted is left out because a loaded or cloned
// object keeps its constructor value there.
void ExpectSameMembers(const CTestAllTypes& a, const CTestAllTypes& b)
{
    EXPECT_EQ(a.m_bFlag, b.m_bFlag);
    EXPECT_EQ(a.m_iCount, b.m_iCount);
    EXPECT_EQ(a.m_lValue, b.m_lValue);
    EXPECT_EQ(a.m_dwMask, b.m_dwMask);
    EXPECT_EQ(a.m_llBig, b.m_llBig);
    // Exact comparison works because 123.25 has an exact binary form and its decimal text is
    // complete.
    EXPECT_EQ(a.m_dRatio, b.m_dRatio);
    EXPECT_TRUE(IsEqualGUID(a.m_guidId, b.m_guidId));
    EXPECT_EQ(a.m_sName, b.m_sName);
    EXPECT_EQ(a.m_wsTitle, b.m_wsTitle);
    EXPECT_EQ(a.m_vlList, b.m_vlList);
    EXPECT_EQ(a.m_vllList, b.m_vllList);
    EXPECT_EQ(a.m_vsNames, b.m_vsNames);
    EXPECT_EQ(a.m_bbData, b.m_bbData);
    EXPECT_EQ(a.m_inner.m_lX, b.m_inner.m_lX);
    EXPECT_EQ(a.m_inner.m_sName, b.m_inner.m_sName);
    EXPECT_EQ(a.m_tail.m_lX, b.m_tail.m_lX);
    EXPECT_EQ(a.m_tail.m_sName, b.m_tail.m_sName);
}

// An object with a map of its own whose descriptor under "m" adds two entries while the read walk
// runs: "z" (after it, so visited in the same walk) and "a" (before it, so not).
class CTestGrowing : public CPSDOM {
public:
    // Only "m" exists at the start; the other two entries appear when Adder::Read runs.
    CTestGrowing()
    {
        m_map.SetDescriptor("m", std::make_unique<Adder>());
    }
    std::string GetObjectClassName() const override { return "CTestGrowing"; }
    CPSPropertyMap& GetPropertyMap() override { return m_map; }
    const CPSPropertyMap& GetPropertyMap() const override { return m_map; }

    std::vector<std::string> m_visited;
    // Held per object rather than shared by the class, so entries added during one object's walk
    // do not appear in another object.
    CPSPropertyMap m_map;

private:
    class Recorder : public CPSBaseProperty {
    public:
        HRESULT Write(const CPSDOM*, const std::string&, CPSDOMWriter*) const override { return S_OK; }
        HRESULT Read(CPSDOM* owner, const std::string& name, CPSDOMReader*) const override
        {
            // The cast holds because these descriptors are only ever put into the map of a
            // CTestGrowing.
            static_cast<CTestGrowing*>(owner)->m_visited.push_back(name);
            return S_OK;
        }
    };
    class Adder : public Recorder {
    public:
        HRESULT Read(CPSDOM* owner, const std::string& name, CPSDOMReader* reader) const override
        {
            auto* growing = static_cast<CTestGrowing*>(owner);
            // Inserts into the map while ReadObject is walking it, so the walk must tolerate
            // insertion at any step.
            growing->m_map.AddDescriptorIfAbsent("z", std::make_unique<Recorder>());
            growing->m_map.AddDescriptorIfAbsent("a", std::make_unique<Recorder>());
            return Recorder::Read(owner, name, reader);
        }
    };
};

// CreateFirst and CreateSecond differ only in the value they leave in m_lX, which tells a test
// which creator the registry called.
CPSDOM* CreateFirst()
{
    auto* object = new CTestShort;
    object->m_lX = 1;
    return object;
}
CPSDOM* CreateSecond()
{
    auto* object = new CTestShort;
    object->m_lX = 2;
    return object;
}

// Builds a document with exactly depth open elements, the root included. A depth of 3 gives the
// root around <a><a></a></a>, and a depth of 1 gives the root alone.
std::string Nested(int depth)
{
    std::string text = "<CTestInner x=\"3\">";
    for (int i = 0; i < depth - 1; ++i)
        text += "<a>";
    for (int i = 0; i < depth - 1; ++i)
        text += "</a>";
    return text + "</CTestInner>";
}

// Carries the input to the thread and the result back. The text is borrowed, so it must outlive
// the thread, and result may be read only after the thread has ended.
struct SmallStackJob {
    const std::string* text;
    HRESULT result;
};

// Makes no gtest checks itself; the code goes back through the job and the test judges it after
// the wait. Deleting a null object after a failed load does nothing.
DWORD WINAPI LoadOnSmallStack(void* parameter)
{
    auto* job = static_cast<SmallStackJob*>(parameter);
    CPSDOM* object = nullptr;
    job->result = LoadObjectFromXmlText(&object, *job->text, nullptr);
    delete object;
    return 0;
}

}  // namespace

TEST(XmlDocument, EveryMemberTypeHasItsExactText)
{
    const CTestAllTypes all = FilledAllTypes();
    const std::string text = Save(all);
    EXPECT_EQ(kAllTypesText, text);
    auto loaded = Load<CTestAllTypes>(text, "CTestAllTypes");
    ExpectSameMembers(all, *loaded);
    // Saving the loaded object again must give the same bytes, which also covers differences that
    // the member comparison would not see.
    EXPECT_EQ(text, Save(*loaded));
}

TEST(XmlDocument, TextsWithMarkupAndControlCharactersReadBackUnchanged)
{
    // XML parsers turn raw tabs and line breaks in attribute values into spaces, so these must be
    // written in escaped form to survive. Text that looks like a reference or a CDATA section must
    // come back literally, and the fourth string holds control characters and bytes that are not
    // valid UTF-8.
    const std::string texts[] = {" a\tb\nc\r\n ", "&#x41;&amp;<![CDATA[x]]>", "'\"'", std::string("\x01\x1f\x7f\xff\xe9", 5),
                                 "  ", "-->", "]]>"};
    for (const std::string& value : texts) {
        CTestInner inner;
        inner.m_sName = value;
        const std::string text = Save(inner);
        EXPECT_EQ(std::string::npos, text.find('\n'));  // one line
        EXPECT_EQ(value, Load<CTestInner>(text)->m_sName) << text;
    }
}

TEST(XmlDocument, EmptyClassesAndDefaultObjectsPrintCompactly)
{
    EXPECT_EQ("<CTestEmpty />", Save(CTestEmpty()));
    // These are the constructor's values; name is printed before x because entries are ordered by
    // name.
    EXPECT_EQ("<CTestInner name=\"ctor\" x=\"7\" />", Save(CTestInner()));
    // A name registered twice: one entry, the second descriptor.
    CTestTwice twice;
    EXPECT_EQ("<CTestTwice value=\"2\" />", Save(twice));
    EXPECT_EQ(1u, twice.GetPropertyMap().Size());
}

// A read overwrites each registered attribute member even if the document lacks it, so constructor
// values do not survive there. A child member is touched only if its element exists.
TEST(XmlDocument, ReadingSetsAbsentAttributesToEmptyValuesAndKeepsAbsentChildren)
{
    auto loaded = Load<CTestAllTypes>("<CTestAllTypes />");
    EXPECT_FALSE(loaded->m_bFlag);
    EXPECT_EQ(0, loaded->m_iCount);
    EXPECT_EQ(0, loaded->m_lValue);
    EXPECT_EQ(0u, loaded->m_dwMask);
    EXPECT_EQ(0, loaded->m_llBig);
    EXPECT_EQ(0.0, loaded->m_dRatio);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, loaded->m_guidId));
    EXPECT_EQ("", loaded->m_sName);
    EXPECT_EQ(L"", loaded->m_wsTitle);
    EXPECT_TRUE(loaded->m_vlList.empty());
    EXPECT_TRUE(loaded->m_vllList.empty());
    EXPECT_EQ(0u, loaded->m_vsNames.GetCount());
    EXPECT_EQ(nullptr, loaded->m_bbData.GetData());
    // Child elements that are absent leave the member objects at their constructor values.
    EXPECT_EQ(7, loaded->m_inner.m_lX);
    EXPECT_EQ("ctor", loaded->m_inner.m_sName);
    // This member has no entry in the map, so the read never reaches it.
    EXPECT_EQ(77, loaded->m_lNotPersisted);
}

TEST(XmlDocument, ReadingIgnoresOrderUnknownNamesTextAndLaterDuplicates)
{
    auto loaded = Load<CTestAllTypes>(
        "<?xml version=\"1.0\"?><!-- a comment --><CTestAllTypes unknown=\"1\" lValue=\"5\" iCount=\"6\">"
        "text<!-- inside --><_tail x=\"2\"/><Unknown x=\"1\"/><Inner x=\"3\"><deeper/></Inner><Inner x=\"4\"/>"
        "</CTestAllTypes>");
    EXPECT_EQ(5, loaded->m_lValue);
    EXPECT_EQ(6, loaded->m_iCount);
    EXPECT_EQ(3, loaded->m_inner.m_lX);  // the first of two elements of one name
    EXPECT_EQ(2, loaded->m_tail.m_lX);

    // The same with many children, where lookups go through an index.
    std::string many = "<CTestAllTypes>";
    // The fillers put the wanted elements behind a hundred others; the first Inner must still win
    // over the second.
    for (int i = 0; i < 100; ++i)
        many += "<filler" + std::to_string(i) + "/>";
    many += "<_tail x=\"8\"/><Inner x=\"9\"/><Inner x=\"10\"/></CTestAllTypes>";
    loaded = Load<CTestAllTypes>(many);
    EXPECT_EQ(9, loaded->m_inner.m_lX);
    EXPECT_EQ(8, loaded->m_tail.m_lX);
}

TEST(XmlDocument, TheRootIsNeverReadAgainAsItsOwnChild)
{
    // CTestInner has no member named CTestInner: the child of that name is ignored.
    auto inner = Load<CTestInner>("<CTestInner x=\"1\"><CTestInner x=\"2\"/></CTestInner>");
    EXPECT_EQ(1, inner->m_lX);
    // The root has no name attribute, so the constructor's "ctor" was replaced by empty text. The
    // inner element did not supply anything.
    EXPECT_EQ("", inner->m_sName);
}

// Three codes are told apart: empty text gives E_INVALIDARG, a document without any element gives
// E_POINTER, and other bad input gives E_FAIL. Four spaces pass the length check and fail only
// because they hold no document.
TEST(XmlDocument, LoadFailuresHaveTheirCodes)
{
    const struct {
        const char* text;
        const char* expected;
        HRESULT result;
    } cases[] = {
        {"", nullptr, E_INVALIDARG},
        {"<a>", nullptr, E_FAIL},                              // under four characters
        {"<a/", nullptr, E_FAIL},
        {"    ", nullptr, E_FAIL},                             // no document
        {"<CTestInner x='1'", nullptr, E_FAIL},                // malformed
        {"<CTestInner></CTestOuter>", nullptr, E_FAIL},
        {"<!-- only a comment -->", nullptr, E_POINTER},       // no element
        {"<CNobodyRegisteredThis />", nullptr, E_FAIL},
        {"<CTestInner x=\"1\" />", "ctestinner", E_FAIL},      // expected class differs in case only
        {"<CTestInner x=\"1\" />", "CTestAllTypes", E_FAIL},
        {"<CTestInner x=\"1\" />", "CTestInner", S_OK},
        {"<CTestInner x=\"1\" />", nullptr, S_OK},
        {"\xef\xbb\xbf<CTestInner x=\"1\" />", nullptr, S_OK},  // a byte-order mark in the text
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, LoadResult(c.text, c.expected)) << "text \"" << c.text << "\"";
    EXPECT_EQ(E_POINTER, LoadObjectFromXmlText(nullptr, "<CTestInner />", nullptr));

    // The safe loader turns every load without object into E_FAIL.
    for (const auto& c : cases) {
        CPSDOM* object = nullptr;
        const HRESULT hr = LoadObjectFromXmlTextSafe(&object, c.text, c.expected);
        std::unique_ptr<CPSDOM> owned(object);
        // E_INVALIDARG and E_POINTER from the table are both expected as E_FAIL here.
        EXPECT_EQ(c.result == S_OK ? S_OK : E_FAIL, hr) << "text \"" << c.text << "\"";
    }
}

TEST(XmlDocument, SavingNeedsAnObjectAndATextForEveryValue)
{
    // The old content shows that a refused save empties the text instead of leaving stale data
    // that could pass for a document.
    std::string text = "previous";
    EXPECT_EQ(E_POINTER, SaveObjectToXmlText(text, nullptr));
    EXPECT_EQ("", text);

    // A string list whose item holds the separator, and a buffer beyond the eight-digit count,
    // refuse the document instead of writing one that reads back differently.
    CTestAllTypes withSeparator;
    // Written out, this item would read as x;A_Zy;A_Z and come back as the two items "x" and "y".
    withSeparator.m_vsNames.AddItem("x;A_Zy");
    text = "previous";
    EXPECT_EQ(E_INVALIDARG, SaveObjectToXmlText(text, &withSeparator));
    EXPECT_EQ("", text);
    CPSDOM* copy = reinterpret_cast<CPSDOM*>(1);
    // The clone goes through the same text, so it fails with the same code and clears its output
    // pointer.
    EXPECT_EQ(E_INVALIDARG, CloneObject(&copy, &withSeparator));
    EXPECT_EQ(nullptr, copy);

    CTestAllTypes tooBig;
    // 100000000 has nine digits, one byte more than the largest count of 99999999 that fits into
    // eight.
    ASSERT_EQ(S_OK, tooBig.m_bbData.Allocate(100000000));
    EXPECT_EQ(E_INVALIDARG, SaveObjectToXmlText(text, &tooBig));
    EXPECT_EQ("", text);
}

TEST(XmlDocument, NestingBeyondTheLimitIsRefusedBeforeParsing)
{
    // The limit itself is still allowed; the first refused depth is one above it.
    EXPECT_EQ(S_OK, LoadResult(Nested(kPSMaxDocumentDepth)));
    EXPECT_EQ(E_FAIL, LoadResult(Nested(kPSMaxDocumentDepth + 1)));
    // Far beyond what the parser's recursion could survive.
    std::string deep = "<CTestInner>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    EXPECT_EQ(E_FAIL, LoadResult(deep));
    deep = "<CTestInner>";
    // The quoted "/>" does not close the element. A count that took it for a self-closing tag
    // would see no nesting here and let the document through to the parser.
    for (int i = 0; i < 200000; ++i)
        deep += "<a x='/>'>";
    EXPECT_EQ(E_FAIL, LoadResult(deep));
}

// The measure is the largest number of elements open at once. A self-closing element adds nothing,
// so <a/> gives 0 and <a></a> gives 1. Missing end tags do not matter: <a><b><c> still gives 3, as
// the text is measured before it is known to be well formed.
TEST(XmlDocument, NestingIsCountedAsTheParserRecurses)
{
    const struct {
        const char* text;
        int depth;
    } cases[] = {
        {"<a/>", 0},
        {"<a></a>", 1},
        {"<a><b/><c></c></a>", 2},
        {"<a><b><c/></b></a>", 2},
        {"<a x='/>'><b x=\"</a>\"></b></a>", 2},  // quoted values hide nothing
        {"<a><!-- </a></a> --><b></b></a>", 2},     // neither do comments
        {"<a><![CDATA[</a></a>]]><b></b></a>", 2},
        {"<?xml version='1.0'?><!DOCTYPE a><a><b></b></a>", 2},
        {"<a>< b></a>", 1},                          // not an element start
        {"<a><_b><\xc3\xa4></\xc3\xa4></_b></a>", 3},
        {"<a><b><c>", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.depth, MeasureXmlNesting(c.text, strlen(c.text), 100)) << c.text;
    // With a limit of 2 the result is 3 although five elements are open: counting stops at the
    // first depth above the limit, which is all a caller needs to refuse the text.
    EXPECT_EQ(3, MeasureXmlNesting("<a><b><c><d><e>", 15, 2));
}

TEST(XmlDocument, ALoadAtTheDepthLimitFitsASmallThreadStack)
{
    const std::string text = Nested(kPSMaxDocumentDepth);
    // E_UNEXPECTED stays in place if the thread never stores a result, so that case cannot pass as
    // S_OK.
    SmallStackJob job = {&text, E_UNEXPECTED};
    // The flag makes 256 KB the reserved stack size. Without it the number would only set the
    // committed part, and the thread could grow to the executable's default reserve.
    HANDLE thread = CreateThread(nullptr, 256 * 1024, &LoadOnSmallStack, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 60000));
    CloseHandle(thread);
    EXPECT_EQ(S_OK, job.result);
}

TEST(ClassRegistry, FirstRegistrationWinsAndNamesMatchExactly)
{
    RegisterClassCreator("CTestRegisteredTwice", &CreateFirst);
    RegisterClassCreator("CTestRegisteredTwice", &CreateSecond);
    std::unique_ptr<CPSDOM> object(CreateObjectByClassName("CTestRegisteredTwice"));
    ASSERT_NE(nullptr, object);
    // The value 1 comes from CreateFirst, so the second registration was ignored. Property maps do
    // the opposite, where a later descriptor replaces the earlier one.
    EXPECT_EQ(1, static_cast<CTestShort*>(object.get())->m_lX);

    Save(CTestInner());  // builds the map, so registers the class
    for (const char* name : {"CNobodyRegisteredThis", "", "ctestinner", "CTESTINNER", "CTestInner "})
        EXPECT_EQ(nullptr, CreateObjectByClassName(name)) << name;
    std::unique_ptr<CPSDOM> inner(CreateObjectByClassName("CTestInner"));
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ("CTestInner", inner->GetObjectClassName());
}

// Relies on CTestLazy being unregistered at the start, so no other test in the same process may
// build its map beforehand.
TEST(ClassRegistry, AClassIsCreatableOnceItsMapHasBeenBuilt)
{
    EXPECT_FALSE(IsClassRegistered("CTestLazy"));
    EXPECT_EQ(E_FAIL, LoadResult("<CTestLazy x=\"4\" />"));
    CTestLazy lazy;
    lazy.GetPropertyMap();
    EXPECT_TRUE(IsClassRegistered("CTestLazy"));
    EXPECT_EQ(4, Load<CTestLazy>("<CTestLazy x=\"4\" />")->m_lX);
}

// Eight threads race to build one class map while registering 3200 names and looking up a class in
// between. The checks run after the joins, on one thread.
TEST(ClassRegistry, ThreadsRegisterAndBuildMapsAtTheSameTime)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 400;
    // A manual-reset event stays signalled and releases all waiting threads together; an
    // auto-reset one would let a single thread through.
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Sized before the threads start, and each thread writes only its own slot, so the strings
    // need no lock.
    std::vector<std::string> texts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes t while the threads run.
        threads.emplace_back([&, t] {
            WaitForSingleObject(start, INFINITE);
            CTestRace race;  // the first use of this class's map, on every thread at once
            SaveObjectToXmlText(texts[t], &race);
            for (int i = 0; i < kNames; ++i) {
                RegisterClassCreator("CTestThread" + std::to_string(t) + "_" + std::to_string(i), &CreateFirst);
                // Looks up a class while other threads are adding names, so a lookup must hold up
                // against a registry that is growing.
                delete CreateObjectByClassName("CTestRace");
            }
        });
    }
    SetEvent(start);
    for (auto& thread : threads)
        thread.join();
    CloseHandle(start);
    for (int t = 0; t < kThreads; ++t) {
        // Every thread must have written both entries; a text with only one would mean that a
        // half-built map was visible.
        EXPECT_EQ("<CTestRace a=\"1\" b=\"2\" />", texts[t]);
        for (int i = 0; i < kNames; ++i)
            ASSERT_TRUE(IsClassRegistered("CTestThread" + std::to_string(t) + "_" + std::to_string(i)));
    }
}

TEST(ReadWalk, EntriesAddedBehindTheCurrentOneAreVisited)
{
    CTestGrowing growing;
    CPSDOMXML2T xml;
    CPSDOM* unused = nullptr;
    // The walk needs a document with the element; the class is not registered, so read by hand.
    ASSERT_EQ(E_FAIL, xml.LoadObject(&unused, "<CTestGrowing/>", nullptr));
    // Stands in for a parsed document: the element is present and every attribute is empty, which
    // is enough to drive the walk.
    struct Reader : CPSDOMReader {
        HRESULT EnterElement(const std::string&, CPSDOM*) override { return S_OK; }
        const std::string& GetAttribute(const std::string&) override { return m_sEmpty; }
        // A member, because GetAttribute returns a reference that has to stay valid after the
        // call.
        const std::string m_sEmpty;
        HRESULT LeaveElement() override { return S_OK; }
    } reader;
    ReadObject(&growing, "CTestGrowing", &reader);
    // "m" adds both entries, the walk goes on to "z", and "a" is already behind it. The size of 3
    // below shows that "a" was added all the same.
    EXPECT_EQ((std::vector<std::string>{"m", "z"}), growing.m_visited);
    EXPECT_EQ(3u, growing.m_map.Size());

    // An absent element: nothing is read at all.
    struct AbsentReader : Reader {
        // S_FALSE counts as success under SUCCEEDED, so the walk has to treat it separately from
        // S_OK to skip an absent element.
        HRESULT EnterElement(const std::string&, CPSDOM*) override { return S_FALSE; }
    } absent;
    CTestGrowing untouched;
    ReadObject(&untouched, "CTestGrowing", &absent);
    EXPECT_TRUE(untouched.m_visited.empty());
}

TEST(CloneObject, CopiesPersistedMembersThroughTheirText)
{
    CTestAllTypes source = FilledAllTypes();
    // Differs from the constructor's 77, so finding 77 in the copy proves that it is a new object
    // filled from text and not a member-wise copy.
    source.m_lNotPersisted = 1234;
    CPSDOM* copy = nullptr;
    ASSERT_EQ(S_OK, CloneObject(&copy, &source));
    std::unique_ptr<CPSDOM> owned(copy);
    auto* typed = dynamic_cast<CTestAllTypes*>(copy);
    ASSERT_NE(nullptr, typed);
    ExpectSameMembers(source, *typed);
    EXPECT_EQ(77, typed->m_lNotPersisted);

    // Writing the source registers a class that nobody registered before.
    EXPECT_FALSE(IsClassRegistered("CTestCloneOnly"));
    CTestCloneOnly fresh;
    fresh.m_lX = 3;
    fresh.m_sText = "t";
    ASSERT_EQ(S_OK, CloneObject(&copy, &fresh));
    // Until this reset, owned still holds the first clone, although copy already points to the
    // second.
    owned.reset(copy);
    EXPECT_EQ(3, static_cast<CTestCloneOnly*>(copy)->m_lX);
    EXPECT_EQ("t", static_cast<CTestCloneOnly*>(copy)->m_sText);

    copy = reinterpret_cast<CPSDOM*>(1);
    EXPECT_EQ(E_POINTER, CloneObject(&copy, nullptr));
    EXPECT_EQ(E_POINTER, CloneObject(nullptr, &fresh));
}

TEST(PropertyMap, ObjectsOfOneClassShareOneMap)
{
    CTestInner a;
    CTestInner b;
    EXPECT_EQ(&a.GetPropertyMap(), &b.GetPropertyMap());
    // The const and non-const overloads must hand out the same map, since saving works on a const
    // object and loading on a mutable one.
    EXPECT_EQ(&static_cast<const CTestInner&>(a).GetPropertyMap(), &a.GetPropertyMap());
    a.m_lX = 1;
    b.m_lX = 2;
    EXPECT_EQ("<CTestInner name=\"ctor\" x=\"1\" />", Save(a));
    EXPECT_EQ(2, b.m_lX);
    EXPECT_EQ(PSObjectKind::Record, a.GetObjectKind());
    EXPECT_EQ(nullptr, a.GetPropertiesVector());
    EXPECT_EQ(nullptr, a.GetStaticList());
    EXPECT_EQ(nullptr, a.GetCommonPropertyInfo());
    EXPECT_EQ(nullptr, a.GetDependencies());
}

TEST(PropertyValues, NamedWriteAndReadBodies)
{
    struct RecordingWriter : CPSDOMWriter {
        HRESULT BeginElement(const std::string& name, const CPSDOM*) override
        {
            log += "<" + name;
            return S_OK;
        }
        HRESULT SetAttribute(const std::string& name, const std::string& value) override
        {
            log += " " + name + "=" + value;
            return S_OK;
        }
        HRESULT EndElement() override
        {
            log += ">";
            return S_OK;
        }
        // Failures go into a string of their own, which keeps the log to what was really written.
        void ReportValueFailure(const std::string& name, HRESULT hr) override { failures += name; }
        std::string log;
        std::string failures;
    } writer;
    EXPECT_EQ(S_OK, WritePropertyValue(std::wstring(L"caf\u00e9"), "wsName", &writer));
    EXPECT_EQ(S_OK, WritePropertyValue(4294967295UL, "dwMask", &writer));
    CTestInner inner;
    EXPECT_EQ(S_OK, WritePropertyValue(inner, "Inner", &writer));
    // The wide text became UTF-8, and the unsigned mask was printed as a signed number. The nested
    // object opened an element under the name passed in, "Inner", not under its class name.
    EXPECT_EQ(" wsName=caf\xc3\xa9 dwMask=-1<Inner name=ctor x=7>", writer.log);
    CPSVectorOfStrings bad;
    bad.AddItem("a;A_Zb");
    // A value without a text form still returns S_OK; the failure reaches the writer only through
    // ReportValueFailure, with the member's name.
    EXPECT_EQ(S_OK, WritePropertyValue(bad, "vsBad", &writer));
    EXPECT_EQ("vsBad", writer.failures);
    EXPECT_EQ(E_POINTER, WritePropertyValue(1L, "x", nullptr));

    struct FixedReader : CPSDOMReader {
        HRESULT EnterElement(const std::string&, CPSDOM*) override { return S_FALSE; }
        // Only "n" has a value; any other name gives the empty text that stands for a missing
        // attribute.
        const std::string& GetAttribute(const std::string& name) override { return name == "n" ? value : empty; }
        HRESULT LeaveElement() override { return S_OK; }
        std::string value = "42";
        const std::string empty;
    } reader;
    // Starts at neither 42 nor 0, so both reads below must have stored something.
    long number = 5;
    EXPECT_EQ(S_OK, ReadPropertyValue(number, "n", &reader));
    EXPECT_EQ(42, number);
    EXPECT_EQ(S_OK, ReadPropertyValue(number, "missing", &reader));
    EXPECT_EQ(0, number);
    inner.m_lX = 3;
    EXPECT_EQ(S_OK, ReadPropertyValue(inner, "Inner", &reader));  // no element: untouched
    EXPECT_EQ(3, inner.m_lX);
    CPSValueString text;
    // Each insertion appends its digits without a separator, and the second number is beyond the
    // 32-bit range.
    text << 7 << static_cast<__int64>(-8000000000LL);
    EXPECT_EQ("7-8000000000", text.Str());
}
