#pragma once
// Free helpers through which the engines, the media detector and the batch encoder talk to
// DirectShow pins: counting and finding pins, reading their media types, connecting two pins by
// trying the output pin's types, and reading a pin's format into the stream records. They take
// no lock and hold no state; every interface they hand out carries a reference for the caller,
// and everything they obtain internally is released on every path.
#include <windows.h>
#include <strmif.h>

#include <vector>

#include "dshow/ZUVODSBCMediaType.h"

// The kinds CountPinsOfKind counts by the pin's first media type.
enum : int {
    ZUVO_PIN_KIND_ANY = -1,
    ZUVO_PIN_KIND_VIDEO = 0,       // MEDIATYPE_Video, MEDIATYPE_Interleaved, MEDIATYPE_AnalogVideo
    ZUVO_PIN_KIND_AUDIO = 1,       // MEDIATYPE_Audio, MEDIATYPE_AnalogAudio
    ZUVO_PIN_KIND_TEXT = 2,        // MEDIATYPE_Text
    ZUVO_PIN_KIND_SUBPICTURE = 3,  // subtype MEDIASUBTYPE_DVD_SUBPICTURE, any major type
};

// GetPinDVKind results.
enum : int {
    ZUVO_DV_KIND_NONE = 0,
    ZUVO_DV_KIND_INTERLEAVED = 1,  // MEDIATYPE_Interleaved
    ZUVO_DV_KIND_VIDEO = 2,        // MEDIATYPE_Video with a DV subtype
};

// The number of input and output pins.
HRESULT CountPins(IBaseFilter* filter, int* inputs, int* outputs);
// Pin number `index` (from 0) among the filter's pins of one direction; E_FAIL when none.
HRESULT GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** pin);
HRESULT GetInputPin(IBaseFilter* filter, int index, IPin** pin);
HRESULT GetOutputPin(IBaseFilter* filter, int index, IPin** pin);
// S_OK when the pin offers a type of that major type (and subtype, when given); E_FAIL when not.
HRESULT PinHasMediaType(IPin* pin, GUID majorType, const GUID* subtype);
// Pin number `index` among the pins of one direction that offer the type; E_FAIL when none.
HRESULT GetPinByMediaType(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** pin, GUID majorType,
                          const GUID* subtype);
// Counts the pins of one direction whose first offered type is of a ZUVO_PIN_KIND; normally
// answers S_FALSE (the enumerator's code once every pin was seen). An unknown kind counts 0.
HRESULT CountPinsOfKind(IBaseFilter* filter, PIN_DIRECTION direction, int* count, int kind);
// The first type an output pin offers; S_FALSE for an input pin or a pin without types.
HRESULT GetPinFirstMediaType(IPin** pin, CTQMediaType* mediaType);
// The pin's types, in its order, that pass the given lists (a null list lets every type pass,
// an empty one none); S_FALSE when no type passes.
HRESULT EnumPinMediaTypes(std::vector<CTQMediaType>* out, IPin** pin, const std::vector<GUID>* majorTypes,
                          const std::vector<GUID>* subtypes, const std::vector<GUID>* formatTypes);
// Connects the pins directly with the output pin's types in turn; `used` (may be null) receives
// the type that connected. The last ConnectDirect code when none did; E_FAIL when no type was
// tried.
HRESULT ConnectPinsAnyMediaType(IPin** output, IPin** input, IFilterGraph2* graph, CTQMediaType* used);
// The preferred type first (when given), then ConnectPinsAnyMediaType.
HRESULT ConnectPinsWithMediaType(IPin** output, IPin** input, IFilterGraph2* graph, const AM_MEDIA_TYPE* preferred,
                                 CTQMediaType* used);

// The pin's video format as a VIDEOINFOHEADER2: the connection type, or for an unconnected
// output pin its first VideoInfo2 / MPEG-2 type, else its first type. S_FALSE (out zero) for an
// unconnected input pin and for formats that are no video header.
HRESULT GetPinVideoInfoHeader2(IPin* pin, VIDEOINFOHEADER2* out);
HRESULT GetPinVideoStreamInfo(IPin* pin, VIDEOSTREAMINFO* info);
// The wave format of the pin's first audio type with a known format block (WAVEFORMATEX or one
// of the Vorbis blocks); S_OK with a zero format when there is none.
HRESULT GetPinWaveFormat(IPin* pin, WAVEFORMATEX* format);
HRESULT GetPinAudioStreamInfo(IPin* pin, AUDIOSTREAMINFO* info);
// Whether the pin's first type is DV video (kind 2) or interleaved DV (kind 1), with its DVINFO
// block; S_FALSE and kind 0 otherwise.
HRESULT GetPinDVKind(IPin* pin, int* kind, DVINFO* dvInfo);
