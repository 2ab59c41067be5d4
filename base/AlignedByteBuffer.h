#pragma once
// An owned byte block on 16-byte-aligned memory, overwritten with zeros before it is released:
// buffers that carry key material and deciphered descriptions never leave their bytes behind.
#include <windows.h>

class CAlignedByteBuffer {
public:
    // Empty; with a count other than 0 the block is allocated (a failure leaves it empty).
    explicit CAlignedByteBuffer(unsigned long count = 0);
    CAlignedByteBuffer(const CAlignedByteBuffer& other);
    CAlignedByteBuffer& operator=(const CAlignedByteBuffer& other);
    ~CAlignedByteBuffer();

    // Releases the old block, then allocates `count` zeroed bytes (capacity count, used length 0).
    // Count 0 leaves the buffer empty; E_OUTOFMEMORY leaves it empty too.
    HRESULT Allocate(unsigned long count);
    // Sets the used length; beyond the capacity the used length becomes 0 and E_INVALIDARG.
    HRESULT SetDataLength(unsigned long length);
    // Replaces the content with a copy of `length` bytes (E_POINTER for null, E_INVALIDARG for 0).
    HRESULT Assign(const void* bytes, unsigned long length);
    // Wipes and releases the block; the buffer is empty afterwards.
    void Free();

    BYTE* GetData() { return m_pData; }
    const BYTE* GetData() const { return m_pData; }
    unsigned long GetDataLength() const { return m_cbLength; }
    unsigned long GetCapacity() const { return m_cbCapacity; }

private:
    BYTE* m_pData = nullptr;
    unsigned long m_cbCapacity = 0;
    unsigned long m_cbLength = 0;
};
