#include "player/ZUVOEasyPlayer.h"

#include <vfwmsgs.h>

#include <cmath>
#include <cstdarg>
#include <new>
#include <vector>

#include "base/TextHelpers.h"
#include "base/ZUVOFilterAliases.h"
#include "com/ComBoundary.h"
#include "dshow/SiblingInterfaces.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "dshow/ZUVODSBCPolling.h"
#include "dshow/ZUVODSBCUtils.h"
#include "player/ZUVOCurrentImage.h"
#include "player/ZUVOMediaPlayer2Impl2.h"

using Microsoft::WRL::ComPtr;

namespace {

const char* TypeTag() { return ZUVODSBCLogTypeName<CZUVOEasyPlayer>(); }

// {56A868A6-0AD4-11CE-B03A-0020AF0BA770}
constexpr IID kIID_IFileSourceFilter = {0x56a868a6, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
// MEDIATYPE_Audio and MEDIATYPE_Video.
constexpr GUID kMediaTypeAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kMediaTypeVideo = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The most stream pins of one kind that selection and reconnection look at.
constexpr int kMaxStreamPins = 100;
// Stream identifiers from this value on select a stream by its index among the pins of its kind.
constexpr long kStreamIndexBase = 1000;
constexpr double kLowestPlaySpeed = 0.0001;
// How far a rate read back may lie from the one set (relative) and still count as taken.
constexpr double kRateTolerance = 1e-6;

// The leading decimal number of a text (an optional sign, then digits), 0 when there is none;
// a value beyond the 32-bit range is cut to it.
int LeadingNumber(const wchar_t* text)
{
    bool negative = false;
    if (*text == L'-' || *text == L'+')
        negative = *text++ == L'-';
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + (*text - L'0');
        if (value > 0x7fffffff)
            value = 0x7fffffff;
    }
    return static_cast<int>(negative ? -value : value);
}

// Loads the path into a filter that reads files.
HRESULT LoadFile(IBaseFilter* filter, const std::wstring& path)
{
    if (!filter)
        return E_POINTER;
    ComPtr<IFileSourceFilter> fileSource;
    HRESULT hr = filter->QueryInterface(kIID_IFileSourceFilter, reinterpret_cast<void**>(fileSource.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    return fileSource->Load(path.c_str(), nullptr);
}

bool SameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return false;
    ComPtr<IUnknown> ua;
    ComPtr<IUnknown> ub;
    if (FAILED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ua.GetAddressOf()))) ||
        FAILED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ub.GetAddressOf()))))
        return false;
    return ua.Get() == ub.Get();
}

