/*
 * Turns a splitter's audio pin into the PCM format that was requested. Build decodes the stream,
 * then puts the audio transformation filter behind it, sets the requested format there and returns
 * the output type that matches. A request without a format ends right after decoding. When the
 * transformation filter can't be created, ConnectWithoutTransform takes the decoded audio as it is
 * or tries the platform's resampler. The two helpers at the top prepare the media types used on
 * the way.
 */
#include "batchencoder/sources/ZUVOBESourceAudioStream.h"

#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>
#include <uuids.h>

#include <string>
#include <vector>

#include "base/ZUVOFilterAliases.h"
#include "batchencoder/processor/ZUVOProcessorSiblingInterfaces.h"
#include "batchencoder/sources/FennorBESiblingFilters.h"
#include "com/ComBoundary.h"
#include "dshow/SiblingInterfaces.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCDecodersManager.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

const char* TypeTag()
{
    return ZUVODSBCLogTypeName<CZUVOBESourceAudioStream>();
}

// The first ID creates a filter. The other three are only compared with the ID InsertDecoder
// reports for the chosen decoder.
constexpr GUID kAudioTransformId = ZUVOFilterAliasId(ZUVOFilterAlias::AudioTransform);
constexpr GUID kAacDecoderId = ZUVOFilterAliasId(ZUVOFilterAlias::AacAudioDecoder);
constexpr GUID kAc3DecoderId = ZUVOFilterAliasId(ZUVOFilterAlias::Ac3AudioDecoder);
constexpr GUID kVorbisDecoderId = ZUVOFilterAliasId(ZUVOFilterAlias::VorbisAudioDecoder);

// A type that names the subtype in its major, sub or format type.
bool NamesSubtype(const AM_MEDIA_TYPE& type, const GUID& subtype)
{
    return IsEqualGUID(type.majortype, subtype) || IsEqualGUID(type.subtype, subtype) ||
           IsEqualGUID(type.formattype, subtype);
}

}  // namespace

// Changes the description only, not the samples: the result is a type to propose in a connection.
// For 24-bit stereo at 48000 Hz the block align goes from 6 to 4 and the average from 288000 to
// 192000 bytes per second. Types of 8 or 16 bits, or without a wave format, stay as they are.
void RewritePcmTo16Bits(CTQMediaType* type)
{
    WAVEFORMATEX* format = type->GetWaveFormatEx();
    if (!format || format->wBitsPerSample == 8 || format->wBitsPerSample == 16)
        return;
    format->nBlockAlign = static_cast<WORD>(format->nChannels * 2);
    format->wBitsPerSample = 16;
    format->nAvgBytesPerSec = format->nBlockAlign * format->nSamplesPerSec;
    // The length is checked as well as cbSize, because the field lies beyond the plain
    // WAVEFORMATEX and must be inside the block that is held.
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22 &&
        type->FormatLength() >= sizeof(WAVEFORMATEXTENSIBLE))
        reinterpret_cast<WAVEFORMATEXTENSIBLE*>(format)->Samples.wValidBitsPerSample = 16;
    type->SetSampleSize(format->nBlockAlign);
}

// Builds a complete audio type around a bare wave format. *type is cleared first, so after a
// failure it no longer holds its old contents.
HRESULT CreateAudioMediaType(const WAVEFORMATEX* format, CTQMediaType* type)
{
    if (!format || !type)
        return E_POINTER;
    type->Clear();
    // cbSize counts the bytes after the 18 of WAVEFORMATEX, so an extensible format with 22 extra
    // bytes is copied as 40. The caller's block must really be that long.
    const ULONG length = static_cast<ULONG>(sizeof(WAVEFORMATEX)) + format->cbSize;
    HRESULT hr = type->SetFormat(reinterpret_cast<const BYTE*>(format), length);
    if (FAILED(hr))
        return hr;
    type->SetType(MEDIATYPE_Audio);
    // The format tag becomes the first field of the standard wave subtype GUID: tag 1 gives
    // 00000001-0000-0010-8000-00AA00389B71, which is MEDIASUBTYPE_PCM. An extensible format
    // carries its own subtype, which replaces this one.
    GUID subtype = {static_cast<DWORD>(format->wFormatTag), 0x0000, 0x0010,
                    {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22)
        subtype = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format)->SubFormat;
    type->SetSubtype(subtype);
    type->SetFormatType(FORMAT_WaveFormatEx);
    type->SetSampleSize(format->nBlockAlign);
    type->SetTemporalCompression(false);
    return S_OK;
}

CZUVOBESourceAudioStream::CZUVOBESourceAudioStream(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                                                   HRESULT* result)
    : CZUVOBE1SourceBaseStream(L"CZUVOBESourceAudioStream", parent, decoders, result)
{
}

