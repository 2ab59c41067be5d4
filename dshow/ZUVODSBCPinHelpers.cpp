/*
 * Walks the pins of DirectShow filters and the media types of pins, and turns what it finds into
 * counts, pin references, connections or fixed-size format records. The small helpers at the top
 * wrap the COM enumerators, so that loops can run while the answer is S_OK and each fetched type
 * or pin is released by its holder. FindPin carries the shared pin search behind the GetPin
 * functions, while the CountPins functions run their own loops. Format reading goes in two stages:
 * a media type is chosen from the connection or the enumerator, then a converter checks its format
 * type and block size before reading it. Converters write only the fields they know, so their
 * callers zero the output first.
 */
#include "dshow/ZUVODSBCPinHelpers.h"

#include <uuids.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "dshow/ZUVODSBCGuids.h"

using Microsoft::WRL::ComPtr;

namespace {

// DeleteMediaType frees the format block and the record itself, which FreeMediaType would not do.
// It fits types that an enumerator allocated, not AM_MEDIA_TYPE structures on the stack.
struct MediaTypeDeleter {
    void operator()(AM_MEDIA_TYPE* type) const { DeleteMediaType(type); }
};
// A media type handed out by an enumerator, freed with its format block.
using EnumeratedType = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;

// The next type of an enumerator: S_OK with a type, S_FALSE at the end, or the failure.
HRESULT NextType(IEnumMediaTypes* types, EnumeratedType* type)
{
    // Starts as null so that the reset below has a defined value even when Next writes nothing.
    AM_MEDIA_TYPE* raw = nullptr;
    ULONG fetched = 0;
    HRESULT hr = types->Next(1, &raw, &fetched);
    // Takes ownership before the result is looked at, so a record is freed whatever code came with
    // it. This also frees the type of the previous round, so pointers into its format block end
    // here.
    type->reset(raw);
    if (FAILED(hr))
        return hr;
    return (hr == S_OK && raw) ? S_OK : S_FALSE;
}

// The next pin of an enumerator: S_OK with a pin, S_FALSE at the end, or the failure.
HRESULT NextPin(IEnumPins* pins, ComPtr<IPin>* pin)
{
    // GetAddressOf does not release what the ComPtr holds, so the previous pin must be let go
    // first or its reference would leak.
    pin->Reset();
    ULONG fetched = 0;
    HRESULT hr = pins->Next(1, pin->GetAddressOf(), &fetched);
    if (FAILED(hr)) {
        pin->Reset();
        return hr;
    }
    return (hr == S_OK && *pin) ? S_OK : S_FALSE;
}

HRESULT EnumeratePins(IBaseFilter* filter, ComPtr<IEnumPins>* pins)
{
    HRESULT hr = filter->EnumPins(pins->ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    // Success with a null enumerator is turned into a failure, so callers need only test the
    // result before they dereference the pointer.
    if (!*pins)
        return E_FAIL;
    return S_OK;
}

HRESULT EnumerateTypes(IPin* pin, ComPtr<IEnumMediaTypes>* types)
{
    HRESULT hr = pin->EnumMediaTypes(types->ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    if (!*types)
        return E_FAIL;
    return S_OK;
}

bool InList(const std::vector<GUID>* list, const GUID& value)
{
    if (!list)
        return true;
    return std::any_of(list->begin(), list->end(), [&value](const GUID& entry) { return IsEqualGUID(entry, value); });
}

// Sub-pictures are recognised by subtype alone, the other specific kinds by major type alone. An
// empty type, with its null GUIDs, therefore matches ZUVO_PIN_KIND_ANY and nothing else.
bool MatchesKind(const AM_MEDIA_TYPE& type, int kind)
{
    switch (kind) {
    case ZUVO_PIN_KIND_ANY:
        return true;
    case ZUVO_PIN_KIND_VIDEO:
        return IsEqualGUID(type.majortype, MEDIATYPE_Video) || IsEqualGUID(type.majortype, MEDIATYPE_Interleaved) ||
               IsEqualGUID(type.majortype, MEDIATYPE_AnalogVideo);
    case ZUVO_PIN_KIND_AUDIO:
        return IsEqualGUID(type.majortype, MEDIATYPE_Audio) || IsEqualGUID(type.majortype, MEDIATYPE_AnalogAudio);
    case ZUVO_PIN_KIND_TEXT:
        return IsEqualGUID(type.majortype, MEDIATYPE_Text);
    case ZUVO_PIN_KIND_SUBPICTURE:
        return IsEqualGUID(type.subtype, MEDIASUBTYPE_DVD_SUBPICTURE);
    default:
        return false;
    }
}

// Relies on the kinds being consecutive, from -1 to 3. A new kind placed after the last one needs
// this bound and a case in MatchesKind changed together.
bool IsKnownKind(int kind)
{
    return kind >= ZUVO_PIN_KIND_ANY && kind <= ZUVO_PIN_KIND_SUBPICTURE;
}

// These subtype GUIDs are built from character codes, so upper and lower case spellings such as
// DVSD and dvsd are different values and need their own entries.
bool IsDVSubtype(const GUID& subtype)
{
    static const GUID* const kSubtypes[] = {&MEDIASUBTYPE_DVCS, &MEDIASUBTYPE_DVSD, &MEDIASUBTYPE_dvsd,
                                            &MEDIASUBTYPE_dvhd, &MEDIASUBTYPE_dv25, &MEDIASUBTYPE_dv50,
                                            &MEDIASUBTYPE_dvh1};
    return std::any_of(std::begin(kSubtypes), std::end(kSubtypes),
                       [&subtype](const GUID* entry) { return IsEqualGUID(*entry, subtype); });
}

// A bitmap height is negative for top-down images. The subtraction is done on unsigned values, so
// -480 gives 480 and even the lowest LONG gives 2147483648 without signed overflow.
DWORD AbsoluteHeight(LONG height)
{
    return height < 0 ? static_cast<DWORD>(0) - static_cast<DWORD>(height) : static_cast<DWORD>(height);
}

// Fills out from a VIDEOINFOHEADER2 or MPEG-2 block (whose leading header is one).
void ConvertVideoInfo2(const VIDEOINFOHEADER2& header, VIDEOINFOHEADER2* out)
{
    *out = header;
    // One missing half makes the ratio useless, so both are replaced together. With an aspect of
    // 0:9 and a 720 x -576 bitmap the result is 720:576.
    if (out->dwPictAspectRatioX == 0 || out->dwPictAspectRatioY == 0) {
        out->dwPictAspectRatioX = static_cast<DWORD>(out->bmiHeader.biWidth);
        out->dwPictAspectRatioY = AbsoluteHeight(out->bmiHeader.biHeight);
    }
}

// Fills out from a VIDEOINFOHEADER or MPEG-1 block (whose leading header is one).
void ConvertVideoInfo(const VIDEOINFOHEADER& header, VIDEOINFOHEADER2* out)
{
    // The two header layouts differ after AvgTimePerFrame, so the fields are copied one by one.
    // The interlace, copy protection and control fields have no source here and keep the zeros the
    // caller put in.
    out->rcSource = header.rcSource;
    out->rcTarget = header.rcTarget;
    out->dwBitRate = header.dwBitRate;
    out->dwBitErrorRate = header.dwBitErrorRate;
    out->AvgTimePerFrame = header.AvgTimePerFrame;
    out->bmiHeader = header.bmiHeader;
    // This header has no aspect field, so the ratio comes from the first pair with both values
    // non-zero: target rectangle, source rectangle, then bitmap. With an all-zero target and a
    // source ending at 720, 576 it becomes 720:576. If no pair qualifies, the ratio stays 0:0.
    if (header.rcTarget.right && header.rcTarget.bottom) {
        out->dwPictAspectRatioX = static_cast<DWORD>(header.rcTarget.right);
        out->dwPictAspectRatioY = static_cast<DWORD>(header.rcTarget.bottom);
    } else if (header.rcSource.right && header.rcSource.bottom) {
        out->dwPictAspectRatioX = static_cast<DWORD>(header.rcSource.right);
        out->dwPictAspectRatioY = static_cast<DWORD>(header.rcSource.bottom);
    } else if (header.bmiHeader.biWidth && header.bmiHeader.biHeight) {
        out->dwPictAspectRatioX = static_cast<DWORD>(header.bmiHeader.biWidth);
        out->dwPictAspectRatioY = AbsoluteHeight(header.bmiHeader.biHeight);
    }
}

// Converts a chosen type; S_FALSE (out left zero) for a format that is no usable video header.
HRESULT ConvertToVideoInfo2(const AM_MEDIA_TYPE& type, VIDEOINFOHEADER2* out)
{
    const BYTE* block = type.pbFormat;
    // A null block counts as size 0, which fails each size test below, so no branch can
    // dereference it.
    const ULONG size = block ? type.cbFormat : 0;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) && size >= sizeof(VIDEOINFOHEADER2)) {
        ConvertVideoInfo2(*reinterpret_cast<const VIDEOINFOHEADER2*>(block), out);
        return S_OK;
    }
    // The whole MPEG-2 structure must fit, although only its leading header is read. A block that
    // holds just a VIDEOINFOHEADER2 under this format type ends in S_FALSE.
    if (IsEqualGUID(type.formattype, FORMAT_MPEG2Video) && size >= sizeof(MPEG2VIDEOINFO)) {
        ConvertVideoInfo2(reinterpret_cast<const MPEG2VIDEOINFO*>(block)->hdr, out);
        return S_OK;
    }
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && size >= sizeof(VIDEOINFOHEADER)) {
        ConvertVideoInfo(*reinterpret_cast<const VIDEOINFOHEADER*>(block), out);
        return S_OK;
    }
    if (IsEqualGUID(type.formattype, FORMAT_MPEGVideo) && size >= sizeof(MPEG1VIDEOINFO)) {
        ConvertVideoInfo(reinterpret_cast<const MPEG1VIDEOINFO*>(block)->hdr, out);
        return S_OK;
    }
    return S_FALSE;
}

