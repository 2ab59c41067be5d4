#pragma once
// The packed component description "MCDMETAINFO": the XML text of a description document,
// enciphered with DES, sealed with an MD5 digest and prefixed by a signature.
//
//   offset  size  field
//   0       16    signature
//   16      16    digest (CMD5Hash) of every byte from offset 32 to the end
//   32      4     L: ciphertext length, 16 to 0x200000
//   36      L     DES-ECB ciphertext of: T (4 bytes), 0 (4 bytes), T bytes of XML text, zero padding
//
// All numbers are little-endian. The DES key is the first 8 bytes of the digest of a constant of
// the build, derived anew on every pack and unpack.
#include <windows.h>

#include <string>

#include "base/AlignedByteBuffer.h"

class CPSDOM;

namespace MCMetaInfo {
constexpr DWORD kHeaderSize = 36;
constexpr DWORD kMinCipherLength = 16;
constexpr DWORD kMaxCipherLength = 0x200000;
// The smallest resource that is loaded at all: signature and digest.
constexpr DWORD kMinResourceSize = 32;
extern const BYTE kSignature[16];
// The resource's name, and its type in the second lookup.
extern const wchar_t kResourceName[];
}  // namespace MCMetaInfo

// The DES key of the packed description (8 used bytes of a 16-byte digest).
HRESULT BuildMetaInfoKey(CAlignedByteBuffer& key);

// Reads the packed description resource of a module into its blob.
class CMCMetaInfoResource {
public:
    CMCMetaInfoResource() = default;
    CMCMetaInfoResource(const CMCMetaInfoResource&) = delete;
    CMCMetaInfoResource& operator=(const CMCMetaInfoResource&) = delete;

    // First the type "MCDMETAINFO" with the identifier 10 in language 1033, then the name
    // "MCDMETAINFO" of type RT_RCDATA in any language. E_FAIL when neither is found, cannot be
    // read or is shorter than 32 bytes; E_POINTER for a null module.
    HRESULT LoadMetaInfoResource(HMODULE module);
    // The same for the module that holds this code.
    HRESULT LoadOwnMetaInfoResource();
    // The same for a module file, mapped as data only: none of its code runs.
    HRESULT LoadMetaInfoResourceFromFile(const wchar_t* path);

    CAlignedByteBuffer& GetBlob() { return m_blob; }
    const BYTE* GetBytes() const { return m_blob.GetData(); }
    DWORD GetLength() const { return m_blob.GetDataLength(); }

    // Win32 resource enumeration callbacks. The type and language callbacks go on (TRUE) when a
    // module and a context are given; the name callback keeps the first name it is handed in
    // its context (a CMCResourceNameContext) and goes on.
    struct CMCResourceNameContext {
        bool bFound = false;
        bool bIsIdentifier = false;
        WORD wIdentifier = 0;
        std::wstring wsName;
    };
    static BOOL CALLBACK EnumTypeCallback(HMODULE module, LPWSTR type, LONG_PTR context);
    static BOOL CALLBACK EnumNameCallback(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR context);
    static BOOL CALLBACK EnumLanguageCallback(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language,
                                              LONG_PTR context);

    // S_OK when buffer begins with the 16 bytes of the standard DOS executable header;
    // E_POINTER for null, E_INVALIDARG otherwise.
    static HRESULT IsExecutableImage(const BYTE* buffer, DWORD size);

private:
    CAlignedByteBuffer m_blob;
    WORD m_wLanguage = 0;
};

// Checks and unpacks a blob into a description document.
class CMCMetaInfoReader {
public:
    using EnsureRegisteredFunction = void (*)();
    // ensureRegistered makes the document class and the classes it holds creatable by name.
    explicit CMCMetaInfoReader(EnsureRegisteredFunction ensureRegistered);
    CMCMetaInfoReader(const CMCMetaInfoReader&) = delete;
    CMCMetaInfoReader& operator=(const CMCMetaInfoReader&) = delete;

    // Signature, bounds of L and digest. E_POINTER for null, E_INVALIDARG for a refused blob.
    static HRESULT VerifyMetaInfoBlob(const BYTE* blob, DWORD size);
    // Checks, deciphers and reads blob into a new document (the caller's). The blob is wiped and
    // released once its ciphertext is copied out; scratch holds the deciphered bytes while they
    // are read and is wiped and released at the start and at the end.
    HRESULT UnpackMetaInfoBlob(CPSDOM** document, CAlignedByteBuffer& scratch, CAlignedByteBuffer& blob);

    // The deciphered XML text of the last unpack (empty before one succeeded that far).
    std::string GetText() const;

private:
    CAlignedByteBuffer m_text;
};

// Packs a description document into a blob (the tool side of the format).
class CMCMetaInfoWriter {
public:
    CMCMetaInfoWriter();
    CMCMetaInfoWriter(const CMCMetaInfoWriter&) = delete;
    CMCMetaInfoWriter& operator=(const CMCMetaInfoWriter&) = delete;

    // E_POINTER for null; E_INVALIDARG when the text is too long for a reader to accept.
    HRESULT PackMetaInfoBlob(const CPSDOM* document);
    // The packed blob into a file (created or truncated). E_POINTER for null, E_FAIL without a
    // blob or when not every byte is written.
    HRESULT WriteMetaInfoBlobToFile(const wchar_t* path);

    const CAlignedByteBuffer& GetBlob() const { return m_blob; }

private:
    CAlignedByteBuffer m_blob;
};
