/*
 * Gives typed, checked access to the format block of a DirectShow media type. Each block accessor
 * compares the format GUID and the block size before casting, and returns null when they do not
 * match; the frame rate, aspect ratio, interlace and bitmap getters build on these accessors. The
 * returned pointers lead into the object's own format block and are not copies, so they must not
 * be used after the type is reassigned or destroyed. The codec data that follows the fixed part of
 * a block is found by one shared search.
 */
#include "dshow/ZUVODSBCMediaType.h"

#include <uuids.h>

#include <algorithm>
#include <limits>

#include "dshow/ZUVODSBCGuids.h"

namespace {

const ULONG kWaveFormatExBytes = 18;
const ULONG kVideoInfoBytes = sizeof(VIDEOINFOHEADER);
const ULONG kVideoInfo2Bytes = sizeof(VIDEOINFOHEADER2);
// The fixed parts of the MPEG blocks, up to their sequence header.
const ULONG kMpeg1FixedBytes = offsetof(MPEG1VIDEOINFO, bSequenceHeader);
// offsetof is used because sizeof also counts the one-element header array and padding: the fixed
// parts are 96 and 132 bytes, while the structures have 104 and 136.
const ULONG kMpeg2FixedBytes = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);

// The accessors cast raw bytes to these structures, so a different packing would shift their
// fields; the build stops instead.
static_assert(sizeof(WAVEFORMATEX) == kWaveFormatExBytes, "WAVEFORMATEX is 18 bytes");
static_assert(sizeof(VIDEOINFOHEADER) == 88 && sizeof(VIDEOINFOHEADER2) == 112, "video header sizes");
static_assert(sizeof(MPEG1VIDEOINFO) == 104 && sizeof(MPEG2VIDEOINFO) == 136, "MPEG block sizes");

// Exchanges the plain structures, including the format block pointer and the pUnk pointer.
// Ownership changes sides without an allocation or a reference count change, so this cannot fail.
void SwapTypes(AM_MEDIA_TYPE& a, AM_MEDIA_TYPE& b)
{
    AM_MEDIA_TYPE held = a;
    a = b;
    b = held;
}

}  // namespace

bool IsAudioMajorType(const GUID& majorType)
{
    // Wider than CTQMediaType::IsAudio, which accepts MEDIATYPE_Audio alone.
    return IsEqualGUID(majorType, MEDIATYPE_Audio) || IsEqualGUID(majorType, MEDIATYPE_SecondAudio);
}

CTQMediaType::CTQMediaType(const AM_MEDIA_TYPE& source, HRESULT* result) : CMediaType(source, result)
{
}

CTQMediaType::CTQMediaType(const CTQMediaType& other) : CMediaType(other)
{
}

CTQMediaType::CTQMediaType(CTQMediaType&& other) noexcept
{
    // The base is default-constructed first, so the swap leaves the source with that fresh state.
    SwapTypes(*this, other);
}

CTQMediaType::~CTQMediaType() = default;

CTQMediaType& CTQMediaType::operator=(const AM_MEDIA_TYPE& source)
{
    // An assignment has no way to return Set's result; callers that need to know whether the copy
    // succeeded call Set directly.
    Set(&source);
    return *this;
}

CTQMediaType& CTQMediaType::operator=(const CTQMediaType& source)
{
    Set(&source);
    return *this;
}

CTQMediaType& CTQMediaType::operator=(CTQMediaType&& source) noexcept
{
    // Without this test a self-move would clear the very content it is meant to keep.
    if (this != &source) {
        Clear();
        SwapTypes(*this, source);
    }
    return *this;
}

HRESULT CTQMediaType::Set(const AM_MEDIA_TYPE* source)
{
    if (!source)
        return E_POINTER;
    return CMediaType::Set(*source);
}

HRESULT CTQMediaType::SetMediaType(const AM_MEDIA_TYPE* source)
{
    return Set(source);
}

bool CTQMediaType::IsAudio() const
{
    return IsEqualGUID(majortype, MEDIATYPE_Audio);
}

bool CTQMediaType::IsVideo() const
{
    return IsEqualGUID(majortype, MEDIATYPE_Video);
}

WAVEFORMATEX* CTQMediaType::GetWaveFormatEx() const
{
    // The size test comes before any field is read: a block under 18 bytes, such as a bare 16-byte
    // PCMWAVEFORMAT, is refused.
    if (!IsAudio() || !IsEqualGUID(formattype, FORMAT_WaveFormatEx) || !pbFormat || cbFormat < kWaveFormatExBytes)
        return nullptr;
    return reinterpret_cast<WAVEFORMATEX*>(pbFormat);
}