// Copying the bytes avoids any alignment demand on the address. The caller must have checked that
// two bytes are there.
WORD ReadWord(const BYTE* data)
{
    WORD value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

// As ReadWord, for four bytes; the result has the machine's byte order, which is little-endian on
// Windows.
DWORD ReadDword(const BYTE* data)
{
    DWORD value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

// The wave format of one audio type with a known block; false when the type has none (or its
// block is too short for what is read from it).
bool WaveFormatFromType(const AM_MEDIA_TYPE& type, WAVEFORMATEX* format)
{
    // The caller passes a zeroed format: the branches below set only some fields, and for the
    // Vorbis blocks nAvgBytesPerSec, nBlockAlign and cbSize keep their zeros.
    const BYTE* block = type.pbFormat;
    const ULONG size = type.cbFormat;
    if (!block || size == 0)
        return false;
    if (IsEqualGUID(type.formattype, FORMAT_WaveFormatEx)) {
        // A bare WAVEFORMAT or PCMWAVEFORMAT block has no cbSize: what it lacks stays 0.
        std::memcpy(format, block, std::min<ULONG>(size, sizeof(WAVEFORMATEX)));
        // Only the fixed part was copied. cbSize may be non-zero here, yet the extra bytes it
        // counts do not follow the caller's structure and must not be read from it.
        return true;
    }
    // Eight bytes cover all that is read: the channel count at offset 0 and the sample rate at
    // offset 4. The sample depth is not taken from the block but set to 16.
    if (IsEqualGUID(type.formattype, FORMAT_VorbisFormat) && size >= 8) {
        format->wFormatTag = ZUVO_WAVE_FORMAT_VORBIS;
        format->nChannels = ReadWord(block);
        format->nSamplesPerSec = ReadDword(block + 4);
        format->wBitsPerSample = 16;
        return true;
    }
    // This layout carries a sample depth at offset 8, and its low word is read, hence the minimum
    // of 10 bytes.
    if (IsEqualGUID(type.formattype, FORMAT_VorbisFormat2) && size >= 10) {
        format->wFormatTag = ZUVO_WAVE_FORMAT_VORBIS;
        format->nChannels = ReadWord(block);
        format->nSamplesPerSec = ReadDword(block + 4);
        format->wBitsPerSample = ReadWord(block + 8);
        return true;
    }
    // The block is the Vorbis identification packet: channels in byte 11, then the sample rate in
    // bytes 12 to 15, lowest byte first. The bytes 44 AC 00 00 (hex) give 68 + 172 * 256 = 44100.
    // The last byte read is number 15, so 16 bytes are required.
    if (IsEqualGUID(type.formattype, FORMAT_VorbisIdentHeader) && size >= 16) {
        format->wFormatTag = ZUVO_WAVE_FORMAT_VORBIS;
        format->nChannels = block[11];
        format->nSamplesPerSec = static_cast<DWORD>(block[12]) | (static_cast<DWORD>(block[13]) << 8) |
                                 (static_cast<DWORD>(block[14]) << 16) | (static_cast<DWORD>(block[15]) << 24);
        format->wBitsPerSample = 16;
        return true;
    }
    return false;
}

}  // namespace

HRESULT CountPins(IBaseFilter* filter, int* inputs, int* outputs)
{
    if (!filter || !inputs || !outputs)
        return E_POINTER;
    *inputs = 0;
    *outputs = 0;
    ComPtr<IEnumPins> pins;
    HRESULT hr = EnumeratePins(filter, &pins);
    if (FAILED(hr))
        return hr;
    // Puts the enumerator at the first pin, so that the counts cover the whole filter.
    hr = pins->Reset();
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> pin;
    while ((hr = NextPin(pins.Get(), &pin)) == S_OK) {
        PIN_DIRECTION direction;
        // The direction has no value until this call succeeds. On failure the caller gets the
        // code, and the counts hold the pins seen so far.
        HRESULT query = pin->QueryDirection(&direction);
        if (FAILED(query))
            return query;
        if (direction == PINDIR_INPUT)
            ++*inputs;
        else
            ++*outputs;
    }
    // Running off the end yields S_FALSE, which is reported as S_OK; an enumerator failure is
    // passed on.
    return FAILED(hr) ? hr : S_OK;
}

namespace {

// Pin number `index` among the filter's pins of `direction` that `accepts` takes. A pin whose
// direction cannot be queried is passed over when `skipUnqueried`, else its failure is returned.
template <typename Accepts>
HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** pin, bool skipUnqueried,
                Accepts accepts)
{
    // The output is checked and cleared before the other arguments, so a caller with a non-null
    // pin pointer finds null there after any failure.
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    if (!filter)
        return E_POINTER;
    if (index < 0)
        return E_FAIL;
    ComPtr<IEnumPins> pins;
    HRESULT hr = EnumeratePins(filter, &pins);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> candidate;
    int seen = 0;
    // A failing enumerator ends the search just as the last pin does, and both give E_FAIL below.
    while (NextPin(pins.Get(), &candidate) == S_OK) {
        PIN_DIRECTION candidateDirection;
        hr = candidate->QueryDirection(&candidateDirection);
        if (FAILED(hr) && !skipUnqueried)
            return hr;
        // The order of the tests matters: the direction is unset when the query failed, and
        // accepts may enumerate a pin's media types, so it runs only for pins of the wanted
        // direction.
        if (FAILED(hr) || candidateDirection != direction || !accepts(candidate.Get()))
            continue;
        // Only accepted pins advance the counter. For index 1 the first match compares 0 and
        // raises it to 1, and the second match compares equal and is returned.
        if (seen++ == index) {
            *pin = candidate.Detach();
            return S_OK;
        }
    }
    return E_FAIL;
}

}  // namespace

