// Stand-ins for the sibling filter modules that the renderer wrappers and the decoder chooser
// create, built on the filter kit. One source, one variant per module:
// - ZUVO_SIBLING_AUDIO_TRANSFORM: the audio transform (PCM in, PCM out at whatever rate the
//   output is connected with; samples are copied through);
// - ZUVO_SIBLING_VIDEO_DECODER: takes any video type and offers 64 x 48 RGB32 (a decoder or the
//   video processor);
// - ZUVO_SIBLING_COMPRESSED_OUTPUT: takes any video type but offers only compressed output.
#include <windows.h>
#include <mmreg.h>
#include <strmif.h>
#include <amvideo.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "baseclasses/TransformFilter.h"
#include "tests/support/StandInModuleKit.h"

namespace {

// {E06D8026-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kMpeg2Video = {0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

// The offered picture format and the buffer request are both computed from these two values: a
// frame is 64 * 48 * 4 = 12288 bytes.
const LONG kWidth = 64;
const LONG kHeight = 48;

#ifndef ZUVO_SIBLING_AUDIO_TRANSFORM
// The one output type of the video variants.
CMediaType Rgb32Type(const GUID& subtype)
{
    CMediaType type;
    type.SetType(MEDIATYPE_Video);
    // The subtype is the one field that differs between the video variants, so a caller can tell
    // RGB32 from the compressed offer by it alone.
    type.SetSubtype(subtype);
    type.SetFormatType(FORMAT_VideoInfo);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (info) {
        // The unit is 100 ns, so 400000 is 40 ms a frame, or 25 frames per second.
        info->AvgTimePerFrame = 400000;
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = kWidth;
        info->bmiHeader.biHeight = kHeight;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = 32;
        info->bmiHeader.biCompression = BI_RGB;
        // Rows of 32-bit pixels need no padding: 64 * 4 = 256 bytes each, times 48 rows.
        info->bmiHeader.biSizeImage = kWidth * kHeight * 4;
    }
    type.SetSampleSize(kWidth * kHeight * 4);
    return type;
}
#endif

// One body serves each module; the macros pick which type checks and buffer rules are compiled in.
// Connecting goes through CheckInputType, GetOutputType, CheckTransform and DecideBufferSize, and
// Transform then handles each sample.
class CSiblingFilter : public CTransformFilter {
public:
    explicit CSiblingFilter(const CLSID& clsid) : CTransformFilter(L"Sibling stand-in", nullptr, clsid)
    {
        ++standin::g_liveObjects;
    }
    ~CSiblingFilter() override { --standin::g_liveObjects; }

#ifdef ZUVO_SIBLING_AUDIO_TRANSFORM
    static bool IsPcm(const CMediaType& type)
    {
        // The length test guards the WAVEFORMAT casts in CheckTransform, which read the format
        // block up to nBlockAlign.
        return IsEqualGUID(type.majortype, MEDIATYPE_Audio) && IsEqualGUID(type.subtype, MEDIASUBTYPE_PCM) &&
               IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) && type.cbFormat >= sizeof(WAVEFORMAT);
    }
    HRESULT CheckInputType(const CMediaType& input) override { return IsPcm(input) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override
    {
        // Relies on the input having passed CheckInputType already, because its format block is
        // read here without another check.
        if (!IsPcm(output))
            return VFW_E_TYPE_NOT_ACCEPTED;
        auto* in = reinterpret_cast<const WAVEFORMAT*>(input.pbFormat);
        auto* out = reinterpret_cast<const WAVEFORMAT*>(output.pbFormat);
        // The sample rate is left out of the comparison on purpose: mono 16-bit at 22050 Hz may
        // leave as mono 16-bit at 40000 Hz, while mono to stereo is refused.
        return in->nChannels == out->nChannels && in->nBlockAlign == out->nBlockAlign ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetOutputType(int position, CMediaType* type) override
    {
        // VFW_S_NO_MORE_ITEMS is a success code, so a caller listing types has to compare with
        // S_OK to see the end.
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *type = m_input.CurrentMediaType();
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        // Larger wishes of the downstream pin are kept; smaller ones are raised to four buffers of
        // 65536 bytes.
        request->cBuffers = std::max<long>(request->cBuffers, 4);
        request->cbBuffer = std::max<long>(request->cbBuffer, 65536);
        request->cbAlign = std::max<long>(request->cbAlign, 1);
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = allocator->SetProperties(request, &actual);
        // SetProperties may succeed and still grant less than was asked, hence the check of the
        // actual size.
        return FAILED(hr) ? hr : (actual.cbBuffer >= 65536 ? S_OK : E_FAIL);
    }
#else
    HRESULT CheckInputType(const CMediaType& input) override
    {
        return IsEqualGUID(input.majortype, MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const CMediaType&, const CMediaType& output) override
    {
        // The input is ignored here, since CheckInputType has already limited it to video.
        return IsEqualGUID(output.majortype, MEDIATYPE_Video) && IsEqualGUID(output.subtype, OutputSubtype())
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetOutputType(int position, CMediaType* type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *type = Rgb32Type(OutputSubtype());
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        request->cBuffers = std::max<long>(request->cBuffers, 1);
        // One buffer must hold a whole 12288-byte frame, whatever smaller size was requested.
        request->cbBuffer = std::max<long>(request->cbBuffer, kWidth * kHeight * 4);
        request->cbAlign = std::max<long>(request->cbAlign, 1);
        ALLOCATOR_PROPERTIES actual{};
        return allocator->SetProperties(request, &actual);
    }
    // GetOutputType and CheckTransform both ask here, so the type offered is also the type
    // accepted.
    static const GUID& OutputSubtype()
    {
#ifdef ZUVO_SIBLING_COMPRESSED_OUTPUT
        return kMpeg2Video;
#else
        return MEDIASUBTYPE_RGB32;
#endif
    }
#endif

    HRESULT Transform(IMediaSample* input, IMediaSample* output) override
    {
        BYTE* in = nullptr;
        BYTE* out = nullptr;
        if (FAILED(input->GetPointer(&in)) || FAILED(output->GetPointer(&out)))
            return E_FAIL;
        // Copies no more than the output buffer holds: 5000 input bytes give 5000, but 20000 bytes
        // into a 12288-byte buffer are cut to 12288. Nothing is converted.
        const long length = std::min(input->GetActualDataLength(), output->GetSize());
        std::memcpy(out, in, static_cast<size_t>(length));
        return output->SetActualDataLength(length);
    }
};

HRESULT CreateSibling(const CLSID& clsid, REFIID riid, void** ppv)
{
    // On memory shortage the nothrow form yields a null pointer instead of an exception, and that
    // null goes to QueryNewObject.
    return standin::QueryNewObject(new (std::nothrow) CSiblingFilter(clsid), riid, ppv);
}

} // namespace

ZUVO_STANDIN_MODULE_EXPORTS(&CreateSibling)
