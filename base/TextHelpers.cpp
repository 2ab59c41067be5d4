/*
 * Tests paths, splits them into names, extensions and folders, finds the files of the process and
 * of this module, and converts text between encodings. The module helpers build on each other: the
 * address of a static gives the module, the module gives its file path, and cutting that path
 * gives the folder. The path helpers deliver through an out string and an HRESULT, with letter
 * case applied to the result. CUtf8Conversion keeps one heap buffer across calls, so each
 * successful conversion overwrites the text returned before it.
 */
#include "base/TextHelpers.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>

namespace {

const wchar_t kPathSeparators[] = L"\\/";

// Works on one wchar_t at a time and in place, so the length never changes.
void ApplyCaseMode(std::wstring& text, long caseMode)
{
    if (caseMode == kCaseUpper) {
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(std::towupper(c));
    } else if (caseMode == kCaseLower) {
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(std::towlower(c));
    }
}

// The file name of a loaded module (null: the process's executable), whatever its length.
HRESULT ReadModuleFileName(HMODULE module, std::wstring& out)
{
    out.clear();
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD length = GetModuleFileNameW(module, buffer.data(), size);
        if (length == 0)
            return E_FAIL;
        // A name that does not fit returns the full buffer size, so only a smaller length proves
        // the text is complete. The buffer doubles from 260 up to 33280, the first size past the
        // limit, and a name too long for that gives E_FAIL.
        if (length < size) {
            out.assign(buffer.data(), length);
            return S_OK;
        }
        // Truncated: the name did not fit.
        if (buffer.size() >= 32768)
            return E_FAIL;
        buffer.resize(buffer.size() * 2);
    }
}

// Cuts a path after its last backslash, keeping the backslash.
HRESULT CutToFolder(std::wstring& path)
{
    // Only the backslash counts here: "C:\app\x.dll" becomes "C:\app\", and a path without one is
    // emptied.
    size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos) {
        path.clear();
        return E_FAIL;
    }
    path.resize(cut + 1);
    return S_OK;
}

}  // namespace

bool FileExists(const wchar_t* path)
{
    return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const wchar_t* path)
{
    if (!path)
        return false;
    DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled
    // out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

HRESULT GetFileExtension(std::wstring& out, const std::wstring& path, bool keepDot, long caseMode)
{
    // Since this comes before path is read, out and path must be different strings; passing the
    // same one would end in E_INVALIDARG.
    out.clear();
    if (path.empty())
        return E_INVALIDARG;

    // Only the last component carries the extension: a dot in a folder name is not one.
    size_t separator = path.find_last_of(kPathSeparators);
    // For "a.b\file" the name starts at 4 and the last dot is at 1, so there is no extension.
    size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
    size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || dot < nameStart)
        return S_FALSE;

    // A trailing dot, as in "file.", gives S_FALSE without the dot but "." and S_OK with it.
    out = path.substr(keepDot ? dot : dot + 1);
    if (out.empty())
        return S_FALSE;
    ApplyCaseMode(out, caseMode);
    return S_OK;
}

HRESULT GetFileNameFromPath(std::wstring& out, const std::wstring& path, bool keepExtension, long caseMode)
{
    size_t separator = path.find_last_of(kPathSeparators);
    if (separator == std::wstring::npos) {
        out = path;
    } else {
        out = path.substr(separator + 1);
        if (out.empty())
            return E_FAIL;
    }
    ApplyCaseMode(out, caseMode);
    if (!keepExtension) {
        // Only the last extension goes: "a.tar.gz" becomes "a.tar", while ".profile" becomes empty
        // and still returns S_OK.
        size_t dot = out.find_last_of(L'.');
        if (dot != std::wstring::npos)
            out.resize(dot);
    }
    return S_OK;
}

HRESULT GetProcessDirectory(std::wstring& out, long caseMode)
{
    HRESULT hr = ReadModuleFileName(nullptr, out);
    if (FAILED(hr))
        return hr;
    ApplyCaseMode(out, caseMode);
    hr = CutToFolder(out);
    if (FAILED(hr))
        return hr;
    return out.empty() ? E_FAIL : S_OK;
}

