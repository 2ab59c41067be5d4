/*
 * Enciphers and deciphers byte buffers with DES. ProcessECB turns the key into sixteen round keys,
 * copies the data to a scratch buffer, reallocates the data buffer in whole blocks and runs
 * ProcessBlock from one to the other. Both directions share this path; the decrypt flag only
 * changes the order of the round keys. Blocks are handled as 64-bit integers with the first byte
 * highest, so that Permute can apply the tables' bit numbers directly.
 */
#include "base/DESCipher.h"

#include <array>
#include <cstring>

namespace {

// Bit positions are those of the standard: 1 is the most significant bit of the input.
constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

// The inverse of the initial permutation: that one moves bit 58 to place 1, and entry 58 here is
// 1, which moves it back.
constexpr uint8_t kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};

constexpr uint8_t kPermutationP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// Picks 56 of the 64 key bits; the multiples of 8, which are the parity bits, do not occur. The
// first 28 entries form half c, the last 28 half d.
constexpr uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

// Picks 48 of the 56 bits: the first 24 entries read only half c (1 to 28), the last 24 only half
// d (29 to 56).
constexpr uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

constexpr uint8_t kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kSubstitutionBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

// Output bit i (1 = most significant of outBits) is input bit table[i - 1] (1 = most
// significant of inBits).
constexpr uint64_t Permute(uint64_t in, int inBits, const uint8_t* table, int outBits)
{
    // Entry 58 of a 64-bit input, for example, reads the bit at shift 64 - 58 = 6. The bit picked
    // first ends up highest, pushed there by the later shifts.
    uint64_t out = 0;
    for (int i = 0; i < outBits; ++i)
        out = (out << 1) | ((in >> (inBits - table[i])) & 1);
    return out;
}

// Substitution box j followed by the permutation P, for each 6-bit input: the round function is
// then eight lookups.
using SPTables = std::array<std::array<uint32_t, 64>, 8>;

constexpr SPTables BuildSPTables()
{
    SPTables tables{};
    for (int box = 0; box < 8; ++box) {
        for (int input = 0; input < 64; ++input) {
            // The outer two of the six bits choose the row and the inner four the column: input 45
            // (binary 101101) gives row 3 and column 6, which holds 1 in box 0.
            const int row = ((input >> 4) & 2) | (input & 1);
            const int column = (input >> 1) & 0xF;
            const uint64_t placed = static_cast<uint64_t>(kSubstitutionBoxes[box][row][column]) << (28 - 4 * box);
            tables[box][input] = static_cast<uint32_t>(Permute(placed, 32, kPermutationP, 32));
        }
    }
    return tables;
}

constexpr SPTables kSPTables = BuildSPTables();

uint32_t RoundFunction(uint32_t right, uint64_t subkey)
{
    // The expansion E as a 34-bit value: bit 32, bits 1 to 32, bit 1; chunk j starts at bit 4j.
    const uint64_t expanded = (static_cast<uint64_t>(right & 1) << 33) | (static_cast<uint64_t>(right) << 1) |
                              (right >> 31);
    uint32_t result = 0;
    for (int box = 0; box < 8; ++box) {
        // The expanded value steps by 4 bits and the subkey by 6, so neighbouring chunks share two
        // bits of right while each box has its own key bits. Box 0 uses shifts 28 and 42, box 7
        // uses 0 and 0.
        const unsigned chunk = static_cast<unsigned>(((expanded >> (28 - 4 * box)) ^ (subkey >> (42 - 6 * box))) & 0x3F);
        // P sends the outputs of the boxes to different bits, so OR joins them without overlap.
        result |= kSPTables[box][chunk];
    }
    return result;
}

uint64_t LoadBigEndian(const BYTE bytes[8])
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

void StoreBigEndian(uint64_t value, BYTE bytes[8])
{
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<BYTE>(value);
        value >>= 8;
    }
}

constexpr uint32_t kMask28 = 0x0FFFFFFF;

