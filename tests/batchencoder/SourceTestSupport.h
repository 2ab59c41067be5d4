#pragma once
// What the tests of the sources, decode chains and video processor share: a batch encoder as
// the root of the graph (in preview or conversion mode), stream requests as the job set-up
// makes them, the stand-ins' folder on the loader's search paths or not, and a look at the
// graph a source built: its filters, what each pin is connected to and with which type.
#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EncoderTestSupport.h"
#include "GraphTestFilters.h"
#include "MediaFiles.h"
#include "SiblingModules.h"
#include "StandInCalls.h"
#include "TempFolder.h"
#include "batchencoder/job/ZUVOConnection.h"
#include "batchencoder/job/ZUVOStreamSelector.h"
#include "batchencoder/sources/ZUVOBE1DiscSources.h"
#include "batchencoder/sources/ZUVOBE1SourceMediaFile.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "tests/support/standins/MediaTypeText.h"
#include "tests/support/standins/StandInMedia.h"

namespace srctest {

using Microsoft::WRL::ComPtr;
using betest::kSecond;

// {1B544C20-FD0B-11CE-8C63-00AA0044B51E}
const CLSID kAviSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
// {D51BD5A1-7548-11CF-A520-0080C77EF58A}
const CLSID kWaveParser = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};
// The stand-ins' disc sources and stream-select splitter, by the CLSIDs of their module rows.
const CLSID kDvdSource = {0x5f3c00b3, 0x28da, 0x45e9, {0x95, 0xf7, 0x84, 0x42, 0x50, 0xae, 0x28, 0x40}};
const CLSID kCdSource = {0x03187f29, 0xc2bb, 0x4d54, {0x9c, 0x5c, 0x77, 0x06, 0x26, 0xc8, 0x62, 0x7b}};
const CLSID kStreamSelectSplitter = {0x7ceab443, 0x32f2, 0x4415, {0xb7, 0x00, 0x50, 0xc4, 0x43, 0x34, 0x45, 0x09}};
// The source kinds.
const GUID kDvdKind = {0xbd40c5f0, 0xdd12, 0x49e6, {0x93, 0xb4, 0x55, 0x3f, 0x02, 0x5e, 0x4a, 0xe1}};
const GUID kAudioCDKind = {0x754dbbce, 0xb312, 0x4e0d, {0x9a, 0x78, 0x37, 0x2c, 0x9f, 0x67, 0x36, 0xa6}};

// The video type a request made from codec settings carries: YV12 in a VIDEOINFOHEADER2 of the
// size, with the frame rate (0: none) and the picture aspect.
inline CTQMediaType VideoRequestType(long width, long height, double fps = 0.0, DWORD aspectX = 1, DWORD aspectY = 1,
                                     const GUID& subtype = MEDIASUBTYPE_YV12)
{
    CTQMediaType type;
    type.SetType(MEDIATYPE_Video);
    type.SetSubtype(subtype);
    type.SetFormatType(FORMAT_VideoInfo2);
    auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 12;
    info->bmiHeader.biCompression = MAKEFOURCC('Y', 'V', '1', '2');
    info->dwPictAspectRatioX = aspectX;
    info->dwPictAspectRatioY = aspectY;
    if (fps > 0.0)
        info->AvgTimePerFrame = static_cast<REFERENCE_TIME>(10000000.0 / fps);
    return type;
}

// The audio type a request made from codec settings carries: 16-bit PCM.
inline CTQMediaType PcmRequestType(DWORD rate, WORD channels, WORD bits = 16)
{
    CTQMediaType type;
    type.SetType(MEDIATYPE_Audio);
    type.SetSubtype(MEDIASUBTYPE_PCM);
    type.SetFormatType(FORMAT_WaveFormatEx);
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    wave->wFormatTag = WAVE_FORMAT_PCM;
    wave->nChannels = channels;
    wave->nSamplesPerSec = rate;
    wave->wBitsPerSample = bits;
    wave->nBlockAlign = static_cast<WORD>(channels * bits / 8);
    wave->nAvgBytesPerSec = wave->nBlockAlign * rate;
    type.SetSampleSize(wave->nBlockAlign);
    return type;
}