HRESULT GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** pin)
{
    return FindPin(filter, direction, index, pin, true, [](IPin*) { return true; });
}

// Narrows GetPin's failures to two codes: E_POINTER for null arguments and E_FAIL for the rest,
// including a failure to enumerate the pins.
HRESULT GetInputPin(IBaseFilter* filter, int index, IPin** pin)
{
    HRESULT hr = GetPin(filter, PINDIR_INPUT, index, pin);
    return (FAILED(hr) && hr != E_POINTER) ? E_FAIL : hr;
}

HRESULT GetOutputPin(IBaseFilter* filter, int index, IPin** pin)
{
    HRESULT hr = GetPin(filter, PINDIR_OUTPUT, index, pin);
    return (FAILED(hr) && hr != E_POINTER) ? E_FAIL : hr;
}

HRESULT PinHasMediaType(IPin* pin, GUID majorType, const GUID* subtype)
{
    if (!pin)
        return E_POINTER;
    // GUID_NULL is not treated as a wildcard for the major type. Only the subtype can be left
    // open, by passing null.
    if (IsEqualGUID(majorType, GUID_NULL))
        return E_INVALIDARG;
    ComPtr<IEnumMediaTypes> types;
    HRESULT hr = EnumerateTypes(pin, &types);
    if (FAILED(hr))
        return hr;
    EnumeratedType type;
    while (NextType(types.Get(), &type) == S_OK) {
        if (IsEqualGUID(type->majortype, majorType) && (!subtype || IsEqualGUID(type->subtype, *subtype)))
            return S_OK;
    }
    return E_FAIL;
}

