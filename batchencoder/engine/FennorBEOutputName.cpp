/*
 * Checks output names by text first and by the file system only where text cannot decide. The
 * extension check looks at characters alone. The file comparison expands both names to full paths,
 * compares them without case, and opens the files only when the paths differ.
 */
#include "batchencoder/engine/FennorBEOutputName.h"

#include <cwchar>
#include <vector>

#include "base/ScopedHandle.h"

namespace {

bool IsForbiddenInExtension(wchar_t c)
{
    return c < 0x20 || c == 0x7F || std::wcschr(L".\\/:*?\"<>|", c) != nullptr;
}

// The full path name, or the name itself when it has none.
std::wstring FullPathName(const std::wstring& name)
{
    // With no buffer the call returns the size including the terminator; with a large enough one
    // it returns the length without it. For C:\a.avi that is 9, then 8.
    DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return name;
    std::vector<wchar_t> buffer(length + 1);
    length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // A result as large as the buffer means the path grew between the calls, for instance through
    // a changed current directory.
    if (length == 0 || length >= buffer.size())
        return name;
    return std::wstring(buffer.data(), length);
}

bool GetFileIdentity(const std::wstring& name, BY_HANDLE_FILE_INFORMATION* info)
{
    // Access 0 asks for metadata only, so a file that others hold open can still be identified.
    // The backup flag lets directories open too.
    CScopedHandle file(CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && GetFileInformationByHandle(file.Get(), info);
}

}  // namespace

bool IsPlainFileExtension(const std::wstring& extension)
{
    if (extension.empty())
        return true;
    // Both "mp4" and ".mp4" pass. A lone "." has nothing after the dot and is refused, and
    // "tar.gz" fails on its inner dot.
    const size_t first = extension[0] == L'.' ? 1 : 0;
    if (first >= extension.size())
        return false;
    for (size_t i = first; i < extension.size(); ++i) {
        if (IsForbiddenInExtension(extension[i]))
            return false;
    }
    return true;
}

bool IsSameFile(const std::wstring& first, const std::wstring& second)
{
    if (first.empty() || second.empty())
        return false;
    const std::wstring a = FullPathName(first);
    const std::wstring b = FullPathName(second);
    if (CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
        CSTR_EQUAL)
        return true;
    // Different paths can still name one file, for example through a hard link. If either file
    // cannot be opened, the names count as different.
    BY_HANDLE_FILE_INFORMATION infoA{};
    BY_HANDLE_FILE_INFORMATION infoB{};
    return GetFileIdentity(a, &infoA) && GetFileIdentity(b, &infoB) &&
           infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber && infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
           infoA.nFileIndexLow == infoB.nFileIndexLow;
}