// Requests as the batch encoder makes them from destination streams.
class Requests {
public:
    Requests& Video(const CTQMediaType* type, long streamId = 0, LONG resize = 1, LONG enhance = 6)
    {
        return Add(MEDIATYPE_Video, streamId, type, type ? resize : kStreamRequestNoMode,
                   type ? enhance : kStreamRequestNoMode);
    }
    Requests& Audio(const CTQMediaType* type, long streamId = 0)
    {
        return Add(MEDIATYPE_Audio, streamId, type, kStreamRequestNoMode, kStreamRequestNoMode);
    }
    Requests& Subpicture(long streamId)
    {
        return Add(MEDIATYPE_ZUVOSubpictureStream, streamId, nullptr, kStreamRequestNoMode, kStreamRequestNoMode);
    }
    const StreamRequestList* List() const { return &m_list; }

private:
    Requests& Add(const GUID& kind, long streamId, const CTQMediaType* type, LONG resize, LONG enhance)
    {
        StreamSelector selector;
        selector.SetFromInt(streamId);
        EXPECT_EQ(S_OK, m_list.Add(&kind, &selector, type, 0, resize, enhance));
        return *this;
    }
    StreamRequestList m_list;
};

// ---- The graph

// The filter's pin number `index` among its pins of one direction.
inline ComPtr<IPin> OutPin(IBaseFilter* filter, int index = 0)
{
    ComPtr<IPin> pin;
    if (filter)
        GetOutputPin(filter, index, pin.GetAddressOf());
    return pin;
}
inline ComPtr<IPin> InPin(IBaseFilter* filter, int index = 0)
{
    ComPtr<IPin> pin;
    if (filter)
        GetInputPin(filter, index, pin.GetAddressOf());
    return pin;
}

inline std::wstring OwnerName(IPin* pin)
{
    PIN_INFO info{};
    if (!pin || FAILED(pin->QueryPinInfo(&info)) || !info.pFilter)
        return std::wstring();
    ComPtr<IBaseFilter> owner;
    owner.Attach(info.pFilter);
    return graphtest::FilterName(owner.Get());
}

inline ComPtr<IPin> Peer(IPin* pin)
{
    ComPtr<IPin> peer;
    if (pin)
        pin->ConnectedTo(peer.GetAddressOf());
    return peer;
}

// The name of the filter the pin is connected to; empty when it is not connected.
inline std::wstring ConnectedFilter(IPin* pin)
{
    return OwnerName(Peer(pin).Get());
}

inline std::string ConnectionText(IPin* pin)
{
    AM_MEDIA_TYPE type{};
    if (!pin || pin->ConnectionMediaType(&type) != S_OK)
        return "not connected";
    const std::string text = standin::MediaTypeText(&type);
    FreeMediaType(type);
    return text;
}

inline std::vector<std::wstring> FilterNames(IFilterGraph* graph)
{
    std::vector<std::wstring> names;
    ComPtr<IEnumFilters> filters;
    if (!graph || FAILED(graph->EnumFilters(&filters)))
        return names;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        names.push_back(graphtest::FilterName(filter.Get()));
    std::sort(names.begin(), names.end());
    return names;
}

