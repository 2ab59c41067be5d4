/*
 * Leads a source's video pin to an output of the requested subtype, frame rate, size and picture
 * aspect. Build finds uncompressed types on the pin, inserting a decoder when there are none, and
 * then hands one decoded type after another to BuildChain until an attempt succeeds. BuildChain
 * puts only the filters the request needs behind the pin: rate first, then deinterlacing, then
 * size and colour. Each step moves the current pin to the new filter's output and may update the
 * chosen type. m_bPreview decides whether an unavailable filter is passed over or fails the
 * attempt, and m_hrMissingModule carries that failure back to Build.
 */
#include "batchencoder/sources/ZUVOBESourceVideoStream.h"

#include <uuids.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ZUVOFilterAliases.h"
#include "batchencoder/processor/ZUVOProcessorSiblingInterfaces.h"
#include "batchencoder/sources/FennorBESiblingFilters.h"
#include "com/ComBoundary.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCDecodersManager.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

const char* TypeTag()
{
    return ZUVODSBCLogTypeName<CZUVOBESourceVideoStream>();
}

constexpr GUID kFrameRateCorrectorId = ZUVOFilterAliasId(ZUVOFilterAlias::FrameRateCorrector);
constexpr GUID kDeinterlacerId = ZUVOFilterAliasId(ZUVOFilterAlias::Deinterlacer);
constexpr GUID kVideoProcessorId = ZUVOFilterAliasId(ZUVOFilterAlias::VideoProcessor);

// The decoded subtypes a chain starts from, in the order they are preferred.
const std::vector<GUID>& UsableSubtypes()
{
    // The order matters twice: Build tries the decoded types in this order, after the requested
    // subtype. The static vector also lets UsableTypes pass its address on.
    static const std::vector<GUID> subtypes = {MEDIASUBTYPE_YV12, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB32,
                                               MEDIASUBTYPE_RGB24};
    return subtypes;
}

// Both callers compare the result with S_OK, so another success code counts as no usable type,
// just as a failure does.
HRESULT UsableTypes(IPin** pin, std::vector<CTQMediaType>* types)
{
    static const std::vector<GUID> majors = {MEDIATYPE_Video};
    static const std::vector<GUID> formats = {FORMAT_VideoInfo2, FORMAT_VideoInfo};
    return EnumPinMediaTypes(types, pin, &majors, &UsableSubtypes(), &formats);
}

// The value rounded to double precision: the x87 unit of a 32-bit build keeps intermediate
// results in extended precision, which would let 4/3 x 480 cut to 639 instead of 640.
double AsDouble(double value)
{
    // The store to a volatile and the load back do the rounding; a plain local could stay in a
    // register at full precision.
    volatile double rounded = value;
    return rounded;
}

// Picture aspect X / Y of a type, or exactly 1.0 when the pair is the frame size itself (a type
// without picture aspect information) or cannot be divided.
double AspectValue(const CTQMediaType& type, long width, long height)
{
    // A type without picture aspect gives its bitmap's size, negative for a top-down bitmap.
    const long x = std::labs(type.GetAspectRatioX());
    // The callers pass width and height without sign, so both sides of the comparison below are
    // free of the top-down sign.
    const long y = std::labs(type.GetAspectRatioY());
    // A 720x576 type with the pair 16:9 gives 1.778, but one with the pair 720:576 gives 1.0 and
    // not 1.25. So 1.0 means "no aspect known" to the code that uses the value.
    if ((x == width && y == height) || y == 0)
        return 1.0;
    return AsDouble(static_cast<double>(x) / static_cast<double>(y));
}

// The processor's aspect code for a target aspect value; -1 for none.
long AspectCode(double aspect)
{
    // The bands of 0.1 to each side don't overlap, so the order of the tests doesn't matter. 1.25
    // still counts as 1.333 (code 1) and 1.85 as 1.7778 (code 3), while 2.35 is 0.14 away from
    // 2.21 and gets -1.
    if (std::fabs(aspect - 1.0) < 0.1)
        return 0;
    if (std::fabs(aspect - 1.333) < 0.1)
        return 1;
    if (std::fabs(aspect - 1.7778) < 0.1)
        return 3;
    if (std::fabs(aspect - 2.21) < 0.1)
        return 4;
    return -1;
}

}  // namespace

CZUVOBESourceVideoStream::CZUVOBESourceVideoStream(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                                                   HRESULT* result)
    : CZUVOBE1SourceBaseStream(L"CZUVOBESourceVideoStream", parent, decoders, result)
{
}