HRESULT GetPinByMediaType(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** pin, GUID majorType,
                          const GUID* subtype)
{
    // A failure while reading a candidate's types counts as not offering the type, so the search
    // goes on. A failed direction query, by contrast, ends it, because skipUnqueried is false.
    return FindPin(filter, direction, index, pin, false, [&](IPin* candidate) {
        return PinHasMediaType(candidate, majorType, subtype) == S_OK;
    });
}

HRESULT CountPinsOfKind(IBaseFilter* filter, PIN_DIRECTION direction, int* count, int kind)
{
    if (!filter || !count)
        return E_POINTER;
    *count = 0;
    ComPtr<IEnumPins> pins;
    HRESULT hr = EnumeratePins(filter, &pins);
    if (FAILED(hr))
        return hr;
    int counted = 0;
    ComPtr<IPin> pin;
    while ((hr = NextPin(pins.Get(), &pin)) == S_OK) {
        PIN_DIRECTION pinDirection;
        HRESULT query = pin->QueryDirection(&pinDirection);
        if (FAILED(query))
            return query;
        if (pinDirection != direction)
            continue;
        // Tested only once a pin of the wanted direction turns up; the count is still 0 then.
        // Without such a pin the loop ends by itself with the same count.
        if (!IsKnownKind(kind))
            return S_FALSE;
        CTQMediaType first;
        // The helper expects the address of an interface pointer. Taking the address of the ComPtr
        // itself could release the pin it holds, so a plain copy is used.
        IPin* raw = pin.Get();
        // S_FALSE is no failure here: an input pin, or one without types, leaves the type empty
        // and so counts for ZUVO_PIN_KIND_ANY alone.
        query = GetPinFirstMediaType(&raw, &first);
        if (FAILED(query))
            return query;
        if (MatchesKind(first, kind))
            ++counted;
    }
    *count = counted;
    // Still the code that ended the loop. Callers should test for failure and not compare with
    // S_OK, since a normal end is S_FALSE.
    return hr;
}