inline bool HasFilter(IFilterGraph* graph, const std::wstring& name)
{
    const std::vector<std::wstring> names = FilterNames(graph);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The filters a pin's stream passes, downstream to the end of the connected chain.
inline std::vector<std::wstring> ChainFrom(IPin* pin)
{
    std::vector<std::wstring> chain;
    ComPtr<IPin> current(pin);
    for (int guard = 0; current && guard < 16; ++guard) {
        ComPtr<IPin> peer = Peer(current.Get());
        if (!peer)
            break;
        PIN_INFO info{};
        if (FAILED(peer->QueryPinInfo(&info)) || !info.pFilter)
            break;
        ComPtr<IBaseFilter> filter;
        filter.Attach(info.pFilter);
        chain.push_back(graphtest::FilterName(filter.Get()));
        current = OutPin(filter.Get());
    }
    return chain;
}

// One entry of a connection.
struct Entry {
    ComPtr<IPin> pin;
    StreamSelector selector;
    GUID major = GUID_NULL;
    CTQMediaType type;
};

inline std::vector<Entry> Entries(IZUVOConnection* connection)
{
    std::vector<Entry> entries;
    const long count = connection->GetCount(&MEDIATYPE_ZUVOAnyStream);
    for (long i = 0; i < count; ++i) {
        Entry entry;
        EXPECT_EQ(S_OK, connection->GetStreamAt(i, entry.pin.GetAddressOf(), &entry.selector, &entry.major, &entry.type));
        entries.push_back(std::move(entry));
    }
    return entries;
}

inline std::string TypeText(const CTQMediaType& type)
{
    return standin::MediaTypeText(&type);
}

// ---- The fixture

// A batch encoder whose graph the sources build on, with the stand-ins on the loader's search
// paths unless a test takes them off.
class SourceTest : public betest::ComTest {
protected:
    void SetUp() override
    {
        betest::ComTest::SetUp();
        UseSiblings(true);
        NewEncoder(false);
    }
    void TearDown() override
    {
        m_encoder.reset();
        UseSiblings(false);
        betest::ComTest::TearDown();
    }

    void NewEncoder(bool preview)
    {
        m_encoder.reset();
        HRESULT hr = S_OK;
        m_encoder = std::make_unique<CFennorBatchEncoder>(&hr, preview ? 1 : 0);
        ASSERT_EQ(S_OK, hr);
        m_bPreview = preview;
    }

    IFilterGraph2* Graph() { return *m_encoder->GetGraph(0)->GetFilterGraph2(); }

    // A source of the class over the given filters, in the encoder's mode, not yet opened.
    template <class Source>
    std::unique_ptr<Source> NewSource(const GUID& fileSource, const GUID& splitter, const GUID& splitter2 = GUID_NULL,
                                      const GUID& kind = GUID_NULL)
    {
        HRESULT hr = S_OK;
        std::unique_ptr<Source> source(new Source(m_encoder.get(), m_encoder->GetDecoders(), &hr));
        EXPECT_EQ(S_OK, hr);
        source->SetFilterCLSIDs(&kind, &fileSource, &splitter, &splitter2);
        source->SetPreviewMode(m_bPreview);
        return source;
    }
    std::unique_ptr<CZUVOBE1SourceMediaFile> AviSource()
    {
        return NewSource<CZUVOBE1SourceMediaFile>(CLSID_AsyncReader, kAviSplitter);
    }
    std::unique_ptr<CZUVOBE1SourceMediaFile> StreamSelectSource()
    {
        return NewSource<CZUVOBE1SourceMediaFile>(GUID_NULL, kStreamSelectSplitter);
    }

    // A file that the source stand-ins read as their streams.
    std::wstring DescribedMedia(const standin::MediaDescription& media)
    {
        m_files.push_back(std::make_unique<mediafiles::TempMediaFile>(media.Bytes(), L".zsm"));
        return m_files.back()->Path();
    }
    std::wstring Avi(const mediafiles::AviSpec& spec)
    {
        m_files.push_back(mediafiles::WriteAvi(spec));
        return m_files.back()->Path();
    }

    // Each connection entry ends in a Null Renderer, so that the graph can seek and run.
    void Terminate(IZUVOConnection* connection)
    {
        for (const Entry& entry : Entries(connection)) {
            ComPtr<IBaseFilter> sink;
            ASSERT_EQ(S_OK, CoCreateInstance(graphtest::kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                             reinterpret_cast<void**>(sink.GetAddressOf())));
            ASSERT_EQ(S_OK, Graph()->AddFilter(sink.Get(), nullptr));
            ComPtr<IPin> input = graphtest::PinAt(sink.Get(), 0);
            ASSERT_EQ(S_OK, Graph()->ConnectDirect(entry.pin.Get(), input.Get(), &entry.type));
        }
    }

    std::unique_ptr<CFennorBatchEncoder> m_encoder;
    betest::ErrorLines m_errors;
    bool m_bPreview = false;
    std::vector<std::unique_ptr<mediafiles::TempMediaFile>> m_files;
};

}  // namespace srctest
