/*
 * Manages one zero-filled heap block aligned to 16 bytes, with its capacity and its used length
 * kept apart. Allocate, Assign, copy assignment and the destructor give up the old block through
 * Free, which wipes it and resets the three fields together, so a null pointer goes with capacity
 * and length 0. A block from Allocate counts as unused until SetDataLength is called, while Assign
 * sets both numbers itself.
 */
#include "base/AlignedByteBuffer.h"

#include <malloc.h>

#include <cstring>

namespace {

const size_t kAlignment = 16;

BYTE* AllocateZeroed(unsigned long count)
{
    void* block = _aligned_malloc(count, kAlignment);
    if (block)
        std::memset(block, 0, count);
    return static_cast<BYTE*>(block);
}

void WipeAndRelease(BYTE* block, unsigned long capacity)
{
    if (!block)
        return;
    // The wipe covers the capacity, not just the used length. SecureZeroMemory is needed because a
    // plain memset right before a release may be optimized away.
    SecureZeroMemory(block, capacity);
    _aligned_free(block);
}

}  // namespace

CAlignedByteBuffer::CAlignedByteBuffer(unsigned long count)
{
    if (count != 0)
        Allocate(count);
}

CAlignedByteBuffer::CAlignedByteBuffer(const CAlignedByteBuffer& other)
{
    *this = other;
}

CAlignedByteBuffer& CAlignedByteBuffer::operator=(const CAlignedByteBuffer& other)
{
    if (this == &other)
        return *this;
    // The copy is made before the own block goes, so a buffer never reads freed memory.
    BYTE* copy = nullptr;
    if (other.m_pData && other.m_cbCapacity != 0) {
        copy = AllocateZeroed(other.m_cbCapacity);
        if (copy)
            std::memcpy(copy, other.m_pData, other.m_cbCapacity);
    }
    Free();
    // No copy means an empty source or a failed allocation; either way this buffer stays empty
    // after Free.
    if (copy) {
        m_pData = copy;
        m_cbCapacity = other.m_cbCapacity;
        m_cbLength = other.m_cbLength;
    }
    return *this;
}

CAlignedByteBuffer::~CAlignedByteBuffer()
{
    Free();
}

HRESULT CAlignedByteBuffer::Allocate(unsigned long count)
{
    Free();
    if (count == 0)
        return S_OK;
    m_pData = AllocateZeroed(count);
    if (!m_pData)
        return E_OUTOFMEMORY;
    m_cbCapacity = count;
    m_cbLength = 0;
    return S_OK;
}

HRESULT CAlignedByteBuffer::SetDataLength(unsigned long length)
{
    // A length equal to the capacity is allowed: with capacity 16, 16 is kept and 17 sets 0.
    if (length > m_cbCapacity) {
        m_cbLength = 0;
        return E_INVALIDARG;
    }
    m_cbLength = length;
    return S_OK;
}

HRESULT CAlignedByteBuffer::Assign(const void* bytes, unsigned long length)
{
    if (!bytes)
        return E_POINTER;
    if (length == 0) {
        Free();
        return E_INVALIDARG;
    }
    // The bytes may lie in the own block: copy them out before it is released.
    BYTE* copy = AllocateZeroed(length);
    if (copy)
        std::memcpy(copy, bytes, length);
    Free();
    if (!copy)
        return E_OUTOFMEMORY;
    m_pData = copy;
    m_cbCapacity = length;
    m_cbLength = length;
    return S_OK;
}

void CAlignedByteBuffer::Free()
{
    WipeAndRelease(m_pData, m_cbCapacity);
    m_pData = nullptr;
    m_cbCapacity = 0;
    m_cbLength = 0;
}