CZUVOBESourceAudioStream::~CZUVOBESourceAudioStream()
{
    // Released from the end of the chain towards its start; the decoder belongs to the base class
    // and would otherwise go last by itself.
    m_pResampler.Reset();
    m_pTransform.Reset();
    m_pDecoder.Reset();
}

void CZUVOBESourceAudioStream::SetUpDecoder(const GUID& clsid)
{
    // Results are not looked at: a decoder that refuses keeps its defaults.
    if (IsEqualGUID(clsid, kAacDecoderId)) {
        // Decoders are recognised by alias ID, but the set-up interface is still asked for, and a
        // decoder without it is simply left alone.
        ComPtr<IFennorAACDecoderSetup> setup;
        if (SUCCEEDED(m_pDecoder.As(&setup)))
            setup->Setup(1);
    } else if (IsEqualGUID(clsid, kAc3DecoderId)) {
        TuneAudioDecoder(m_pDecoder.Get(), 1);
    }
}

// On S_OK *outPin carries a reference that the caller owns. Failures leave *outPin null, and
// filters already added stay in the members and the graph.
HRESULT CZUVOBESourceAudioStream::Build(IPin** outPin, CTQMediaType* outType, IPin** sourcePin,
                                        const StreamRequest* request)
{
    if (!request || !outPin || !outType || !sourcePin || !*sourcePin) {
        LogError(E_POINTER, TypeTag(), "No request or no source pin");
        return E_POINTER;
    }
    ReleaseOut(outPin);
    outType->Clear();
    // Holds the source pin for the whole call, and raw gives the helpers a local slot, so the
    // caller's pointer is not theirs to change.
    const ComPtr<IPin> source(*sourcePin);
    IPin* raw = source.Get();

    GUID clsid = GUID_NULL;
    ComPtr<IPin> current;
    HRESULT hr = InsertDecoder(&raw, MEDIATYPE_Audio, TypeTag(), current.GetAddressOf(), &clsid);
    if (FAILED(hr))
        return hr;

    CTQMediaType decoded;
    hr = GetPinFirstMediaType(current.GetAddressOf(), &decoded);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't read the decoded audio type");
        return hr;
    }
    const WAVEFORMATEX* format = decoded.GetWaveFormatEx();
    if (!format)
        return E_POINTER;
    // Extensible passes on its tag alone, without a look at the subtype inside. The channel limit
    // applies only when a format is requested: six decoded channels are fine for a request that
    // takes the stream as it is, and are refused for one that needs a conversion.
    const bool pcm = format->wFormatTag == WAVE_FORMAT_PCM || format->wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    const bool wanted = RequestHasMediaType(*request);
    if (!pcm || (wanted && format->nChannels != 1 && format->nChannels != 2)) {
        LogError(E_INVALIDARG, TypeTag(), "Audio decoder output media type is not supported, format tag[%0x08x]",
                 format->wFormatTag);
        return E_INVALIDARG;
    }
    // A request without a media type takes the decoded stream as it is.
    if (!wanted) {
        *outPin = current.Detach();
        return outType->Set(&decoded);
    }
    // A second copy of the decoded type, cut to 16 bits, for the case that the transformation
    // filter refuses the decoder's own types.
    CTQMediaType fallback;
    hr = fallback.Set(&decoded);
    if (FAILED(hr))
        return hr;
    RewritePcmTo16Bits(&fallback);

    CFennorGraph* graph = Graph();
    IFilterGraph2* filterGraph = FilterGraph();
    // The result is kept and not acted on yet, because the Vorbis step below is needed with or
    // without the transformation filter.
    const HRESULT missing = CreateSiblingFilter(graph, kAudioTransformId, L"ZUVO Audio Transformation filter",
                                                m_pTransform.ReleaseAndGetAddressOf());
    ComPtr<IPin> transformInput;
    if (SUCCEEDED(missing)) {
        hr = GetInputPin(m_pTransform.Get(), 0, transformInput.GetAddressOf());
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "The audio transformation filter has no input");
            return hr;
        }
    }

    // After this step current is the wrapper's output and no longer the decoder's, so whatever
    // follows connects to the wrapper.
    if (m_pDecoder && IsEqualGUID(clsid, kVorbisDecoderId)) {
        ComPtr<IBaseFilter> wrapper;
        hr = graph->CreateAndAddFilter(wrapper.GetAddressOf(), CLSID_ZUVOACMWrapper, L"ACM Wrapper");
        ComPtr<IPin> input;
        if (SUCCEEDED(hr))
            hr = GetInputPin(wrapper.Get(), 0, input.GetAddressOf());
        if (SUCCEEDED(hr)) {
            // A connection that fails shows at the next one.
            IPin* in = input.Get();
            ConnectPinsAnyMediaType(current.GetAddressOf(), &in, filterGraph, nullptr);
            hr = GetOutputPin(wrapper.Get(), 0, current.ReleaseAndGetAddressOf());
        }
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "Can't put the ACM Wrapper behind the Vorbis decoder");
            return hr;
        }
    }

    if (FAILED(missing))
        return ConnectWithoutTransform(current.GetAddressOf(), request, missing, outPin, outType);

    IPin* in = transformInput.Get();
    // First the pins are left to find a type between them. If that fails, the 16-bit description
    // is offered directly, with no other filter put in between.
    hr = ConnectPinsAnyMediaType(current.GetAddressOf(), &in, filterGraph, nullptr);
    if (FAILED(hr))
        hr = filterGraph->ConnectDirect(current.Get(), in, &fallback);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't connect the audio transformation filter");
        return hr;
    }

    ComPtr<IAudioTransformControl> control;
    hr = m_pTransform.As(&control);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "The audio transformation filter has no control interface");
        return hr;
    }
    const WAVEFORMATEX* requested = request->mediaType.GetWaveFormatEx();
    if (!requested)
        return E_POINTER;
    // The output format has to be set before the output pin's types are read below, since the
    // filter is expected to offer the requested one among them.
    CTQMediaType output;
    hr = CreateAudioMediaType(requested, &output);
    if (SUCCEEDED(hr))
        hr = control->SetOutputMediaType(&output);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't set the audio transformation filter's output");
        return hr;
    }
    ComPtr<IPin> transformOutput;
    hr = GetOutputPin(m_pTransform.Get(), 0, transformOutput.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "The audio transformation filter has no output");
        return hr;
    }

    std::vector<CTQMediaType> offered;
    raw = transformOutput.Get();
    hr = EnumPinMediaTypes(&offered, &raw, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't read the audio transformation filter's output types");
        return hr;
    }
    // The offered type itself is returned, not the requested one. All fields must agree: a request
    // for 44100 Hz, 2 channels and 16 bits also needs block align 4 and 176400 bytes per second.
    // If no type agrees, the build fails.
    for (const CTQMediaType& type : offered) {
        if (NamesSubtype(type, request->mediaType.subtype) && SameWaveFormat(type.GetWaveFormatEx(), requested)) {
            hr = outType->Set(&type);
            if (FAILED(hr))
                return hr;
            *outPin = transformOutput.Detach();
            return S_OK;
        }
    }
    return E_FAIL;
}

