#pragma once
// DES (FIPS 46-3) in ECB mode over a whole byte buffer: every 8-byte block on its own, the first
// byte of a block carrying bits 1 to 8 of the standard's block. The 64-bit key is given as 8 bytes;
// parity bits are ignored and weak keys are not refused. The object holds nothing between calls.
#include <windows.h>

#include <cstdint>

#include "base/AlignedByteBuffer.h"

// The sixteen 48-bit round keys of one key; wiped when it goes.
struct DESKeySchedule {
    uint64_t subkeys[16] = {};

    DESKeySchedule() = default;
    DESKeySchedule(const DESKeySchedule&) = delete;
    DESKeySchedule& operator=(const DESKeySchedule&) = delete;
    ~DESKeySchedule() { SecureZeroMemory(subkeys, sizeof(subkeys)); }
};

class CDESCipher {
public:
    // Enciphers (deciphers) data in place with the first 8 bytes of key. The data is padded with
    // zero bytes to a multiple of 8 first and keeps the padded length; deciphering does not remove
    // the padding. E_INVALIDARG when data has no used bytes or key fewer than 8.
    HRESULT EncryptECB(CAlignedByteBuffer& data, const CAlignedByteBuffer& key);
    HRESULT DecryptECB(CAlignedByteBuffer& data, const CAlignedByteBuffer& key);

    // The key schedule of an 8-byte key, as the two operations above build it.
    static void BuildKeySchedule(const BYTE key[8], DESKeySchedule& schedule);
    // One 8-byte block, enciphered or deciphered with a schedule.
    static void ProcessBlock(const DESKeySchedule& schedule, bool decrypt, const BYTE in[8], BYTE out[8]);

private:
    HRESULT ProcessECB(CAlignedByteBuffer& data, const CAlignedByteBuffer& key, bool decrypt);
};