HRESULT GetPinFirstMediaType(IPin** pin, CTQMediaType* mediaType)
{
    if (!mediaType)
        return E_POINTER;
    // Cleared before the pin is checked, so that no earlier content survives an error or an
    // S_FALSE answer.
    mediaType->Clear();
    if (!pin || !*pin)
        return E_POINTER;
    PIN_DIRECTION direction;
    HRESULT hr = (*pin)->QueryDirection(&direction);
    if (FAILED(hr))
        return hr;
    if (direction == PINDIR_INPUT)
        return S_FALSE;
    ComPtr<IEnumMediaTypes> types;
    hr = EnumerateTypes(*pin, &types);
    if (FAILED(hr))
        return hr;
    EnumeratedType type;
    if (NextType(types.Get(), &type) != S_OK)
        return S_FALSE;
    // Makes an own copy, because the enumerated record is freed on return.
    return mediaType->Set(type.get());
}

HRESULT EnumPinMediaTypes(std::vector<CTQMediaType>* out, IPin** pin, const std::vector<GUID>* majorTypes,
                          const std::vector<GUID>* subtypes, const std::vector<GUID>* formatTypes)
{
    if (!out)
        return E_POINTER;
    out->clear();
    if (!pin || !*pin)
        return E_POINTER;
    ComPtr<IEnumMediaTypes> types;
    HRESULT hr = EnumerateTypes(*pin, &types);
    if (FAILED(hr))
        return hr;
    EnumeratedType type;
    while (NextType(types.Get(), &type) == S_OK) {
        if (!InList(majorTypes, type->majortype) || !InList(subtypes, type->subtype) ||
            !InList(formatTypes, type->formattype))
            continue;
        // A constructor cannot return a code, so a failed copy of the format block is reported
        // through this variable. Types already stored stay in the list when that happens.
        HRESULT copied = S_OK;
        CTQMediaType kept(*type, &copied);
        if (FAILED(copied))
            return copied;
        out->push_back(std::move(kept));
    }
    // The end of the types and an enumerator failure are not told apart; the answer depends only
    // on whether something was kept.
    return out->empty() ? S_FALSE : S_OK;
}

