/*
 * Describes uncompressed video pictures in memory, builds media types for them, and copies pixels
 * between formats through RGB. PictureOf turns a media type into the Picture that fixes size,
 * format and row order, and PictureBytes gives the buffer size that FillPicture and RemapPicture
 * expect from their caller. Both of those work pixel by pixel through WritePixel, and RemapPicture
 * gets its colours from ReadPixel. In the other direction, SpecOf gathers the settings of a video
 * type and VideoType writes them into a CMediaType. The functions share no mutable state, so the
 * buffers belong to the caller throughout.
 */
#include "tests/support/standins/VideoFrames.h"

#include <uuids.h>
#include <amvideo.h>
#include <dvdmedia.h>

#include <algorithm>
#include <cstring>

namespace standin {

namespace {

struct Rgb {
    int r, g, b;
};

int Clamp(int value)
{
    return std::min(255, std::max(0, value));
}

// BT.601, studio range.
void RgbToYuv(const Rgb& c, int* y, int* u, int* v)
{
    *y = Clamp(((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16);
    *u = Clamp(((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128);
    *v = Clamp(((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128);
}

// Inverse of RgbToYuv in fixed point: the factors are scaled by 256, and 128 is added so that the
// shift rounds. Grey 235 becomes Y 218 with U and V at 128, and comes back as 298 * 202 + 128 >> 8
// = 235. Clamping matters here because Y may lie outside the studio range: Y 255 gives 278 before
// the clamp.
Rgb YuvToRgb(int y, int u, int v)
{
    const int c = y - 16;
    const int d = u - 128;
    const int e = v - 128;
    return {Clamp((298 * c + 409 * e + 128) >> 8), Clamp((298 * c - 100 * d - 208 * e + 128) >> 8),
            Clamp((298 * c + 516 * d + 128) >> 8)};
}

// Rounds a row up to a multiple of four bytes, as bitmap rows require: five RGB24 pixels take 15
// bytes and are stored in 16.
long RgbStride(const Picture& picture, int bytesPerPixel)
{
    return (picture.width * bytesPerPixel + 3) & ~3L;
}

// The byte offset of an RGB pixel.
long RgbOffset(const Picture& picture, int bytesPerPixel, long x, long y)
{
    // Callers always count y from the top of the image, so a bottom-up picture of four rows keeps
    // y 0 in stored row 3.
    const long row = picture.bottomUp ? picture.height - 1 - y : y;
    return row * RgbStride(picture, bytesPerPixel) + x * bytesPerPixel;
}

// Gives the colour at a position counted from the top left, whatever the storage. The caller keeps
// x and y inside the picture, as nothing is checked here. Format Other reads as black.
Rgb ReadPixel(const Picture& picture, const BYTE* bytes, long x, long y)
{
    switch (picture.format) {
    case PixelFormat::RGB24:
    case PixelFormat::RGB32: {
        const int size = picture.format == PixelFormat::RGB24 ? 3 : 4;
        const BYTE* p = bytes + RgbOffset(picture, size, x, y);
        return {p[2], p[1], p[0]};
    }
    case PixelFormat::YUY2: {
        // Two neighbouring pixels share four bytes in the order Y0 U Y1 V, so x is rounded down to
        // even to find the group. For x 5 the group starts 8 bytes into the row and the luma is
        // its byte 2.
        const BYTE* pair = bytes + y * picture.width * 2 + (x & ~1L) * 2;
        return YuvToRgb(pair[(x & 1) ? 2 : 0], pair[1], pair[3]);
    }
    case PixelFormat::YV12: {
        // The planes follow each other as Y, V, U, with V before U. Each chroma plane has half the
        // width and half the height: a 4 by 2 picture has 8 luma bytes, V at offset 8 and U at
        // offset 10.
        const long lumaSize = picture.width * picture.height;
        const long chromaSize = lumaSize / 4;
        const long chroma = (y / 2) * (picture.width / 2) + x / 2;
        const BYTE* planeV = bytes + lumaSize;
        const BYTE* planeU = planeV + chromaSize;
        return YuvToRgb(bytes[y * picture.width + x], planeU[chroma], planeV[chroma]);
    }
    default:
        return {0, 0, 0};
    }
}

// Counterpart of ReadPixel with the same layouts, so an offset changed in one must change in the
// other. Format Other leaves the buffer untouched.
void WritePixel(const Picture& picture, BYTE* bytes, long x, long y, const Rgb& colour)
{
    switch (picture.format) {
    case PixelFormat::RGB24:
    case PixelFormat::RGB32: {
        const int size = picture.format == PixelFormat::RGB24 ? 3 : 4;
        BYTE* p = bytes + RgbOffset(picture, size, x, y);
        p[0] = static_cast<BYTE>(colour.b);
        p[1] = static_cast<BYTE>(colour.g);
        p[2] = static_cast<BYTE>(colour.r);
        // ReadPixel ignores this fourth byte; it is set so that the buffer content is fully
        // defined.
        if (size == 4)
            p[3] = 0xFF;
        break;
    }
    case PixelFormat::YUY2: {
        int yy = 0, u = 0, v = 0;
        RgbToYuv(colour, &yy, &u, &v);
        BYTE* pair = bytes + y * picture.width * 2 + (x & ~1L) * 2;
        pair[(x & 1) ? 2 : 0] = static_cast<BYTE>(yy);
        // Only the even pixel of a pair stores chroma, so the colour of the odd one is dropped
        // rather than averaged, and the result does not depend on the order of writing.
        if ((x & 1) == 0) {
            pair[1] = static_cast<BYTE>(u);
            pair[3] = static_cast<BYTE>(v);
        }
        break;
    }
    case PixelFormat::YV12: {
        int yy = 0, u = 0, v = 0;
        RgbToYuv(colour, &yy, &u, &v);
        const long lumaSize = picture.width * picture.height;
        bytes[y * picture.width + x] = static_cast<BYTE>(yy);
        // The top left pixel of each 2 by 2 block supplies the chroma for all four; the other
        // three write only luma.
        if ((x & 1) == 0 && (y & 1) == 0) {
            const long chroma = (y / 2) * (picture.width / 2) + x / 2;
            bytes[lumaSize + chroma] = static_cast<BYTE>(v);
            bytes[lumaSize + lumaSize / 4 + chroma] = static_cast<BYTE>(u);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

PixelFormat PixelFormatOf(const GUID& subtype)
{
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24))
        return PixelFormat::RGB24;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB32))
        return PixelFormat::RGB32;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2))
        return PixelFormat::YUY2;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YV12))
        return PixelFormat::YV12;
    return PixelFormat::Other;
}

// Reverse of PixelFormatOf. Other gives GUID_NULL, which maps back to Other. The reference is to a
// global constant, so it outlives the call.
const GUID& SubtypeOf(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGB24:
        return MEDIASUBTYPE_RGB24;
    case PixelFormat::RGB32:
        return MEDIASUBTYPE_RGB32;
    case PixelFormat::YUY2:
        return MEDIASUBTYPE_YUY2;
    case PixelFormat::YV12:
        return MEDIASUBTYPE_YV12;
    default:
        return GUID_NULL;
    }
}

const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& type)
{
    if (!type.pbFormat)
        return nullptr;
    // The size check comes before the cast, since a format block shorter than the structure has no
    // complete header to point at. The result points into the block owned by the type and lives
    // only as long as it.
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    return nullptr;
}

Picture PictureOf(const AM_MEDIA_TYPE& type)
{
    Picture picture;
    const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
    if (!header || !IsEqualGUID(type.majortype, MEDIATYPE_Video))
        return picture;
    picture.format = PixelFormatOf(type.subtype);
    picture.width = header->biWidth;
    picture.height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const bool rgb = picture.format == PixelFormat::RGB24 || picture.format == PixelFormat::RGB32;
    // The sign of biHeight sets the row order for RGB only; YUV pictures count as top-down
    // whatever the sign.
    picture.bottomUp = rgb && header->biHeight > 0;
    // An empty picture is reported as Other, so PictureBytes gives 0 for it.
    if (picture.width <= 0 || picture.height <= 0)
        picture.format = PixelFormat::Other;
    return picture;
}

long PictureBytes(const Picture& picture)
{
    switch (picture.format) {
    case PixelFormat::RGB24:
        return RgbStride(picture, 3) * picture.height;
    case PixelFormat::RGB32:
        return RgbStride(picture, 4) * picture.height;
    case PixelFormat::YUY2:
        return picture.width * 2 * picture.height;
    case PixelFormat::YV12:
        return picture.width * picture.height * 3 / 2;
    default:
        return 0;
    }
}

VideoTypeSpec SpecOf(PixelFormat format, long width, long height, REFERENCE_TIME timePerFrame)
{
    VideoTypeSpec spec;
    spec.subtype = SubtypeOf(format);
    spec.width = width;
    spec.height = height;
    spec.timePerFrame = timePerFrame;
    switch (format) {
    case PixelFormat::RGB24:
        spec.bitCount = 24;
        spec.compression = BI_RGB;
        break;
    case PixelFormat::RGB32:
        spec.bitCount = 32;
        spec.compression = BI_RGB;
        break;
    case PixelFormat::YUY2:
        spec.bitCount = 16;
        spec.compression = MAKEFOURCC('Y', 'U', 'Y', '2');
        break;
    case PixelFormat::YV12:
        spec.bitCount = 12;
        spec.compression = MAKEFOURCC('Y', 'V', '1', '2');
        break;
    default:
        break;
    }
    return spec;
}

VideoTypeSpec SpecOf(const AM_MEDIA_TYPE& type)
{
    VideoTypeSpec spec;
    spec.subtype = type.subtype;
    const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
    // Past this point the format type is one of the two that BitmapHeaderOf accepts and the block
    // is large enough, which is what makes the casts below valid, including the one in the else
    // branch.
    if (!header)
        return spec;
    spec.width = header->biWidth;
    spec.height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    spec.bitCount = header->biBitCount;
    spec.compression = header->biCompression;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
        spec.videoInfo2 = true;
        spec.timePerFrame = info->AvgTimePerFrame;
        spec.aspectX = info->dwPictAspectRatioX;
        spec.aspectY = info->dwPictAspectRatioY;
        spec.interlaceFlags = info->dwInterlaceFlags;
    } else {
        spec.timePerFrame = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    }
    return spec;
}

CMediaType VideoType(const VideoTypeSpec& spec)
{
    CMediaType type;
    type.SetType(MEDIATYPE_Video);
    type.SetSubtype(spec.subtype);
    const PixelFormat format = PixelFormatOf(spec.subtype);
    const bool rgb = format == PixelFormat::RGB24 || format == PixelFormat::RGB32;
    BITMAPINFOHEADER* header = nullptr;
    if (spec.videoInfo2) {
        type.SetFormatType(FORMAT_VideoInfo2);
        auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        if (!info)
            return type;
        info->AvgTimePerFrame = spec.timePerFrame;
        info->dwPictAspectRatioX = spec.aspectX;
        info->dwPictAspectRatioY = spec.aspectY;
        info->dwInterlaceFlags = spec.interlaceFlags;
        header = &info->bmiHeader;
    } else {
        type.SetFormatType(FORMAT_VideoInfo);
        auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!info)
            return type;
        info->AvgTimePerFrame = spec.timePerFrame;
        header = &info->bmiHeader;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = spec.width;
    header->biHeight = spec.height;
    header->biPlanes = 1;
    header->biBitCount = spec.bitCount;
    header->biCompression = spec.compression;
    // A negative height is a top-down RGB picture of that many rows.
    Picture picture;
    picture.format = format;
    picture.width = spec.width;
    picture.height = spec.height < 0 ? -spec.height : spec.height;
    picture.bottomUp = rgb && spec.height > 0;
    long bytes = PictureBytes(picture);
    // Formats without a known layout get an estimate from the bit count, with at least 8 bits per
    // pixel: 320 by 240 with bit count 0 gives 76800 bytes.
    if (bytes == 0)
        bytes = spec.width * picture.height * std::max<WORD>(spec.bitCount, 8) / 8;
    header->biSizeImage = static_cast<DWORD>(bytes);
    // Unknown subtypes are treated as compressed streams, with samples of varying size that may
    // depend on earlier ones. RGB565 is uncompressed although PixelFormat lacks it, so it keeps a
    // fixed sample size.
    if (format == PixelFormat::Other && !IsEqualGUID(spec.subtype, MEDIASUBTYPE_RGB565)) {
        type.SetVariableSize();
        type.SetTemporalCompression(true);
    } else {
        type.SetSampleSize(static_cast<ULONG>(bytes));
    }
    return type;
}

void FillPicture(const Picture& picture, BYTE* bytes, long frame)
{
    static const Rgb bars[] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                               {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
    for (long y = 0; y < picture.height; ++y)
        for (long x = 0; x < picture.width; ++x) {
            // Each bar is an eighth of the width, and the pattern moves left by 4 pixels a frame.
            // At width 320, x 0 shows bar 0 in frame 0 and bar 1 in frame 10, as 40 * 8 / 320 = 1.
            // The frame number must not be negative, because the remainder would keep its sign.
            const long bar = ((x + frame * 4) * 8 / std::max(1L, picture.width)) % 8;
            WritePixel(picture, bytes, x, y, bars[bar]);
        }
}

// Walks the output rather than the input, so every output pixel is set once even when the picture
// grows. The buffers must be separate, or pixels already written could be read back as input.
void RemapPicture(const Picture& in, const BYTE* inBytes, const Picture& out, BYTE* outBytes, const PixelMap& map)
{
    for (long y = 0; y < out.height; ++y)
        for (long x = 0; x < out.width; ++x) {
            long sx = 0;
            long sy = 0;
            map(x, y, &sx, &sy);
            sx = std::min(std::max(0L, sx), in.width - 1);
            sy = std::min(std::max(0L, sy), in.height - 1);
            WritePixel(out, outBytes, x, y, ReadPixel(in, inBytes, sx, sy));
        }
}

// Integer division picks the nearest input pixel at or before the exact position: from width 4 to
// width 8, x 7 maps to 28 / 8 = 3. The last output pixel therefore stays inside the input.
PixelMap ScaleMap(const Picture& in, const Picture& out)
{
    const long inWidth = in.width;
    const long inHeight = in.height;
    const long outWidth = std::max(1L, out.width);
    const long outHeight = std::max(1L, out.height);
    // The sizes are captured by value, so the map stays usable after both Picture objects are
    // gone.
    return [=](long x, long y, long* inX, long* inY) {
        *inX = x * inWidth / outWidth;
        *inY = y * inHeight / outHeight;
    };
}

}  // namespace standin