// Called by Build when the transformation filter could not be created; missing is that creation's
// result. Tries in turn: the decoded audio as it is, the platform's resampler, then failure with
// the code in missing. current may be the pin of the decoder, of the ACM Wrapper or of the source
// itself.
HRESULT CZUVOBESourceAudioStream::ConnectWithoutTransform(IPin** current, const StreamRequest* request,
                                                          HRESULT missing, IPin** outPin, CTQMediaType* outType)
{
    const std::string module = DescribeSiblingFilter(kAudioTransformId);
    CTQMediaType decoded;
    HRESULT hr = GetPinFirstMediaType(current, &decoded);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "Can't read the decoded audio type");
        return hr;
    }
    const WAVEFORMATEX* requested = request->mediaType.GetWaveFormatEx();
    if (!requested)
        return E_POINTER;
    // A preview takes this path whatever the formats are, so *outType can then differ from the
    // request. Otherwise the decoded audio must match the request in full.
    if (m_bPreview || (NamesSubtype(decoded, request->mediaType.subtype) &&
                       SameWaveFormat(decoded.GetWaveFormatEx(), requested))) {
        LogInfo("%s is not available: the audio goes on as it is decoded", module.c_str());
        hr = outType->Set(&decoded);
        // The reference is added only after the type was copied, so a failed copy leaves *outPin
        // null.
        if (FAILED(hr))
            return hr;
        *outPin = *current;
        (*outPin)->AddRef();
        return S_OK;
    }
    // Only S_OK counts as success, since S_FALSE means that no converter worked. The call fills
    // *outPin and *outType itself.
    if (InsertPlatformConverter(Graph(), PlatformConversion::AudioFormat, current, &decoded, request->mediaType,
                                m_pResampler.ReleaseAndGetAddressOf(), outPin, outType) == S_OK) {
        LogInfo("%s is not available: the platform's resampler takes its place", module.c_str());
        return S_OK;
    }
    LogError(missing, TypeTag(), "%s is missing: the audio needs %lu Hz, %u channels, %u bits", module.c_str(),
             static_cast<unsigned long>(requested->nSamplesPerSec), static_cast<unsigned>(requested->nChannels),
             static_cast<unsigned>(requested->wBitsPerSample));
    // The original creation code is returned, so the caller sees why the filter was not available
    // and not how the resampler fared.
    return missing;
}
