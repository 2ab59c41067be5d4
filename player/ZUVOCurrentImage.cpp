/*
 * Reads the picture a DirectShow video renderer currently shows: its byte size, its dimensions,
 * aspect and depth, and its pixels. The size query serves the other two functions. The copy then
 * fetches the whole bitmap into a temporary block and writes its rows, top row first, into the
 * caller's buffer. Nothing is kept between calls.
 */
#include "player/ZUVOCurrentImage.h"

#include <wrl/client.h>

#include <cstring>

#include "base/AlignedByteBuffer.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "dshow/ZUVODSBCMediaType.h"

using Microsoft::WRL::ComPtr;

namespace {

long long Magnitude(long long value)
{
    // In 64 bits even the most negative 32-bit height can be negated without overflow.
    return value < 0 ? -value : value;
}

}  // namespace

HRESULT ZUVOCurrentImageSize(IBasicVideo* video, IBaseFilter* renderer, long* size)
{
    *size = 0;
    HRESULT hr = video->GetCurrentImage(size, nullptr);
    // Only E_POINTER, a renderer refusing the null buffer of a size request, leads to the
    // calculation below; it is also the result when no connected format can be read.
    if (hr != E_POINTER)
        return hr;
    ComPtr<IPin> input;
    CTQMediaType type;
    if (!renderer || FAILED(GetInputPin(renderer, 0, input.GetAddressOf())) || FAILED(input->ConnectionMediaType(&type)))
        return hr;
    const BITMAPINFOHEADER* header = type.GetBitmapInfoHeader();
    if (!header)
        return hr;
    // A 640x480 picture of 24 bits gives 40 + 921600 = 921640 bytes.
    const long long bytes = static_cast<long long>(sizeof(BITMAPINFOHEADER)) +
                            static_cast<long long>(header->biWidth) * Magnitude(header->biHeight) * header->biBitCount / 8;
    // An empty picture is refused, and the upper limit leaves room for the 40 extra bytes the copy
    // adds to a long.
    if (bytes <= static_cast<long long>(sizeof(BITMAPINFOHEADER)) || bytes > 0x7fffffff - 40)
        return E_FAIL;
    *size = static_cast<long>(bytes);
    return S_OK;
}

HRESULT ZUVOCurrentImageInfo(IBasicVideo* video, IBaseFilter* renderer, long* size, long* width, long* height,
                             long* aspectX, long* aspectY, long* bitsPerPixel)
{
    ComPtr<IBasicVideo2> aspect;
    HRESULT hr = video->QueryInterface(IID_IBasicVideo2, reinterpret_cast<void**>(aspect.GetAddressOf()));
    if (SUCCEEDED(hr))
        hr = aspect->GetPreferredAspectRatio(aspectX, aspectY);
    // A renderer that knows no aspect ratio of its own (Wine's answers E_NOINTERFACE) shows
    // square pixels: the video size is the aspect then.
    if (hr == E_NOINTERFACE || hr == E_NOTIMPL)
        hr = video->GetVideoSize(aspectX, aspectY);
    if (FAILED(hr))
        return hr;
    long left = 0;
    long top = 0;
    if (FAILED(hr = video->GetSourcePosition(&left, &top, width, height)) ||
        FAILED(hr = ZUVOCurrentImageSize(video, renderer, size)))
        return hr;
    if (!bitsPerPixel)
        return S_OK;
    *bitsPerPixel = 0;
    const long long pixels = Magnitude(static_cast<long long>(*width) * *height);
    if (pixels < 4)
        return E_FAIL;
    // The size includes the header, so the ratio lies a little above the true depth: 921640 * 8 /
    // 307200 is about 24.001. A 16-bit picture falls in neither range and reports 0.
    const double ratio = *size * 8.0 / static_cast<double>(pixels);
    if (ratio > 23.0 && ratio < 31.0)
        *bitsPerPixel = 24;
    else if (ratio > 31.8)
        *bitsPerPixel = 32;
    return S_OK;
}

HRESULT ZUVOCopyCurrentImage(IBasicVideo* video, IBaseFilter* renderer, BYTE* buffer, long rowCount, long pitch)
{
    long size = 0;
    HRESULT hr = ZUVOCurrentImageSize(video, renderer, &size);
    if (FAILED(hr))
        return hr;
    if (size <= 0 || size > 0x7fffffff - 40)
        return E_FAIL;
    CAlignedByteBuffer block;
    if (FAILED(block.Allocate(static_cast<unsigned long>(size) + 40)) || !block.GetData())
        return E_OUTOFMEMORY;
    long filled = size + 40;
    if (FAILED(hr = video->GetCurrentImage(&filled, reinterpret_cast<long*>(block.GetData()))))
        return hr;

    BITMAPINFOHEADER header;
    std::memcpy(&header, block.GetData(), sizeof(header));
    long bits = 0;
    switch (header.biBitCount) {
    case 32: bits = 32; break;
    case 24: bits = 24; break;
    case 16:
    case 15: bits = 16; break;
    default: return E_NOTIMPL;
    }
    // Bitmap rows are padded to four bytes: 638 pixels of 24 bits take 1914 bytes and are stored
    // in 1916.
    const long long stride = ((static_cast<long long>(header.biWidth) * bits + 31) & ~31LL) / 8;
    if (stride <= 0)
        return E_FAIL;
    // The rows the block holds, whatever the header claims.
    long long stored = Magnitude(header.biHeight);
    const long long held = (static_cast<long long>(block.GetCapacity()) - 40) / stride;
    if (stored > held)
        stored = held;
    const long long asked = Magnitude(rowCount);
    const long long rows = stored < asked ? stored : asked;
    // The shorter row length wins, so a larger pitch leaves the end of each destination row
    // untouched.
    const size_t copy = static_cast<size_t>(stride < pitch ? stride : pitch);
    // A bitmap of positive height holds its bottom row first, one of negative height (top-down,
    // as a renderer connected with such a format hands it out) its top row.
    const bool bottomUp = header.biHeight > 0;
    const BYTE* pixels = block.GetData() + 40;
    // With 480 rows stored bottom-up and 100 asked for, row 0 comes from stored row 479 and row 99
    // from 380, the top of the picture.
    for (long long row = 0; row < rows; ++row)
        std::memcpy(buffer + row * pitch, pixels + (bottomUp ? stored - 1 - row : row) * stride, copy);
    return S_OK;
}
