/*
 * Gives a test a private folder on disk that lives as long as the object. The constructor makes
 * the folder and fixes its path, the path helpers and Write build on that path without changing
 * it, and the destructor clears the folder. A path handed out is plain text, so it outlives the
 * object although the file behind it does not.
 */
#pragma once
// A folder of its own under the temporary folder, removed with everything in it at the end.
#include <windows.h>

#include <string>

class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // The tick count can repeat between two quick constructions, so the counter keeps names
        // within one process apart. The path ends in a backslash, which lets File append a name
        // directly.
        m_path = std::wstring(base) + L"zuvo_base_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(GetTickCount()) + L"_" + std::to_wstring(s_counter++) + L"\\";
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TempFolder()
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((m_path + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // Files go first because RemoveDirectoryW only removes an empty folder; this test
                // also skips the "." and ".." entries.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((m_path + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(m_path.c_str());
    }
    // A copy would share the path, and the first of the two destroyed would delete the other's
    // files.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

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
            // The file was opened with share mode 0, so it must be closed before the caller can
            // open the returned path.
            CloseHandle(file);
        }
        return path;
    }

    static LONGLONG SizeOf(const std::wstring& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            return -1;
        // The high half is widened before the shift: high 1 and low 5 give 4294967301. An empty
        // file gives 0, distinct from the -1 of a failed query.
        return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

private:
    static inline int s_counter = 0;
    std::wstring m_path;
};
