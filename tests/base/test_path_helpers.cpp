// Path pieces, the folders of the host and of this module, and the file-system tests.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/TextHelpers.h"

// The extension starts at the last dot behind the last separator, which may be a backslash or a
// slash. No extension gives S_FALSE with an empty result, while an empty path is an error.
TEST(PathHelpers, FileExtensionOfTheLastComponent)
{
    struct Case {
        const wchar_t* path;
        bool keepDot;
        long caseMode;
        HRESULT hr;
        const wchar_t* expected;
    };
    // A final dot shows the difference between the modes: "movie." with the dot kept gives "." and
    // S_OK, without it nothing is left and the result is S_FALSE.
    const Case cases[] = {
        {L"movie.MKV", false, kCaseKeep, S_OK, L"MKV"},
        {L"movie.MKV", true, kCaseLower, S_OK, L".mkv"},
        {L"C:\\dir\\clip.avi", false, kCaseUpper, S_OK, L"AVI"},
        {L"dir/clip.tar.gz", false, kCaseKeep, S_OK, L"gz"},
        {L"movie.", true, kCaseKeep, S_OK, L"."},
        {L"movie", false, kCaseKeep, S_FALSE, L""},
        {L"movie.", false, kCaseKeep, S_FALSE, L""},
        // A dot in a folder name is no extension, whichever separator the path uses.
        {L"D:\\a.b\\name", false, kCaseKeep, S_FALSE, L""},
        {L"D:/a.b/name", true, kCaseKeep, S_FALSE, L""},
        {L"D:\\a.b/clip.Mp4", false, kCaseLower, S_OK, L"mp4"},
        {L"", false, kCaseKeep, E_INVALIDARG, L""},
    };
    for (const Case& c : cases) {
        // The old content proves that the result is cleared on S_FALSE and on errors too.
        std::wstring out = L"stale";
        EXPECT_EQ(c.hr, GetFileExtension(out, c.path, c.keepDot, c.caseMode)) << c.path;
        EXPECT_EQ(c.expected, out) << c.path;
    }
}

// The name is what follows the last separator of either kind. A path that ends in a separator has
// no name and fails, and a dot in a folder name must not shorten the result.
TEST(PathHelpers, FileNameFromPath)
{
    struct Case {
        const wchar_t* path;
        bool keepExtension;
        long caseMode;
        HRESULT hr;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"D:\\media\\clip.avi", true, kCaseKeep, S_OK, L"clip.avi"},
        {L"D:\\media\\clip.avi", false, kCaseKeep, S_OK, L"clip"},
        {L"clip", true, kCaseKeep, S_OK, L"clip"},
        {L"D:/media/clip.avi", true, kCaseKeep, S_OK, L"clip.avi"},
        {L"D:\\VIDEO_TS\\video_ts.ifo", false, kCaseUpper, S_OK, L"VIDEO_TS"},
        {L"D:\\Media\\Clip.AVI", false, kCaseLower, S_OK, L"clip"},
        {L"D:\\a.b\\name", false, kCaseKeep, S_OK, L"name"},
        {L"D:\\media\\", true, kCaseKeep, E_FAIL, L""},
        {L"D:/media/", false, kCaseKeep, E_FAIL, L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"stale";
        EXPECT_EQ(c.hr, GetFileNameFromPath(out, c.path, c.keepExtension, c.caseMode)) << c.path;
        EXPECT_EQ(c.expected, out) << c.path;
    }
}

// The expected values come straight from Windows, so the test works wherever the program is
// placed.
TEST(PathHelpers, HostAndModuleFoldersOfAnExecutable)
{
    wchar_t own[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::wstring exePath(own, length);
    // The + 1 keeps the final backslash, because the directory functions return folders that end
    // with one.
    const std::wstring exeFolder = exePath.substr(0, exePath.find_last_of(L'\\') + 1);
    std::wstring exeName = exePath.substr(exeFolder.size());
    for (wchar_t& c : exeName)
        c = static_cast<wchar_t>(towlower(c));

    std::wstring out;
    ASSERT_EQ(S_OK, GetProcessDirectory(out, kCaseKeep));
    EXPECT_EQ(exeFolder, out);
    // Linked into the executable, this code's module is the executable itself.
    ASSERT_EQ(S_OK, GetModuleDirectory(out, kCaseKeep));
    EXPECT_EQ(exeFolder, out);
    // The last argument chooses between the full path (true) and the bare file name (false).
    ASSERT_EQ(S_OK, GetModuleFilePath(out, kCaseKeep, true));
    EXPECT_EQ(exePath, out);
    ASSERT_EQ(S_OK, GetModuleFilePath(out, kCaseLower, false));
    EXPECT_EQ(exeName, out);
    EXPECT_EQ(exeName.size(), out.size());
    // Ties the test to the name of its program: renaming the executable breaks this line.
    EXPECT_EQ(L"texthelpers_tests.exe", out);

    ASSERT_EQ(S_OK, GetProcessDirectory(out, kCaseUpper));
    EXPECT_EQ(L'\\', out.back());
    // Checks the letters a to z and no others, so accented letters in a folder name can't fail the
    // test.
    for (wchar_t c : out)
        EXPECT_FALSE(c >= L'a' && c <= L'z') << "upper case mode left a lower-case letter";
}

// Covers a folder, a file, a missing entry and a null path, which counts as not existing.
TEST(PathHelpers, ExistenceAndFolderTests)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder(temp);
    const std::wstring file = folder + L"zuvo_texthelpers_probe.txt";
    // CREATE_ALWAYS also accepts a file left by an earlier run. The handle is closed at once,
    // since the tests need just the name on disk.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    CloseHandle(handle);
    const std::wstring missing = folder + L"zuvo_no_such_entry";

    struct Case {
        const wchar_t* path;
        bool exists;
        bool directory;
    };
    // The table borrows pointers from the strings above, which must outlive it.
    const Case cases[] = {
        {folder.c_str(), true, true},
        {file.c_str(), true, false},
        {missing.c_str(), false, false},
        {nullptr, false, false},
    };
    for (const Case& c : cases) {
        // A null path is replaced for the message, because it can't be streamed as text.
        EXPECT_EQ(c.exists, FileExists(c.path)) << (c.path ? c.path : L"(null)");
        EXPECT_EQ(c.directory, IsDirectory(c.path)) << (c.path ? c.path : L"(null)");
    }
    DeleteFileW(file.c_str());
}
