#pragma once
// How the decode chains and the video processor put sibling filters into the batch encoder's
// graph, and what they do when a sibling module is not installed.
//
// A sibling filter is created by filter alias ID through the component loader. When its module
// is missing, a chain goes on without the filter where the filter's work is not needed:
// - the stream already has the requested format: it is connected without the filter;
// - only a pure format conversion is needed (colour, PCM rate, channels and sample size): the
//   platform's converter takes its place where one is installed and accepts the stream
//   (Color Space Converter or colour-convert DMO; resampler DMO), probed in that order;
// - in a preview the renderers take the decoded format as it is, so the format filters are left
//   out there;
// - otherwise (resizing, frame-rate correction, deinterlacing in a conversion, the video
//   effects) the chain fails with an error line that names the missing module.
#include <windows.h>
#include <strmif.h>

#include <string>

#include "dshow/ZUVODSBCMediaType.h"

class CFennorGraph;

// The sibling filter of an alias ID as the error lines name it: the loader's description of the
// alias, its number and the module's friendly name, e.g.
// "ZUVO Video processor (filter alias 25, module \"...\")".
std::string DescribeSiblingFilter(const GUID& aliasId);

// Creates the sibling filter of aliasId and adds it to the graph under name. *filter is released
// first and holds the filter on success. Any failure means the filter is not available here;
// the creation's code is returned and nothing of it stays in the graph.
HRESULT CreateSiblingFilter(CFennorGraph* graph, const GUID& aliasId, const wchar_t* name, IBaseFilter** filter);

// The platform converters that can stand in for a missing format filter.
enum class PlatformConversion {
    Colour,      // same picture size, another video subtype
    AudioFormat  // another PCM rate, channel count or sample size
};

// Probes the platform converters of the kind in turn: each is created, added to the graph and
// connected behind *upstream (preferring upstreamType when given); it is taken when its output
// offers the wanted type (a video type of the wanted subtype and the upstream's frame size, or
// an audio type with the wanted WAVEFORMATEX) or accepts it. On S_OK *filter holds the converter
// (in the graph), *output its output pin and *outputType the type it delivers. A converter that
// fails is removed from the graph again; when none works the answer is S_FALSE with nothing
// left behind.
HRESULT InsertPlatformConverter(CFennorGraph* graph, PlatformConversion kind, IPin** upstream,
                                const AM_MEDIA_TYPE* upstreamType, const CTQMediaType& wanted, IBaseFilter** filter,
                                IPin** output, CTQMediaType* outputType);

// Whether two audio formats are the same in the fields a PCM stream is described by: average
// bytes per second, block align, channels, samples per second, bits per sample, format tag and
// extra size. False when either is null.
bool SameWaveFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b);