CZUVOBESourceVideoStream::~CZUVOBESourceVideoStream()
{
    // This drops only the references held here. Taking filters out of the graph is the work of
    // RemoveChainFilters.
    m_pColourConverter.Reset();
    m_pVideoProcessor.Reset();
    m_pFrameRateCorrector.Reset();
    m_pDeinterlacer.Reset();
    m_pDecoder.Reset();
}

HRESULT CZUVOBESourceVideoStream::Build(IPin** outPin, CTQMediaType* outType, IPin** sourcePin,
                                        const StreamRequest* request)
{
    if (!request || !outPin || !outType || !sourcePin || !*sourcePin) {
        LogError(E_POINTER, TypeTag(), "No request or no source pin");
        return E_POINTER;
    }
    // The source gets a reference of its own before outPin is released, so the pin survives even
    // when a caller passes the same variable for both.
    const ComPtr<IPin> source(*sourcePin);
    ReleaseOut(outPin);
    outType->Clear();

    // A pin that already carries a usable uncompressed type (YV12 included) needs no decoder.
    ComPtr<IPin> current;
    std::vector<CTQMediaType> usable;
    IPin* raw = source.Get();
    if (UsableTypes(&raw, &usable) == S_OK) {
        // A decoder kept from an earlier Build has no place in this stream.
        m_pDecoder.Reset();
        current = source;
    } else {
        GUID clsid = GUID_NULL;
        HRESULT hr = InsertDecoder(&raw, MEDIATYPE_Video, TypeTag(), current.GetAddressOf(), &clsid);
        if (FAILED(hr))
            return hr;
        // The DV set-up needs a filter to work on, so it is passed over while m_pDecoder is empty.
        if (m_pDecoder) {
            hr = m_pDecoders->SetupDVDecoder(m_pDecoder.GetAddressOf(), &clsid);
            if (FAILED(hr)) {
                LogError(hr, TypeTag(), "Can't set up the DV decoder");
                return hr;
            }
        }
        // The first enumeration found nothing on the source pin, so the list is read again, this
        // time from the decoder's output.
        raw = current.Get();
        if (UsableTypes(&raw, &usable) != S_OK) {
            LogError(E_INVALIDARG, TypeTag(), "The decoded video offers no usable type");
            return E_INVALIDARG;
        }
    }

    // The attempts: the first type of the requested subtype, then the usable subtypes in turn.
    std::vector<size_t> order;
    // The order holds indices into usable. With YV12, YUY2 and RGB32 at 0, 1 and 2 and a request
    // for RGB32, it becomes 2, 0, 1. A requested subtype that isn't offered adds nothing here, and
    // the order of preference alone decides.
    if (RequestHasMediaType(*request)) {
        for (size_t i = 0; i < usable.size(); ++i) {
            if (IsEqualGUID(usable[i].subtype, request->mediaType.subtype)) {
                order.push_back(i);
                break;
            }
        }
    }
    for (const GUID& subtype : UsableSubtypes()) {
        for (size_t i = 0; i < usable.size(); ++i) {
            // Only the index put in front above could come up a second time, because each type has
            // one subtype and so matches in one round of the outer loop. Comparing with the front
            // is therefore enough.
            if (IsEqualGUID(usable[i].subtype, subtype) && (order.empty() || order.front() != i))
                order.push_back(i);
        }
    }

    // Cleared for each Build, or the code of an earlier one would be returned below in place of
    // this one's result.
    m_hrMissingModule = S_OK;
    for (size_t index : order) {
        // BuildChain may overwrite the type with the one a connection settled on, so it works on a
        // copy and the list stays as enumerated.
        CTQMediaType chosen;
        HRESULT hr = chosen.Set(&usable[index]);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "Can't copy the decoded type");
            return hr;
        }
        IPin* pin = current.Get();
        // A failed attempt isn't final: the next type may connect where this one was refused. The
        // filters it left are removed at the start of the next attempt.
        if (BuildChain(&pin, &chosen, request, outPin, outType) == S_OK)
            return S_OK;
    }
    // A missing module says more than the general failure below, so its code wins even when a
    // later attempt failed for another reason.
    if (FAILED(m_hrMissingModule))
        return m_hrMissingModule;
    LogError(E_INVALIDARG, TypeTag(), "No decoded type leads to the requested video");
    return E_INVALIDARG;
}

