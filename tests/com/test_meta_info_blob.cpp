// The packed description format: packing, checking and unpacking a blob, and the blobs a reader
// refuses even when their digest is right.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/DESCipher.h"
#include "base/MD5Hash.h"
#include "base/PSDOMXML.h"
#include "com/MCMetaInfo.h"
#include "com/MDCDshowFilterXMLDoc.h"
#include "com/MDCXMLDoc.h"
#include "TempFolder.h"
#include "MetaInfoBlobSupport.h"

namespace {

using blobtest::Bytes;
using blobtest::Pack;
using blobtest::Reseal;

// Copying the bytes avoids reading a DWORD through a pointer that may not be aligned. The range is
// not checked, so offset + 4 must not exceed the size of the blob.
DWORD Read32(const Bytes& bytes, size_t offset)
{
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The digest is left as it was: to get past the digest check with a changed field, call Reseal
// afterwards.
void Write32(Bytes& bytes, size_t offset, DWORD value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Changes the deciphered text length T and seals the blob again.
void RewriteTextLength(Bytes& blob, DWORD textLength)
{
    CAlignedByteBuffer body;
    ASSERT_NO_FATAL_FAILURE(blobtest::EncipherBodyWithTextLength(blob, textLength, body));
    // The new body goes over the old ciphertext in place, so both must have the same size: 148 -
    // 36 = 112 bytes for a text of 100. Resealing comes last because the digest must match the new
    // ciphertext; otherwise the blob would be refused for its digest and not for its text length.
    ASSERT_EQ(blob.size() - 36, body.GetDataLength());
    std::memcpy(blob.data() + 36, body.GetData(), body.GetDataLength());
    Reseal(blob);
}

HRESULT Unpack(const Bytes& bytes, std::unique_ptr<CPSDOM>& document, std::string* text = nullptr)
{
    CMCMetaInfoReader reader(&CMDCDshowFilterXMLDocModule::EnsureClassesRegistered);
    CAlignedByteBuffer blob;
    // Empty input leaves the buffer without data, which the reader answers with E_POINTER.
    if (!bytes.empty()) {
        EXPECT_EQ(S_OK, blob.Assign(bytes.data(), static_cast<unsigned long>(bytes.size())));
    }
    CAlignedByteBuffer scratch(64);
    // The out-pointer starts as a non-null value so that a reader that fails without clearing it
    // is noticed. Clearing matters here, because document takes ownership of whatever is left and
    // would delete it.
    CPSDOM* out = reinterpret_cast<CPSDOM*>(1);
    HRESULT hr = reader.UnpackMetaInfoBlob(&out, scratch, blob);
    document.reset(out);
    EXPECT_EQ(nullptr, scratch.GetData()) << "the deciphered bytes are released";
    if (text)
        *text = reader.GetText();
    return hr;
}

// A document whose XML text is exactly `length` bytes long.
std::unique_ptr<CMDCDshowFilterXMLDocModuleDescription> DocumentOfTextLength(size_t length)
{
    // The text is saved twice: once to measure it, and once more after the description has been
    // filled up to the wanted length. If the first text has 55 bytes and 100 are wanted, the
    // description gets 45 letters; an x takes one byte in the text and needs no escaping.
    auto doc = std::make_unique<CMDCDshowFilterXMLDocModuleDescription>();
    std::string text;
    EXPECT_EQ(S_OK, SaveObjectToXmlText(text, doc.get()));
    // The length must be at least that of the first text, or the subtraction below wraps around.
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_LE(text.size(), length);
    doc->m_wsDescr.assign(length - text.size(), L'x');
    EXPECT_EQ(S_OK, SaveObjectToXmlText(text, doc.get()));
    EXPECT_EQ(length, text.size());
    return doc;
}

}  // namespace

TEST(MetaInfoBlob, PackAndUnpack)
{
    std::unique_ptr<CMDCDshowFilterXMLDocModuleDescription> doc = DocumentOfTextLength(100);
    std::string written;
    ASSERT_EQ(S_OK, SaveObjectToXmlText(written, doc.get()));

    const Bytes blob = Pack(*doc);
    // The header takes 36 bytes: signature at 0, digest at 16 and ciphertext length L at 32. The
    // text length and the text make 4 + 100 = 104 bytes, which already fill 13 DES blocks of 8,
    // yet L is 112, one block more. The blob is therefore 36 + 112 = 148 bytes.
    ASSERT_EQ(148u, blob.size());
    EXPECT_EQ(0, std::memcmp(blob.data(), MCMetaInfo::kSignature, 16));
    EXPECT_EQ(112u, Read32(blob, 32));
    EXPECT_EQ(S_OK, CMCMetaInfoReader::VerifyMetaInfoBlob(blob.data(), static_cast<DWORD>(blob.size())));
    // The text is not readable in the blob.
    const std::string raw(blob.begin(), blob.end());
    EXPECT_EQ(std::string::npos, raw.find("CMDCDshowFilterXMLDocModuleDescription"));

    std::unique_ptr<CPSDOM> back;
    std::string text;
    ASSERT_EQ(S_OK, Unpack(blob, back, &text));
    // Two comparisons are made: the text the reader deciphered, and the text saved again from the
    // document it built. The second one also catches a field that is lost while loading.
    EXPECT_EQ(written, text);
    ASSERT_NE(nullptr, back);
    std::string again;
    ASSERT_EQ(S_OK, SaveObjectToXmlText(again, back.get()));
    EXPECT_EQ(written, again);

    // The blob buffer is wiped and released once its ciphertext is copied out.
    CMCMetaInfoReader reader(&CMDCDshowFilterXMLDocModule::EnsureClassesRegistered);
    CAlignedByteBuffer buffer, scratch;
    ASSERT_EQ(S_OK, buffer.Assign(blob.data(), static_cast<unsigned long>(blob.size())));
    CPSDOM* out = nullptr;
    ASSERT_EQ(S_OK, reader.UnpackMetaInfoBlob(&out, scratch, buffer));
    delete out;
    EXPECT_EQ(nullptr, buffer.GetData());
    EXPECT_EQ(E_POINTER, reader.UnpackMetaInfoBlob(nullptr, scratch, buffer));

    // A whole component document survives the trip too.
    CMDCComComponentXMLDoc component;
    component.m_wsModuleName = L"module.dll";
    auto* object = new CMDCComObjectXMLDoc();
    object->m_wsFriendlyName = L"Described";
    ASSERT_EQ(S_OK, component.AddObject(object));
    ASSERT_EQ(S_OK, SaveObjectToXmlText(written, &component));
    // Unpack replaces the document held in back, so the first one is deleted here.
    ASSERT_EQ(S_OK, Unpack(Pack(component), back, &text));
    EXPECT_EQ(written, text);
    EXPECT_NE(nullptr, dynamic_cast<CMDCComComponentXMLDoc*>(back.get()));
}

TEST(MetaInfoBlob, RefusedBlobs)
{
    std::unique_ptr<CMDCDshowFilterXMLDocModuleDescription> doc = DocumentOfTextLength(100);
    const Bytes good = Pack(*doc);
    // This is L of the unchanged blob, 148 - 36 = 112, from which the cases derive their wrong
    // lengths.
    const DWORD plainLength = static_cast<DWORD>(good.size() - 36);

    // Verifying and unpacking have separate results because verifying does not compare L with the
    // bytes present and does not look at the text length. Some blobs therefore pass the first and
    // fail the second.
    struct Case {
        const char* what;
        void (*change)(Bytes& blob, DWORD plainLength);
        HRESULT verified;
        HRESULT unpacked;
    };
    // Sealed cases carry a right digest, so it is the changed field that decides. L of 112 + 8 =
    // 120 needs 156 bytes where 148 exist. A text length of 112 - 7 = 105 is refused, and
    // 0xFFFFFFFC plus the 4 bytes of its own field wraps to 0 in 32 bits. A text length of 3 is in
    // range but gives no document, hence E_FAIL and not E_INVALIDARG.
    const Case cases[] = {
        {"signature byte changed", [](Bytes& b, DWORD) { b[5] ^= 1; }, E_INVALIDARG, E_INVALIDARG},
        {"digest byte changed", [](Bytes& b, DWORD) { b[20] ^= 1; }, E_INVALIDARG, E_INVALIDARG},
        {"length byte changed", [](Bytes& b, DWORD) { b[32] ^= 1; }, E_INVALIDARG, E_INVALIDARG},
        {"first ciphertext byte changed", [](Bytes& b, DWORD) { b[36] ^= 0x80; }, E_INVALIDARG, E_INVALIDARG},
        {"last byte changed", [](Bytes& b, DWORD) { b.back() ^= 1; }, E_INVALIDARG, E_INVALIDARG},
        {"L of 8, sealed", [](Bytes& b, DWORD) { Write32(b, 32, 8); Reseal(b); }, E_INVALIDARG, E_INVALIDARG},
        {"L of 0, sealed", [](Bytes& b, DWORD) { Write32(b, 32, 0); Reseal(b); }, E_INVALIDARG, E_INVALIDARG},
        {"L beyond the maximum, sealed", [](Bytes& b, DWORD) { Write32(b, 32, 0x200008); Reseal(b); },
         E_INVALIDARG, E_INVALIDARG},
        {"L past the end of the blob, sealed", [](Bytes& b, DWORD n) { Write32(b, 32, n + 8); Reseal(b); }, S_OK,
         E_INVALIDARG},
        {"text length past the deciphered bytes", [](Bytes& b, DWORD n) { RewriteTextLength(b, n - 7); }, S_OK,
         E_INVALIDARG},
        {"text length that wraps around", [](Bytes& b, DWORD) { RewriteTextLength(b, 0xFFFFFFFC); }, S_OK,
         E_INVALIDARG},
        {"text length of no document", [](Bytes& b, DWORD) { RewriteTextLength(b, 3); }, S_OK, E_FAIL},
        {"shorter than a header", [](Bytes& b, DWORD) { b.resize(35); }, E_INVALIDARG, E_INVALIDARG},
        {"a header without ciphertext", [](Bytes& b, DWORD) { b.resize(36); Write32(b, 32, 16); Reseal(b); }, S_OK,
         E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // Each case changes a copy of its own, so no change carries over to the next one.
        Bytes blob = good;
        c.change(blob, plainLength);
        EXPECT_EQ(c.verified, CMCMetaInfoReader::VerifyMetaInfoBlob(blob.data(), static_cast<DWORD>(blob.size())))
            << c.what;
        std::unique_ptr<CPSDOM> back;
        EXPECT_EQ(c.unpacked, Unpack(blob, back)) << c.what;
        EXPECT_EQ(nullptr, back) << c.what;
    }

    // The shortest and the longest ciphertext lengths are in bounds.
    for (DWORD length : {16ul, 0x200000ul}) {
        // The blob keeps its 148 bytes even when L says 0x200000: verifying checks only the bounds
        // of L, and 8 and 0x200008 were refused above.
        Bytes blob = good;
        Write32(blob, 32, length);
        Reseal(blob);
        EXPECT_EQ(S_OK, CMCMetaInfoReader::VerifyMetaInfoBlob(blob.data(), static_cast<DWORD>(blob.size()))) << length;
    }
    EXPECT_EQ(E_POINTER, CMCMetaInfoReader::VerifyMetaInfoBlob(nullptr, 100));
    // An empty blob buffer has no bytes to check.
    std::unique_ptr<CPSDOM> back;
    EXPECT_EQ(E_POINTER, Unpack(Bytes(), back));
}

TEST(MetaInfoBlob, WriterFileAndHeaderTest)
{
    CMCMetaInfoWriter writer;
    TempFolder folder;
    const std::wstring path = folder.File(L"blob.bin");
    // Nothing has been packed yet, so there is no blob to write.
    EXPECT_EQ(E_FAIL, writer.WriteMetaInfoBlobToFile(path.c_str()));
    EXPECT_EQ(E_POINTER, writer.PackMetaInfoBlob(nullptr));
    EXPECT_EQ(E_POINTER, writer.WriteMetaInfoBlobToFile(nullptr));

    std::unique_ptr<CMDCDshowFilterXMLDocModuleDescription> doc = DocumentOfTextLength(60);
    ASSERT_EQ(S_OK, writer.PackMetaInfoBlob(doc.get()));
    // The file already holds 500 bytes. Leftovers from it would show in the size compared below.
    folder.Write(L"blob.bin", std::string(500, 'x'));
    ASSERT_EQ(S_OK, writer.WriteMetaInfoBlobToFile(path.c_str()));
    const CAlignedByteBuffer& blob = writer.GetBlob();
    ASSERT_EQ(static_cast<LONGLONG>(blob.GetDataLength()), TempFolder::SizeOf(path));
    EXPECT_EQ(E_FAIL, writer.WriteMetaInfoBlobToFile(folder.File(L"none\\blob.bin").c_str()));

    // The 17 bytes are accepted as a whole and refused when the length given is 15. A packed blob
    // is refused as well, although it is long enough.
    const BYTE executable[] = {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00,
                               0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xB8};
    EXPECT_EQ(S_OK, CMCMetaInfoResource::IsExecutableImage(executable, sizeof(executable)));
    EXPECT_EQ(E_INVALIDARG, CMCMetaInfoResource::IsExecutableImage(executable, 15));
    EXPECT_EQ(E_INVALIDARG, CMCMetaInfoResource::IsExecutableImage(blob.GetData(), blob.GetDataLength()));
    EXPECT_EQ(E_POINTER, CMCMetaInfoResource::IsExecutableImage(nullptr, 16));
}