HMODULE ModuleOfThisCode()
{
    // Any address of this module's static data lies in the module's own image.
    static const char anchor = 0;
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(&anchor, &region, sizeof(region)))
        return nullptr;
    // For a loaded image the allocation base is its load address, which is the value Windows uses
    // as the module handle.
    return static_cast<HMODULE>(region.AllocationBase);
}

HRESULT GetModuleFilePath(std::wstring& out, long caseMode, bool fullPath)
{
    out.clear();
    HMODULE module = ModuleOfThisCode();
    if (!module)
        return E_FAIL;

    std::wstring path;
    HRESULT hr = ReadModuleFileName(module, path);
    if (FAILED(hr))
        return hr;

    if (fullPath) {
        out = std::move(path);
        ApplyCaseMode(out, caseMode);
    } else {
        hr = GetFileNameFromPath(out, path, true, caseMode);
        if (FAILED(hr))
            return hr;
    }
    return out.empty() ? E_FAIL : S_OK;
}

HRESULT GetModuleDirectory(std::wstring& out, long caseMode)
{
    HRESULT hr = GetModuleFilePath(out, caseMode, true);
    if (FAILED(hr))
        return hr;
    hr = CutToFolder(out);
    if (FAILED(hr))
        return hr;
    return out.empty() ? E_FAIL : S_OK;
}

CUtf8Conversion::~CUtf8Conversion()
{
    std::free(m_pBuffer);
}

std::string AsciiText(const std::wstring& text)
{
    std::string ascii;
    ascii.reserve(text.size());
    // Goes by UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    for (wchar_t c : text)
        ascii += (c > 0 && c < 0x80) ? static_cast<char>(c) : '?';
    return ascii;
}

// The whole buffer is zeroed on both routes because the conversions pass explicit lengths and so
// write no terminator; the zeros left behind end the text. Growing frees the old block first,
// which invalidates pointers handed out earlier.
HRESULT CUtf8Conversion::MakeRoom(size_t bytes)
{
    m_cbRequested = bytes;
    if (m_pBuffer && m_cbCapacity >= bytes) {
        std::memset(m_pBuffer, 0, m_cbCapacity);
        return S_OK;
    }
    std::free(m_pBuffer);
    m_pBuffer = std::calloc(bytes, 1);
    m_cbCapacity = m_pBuffer ? bytes : 0;
    return m_pBuffer ? S_OK : E_OUTOFMEMORY;
}

// The text must not point into this object's own buffer: MakeRoom clears or frees that before the
// conversion reads it.
const char* CUtf8Conversion::WideToUtf8(const wchar_t* text)
{
    if (!text)
        return nullptr;
    size_t units = std::wcslen(text);
    // The Win32 conversion takes int lengths; 4 bytes per unit are more than UTF-8 ever needs.
    if (units > (INT_MAX - 4) / 4)
        return nullptr;
    size_t bytes = 4 * units + 4;
    if (FAILED(MakeRoom(bytes)))
        return nullptr;
    char* buffer = static_cast<char*>(m_pBuffer);
    if (units > 0) {
        int written = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), buffer,
                                          static_cast<int>(bytes), nullptr, nullptr);
        // A failed call may have left partial output, so the text is cut to empty.
        if (written <= 0)
            buffer[0] = '\0';
    }
    return buffer;
}

const wchar_t* CUtf8Conversion::Utf8ToWide(const char* text)
{
    if (!text)
        return nullptr;
    size_t bytesIn = std::strlen(text);
    if (bytesIn > (INT_MAX - 2) / 2 - 1)
        return nullptr;
    // One UTF-8 byte yields at most one UTF-16 unit, so bytesIn + 1 units are enough with the
    // terminator: 5 bytes in need 12 bytes, or 6 units. The limit above keeps this size within an
    // int.
    size_t bytes = 2 * bytesIn + 2;
    if (FAILED(MakeRoom(bytes)))
        return nullptr;
    wchar_t* buffer = static_cast<wchar_t*>(m_pBuffer);
    if (bytesIn > 0) {
        int written = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(bytesIn), buffer,
                                          static_cast<int>(bytesIn + 1));
        if (written <= 0)
            buffer[0] = L'\0';
    }
    return buffer;
}