VIDEOINFOHEADER* CTQMediaType::GetVideoInfoHeader() const
{
    if (!IsVideo() || !IsEqualGUID(formattype, FORMAT_VideoInfo) || !pbFormat || cbFormat < kVideoInfoBytes)
        return nullptr;
    return reinterpret_cast<VIDEOINFOHEADER*>(pbFormat);
}

VIDEOINFOHEADER2* CTQMediaType::GetVideoInfoHeader2() const
{
    if (!IsVideo() || !IsEqualGUID(formattype, FORMAT_VideoInfo2) || !pbFormat || cbFormat < kVideoInfo2Bytes)
        return nullptr;
    return reinterpret_cast<VIDEOINFOHEADER2*>(pbFormat);
}

MPEG1VIDEOINFO* CTQMediaType::GetMpeg1VideoInfo() const
{
    // Unlike the two video info accessors, the MPEG ones do not look at the major type, so a block
    // is also found under a major type other than video.
    if (!IsEqualGUID(formattype, FORMAT_MPEGVideo) || !pbFormat || cbFormat < kMpeg1FixedBytes)
        return nullptr;
    return reinterpret_cast<MPEG1VIDEOINFO*>(pbFormat);
}

MPEG2VIDEOINFO* CTQMediaType::GetMpeg2VideoInfo() const
{
    if (!IsEqualGUID(formattype, FORMAT_MPEG2Video) || !pbFormat || cbFormat < kMpeg2FixedBytes)
        return nullptr;
    return reinterpret_cast<MPEG2VIDEOINFO*>(pbFormat);
}

BITMAPINFOHEADER* CTQMediaType::GetBitmapInfoHeader() const
{
    // Each accessor demands a different format GUID, so at most one of the four can match.
    if (VIDEOINFOHEADER* header = GetVideoInfoHeader())
        return &header->bmiHeader;
    if (VIDEOINFOHEADER2* header = GetVideoInfoHeader2())
        return &header->bmiHeader;
    if (MPEG1VIDEOINFO* info = GetMpeg1VideoInfo())
        return &info->hdr.bmiHeader;
    if (MPEG2VIDEOINFO* info = GetMpeg2VideoInfo())
        return &info->hdr.bmiHeader;
    return nullptr;
}

REFERENCE_TIME CTQMediaType::GetAvgTimePerFrame() const
{
    if (VIDEOINFOHEADER* header = GetVideoInfoHeader())
        return header->AvgTimePerFrame;
    if (VIDEOINFOHEADER2* header = GetVideoInfoHeader2())
        return header->AvgTimePerFrame;
    if (MPEG1VIDEOINFO* info = GetMpeg1VideoInfo())
        return info->hdr.AvgTimePerFrame;
    if (MPEG2VIDEOINFO* info = GetMpeg2VideoInfo())
        return info->hdr.AvgTimePerFrame;
    // The smallest 64-bit value stands for "no video block", which keeps it apart from a stored
    // duration of 0.
    return std::numeric_limits<REFERENCE_TIME>::min();
}

double CTQMediaType::GetFrameRate() const
{
    const REFERENCE_TIME perFrame = GetAvgTimePerFrame();
    // Covers both the missing block and a duration of 0, which would otherwise divide by zero.
    // Durations are in 100 ns units: 400000 gives 25 frames per second.
    if (perFrame <= 0)
        return -1.0;
    return 10000000.0 / static_cast<double>(perFrame);
}

long CTQMediaType::GetAspectRatioX() const
{
    if (VIDEOINFOHEADER* header = GetVideoInfoHeader())
        return header->bmiHeader.biWidth;
    // Only the version 2 headers store a picture aspect ratio. When its X part is 0 the bitmap
    // width stands in; GetAspectRatioY tests its own part separately.
    if (VIDEOINFOHEADER2* header = GetVideoInfoHeader2())
        return header->dwPictAspectRatioX ? static_cast<long>(header->dwPictAspectRatioX) : header->bmiHeader.biWidth;
    if (MPEG1VIDEOINFO* info = GetMpeg1VideoInfo())
        return info->hdr.bmiHeader.biWidth;
    if (MPEG2VIDEOINFO* info = GetMpeg2VideoInfo())
        return info->hdr.dwPictAspectRatioX ? static_cast<long>(info->hdr.dwPictAspectRatioX)
                                            : info->hdr.bmiHeader.biWidth;
    return -1;
}