HRESULT ConnectPinsAnyMediaType(IPin** output, IPin** input, IFilterGraph2* graph, CTQMediaType* used)
{
    if (!output || !*output || !input || !*input || !graph)
        return E_POINTER;
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(EnumerateTypes(*output, &types)))
        return E_FAIL;
    HRESULT last = E_FAIL;
    EnumeratedType type;
    while (NextType(types.Get(), &type) == S_OK) {
        // Each attempt overwrites the last code, so after several refusals the caller sees the
        // reason for the final type only.
        last = graph->ConnectDirect(*output, *input, type.get());
        if (SUCCEEDED(last)) {
            if (used)
                used->Set(type.get());
            return S_OK;
        }
    }
    return last;
}

HRESULT ConnectPinsWithMediaType(IPin** output, IPin** input, IFilterGraph2* graph, const AM_MEDIA_TYPE* preferred,
                                 CTQMediaType* used)
{
    if (!output || !*output || !input || !*input || !graph)
        return E_POINTER;
    // A refused preferred type is not an error: its code is dropped and the pin's own types are
    // tried next.
    if (preferred && SUCCEEDED(graph->ConnectDirect(*output, *input, preferred))) {
        if (used)
            used->Set(preferred);
        return S_OK;
    }
    return ConnectPinsAnyMediaType(output, input, graph, used);
}

HRESULT GetPinVideoInfoHeader2(IPin* pin, VIDEOINFOHEADER2* out)
{
    if (!pin || !out)
        return E_POINTER;
    std::memset(out, 0, sizeof(*out));

    CTQMediaType chosen;
    // Zeroed so that freeing it below is harmless when the call fails without writing to it.
    AM_MEDIA_TYPE connection{};
    if (SUCCEEDED(pin->ConnectionMediaType(&connection))) {
        HRESULT hr = chosen.Set(&connection);
        // The copy in chosen is independent of this record, so it is freed at once, before the
        // result of Set is tested, and the error path leaks nothing.
        FreeMediaType(connection);
        if (FAILED(hr))
            return hr;
    } else {
        FreeMediaType(connection);
        PIN_DIRECTION direction;
        HRESULT hr = pin->QueryDirection(&direction);
        if (FAILED(hr))
            return hr;
        // An unconnected input pin has no format of its own to report, so its types are not
        // enumerated.
        if (direction == PINDIR_INPUT)
            return S_FALSE;
        ComPtr<IEnumMediaTypes> types;
        hr = EnumerateTypes(pin, &types);
        if (FAILED(hr))
            return hr;
        EnumeratedType type;
        bool found = false;
        while (NextType(types.Get(), &type) == S_OK) {
            // These two formats are looked for first because they carry a picture aspect and
            // interlace flags, which would otherwise have to be derived or left 0. Only the format
            // type is compared; the block size is judged in the conversion.
            if (IsEqualGUID(type->formattype, FORMAT_VideoInfo2) || IsEqualGUID(type->formattype, FORMAT_MPEG2Video)) {
                found = true;
                break;
            }
        }
        if (!found) {
            // The search has used up the enumerator, so it must be rewound before the first type
            // can be fetched as the fallback.
            hr = types->Reset();
            if (FAILED(hr))
                return hr;
            if (NextType(types.Get(), &type) != S_OK)
                return E_FAIL;
        }
        hr = chosen.Set(type.get());
        if (FAILED(hr))
            return hr;
    }
    return ConvertToVideoInfo2(chosen, out);
}

