// The loader's COM face: search-path operations shared by every face, refusals, aggregation.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "TestSinks.h"
#include "base/TextHelpers.h"
#include "com/MCUnknown.h"
#include "com/ZUVOManagerComponentsLoader.h"

using Microsoft::WRL::ComPtr;
using namespace loadertest;

namespace {

// Holds the object with a temporary reference while it asks for the interface, then drops it, so
// the returned face is the sole owner. If the query failed, that last release would end the object
// and the result would be empty, which is why callers check it.
ComPtr<IZUVOManagerComponentsLoader> NewFace()
{
    auto* object = new CZUVOManagerComponentsLoader(nullptr);
    ComPtr<IZUVOManagerComponentsLoader> face;
    object->NonDelegatingAddRef();
    object->NonDelegatingQueryInterface(IID_IZUVOManagerComponentsLoader, reinterpret_cast<void**>(face.GetAddressOf()));
    object->NonDelegatingRelease();
    return face;
}

// Callers depend on the trailing backslash: one test cuts it off, and another appends a folder
// name directly behind it.
std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return FullPath(temp);
}

}  // namespace

// Changes the list through one face and reads it through the other at each step, so a list kept
// per face would fail.
TEST(LoaderFace, FacesShareOneListOfSearchPaths)
{
    auto first = NewFace();
    auto second = NewFace();
    ASSERT_TRUE(first && second);
    // The list outlives the single face, so it is first brought to a known state, whatever earlier
    // tests left in it.
    ASSERT_EQ(S_OK, first->RestoreDefaultSearchPaths());

    // Defaults of a loader linked into the executable: module and host folder are the same.
    std::vector<std::wstring> expected = {HostFolder()};
    if (IsDirectory(SharedComponentFolder().c_str()))
        expected.push_back(SharedComponentFolder());
    expected.push_back(HostFolder());
    auto defaults = SearchPaths(second.Get());
    ASSERT_EQ(expected.size(), defaults.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(SamePath(expected[i], defaults[i]));

    // Added without its trailing backslash through one face, read back through the other.
    std::wstring folder = TempFolder();
    std::wstring bare = folder.substr(0, folder.size() - 1);
    ASSERT_EQ(S_OK, first->AddSearchPath(bare.c_str()));
    // The same folder again, now with its backslash. Duplicates are kept, so the list grows by
    // two.
    ASSERT_EQ(S_OK, first->AddSearchPath(folder.c_str()));
    auto paths = SearchPaths(second.Get());
    ASSERT_EQ(defaults.size() + 2, paths.size());
    EXPECT_TRUE(SamePath(folder, paths[paths.size() - 2]));
    EXPECT_TRUE(SamePath(folder, paths.back()));

    // A relative path is kept as the folder it named when it was added.
    wchar_t oldFolder[MAX_PATH] = {};
    // The current directory belongs to the whole process, so the old one is saved before it is
    // changed.
    GetCurrentDirectoryW(MAX_PATH, oldFolder);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    HRESULT hr = second->AddSearchPath(L".");
    // Put back before the result is asserted, because a failed assertion leaves the test at once
    // and later tests would then run in the temporary folder.
    SetCurrentDirectoryW(oldFolder);
    ASSERT_EQ(S_OK, hr);
    paths = SearchPaths(first.Get());
    EXPECT_TRUE(SamePath(folder, paths.back()));

    ASSERT_EQ(S_OK, second->ClearSearchPaths());
    long count = -1;
    ASSERT_EQ(S_OK, first->GetSearchPathCount(&count));
    EXPECT_EQ(0, count);
    // Leaves the shared list with its defaults for later tests, and the comparison below shows
    // that the three added folders are gone.
    ASSERT_EQ(S_OK, first->RestoreDefaultSearchPaths());
    EXPECT_EQ(defaults, SearchPaths(second.Get()));
}

// Takes the count once before the refused calls and once after them; the two must be equal.
TEST(LoaderFace, RefusalsLeaveTheListAsItWas)
{
    auto face = NewFace();
    ASSERT_TRUE(face);
    ASSERT_EQ(S_OK, face->RestoreDefaultSearchPaths());
    long count = 0;
    ASSERT_EQ(S_OK, face->GetSearchPathCount(&count));

    // The path of the running executable certainly exists, so it can be refused only for not being
    // a folder.
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // Kept in a named string because the case table stores just a pointer to its characters.
    const std::wstring missing = TempFolder() + L"zuvo_no_such_folder";
    struct Case {
        const char* what;
        const wchar_t* path;
        HRESULT expected;
    };
    const Case adds[] = {
        {"null", nullptr, E_POINTER},
        {"a file", exe, E_INVALIDARG},
        {"a missing folder", missing.c_str(), E_INVALIDARG},
        {"an empty path", L"", E_INVALIDARG},
    };
    for (const Case& c : adds)
        EXPECT_EQ(c.expected, face->AddSearchPath(c.path)) << c.what;

    // Valid positions run from 0 to count - 1, so these two are the nearest ones outside.
    for (long index : {-1L, count}) {
        // Starts out non-null so that the check below proves the failing call cleared the output.
        BSTR path = SysAllocString(L"stale");
        // The call overwrites the pointer without freeing the old string, so the test remembers it
        // and frees it itself.
        BSTR before = path;
        EXPECT_EQ(E_INVALIDARG, face->GetSearchPath(index, &path)) << index;
        EXPECT_EQ(nullptr, path) << index;
        SysFreeString(before);
    }
    EXPECT_EQ(E_POINTER, face->GetSearchPath(0, nullptr));
    EXPECT_EQ(E_POINTER, face->GetSearchPathCount(nullptr));

    long after = -1;
    ASSERT_EQ(S_OK, face->GetSearchPathCount(&after));
    EXPECT_EQ(count, after);
}

// Covers both sides of COM identity: an aggregated face answers with its outer object, and a
// free-standing one with its own IUnknown.
TEST(LoaderFace, AggregatedFaceAnswersForItsOuterObject)
{
    CountingOuter outer(IID_IZUVOManagerComponentsLoader);
    // Only differences from this value are checked, because other objects may be alive in the same
    // process.
    const LONG liveBefore = MCModule::LiveObjectCount();
    auto* object = new CZUVOManagerComponentsLoader(&outer);
    // The one reference on the inner object itself. It is given back through outer.inner further
    // down.
    object->NonDelegatingAddRef();
    outer.inner = object->GetInnerUnknown();
    EXPECT_EQ(liveBefore + 1, MCModule::LiveObjectCount());
    {
        ComPtr<IZUVOManagerComponentsLoader> face;
        ASSERT_EQ(S_OK, outer.QueryInterface(IID_IZUVOManagerComponentsLoader, reinterpret_cast<void**>(face.GetAddressOf())));
        // The query reached the inner object through the outer one, but the new reference was
        // counted on the outer object: from 1 to 2.
        EXPECT_EQ(2, outer.Count()) << "the face's reference belongs to the outer object";

        ComPtr<IUnknown> identity;
        ASSERT_EQ(S_OK, face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf())));
        EXPECT_EQ(static_cast<IUnknown*>(&outer), identity.Get());

        long count = -1;
        EXPECT_EQ(S_OK, face->GetSearchPathCount(&count));
        // The exact number depends on what earlier tests did to the shared list, so it is only
        // required not to be negative.
        EXPECT_GE(count, 0);
    }
    // The end of the block released both face and identity, which brings the outer count back to
    // 1.
    EXPECT_EQ(1, outer.Count());

    // The outer object's release of the inner unknown destroys the face.
    EXPECT_EQ(0u, outer.inner->Release());
    EXPECT_EQ(liveBefore, MCModule::LiveObjectCount());

    // Not aggregated, the face's IUnknown is the object's own, the same through every face.
    auto face = NewFace();
    ComPtr<IUnknown> a, b;
    ASSERT_EQ(S_OK, face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.GetAddressOf())));
    ASSERT_EQ(S_OK, a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.GetAddressOf())));
    // COM requires each query for IUnknown on one object to give the same pointer, since that
    // pointer serves as the object's identity.
    EXPECT_EQ(a.Get(), b.Get());
    ComPtr<IZUVOManagerComponentsLoader> back;
    EXPECT_EQ(S_OK, a.As(&back));
    EXPECT_EQ(face.Get(), back.Get());
}
