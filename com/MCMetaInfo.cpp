/*
 * Finds a module's packed description resource, checks and deciphers it into a document object
 * and, for tools, packs a document back into the same layout. A load copies the resource into
 * m_blob; UnpackMetaInfoBlob takes such a blob, runs VerifyMetaInfoBlob before deciphering and
 * hands the text to the XML loader. PackMetaInfoBlob goes the opposite way and must succeed before
 * WriteMetaInfoBlobToFile has anything to write. Both directions share the key and the
 * little-endian helpers, so a change of layout has to reach both.
 */
#include "com/MCMetaInfo.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/DESCipher.h"
#include "base/MD5Hash.h"
#include "base/PSDOMXML.h"
#include "base/ScopedHandle.h"
#include "base/TQBFile.h"
#include "base/TextHelpers.h"
#include "com/MDCXMLDoc.h"

namespace MCMetaInfo {
const BYTE kSignature[16] = {0x21, 0x85, 0x4D, 0xD7, 0x52, 0xEF, 0x6A, 0x47,
                             0x92, 0xD5, 0x33, 0xAD, 0x45, 0x61, 0x95, 0x58};
const wchar_t kResourceName[] = L"MCDMETAINFO";
}  // namespace MCMetaInfo

namespace {

// The constant of the build from which the packer and the reader derive their DES key. It seals
// the module's own description against casual change; it is not a secret of any user.
const BYTE kKeyConstant[16] = {0x5A, 0x55, 0x56, 0x4F, 0x4D, 0x43, 0x44, 0x2D,
                               0x8E, 0x31, 0xC4, 0x72, 0x19, 0xB6, 0x0D, 0xE3};

constexpr WORD kPreferredLanguage = 1033;
// The identifier of the first lookup, and RT_RCDATA, the type of the second.
constexpr WORD kResourceIdentifier = 10;

const BYTE kDosHeader[16] = {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00,
                             0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};

DWORD ReadLittleEndian32(const BYTE* bytes)
{
    // Each byte is widened to DWORD before its shift, because a byte of 0x80 or more shifted by 24
    // as an int would reach the sign bit. The bytes 10 27 00 00 (hex) give 0x2710, which is 10000.
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
           (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

void WriteLittleEndian32(DWORD value, BYTE* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

// A std::string that is overwritten before its memory goes: it carries deciphered text.
class WipedString {
public:
    WipedString(const char* text, size_t length) : m_text(text, length) {}
    ~WipedString()
    {
        if (!m_text.empty())
            SecureZeroMemory(&m_text[0], m_text.size());
    }
    WipedString(const WipedString&) = delete;
    WipedString& operator=(const WipedString&) = delete;
    const std::string& Get() const { return m_text; }

private:
    std::string m_text;
};

}  // namespace

// Packer and reader agree on the key only while kKeyConstant stays the same. After a change, blobs
// packed earlier still pass VerifyMetaInfoBlob, whose digest covers the ciphertext and not the
// key, but they no longer decipher to their text.
HRESULT BuildMetaInfoKey(CAlignedByteBuffer& key)
{
    return CMD5Hash().ComputeDigest(key, kKeyConstant, sizeof(kKeyConstant));
}

// ---- CMCMetaInfoResource

HRESULT CMCMetaInfoResource::LoadMetaInfoResource(HMODULE module)
{
    m_blob.Free();
    if (!module)
        return E_POINTER;
    HRSRC resource = FindResourceExW(module, MCMetaInfo::kResourceName, MAKEINTRESOURCEW(kResourceIdentifier),
                                     kPreferredLanguage);
    // FindResourceExW takes the type before the name and FindResourceW the name before the type,
    // so the same two arguments describe a different resource here.
    if (!resource)
        resource = FindResourceW(module, MCMetaInfo::kResourceName, MAKEINTRESOURCEW(kResourceIdentifier));
    if (!resource)
        return E_FAIL;

    HGLOBAL handle = LoadResource(module, resource);
    if (!handle)
        return E_FAIL;
    HRESULT hr = E_FAIL;
    const DWORD size = SizeofResource(module, resource);
    // The bound covers signature and digest only: a resource of 32 to 35 bytes loads here and is
    // refused later by VerifyMetaInfoBlob, which wants the full 36-byte header.
    if (size >= MCMetaInfo::kMinResourceSize) {
        const void* bytes = LockResource(handle);
        // The bytes lie in the module's mapping, so they are copied: LoadMetaInfoResourceFromFile
        // lets go of its module on return.
        if (bytes && SUCCEEDED(m_blob.Assign(bytes, size)))
            hr = S_OK;
    }
    FreeResource(handle);
    return hr;
}

HRESULT CMCMetaInfoResource::LoadOwnMetaInfoResource()
{
    HMODULE module = ModuleOfThisCode();
    if (!module) {
        m_blob.Free();
        return E_FAIL;
    }
    return LoadMetaInfoResource(module);
}

HRESULT CMCMetaInfoResource::LoadMetaInfoResourceFromFile(const wchar_t* path)
{
    m_blob.Free();
    if (!path)
        return E_POINTER;
    // As data only: none of the file's code runs.
    CScopedModule module(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module)
        return E_FAIL;
    return LoadMetaInfoResource(module.Get());
}

BOOL CALLBACK CMCMetaInfoResource::EnumTypeCallback(HMODULE module, LPWSTR, LONG_PTR context)
{
    return module && context ? TRUE : FALSE;
}

BOOL CALLBACK CMCMetaInfoResource::EnumNameCallback(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR context)
{
    auto* found = reinterpret_cast<CMCResourceNameContext*>(context);
    if (found && name && !found->bFound) {
        found->bFound = true;
        // A name without high bits is an integer identifier and must not be read as a string. Real
        // strings are copied, as they are only lent for the callback.
        if (IS_INTRESOURCE(name)) {
            found->bIsIdentifier = true;
            found->wIdentifier = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        } else {
            found->wsName = name;
        }
    }
    return TRUE;
}

BOOL CALLBACK CMCMetaInfoResource::EnumLanguageCallback(HMODULE module, LPCWSTR, LPCWSTR, WORD, LONG_PTR context)
{
    return module && context ? TRUE : FALSE;
}

HRESULT CMCMetaInfoResource::IsExecutableImage(const BYTE* buffer, DWORD size)
{
    if (!buffer)
        return E_POINTER;
    if (size < sizeof(kDosHeader) || std::memcmp(buffer, kDosHeader, sizeof(kDosHeader)) != 0)
        return E_INVALIDARG;
    return S_OK;
}

// ---- CMCMetaInfoReader

CMCMetaInfoReader::CMCMetaInfoReader(EnsureRegisteredFunction ensureRegistered)
{
    if (ensureRegistered)
        ensureRegistered();
}

HRESULT CMCMetaInfoReader::VerifyMetaInfoBlob(const BYTE* blob, DWORD size)
{
    if (!blob)
        return E_POINTER;
    if (size < MCMetaInfo::kHeaderSize)
        return E_INVALIDARG;
    if (std::memcmp(blob, MCMetaInfo::kSignature, sizeof(MCMetaInfo::kSignature)) != 0)
        return E_INVALIDARG;
    const DWORD cipherLength = ReadLittleEndian32(blob + 32);
    // One unsigned comparison tests both bounds. A length of 8 gives 8 - 16, which wraps to
    // 0xFFFFFFF8 and exceeds 0x1FFFF0, so it is refused just like a length above 0x200000.
    if (cipherLength - MCMetaInfo::kMinCipherLength > MCMetaInfo::kMaxCipherLength - MCMetaInfo::kMinCipherLength)
        return E_INVALIDARG;

    CAlignedByteBuffer digest;
    // The digest starts at the length field, so that field is sealed along with the ciphertext.
    // The size check above keeps size - 32 from wrapping.
    HRESULT hr = CMD5Hash().ComputeDigest(digest, blob + 32, size - 32);
    if (FAILED(hr))
        return hr;
    if (std::memcmp(digest.GetData(), blob + 16, 16) != 0)
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CMCMetaInfoReader::UnpackMetaInfoBlob(CPSDOM** document, CAlignedByteBuffer& scratch,
                                              CAlignedByteBuffer& blob)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    m_text.Free();
    scratch.Free();
    try {
        const BYTE* bytes = blob.GetData();
        const DWORD size = blob.GetDataLength();
        HRESULT hr = VerifyMetaInfoBlob(bytes, size);
        if (FAILED(hr))
            return hr;
        // The length field may not claim more ciphertext than the blob holds.
        if (ReadLittleEndian32(bytes + 32) > size - MCMetaInfo::kHeaderSize)
            return E_INVALIDARG;

        hr = scratch.Assign(bytes + MCMetaInfo::kHeaderSize, size - MCMetaInfo::kHeaderSize);
        // The pointer bytes leads into blob and must not be used after this. The release happens
        // even when the copy failed, whereas a blob refused above stays with the caller.
        blob.Free();
        if (FAILED(hr))
            return hr;

        CAlignedByteBuffer key;
        hr = BuildMetaInfoKey(key);
        if (SUCCEEDED(hr))
            hr = CDESCipher().DecryptECB(scratch, key);
        if (FAILED(hr)) {
            scratch.Free();
            return hr;
        }

        // The text must lie inside the deciphered bytes.
        const DWORD plainLength = scratch.GetDataLength();
        // L is at least 16 and no larger than what follows the header, so at least two DES blocks
        // were deciphered and the length field can be read.
        const DWORD textLength = ReadLittleEndian32(scratch.GetData());
        // The sum is made in 64 bits: a text length of 0xFFFFFFFC plus 8 would wrap to 4 in a
        // DWORD and pass, but here it is 0x100000004 and is refused.
        if (static_cast<ULONGLONG>(textLength) + 8 > plainLength) {
            scratch.Free();
            return E_INVALIDARG;
        }
        hr = m_text.Allocate(textLength + 1);
        if (SUCCEEDED(hr)) {
            std::memcpy(m_text.GetData(), scratch.GetData() + 8, textLength);
            hr = m_text.SetDataLength(textLength);
        }
        scratch.Free();
        if (FAILED(hr))
            return hr;

        const WipedString text(reinterpret_cast<const char*>(m_text.GetData()), textLength);
        // m_text keeps its copy even if the XML cannot be loaded, so GetText still returns what
        // was deciphered.
        return LoadObjectFromXmlTextSafe(document, text.Get(), nullptr);
    } catch (const std::bad_alloc&) {
        scratch.Free();
        return E_OUTOFMEMORY;
    }
}

std::string CMCMetaInfoReader::GetText() const
{
    if (!m_text.GetData())
        return std::string();
    return std::string(reinterpret_cast<const char*>(m_text.GetData()), m_text.GetDataLength());
}

// ---- CMCMetaInfoWriter

CMCMetaInfoWriter::CMCMetaInfoWriter()
{
    CMDCComComponentXMLDoc::EnsureClassesRegistered();
}

HRESULT CMCMetaInfoWriter::PackMetaInfoBlob(const CPSDOM* document)
{
    m_blob.Free();
    if (!document)
        return E_POINTER;
    try {
        std::string text;
        HRESULT hr = SaveObjectToXmlText(text, document);
        if (FAILED(hr))
            return hr;
        // A reader refuses more than the maximum ciphertext: such a blob is not made.
        if (text.size() > MCMetaInfo::kMaxCipherLength - 8)
            return E_INVALIDARG;
        // At the limit the text has 0x1FFFF8 bytes; with the 8 bytes before it that makes
        // 0x200000, a whole number of 8-byte DES blocks. The cast therefore loses nothing.
        const DWORD textLength = static_cast<DWORD>(text.size());

        CAlignedByteBuffer plain;
        hr = plain.Allocate(textLength + 8);
        if (FAILED(hr))
            return hr;
        WriteLittleEndian32(textLength, plain.GetData());
        std::memcpy(plain.GetData() + 8, text.data(), textLength);
        SecureZeroMemory(&text[0], text.size());
        hr = plain.SetDataLength(textLength + 8);

        CAlignedByteBuffer key;
        if (SUCCEEDED(hr))
            hr = BuildMetaInfoKey(key);
        if (SUCCEEDED(hr))
            hr = CDESCipher().EncryptECB(plain, key);
        if (FAILED(hr))
            return hr;

        // The encryption worked in place, so plain now holds the ciphertext. With 112 bytes of it,
        // the body takes 116 bytes and the blob 148.
        const DWORD cipherLength = plain.GetDataLength();
        const DWORD bodyLength = cipherLength + 4;
        CAlignedByteBuffer blob;
        hr = blob.Allocate(bodyLength + 32);
        if (FAILED(hr))
            return hr;
        BYTE* out = blob.GetData();
        std::memcpy(out, MCMetaInfo::kSignature, sizeof(MCMetaInfo::kSignature));
        WriteLittleEndian32(cipherLength, out + 32);
        std::memcpy(out + MCMetaInfo::kHeaderSize, plain.GetData(), cipherLength);

        CAlignedByteBuffer digest;
        // The length and the ciphertext must be in place before this call, because the digest runs
        // over both. The digest itself is stored at offset 16, outside its own range.
        hr = CMD5Hash().ComputeDigest(digest, out + 32, bodyLength);
        if (FAILED(hr))
            return hr;
        std::memcpy(out + 16, digest.GetData(), 16);
        hr = blob.SetDataLength(bodyLength + 32);
        if (FAILED(hr))
            return hr;
        // m_blob is filled only after the other steps have succeeded, so a pack that fails earlier
        // leaves it empty and WriteMetaInfoBlobToFile returns E_FAIL.
        return m_blob.Assign(blob.GetData(), blob.GetDataLength());
    } catch (const std::bad_alloc&) {
        m_blob.Free();
        return E_OUTOFMEMORY;
    }
}

HRESULT CMCMetaInfoWriter::WriteMetaInfoBlobToFile(const wchar_t* path)
{
    if (!path)
        return E_POINTER;
    if (!m_blob.GetData() || m_blob.GetDataLength() == 0)
        return E_FAIL;
    CTQBFile file;
    HRESULT hr = file.Open(path, GENERIC_WRITE);
    if (FAILED(hr))
        return hr;
    const DWORD written = file.Write(m_blob.GetData(), m_blob.GetDataLength());
    file.Close();
    return written == m_blob.GetDataLength() ? S_OK : E_FAIL;
}