HRESULT CZUVOBESourceVideoStream::BuildChain(IPin** current, CTQMediaType* chosen, const StreamRequest* request,
                                             IPin** outPin, CTQMediaType* outType)
{
    // This comes before all else because an output pin holds one connection at a time: the filters
    // of the last attempt must let go of the decoded pin before it can be connected again.
    RemoveChainFilters();
    if (!outPin || !outType)
        return E_POINTER;
    ReleaseOut(outPin);
    outType->Clear();
    if (!current || !*current || !chosen || !request)
        return E_POINTER;
    // This reference walks down the chain; the caller's *current stays at the start, ready for the
    // next attempt.
    ComPtr<IPin> pin(*current);

    // A request without a media type takes the decoded stream as it is.
    if (!RequestHasMediaType(*request)) {
        *outPin = pin.Detach();
        return outType->Set(chosen);
    }
    const CTQMediaType& wanted = request->mediaType;
    bool leftOut = false;

    double sourceRate = chosen->GetFrameRate();
    double targetRate = wanted.GetFrameRate();
    // A rate below 0.001 counts as unknown. An unknown target takes the source's rate, so 25
    // against 0 needs no corrector. When both are unknown the target becomes 30 and the corrector
    // goes in. 29.97 against 30 differs by 0.03, more than the tolerance of 0.001, and is
    // corrected too.
    if (targetRate < 0.001)
        targetRate = sourceRate;
    if (sourceRate < 0.001 && targetRate < 0.001)
        targetRate = 30.0;
    if (std::fabs(sourceRate - targetRate) > 0.001 && targetRate > 0.0) {
        HRESULT hr = InsertFrameRateCorrector(pin, chosen, targetRate, &leftOut);
        if (FAILED(hr))
            return hr;
    }

    // These pointers refer to the format blocks of the two types. The sizes are copied out below
    // before the deinterlacer is connected, since that may replace *chosen and its block.
    const BITMAPINFOHEADER* sourceHeader = chosen->GetBitmapInfoHeader();
    const BITMAPINFOHEADER* targetHeader = wanted.GetBitmapInfoHeader();
    if (!sourceHeader || !targetHeader)
        return E_POINTER;
    // Sizes without the sign of a top-down bitmap: a top-down picture of the requested size is
    // the requested size.
    const long sourceWidth = std::labs(sourceHeader->biWidth);
    const long sourceHeight = std::labs(sourceHeader->biHeight);
    long targetWidth = std::labs(targetHeader->biWidth);
    long targetHeight = std::labs(targetHeader->biHeight);
    const double sourceAspect = AspectValue(*chosen, sourceWidth, sourceHeight);
    const double targetAspect = AspectValue(wanted, targetWidth, targetHeight);
    // Resize mode -1 keeps the source's size. It is applied after the aspects were computed,
    // because AspectValue must see the request's own size: 640x480 with the pair 640:480 gives
    // 1.0, but measured against a 720x576 source it would give 1.333.
    if (request->lResizeMode == -1) {
        targetWidth = sourceWidth;
        targetHeight = sourceHeight;
    }

    // Deinterlacing comes before the video processor because scaling an interlaced frame would
    // blend lines of two fields, which belong to different moments.
    if (chosen->GetInterlaceFlags() != 0) {
        HRESULT hr = InsertDeinterlacer(pin, chosen, &leftOut);
        if (FAILED(hr))
            return hr;
    }

    // Equal sizes aren't enough: 720x576 at 16:9 against 720x576 without an aspect compares 1.778
    // with 1.0 and still needs the processor.
    const bool sameGeometry =
        std::fabs(sourceAspect - targetAspect) <= 0.01 && sourceWidth == targetWidth && sourceHeight == targetHeight;
    if (!sameGeometry || !IsEqualGUID(chosen->subtype, wanted.subtype)) {
        // Created here and not through CreateFormatFilter, because a conversion without this
        // module still has the platform's colour converter to try.
        HRESULT hr = CreateSiblingFilter(Graph(), kVideoProcessorId, L"ZUVO Video processor",
                                         m_pVideoProcessor.ReleaseAndGetAddressOf());
        if (FAILED(hr)) {
            if (!m_bPreview)
                return ConvertWithoutProcessor(pin, chosen, request, sameGeometry, hr, outPin, outType);
            LogInfo("%s is not available: the preview takes the decoded video as it is",
                    DescribeSiblingFilter(kVideoProcessorId).c_str());
            leftOut = true;
        } else {
            hr = InsertVideoProcessor(pin, chosen, request, targetWidth, targetHeight, sourceAspect, targetAspect);
            if (FAILED(hr))
                return hr;
        }
    }

    // The type of the output that has the requested subtype (in the major, sub or format type).
    std::vector<CTQMediaType> offered;
    IPin* raw = pin.Get();
    HRESULT hr = EnumPinMediaTypes(&offered, &raw, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't read the chain's output types");
        return hr;
    }
    for (const CTQMediaType& type : offered) {
        if (IsEqualGUID(type.majortype, wanted.subtype) || IsEqualGUID(type.subtype, wanted.subtype) ||
            IsEqualGUID(type.formattype, wanted.subtype)) {
            // The type is copied before the pin is handed over, so a failed copy gives out no pin.
            hr = outType->Set(&type);
            if (FAILED(hr))
                return hr;
            *outPin = pin.Detach();
            return S_OK;
        }
    }
    // Only a preview sets leftOut, so a conversion whose output lacks the requested subtype fails
    // here and Build goes on to the next type.
    if (!leftOut)
        return E_FAIL;
    // A preview without a format filter: the stream goes on as it was connected.
    hr = outType->Set(chosen);
    if (SUCCEEDED(hr))
        *outPin = pin.Detach();
    return hr;
}

