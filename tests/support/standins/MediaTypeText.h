/*
 * Builds the line from left to right: major type, subtype, then the details of the format block.
 * The two type helpers look a GUID up among known names and fall back to its braced form, so an
 * unknown type still gives distinct, comparable text. The format block is read only after its
 * GUID, pointer and size have been checked. Recorder and test compare plain strings, so a change
 * in wording or spacing here changes both sides' expectations.
 */
#pragma once
// A media type as one line of text, as the stand-ins record it in their call logs and the tests
// compare it: "Audio PCM WaveFormatEx tag=1 channels=2 rate=44100 bits=16 align=4 bytes=176400"
// or "Video YV12 VideoInfo2 320x240 frame=400000 aspect=4:3 interlace=0". GUIDs without a name
// here are written in braces. Shared by the stand-in modules and the tests.
#include <windows.h>
#include <mmreg.h>
#include <strmif.h>
#include <uuids.h>
#include <amvideo.h>
#include <dvdmedia.h>

#include <cstdio>
#include <string>

namespace standin {

// {E06D8026-DB46-11CF-B4D1-00805F6CBBEA}, MPEG-2 video.
inline constexpr GUID kSubtypeMpeg2Video = {0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// {E06D802D-DB46-11CF-B4D1-00805F6CBBEA}, DVD sub-pictures.
inline constexpr GUID kSubtypeDvdSubpicture = {0xe06d802d, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

inline std::string GuidText(const GUID& guid)
{
    // The braced form takes 38 characters and the terminator one more, so 40 is enough.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

inline std::string MajorTypeText(const GUID& major)
{
    if (IsEqualGUID(major, MEDIATYPE_Video))
        return "Video";
    if (IsEqualGUID(major, MEDIATYPE_Audio))
        return "Audio";
    if (IsEqualGUID(major, MEDIATYPE_Stream))
        return "Stream";
    return GuidText(major);
}

inline std::string SubtypeText(const GUID& subtype)
{
    struct Name {
        const GUID* guid;
        const char* text;
    };
    // The rows hold addresses, so the GUIDs are read only at the comparison. A new subtype needs
    // just a row here; until then it prints in braces.
    static const Name names[] = {
        {&MEDIASUBTYPE_PCM, "PCM"},     {&MEDIASUBTYPE_YV12, "YV12"},   {&MEDIASUBTYPE_YUY2, "YUY2"},
        {&MEDIASUBTYPE_RGB24, "RGB24"}, {&MEDIASUBTYPE_RGB32, "RGB32"}, {&MEDIASUBTYPE_RGB565, "RGB565"},
        {&kSubtypeMpeg2Video, "MPG2"},  {&kSubtypeDvdSubpicture, "DVD_SUBPICTURE"},
    };
    for (const Name& name : names)
        if (IsEqualGUID(subtype, *name.guid))
            return name.text;
    return GuidText(subtype);
}

inline std::string MediaTypeText(const AM_MEDIA_TYPE* type)
{
    if (!type)
        return "null";
    std::string text = MajorTypeText(type->majortype) + " " + SubtypeText(type->subtype);
    char detail[160] = {};
    // The size test comes before the cast because a block may be shorter than its GUID promises. A
    // 16-byte block is below the 18 bytes of WAVEFORMATEX, so it drops to the last branch and
    // prints the format GUID instead of reading past the end.
    if (IsEqualGUID(type->formattype, FORMAT_WaveFormatEx) && type->pbFormat && type->cbFormat >= sizeof(WAVEFORMATEX)) {
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
        std::snprintf(detail, sizeof(detail), " WaveFormatEx tag=%u channels=%u rate=%lu bits=%u align=%u bytes=%lu",
                      wave->wFormatTag, wave->nChannels, static_cast<unsigned long>(wave->nSamplesPerSec),
                      wave->wBitsPerSample, wave->nBlockAlign, static_cast<unsigned long>(wave->nAvgBytesPerSec));
    } else if (IsEqualGUID(type->formattype, FORMAT_VideoInfo) && type->pbFormat &&
               type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
        // Height is signed and printed as stored, so a top-down picture shows as 320x-240. The
        // frame time is in 100 ns units: 400000 is 40 ms, or 25 frames a second.
        std::snprintf(detail, sizeof(detail), " VideoInfo %ldx%ld frame=%lld", info->bmiHeader.biWidth,
                      info->bmiHeader.biHeight, static_cast<long long>(info->AvgTimePerFrame));
    } else if (IsEqualGUID(type->formattype, FORMAT_VideoInfo2) && type->pbFormat &&
               type->cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER2*>(type->pbFormat);
        std::snprintf(detail, sizeof(detail), " VideoInfo2 %ldx%ld frame=%lld aspect=%lu:%lu interlace=%lu",
                      info->bmiHeader.biWidth, info->bmiHeader.biHeight, static_cast<long long>(info->AvgTimePerFrame),
                      static_cast<unsigned long>(info->dwPictAspectRatioX),
                      static_cast<unsigned long>(info->dwPictAspectRatioY),
                      static_cast<unsigned long>(info->dwInterlaceFlags));
    } else if (IsEqualGUID(type->formattype, FORMAT_None) || IsEqualGUID(type->formattype, GUID_NULL)) {
        // FORMAT_None and an all-zero format GUID give the same text, so a comparison can't tell
        // them apart.
        std::snprintf(detail, sizeof(detail), " None");
    } else {
        // Also reached by a known format whose block is missing or too short.
        return text + " " + GuidText(type->formattype);
    }
    return text + detail;
}

}  // namespace standin