// The n-th output pin of the splitter that carries a stream of the kind (audio or subpicture).
HRESULT StreamPin(IBaseFilter* splitter, bool subpicture, int index, IPin** pin)
{
    if (subpicture)
        return GetPinByMediaType(splitter, PINDIR_OUTPUT, index, pin, kMediaTypeVideo, &ZUVO_MEDIASUBTYPE_DVD_SUBPICTURE);
    return GetPinByMediaType(splitter, PINDIR_OUTPUT, index, pin, kMediaTypeAudio, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- construction

CZUVOEasyPlayer::CZUVOEasyPlayer(HRESULT* result)
    : CZUVODSBaseObject(L"ZUVOBatchEncoder1", nullptr, result ? result : &m_hrParts[3], true),
      m_DecodersManager(L"CZUVODSBCDecodersManager for CZUVOEasyPlayer", this, &m_hrParts[0]),
      m_AudioRenderer(L"BaseAudioRenderer for CZUVOEasyPlayer", this, &m_hrParts[1]),
      m_VideoRenderer(L"EnhancedVideoRenderer for CZUVOEasyPlayer", this, &m_hrParts[2])
{
    HRESULT& hr = result ? *result : m_hrParts[3];
    if (FAILED(hr))
        return;
    for (int i = 0; i < 3; ++i) {
        if (FAILED(m_hrParts[i])) {
            hr = m_hrParts[i];
            return;
        }
    }
    // The engine relies on graph 0 with its control interfaces in every slot.
    CFennorGraph* graph = GetGraph(0);
    if (!graph || !*graph->GetMediaControl() || !*graph->GetMediaSeeking() || !*graph->GetFilterGraph2()) {
        hr = E_FAIL;
        return;
    }
    // Wine's Video Mixing Renderers keep the Direct3D device of every graph that presented video
    // (a 32-bit host runs out of address space after some fifty media) and cannot copy their
    // current image; its old Video Renderer draws with GDI, copies the current frame as it is and
    // keeps nothing. There windowed video takes it first; windowless video needs VMR-9, which
    // stays next in the list.
    if (ZUVOIsWinePlatform())
        m_VideoRenderer.SetRendererPreference({CLSID_ZUVOOldVideoRenderer, CLSID_ZUVOVideoMixingRenderer9,
                                               CLSID_ZUVOVideoMixingRenderer7, CLSID_ZUVOEnhancedVideoRenderer});
    hr = S_OK;
    ReleaseAll();
}

CZUVOEasyPlayer::~CZUVOEasyPlayer()
{
    ReleaseAll();
}

void CZUVOEasyPlayer::Error(HRESULT code, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    ZUVODSBCLogErrorLineV(GetLogger(), code, TypeTag(), this, format, args);
    va_end(args);
}

ComPtr<IMediaControl> CZUVOEasyPlayer::MediaControl()
{
    CFennorGraph* graph = GetGraph(0);
    return ComPtr<IMediaControl>(graph ? *graph->GetMediaControl() : nullptr);
}

ComPtr<IMediaSeeking> CZUVOEasyPlayer::MediaSeeking()
{
    CFennorGraph* graph = GetGraph(0);
    return ComPtr<IMediaSeeking>(graph ? *graph->GetMediaSeeking() : nullptr);
}

IFilterGraph2* CZUVOEasyPlayer::FilterGraph()
{
    CFennorGraph* graph = GetGraph(0);
    return graph ? *graph->GetFilterGraph2() : nullptr;
}

void CZUVOEasyPlayer::RemoveFromGraph(ComPtr<IBaseFilter>& filter)
{
    if (!filter)
        return;
    if (CFennorGraph* graph = GetGraph(0))
        graph->RemoveFilter(filter.GetAddressOf());
    filter.Reset();
}

void CZUVOEasyPlayer::ReleaseAll()
{
    if (ComPtr<IMediaControl> control = MediaControl())
        control->Stop();
    m_AudioRenderer.ReleaseRenderer(true);
    m_VideoRenderer.ReleaseRenderer(true);
    m_pSource.Reset();
    m_pSplitter.Reset();
    m_pParentSplitter.Reset();
    m_pVideoDecoder.Reset();
    m_pAudioDecoder.Reset();
    m_pDetector.Reset();
    m_sPath.clear();
    m_bNoVideo = false;
    // A renderer that SetPreviewOptions would have made is released here as well.
    m_bRendererOwed = false;
}

namespace {

// How long a stop when ready waits for the graph to cue its first frame and stop.
constexpr DWORD kStopWhenReadyMs = 10000;
// How long a state query waits for a graph in transition: 100 queries of 5 ms each.
constexpr int kStateQueries = 100;
constexpr DWORD kStateQueryMs = 500;

}  // namespace

// ---------------------------------------------------------------- opening a medium

HRESULT CZUVOEasyPlayer::OpenSource(const wchar_t* path)
{
    if (!path)
        return E_INVALIDARG;
    ReleaseAll();

    HRESULT hr = CreatePlayerMediaDetector(m_pDetector.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr) || !m_pDetector) {
        hr = FAILED(hr) ? hr : E_POINTER;
        Error(hr);
        return hr;
    }
    hr = m_pDetector->Analyze(path, 0);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    CLSID source = GUID_NULL;
    CLSID splitter = GUID_NULL;
    CLSID subSplitter = GUID_NULL;
    if (FAILED(hr = m_pDetector->GetSourceFilterClsid(&source)) || FAILED(hr = m_pDetector->GetSplitterClsid(&splitter)) ||
        FAILED(hr = m_pDetector->GetSubSplitterClsid(&subSplitter))) {
        Error(hr);
        return hr;
    }
    m_sPath = path;
    hr = BuildSourceGraph(source, splitter, subSplitter);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    // Windowless video draws into the clipping window, whose size is not known here: the size
    // test of the windowed preview record applies to windowed mode only.
    if (!m_VideoRenderer.IsWindowless())
        m_bNoVideo = !m_VideoRenderer.HasPreviewWindowSize();
    return S_OK;
}

HRESULT CZUVOEasyPlayer::BuildSourceGraph(const CLSID& source, const CLSID& splitter, const CLSID& subSplitter)
{
    if (source == GUID_NULL && splitter == GUID_NULL && subSplitter == GUID_NULL)
        return E_INVALIDARG;
    CFennorGraph* graph = GetGraph(0);
    if (!graph)
        return E_POINTER;

    HRESULT hr = S_OK;
    if (source != GUID_NULL) {
        if (FAILED(hr = graph->CreateAndAddFilter(m_pSource.ReleaseAndGetAddressOf(), source, nullptr)) ||
            FAILED(hr = LoadFile(m_pSource.Get(), m_sPath)) ||
            FAILED(hr = graph->CreateAndAddFilter(m_pSplitter.ReleaseAndGetAddressOf(), splitter, nullptr))) {
            Error(hr);
            return hr;
        }
        ComPtr<IPin> splitterInput;
        ComPtr<IPin> sourceOutput;
        if (FAILED(hr = GetInputPin(m_pSplitter.Get(), 0, splitterInput.GetAddressOf())) ||
            FAILED(hr = GetOutputPin(m_pSource.Get(), 0, sourceOutput.GetAddressOf())) ||
            FAILED(hr = ConnectPinsAnyMediaType(sourceOutput.GetAddressOf(), splitterInput.GetAddressOf(),
                                                *graph->GetFilterGraph2(), nullptr))) {
            Error(hr);
            return hr;
        }
    } else {
        if (FAILED(hr = graph->CreateAndAddFilter(m_pSplitter.ReleaseAndGetAddressOf(), splitter, nullptr)) ||
            FAILED(hr = LoadFile(m_pSplitter.Get(), m_sPath))) {
            Error(hr);
            return hr;
        }
    }

    if (subSplitter != GUID_NULL) {
        ComPtr<IBaseFilter> sub;
        ComPtr<IPin> subInput;
        if (FAILED(hr = graph->CreateAndAddFilter(sub.GetAddressOf(), subSplitter, nullptr)) ||
            FAILED(hr = GetInputPin(sub.Get(), 0, subInput.GetAddressOf()))) {
            Error(hr);
            return hr;
        }
        ComPtr<IPin> splitterOutput;
        std::vector<CTQMediaType> types;
        if (FAILED(GetOutputPin(m_pSplitter.Get(), 0, splitterOutput.GetAddressOf())) ||
            FAILED(EnumPinMediaTypes(&types, splitterOutput.GetAddressOf(), nullptr, nullptr, nullptr)) || types.empty() ||
            FAILED(ConnectPinsAnyMediaType(splitterOutput.GetAddressOf(), subInput.GetAddressOf(), *graph->GetFilterGraph2(),
                                           nullptr)))
            return E_INVALIDARG;
        m_pParentSplitter = m_pSplitter;
        m_pSplitter = sub;
    }
    return S_OK;
}

struct CZUVOEasyPlayer::StreamRoute {
    GUID majorTypes[2];  // the second is tried when no pin offers the first; GUID_NULL: none
    ComPtr<IBaseFilter> CZUVOEasyPlayer::*decoder;
    HRESULT (*connectRenderer)(CZUVOEasyPlayer& player, IPin** output);
    void (*releaseRenderer)(CZUVOEasyPlayer& player);
    bool (*rendererConnected)(CZUVOEasyPlayer& player);
    void (*setUpDecoder)(IBaseFilter* decoder, const GUID& clsid);  // null: none
    const char* lostText;  // logged when no pin of the kind is left
};

const CZUVOEasyPlayer::StreamRoute& CZUVOEasyPlayer::Route(bool video)
{
    static const StreamRoute kRoutes[2] = {
        {{kMediaTypeAudio, ZUVO_MEDIATYPE_AUDIO2},
         &CZUVOEasyPlayer::m_pAudioDecoder,
         [](CZUVOEasyPlayer& p, IPin** output) { return p.m_AudioRenderer.Connect(output); },
         [](CZUVOEasyPlayer& p) { p.m_AudioRenderer.ReleaseRenderer(true); },
         [](CZUVOEasyPlayer& p) { return p.m_AudioRenderer.IsConnected(); },
         [](IBaseFilter* decoder, const GUID& clsid) {
             if (clsid == ZUVOFilterAliasId(ZUVOFilterAlias::AacAudioDecoder)) {
                 ComPtr<IFennorAACDecoderSetup> setup;
                 if (SUCCEEDED(decoder->QueryInterface(IID_IFennorAACDecoderSetup,
                                                       reinterpret_cast<void**>(setup.GetAddressOf()))))
                     setup->Setup(1);
             } else if (clsid == ZUVOFilterAliasId(ZUVOFilterAlias::Ac3AudioDecoder)) {
                 TuneAudioDecoder(decoder, 1);
             }
         },
         "Audio stream can't be played, remove audio renderer..."},
        {{kMediaTypeVideo, GUID_NULL},
         &CZUVOEasyPlayer::m_pVideoDecoder,
         [](CZUVOEasyPlayer& p, IPin** output) { return p.m_VideoRenderer.ConnectInput(output); },
         [](CZUVOEasyPlayer& p) {
             p.m_VideoRenderer.ReleaseRenderer(true);
             p.m_bRendererOwed = false;
         },
         [](CZUVOEasyPlayer& p) { return p.m_VideoRenderer.IsConnected(); },
         nullptr,
         "Video stream can't be played, remove video renderer..."},
    };
    return kRoutes[video ? 1 : 0];
}

HRESULT CZUVOEasyPlayer::ConnectAudioStream()
{
    return ConnectStream(Route(false));
}

HRESULT CZUVOEasyPlayer::ConnectVideoStream()
{
    RemoveFromGraph(m_pVideoDecoder);
    if (m_bNoVideo)
        return S_FALSE;
    return ConnectStream(Route(true));
}

HRESULT CZUVOEasyPlayer::ConnectStream(const StreamRoute& route)
{
    ComPtr<IBaseFilter>& decoder = this->*route.decoder;
    RemoveFromGraph(decoder);
    CFennorGraph* graph = GetGraph(0);
    for (int index = 0;; ++index) {
        RemoveFromGraph(decoder);
        ComPtr<IPin> pin;
        HRESULT found = E_FAIL;
        for (const GUID& majorType : route.majorTypes) {
            if (majorType != GUID_NULL && FAILED(found))
                found = GetPinByMediaType(m_pSplitter.Get(), PINDIR_OUTPUT, index, pin.ReleaseAndGetAddressOf(),
                                          majorType, nullptr);
        }
        if (FAILED(found)) {
            route.releaseRenderer(*this);
            LogInfo(route.lostText);
            return S_FALSE;
        }
        GUID clsid = GUID_NULL;
        bool notNeeded = true;
        if (FAILED(m_DecodersManager.GetDecoder(decoder.ReleaseAndGetAddressOf(), &clsid, &notNeeded,
                                                graph->GetFilterGraph2(), pin.GetAddressOf())))
            continue;
        if (notNeeded) {
            decoder.Reset();
            if (SUCCEEDED(route.connectRenderer(*this, pin.GetAddressOf())))
                break;
            continue;
        }
        if (decoder && SUCCEEDED(InsertDecoder(route, pin.GetAddressOf(), clsid, true)))
            break;
    }
    return route.rendererConnected(*this) ? S_OK : E_FAIL;
}

HRESULT CZUVOEasyPlayer::InsertDecoder(const StreamRoute& route, IPin** pin, const GUID& clsid, bool setUp)
{
    CFennorGraph* graph = GetGraph(0);
    ComPtr<IBaseFilter>& decoder = this->*route.decoder;
    ComPtr<IPin> decoderInput;
    ComPtr<IPin> decoderOutput;
    HRESULT hr = S_OK;
    if (FAILED(hr = graph->AddFilter(decoder.GetAddressOf(), nullptr)) ||
        FAILED(hr = GetInputPin(decoder.Get(), 0, decoderInput.GetAddressOf())) ||
        FAILED(hr = ConnectPinsAnyMediaType(pin, decoderInput.GetAddressOf(), *graph->GetFilterGraph2(), nullptr)))
        return hr;
    if (setUp && route.setUpDecoder)
        route.setUpDecoder(decoder.Get(), clsid);
    if (FAILED(hr = GetOutputPin(decoder.Get(), 0, decoderOutput.GetAddressOf())) ||
        FAILED(hr = route.connectRenderer(*this, decoderOutput.GetAddressOf())))
        return hr;
    return S_OK;
}

HRESULT CZUVOEasyPlayer::ConnectStreams()
{
    HRESULT hr = ConnectAudioStream();
    if (m_bNoVideo && FAILED(hr)) {
        Error(hr);
        return hr;
    }
    if (!m_bNoVideo)
        ConnectVideoStream();
    if (!m_VideoRenderer.IsConnected() && !m_AudioRenderer.IsConnected())
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CZUVOEasyPlayer::OpenFile(const wchar_t* path)
{
    CAutoLock lock(m_csEngine);
    CAutoLock building(ZUVOGraphBuildingLock());
    HRESULT hr = OpenSource(path);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    if (m_pDetector->IsAudioCD() == S_OK) {
        std::wstring name;
        if (SUCCEEDED(GetFileNameFromPath(name, m_sPath, false, kCaseLower))) {
            const size_t at = name.find_last_of(L"track");
            if (at != std::wstring::npos) {
                int track = LeadingNumber(name.c_str() + at + 1);
                if (track > 0)
                    --track;
                hr = SelectAudioCDTrack(track);
                if (FAILED(hr)) {
                    Error(hr);
                    return hr;
                }
            }
        }
    }
    return ConnectStreams();
}

HRESULT CZUVOEasyPlayer::Close()
{
    // The player closes only a stopped engine; the lock still keeps a late poll of its worker
    // away from members that are being released.
    CAutoLock lock(m_csEngine);
    ReleaseAll();
    return S_OK;
}

const GUID* CZUVOEasyPlayer::GetEngineType()
{
    return &GUID_ZUVOEasyPlayerEngine;
}

// ---------------------------------------------------------------- audio CD and DVD

HRESULT CZUVOEasyPlayer::SelectAudioCDTrack(long track)
{
    if (!m_pSource)
        return E_INVALIDARG;
    ComPtr<IFennorDiscSource> disc;
    ComPtr<IFennorDiscOpen> open;
    HRESULT hr = m_pSource->QueryInterface(IID_IFennorDiscSource, reinterpret_cast<void**>(disc.GetAddressOf()));
    if (SUCCEEDED(hr))
        hr = m_pSource->QueryInterface(IID_IFennorDiscOpen, reinterpret_cast<void**>(open.GetAddressOf()));
    if (FAILED(hr)) {
        Error(hr, "Unsupported AudioCD file source filter...");
        return hr;
    }
    long count = 0;
    if (FAILED(hr = disc->GetTitleCount(&count))) {
        Error(hr);
        return hr;
    }
    if (count < 1) {
        Error(E_INVALIDARG);
        return E_INVALIDARG;
    }
    long chapters = 0;
    if (FAILED(hr = disc->GetChapterCount(0, &chapters))) {
        Error(hr);
        return hr;
    }
    // The tracks are the chapters of title 0: a track beyond them names nothing on the disc.
    if (track > -1 && track >= chapters) {
        Error(E_INVALIDARG, "Unsupported AudioCD track[%d] of [%d]", track, chapters);
        return E_INVALIDARG;
    }
    if (FAILED(hr = open->SelectTitle(0)) || (track > -1 && FAILED(hr = open->SelectChapter(0, track))) ||
        FAILED(hr = open->ApplySelection())) {
        Error(hr);
        return hr;
    }
    ComPtr<IPin> output;
    if (FAILED(hr = GetOutputPin(m_pSource.Get(), 0, output.GetAddressOf()))) {
        Error(hr);
        return hr;
    }
    ComPtr<IPin> peer;
    if (output->ConnectedTo(peer.GetAddressOf()) == S_OK && peer) {
        IFilterGraph2* graph = FilterGraph();
        if (!graph || FAILED(hr = graph->Reconnect(output.Get()))) {
            hr = graph ? hr : E_POINTER;
            Error(hr);
            return hr;
        }
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::OpenAudioCD(const wchar_t* path, long track)
{
    CAutoLock lock(m_csEngine);
    CAutoLock building(ZUVOGraphBuildingLock());
    HRESULT hr = OpenSource(path);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    if (!m_pSplitter) {
        Error(E_POINTER);
        return E_POINTER;
    }
    if (FAILED(hr = SelectAudioCDTrack(track))) {
        Error(hr);
        return hr;
    }
    return ConnectStreams();
}

HRESULT CZUVOEasyPlayer::OpenDVD(const wchar_t* path, long title)
{
    CAutoLock lock(m_csEngine);
    CAutoLock building(ZUVOGraphBuildingLock());
    HRESULT hr = OpenSource(path);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    if (!m_pSplitter) {
        Error(E_POINTER);
        return E_POINTER;
    }
    ComPtr<IFennorDiscSource> disc;
    ComPtr<IFennorDiscOpen> open;
    hr = m_pSplitter->QueryInterface(IID_IFennorDiscSource, reinterpret_cast<void**>(disc.GetAddressOf()));
    if (SUCCEEDED(hr))
        hr = m_pSplitter->QueryInterface(IID_IFennorDiscOpen, reinterpret_cast<void**>(open.GetAddressOf()));
    if (FAILED(hr)) {
        Error(hr, "Unsupported DVD source filter...");
        return hr;
    }
    long count = 0;
    if (FAILED(hr = disc->GetTitleCount(&count))) {
        Error(hr);
        return hr;
    }
    // Titles are counted from 0: a negative title names none either.
    if (title < 0 || title >= count) {
        Error(E_INVALIDARG);
        return E_INVALIDARG;
    }
    long chapters = 0;
    if (FAILED(hr = disc->GetChapterCount(title, &chapters)) || FAILED(hr = open->SelectTitle(title)) ||
        FAILED(hr = open->ApplySelection())) {
        Error(hr);
        return hr;
    }
    return ConnectStreams();
}

// ---------------------------------------------------------------- transport

HRESULT CZUVOEasyPlayer::Run()
{
    CAutoLock lock(m_csEngine);
    ComPtr<IMediaControl> control = MediaControl();
    if (!control)
        return E_POINTER;
    OAFilterState state = State_Stopped;
    HRESULT hr = control->GetState(0, &state);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    if (state != State_Running && FAILED(hr = control->Run())) {
        Error(hr);
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::Stop()
{
    CAutoLock lock(m_csEngine);
    ComPtr<IMediaControl> control = MediaControl();
    if (!control)
        return E_POINTER;
    HRESULT hr = control->Stop();
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::StopWhenReady()
{
    CAutoLock lock(m_csEngine);
    ComPtr<IMediaControl> control = MediaControl();
    if (!control)
        return E_POINTER;
    auto fallback = [&]() {
        HRESULT stop = control->Stop();
        if (FAILED(stop))
            Error(stop);
        return stop;
    };
    // Without a picture there is no frame to cue: the graph ends stopped either way.
    if (!m_VideoRenderer.IsConnected())
        return fallback();
    HRESULT hr = control->StopWhenReady();
    if (FAILED(hr)) {
        LogInfo("CZUVOEasyPlayer::StopWhenReady() Error on calling pMediaControl->StopWhenReady() hr[0x%08x]", hr);
        return fallback();
    }
    if (hr == S_OK)
        return S_OK;
    // The graph stops by itself once it is cued; it is asked every millisecond for ten seconds at
    // most, so that the caller waits no longer than the cueing takes. The ten seconds are counted
    // on the clock: a pause of a millisecond lasts up to a timer tick on Windows.
    OAFilterState state = State_Paused;
    for (const CZUVODSBCDeadline deadline(kStopWhenReadyMs); state != State_Stopped && !deadline.Passed();) {
        ZUVODSBCPollPause(1);
        hr = control->GetState(0, &state);
        if (FAILED(hr)) {
            LogInfo("CZUVOEasyPlayer::StopWhenReady() Error on calling pMediaControl->GetState() hr[0x%08x]", hr);
            return fallback();
        }
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::Pause()
{
    CAutoLock lock(m_csEngine);
    ComPtr<IMediaControl> control = MediaControl();
    if (!control)
        return E_POINTER;
    HRESULT hr = control->Pause();
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    OAFilterState state = State_Stopped;
    hr = control->GetState(5, &state);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CZUVOEasyPlayer::GetState(long* state)
{
    CAutoLock lock(m_csEngine);
    if (!state)
        return E_POINTER;
    ComPtr<IMediaControl> control = MediaControl();
    if (!control)
        return E_POINTER;
    // A graph in transition is asked again, up to 100 times and for half a second at most (each
    // query's 5 ms last up to a timer tick on Windows); a settled answer is the state, and asking
    // a settled graph again would only repeat it.
    OAFilterState current = State_Stopped;
    HRESULT hr = S_OK;
    const CZUVODSBCDeadline deadline(kStateQueryMs);
    for (int query = 0; query < kStateQueries; ++query) {
        hr = control->GetState(5, &current);
        if (FAILED(hr)) {
            Error(hr);
            return hr;
        }
        if (hr != VFW_S_STATE_INTERMEDIATE || deadline.Passed())
            break;
        Sleep(0);
    }
    switch (current) {
    case State_Stopped: *state = ZUVO_ENGINE_STOPPED; break;
    case State_Paused: *state = ZUVO_ENGINE_PAUSED; break;
    case State_Running: *state = ZUVO_ENGINE_RUNNING; break;
    default: *state = ZUVO_ENGINE_OTHER; break;
    }
    return hr;
}

HRESULT CZUVOEasyPlayer::SetPosition(LONGLONG position)
{
    CAutoLock lock(m_csEngine);
    ComPtr<IMediaControl> control = MediaControl();
    ComPtr<IMediaSeeking> seeking = MediaSeeking();
    if (!control || !seeking)
        return E_POINTER;
    // The position is set with the graph stopped, and the graph's state is restored afterwards.
    // A seek that flushes a paused or running graph can leave a demultiplexer's stream thread
    // waiting for data its parser holds back (Wine's GStreamer parsers do), and the next Stop
    // then never returns; a stopped graph only takes the new position.
    OAFilterState state = State_Stopped;
    HRESULT hr = control->GetState(0, &state);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    if (state != State_Stopped && FAILED(hr = control->Stop())) {
        Error(hr);
        return hr;
    }
    LONGLONG current = position;
    LONGLONG stop = 0;
    hr = seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
    if (FAILED(hr))
        Error(hr);
    HRESULT restored = S_OK;
    if (state == State_Paused)
        restored = control->Pause();
    else if (state == State_Running)
        restored = control->Run();
    if (FAILED(restored)) {
        Error(restored);
        if (SUCCEEDED(hr))
            hr = restored;
    }
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CZUVOEasyPlayer::GetPosition(LONGLONG* position)
{
    CAutoLock lock(m_csEngine);
    if (!position)
        return E_POINTER;
    *position = 0;
    ComPtr<IMediaSeeking> seeking = MediaSeeking();
    if (!MediaControl() || !seeking)
        return E_POINTER;
    HRESULT hr = seeking->GetCurrentPosition(position);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::GetDuration(LONGLONG* duration)
{
    CAutoLock lock(m_csEngine);
    if (!duration || !m_pDetector)
        return E_POINTER;
    *duration = 0;
    HRESULT hr = S_OK;
    if (m_pDetector->IsAudioCD() == S_OK) {
        ComPtr<IFennorDiscSource> disc;
        ComPtr<IFennorDiscOpen> open;
        hr = m_pSource ? m_pSource->QueryInterface(IID_IFennorDiscSource, reinterpret_cast<void**>(disc.GetAddressOf()))
                       : E_NOINTERFACE;
        if (SUCCEEDED(hr))
            hr = m_pSource->QueryInterface(IID_IFennorDiscOpen, reinterpret_cast<void**>(open.GetAddressOf()));
        if (FAILED(hr)) {
            Error(hr, "Unsupported AudioCD file source filter...");
            return hr;
        }
        long title = 0;
        long chapter = 0;
        if (FAILED(hr = open->GetSelection(&title, &chapter))) {
            Error(hr, "Unsupported AudioCD file source filter...");
            return hr;
        }
        if (FAILED(hr = disc->GetChapterLength(0, chapter, 0, duration))) {
            Error(hr);
            return hr;
        }
        return S_OK;
    }
    ComPtr<IMediaSeeking> seeking = MediaSeeking();
    if (!MediaControl() || !seeking)
        return E_POINTER;
    if (FAILED(hr = seeking->GetDuration(duration))) {
        Error(hr);
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::SetPlaySpeed(double rate)
{
    CAutoLock lock(m_csEngine);
    if (!(rate >= kLowestPlaySpeed)) {
        Error(E_INVALIDARG, "CZUVOEasyPlayer::SetPlaySpeed() False playback speed[%f] ", rate);
        return E_INVALIDARG;
    }
    ComPtr<IMediaControl> control = MediaControl();
    ComPtr<IMediaSeeking> seeking = MediaSeeking();
    if (!control || !seeking)
        return E_POINTER;
    OAFilterState state = State_Stopped;
    HRESULT hr = control->GetState(0, &state);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    if (m_AudioRenderer.IsConnected() && FAILED(hr = m_AudioRenderer.SetRatio(rate))) {
        Error(hr);
        return hr;
    }
    hr = seeking->SetRate(rate);
    if (SUCCEEDED(hr)) {
        // A graph that answers S_OK but keeps its old rate (Wine's graph manager does) has
        // declined the rate as much as one that refuses it.
        double taken = rate;
        if (FAILED(seeking->GetRate(&taken)) || std::fabs(taken - rate) <= kRateTolerance * rate)
            return S_OK;
        hr = VFW_E_UNSUPPORTED_STREAM;
    }
    LogInfo("CZUVOEasyPlayer::SetPlaySpeed() Graph manager can not(hr[0x%08x]) set play back speed of[%f], probably "
            "unsupported by a source filter....",
            hr, rate);
    if (FAILED(hr = seeking->SetRate(1.0))) {
        Error(hr);
        return hr;
    }
    if (m_AudioRenderer.IsConnected() && FAILED(hr = m_AudioRenderer.SetRatio(rate))) {
        Error(hr);
        return hr;
    }
    return S_FALSE;
}

HRESULT CZUVOEasyPlayer::GetPlaySpeed(double* rate)
{
    CAutoLock lock(m_csEngine);
    if (!rate)
        return E_POINTER;
    ComPtr<IMediaSeeking> seeking = MediaSeeking();
    HRESULT hr = seeking ? seeking->GetRate(rate) : E_POINTER;
    if (FAILED(hr)) {
        LogInfo("CZUVOEasyPlayer::GetPlaySpeed() Graph manager can not(hr[0x%08x]) get play back speed of[%f], probably "
                "unsupported by a source filter....",
                hr, *rate);
        // A rate that could not be read is not reported as one.
        return hr;
    }
    LogInfo("CZUVOEasyPlayer::GetPlaySpeed() Current play back speed is[%f].", *rate);
    return S_OK;
}

// ---------------------------------------------------------------- window, volume and image

HRESULT CZUVOEasyPlayer::ReservedSlot14(long)
{
    return E_NOTIMPL;
}

HRESULT CZUVOEasyPlayer::SetPreviewOptions(HWND owner, long style, long x, long y, long width, long height)
{
    CAutoLock lock(m_csEngine);
    // Without a renderer the window is only stored: a renderer made now would wait unconnected,
    // before a medium is opened (opening releases it again) or beside a sound. A video stream
    // makes it when it connects, the operations that answer from it make it first (MakeOwedRenderer).
    HRESULT hr = m_VideoRenderer.StorePreviewOptions(owner, style, x, y, width, height);
    m_bRendererOwed = SUCCEEDED(hr) && !m_VideoRenderer.GetRendererFilter() && !m_VideoRenderer.IsWindowless();
    if (FAILED(hr))
        return PreviewOptionsError(hr, owner, style, x, y, width, height);
    return S_OK;
}

HRESULT CZUVOEasyPlayer::PreviewOptionsError(HRESULT hr, HWND owner, long style, long x, long y, long width,
                                             long height)
{
    Error(hr, "CZUVOEasyPlayer::SetPreviewOptions() hOwnerHandle[0x%08x] dwStyle[%d], tWinPosition[x=%d:y=%d], "
              "szWinSize[x=%d:y=%d]",
          static_cast<unsigned>(reinterpret_cast<UINT_PTR>(owner)), style, x, y, width, height);
    return hr;
}

HRESULT CZUVOEasyPlayer::CorrectAspectRatio(const long size[2])
{
    CAutoLock lock(m_csEngine);
    HRESULT hr = m_VideoRenderer.CorrectAspectRatio(m_pVideoDecoder.GetAddressOf(), size);
    if (FAILED(hr)) {
        Error(hr, "CZUVOEasyPlayer::CorrectAspectRatio()");
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::MakeOwedRenderer()
{
    if (!m_bRendererOwed)
        return S_OK;
    m_bRendererOwed = false;
    if (m_VideoRenderer.GetRendererFilter() || m_VideoRenderer.IsWindowless())
        return S_OK;
    // The state the graph is in before the renderer joins it (the graph reports none while one of
    // its filters is in another).
    ComPtr<IMediaControl> control = MediaControl();
    OAFilterState state = State_Stopped;
    if (control && FAILED(control->GetState(0, &state)))
        state = State_Stopped;
    const ZUVOVideoPreviewSettings settings = m_VideoRenderer.GetPreviewSettings();
    HRESULT hr = m_VideoRenderer.SetPreviewOptions(settings.hOwner, settings.dwStyle, settings.lLeft, settings.lTop,
                                                   settings.lWidth, settings.lHeight);
    if (FAILED(hr))
        return PreviewOptionsError(hr, settings.hOwner, settings.dwStyle, settings.lLeft, settings.lTop,
                                   settings.lWidth, settings.lHeight);
    // A filter that joins a paused graph is paused with it; a running graph pauses and runs
    // again, so that it counts the new renderer among those whose end of stream it waits for.
    IBaseFilter* renderer = m_VideoRenderer.GetRendererFilter();
    if (!control || !renderer || state == State_Stopped)
        return hr;
    hr = state == State_Running ? control->Pause() : renderer->Pause();
    if (SUCCEEDED(hr) && state == State_Running)
        hr = control->Run();
    if (FAILED(hr))
        Error(hr);
    return hr;
}

HRESULT CZUVOEasyPlayer::SetFullScreen(BOOL fullScreen, HWND drain)
{
    CAutoLock lock(m_csEngine);
    HRESULT hr = MakeOwedRenderer();
    if (SUCCEEDED(hr))
        hr = m_VideoRenderer.SetFullScreen(fullScreen, drain);
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::IsFullScreen(BOOL* fullScreen)
{
    CAutoLock lock(m_csEngine);
    HRESULT hr = fullScreen ? m_VideoRenderer.GetFullScreen(fullScreen) : E_POINTER;
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::GetVolume(long* volume)
{
    CAutoLock lock(m_csEngine);
    return m_AudioRenderer.GetVolume(volume);
}

HRESULT CZUVOEasyPlayer::SetVolume(long volume)
{
    CAutoLock lock(m_csEngine);
    return m_AudioRenderer.SetVolume(volume);
}

HRESULT CZUVOEasyPlayer::GetBalance(long* balance)
{
    CAutoLock lock(m_csEngine);
    return m_AudioRenderer.GetBalance(balance);
}

HRESULT CZUVOEasyPlayer::SetBalance(long balance)
{
    CAutoLock lock(m_csEngine);
    return m_AudioRenderer.SetBalance(balance);
}

HRESULT CZUVOEasyPlayer::GetBasicVideo(IBasicVideo2** basicVideo)
{
    CAutoLock lock(m_csEngine);
    if (!basicVideo)
        return E_POINTER;
    ReleaseOut(basicVideo);
    CFennorGraph* graph = GetGraph(0);
    IBasicVideo2* held = graph ? *graph->GetBasicVideo2() : nullptr;
    if (!held)
        return E_POINTER;
    held->AddRef();
    *basicVideo = held;
    return S_OK;
}

HRESULT CZUVOEasyPlayer::GetCurrentImageInfo(long* size, long* width, long* height, long* aspectX, long* aspectY,
                                             long* bitsPerPixel)
{
    CAutoLock lock(m_csEngine);
    if (!size || !width || !height || !aspectX || !aspectY)
        return E_POINTER;
    ComPtr<IBasicVideo> video;
    HRESULT hr = ImageSource(video);
    if (SUCCEEDED(hr))
        hr = ZUVOCurrentImageInfo(video.Get(), m_VideoRenderer.GetRendererFilter(), size, width, height, aspectX,
                                  aspectY, bitsPerPixel);
    // A picture of under four pixels has no depth to tell: that failure is no error of the graph's.
    if (FAILED(hr) && !(bitsPerPixel && hr == E_FAIL && *size > 0))
        Error(hr);
    return hr;
}

HRESULT CZUVOEasyPlayer::ImageSource(ComPtr<IBasicVideo>& video)
{
    // Without a connected video stream there is no picture; a renderer that waits unconnected
    // in the graph has no format to describe one (and Wine's reads it all the same).
    if (!m_VideoRenderer.IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The renderer's own IBasicVideo where it has one. The graph hands the same calls on to it,
    // but a graph manager may fail to (Wine's keeps the interfaces it forwards to in a cache of
    // three and answers E_OUTOFMEMORY for a fourth kind).
    if (IBaseFilter* renderer = m_VideoRenderer.GetRendererFilter()) {
        if (SUCCEEDED(renderer->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(video.ReleaseAndGetAddressOf()))))
            return S_OK;
    }
    ComPtr<IBasicVideo2> graphVideo;
    HRESULT hr = GetBasicVideo(graphVideo.GetAddressOf());
    if (FAILED(hr))
        return hr;
    video = graphVideo;
    return S_OK;
}


HRESULT CZUVOEasyPlayer::GetCurrentImage(BYTE* buffer, long, long height, long stride)
{
    CAutoLock lock(m_csEngine);
    if (!buffer)
        return E_POINTER;
    // A negative pitch would walk the copy backwards out of the caller's buffer.
    if (stride < 0)
        return E_INVALIDARG;
    ComPtr<IBasicVideo> video;
    HRESULT hr = ImageSource(video);
    if (FAILED(hr))
        return hr;
    return ZUVOCopyCurrentImage(video.Get(), m_VideoRenderer.GetRendererFilter(), buffer, height, stride);
}

HRESULT CZUVOEasyPlayer::SetVideoClippingWindow(HWND window)
{
    CAutoLock lock(m_csEngine);
    HRESULT hr = MakeOwedRenderer();
    if (SUCCEEDED(hr))
        hr = m_VideoRenderer.SetClippingWindow(window);
    if (FAILED(hr))
        Error(hr);
    return hr;
}

HRESULT CZUVOEasyPlayer::SetVideoPosition(const RECT* source, const RECT* destination)
{
    CAutoLock lock(m_csEngine);
    HRESULT hr = MakeOwedRenderer();
    if (SUCCEEDED(hr))
        hr = m_VideoRenderer.SetVideoPosition(source, destination);
    if (FAILED(hr))
        Error(hr);
    return hr;
}

HRESULT CZUVOEasyPlayer::RepaintVideo(HWND window, HDC dc)
{
    CAutoLock lock(m_csEngine);
    HRESULT hr = MakeOwedRenderer();
    if (SUCCEEDED(hr))
        hr = m_VideoRenderer.RepaintVideo(window, dc);
    if (FAILED(hr))
        Error(hr);
    return hr;
}

HRESULT CZUVOEasyPlayer::DisplayModeChanged()
{
    CAutoLock lock(m_csEngine);
    HRESULT hr = MakeOwedRenderer();
    if (SUCCEEDED(hr))
        hr = m_VideoRenderer.DisplayModeChanged();
    if (FAILED(hr))
        Error(hr);
    return hr;
}

HRESULT CZUVOEasyPlayer::GetVideoWindowHandle(HWND* window)
{
    CAutoLock lock(m_csEngine);
    if (!window)
        return E_POINTER;
    *window = nullptr;
    return m_VideoRenderer.GetVideoWindow(window);
}

// ---------------------------------------------------------------- audio and subpicture streams

HRESULT CZUVOEasyPlayer::CountStreamPins(long* count, int kind)
{
    CAutoLock lock(m_csEngine);
    if (!count)
        return E_POINTER;
    if (!m_pSplitter)
        return E_ACCESSDENIED;
    int pins = 0;
    *count = 0;
    HRESULT hr = CountPinsOfKind(m_pSplitter.Get(), PINDIR_OUTPUT, &pins, kind);
    *count = pins;
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::GetAudioStreamCount(long* count)
{
    return CountStreamPins(count, ZUVO_PIN_KIND_AUDIO);
}

HRESULT CZUVOEasyPlayer::GetSubpictureStreamCount(long* count)
{
    return CountStreamPins(count, ZUVO_PIN_KIND_SUBPICTURE);
}

HRESULT CZUVOEasyPlayer::GetAudioStreamInfo(long index, long* id, long* language, long* type, long* channels,
                                            long* reserved)
{
    CAutoLock lock(m_csEngine);
    return GetStreamInfo(false, index, id, language, type, channels, reserved);
}

HRESULT CZUVOEasyPlayer::GetSubpictureStreamInfo(long index, long* id, long* language, long* type, long* attributes,
                                                 long* reserved)
{
    CAutoLock lock(m_csEngine);
    return GetStreamInfo(true, index, id, language, type, attributes, reserved);
}

HRESULT CZUVOEasyPlayer::GetStreamInfo(bool subpicture, long index, long* id, long* language, long* type,
                                       long* detail, long* reserved)
{
    if (!id || !language || !type || !detail || !reserved)
        return E_POINTER;
    *id = *language = *type = *detail = *reserved = 0;
    if (!m_pSplitter)
        return E_ACCESSDENIED;
    if (index < 0 || index >= kMaxStreamPins)
        return E_INVALIDARG;
    ComPtr<IPin> pin;
    if (FAILED(StreamPin(m_pSplitter.Get(), subpicture, index, pin.GetAddressOf())) || !pin)
        return E_INVALIDARG;

    // The identifier the select operations take: the pin's own stream ID where it reports one,
    // else the index form.
    *id = kStreamIndexBase + index;
    ComPtr<IFennorStreamSelect> select;
    if (SUCCEEDED(pin->QueryInterface(IID_IFennorStreamSelect, reinterpret_cast<void**>(select.GetAddressOf())))) {
        if (subpicture) {
            FennorSubpictureStreamRecord record = {};
            if (SUCCEEDED(select->GetSubpictureStreamInfo(&record)) && record.dwStreamId < kStreamIndexBase)
                *id = static_cast<long>(record.dwStreamId);
        } else {
            FennorAudioStreamRecord record = {};
            if (SUCCEEDED(select->GetAudioStreamInfo(&record)) && record.dwStreamId < kStreamIndexBase)
                *id = static_cast<long>(record.dwStreamId);
        }
    }
    if (!subpicture) {
        AUDIOSTREAMINFO info = {};
        HRESULT hr = GetPinAudioStreamInfo(pin.Get(), &info);
        if (FAILED(hr))
            return hr;
        *type = info.wFormatTag;
        *detail = info.wChannels;
    }
    // The graph reports no language; the reserved value stays 0.
    return S_OK;
}

namespace {

// The texts and the stream count that differ between SelectAudioStream and SelectSubpictureStream.
struct StreamSelectRow {
    const char* badId;
    const char* noCount;
    const char* badState;  // null: the error line has no text
    long fewest;           // fewer streams than this leave nothing to choose
};

const StreamSelectRow kStreamSelectRows[2] = {
    {"CZUVOEasyPlayer::SelectAudioStream() False audio stream ID[%d]",
     "CZUVOEasyPlayer::SelectAudioStream() Can not obtain number of audio streams...",
     "CZUVOEasyPlayer::SelectAudioStream() Unsupported state of the graph[%d]", 2},
    {"CZUVOEasyPlayer::SelectSubpictureStream() False subpicture stream ID[%d]",
     "CZUVOEasyPlayer::SelectSubpictureStream() Can not obtain number of subpicture streams...", nullptr, 1},
};

}  // namespace

HRESULT CZUVOEasyPlayer::SelectAudioStream(long id)
{
    return SelectStream(id, false);
}

HRESULT CZUVOEasyPlayer::SelectSubpictureStream(long id)
{
    return SelectStream(id, true);
}

HRESULT CZUVOEasyPlayer::SelectStream(long id, bool subpicture)
{
    CAutoLock lock(m_csEngine);
    const StreamSelectRow& row = kStreamSelectRows[subpicture ? 1 : 0];
    if (id < 0) {
        Error(E_INVALIDARG, row.badId, id);
        return E_INVALIDARG;
    }
    long count = 0;
    HRESULT hr = subpicture ? GetSubpictureStreamCount(&count) : GetAudioStreamCount(&count);
    if (FAILED(hr)) {
        Error(hr, row.noCount);
        return hr;
    }
    if (count < row.fewest)
        return S_FALSE;
    long state = 0;
    if (FAILED(hr = GetState(&state))) {
        Error(hr);
        return hr;
    }
    if (state != ZUVO_ENGINE_STOPPED) {
        Error(E_INVALIDARG, row.badState, state);
        return E_INVALIDARG;
    }
    if (id >= kStreamIndexBase)
        hr = SelectStreamByIndex(id - kStreamIndexBase, subpicture);
    else
        hr = subpicture ? SelectSubpictureStreamById(id) : SelectAudioStreamById(id);
    if (FAILED(hr))
        Error(hr);
    return hr;
}

// The output pin at a position among the demultiplexer's audio or subpicture pins, reconnected
// as the stream to play.
HRESULT CZUVOEasyPlayer::SelectStreamByIndex(long index, bool subpicture)
{
    if (!m_pSplitter)
        return E_ACCESSDENIED;
    if (index < 0 || index >= kMaxStreamPins)
        return E_INVALIDARG;
    for (int n = 0; n < kMaxStreamPins; ++n) {
        ComPtr<IPin> pin;
        if (FAILED(StreamPin(m_pSplitter.Get(), subpicture, n, pin.GetAddressOf())))
            return E_INVALIDARG;
        if (n == index) {
            HRESULT hr = subpicture ? ReconnectSubpictureStream(pin.GetAddressOf())
                                    : ReconnectAudioStream(pin.GetAddressOf());
            if (FAILED(hr)) {
                Error(hr);
                return hr;
            }
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT CZUVOEasyPlayer::SelectAudioStreamByIndex(long index)
{
    return SelectStreamByIndex(index, false);
}

HRESULT CZUVOEasyPlayer::SelectSubpictureStreamByIndex(long index)
{
    return SelectStreamByIndex(index, true);
}

HRESULT CZUVOEasyPlayer::SelectAudioStreamById(long id)
{
    return SelectStreamById(id, false);
}

HRESULT CZUVOEasyPlayer::SelectSubpictureStreamById(long id)
{
    return SelectStreamById(id, true);
}

HRESULT CZUVOEasyPlayer::SelectStreamById(long id, bool subpicture)
{
    if (!m_pSplitter)
        return E_ACCESSDENIED;
    for (int n = 0; n < kMaxStreamPins; ++n) {
        ComPtr<IPin> pin;
        if (FAILED(StreamPin(m_pSplitter.Get(), subpicture, n, pin.GetAddressOf())))
            break;
        ComPtr<IFennorStreamSelect> select;
        if (FAILED(pin->QueryInterface(IID_IFennorStreamSelect, reinterpret_cast<void**>(select.GetAddressOf()))))
            return SelectStreamByIndex(id, subpicture);
        DWORD streamId = 0;
        if (subpicture) {
            FennorSubpictureStreamRecord record = {};
            if (FAILED(select->GetSubpictureStreamInfo(&record)))
                continue;
            streamId = record.dwStreamId;
        } else {
            FennorAudioStreamRecord record = {};
            if (FAILED(select->GetAudioStreamInfo(&record)))
                continue;
            streamId = record.dwStreamId;
        }
        if (static_cast<long>(streamId) == id)
            return subpicture ? ReconnectSubpictureStream(pin.GetAddressOf()) : ReconnectAudioStream(pin.GetAddressOf());
    }
    return E_INVALIDARG;
}

namespace {

// The stream pin of the kind that is connected now, with its peer.
void FindConnectedStreamPin(IBaseFilter* splitter, bool subpicture, ComPtr<IPin>& oldPin, ComPtr<IPin>& oldPeer)
{
    for (int n = 0; n < kMaxStreamPins; ++n) {
        ComPtr<IPin> pin;
        if (FAILED(StreamPin(splitter, subpicture, n, pin.GetAddressOf())))
            return;
        ComPtr<IPin> peer;
        if (SUCCEEDED(pin->ConnectedTo(peer.GetAddressOf())) && peer) {
            oldPin = pin;
            oldPeer = peer;
            return;
        }
    }
}

void BreakPath(IFilterGraph2* graph, IPin* oldPin, IPin* oldPeer)
{
    for (IPin* pin : {oldPin, oldPeer}) {
        if (!pin)
            continue;
        if (graph)
            graph->Disconnect(pin);
        pin->Disconnect();
    }
}

}  // namespace

HRESULT CZUVOEasyPlayer::ReconnectAudioStream(IPin** pin)
{
    if (!pin || !*pin)
        return E_POINTER;
    CFennorGraph* graph = GetGraph(0);
    if (!graph)
        return E_POINTER;
    ComPtr<IPin> oldPin;
    ComPtr<IPin> oldPeer;
    FindConnectedStreamPin(m_pSplitter.Get(), false, oldPin, oldPeer);
    if (SameObject(oldPin.Get(), *pin))
        return S_OK;

    ComPtr<IBaseFilter> decoder;
    GUID clsid = GUID_NULL;
    bool notNeeded = true;
    HRESULT hr = m_DecodersManager.GetDecoder(decoder.GetAddressOf(), &clsid, &notNeeded, graph->GetFilterGraph2(), pin);
    if (FAILED(hr)) {
        Error(hr, "CZUVOEasyPlayer::ReconnectAudioStream() Decoder is not found.");
        return hr;
    }
    BreakPath(*graph->GetFilterGraph2(), oldPin.Get(), oldPeer.Get());
    if (m_pAudioDecoder) {
        hr = graph->RemoveFilter(m_pAudioDecoder.GetAddressOf());
        m_pAudioDecoder.Reset();
        if (FAILED(hr)) {
            Error(hr);
            return hr;
        }
    }
    if (notNeeded) {
        if (FAILED(hr = m_AudioRenderer.Connect(pin))) {
            Error(hr);
            return hr;
        }
        return S_OK;
    }
    if (!decoder) {
        Error(E_POINTER);
        return E_POINTER;
    }
    m_pAudioDecoder = decoder;
    // The decoder set-up of an opened medium is not repeated on a stream change.
    if (FAILED(hr = InsertDecoder(Route(false), pin, clsid, false))) {
        Error(hr);
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOEasyPlayer::ReconnectSubpictureStream(IPin** pin)
{
    if (!pin || !*pin)
        return E_POINTER;
    if (!m_pVideoDecoder)
        return E_ACCESSDENIED;
    IFilterGraph2* graph = FilterGraph();
    if (!graph)
        return E_POINTER;
    ComPtr<IPin> oldPin;
    ComPtr<IPin> oldPeer;
    FindConnectedStreamPin(m_pSplitter.Get(), true, oldPin, oldPeer);
    if (SameObject(oldPin.Get(), *pin))
        return S_OK;
    ComPtr<IPin> subpictureInput;
    HRESULT hr = GetPin(m_pVideoDecoder.Get(), PINDIR_INPUT, 1, subpictureInput.GetAddressOf());
    if (FAILED(hr)) {
        Error(hr);
        return hr;
    }
    BreakPath(graph, oldPin.Get(), oldPeer.Get());
    if (FAILED(hr = ConnectPinsAnyMediaType(pin, subpictureInput.GetAddressOf(), graph, nullptr))) {
        Error(hr);
        return hr;
    }
    return S_OK;
}

// ---------------------------------------------------------------- creation for the player

ZUVOEnginePtr CreatePlaybackEngine(HRESULT* result)
{
    HRESULT local = S_OK;
    HRESULT& hr = result ? *result : local;
    CZUVOEasyPlayer* engine = new (std::nothrow) CZUVOEasyPlayer(&hr);
    if (!engine) {
        hr = E_OUTOFMEMORY;
        return ZUVOEnginePtr(nullptr, nullptr);
    }
    return ZUVOEnginePtr(engine, [](IZUVOEasyPlayerBase* base) { delete static_cast<CZUVOEasyPlayer*>(base); });
}
