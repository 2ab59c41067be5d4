#pragma once
// Shared pieces of the media detector tests: a detector held by reference, a temporary folder
// with empty files in it, and the stand-in sibling modules' folder on the loader's search paths.
#include <windows.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SiblingModules.h"
#include "com/ZUVOMCLManager.h"
#include "player/FennorPlayerMediaDetector.h"
#include "player/PlayerMediaDetector.h"

namespace detectortest {

using Microsoft::WRL::ComPtr;

inline ComPtr<IPlayerMediaAnalyzer> NewDetector()
{
    ComPtr<IPlayerMediaAnalyzer> analyzer;
    EXPECT_EQ(S_OK, CreatePlayerMediaDetector(analyzer.GetAddressOf(), nullptr));
    return analyzer;
}

template <class Face>
ComPtr<Face> As(IUnknown* object)
{
    ComPtr<Face> face;
    EXPECT_EQ(S_OK, object->QueryInterface(__uuidof(Face), reinterpret_cast<void**>(face.GetAddressOf())));
    return face;
}

// A fresh folder under the temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        static int counter = 0;
        m_wsPath = std::wstring(base) + L"zuvo_detector_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                   std::to_wstring(++counter) + L"\\";
        CreateDirectoryW(m_wsPath.c_str(), nullptr);
    }
    ~TempFolder() { RemoveTree(m_wsPath); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With the trailing backslash.
    const std::wstring& Path() const { return m_wsPath; }
    // An empty file at a path relative to the folder; folders on the way are made.
    std::wstring AddFile(const std::wstring& relative, bool mustSucceed = true) const
    {
        for (size_t at = relative.find(L'\\'); at != std::wstring::npos; at = relative.find(L'\\', at + 1))
            CreateDirectoryW((m_wsPath + relative.substr(0, at)).c_str(), nullptr);
        const std::wstring path = m_wsPath + relative;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (mustSucceed) {
            EXPECT_NE(INVALID_HANDLE_VALUE, file);
        }
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return path;
    }

private:
    static void RemoveTree(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(folder + name + L"\\");
                else
                    DeleteFileW((folder + name).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring m_wsPath;
};

inline bool IsNull(const GUID& guid) { return IsEqualGUID(guid, GUID_NULL) != 0; }

// Every COM call of the tests runs in a single-threaded apartment of the test thread.
class ComTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

}  // namespace detectortest
