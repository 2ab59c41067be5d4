// Stand-ins of the video sibling modules, on the stand-in kit:
// - video resizer/processor: RGB24, RGB32, YUY2 or YV12 in; YV12 (VIDEOINFOHEADER2), YUY2, RGB32
//   or RGB24 out at the size SetOutputSize set (else the input's), converted and scaled for real;
// - frame-rate corrector: re-times the frames to the rate SetTargetFrameRate set, repeating or
//   dropping frames, and announces that rate;
// - deinterlacer: doubles the even lines and announces a progressive picture;
// - video enhancer and 3D filter: pass the stream through;
// - rotator: turns the picture by the quarter turns of its rotation mode (1: 90 degrees,
//   2: 180, 3: 270), swapping width and height for 1 and 3;
// - stabilisation filter: passes the stream through;
// - MPEG video decoder: takes MPEG-2 video on its first input and DVD sub-pictures on its
//   second, and gives one test picture in YV12 or YUY2 per video sample.
// Every private-interface call is recorded; slots without a meaning here answer E_NOTIMPL.
#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <amvideo.h>
#include <dvdmedia.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "SiblingStandIns.h"
#include "batchencoder/processor/ZUVOProcessorSiblingInterfaces.h"
#include "tests/support/StandInModuleKit.h"
#include "tests/support/standins/MediaTypeText.h"
#include "tests/support/standins/StandInFilter.h"
#include "tests/support/standins/VideoFrames.h"

using Microsoft::WRL::ComPtr;
using standin::Arg;
using standin::CStandInFilter;
using standin::Picture;
using standin::PixelFormat;

namespace siblings {

namespace {

// Pin names shared by the filters below. The single-input filters use both lists through
// CVideoFilter; the MPEG decoder names its own two inputs and borrows the output list.
const std::vector<std::wstring> kOneInput = {L"In"};
const std::vector<std::wstring> kOneOutput = {L"Out"};

// Asks for a bitmap header as well as the major type, because the picture size is later read from
// that header. The pixel format is not looked at, so compressed video passes here too.
bool IsVideo(const CMediaType& type)
{
    return IsEqualGUID(type.majortype, MEDIATYPE_Video) && standin::BitmapHeaderOf(type) != nullptr;
}

// Stricter than IsVideo: the type must describe one of the layouts that Picture knows. Anything
// else comes back as PixelFormat::Other and cannot be remapped.
bool IsPicture(const AM_MEDIA_TYPE& type)
{
    return standin::PictureOf(type).format != PixelFormat::Other;
}

// The VIDEOINFOHEADER2 of a type, or null.
VIDEOINFOHEADER2* VideoInfo2(CMediaType& type)
{
    // The format GUID alone does not prove that the block is long enough, so cbFormat is compared
    // before the cast. The pointer leads into the type's own format block: a write through it
    // changes the type, and it is valid while that block stays.
    if (!IsEqualGUID(type.formattype, FORMAT_VideoInfo2) || type.cbFormat < sizeof(VIDEOINFOHEADER2))
        return nullptr;
    return reinterpret_cast<VIDEOINFOHEADER2*>(type.Format());
}

// AvgTimePerFrame sits at the same place in VIDEOINFOHEADER and VIDEOINFOHEADER2.
void SetTimePerFrame(CMediaType& type, REFERENCE_TIME timePerFrame)
{
    // A type without a bitmap header has no such field to write, so it is left as it is.
    if (standin::BitmapHeaderOf(type))
        reinterpret_cast<VIDEOINFOHEADER*>(type.Format())->AvgTimePerFrame = timePerFrame;
}

// The byte size of the picture a type describes. The buffer sizes and the rotator's biSizeImage
// both rest on it.
long PictureBytesOf(const AM_MEDIA_TYPE& type)
{
    return standin::PictureBytes(standin::PictureOf(type));
}

// Copies the input picture into the output sample, through the map when the pictures differ or
// a map is given; other formats are copied byte for byte.
HRESULT CopyPicture(IMediaSample* in, const AM_MEDIA_TYPE& inType, IMediaSample* out, const AM_MEDIA_TYPE& outType,
                    const standin::PixelMap* map)
{
    BYTE* source = nullptr;
    BYTE* target = nullptr;
    // E_FAIL here, as in the size check further down, leaves the output sample's data length
    // unset.
    if (FAILED(in->GetPointer(&source)) || FAILED(out->GetPointer(&target)))
        return E_FAIL;
    const Picture from = standin::PictureOf(inType);
    const Picture to = standin::PictureOf(outType);
    const long bytes = standin::PictureBytes(to);
    // The row order counts as a difference: a bottom-up and a top-down picture of one size and
    // format hold their rows in opposite order, so a plain byte copy would turn the picture upside
    // down.
    const bool same = from.format == to.format && from.width == to.width && from.height == to.height &&
                      from.bottomUp == to.bottomUp;
    // An unknown format on either side takes this path even when a map was given, so such a stream
    // passes unturned and unscaled. The length is cut to the smaller of the input data and the
    // output buffer, which keeps memcpy inside both.
    if (from.format == PixelFormat::Other || to.format == PixelFormat::Other || (same && !map)) {
        const long length = std::min(in->GetActualDataLength(), out->GetSize());
        std::memcpy(target, source, static_cast<size_t>(length));
        return out->SetActualDataLength(length);
    }
    // Remapping reads and writes whole pictures, so a short input or a small output buffer fails
    // here instead of being cut as in the byte copy.
    if (in->GetActualDataLength() < standin::PictureBytes(from) || out->GetSize() < bytes)
        return E_FAIL;
    // A map answers, for an output pixel, which input pixel to take. Without one from the caller,
    // the scaling map between the two sizes is used, which also serves a pure format conversion.
    standin::RemapPicture(from, source, to, target, map ? *map : standin::ScaleMap(from, to));
    // The buffer may be larger than the picture, so the length announced is the picture's and not
    // the buffer's.
    return out->SetActualDataLength(bytes);
}

// A video filter with one input and one output whose calls are recorded.
class CVideoFilter : public CStandInFilter {
public:
    CVideoFilter(const wchar_t* name, const CLSID& clsid) : CStandInFilter(name, clsid, kOneInput, kOneOutput) {}

