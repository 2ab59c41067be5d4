#pragma once
// The engines' media type: the filter kit's CMediaType with a virtual destructor and accessors
// for the format blocks the engines understand, and the per-stream records that the pin helpers
// fill from a pin's format.
//
// Every accessor checks the block's size: a block shorter than the header it is read as counts
// as no block, and bytes said to follow the header are reported only as far as the block holds
// them.
#include <windows.h>
#include <mmreg.h>
#include <strmif.h>
#include <amvideo.h>
#include <dvdmedia.h>

#include <cstddef>

#include "baseclasses/MediaType.h"

class CTQMediaType : public CMediaType {
public:
    // Empty: null GUIDs, fixed-size samples of size 1, no format.
    CTQMediaType() = default;
    // A copy; when the format block cannot be copied *result receives the code, on success it
    // is left as it was.
    explicit CTQMediaType(const AM_MEDIA_TYPE& source, HRESULT* result = nullptr);
    CTQMediaType(const CTQMediaType& other);
    CTQMediaType(CTQMediaType&& other) noexcept;
    virtual ~CTQMediaType();

    CTQMediaType& operator=(const AM_MEDIA_TYPE& source);
    CTQMediaType& operator=(const CTQMediaType& source);
    CTQMediaType& operator=(CTQMediaType&& source) noexcept;

    // Replaces this type by a copy of the source (the own record: no change). E_OUTOFMEMORY
    // leaves the type unchanged; E_POINTER for null.
    using CMediaType::Set;
    HRESULT Set(const AM_MEDIA_TYPE* source);
    HRESULT SetMediaType(const AM_MEDIA_TYPE* source);

    // The major type is MEDIATYPE_Audio / MEDIATYPE_Video.
    bool IsAudio() const;
    bool IsVideo() const;

    // The format block read as the structure of its format type, or null.
    // MEDIATYPE_Audio with FORMAT_WaveFormatEx.
    WAVEFORMATEX* GetWaveFormatEx() const;
    // MEDIATYPE_Video with FORMAT_VideoInfo / FORMAT_VideoInfo2.
    VIDEOINFOHEADER* GetVideoInfoHeader() const;
    VIDEOINFOHEADER2* GetVideoInfoHeader2() const;
    // FORMAT_MPEGVideo / FORMAT_MPEG2Video, whatever the major type.
    MPEG1VIDEOINFO* GetMpeg1VideoInfo() const;
    MPEG2VIDEOINFO* GetMpeg2VideoInfo() const;

    // From the first of the four video blocks above that applies (VideoInfo, VideoInfo2,
    // MPEG-1, MPEG-2).
    BITMAPINFOHEADER* GetBitmapInfoHeader() const;
    // The lowest 64-bit value when no video block applies.
    REFERENCE_TIME GetAvgTimePerFrame() const;
    // 10,000,000 / AvgTimePerFrame, or -1.0 when that is not above zero.
    double GetFrameRate() const;
    // The bitmap size for VideoInfo and MPEG-1, the picture aspect for VideoInfo2 and MPEG-2
    // (the bitmap size where that is 0); -1 without a video block.
    long GetAspectRatioX() const;
    long GetAspectRatioY() const;
    // dwInterlaceFlags of a VideoInfo2 or MPEG-2 block, else 0.
    DWORD GetInterlaceFlags() const;

    // The bytes after the fixed header: the cbSize bytes after a WAVEFORMATEX (none for the
    // extensible format), what follows a VIDEOINFOHEADER(2), the sequence header of the MPEG
    // blocks. The data answers the video formats only for MEDIATYPE_Video, the size for any major
    // type but MEDIATYPE_Audio.
    BYTE* GetExtraFormatData() const;
    ULONG GetExtraFormatSize() const;

private:
    void FindExtraFormat(bool videoMajorOnly, BYTE** data, ULONG* size) const;
};

// A video stream of a medium. The layout is shared with the media detector's callers.
struct VIDEOSTREAMINFO {
    DWORD dwSize;            // 584
    BYTE bReserved[516];
    LONG lWidth;             // from the bitmap header
    LONG lHeight;
    DWORD dwPlanes;
    DWORD dwBitCount;
    DWORD dwCompression;     // FOURCC or BI_RGB
    DWORD dwReserved1;
    double dDuration;        // seconds
    LONGLONG rtDuration;     // 100-ns units
    double dFrameRate;       // frames per second, 0 when unknown
    DWORD dwAspectX;         // picture aspect
    DWORD dwAspectY;
    DWORD dwStreamIndex;
    DWORD dwReserved2;
};

// An audio stream of a medium.
struct AUDIOSTREAMINFO {
    DWORD dwSize;            // 552
    BYTE bReserved[516];
    WORD wFormatTag;
    WORD wChannels;
    DWORD dwSamplesPerSec;
    DWORD dwAvgBytesPerSec;
    DWORD dwBitsPerSample;
    double dDuration;        // seconds
    DWORD dwStreamIndex;
    DWORD dwReserved;
};

static_assert(sizeof(VIDEOSTREAMINFO) == 584, "VIDEOSTREAMINFO layout");
static_assert(offsetof(VIDEOSTREAMINFO, lWidth) == 520, "VIDEOSTREAMINFO layout");
static_assert(offsetof(VIDEOSTREAMINFO, dDuration) == 544, "VIDEOSTREAMINFO layout");
static_assert(offsetof(VIDEOSTREAMINFO, dFrameRate) == 560, "VIDEOSTREAMINFO layout");
static_assert(offsetof(VIDEOSTREAMINFO, dwStreamIndex) == 576, "VIDEOSTREAMINFO layout");
static_assert(sizeof(AUDIOSTREAMINFO) == 552, "AUDIOSTREAMINFO layout");
static_assert(offsetof(AUDIOSTREAMINFO, wFormatTag) == 520, "AUDIOSTREAMINFO layout");
static_assert(offsetof(AUDIOSTREAMINFO, dDuration) == 536, "AUDIOSTREAMINFO layout");
static_assert(offsetof(AUDIOSTREAMINFO, dwStreamIndex) == 544, "AUDIOSTREAMINFO layout");

const DWORD ZUVO_VIDEOSTREAMINFO_SIZE = sizeof(VIDEOSTREAMINFO);
const DWORD ZUVO_AUDIOSTREAMINFO_SIZE = sizeof(AUDIOSTREAMINFO);