HRESULT GetPinVideoStreamInfo(IPin* pin, VIDEOSTREAMINFO* info)
{
    if (!pin || !info)
        return E_POINTER;
    std::memset(info, 0, sizeof(*info));
    VIDEOINFOHEADER2 header;
    HRESULT hr = GetPinVideoInfoHeader2(pin, &header);
    if (FAILED(hr))
        return hr;
    // Set only after success, so dwSize stays 0 on failure. With S_FALSE the size is filled in
    // while the format fields remain 0.
    info->dwSize = ZUVO_VIDEOSTREAMINFO_SIZE;
    info->lWidth = header.bmiHeader.biWidth;
    // Keeps the sign of the bitmap height, so a top-down image shows a negative value here even
    // though the derived aspect is positive.
    info->lHeight = header.bmiHeader.biHeight;
    info->dwPlanes = header.bmiHeader.biPlanes;
    info->dwBitCount = header.bmiHeader.biBitCount;
    info->dwCompression = header.bmiHeader.biCompression;
    info->dwAspectX = header.dwPictAspectRatioX;
    info->dwAspectY = header.dwPictAspectRatioY;
    // The time is in units of 100 ns: 400000 gives 25.0 frames per second. Values of 100 or less,
    // including 0 and negative ones, give 0.0, which also rules out a division by zero.
    info->dFrameRate = header.AvgTimePerFrame >= 101 ? 10000000.0 / static_cast<double>(header.AvgTimePerFrame) : 0.0;
    return hr;
}

HRESULT GetPinWaveFormat(IPin* pin, WAVEFORMATEX* format)
{
    if (!pin || !format)
        return E_POINTER;
    std::memset(format, 0, sizeof(*format));
    ComPtr<IEnumMediaTypes> types;
    HRESULT hr = EnumerateTypes(pin, &types);
    if (FAILED(hr))
        return hr;
    EnumeratedType type;
    while (NextType(types.Get(), &type) == S_OK) {
        if (!IsAudioMajorType(type->majortype))
            continue;
        WAVEFORMATEX candidate{};
        // An audio type whose block cannot be read does not end the search; a later one may still
        // supply the format.
        if (WaveFormatFromType(*type, &candidate)) {
            *format = candidate;
            return S_OK;
        }
    }
    return S_OK;
}

HRESULT GetPinAudioStreamInfo(IPin* pin, AUDIOSTREAMINFO* info)
{
    if (!pin || !info)
        return E_POINTER;
    std::memset(info, 0, sizeof(*info));
    WAVEFORMATEX format;
    HRESULT hr = GetPinWaveFormat(pin, &format);
    if (FAILED(hr))
        return hr;
    // Reached also when no wave format was found, so a filled dwSize does not prove there is audio
    // data; a zero sample rate or channel count may be all there is.
    info->dwSize = ZUVO_AUDIOSTREAMINFO_SIZE;
    info->wFormatTag = format.wFormatTag;
    info->wChannels = format.nChannels;
    info->dwSamplesPerSec = format.nSamplesPerSec;
    info->dwAvgBytesPerSec = format.nAvgBytesPerSec;
    info->dwBitsPerSample = format.wBitsPerSample;
    return hr;
}

HRESULT GetPinDVKind(IPin* pin, int* kind, DVINFO* dvInfo)
{
    if (!pin || !kind || !dvInfo)
        return E_POINTER;
    *kind = ZUVO_DV_KIND_NONE;
    std::memset(dvInfo, 0, sizeof(*dvInfo));
    ComPtr<IEnumMediaTypes> types;
    HRESULT hr = EnumerateTypes(pin, &types);
    if (FAILED(hr))
        return hr;
    EnumeratedType type;
    // The kind is judged by the first type alone; a DV type further down the list is not
    // considered.
    if (NextType(types.Get(), &type) != S_OK)
        return S_FALSE;
    if (IsEqualGUID(type->majortype, MEDIATYPE_Video) && IsDVSubtype(type->subtype))
        *kind = ZUVO_DV_KIND_VIDEO;
    else if (IsEqualGUID(type->majortype, MEDIATYPE_Interleaved))
        *kind = ZUVO_DV_KIND_INTERLEAVED;
    else
        return S_FALSE;
    // The block is optional: without a complete DVINFO the kind is still reported with S_OK, and
    // the structure keeps its zeros.
    if (IsEqualGUID(type->formattype, FORMAT_DvInfo) && type->pbFormat && type->cbFormat >= sizeof(DVINFO))
        std::memcpy(dvInfo, type->pbFormat, sizeof(DVINFO));
    return S_OK;
}
