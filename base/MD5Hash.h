#pragma once
// The MD5 message digest (RFC 1321). The digest is handed out with the byte order of each 4-byte
// group reversed: the state words A, B, C and D each with its most significant byte first.
#include <windows.h>

#include <cstdint>

#include "base/AlignedByteBuffer.h"

// The digest state of one computation in progress.
struct MD5State {
    uint32_t words[4] = {};
    uint64_t bitCount = 0;
    BYTE block[64] = {};
};

class CMD5Hash {
public:
    CMD5Hash() = default;
    ~CMD5Hash() { SecureZeroMemory(&m_state, sizeof(m_state)); }
    CMD5Hash(const CMD5Hash&) = delete;
    CMD5Hash& operator=(const CMD5Hash&) = delete;

    // The 16-byte digest of `length` bytes into out (used length 16). E_POINTER for null bytes,
    // E_INVALIDARG for a length of 0.
    HRESULT ComputeDigest(CAlignedByteBuffer& out, const BYTE* bytes, DWORD length);

    // The standard initial values with a bit count of zero.
    static void InitState(MD5State& state);
    // Reverses the order of the four bytes of one group in place.
    static void ReverseGroupByteOrder(BYTE group[4]);

private:
    static void Update(MD5State& state, const BYTE* bytes, size_t length);
    // The standard digest bytes (each word least significant byte first).
    static void Finish(MD5State& state, BYTE digest[16]);
    static void Transform(uint32_t words[4], const BYTE block[64]);

    MD5State m_state;
};
