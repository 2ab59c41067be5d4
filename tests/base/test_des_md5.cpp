// DES against the published known answers (FIPS 81 and NBS SP 500-20 vectors) and the ECB buffer
// rules; MD5 against the RFC 1321 test suite, in the digest's group-reversed byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/DESCipher.h"
#include "base/MD5Hash.h"

namespace {

std::vector<BYTE> FromHex(const char* hex)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const BYTE* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

CAlignedByteBuffer Buffer(const std::vector<BYTE>& bytes)
{
    CAlignedByteBuffer buffer;
    EXPECT_EQ(S_OK, buffer.Assign(bytes.data(), static_cast<unsigned long>(bytes.size())));
    return buffer;
}

std::string Hex(const CAlignedByteBuffer& buffer)
{
    return ToHex(buffer.GetData(), buffer.GetDataLength());
}

}  // namespace

TEST(DESCipher, KnownAnswers)
{
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        // The worked example of the standard's literature.
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        // Variable plaintext and variable key known-answer tests (SP 500-20).
        {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
        {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
        {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
        {"0101010101010102", "0000000000000000", "869efd7f9f265a09"},
        // Substitution-table tests (SP 500-20), one exercising every box.
        {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
        {"0131d9619dc1376e", "5cd54ca83def57da", "7a389d10354bd271"},
        {"07a1133e4a0b2686", "0248d43806f67172", "868ebb51cab4599a"},
    };
    for (const Vector& v : vectors) {
        CAlignedByteBuffer data = Buffer(FromHex(v.plain));
        const CAlignedByteBuffer key = Buffer(FromHex(v.key));
        ASSERT_EQ(S_OK, CDESCipher().EncryptECB(data, key)) << v.key;
        EXPECT_EQ(v.cipher, Hex(data)) << v.key;
        ASSERT_EQ(S_OK, CDESCipher().DecryptECB(data, key)) << v.key;
        EXPECT_EQ(v.plain, Hex(data)) << v.key;
    }

    // FIPS 81, ECB mode: "Now is the time for all ", three blocks each enciphered on its own.
    CAlignedByteBuffer data = Buffer(FromHex("4e6f77206973207468652074696d6520666f7220616c6c20"));
    ASSERT_EQ(S_OK, CDESCipher().EncryptECB(data, Buffer(FromHex("0123456789abcdef"))));
    EXPECT_EQ("3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53", Hex(data));
}

TEST(DESCipher, PaddingAndKeyRules)
{
    const std::vector<BYTE> thirteen = FromHex("00112233445566778899aabbcc");
    const CAlignedByteBuffer key = Buffer(FromHex("0123456789abcdef"));

    // Thirteen bytes become two blocks; deciphering keeps the zero padding.
    CAlignedByteBuffer data = Buffer(thirteen);
    ASSERT_EQ(S_OK, CDESCipher().EncryptECB(data, key));
    EXPECT_EQ(16u, data.GetDataLength());
    ASSERT_EQ(S_OK, CDESCipher().DecryptECB(data, key));
    EXPECT_EQ("00112233445566778899aabbcc000000", Hex(data));

    // Only the first 8 key bytes count, and the lowest bit of each byte (parity) is ignored.
    const char* equivalentKeys[] = {"0123456789abcdef", "0123456789abcdefffeeddcc", "0022446688aaccee",
                                    "0123456789abcdef00"};
    std::string first;
    for (const char* k : equivalentKeys) {
        CAlignedByteBuffer block = Buffer(FromHex("0123456789abcdef"));
        ASSERT_EQ(S_OK, CDESCipher().EncryptECB(block, Buffer(FromHex(k)))) << k;
        if (first.empty())
            first = Hex(block);
        EXPECT_EQ(first, Hex(block)) << k;
    }

    // Refused without touching the data: a 7-byte key, a key or data without bytes.
    struct Refusal {
        const char* what;
        CAlignedByteBuffer data;
        CAlignedByteBuffer key;
    };
    Refusal refusals[] = {
        {"seven key bytes", Buffer(thirteen), Buffer(FromHex("01234567890abc"))},
        {"empty key", Buffer(thirteen), CAlignedByteBuffer()},
        {"empty data", CAlignedByteBuffer(), Buffer(FromHex("0123456789abcdef"))},
        {"data block without used bytes", CAlignedByteBuffer(16), Buffer(FromHex("0123456789abcdef"))},
    };
    for (Refusal& r : refusals) {
        const std::string before = Hex(r.data);
        EXPECT_EQ(E_INVALIDARG, CDESCipher().EncryptECB(r.data, r.key)) << r.what;
        EXPECT_EQ(E_INVALIDARG, CDESCipher().DecryptECB(r.data, r.key)) << r.what;
        EXPECT_EQ(before, Hex(r.data)) << r.what;
    }

    // A key that is the data buffer itself is read before the buffer is replaced.
    CAlignedByteBuffer self = Buffer(FromHex("0123456789abcdef"));
    ASSERT_EQ(S_OK, CDESCipher().EncryptECB(self, self));
    CAlignedByteBuffer expected = Buffer(FromHex("0123456789abcdef"));
    ASSERT_EQ(S_OK, CDESCipher().EncryptECB(expected, Buffer(FromHex("0123456789abcdef"))));
    EXPECT_EQ(Hex(expected), Hex(self));
}

TEST(MD5Hash, RFC1321TestSuiteInGroupReversedOrder)
{
    struct Vector {
        std::string message;
        const char* standardDigest;
    };
    const Vector vectors[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Lengths around the padding boundary: 55, 56 and 64 bytes.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    };
    for (const Vector& v : vectors) {
        CAlignedByteBuffer out;
        ASSERT_EQ(S_OK, CMD5Hash().ComputeDigest(out, reinterpret_cast<const BYTE*>(v.message.data()),
                                                 static_cast<DWORD>(v.message.size())));
        ASSERT_EQ(16u, out.GetDataLength());
        std::vector<BYTE> expected = FromHex(v.standardDigest);
        for (size_t group = 0; group < 16; group += 4)
            CMD5Hash::ReverseGroupByteOrder(&expected[group]);
        EXPECT_EQ(ToHex(expected.data(), 16), Hex(out)) << v.message;
    }

    CAlignedByteBuffer out;
    ASSERT_EQ(S_OK, CMD5Hash().ComputeDigest(out, reinterpret_cast<const BYTE*>("abc"), 3));
    EXPECT_EQ("98500190b04fd23c7d3f96d6727fe128", Hex(out));

    // One object, two digests: each starts from the initial state.
    CMD5Hash hash;
    CAlignedByteBuffer second;
    ASSERT_EQ(S_OK, hash.ComputeDigest(out, reinterpret_cast<const BYTE*>("message digest"), 14));
    ASSERT_EQ(S_OK, hash.ComputeDigest(second, reinterpret_cast<const BYTE*>("abc"), 3));
    EXPECT_EQ("98500190b04fd23c7d3f96d6727fe128", Hex(second));

    EXPECT_EQ(E_INVALIDARG, hash.ComputeDigest(out, reinterpret_cast<const BYTE*>("abc"), 0));
    EXPECT_EQ(E_POINTER, hash.ComputeDigest(out, nullptr, 3));
}
