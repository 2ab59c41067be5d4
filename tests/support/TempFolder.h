#pragma once
// A folder of its own under the temporary folder, removed with everything in it (subfolders
// included) when the object goes.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        m_path = std::wstring(base) + L"zuvo_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(GetTickCount()) + L"_" + std::to_wstring(s_counter++) + L"\\";
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TempFolder() { RemoveTree(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With the trailing backslash.
    const std::wstring& Path() const { return m_path; }
    std::wstring File(const wchar_t* name) const { return m_path + name; }
    std::string FileA(const char* name) const
    {
        std::string narrow(m_path.begin(), m_path.end());  // the temporary folder is ASCII here
        return narrow + name;
    }

    // Writes bytes as the whole content of the named file.
    std::wstring Write(const wchar_t* name, const std::string& bytes) const
    {
        const std::wstring path = File(name);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
        }
        return path;
    }

    // An empty file at a path relative to the folder; folders on the way are made.
    std::wstring AddFile(const std::wstring& relative, bool mustSucceed = true) const
    {
        return AddFile(relative, nullptr, 0, mustSucceed);
    }

    // A file holding bytes at a path relative to the folder; folders on the way are made.
    std::wstring AddFile(const std::wstring& relative, const std::vector<uint8_t>& bytes) const
    {
        return AddFile(relative, bytes.data(), bytes.size(), true);
    }

    static LONGLONG SizeOf(const std::wstring& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            return -1;
        return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

private:
    std::wstring AddFile(const std::wstring& relative, const uint8_t* bytes, size_t count, bool mustSucceed) const
    {
        for (size_t at = relative.find(L'\\'); at != std::wstring::npos; at = relative.find(L'\\', at + 1))
            CreateDirectoryW((m_path + relative.substr(0, at)).c_str(), nullptr);
        const std::wstring path = m_path + relative;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (mustSucceed) {
            EXPECT_NE(INVALID_HANDLE_VALUE, file);
        }
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            if (count)
                WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
            CloseHandle(file);
        }
        return path;
    }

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

    static inline int s_counter = 0;
    std::wstring m_path;
};
