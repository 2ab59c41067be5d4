// The loader's built-in tables and its row types.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "LoaderTestSupport.h"
#include "com/ZUVOMCLManager.h"

using Microsoft::WRL::ComPtr;
using namespace loadertest;

namespace {

// {42225D2E-DEAF-4421-9D88-890BB51314CA}, the test renderer.
const CLSID kTestRenderer = {0x42225d2e, 0xdeaf, 0x4421, {0x9d, 0x88, 0x89, 0x0b, 0xb5, 0x13, 0x14, 0xca}};
// {149D2E01-C32E-4939-80F6-C07B81015A7A}, the Matroska splitter (no module row).
const CLSID kMatroska = {0x149d2e01, 0xc32e, 0x4939, {0x80, 0xf6, 0xc0, 0x7b, 0x81, 0x01, 0x5a, 0x7a}};
// {4444BBA8-4D61-492B-B650-EE19B5E69811}, the MPEG-4 encoder.
const CLSID kMpeg4Encoder = {0x4444bba8, 0x4d61, 0x492b, {0xb6, 0x50, 0xee, 0x19, 0xb5, 0xe6, 0x98, 0x11}};
// An id with no built-in row. It serves as the new row for AddModule and as the fallback value for
// GetKnownId.
const CLSID kFresh = {0x5eed0001, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

}  // namespace

// Checks the numbering of the whole table first, then looks up one entry and one number that is
// left out.
TEST(LoaderTables, AliasTableHoldsTheFiftyEightBuiltInIds)
{
    CZUVOMCLAliasTable table;
    ASSERT_EQ(58, table.GetCount());
    std::set<unsigned long> numbers;
    for (int i = 0; i < table.GetCount(); ++i) {
        const CZUVOMCLAliasEntry& entry = table.GetEntry(i);
        // Takes the id for number 0 and puts the entry's own number into its first field. Equality
        // then shows that the ids differ in that field alone.
        GUID expectedShape = ZUVOFilterAliasId(0);
        expectedShape.Data1 = entry.GetId().Data1;
        EXPECT_TRUE(IsEqualGUID(expectedShape, entry.GetId()));
        EXPECT_EQ(1, entry.GetCandidateCount());
        EXPECT_FALSE(entry.GetDescription().empty());
        numbers.insert(entry.GetId().Data1);
    }
    std::set<unsigned long> expected;
    // The range 01 to 41 hex has 65 numbers. Without 06 and the six from 3a to 3f, 58 remain. As a
    // set drops repeats, equality together with the count also proves that no number occurs twice.
    for (unsigned long nn = 0x01; nn <= 0x41; ++nn) {
        if (nn != 0x06 && (nn < 0x3a || nn > 0x3f))
            expected.insert(nn);
    }
    EXPECT_EQ(expected, numbers);

    const GUID renderer = ZUVOFilterAliasId(0x1b);
    const CZUVOMCLAliasEntry* entry = table.Find(&renderer);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(L"Test render", entry->GetDescription());
    GUID candidate = GUID_NULL;
    ASSERT_EQ(S_OK, entry->GetCandidate(&candidate, 0));
    EXPECT_TRUE(IsEqualGUID(kTestRenderer, candidate));
    // The entry has one candidate, so position 1 is past the end. The variable still holds the
    // renderer's id from the call before, so the next check shows that a failure resets it to
    // GUID_NULL.
    EXPECT_EQ(E_INVALIDARG, entry->GetCandidate(&candidate, 1));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, candidate));

    const GUID missing = ZUVOFilterAliasId(0x06);
    EXPECT_EQ(nullptr, table.Find(&missing));
    EXPECT_EQ(nullptr, table.Find(nullptr));
}

TEST(LoaderTables, ModuleTableAndKnownIds)
{
    CZUVOMCLManager& loader = CZUVOMCLManager::Instance();
    const CZUVOMCLAliasTable& aliases = loader.GetAliasTable();

    // Every candidate but those of 01, 07 and 36 has a module row.
    int rows = 0;
    std::set<unsigned long> withoutRow;
    for (int i = 0; i < aliases.GetCount(); ++i) {
        GUID candidate = GUID_NULL;
        ASSERT_EQ(S_OK, aliases.GetEntry(i).GetCandidate(&candidate, 0));
        // A null position pointer is passed because only the presence of a row matters here.
        if (SUCCEEDED(loader.FindModule(candidate, nullptr)))
            ++rows;
        else
            withoutRow.insert(aliases.GetEntry(i).GetId().Data1);
    }
    // The 58 aliases with one candidate each, less the three without a row.
    EXPECT_EQ(55, rows);
    EXPECT_EQ((std::set<unsigned long>{0x01, 0x07, 0x36}), withoutRow);

    struct NameCase {
        const CLSID* clsid;
        const wchar_t* name;
    };
    // An alias id is not a module's class id, so asking for a module name with it gives null, just
    // as for a class without a row.
    const GUID teeAlias = ZUVOFilterAliasId(0x03);
    const NameCase names[] = {
        {&kInfiniteTee, L"TQ Stream Spiltter"},
        {&kMpeg4Encoder, L"ZUVO Video Encoder"},
        {&kTestRenderer, L"TQ Test Renderer"},
        {&kMatroska, nullptr},
        {&teeAlias, nullptr},
    };
    for (const NameCase& c : names) {
        const wchar_t* name = loader.GetModuleFriendlyName(*c.clsid);
        if (c.name)
            EXPECT_STREQ(c.name, name);
        else
            EXPECT_EQ(nullptr, name);
    }

    const GUID h264 = ZUVOFilterAliasId(0x26);
    struct KnownCase {
        const GUID* id;
        const GUID* expected;
    };
    // An id from the alias table is returned as it is. The tee's class id has a module row but is
    // no alias id, so it gives the fallback, as does null.
    const KnownCase known[] = {{&h264, &h264}, {&kInfiniteTee, &kFresh}, {nullptr, &kFresh}};
    for (const KnownCase& c : known) {
        GUID result = GUID_NULL;
        // The function returns the address of the caller's own result variable, so the return
        // value and the variable agree.
        EXPECT_EQ(&result, loader.GetKnownId(&result, c.id, &kFresh));
        EXPECT_TRUE(IsEqualGUID(*c.expected, result));
    }
}

