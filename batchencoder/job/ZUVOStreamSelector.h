#pragma once
// How the stages of a batch-encoder graph name streams: a stream selector addresses one stream
// of an input by index or by stream identifier, and the stream request list holds the streams
// that the writer needs, as every source reads them when it opens its input.
#include <windows.h>

#include <memory>
#include <vector>

#include "baseclasses/CritSec.h"
#include "dshow/ZUVODSBCMediaType.h"

// The major type of subpicture streams in stream requests.
// {228B9887-D6D6-48B6-A195-80AD814C92C2}
inline constexpr GUID MEDIATYPE_ZUVOSubpictureStream = {
    0x228b9887, 0xd6d6, 0x48b6, {0xa1, 0x95, 0x80, 0xad, 0x81, 0x4c, 0x92, 0xc2}};

#pragma pack(push, 1)
// A five-byte value: the stream identifier, the extended identifier, the index among the
// streams of its kind, and whether a value has been given.
class StreamSelector {
public:
    StreamSelector() = default;

    void Clear();
    void SetIndex(WORD index);
    void SetID(BYTE id);
    // A destination stream's number: below 32 a stream index (negative numbers give index 0),
    // 32 to 999 a stream identifier (capped at 255), 1000 and above the index number - 1000.
    void SetFromInt(long value);

    WORD GetIndex() const { return m_wIndex; }
    BYTE GetID() const { return m_bID; }
    BYTE GetIDEx() const { return m_bIDEx; }
    bool IsSet() const { return m_bSet != 0; }
    bool HasNoID() const { return m_bID == 0 && m_bIDEx == 0; }

    // Identifiers and index; whether a value was given is not compared.
    bool operator!=(const StreamSelector& other) const;
    bool operator==(const StreamSelector& other) const { return !(*this != other); }

private:
    BYTE m_bID = 0;
    BYTE m_bIDEx = 0;
    WORD m_wIndex = 0;
    BYTE m_bSet = 0;
};
#pragma pack(pop)
static_assert(sizeof(StreamSelector) == 5, "StreamSelector layout");

// A resize or image-enhance mode that a request does not give.
constexpr LONG kStreamRequestNoMode = static_cast<LONG>(0x80000000);

// One stream the writer needs.
struct StreamRequest {
    GUID kind = GUID_NULL;  // MEDIATYPE_Video, MEDIATYPE_Audio or MEDIATYPE_ZUVOSubpictureStream
    StreamSelector selector;
    BYTE bNoMediaType = 1;
    LONG lResizeMode = kStreamRequestNoMode;
    LONG lImageEnhanceMode = kStreamRequestNoMode;
    CTQMediaType mediaType;  // empty when bNoMediaType is 1
    BYTE bFlag = 0;
};

class StreamRequestList {
public:
    StreamRequestList() = default;
    StreamRequestList(const StreamRequestList&) = delete;
    StreamRequestList& operator=(const StreamRequestList&) = delete;

    // Appends a request for kind and selector, with a copy of mediaType when there is one.
    // E_POINTER for a null kind or selector; E_OUTOFMEMORY.
    HRESULT Add(const GUID* kind, const StreamSelector* selector, const AM_MEDIA_TYPE* mediaType, BYTE flag,
                LONG resizeMode, LONG imageEnhanceMode);
    void Clear();
    // Replaces the requests by copies of other's. The list must not change meanwhile: other is
    // read without its lock.
    HRESULT Assign(const StreamRequestList& other);
    unsigned long GetCount() const;
    // The request at index, owned by the list and valid until the list changes; null beyond it.
    const StreamRequest* GetAt(unsigned long index) const;
    // S_OK when a request has that kind, else S_FALSE (also for null).
    HRESULT HasKind(const GUID* kind) const;

private:
    mutable CCritSec m_lock;
    std::vector<std::unique_ptr<StreamRequest>> m_vRequests;
};
