#pragma once
// A media type that owns its format block (CoTaskMem) and holds a reference on its format object,
// and the free functions that manage the AM_MEDIA_TYPE records DirectShow hands around.
#include <windows.h>
#include <strmif.h>

class CMediaType : public AM_MEDIA_TYPE {
public:
    // Empty: null GUIDs, fixed-size samples of size 1, no format.
    CMediaType();
    // A copy of `source`; when its format block cannot be copied, *result receives E_OUTOFMEMORY
    // (and the type stays empty); on success *result is left as it was.
    explicit CMediaType(const AM_MEDIA_TYPE& source, HRESULT* result = nullptr);
    CMediaType(const CMediaType& other);
    ~CMediaType();

    CMediaType& operator=(const AM_MEDIA_TYPE& source);
    CMediaType& operator=(const CMediaType& source);

    // Replaces this type by a copy of `source` (a no-op for the own record); E_OUTOFMEMORY
    // leaves the type unchanged.
    HRESULT Set(const AM_MEDIA_TYPE& source);
    // Frees the format and makes the type empty again.
    void Clear();

    // Same major type, subtype, format type and format bytes.
    bool operator==(const AM_MEDIA_TYPE& other) const;
    bool operator!=(const AM_MEDIA_TYPE& other) const { return !(*this == other); }
    // Whether `other` fits this type read as a pattern: null GUIDs here match anything, and a
    // format type given here must match together with its format block.
    bool MatchesPartial(const AM_MEDIA_TYPE& other) const;
    // Major type, subtype or format type left open.
    bool IsPartiallySpecified() const;
    bool IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

    void SetType(const GUID& type) { majortype = type; }
    void SetSubtype(const GUID& type) { subtype = type; }
    void SetFormatType(const GUID& type) { formattype = type; }
    void SetSampleSize(ULONG size);
    void SetVariableSize();
    void SetTemporalCompression(bool compressed) { bTemporalCompression = compressed ? TRUE : FALSE; }

    // Replaces the format block by `length` zeroed bytes; null when they cannot be allocated
    // (the old block is kept then).
    BYTE* AllocFormatBuffer(ULONG length);
    // Replaces the format block by a copy of `length` bytes.
    HRESULT SetFormat(const BYTE* format, ULONG length);
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
};

// Frees the format block and releases the format object of a record (the record itself stays).
void FreeMediaType(AM_MEDIA_TYPE& type);
// FreeMediaType, then CoTaskMemFree of the record itself (as for types from IEnumMediaTypes).
void DeleteMediaType(AM_MEDIA_TYPE* type);
// Deep copy into an uninitialised record; E_OUTOFMEMORY leaves *target with no format.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A new CoTaskMem record holding a deep copy, or null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
