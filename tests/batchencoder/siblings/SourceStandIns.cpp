// Stand-ins of the sources and sinks the batch encoder meets, on the stand-in kit:
// - DVD and DVD-VR sources: three titles of four chapters; by default the streams of
//   standin::DvdTitleMedia (MPEG-2 video for the MPEG video decoder stand-in, two audio and two
//   sub-picture streams); a loaded file that holds a media description gives its streams instead;
// - audio CD source: one track; hands the track file (a WAVE file) to the WAVE parser;
// - stream-select splitter: loads the file itself; by default YUY2 video 320 x 240 at 25 frames
//   per second and three PCM audio streams with IDs (192: 44,100 Hz stereo 16-bit, 193: 22,050 Hz
//   mono 16-bit, 194: 48,000 Hz stereo 24-bit), two seconds long;
// - test renderer: a sink that takes any stream.
#include <windows.h>
#include <strmif.h>

#include <new>

#include "SiblingStandIns.h"
#include "tests/support/StandInModuleKit.h"
#include "tests/support/standins/StandInDisc.h"
#include "tests/support/standins/StandInFilter.h"

using standin::MediaDescription;
using standin::StreamDescription;

namespace siblings {

namespace {

MediaDescription SplitterFile()
{
    MediaDescription media;
    media.seconds = 2.0;
    media.streams = {StreamDescription::Video("YUY2", 320, 240, 25.0),
                     StreamDescription::Audio(44100, 2, 16).WithId(192),
                     StreamDescription::Audio(22050, 1, 16).WithId(193),
                     StreamDescription::Audio(48000, 2, 24).WithId(194)};
    return media;
}

HRESULT DvdSource(const CLSID& clsid, REFIID riid, void** ppv)
{
    return standin::QueryNewObject(new (std::nothrow) standin::CStandInDiscSource(L"DVD source stand-in", clsid,
                                                                                  standin::DvdTitleMedia(), 3, 4),
                                   riid, ppv);
}

HRESULT AudioCdSource(const CLSID& clsid, REFIID riid, void** ppv)
{
    return standin::QueryNewObject(new (std::nothrow) standin::CStandInCdSource(clsid, clsid, 1), riid, ppv);
}

HRESULT StreamSelectSplitter(const CLSID& clsid, REFIID riid, void** ppv)
{
    return standin::QueryNewObject(
        new (std::nothrow) standin::CStandInFileSource(L"Stream-select splitter stand-in", clsid, SplitterFile()), riid,
        ppv);
}

}  // namespace

const standin::CreateFunction CreateDvdSource = &DvdSource;
const standin::CreateFunction CreateAudioCdSource = &AudioCdSource;
const standin::CreateFunction CreateStreamSelectSplitter = &StreamSelectSplitter;

}  // namespace siblings
