// Stand-ins for the sibling modules the media detector creates, on the stand-in kit: one
// creation table, copied into the detector tests' "siblings" folder under each module's file.
// - test renderer: a sink that takes any media type but a file reader's byte stream;
// - DVD source: loads any existing path, delivers the kit's DVD title (MPEG-2 video 720 x 576,
//   16:9, 25 frames per second first) and answers IFennorDiscSource: three titles, title N lasts
//   N seconds, four chapters, chapter C of a title C tenths of a second; the nine-argument call
//   checks that it got 1 to 9;
// - MP4 source: the same source with only that video stream and no seeking;
// - audio CD source: one title of five tracks as its chapters, track C lasts C seconds (and
//   title N N seconds); hands the track file (a WAVE file) to the WAVE parser and reports its own
//   class, so that an engine builds it again by that class.
#include <windows.h>
#include <strmif.h>
#include <uuids.h>

#include <new>

#include "tests/support/StandInModuleKit.h"
#include "tests/support/standins/StandInDisc.h"
#include "tests/support/standins/StandInFilter.h"

namespace {

HRESULT CreateDvdSource(const CLSID& clsid, REFIID riid, void** ppv)
{
    return standin::QueryNewObject(
        new (std::nothrow) standin::CStandInDiscSource(L"DVD source stand-in", clsid, standin::DvdTitleMedia(), 3, 4),
        riid, ppv);
}

HRESULT CreateMp4Source(const CLSID& clsid, REFIID riid, void** ppv)
{
    standin::MediaDescription media = standin::DvdTitleMedia();
    media.streams.resize(1);
    media.seeking = false;
    return standin::QueryNewObject(
        new (std::nothrow) standin::CStandInDiscSource(L"MP4 source stand-in", clsid, media, 3, 4), riid, ppv);
}

HRESULT CreateCdSource(const CLSID& clsid, REFIID riid, void** ppv)
{
    return standin::QueryNewObject(new (std::nothrow) standin::CStandInCdSource(clsid, clsid, 1, 5), riid,
                                   ppv);
}

const standin::CreationRow kStandIns[] = {
    // 1B "ZUVOTestRenderer.ax"
    {{0x42225d2e, 0xdeaf, 0x4421, {0x9d, 0x88, 0x89, 0x0b, 0xb5, 0x13, 0x14, 0xca}},
     &standin::CreateObject<standin::CStandInTestRenderer>},
    // 0A "ZUVODVDSource.ax"
    {{0x5f3c00b3, 0x28da, 0x45e9, {0x95, 0xf7, 0x84, 0x42, 0x50, 0xae, 0x28, 0x40}}, &CreateDvdSource},
    // 17 "ZUVOmp4Source.ax"
    {{0x6a633bd6, 0x10ed, 0x4d82, {0x8d, 0x2b, 0x4d, 0x20, 0x60, 0x46, 0x26, 0x1c}}, &CreateMp4Source},
    // 19 "ZUVOCDASource.ax"
    {{0x03187f29, 0xc2bb, 0x4d54, {0x9c, 0x5c, 0x77, 0x06, 0x26, 0xc8, 0x62, 0x7b}}, &CreateCdSource},
};

HRESULT CreateStandIn(const CLSID& clsid, REFIID riid, void** ppv)
{
    return standin::CreateFromTable(kStandIns, clsid, riid, ppv);
}

}  // namespace

ZUVO_STANDIN_MODULE_EXPORTS(&CreateStandIn)
