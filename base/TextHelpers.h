#pragma once
// Small shared helpers: file-system tests, the pieces of a path, the folders of the host
// executable and of this module, and a UTF-16 / UTF-8 conversion buffer.
#include <windows.h>

#include <cstddef>
#include <string>

// Case modes of the path helpers: the whole result is converted with the runtime's
// wide-character case conversion of the current locale; any other value leaves the case.
enum : long {
    kCaseKeep = 0,
    kCaseUpper = 1,
    kCaseLower = 2,
};

// True when the file system reports attributes for the path (files and folders alike).
bool FileExists(const wchar_t* path);
// True when the path names an existing folder.
bool IsDirectory(const wchar_t* path);

// The extension of the last component of a path ("\" and "/" both separate components),
// with or without its dot. S_FALSE and an empty result when the last component has no
// extension; E_INVALIDARG for an empty path.
HRESULT GetFileExtension(std::wstring& out, const std::wstring& path, bool keepDot, long caseMode);

// The last component of a path ("\" and "/" both separate), optionally without its extension.
// E_FAIL for a path that ends in a separator.
HRESULT GetFileNameFromPath(std::wstring& out, const std::wstring& path, bool keepExtension, long caseMode);

// The folder of the host process's executable, with its trailing backslash.
HRESULT GetProcessDirectory(std::wstring& out, long caseMode);

// The module that holds this code (the DLL when linked into one, else the executable): the
// allocation base of the memory region of an address in the module's own static data. Null when
// the system cannot say. Not a reference: nothing to free.
HMODULE ModuleOfThisCode();

// The full path (fullPath true) or the file name with extension of the module file that
// holds this code (the DLL when linked into one, else the executable).
HRESULT GetModuleFilePath(std::wstring& out, long caseMode, bool fullPath);

// The folder of that module file, with its trailing backslash.
HRESULT GetModuleDirectory(std::wstring& out, long caseMode);

// The text for a narrow log or error line: ASCII as it is, every other character as '?'.
std::string AsciiText(const std::wstring& text);

// Converts between UTF-16 and UTF-8 into a buffer of its own. The returned text stays valid
// until the next conversion or the object's destruction. Null in gives null out; so does a
// failed allocation. A failed conversion gives an empty text.
class CUtf8Conversion {
public:
    CUtf8Conversion() = default;
    ~CUtf8Conversion();
    CUtf8Conversion(const CUtf8Conversion&) = delete;
    CUtf8Conversion& operator=(const CUtf8Conversion&) = delete;

    const char* WideToUtf8(const wchar_t* text);
    const wchar_t* Utf8ToWide(const char* text);

    size_t GetCapacity() const { return m_cbCapacity; }

private:
    // Makes room for at least `bytes` zero-filled bytes, reusing the buffer when it is large enough.
    HRESULT MakeRoom(size_t bytes);

    void* m_pBuffer = nullptr;
    size_t m_cbCapacity = 0;
    size_t m_cbRequested = 0;
};
