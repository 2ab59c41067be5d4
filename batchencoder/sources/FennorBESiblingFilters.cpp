/*
 * Puts helper filters into an encoder graph: filters chosen by alias ID, and the platform's own
 * colour and audio converters. InsertPlatformConverter goes through a table of candidates, and
 * TryConverter adds, connects and checks one of them, taking it out again when it can't deliver
 * the wanted type. Filters and pins are handed to the caller with a reference once a step has
 * succeeded.
 */
#include "batchencoder/sources/FennorBESiblingFilters.h"

#include <uuids.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/TextHelpers.h"
#include "base/ZUVOFilterAliases.h"
#include "com/ComBoundary.h"
#include "com/ZUVOMCLManager.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCFilterHelpers.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

// The Color Space Converter. {1643E180-90F5-11CE-97D5-00AA0055595A}
constexpr CLSID kColourSpaceConverter = {0x1643e180, 0x90f5, 0x11ce, {0x97, 0xd5, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
// The colour-convert DMO. {98230571-0087-4204-B020-3282538E57D3}
constexpr CLSID kColourConvertDmo = {0x98230571, 0x0087, 0x4204, {0xb0, 0x20, 0x32, 0x82, 0x53, 0x8e, 0x57, 0xd3}};
// The resampler DMO. {F447B69E-1884-4A7E-8055-346F74D6EDB3}
constexpr CLSID kResamplerDmo = {0xf447b69e, 0x1884, 0x4a7e, {0x80, 0x55, 0x34, 0x6f, 0x74, 0xd6, 0xeb, 0xb3}};
// DMO categories. {D990EE14-776C-4723-BE46-3DA2F56F10B9}, {F3602B3F-0592-48DF-A4CD-674721E7EBEB}
constexpr GUID kDmoVideoEffect = {0xd990ee14, 0x776c, 0x4723, {0xbe, 0x46, 0x3d, 0xa2, 0xf5, 0x6f, 0x10, 0xb9}};
constexpr GUID kDmoAudioEffect = {0xf3602b3f, 0x0592, 0x48df, {0xa4, 0xcd, 0x67, 0x47, 0x21, 0xe7, 0xeb, 0xeb}};

// One candidate for InsertPlatformConverter, with the name it gets in the graph.
struct PlatformConverter {
    const wchar_t* name;
    CLSID clsid;
    // Also decides how the filter is made: a DMO needs the wrapper filter, which is set up with
    // this category.
    const GUID* dmoCategory;  // null: a DirectShow filter
};

// Tried from top to bottom; the first one that connects and can deliver the wanted type is kept.
const PlatformConverter kColourConverters[] = {
    {L"Color Space Converter", kColourSpaceConverter, nullptr},
    {L"Color Converter DMO", kColourConvertDmo, &kDmoVideoEffect},
};
const PlatformConverter kAudioConverters[] = {
    {L"Resampler DMO", kResamplerDmo, &kDmoAudioEffect},
};

// The heights are compared without their sign, which only tells the row order of a bitmap: 720x576
// and 720x-576 are the same size. A type without a bitmap header matches nothing.
bool SameFrameSize(const CTQMediaType& a, const CTQMediaType& b)
{
    const BITMAPINFOHEADER* x = a.GetBitmapInfoHeader();
    const BITMAPINFOHEADER* y = b.GetBitmapInfoHeader();
    return x && y && x->biWidth == y->biWidth && abs(x->biHeight) == abs(y->biHeight);
}

// The converter's output type that serves the wanted one: offered by the pin, or accepted.
HRESULT FindConvertedType(PlatformConversion kind, IPin* output, const CTQMediaType& upstream,
                          const CTQMediaType& wanted, CTQMediaType* found)
{
    std::vector<CTQMediaType> offered;
    IPin* pin = output;
    if (EnumPinMediaTypes(&offered, &pin, nullptr, nullptr, nullptr) == S_OK) {
        for (const CTQMediaType& type : offered) {
            // A colour converter changes the pixel format and not the size, so the subtype is held
            // against the wanted type but the size against the upstream one. Audio has to match in
            // the whole wave format.
            const bool fits = kind == PlatformConversion::Colour
                                  ? IsEqualGUID(type.subtype, wanted.subtype) && SameFrameSize(type, upstream)
                                  : SameWaveFormat(type.GetWaveFormatEx(), wanted.GetWaveFormatEx());
            if (fits)
                return found->Set(&type);
        }
    }
    // A pin may accept a type it doesn't list. Only S_OK counts, as QueryAccept refuses with
    // S_FALSE, which is a success code.
    if (output->QueryAccept(&wanted) == S_OK)
        return found->Set(&wanted);
    return S_FALSE;
}

// Connects the input before asking for output types, because what a converter offers depends on
// what it receives.
HRESULT TryConverter(CFennorGraph* graph, const PlatformConverter& converter, PlatformConversion kind,
                     IPin** upstream, const AM_MEDIA_TYPE* upstreamType, const CTQMediaType& wanted,
                     IBaseFilter** filter, IPin** output, CTQMediaType* outputType)
{
    ComPtr<IBaseFilter> created;
    HRESULT hr = converter.dmoCategory
                     ? CreateDMOWrapperFilter(created.GetAddressOf(), &converter.clsid, converter.dmoCategory)
                     : CoCreateFilter(created.GetAddressOf(), &converter.clsid);
    if (FAILED(hr) || !created)
        return FAILED(hr) ? hr : E_FAIL;
    // A borrowed pointer for the calls that want an address; created holds the reference until it
    // is handed over.
    IBaseFilter* raw = created.Get();
    hr = graph->AddFilter(&raw, converter.name);
    if (FAILED(hr))
        return hr;

    IFilterGraph2* filterGraph = *graph->GetFilterGraph2();
    ComPtr<IPin> input;
    ComPtr<IPin> out;
    CTQMediaType used;
    CTQMediaType converted;
    hr = GetInputPin(raw, 0, input.GetAddressOf());
    if (SUCCEEDED(hr)) {
        IPin* in = input.Get();
        hr = ConnectPinsWithMediaType(upstream, &in, filterGraph, upstreamType, &used);
    }
    if (SUCCEEDED(hr))
        hr = GetOutputPin(raw, 0, out.GetAddressOf());
    if (SUCCEEDED(hr))
        hr = FindConvertedType(kind, out.Get(), used, wanted, &converted);
    // S_FALSE from FindConvertedType lands here too and becomes E_FAIL, since the caller tests
    // with SUCCEEDED. The filter is removed so that a failed candidate doesn't stay in the graph.
    if (hr != S_OK) {
        graph->RemoveFilter(&raw);
        return FAILED(hr) ? hr : E_FAIL;
    }
    *filter = created.Detach();
    *output = out.Detach();
    // The filter and pin are handed over already; if Set fails, InsertPlatformConverter releases
    // them.
    return outputType->Set(&converted);
}

}  // namespace

// Makes a text for messages. For a Data1 of 10 without an alias entry it is "Sibling filter
// (filter alias 0A)"; a known module's name follows the number inside the brackets.
std::string DescribeSiblingFilter(const GUID& aliasId)
{
    CZUVOMCLManager& loader = CZUVOMCLManager::Instance();
    std::string text;
    std::wstring module;
    if (const CZUVOMCLAliasEntry* entry = loader.GetAliasTable().Find(&aliasId)) {
        text = AsciiText(entry->GetDescription());
        CLSID candidate = GUID_NULL;
        // Names the module of the first candidate only, which need not be the one that gets
        // loaded.
        if (SUCCEEDED(entry->GetCandidate(&candidate, 0))) {
            if (const wchar_t* name = loader.GetModuleFriendlyName(candidate))
                module = name;
        }
    }
    char number[64] = {};
    std::snprintf(number, sizeof(number), "filter alias %02lX", static_cast<unsigned long>(aliasId.Data1));
    if (text.empty())
        text = "Sibling filter";
    text += std::string(" (") + number;
    if (!module.empty())
        text += ", module \"" + AsciiText(module) + "\"";
    return text + ")";
}

HRESULT CreateSiblingFilter(CFennorGraph* graph, const GUID& aliasId, const wchar_t* name, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    // Comes before the graph test, so the out argument is dealt with on that failure as well.
    ReleaseOut(filter);
    if (!graph)
        return E_POINTER;
    ComPtr<IBaseFilter> created;
    // A filter that was made but could not be added goes with the failure.
    HRESULT hr = graph->CreateAndAddFilter(created.GetAddressOf(), aliasId, name);
    if (FAILED(hr))
        return hr;
    // With this check S_OK guarantees a filter in *filter.
    if (!created)
        return E_FAIL;
    *filter = created.Detach();
    return S_OK;
}

// S_FALSE means that no candidate worked; their individual error codes are dropped, so the caller
// has to test for S_OK and not just for success.
HRESULT InsertPlatformConverter(CFennorGraph* graph, PlatformConversion kind, IPin** upstream,
                                const AM_MEDIA_TYPE* upstreamType, const CTQMediaType& wanted, IBaseFilter** filter,
                                IPin** output, CTQMediaType* outputType)
{
    if (!graph || !upstream || !*upstream || !filter || !output || !outputType)
        return E_POINTER;
    ReleaseOut(filter);
    ReleaseOut(output);
    const bool colour = kind == PlatformConversion::Colour;
    const PlatformConverter* converters = colour ? kColourConverters : kAudioConverters;
    const size_t count = colour ? sizeof(kColourConverters) / sizeof(kColourConverters[0])
                                : sizeof(kAudioConverters) / sizeof(kAudioConverters[0]);
    for (size_t i = 0; i < count; ++i) {
        if (SUCCEEDED(TryConverter(graph, converters[i], kind, upstream, upstreamType, wanted, filter, output,
                                   outputType)))
            return S_OK;
        // Clears what a candidate handed over before it failed, so the next one starts with empty
        // outputs.
        ReleaseOut(filter);
        ReleaseOut(output);
    }
    return S_FALSE;
}

// Compares the fixed fields and the size of the extra data, not its bytes: two extensible formats
// that differ only in their channel mask count as the same. A null on either side, or on both,
// gives false.
bool SameWaveFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b)
{
    return a && b && a->nAvgBytesPerSec == b->nAvgBytesPerSec && a->nBlockAlign == b->nBlockAlign &&
           a->nChannels == b->nChannels && a->nSamplesPerSec == b->nSamplesPerSec &&
           a->wBitsPerSample == b->wBitsPerSample && a->wFormatTag == b->wFormatTag && a->cbSize == b->cbSize;
}