HRESULT CZUVOBESourceVideoStream::CreateFormatFilter(const GUID& aliasId, const wchar_t* name,
                                                     ComPtr<IBaseFilter>& member, const std::string& need,
                                                     bool* leftOut, bool* created)
{
    *created = false;
    HRESULT hr = CreateSiblingFilter(Graph(), aliasId, name, member.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        *created = true;
        return S_OK;
    }
    const std::string module = DescribeSiblingFilter(aliasId);
    if (m_bPreview) {
        LogInfo("%s is not available: the preview takes the video as it is", module.c_str());
        *leftOut = true;
        // S_OK with *created still false: the caller has to look at both before it uses member.
        return S_OK;
    }
    LogError(hr, TypeTag(), "%s is missing: %s", module.c_str(), need.c_str());
    // Kept for Build, which returns it once no attempt has succeeded.
    m_hrMissingModule = hr;
    return hr;
}

HRESULT CZUVOBESourceVideoStream::ConnectFormatFilter(IBaseFilter* filter, ComPtr<IPin>& current,
                                                      CTQMediaType* chosen, bool direct, const char* what)
{
    ComPtr<IPin> input;
    HRESULT hr = GetInputPin(filter, 0, input.GetAddressOf());
    if (SUCCEEDED(hr)) {
        IPin* out = current.Get();
        IPin* in = input.Get();
        // A direct connection offers exactly *chosen. Without a major type there is nothing exact
        // to offer, so the pins are left to agree on a type themselves, and the null argument
        // means *chosen isn't updated.
        hr = direct && !IsEqualGUID(chosen->majortype, GUID_NULL) ? FilterGraph()->ConnectDirect(out, in, chosen)
                                                                  : ConnectPinsAnyMediaType(&out, &in, FilterGraph(),
                                                                                            direct ? nullptr : chosen);
    }
    // The current pin moves on only after the connection is made; a refused connection leaves it
    // at the upstream output.
    if (SUCCEEDED(hr))
        hr = GetOutputPin(filter, 0, current.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        LogError(hr, TypeTag(), "Can't connect the %s", what);
    return hr;
}

HRESULT CZUVOBESourceVideoStream::InsertFrameRateCorrector(ComPtr<IPin>& current, CTQMediaType* chosen,
                                                           double target, bool* leftOut)
{
    char need[80] = {};
    std::snprintf(need, sizeof(need), "the video needs %.3f frames per second", target);
    bool created = false;
    HRESULT hr = CreateFormatFilter(kFrameRateCorrectorId, L"ZUVO Frame Rate Corrector", m_pFrameRateCorrector, need,
                                    leftOut, &created);
    if (FAILED(hr) || !created)
        return hr;
    ComPtr<IFrameRateCorrectorControl> control;
    hr = m_pFrameRateCorrector.As(&control);
    // The rate is set before the filter is connected, unlike the video processor's options, which
    // follow its connection.
    if (SUCCEEDED(hr))
        hr = control->SetTargetFrameRate(target);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't set the frame-rate corrector's rate");
        return hr;
    }
    // Connected with exactly the type of this attempt. If the corrector refuses it, the attempt
    // ends and Build offers another.
    return ConnectFormatFilter(m_pFrameRateCorrector.Get(), current, chosen, true, "frame-rate corrector");
}

HRESULT CZUVOBESourceVideoStream::InsertDeinterlacer(ComPtr<IPin>& current, CTQMediaType* chosen, bool* leftOut)
{
    bool created = false;
    HRESULT hr = CreateFormatFilter(kDeinterlacerId, L"ZUVO Deinterlacer", m_pDeinterlacer,
                                    "the video is interlaced", leftOut, &created);
    if (FAILED(hr) || !created)
        return hr;
    // Not direct, so the type the pins agree on comes back in *chosen, and BuildChain compares the
    // subtype that really flows with the requested one.
    return ConnectFormatFilter(m_pDeinterlacer.Get(), current, chosen, false, "deinterlacer");
}