long CTQMediaType::GetAspectRatioY() const
{
    if (VIDEOINFOHEADER* header = GetVideoInfoHeader())
        return header->bmiHeader.biHeight;
    if (VIDEOINFOHEADER2* header = GetVideoInfoHeader2())
        return header->dwPictAspectRatioY ? static_cast<long>(header->dwPictAspectRatioY) : header->bmiHeader.biHeight;
    if (MPEG1VIDEOINFO* info = GetMpeg1VideoInfo())
        return info->hdr.bmiHeader.biHeight;
    if (MPEG2VIDEOINFO* info = GetMpeg2VideoInfo())
        return info->hdr.dwPictAspectRatioY ? static_cast<long>(info->hdr.dwPictAspectRatioY)
                                            : info->hdr.bmiHeader.biHeight;
    return -1;
}

DWORD CTQMediaType::GetInterlaceFlags() const
{
    // Interlace flags exist only in the version 2 headers, the MPEG-2 block's included; other
    // formats report 0.
    if (VIDEOINFOHEADER2* header = GetVideoInfoHeader2())
        return header->dwInterlaceFlags;
    if (MPEG2VIDEOINFO* info = GetMpeg2VideoInfo())
        return info->hdr.dwInterlaceFlags;
    return 0;
}

void CTQMediaType::FindExtraFormat(bool videoMajorOnly, BYTE** data, ULONG* size) const
{
    *data = nullptr;
    *size = 0;
    if (!pbFormat)
        return;
    ULONG offset = 0;
    ULONG length = 0;
    if (IsAudio()) {
        const WAVEFORMATEX* wave = GetWaveFormatEx();
        // In an extensible format cbSize counts the structure's own additional fields, so it is
        // not reported as extra data.
        if (!wave || wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE || wave->cbSize == 0)
            return;
        offset = kWaveFormatExBytes;
        length = wave->cbSize;
    } else {
        if (videoMajorOnly && !IsVideo())
            return;
        // The plain video blocks need more bytes than the header, since all the rest is the extra
        // data. The MPEG blocks need only their fixed part, because the length is read from a
        // field within it.
        if (IsEqualGUID(formattype, FORMAT_VideoInfo) && cbFormat > kVideoInfoBytes) {
            offset = kVideoInfoBytes;
            length = cbFormat - kVideoInfoBytes;
        } else if (IsEqualGUID(formattype, FORMAT_VideoInfo2) && cbFormat > kVideoInfo2Bytes) {
            offset = kVideoInfo2Bytes;
            length = cbFormat - kVideoInfo2Bytes;
        } else if (IsEqualGUID(formattype, FORMAT_MPEGVideo) && cbFormat >= kMpeg1FixedBytes) {
            offset = kMpeg1FixedBytes;
            length = reinterpret_cast<const MPEG1VIDEOINFO*>(pbFormat)->cbSequenceHeader;
        } else if (IsEqualGUID(formattype, FORMAT_MPEG2Video) && cbFormat >= kMpeg2FixedBytes) {
            offset = kMpeg2FixedBytes;
            length = reinterpret_cast<const MPEG2VIDEOINFO*>(pbFormat)->cbSequenceHeader;
        } else {
            return;
        }
    }
    // Never more than the block holds, whatever its header claims.
    length = std::min(length, cbFormat - offset);
    // Every branch has checked that the block reaches its offset, so the subtraction above cannot
    // wrap. A 20-byte wave block claiming 10 extra bytes yields 2, and one of 18 bytes yields
    // none.
    if (length == 0)
        return;
    *data = pbFormat + offset;
    *size = length;
}

BYTE* CTQMediaType::GetExtraFormatData() const
{
    BYTE* data = nullptr;
    ULONG size = 0;
    FindExtraFormat(true, &data, &size);
    return data;
}

ULONG CTQMediaType::GetExtraFormatSize() const
{
    BYTE* data = nullptr;
    ULONG size = 0;
    // The video major type is not required here, though GetExtraFormatData requires it. A
    // non-audio type with another major type can thus report a size while the data pointer is
    // null, so test the pointer before reading.
    FindExtraFormat(false, &data, &size);
    return size;
}
