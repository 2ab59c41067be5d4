// Loading documents from files: what comes before the first "<", short files, zero bytes.
#include <gtest/gtest.h>

#include <memory>

#include "TempFolder.h"
#include "TestClasses.h"
#include "base/PSDOMXML.h"
#include "base/TQBFile.h"

// Writes small byte sequences to a temporary folder and loads them back as objects, by path
// through LoadObjectFromXmlFile or from an open CTQBFile through LoadObjectFromStream. Each test
// first calls GetPropertyMap on the classes it loads, because building the map registers the name
// that the loader looks up. The loaders hand out a raw pointer that the caller must delete, so the
// tests wrap it in a unique_ptr, and a failed load has to leave it null.
TEST(XmlFile, TheLoaderTable)
{
    TempFolder folder;
    CTestShort().GetPropertyMap();  // registers "CT"
    CTestInner().GetPropertyMap();
    const struct {
        const char* name;
        // A std::string with an explicit length keeps a zero byte and what follows it. In "zero
        // inside" the element is complete before the zero and loads; in "zero in the tag" the text
        // stops inside the quoted value and fails.
        std::string bytes;
        HRESULT result;
        long x;
    } cases[] = {
        {"bom", "\xef\xbb\xbf<CTestInner x=\"5\" />", S_OK, 5},
        {"space", "\r\n \t <CTestInner x=\"6\" />", S_OK, 6},
        {"ten", "    <CT x=\"1\"/>", S_OK, 1},
        {"exactly ten", "<CT x=''/>", S_OK, 0},
        {"nine", "<CT x=''>", E_FAIL, 0},
        {"nine, valid", "   <CT />", E_FAIL, 0},
        {"zero inside", std::string("<CTestInner x=\"7\" />\0<<garbage", 30), S_OK, 7},
        {"zero in the tag", std::string("<CTestInner x=\"7\0\" />", 20), E_FAIL, 0},
        {"no tag", "just some text, no markup here", E_FAIL, 0},
        {"empty", "", E_FAIL, 0},
        {"malformed", "<CTestInner x=\"7\" ", E_FAIL, 0},
        {"unregistered", "<CNobodyRegisteredThis />", E_FAIL, 0},
    };
    for (const auto& c : cases) {
        const std::wstring path = folder.Write(L"doc.xml", c.bytes);
        // The bogus non-null start value shows that the loader itself writes null on failure.
        CPSDOM* object = reinterpret_cast<CPSDOM*>(1);
        EXPECT_EQ(c.result, LoadObjectFromXmlFile(path.c_str(), &object)) << c.name;
        std::unique_ptr<CPSDOM> owned(object);
        if (c.result == S_OK) {
            ASSERT_NE(nullptr, object) << c.name;
            // Each class has an m_lX of its own, so the value is compared through the matching
            // type.
            if (auto* inner = dynamic_cast<CTestInner*>(object)) {
                EXPECT_EQ(c.x, inner->m_lX) << c.name;
            } else if (auto* shortName = dynamic_cast<CTestShort*>(object)) {
                EXPECT_EQ(c.x, shortName->m_lX) << c.name;
            }
        } else {
            EXPECT_EQ(nullptr, object) << c.name;
        }
    }

    CPSDOM* object = reinterpret_cast<CPSDOM*>(1);
    EXPECT_EQ(E_FAIL, LoadObjectFromXmlFile(folder.File(L"missing.xml").c_str(), &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(E_POINTER, LoadObjectFromXmlFile(nullptr, &object));
    // doc.xml still holds the last table case, which loads with E_FAIL, so E_POINTER shows that
    // the argument is checked first.
    EXPECT_EQ(E_POINTER, LoadObjectFromXmlFile(folder.File(L"doc.xml").c_str(), nullptr));
}

TEST(XmlFile, StreamsAreReadFromTheirCurrentPosition)
{
    TempFolder folder;
    CTestInner().GetPropertyMap();
    const std::wstring path = folder.Write(L"stream.xml", "<CTestInner x=\"9\" name=\"n\" />");
    CTQBFile file;
    ASSERT_EQ(S_OK, file.Open(path.c_str(), GENERIC_READ));
    CPSDOM* object = nullptr;
    ASSERT_EQ(S_OK, LoadObjectFromStream(&file, &object));
    std::unique_ptr<CPSDOM> owned(object);
    EXPECT_EQ(9, static_cast<CTestInner*>(object)->m_lX);
    // Already read to the end: the whole size can no longer be read.
    EXPECT_EQ(E_FAIL, LoadObjectFromStream(&file, &object));
    // The failed load replaced the pointer with null; owned still frees the first object.
    EXPECT_EQ(nullptr, object);
    file.Close();
    EXPECT_EQ(E_FAIL, LoadObjectFromStream(&file, &object));
    EXPECT_EQ(E_POINTER, LoadObjectFromStream(nullptr, &object));
}

TEST(XmlFile, WideFileNamesOutsideTheAnsiPageLoad)
{
    TempFolder folder;
    CTestInner().GetPropertyMap();
    // The emoji needs a surrogate pair in a Windows wide string.
    const std::wstring path = folder.Write(L"\u4e2d\u6587 \U0001F600.xml", "<CTestInner x=\"3\" />");
    CPSDOM* object = nullptr;
    ASSERT_EQ(S_OK, LoadObjectFromXmlFile(path.c_str(), &object));
    std::unique_ptr<CPSDOM> owned(object);
    EXPECT_EQ(3, static_cast<CTestInner*>(object)->m_lX);
}
