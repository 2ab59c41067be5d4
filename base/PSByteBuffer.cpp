/*
 * Owns a plain heap block and its length. Copies duplicate the bytes through Assign, while moves
 * hand the block over and leave the source empty. Allocate and Assign take their memory from
 * calloc and malloc, so Free can release either kind with std::free.
 */
#include "base/PSByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

CPSByteBuffer::CPSByteBuffer(const CPSByteBuffer& other)
{
    *this = other;
}

CPSByteBuffer::CPSByteBuffer(CPSByteBuffer&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_dwLength(std::exchange(other.m_dwLength, 0))
{
}

CPSByteBuffer& CPSByteBuffer::operator=(const CPSByteBuffer& other)
{
    if (this != &other) {
        // A failed copy leaves this buffer empty.
        if (FAILED(Assign(other.m_pData, other.m_pData ? other.m_dwLength : 0)))
            Free();
    }
    return *this;
}

CPSByteBuffer& CPSByteBuffer::operator=(CPSByteBuffer&& other) noexcept
{
    if (this != &other) {
        // The own block must go before the pointer is overwritten, or it would leak.
        Free();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_dwLength = std::exchange(other.m_dwLength, 0);
    }
    return *this;
}

CPSByteBuffer::~CPSByteBuffer()
{
    Free();
}

void CPSByteBuffer::Free()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_dwLength = 0;
}

HRESULT CPSByteBuffer::Allocate(DWORD length)
{
    Free();
    if (length == 0)
        return S_OK;
    m_pData = static_cast<BYTE*>(std::calloc(length, 1));
    if (!m_pData)
        return E_OUTOFMEMORY;
    m_dwLength = length;
    return S_OK;
}

HRESULT CPSByteBuffer::Assign(const void* bytes, DWORD length)
{
    if (!bytes && length)
        return E_POINTER;
    // The copy is made before the old block goes, so bytes may point into it.
    BYTE* block = nullptr;
    if (length) {
        block = static_cast<BYTE*>(std::malloc(length));
        if (!block) {
            Free();
            return E_OUTOFMEMORY;
        }
        std::memcpy(block, bytes, length);
    }
    Free();
    // For length 0 the block is null here, so the result is an empty buffer and S_OK.
    m_pData = block;
    m_dwLength = length;
    return S_OK;
}

bool CPSByteBuffer::operator==(const CPSByteBuffer& other) const
{
    // A buffer without a block counts as length 0. Two empty buffers are equal, and memcmp is not
    // called with a null pointer.
    const DWORD a = m_pData ? m_dwLength : 0;
    const DWORD b = other.m_pData ? other.m_dwLength : 0;
    return a == b && (a == 0 || std::memcmp(m_pData, other.m_pData, a) == 0);
}
