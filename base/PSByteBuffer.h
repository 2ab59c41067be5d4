#pragma once
// An owned block of bytes with its length, as persisted members and pictures hold it.
#include <windows.h>

class CPSByteBuffer {
public:
    CPSByteBuffer() = default;
    CPSByteBuffer(const CPSByteBuffer& other);
    CPSByteBuffer(CPSByteBuffer&& other) noexcept;
    CPSByteBuffer& operator=(const CPSByteBuffer& other);
    CPSByteBuffer& operator=(CPSByteBuffer&& other) noexcept;
    ~CPSByteBuffer();

    // Releases the bytes; the buffer is then empty (no bytes, length 0).
    void Free();

    // Replaces the bytes by a copy of length bytes; E_POINTER for null bytes with a length,
    // E_OUTOFMEMORY (buffer left empty) when the block cannot be allocated.
    HRESULT Assign(const void* bytes, DWORD length);

    // A zero-filled block of length bytes in place of the old one; E_OUTOFMEMORY leaves it empty.
    HRESULT Allocate(DWORD length);

    BYTE* GetData() { return m_pData; }
    const BYTE* GetData() const { return m_pData; }
    DWORD GetLength() const { return m_dwLength; }
    bool IsEmpty() const { return m_pData == nullptr || m_dwLength == 0; }

    bool operator==(const CPSByteBuffer& other) const;
    bool operator!=(const CPSByteBuffer& other) const { return !(*this == other); }

private:
    BYTE* m_pData = nullptr;
    DWORD m_dwLength = 0;
};
