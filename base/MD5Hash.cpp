/*
 * Computes an MD5 digest over a message held in memory. ComputeDigest runs InitState, Update and
 * Finish in that order on the object's own state; Update gathers bytes into 64-byte blocks and
 * hands each full one to Transform, which folds it into the four words. Finish sends its padding
 * through the same Update, so the last block takes the same path. Since the state is a member, one
 * object serves one computation at a time.
 */
#include "base/MD5Hash.h"

#include <cstring>

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kRotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t RotateLeft(uint32_t value, int count)
{
    return (value << count) | (value >> (32 - count));
}

uint32_t LoadLittleEndian(const BYTE* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void StoreLittleEndian(uint32_t value, BYTE* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

void CMD5Hash::InitState(MD5State& state)
{
    state.words[0] = 0x67452301;
    state.words[1] = 0xefcdab89;
    state.words[2] = 0x98badcfe;
    state.words[3] = 0x10325476;
    state.bitCount = 0;
    std::memset(state.block, 0, sizeof(state.block));
}

// Finish stores the word 0x67452301 as 01 23 45 67; this turns it into 67 45 23 01.
void CMD5Hash::ReverseGroupByteOrder(BYTE group[4])
{
    BYTE swap = group[0];
    group[0] = group[3];
    group[3] = swap;
    swap = group[1];
    group[1] = group[2];
    group[2] = swap;
}

void CMD5Hash::Transform(uint32_t words[4], const BYTE block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian(block + 4 * i);

    uint32_t a = words[0], b = words[1], c = words[2], d = words[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int g;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            // The factors 5, 3 and 7 are odd, so each round reads every message word once, in
            // another order: i = 16, 17, 18 read words 1, 6, 11 here.
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        // Only one word is new in each step; the other three move along one place.
        const uint32_t next = b + RotateLeft(a + f + kRoundConstants[i] + x[g], kRotations[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    words[0] += a;
    words[1] += b;
    words[2] += c;
    words[3] += d;
    SecureZeroMemory(x, sizeof(x));
}

void CMD5Hash::Update(MD5State& state, const BYTE* bytes, size_t length)
{
    // Taken before the count grows: 800 bits are 100 bytes, so 36 bytes already wait in the block.
    size_t used = static_cast<size_t>((state.bitCount / 8) % 64);
    state.bitCount += static_cast<uint64_t>(length) * 8;
    while (length > 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(state.block + used, bytes, take);
        used += take;
        bytes += take;
        length -= take;
        if (used == 64) {
            Transform(state.words, state.block);
            used = 0;
        }
    }
}

void CMD5Hash::Finish(MD5State& state, BYTE digest[16])
{
    // The length is saved first because the padding goes through Update, which raises bitCount.
    BYTE lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<BYTE>(state.bitCount >> (8 * i));

    // A one bit, zeros up to 56 bytes modulo 64, then the bit count of the message.
    static const BYTE kPadding[64] = {0x80};
    const size_t used = static_cast<size_t>((state.bitCount / 8) % 64);
    // At least one byte is added, so that the one bit has room: 10 used bytes take 46 more, and 60
    // take 60 to reach 56 in the next block. The most is 64, the size of kPadding.
    const size_t padLength = used < 56 ? 56 - used : 120 - used;
    Update(state, kPadding, padLength);
    // These eight bytes fill the block to 64, so Update runs the last Transform before the words
    // are read.
    Update(state, lengthBytes, sizeof(lengthBytes));

    for (int i = 0; i < 4; ++i)
        StoreLittleEndian(state.words[i], digest + 4 * i);
}

HRESULT CMD5Hash::ComputeDigest(CAlignedByteBuffer& out, const BYTE* bytes, DWORD length)
{
    if (!bytes)
        return E_POINTER;
    if (length == 0)
        return E_INVALIDARG;
    HRESULT hr = out.Allocate(16);
    if (FAILED(hr))
        return hr;

    InitState(m_state);
    Update(m_state, bytes, length);
    BYTE* digest = out.GetData();
    Finish(m_state, digest);
    SecureZeroMemory(&m_state, sizeof(m_state));

    // Each state word with its most significant byte first.
    for (int i = 0; i < 4; ++i)
        ReverseGroupByteOrder(digest + 4 * i);
    // Allocate set the used length to 0, so the 16 bytes count as content only from here.
    return out.SetDataLength(16);
}