HRESULT CZUVOBESourceVideoStream::InsertVideoProcessor(ComPtr<IPin>& current, CTQMediaType* chosen,
                                                       const StreamRequest* request, long width, long height,
                                                       double sourceAspect, double targetAspect)
{
    // Asked for before connecting, so a filter without the interface fails before it is joined to
    // the chain.
    ComPtr<IVideoProcessorControl> control;
    HRESULT hr = m_pVideoProcessor.As(&control);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "The video processor has no control interface");
        return hr;
    }
    hr = ConnectFormatFilter(m_pVideoProcessor.Get(), current, chosen, false, "video processor");
    if (FAILED(hr))
        return hr;

    // Values out of range fall back to a default: enhance mode 0 or 11 becomes 6, and resize mode
    // -1 or 4 becomes 1.
    const long enhance = request->lImageEnhanceMode;
    const long resize = request->lResizeMode;
    hr = control->SetEnhanceMode(enhance >= 1 && enhance <= 10 ? enhance : 6);
    if (SUCCEEDED(hr))
        hr = control->SetResizeMode(resize >= 0 && resize <= 3 ? resize : 1);
    if (SUCCEEDED(hr))
        hr = control->SetOption21(1);
    if (SUCCEEDED(hr))
        hr = control->SetOutputSize(width, height);
    // With resize mode -1 the size is the source's, and its width is stretched to the picture
    // aspect: 720x576 at 4:3 goes out as 768x576. A source aspect of 1.0 means none is known, and
    // the size set above stands. The cast cuts off the fraction, hence AsDouble.
    if (SUCCEEDED(hr) && sourceAspect != 1.0 && resize == -1)
        hr = control->SetOutputSize(static_cast<long>(AsDouble(sourceAspect * static_cast<double>(height))), height);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't set up the video processor");
        return hr;
    }
    ComPtr<IVideoProcessorAspect> aspect;
    hr = m_pVideoProcessor.As(&aspect);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "The video processor has no aspect interface");
        return hr;
    }
    const long code = AspectCode(targetAspect);
    // An aspect outside the known bands, such as 2.35, leaves the filter's own setting untouched.
    if (code >= 0) {
        hr = aspect->SetAspectCode(code);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "Can't set the video processor's aspect");
            return hr;
        }
    }
    return S_OK;
}

HRESULT CZUVOBESourceVideoStream::ConvertWithoutProcessor(ComPtr<IPin>& current, CTQMediaType* chosen,
                                                          const StreamRequest* request, bool sameGeometry,
                                                          HRESULT missing, IPin** outPin, CTQMediaType* outType)
{
    const std::string module = DescribeSiblingFilter(kVideoProcessorId);
    // Recorded before either way out, and cleared again below if the colour converter can do the
    // job.
    m_hrMissingModule = missing;
    if (!sameGeometry) {
        LogError(missing, TypeTag(), "%s is missing: the video needs resizing or another picture aspect",
                 module.c_str());
        return missing;
    }
    // The converter step fills outPin and outType itself, so BuildChain returns this result
    // directly and skips its own search of the output types.
    IPin* upstream = current.Get();
    if (InsertPlatformConverter(Graph(), PlatformConversion::Colour, &upstream, chosen, request->mediaType,
                                m_pColourConverter.ReleaseAndGetAddressOf(), outPin, outType) == S_OK) {
        m_hrMissingModule = S_OK;
        LogInfo("%s is not available: the platform's colour converter takes its place", module.c_str());
        return S_OK;
    }
    LogError(missing, TypeTag(), "%s is missing and no platform colour converter takes the video", module.c_str());
    return missing;
}

void CZUVOBESourceVideoStream::RemoveChainFilters()
{
    CFennorGraph* graph = Graph();
    // The decoder isn't among them, since each attempt starts from its output. std::addressof is
    // needed because ComPtr overloads the & operator to return a proxy object.
    ComPtr<IBaseFilter>* const filters[] = {std::addressof(m_pDeinterlacer), std::addressof(m_pFrameRateCorrector),
                                            std::addressof(m_pVideoProcessor), std::addressof(m_pColourConverter)};
    for (ComPtr<IBaseFilter>* filter : filters) {
        // Without a graph there is nothing to remove from, but the references are still dropped.
        // RemoveFilter gets the address of a local copy, so the member keeps its pointer until
        // Reset releases it.
        if (*filter && graph) {
            IBaseFilter* raw = filter->Get();
            graph->RemoveFilter(&raw);
        }
        filter->Reset();
    }
}