uint32_t Rotate28(uint32_t half, int count)
{
    // The half must lie within 28 bits. The mask drops what moves past bit 27: 0x08000000 turned
    // by 1 gives 0x00000001.
    return ((half << count) | (half >> (28 - count))) & kMask28;
}

}  // namespace

void CDESCipher::BuildKeySchedule(const BYTE key[8], DESKeySchedule& schedule)
{
    const uint64_t permuted = Permute(LoadBigEndian(key), 64, kPermutedChoice1, 56);
    uint32_t c = static_cast<uint32_t>(permuted >> 28) & kMask28;
    uint32_t d = static_cast<uint32_t>(permuted) & kMask28;
    for (int round = 0; round < 16; ++round) {
        c = Rotate28(c, kKeyShifts[round]);
        d = Rotate28(d, kKeyShifts[round]);
        // The rotations add up from round to round, so this loop must run in order. Half c goes in
        // front of d because the table counts c's bits from 1.
        schedule.subkeys[round] = Permute((static_cast<uint64_t>(c) << 28) | d, 56, kPermutedChoice2, 48);
    }
}

void CDESCipher::ProcessBlock(const DESKeySchedule& schedule, bool decrypt, const BYTE in[8], BYTE out[8])
{
    const uint64_t permuted = Permute(LoadBigEndian(in), 64, kInitialPermutation, 64);
    uint32_t left = static_cast<uint32_t>(permuted >> 32);
    uint32_t right = static_cast<uint32_t>(permuted);
    for (int round = 0; round < 16; ++round) {
        // Deciphering runs the same rounds with the round keys taken from last to first.
        const uint64_t subkey = schedule.subkeys[decrypt ? 15 - round : round];
        const uint32_t next = left ^ RoundFunction(right, subkey);
        left = right;
        right = next;
    }
    // The halves are exchanged after the last round.
    const uint64_t preOutput = (static_cast<uint64_t>(right) << 32) | left;
    StoreBigEndian(Permute(preOutput, 64, kFinalPermutation, 64), out);
}

HRESULT CDESCipher::EncryptECB(CAlignedByteBuffer& data, const CAlignedByteBuffer& key)
{
    return ProcessECB(data, key, false);
}

HRESULT CDESCipher::DecryptECB(CAlignedByteBuffer& data, const CAlignedByteBuffer& key)
{
    return ProcessECB(data, key, true);
}

HRESULT CDESCipher::ProcessECB(CAlignedByteBuffer& data, const CAlignedByteBuffer& key, bool decrypt)
{
    const unsigned long length = data.GetDataLength();
    if (length == 0 || !data.GetData() || !key.GetData() || key.GetDataLength() < 8)
        return E_INVALIDARG;
    // Above this limit adding 7 would wrap: 0xFFFFFFF9 + 7 is 0 in 32 bits.
    if (length > 0xFFFFFFF8UL)
        return E_INVALIDARG;
    // Rounds up to whole blocks: 13 becomes 16, and 16 stays 16.
    const unsigned long padded = (length + 7) & ~7UL;

    // The schedule is built before data is reallocated, so a key that shares data's block is
    // still intact when it is read.
    DESKeySchedule schedule;
    BuildKeySchedule(key.GetData(), schedule);

    // data.Allocate releases the old bytes, so they are kept here first. The scratch block is
    // zeroed over its whole padded size, and the bytes behind length therefore serve as the
    // padding.
    CAlignedByteBuffer scratch;
    HRESULT hr = scratch.Allocate(padded);
    if (FAILED(hr))
        return hr;
    std::memcpy(scratch.GetData(), data.GetData(), length);

    // A failure here leaves data empty, since Allocate gives up the old block first.
    hr = data.Allocate(padded);
    if (SUCCEEDED(hr))
        hr = data.SetDataLength(padded);
    if (FAILED(hr))
        return hr;

    for (unsigned long offset = 0; offset < padded; offset += 8)
        ProcessBlock(schedule, decrypt, scratch.GetData() + offset, data.GetData() + offset);
    return S_OK;
}
