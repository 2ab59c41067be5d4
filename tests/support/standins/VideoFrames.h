#pragma once
// Uncompressed pictures of the four formats the video stand-ins convert between (RGB24, RGB32,
// YUY2, YV12): their layout from a media type, video media types made from a layout, test
// pictures, and one pixel-mapping copy that serves scaling, colour conversion, rotation and line
// doubling alike (BT.601 colours, nearest pixel).
#include <windows.h>
#include <strmif.h>

#include <functional>

#include "baseclasses/MediaType.h"

namespace standin {

enum class PixelFormat { Other, RGB24, RGB32, YUY2, YV12 };

struct Picture {
    PixelFormat format = PixelFormat::Other;
    long width = 0;
    long height = 0;
    // RGB rows stored from the bottom row up (a positive biHeight).
    bool bottomUp = false;
};

PixelFormat PixelFormatOf(const GUID& subtype);
const GUID& SubtypeOf(PixelFormat format);

// The BITMAPINFOHEADER of a VIDEOINFOHEADER or VIDEOINFOHEADER2 type, or null.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& type);
// The picture of a video type; format Other when the type is none of the four.
Picture PictureOf(const AM_MEDIA_TYPE& type);
// Bytes of one picture (RGB rows padded to four bytes).
long PictureBytes(const Picture& picture);

// Everything of a video media type that the stand-ins set.
struct VideoTypeSpec {
    GUID subtype = GUID_NULL;
    long width = 0;
    long height = 0;
    WORD bitCount = 0;
    DWORD compression = 0;
    REFERENCE_TIME timePerFrame = 0;
    bool videoInfo2 = false;
    DWORD aspectX = 0;
    DWORD aspectY = 0;
    DWORD interlaceFlags = 0;
};
// The video type of one of the four formats, top-down YUV and bottom-up RGB.
VideoTypeSpec SpecOf(PixelFormat format, long width, long height, REFERENCE_TIME timePerFrame);
// The same read back from a VIDEOINFOHEADER or VIDEOINFOHEADER2 type.
VideoTypeSpec SpecOf(const AM_MEDIA_TYPE& type);
CMediaType VideoType(const VideoTypeSpec& spec);

// A test picture: colour bars that move with the frame number.
void FillPicture(const Picture& picture, BYTE* bytes, long frame);

// out(x, y) = in(map(x, y)) for every output pixel, converting the format on the way; map gets
// the output position and gives the input position (clamped to the input picture).
using PixelMap = std::function<void(long x, long y, long* inX, long* inY)>;
void RemapPicture(const Picture& in, const BYTE* inBytes, const Picture& out, BYTE* outBytes, const PixelMap& map);

// The map that scales the whole input picture onto the output picture.
PixelMap ScaleMap(const Picture& in, const Picture& out);

}  // namespace standin