    // The loosest check that still gives a size to work with. The video processor overrides it,
    // since it has to convert the pixels.
    HRESULT CheckInputType(int, const CMediaType& type) override
    {
        return IsVideo(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // CopyPicture refuses an output buffer smaller than the output picture, and the output can
    // need more than the input: 320x240 takes 115200 bytes in YV12 but 307200 in RGB32. The larger
    // of the base class's size and the picture's is therefore asked for.
    long OutputBufferSize(int output) override
    {
        return std::max(CStandInFilter::OutputBufferSize(output), PictureBytesOf(Output(output).CurrentMediaType()));
    }
};

// A video filter answering the private interface Face.
template <class Face>
using CVideoFilterWith = standin::CPrivateFace<CVideoFilter, Face>;

// Defines one unnamed slot of an interface. The number makes the method name and is also what
// Reserved receives, so the two cannot drift apart. The macro is undefined after its last user.
#define ZUVO_RESERVED(slot) \
    STDMETHODIMP Reserved##slot() override { return Reserved(slot); }

// ---------------------------------------------------------------------------------------------

// Records the slots of the control interface (up to 21) under its name, the later ones under
// the aspect interface's.
class CVideoProcessor : public CVideoFilterWith<IVideoProcessorAspect> {
public:
    // IVideoProcessorAspect extends the control interface, so one face class implements both. The
    // control interface's IID is handed over in addition, and the control name is the one given
    // for the face.
    explicit CVideoProcessor(const CLSID& clsid)
        : CPrivateFace(kControl, {IID_IVideoProcessorControl}, L"Video processor stand-in", clsid)
    {
    }

    // Converting and scaling need a known pixel layout, so compressed video and unknown formats
    // are refused at the connection and not at the first sample.
    HRESULT CheckInputType(int, const CMediaType& type) override
    {
        return IsVideo(type) && IsPicture(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetOutputType(int, int position, CMediaType* type) override
    {
        // The order carries meaning: the first two entries are the YUV formats, and the test
        // position < 2 below picks the header kind from it. A new or moved format has to keep the
        // YUV ones in front, or that test must change too.
        static const PixelFormat formats[] = {PixelFormat::YV12, PixelFormat::YUY2, PixelFormat::RGB32,
                                              PixelFormat::RGB24};
        // The bound 4 is the length of the format table and has to follow it. VFW_S_NO_MORE_ITEMS
        // is a success code, so callers compare with S_OK.
        if (position < 0 || position >= 4)
            return VFW_S_NO_MORE_ITEMS;
        const CMediaType& input = Input(0).CurrentMediaType();
        const standin::VideoTypeSpec in = standin::SpecOf(input);
        const Picture picture = standin::PictureOf(input);
        // Each dimension falls back to the input's when no size was set. SetOutputSize stores both
        // or neither, so the two never mix.
        const long width = m_lWidth > 0 ? m_lWidth : picture.width;
        const long height = m_lHeight > 0 ? m_lHeight : picture.height;
        // The frame time is carried over from the input, as resizing does not re-time the stream.
        standin::VideoTypeSpec spec = standin::SpecOf(formats[position], width, height, in.timePerFrame);
        // YUV in VIDEOINFOHEADER2 with the picture aspect, RGB in VIDEOINFOHEADER for renderers.
        spec.videoInfo2 = position < 2;
        PictureAspect(picture, in, width, height, &spec.aspectX, &spec.aspectY);
        *type = standin::VideoType(spec);
        return S_OK;
    }

    // The size must be the one currently offered; the format may be any that Picture knows. After
    // SetOutputSize(320, 240) on a 720x576 input, a 320x240 type is accepted and a 720x576 one is
    // refused.
    HRESULT CheckOutputType(int output, const CMediaType& type) override
    {
        const Picture picture = standin::PictureOf(type);
        CMediaType offered;
        // All four offers share one size, so the first is enough to compare with.
        if (GetOutputType(output, 0, &offered) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        const Picture wanted = standin::PictureOf(offered);
        return picture.format != PixelFormat::Other && picture.width == wanted.width &&
                       picture.height == wanted.height
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT Transform(int, IMediaSample* in, IMediaSample* out) override
    {
        // Without a map, CopyPicture copies the bytes when both pictures agree, and otherwise
        // scales and converts in one step.
        return CopyPicture(in, Input(0).CurrentMediaType(), out, Output(0).CurrentMediaType(), nullptr);
    }

    // IVideoProcessorControl
    STDMETHODIMP SetEnhanceMode(long mode) override
    {
        // The first argument is the slot in the interface's function table. IUnknown takes slots 0
        // to 2, so the interface's own methods begin at 3. The number is written by hand and must
        // match the declaration in the interface.
        return Value(3, "SetEnhanceMode", Arg(mode));
    }
    ZUVO_RESERVED(4)
    STDMETHODIMP SetResizeMode(long mode) override
    {
        return Value(5, "SetResizeMode", Arg(mode));
    }
    ZUVO_RESERVED(6)
    STDMETHODIMP SetOutputSize(long width, long height) override
    {
        // Recorded before the check, so a refused call shows in the record as well. A refusal
        // keeps the size set before. An accepted size takes effect the next time an output type is
        // asked for.
        Record(kControl, 7, "SetOutputSize", {Arg(width), Arg(height)});
        if (width <= 0 || height <= 0)
            return E_INVALIDARG;
        m_lWidth = width;
        m_lHeight = height;
        return S_OK;
    }
    ZUVO_RESERVED(8)
    ZUVO_RESERVED(9)
    ZUVO_RESERVED(10)
    ZUVO_RESERVED(11)
    ZUVO_RESERVED(12)
    ZUVO_RESERVED(13)
    ZUVO_RESERVED(14)
    ZUVO_RESERVED(15)
    ZUVO_RESERVED(16)
    ZUVO_RESERVED(17)
    ZUVO_RESERVED(18)
    ZUVO_RESERVED(19)
    ZUVO_RESERVED(20)
    STDMETHODIMP SetOption21(long value) override
    {
        return Value(21, "SetOption21", Arg(value));
    }
    // IVideoProcessorAspect
    STDMETHODIMP Reserved22() override { return RecordReserved(kAspect, 22); }
    STDMETHODIMP Reserved23() override { return RecordReserved(kAspect, 23); }
    STDMETHODIMP Reserved24() override { return RecordReserved(kAspect, 24); }
    // Uses the aspect interface's name and not the face's, like the three reserved slots above,
    // which is why those do not use the macro: it passes a slot number and no name.
    STDMETHODIMP SetAspectCode(long code) override
    {
        Record(kAspect, 25, "SetAspectCode", {Arg(code)});
        // This range is what keeps PictureAspect inside its table: the table has five entries and
        // is indexed by the stored code with no upper check there. A refused code leaves the
        // earlier one in force.
        if (code < 0 || code > 4)
            return E_INVALIDARG;
        m_lAspectCode = code;
        return S_OK;
    }

private:
    static constexpr const char* kControl = "IVideoProcessorControl";
    static constexpr const char* kAspect = "IVideoProcessorAspect";

    // The picture aspect of the output: the one the aspect code names (square pixels for 0),
    // else the input's.
    void PictureAspect(const Picture& input, const standin::VideoTypeSpec& in, long width, long height, DWORD* x,
                       DWORD* y) const
    {
        // Indexed by the aspect code. A pair of zeros means no fixed ratio, so codes 0 and 2 both
        // fall through to the output's width and height. For a 720x576 output, code 3 gives 16:9
        // and code 0 gives 720:576.
        static const DWORD byCode[][2] = {{0, 0}, {4, 3}, {0, 0}, {16, 9}, {221, 100}};
        // The sign is tested first, so the initial -1 never indexes the table. With no code set,
        // the input's aspect is kept, or else its size: a 720x576 input without an aspect, scaled
        // to 320x240, still announces 720:576 and so keeps its shape.
        if (m_lAspectCode >= 0 && byCode[m_lAspectCode][0] != 0) {
            *x = byCode[m_lAspectCode][0];
            *y = byCode[m_lAspectCode][1];
        } else if (m_lAspectCode >= 0) {
            *x = static_cast<DWORD>(width);
            *y = static_cast<DWORD>(height);
        } else if (in.aspectX != 0 && in.aspectY != 0) {
            *x = in.aspectX;
            *y = in.aspectY;
        } else {
            *x = static_cast<DWORD>(input.width);
            *y = static_cast<DWORD>(input.height);
        }
    }

    // Zero means that no size was set, and the input's is used.
    long m_lWidth = 0;
    long m_lHeight = 0;
    // -1 means that SetAspectCode has stored nothing yet. It has to differ from 0, which is a
    // valid code that asks for square pixels.
    long m_lAspectCode = -1;
};

// ---------------------------------------------------------------------------------------------

class CFrameRateCorrector : public CVideoFilterWith<IFrameRateCorrectorControl> {
public:
    explicit CFrameRateCorrector(const CLSID& clsid)
        : CPrivateFace("IFrameRateCorrectorControl", {}, L"Frame rate corrector stand-in", clsid)
    {
    }

    // Takes the offered type from the base class and replaces the frame time alone, so size and
    // format stay as they were.
    HRESULT GetOutputType(int output, int position, CMediaType* type) override
    {
        HRESULT hr = CPrivateFace::GetOutputType(output, position, type);
        // Compared with S_OK because the end of the list is reported by a success code, and then
        // there is no type to change.
        if (hr == S_OK && m_llTimePerFrame > 0)
            SetTimePerFrame(*type, m_llTimePerFrame);
        return hr;
    }

    // Each output frame slot takes the input frame that covers its start.
    HRESULT OnReceive(int input, IMediaSample* sample) override
    {
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        // The frames are re-timed when a rate is set and the sample has both times. GetTime
        // answers another success code when the stop time is missing, so such samples take the
        // base class's path with the untimed ones.
        if (m_llTimePerFrame <= 0 || sample->GetTime(&start, &stop) != S_OK)
            return CPrivateFace::OnReceive(input, sample);
        // With no one connected downstream, the sample counts as handled.
        if (!Output(0).IsConnected())
            return S_OK;
        // The output grid starts at the first timed sample of a segment, not at zero, so a stream
        // that begins later is not preceded by a run of repeated frames.
        if (!m_bTimed) {
            m_llNext = start;
            m_bTimed = true;
        }
        // One pass for each output slot that starts before this frame ends. At 400000 units per
        // input frame, a 200000 target sends the frame at 0 and 200000. With a 1000000 target, the
        // frame at 0 is sent, the one at 400000 sends nothing, and the one at 800000 fills slot
        // 1000000. After a gap in the input, the next frame also fills the slots missed.
        while (m_llNext < stop) {
            ComPtr<IMediaSample> out;
            HRESULT hr = NewOutputSample(0, sample, &out);
            if (FAILED(hr))
                return hr;
            REFERENCE_TIME frameStart = m_llNext;
            REFERENCE_TIME frameStop = m_llNext + m_llTimePerFrame;
            // Replaces the times of the new sample with those of the slot; without this, repeated
            // frames would not carry the target rate's spacing.
            out->SetTime(&frameStart, &frameStop);
            hr = Transform(input, sample, out.Get());
            if (SUCCEEDED(hr))
                hr = Output(0).Deliver(out.Get());
            // Tests for S_OK and not for failure, because a downstream filter answers S_FALSE when
            // it wants no more data. That answer ends the loop and goes back to the caller.
            if (hr != S_OK)
                return hr;
            // Moves on by whole slots once the frame was delivered, so the grid does not drift
            // with the input's own times.
            m_llNext = frameStop;
        }
        return S_OK;
    }
    // Times may start again in a new segment. If the old position were kept, a jump from 60 s back
    // to 0 would send nothing until the input reached 60 s again.
    void OnNewSegment(int) override { m_bTimed = false; }

    STDMETHODIMP SetTargetFrameRate(double framesPerSecond) override
    {
        Value(3, "SetTargetFrameRate", Arg(framesPerSecond));
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // rates. The rate set earlier then stays.
        if (!(framesPerSecond > 0.0))
            return E_INVALIDARG;
        // The time of one frame in units of 100 ns, rounded to the nearest: 25 gives 400000, and
        // 23.976 gives 417083.75, stored as 417084.
        m_llTimePerFrame = static_cast<REFERENCE_TIME>(10000000.0 / framesPerSecond + 0.5);
        return S_OK;
    }

private:
    // Zero means that no rate was set: the input's frame time is announced and the samples are not
    // re-timed.
    REFERENCE_TIME m_llTimePerFrame = 0;
    // Start of the next output slot. It has a meaning while m_bTimed is set.
    REFERENCE_TIME m_llNext = 0;
    bool m_bTimed = false;
};

// ---------------------------------------------------------------------------------------------

class CDeinterlacer : public CVideoFilter {
public:
    explicit CDeinterlacer(const CLSID& clsid) : CVideoFilter(L"Deinterlacer stand-in", clsid) {}

    HRESULT GetOutputType(int output, int position, CMediaType* type) override
    {
        HRESULT hr = CVideoFilter::GetOutputType(output, position, type);
        // Zero flags mean a progressive picture. A type in the older VIDEOINFOHEADER has no
        // interlace field, so VideoInfo2 gives null and the type stays as offered.
        if (hr == S_OK)
            if (VIDEOINFOHEADER2* info = VideoInfo2(*type))
                info->dwInterlaceFlags = 0;
        return hr;
    }

    HRESULT Transform(int, IMediaSample* in, IMediaSample* out) override
    {
        const standin::PixelMap evenLines = [](long x, long y, long* inX, long* inY) {
            *inX = x;
            *inY = y & ~1L;
        };
        // Giving a map is what forces the remapping. Input and output pictures usually agree here,
        // and without a map CopyPicture would copy the bytes with the odd lines intact.
        return CopyPicture(in, Input(0).CurrentMediaType(), out, Output(0).CurrentMediaType(), &evenLines);
    }
};

// ---------------------------------------------------------------------------------------------

class CVideoEnhancer : public CVideoFilterWith<IVideoEnhancerControl> {
public:
    explicit CVideoEnhancer(const CLSID& clsid)
        : CPrivateFace("IVideoEnhancerControl", {}, L"Video enhancer stand-in", clsid)
    {
    }

    STDMETHODIMP SetEnhancement(DWORD strength, DWORD flags, DWORD reserved1, DWORD reserved2, DWORD reserved3,
                                DWORD reserved4) override
    {
        // The six values are recorded and nothing else is kept, so no setting can change the
        // picture.
        Record(FaceName(), 3, "SetEnhancement",
               {Arg(strength), Arg(flags), Arg(reserved1), Arg(reserved2), Arg(reserved3), Arg(reserved4)});
        return S_OK;
    }
};

// ---------------------------------------------------------------------------------------------

class CVideoRotator : public CVideoFilterWith<IVideoRotatorControl> {
public:
    explicit CVideoRotator(const CLSID& clsid)
        : CPrivateFace("IVideoRotatorControl", {}, L"Video rotator stand-in", clsid)
    {
    }

    HRESULT GetOutputType(int output, int position, CMediaType* type) override
    {
        HRESULT hr = CPrivateFace::GetOutputType(output, position, type);
        // A half turn keeps the shape, so mode 2 announces the input's size. A type that is no
        // known picture is offered unchanged, which matches CopyPicture copying its bytes
        // unturned.
        if (hr != S_OK || !QuarterTurn() || !IsPicture(*type))
            return hr;
        // The picture on its side: width and height change places, and so does the aspect.
        auto* header = const_cast<BITMAPINFOHEADER*>(standin::BitmapHeaderOf(*type));
        // A negative height marks rows stored top down. The size is swapped without the sign, and
        // the sign then goes to the new height: 720 by -576 becomes 576 by -720.
        const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
        const LONG width = header->biWidth;
        header->biWidth = height;
        header->biHeight = header->biHeight < 0 ? -width : width;
        // Must follow the swap, because the byte count is worked out from the header's new width
        // and height.
        header->biSizeImage = static_cast<DWORD>(PictureBytesOf(*type));
        auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->Format());
        // The rectangles describe the picture before the turn. Empty ones mean the whole picture.
        // They are the first fields of both video headers, so the cast serves either kind.
        SetRectEmpty(&info->rcSource);
        SetRectEmpty(&info->rcTarget);
        // A 4:3 picture on its side is announced as 3:4. Types in VIDEOINFOHEADER carry no aspect
        // to swap.
        if (VIDEOINFOHEADER2* info2 = VideoInfo2(*type))
            std::swap(info2->dwPictAspectRatioX, info2->dwPictAspectRatioY);
        return S_OK;
    }

    HRESULT Transform(int, IMediaSample* in, IMediaSample* out) override
    {
        const Picture from = standin::PictureOf(Input(0).CurrentMediaType());
        const long w = from.width;
        const long h = from.height;
        // Only the low two bits count, so mode 4 acts as 0 and mode 5 as 1. QuarterTurn tests the
        // lowest of these bits, which keeps the announced size in step with the turn.
        const long turns = m_lMode & 3;
        // Maps an output pixel back to the input, where w and h are the input's size. For a 4x3
        // input in mode 1, output (0,0) takes input (0,2), the bottom left corner, as a clockwise
        // turn needs. In mode 3 it takes (3,0), the top right one.
        const standin::PixelMap turn = [w, h, turns](long x, long y, long* inX, long* inY) {
            switch (turns) {
            case 1:  // clockwise
                *inX = y;
                *inY = h - 1 - x;
                break;
            case 2:
                *inX = w - 1 - x;
                *inY = h - 1 - y;
                break;
            case 3:
                *inX = w - 1 - y;
                *inY = x;
                break;
            default:
                *inX = x;
                *inY = y;
                break;
            }
        };
        // Mode 0 passes no map, so equal pictures are copied byte for byte.
        return CopyPicture(in, Input(0).CurrentMediaType(), out, Output(0).CurrentMediaType(),
                           turns ? &turn : nullptr);
    }

    ZUVO_RESERVED(3)
    STDMETHODIMP SetRotationMode(long mode) override
    {
        // Both the offered output type and the turning of each sample read this value, so it has
        // to be set before the output is connected; otherwise the agreed size and the turn would
        // not match.
        m_lMode = mode;
        return Value(4, "SetRotationMode", Arg(mode));
    }
    ZUVO_RESERVED(5)
    STDMETHODIMP SetFillMode(long mode) override
    {
        // Recorded only; the turning does not use it.
        return Value(6, "SetFillMode", Arg(mode));
    }

private:
    bool QuarterTurn() const { return (m_lMode & 1) != 0; }

    long m_lMode = 0;
};

// ---------------------------------------------------------------------------------------------

class CVideo3D : public CVideoFilterWith<IVideo3DControl> {
public:
    explicit CVideo3D(const CLSID& clsid) : CPrivateFace("IVideo3DControl", {}, L"3D video filter stand-in", clsid) {}

    // The named settings sit on the even slots with a reserved one before each. They are recorded
    // and not used in this class, so none of them alters the stream.
    ZUVO_RESERVED(3)
    STDMETHODIMP SetMode3D(long mode) override { return Value(4, "SetMode3D", Arg(mode)); }
    ZUVO_RESERVED(5)
    STDMETHODIMP SetFlip(bool flip) override { return Value(6, "SetFlip", Arg(flip)); }
    ZUVO_RESERVED(7)
    STDMETHODIMP SetBrightness(long brightness) override { return Value(8, "SetBrightness", Arg(brightness)); }
    ZUVO_RESERVED(9)
    STDMETHODIMP SetDepthEffect(long depth) override { return Value(10, "SetDepthEffect", Arg(depth)); }
    ZUVO_RESERVED(11)
    STDMETHODIMP SetFrameOffset(long frames) override { return Value(12, "SetFrameOffset", Arg(frames)); }
    ZUVO_RESERVED(13)
    STDMETHODIMP SetFeatureCount(long count) override { return Value(14, "SetFeatureCount", Arg(count)); }
    ZUVO_RESERVED(15)
    STDMETHODIMP SetDrawMotion(bool draw) override { return Value(16, "SetDrawMotion", Arg(draw)); }
};

// ---------------------------------------------------------------------------------------------

class CVideoStabilisation : public CVideoFilterWith<IVideoStabilisationControl> {
public:
    explicit CVideoStabilisation(const CLSID& clsid)
        : CPrivateFace("IVideoStabilisationControl", {}, L"Video stabilisation stand-in", clsid)
    {
    }

    // Laid out like the 3D filter, with reserved odd slots and named even ones. The second pass,
    // the temporary path and the rest are recorded as given: this class opens no file and changes
    // no frame for them.
    ZUVO_RESERVED(3)
    STDMETHODIMP SetFeatureCount(long count) override { return Value(4, "SetFeatureCount", Arg(count)); }
    ZUVO_RESERVED(5)
    STDMETHODIMP SetSecondPass(bool secondPass) override { return Value(6, "SetSecondPass", Arg(secondPass)); }
    ZUVO_RESERVED(7)
    STDMETHODIMP SetDrawMotion(bool draw) override { return Value(8, "SetDrawMotion", Arg(draw)); }
    ZUVO_RESERVED(9)
    STDMETHODIMP SetStabMode(long mode) override { return Value(10, "SetStabMode", Arg(mode)); }
    ZUVO_RESERVED(11)
    STDMETHODIMP SetStabStrength(long strength) override { return Value(12, "SetStabStrength", Arg(strength)); }
    ZUVO_RESERVED(13)
    STDMETHODIMP SetTempPath(const wchar_t* path) override { return Value(14, "SetTempPath", Arg(path)); }
    ZUVO_RESERVED(15)
    STDMETHODIMP SetResize(bool resize) override { return Value(16, "SetResize", Arg(resize)); }
    ZUVO_RESERVED(17)
    STDMETHODIMP SetPreview(bool preview) override { return Value(18, "SetPreview", Arg(preview)); }
    ZUVO_RESERVED(19)
    STDMETHODIMP SetFastMode(bool fast) override { return Value(20, "SetFastMode", Arg(fast)); }
};

#undef ZUVO_RESERVED

// ---------------------------------------------------------------------------------------------

class CMpegVideoDecoder : public CStandInFilter {
public:
    // Built directly on the filter base, since it has two inputs and no private interface.
    explicit CMpegVideoDecoder(const CLSID& clsid)
        : CStandInFilter(L"MPEG video decoder stand-in", clsid, {L"Video", L"Sub-picture"}, kOneOutput)
    {
        // A decoder whose output no chain takes: set, it offers RGB565, and YV12 without a
        // format block (which a decoder chooser still takes for a decoded picture).
        m_bUnusable = GetEnvironmentVariableW(L"ZUVO_STANDIN_DECODED_UNUSABLE", nullptr, 0) > 0;
    }

    HRESULT CheckInputType(int input, const CMediaType& type) override
    {
        if (!IsEqualGUID(type.majortype, MEDIATYPE_Video))
            return VFW_E_TYPE_NOT_ACCEPTED;
        // The input number decides the subtype. The video input also needs a bitmap header,
        // because the output type takes its size from it; a sub-picture type is accepted without
        // one.
        const GUID& wanted = input == 0 ? standin::kSubtypeMpeg2Video : standin::kSubtypeDvdSubpicture;
        return IsEqualGUID(type.subtype, wanted) && (input != 0 || standin::BitmapHeaderOf(type))
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }

    // The decoded picture: the input's size, frame time, aspect and interlacing.
    HRESULT GetOutputType(int, int position, CMediaType* type) override
    {
        if (position < 0 || position > 1)
            return VFW_S_NO_MORE_ITEMS;
        // Read from the video input for each output type, so the sub-picture stream has no
        // influence on what is offered.
        const standin::VideoTypeSpec in = standin::SpecOf(Input(0).CurrentMediaType());
        if (m_bUnusable && position == 0) {
            // Starts from PixelFormat::Other and sets subtype, bit count and compression by hand,
            // so the kit does not count the result as one of its own picture formats.
            standin::VideoTypeSpec spec = standin::SpecOf(PixelFormat::Other, in.width, in.height, in.timePerFrame);
            spec.subtype = MEDIASUBTYPE_RGB565;
            spec.bitCount = 16;
            spec.compression = BI_BITFIELDS;
            *type = standin::VideoType(spec);
            return S_OK;
        }
        if (m_bUnusable) {
            // Cleared first so that no format block of an earlier type is left: the point of this
            // offer is a YV12 subtype with no size to read.
            type->Clear();
            type->SetType(MEDIATYPE_Video);
            type->SetSubtype(MEDIASUBTYPE_YV12);
            type->SetFormatType(FORMAT_None);
            return S_OK;
        }
        standin::VideoTypeSpec spec =
            standin::SpecOf(position == 0 ? PixelFormat::YV12 : PixelFormat::YUY2, in.width, in.height, in.timePerFrame);
        // The aspect and the interlace flags set below exist only in VIDEOINFOHEADER2, so the
        // newer header is needed for both formats.
        spec.videoInfo2 = true;
        spec.aspectX = in.aspectX;
        spec.aspectY = in.aspectY;
        spec.interlaceFlags = in.interlaceFlags;
        *type = standin::VideoType(spec);
        return S_OK;
    }

    long OutputBufferSize(int output) override
    {
        // Compressed input says little about the decoded size, so the buffer must at least hold
        // the picture that Transform fills in.
        return std::max(CStandInFilter::OutputBufferSize(output), PictureBytesOf(Output(output).CurrentMediaType()));
    }

    HRESULT Transform(int, IMediaSample*, IMediaSample* out) override
    {
        BYTE* target = nullptr;
        if (FAILED(out->GetPointer(&target)))
            return E_FAIL;
        const Picture picture = standin::PictureOf(Output(0).CurrentMediaType());
        // The input sample is not read: the test picture depends on the output format and the
        // running frame number, which starts at 0. Equal runs therefore give equal pictures.
        standin::FillPicture(picture, target, m_lFrame++);
        return out->SetActualDataLength(standin::PictureBytes(picture));
    }
    void OnNewSegment(int input) override
    {
        // A new segment on the sub-picture input does not disturb the count of the video frames.
        if (input == 0)
            m_lFrame = 0;
    }

private:
    long m_lFrame = 0;
    // Read from the environment once, in the constructor. Asked without a buffer, the call returns
    // the size it needs, or 0 when the variable is not set, so its presence counts and not its
    // text. A later change does not reach an existing decoder.
    bool m_bUnusable = false;
};

}  // namespace

// The classes above are local to this source, so these pointers are the way to create them from
// outside. A const at namespace scope is local too unless declared extern beforehand, so a new one
// also needs its declaration in the header.
const standin::CreateFunction CreateVideoProcessor = &standin::CreateObject<CVideoProcessor>;
const standin::CreateFunction CreateFrameRateCorrector = &standin::CreateObject<CFrameRateCorrector>;
const standin::CreateFunction CreateDeinterlacer = &standin::CreateObject<CDeinterlacer>;
const standin::CreateFunction CreateVideoEnhancer = &standin::CreateObject<CVideoEnhancer>;
const standin::CreateFunction CreateVideoRotator = &standin::CreateObject<CVideoRotator>;
const standin::CreateFunction CreateVideo3D = &standin::CreateObject<CVideo3D>;
const standin::CreateFunction CreateVideoStabilisation = &standin::CreateObject<CVideoStabilisation>;
const standin::CreateFunction CreateMpegVideoDecoder = &standin::CreateObject<CMpegVideoDecoder>;

}  // namespace siblings