// Adds a row to the single loader of the process and doesn't take it out, so S_OK for the new row
// can be expected just once per run.
TEST(LoaderTables, AddModuleRefusesInvalidRowsAndKeepsTheFirstRowOfAClsid)
{
    CZUVOMCLManager& loader = CZUVOMCLManager::Instance();
    struct Case {
        const char* what;
        const CLSID* clsid;
        const wchar_t* file1;
        const wchar_t* name;
        HRESULT expected;
    };
    // The order matters: the second case can report S_FALSE only because the first has already
    // added that class id.
    const Case cases[] = {
        {"a new row", &kFresh, L"fresh.ax", L"Fresh", S_OK},
        {"the same CLSID again", &kFresh, L"other.ax", L"Other", S_FALSE},
        {"no CLSID", &GUID_NULL, L"fresh.ax", L"Fresh", E_INVALIDARG},
        {"no file", &kMatroska, nullptr, L"Fresh", E_INVALIDARG},
        {"no name", &kMatroska, L"fresh.ax", nullptr, E_INVALIDARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, loader.AddModule(c.clsid, c.file1, nullptr, nullptr, c.name)) << c.what;
    unsigned index = 0;
    EXPECT_EQ(S_OK, loader.FindModule(kFresh, &index));
    // Still "Fresh" and not "Other", so the repeated call changed nothing in the existing row.
    EXPECT_STREQ(L"Fresh", loader.GetModuleFriendlyName(kFresh));
    EXPECT_EQ(E_FAIL, loader.FindModule(kMatroska, &index));
}

// Uses row objects of its own, without the loader, to test how the two row types treat gaps, bad
// positions and null input.
TEST(LoaderTables, RowTypesGuardTheirLists)
{
    CZUVOMCLModuleEntry module;
    // The missing second name leaves no gap: the third name moves up to position 1, and the count
    // is 2.
    ASSERT_EQ(S_OK, module.Set(&kFresh, L"first.ax", nullptr, L"third.ax", L"Name"));
    EXPECT_EQ(2, module.GetFileNameCount());
    EXPECT_STREQ(L"first.ax", module.GetFileName(0));
    EXPECT_STREQ(L"third.ax", module.GetFileName(1));
    EXPECT_EQ(nullptr, module.GetFileName(2));
    EXPECT_EQ(nullptr, module.GetFileName(-1));
    // No module handle has been set yet, so there is nothing to unload and the answer is S_OK.
    EXPECT_EQ(S_OK, module.UnloadIfUnused());
    EXPECT_EQ(S_OK, module.Reset());
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, module.GetClsid()));
    EXPECT_EQ(0, module.GetFileNameCount());
    // The first file name is required. A second name alone doesn't make up for it, and the row
    // stays empty.
    EXPECT_EQ(E_INVALIDARG, module.Set(&kFresh, nullptr, L"second.ax", nullptr, L"Name"));
    EXPECT_EQ(0, module.GetFileNameCount());

    // A module without DllCanUnloadNow is never unloaded by the row.
    HMODULE kernel = LoadLibraryW(L"kernel32.dll");
    module.SetModule(kernel);
    EXPECT_EQ(S_FALSE, module.UnloadIfUnused());
    EXPECT_EQ(kernel, module.GetModule());
    // Takes the handle out of the row, so the FreeLibrary below is the one release that matches
    // the LoadLibrary.
    module.SetModule(nullptr);

    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(E_POINTER, CreateFilterFromModule(filter.GetAddressOf(), nullptr, kFresh));
    // The library is loaded but exports no DllGetClassObject, so no class factory can be obtained
    // from it. The output stays null.
    EXPECT_EQ(E_INVALIDARG, CreateFilterFromModule(filter.GetAddressOf(), kernel, kFresh));
    EXPECT_EQ(nullptr, filter.Get());
    FreeLibrary(kernel);

    CZUVOMCLAliasEntry unnamed(GUID_NULL, {kFresh}, nullptr);
    EXPECT_EQ(L"Unknown", unnamed.GetDescription());
    // GUID_NULL never matches, even though it is this entry's own id, so an entry without an id
    // can't be found by accident.
    EXPECT_FALSE(unnamed.MatchesId(&GUID_NULL));
    const GUID id = ZUVOFilterAliasId(0x7f);
    CZUVOMCLAliasEntry two(id, {kFresh, kMatroska}, L"Two");
    EXPECT_TRUE(two.MatchesId(&id));
    EXPECT_FALSE(two.MatchesId(nullptr));
    GUID candidate = GUID_NULL;
    EXPECT_EQ(S_OK, two.GetCandidate(&candidate, 1));
    EXPECT_TRUE(IsEqualGUID(kMatroska, candidate));
    // The call before left the second candidate in the variable, so the GUID_NULL found below was
    // written by this failing call.
    EXPECT_EQ(E_INVALIDARG, two.GetCandidate(&candidate, -1));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, candidate));
}
