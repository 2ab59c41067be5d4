#pragma once
// Helpers of the tests of packed description blobs: packing a document and rewriting a blob the
// way a packer would seal it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/DESCipher.h"
#include "base/MD5Hash.h"
#include "com/MCMetaInfo.h"

namespace blobtest {

using Bytes = std::vector<BYTE>;

inline Bytes Pack(const CPSDOM& document)
{
    CMCMetaInfoWriter writer;
    EXPECT_EQ(S_OK, writer.PackMetaInfoBlob(&document));
    const CAlignedByteBuffer& blob = writer.GetBlob();
    return Bytes(blob.GetData(), blob.GetData() + blob.GetDataLength());
}

// The digest of everything from offset 32, as a packer writes it.
inline void Reseal(Bytes& blob)
{
    CAlignedByteBuffer digest;
    ASSERT_EQ(S_OK, CMD5Hash().ComputeDigest(digest, blob.data() + 32, static_cast<DWORD>(blob.size() - 32)));
    std::memcpy(blob.data() + 16, digest.GetData(), 16);
}

// The enciphered body of the blob (everything from offset 36) with the deciphered text length T
// changed.
inline void EncipherBodyWithTextLength(const Bytes& blob, DWORD textLength, CAlignedByteBuffer& body)
{
    CAlignedByteBuffer key;
    ASSERT_EQ(S_OK, BuildMetaInfoKey(key));
    ASSERT_EQ(S_OK, body.Assign(blob.data() + 36, static_cast<unsigned long>(blob.size() - 36)));
    ASSERT_EQ(S_OK, CDESCipher().DecryptECB(body, key));
    std::memcpy(body.GetData(), &textLength, 4);
    ASSERT_EQ(S_OK, CDESCipher().EncryptECB(body, key));
}

}  // namespace blobtest
