/*
 * Opens, reads, writes, seeks and measures one Win32 file through a handle the object owns. Both
 * Open overloads build the handle in a local holder and pass it to FinishOpen, which stores it and
 * records the size and mode; Close releases the handle and clears the paths and size but leaves
 * the mode. Reads, writes and seeks share the handle's single file pointer, so a sequential call
 * starts where the previous one stopped. Calls that need the handle return a failure value when no
 * file is open.
 */
#include "base/TQBFile.h"

#include <climits>
#include <utility>

CTQBFile::~CTQBFile()
{
    Close();
}

HRESULT CTQBFile::Open(const wchar_t* path, DWORD access)
{
    m_sPath.clear();
    m_wsPath.clear();
    if (!path)
        return E_POINTER;
    Close();
    CScopedHandle file;
    // The match is exact: GENERIC_READ | GENERIC_WRITE fits neither branch and ends in E_FAIL.
    if (access == GENERIC_READ) {
        file.Reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    } else if (access == GENERIC_WRITE) {
        file.Reset(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        // CREATE_NEW succeeds only where no file exists, so a file that is there but could not be
        // truncated is not replaced and the open fails.
        if (!file)
            file.Reset(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
    } else {
        return E_FAIL;
    }
    if (!file)
        return E_FAIL;
    // Stored after Close, which clears both paths. Only the wide form is kept, so GetPathA returns
    // an empty text after this overload.
    m_wsPath = path;
    return FinishOpen(std::move(file), access);
}

HRESULT CTQBFile::Open(const char* path, DWORD access)
{
    m_sPath.clear();
    m_wsPath.clear();
    if (!path)
        return E_POINTER;
    Close();
    CScopedHandle file;
    if (access == GENERIC_READ)
        file.Reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    else if (access == GENERIC_WRITE)
        file.Reset(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    else
        return E_FAIL;
    if (!file)
        return E_FAIL;
    m_sPath = path;
    return FinishOpen(std::move(file), access);
}

// Only a file opened for reading has its size cached here; one opened for writing keeps 0, which
// makes Length measure it on demand. If measuring fails, Close also drops the path the caller has
// just stored.
HRESULT CTQBFile::FinishOpen(CScopedHandle file, DWORD access)
{
    m_file = std::move(file);
    m_llSize = 0;
    if (access == GENERIC_READ) {
        const LONGLONG size = GetSize64();
        if (size < 0) {
            Close();
            return E_FAIL;
        }
        m_llSize = size;
    }
    m_dwOpenMode = access;
    return S_OK;
}

void CTQBFile::Close()
{
    m_file.Reset();
    m_sPath.clear();
    m_wsPath.clear();
    m_llSize = 0;
}

HRESULT CTQBFile::Read(DWORD length, BYTE* buffer, DWORD* bytesRead)
{
    if (!IsOpen())
        return E_FAIL;
    if (!buffer || !bytesRead)
        return E_POINTER;
    DWORD count = 0;
    if (!ReadFile(m_file.Get(), buffer, length, &count, nullptr)) {
        *bytesRead = 0;
        return E_FAIL;
    }
    *bytesRead = count;
    // Reaching the end is not an error: asking for 100 bytes with 40 left gives a count of 40 and
    // S_FALSE.
    return count < length ? S_FALSE : S_OK;
}

HRESULT CTQBFile::ReadAt(LONGLONG position, DWORD length, BYTE* buffer, DWORD* bytesRead)
{
    if (!IsOpen())
        return E_FAIL;
    if (!buffer || !bytesRead)
        return E_POINTER;
    // Windows accepts a position past the end, so that case shows up as a short read; a negative
    // position is refused here.
    if (MovePointer(position, FILE_BEGIN) < 0)
        return E_INVALIDARG;
    return Read(length, buffer, bytesRead);
}

HRESULT CTQBFile::Length(LONGLONG* total, LONGLONG* available)
{
    if (!IsOpen())
        return E_FAIL;
    if (!total || !available)
        return E_POINTER;
    // Zero counts as not yet known, so it is measured again on each call, and an empty file yields
    // zeros with E_FAIL.
    if (m_llSize <= 0)
        m_llSize = GetSize64();
    if (m_llSize > 0) {
        *total = *available = m_llSize;
        return S_OK;
    }
    *total = *available = 0;
    return E_FAIL;
}

DWORD CTQBFile::Write(const BYTE* buffer, DWORD length)
{
    if (!IsOpen() || !buffer)
        return kFailedCount;
    DWORD count = 0;
    if (!WriteFile(m_file.Get(), buffer, length, &count, nullptr))
        return kFailedCount;
    return count;
}

DWORD CTQBFile::Read(BYTE* buffer, DWORD length)
{
    if (!IsOpen() || !buffer)
        return kFailedCount;
    DWORD count = 0;
    if (!ReadFile(m_file.Get(), buffer, length, &count, nullptr))
        return kFailedCount;
    return count;
}

LONGLONG CTQBFile::MovePointer(LONGLONG offset, DWORD method)
{
    if (!IsOpen())
        return -1;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(m_file.Get(), distance, &position, method))
        return -1;
    return position.QuadPart;
}

LONGLONG CTQBFile::Seek64(LONG low, LONG high, DWORD method)
{
    // Casting through DWORD stops a negative low half from spreading its sign over the high half:
    // low -1 with high 0 gives 4294967295, while low -16 with high -1 gives -16.
    const LONGLONG offset =
        static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | static_cast<DWORD>(low));
    const LONGLONG position = MovePointer(offset, method);
    return position < 0 ? static_cast<LONGLONG>(E_FAIL) : position;
}

LONG CTQBFile::Seek32(LONG offset, DWORD method)
{
    // Remembered before the move, because a result above 2147483647 is known only once the pointer
    // has already moved.
    const LONGLONG previous = MovePointer(0, FILE_CURRENT);
    if (previous < 0)
        return E_FAIL;
    const LONGLONG position = MovePointer(offset, method);
    if (position < 0)
        return E_FAIL;
    if (position > LONG_MAX) {
        // The new position has no 32-bit form: stay where the file was.
        MovePointer(previous, FILE_BEGIN);
        return E_FAIL;
    }
    return static_cast<LONG>(position);
}

LONGLONG CTQBFile::GetSize64()
{
    if (!IsOpen())
        return -1;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file.Get(), &size))
        return -1;
    return size.QuadPart;
}

DWORD CTQBFile::GetSize32()
{
    if (!IsOpen())
        return kFailedCount;
    DWORD high = 0;
    const DWORD low = GetFileSize(m_file.Get(), &high);
    // 0xFFFFFFFF can also be the low half of a real size, so the last error decides whether the
    // call failed.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return kFailedCount;
    return low;
}

LONGLONG CTQBFile::GetSizeInSectors()
{
    if (!IsOpen())
        return -1;
    const LONGLONG size = GetSize64();
    if (size < 0)
        return static_cast<LONGLONG>(E_FAIL);
    // Whole sectors only: 5000 bytes give 2, and the remaining 904 are not counted.
    return size / kSectorSize;
}
