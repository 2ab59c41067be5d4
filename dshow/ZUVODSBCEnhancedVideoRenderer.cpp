/*
 * Owns the one video renderer filter of a graph and shows decoded video through it, either in the
 * graph's video window or, in windowless mode, inside a clipping window that the caller supplies.
 * ConnectInput drives the path: Reinit creates the renderer and adds it to the graph, the decoder
 * output is joined to it directly or through one inserted converter, and ReSet applies the stored
 * placement. Placement lives in m_PreviewSettings, so it can be recorded before a renderer exists.
 * Its guidRenderer field must match m_pRenderer, because the windowless calls choose the VMR-7 or
 * VMR-9 interface by it.
 */
#include "dshow/ZUVODSBCEnhancedVideoRenderer.h"

#include <control.h>
#include <rpc.h>
#include <uuids.h>

#include <cstdlib>
#include <cstring>

#include "base/ScopedHandle.h"
#include "base/ZUVOFilterAliases.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCFilterHelpers.h"
#include "dshow/ZUVODSBCMediaType.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

// The Automation booleans of IVideoWindow.
const long kOaTrue = -1;
const long kOaFalse = 0;

const char* TypeTag()
{
    return ZUVODSBCLogTypeName<CZUVODSBCEnhancedVideoRenderer>();
}

// Queries an interface whose IID the headers give only as a constant.
template <class T>
HRESULT QueryFace(IUnknown* object, REFIID iid, ComPtr<T>& out)
{
    // Emptied before the null check, so a failed query never leaves an interface from an earlier
    // call in out.
    out.Reset();
    if (!object)
        return E_POINTER;
    return object->QueryInterface(iid, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

// The video subtypes a decoder output is connected with, in order of preference.
const GUID* const kPreferredSubtypes[] = {&MEDIASUBTYPE_YV12, &MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32,
                                          &MEDIASUBTYPE_RGB24};

// The first input pin of the filter is connected.
bool IsFirstInputConnected(IBaseFilter* filter)
{
    // Looks at pin 0 alone; a null filter or one without an input pin counts as not connected.
    ComPtr<IPin> input;
    if (!filter || FAILED(GetInputPin(filter, 0, input.GetAddressOf())))
        return false;
    ComPtr<IPin> peer;
    return input->ConnectedTo(peer.GetAddressOf()) == S_OK && peer;
}

// put_WindowStyleEx. Some video windows report the previous extended style of 0 as a failure
// although the new style is in place: what the window then carries decides. WS_EX_TOPMOST is
// not taken through the window's style word at all, so it is left out of that comparison.
HRESULT PutWindowStyleEx(IVideoWindow* window, LONG style)
{
    HRESULT hr = window->put_WindowStyleEx(style);
    long now = 0;
    // Example: style 0 is put, the call fails, and the window then reports WS_EX_TOPMOST alone.
    // With that bit set on both sides the values are equal, so the result is S_OK. If the style
    // cannot be read back, the original error stands.
    if (FAILED(hr) && SUCCEEDED(window->get_WindowStyleEx(&now)) &&
        (now | WS_EX_TOPMOST) == (style | WS_EX_TOPMOST))
        return S_OK;
    return hr;
}

// The renderer's preferred aspect ratio. A renderer that cannot tell one (the graph answers
// E_NOINTERFACE or E_NOTIMPL) shows square pixels: its native video size is the aspect then.
HRESULT PreferredAspectRatio(IBasicVideo2* basicVideo, LONG* arX, LONG* arY)
{
    // Other failures are passed on as they are; only these two codes mean that the renderer has no
    // ratio of its own to report.
    HRESULT hr = basicVideo->GetPreferredAspectRatio(arX, arY);
    if (hr == E_NOINTERFACE || hr == E_NOTIMPL)
        hr = basicVideo->GetVideoSize(arX, arY);
    return hr;
}

} // namespace

CZUVODSBCEnhancedVideoRenderer::CZUVODSBCEnhancedVideoRenderer(const wchar_t* name, CZUVODSBaseObject* parent,
                                                               HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false)
{
    // Brings the members to the same state as a full release: windowed mode, no drain, no clipping
    // window, default preview settings. The preference list and the monitor table are not part of
    // that reset, so they are filled in separately below.
    ReleaseRenderer(false);
    // Reinit tries these from front to back and keeps the first one that can be created, so the
    // order is the preference. ReleaseRenderer leaves the list alone, which lets a list from
    // SetRendererPreference outlive the renderer.
    m_vRendererClsids = {CLSID_ZUVOVideoMixingRenderer9, CLSID_ZUVOVideoMixingRenderer7,
                         CLSID_ZUVOEnhancedVideoRenderer, CLSID_ZUVOOldVideoRenderer};
    std::memset(m_MonitorInfo, 0, sizeof(m_MonitorInfo));
}

CZUVODSBCEnhancedVideoRenderer::~CZUVODSBCEnhancedVideoRenderer()
{
    ReleaseRenderer(false);
}

// Takes effect the next time Reinit has to create a renderer. One that is already held stays in
// use, even when its CLSID is not in the new list.
void CZUVODSBCEnhancedVideoRenderer::SetRendererPreference(std::vector<CLSID> renderers)
{
    CAutoLock lock(m_csRenderer);
    m_vRendererClsids = std::move(renderers);
}

// Decides by the recorded CLSID and does not ask the filter itself. Code that replaces or drops
// m_pRenderer therefore has to update guidRenderer too, or the wrong interface is queried later.
CZUVODSBCEnhancedVideoRenderer::MixingRenderer CZUVODSBCEnhancedVideoRenderer::CurrentMixingRenderer() const
{
    if (IsEqualCLSID(m_PreviewSettings.guidRenderer, CLSID_ZUVOVideoMixingRenderer7))
        return MixingRenderer::Vmr7;
    if (IsEqualCLSID(m_PreviewSettings.guidRenderer, CLSID_ZUVOVideoMixingRenderer9))
        return MixingRenderer::Vmr9;
    return MixingRenderer::None;
}

// Can be called repeatedly: it creates a renderer only when none is held, and otherwise just makes
// sure the held one is in the graph. m_csRenderer is often already held by the calling method, for
// example SetPreviewOptions, so the lock has to allow the same thread to enter again.
HRESULT CZUVODSBCEnhancedVideoRenderer::Reinit()
{
    CAutoLock lock(m_csRenderer);
    CFennorGraph* graph = GetGraph(0);
    if (!graph)
        return E_FAIL;

    if (!m_pRenderer) {
        HRESULT created = S_OK;
        for (const CLSID& clsid : m_vRendererClsids) {
            m_pRenderer.Reset();
            // Written before the attempt, so that when the loop breaks the field already names the
            // renderer that was created.
            m_PreviewSettings.guidRenderer = clsid;
            // Windowless mode passes over these two candidates. The skip leaves created untouched,
            // so it still holds the result of the last real attempt, or S_OK if there was none.
            if (m_bWindowless && (IsEqualCLSID(clsid, CLSID_ZUVOVideoMixingRenderer7) ||
                                  IsEqualCLSID(clsid, CLSID_ZUVOOldVideoRenderer)))
                continue;
            created = CoCreateFilter(m_pRenderer.ReleaseAndGetAddressOf(), &clsid);
            if (SUCCEEDED(created) && m_pRenderer)
                break;
            m_pRenderer.Reset();
        }
        // The loop has left the last candidate's CLSID in guidRenderer. It is cleared so that
        // CurrentMixingRenderer answers None while no renderer exists. The code returned is that
        // of the last creation tried, not of the first.
        if (!m_pRenderer) {
            m_PreviewSettings.guidRenderer = GUID_NULL;
            if (FAILED(created)) {
                LogError(created, TypeTag(), "Reinit()- Can't find Any Video Renderer filter");
                return created;
            }
            // Every candidate was passed over: nothing to add.
            return E_FAIL;
        }

        // The windowless set-up comes before AddFilter and before any pin is connected, because
        // the VMR accepts a change of rendering mode only while it is unconnected. A failure here
        // ends Reinit; the remaining candidates are not tried.
        if (m_bWindowless) {
            HRESULT hr = S_OK;
            if (IsEqualCLSID(m_PreviewSettings.guidRenderer, CLSID_ZUVOVideoMixingRenderer9)) {
                hr = SetupWindowlessVmr9();
            } else if (IsEqualCLSID(m_PreviewSettings.guidRenderer, CLSID_ZUVOEnhancedVideoRenderer)) {
                LogInfo("Add support of EnhancedVideoRenderer...");
                hr = E_NOTIMPL;
            }
            if (FAILED(hr)) {
                // A renderer that could not be set up for windowless drawing is not kept: the next
                // Reinit would otherwise put it into the graph unconfigured.
                m_pRenderer.Reset();
                m_hRendererClippingWindow = nullptr;
                m_PreviewSettings.guidRenderer = GUID_NULL;
                return hr;
            }
        } else {
            // The video window is shown by ReSet once a stream is connected, never on its own
            // when the graph pauses: an empty top-level window must not appear.
            ComPtr<IVideoWindow> own;
            if (SUCCEEDED(QueryFace(m_pRenderer.Get(), IID_IVideoWindow, own)))
                own->put_AutoShow(kOaFalse);
        }

        // If adding fails, the configured renderer is still held. The next Reinit then skips
        // creation and adds it through the membership check below.
        HRESULT hr = graph->AddFilter(m_pRenderer.GetAddressOf(), L"VideoRnd");
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
    }

    // Covers a renderer that was created earlier but is no longer in the graph. For one added just
    // above, the check finds it and nothing more happens.
    HRESULT inGraph = IsFilterInGraph(*graph->GetFilterGraph2(), m_pRenderer.Get());
    if (FAILED(inGraph)) {
        LogError(inGraph, TypeTag(), nullptr);
        return inGraph;
    }
    if (inGraph == ZUVO_FILTER_IN_NO_GRAPH) {
        HRESULT hr = graph->AddFilter(m_pRenderer.GetAddressOf(), L"VideoRnd");
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
    }
    // The result is ignored on purpose: a renderer without the VMR aspect interfaces makes this
    // fail, yet it can still show video.
    ConfigureVmrMixer();
    return S_OK;
}

// Puts a new VMR-9 into windowless mode and hands it m_hClippingWindow, which the caller must have
// set beforehand. Reinit drops the renderer when this fails.
HRESULT CZUVODSBCEnhancedVideoRenderer::SetupWindowlessVmr9()
{
    ComPtr<IVMRFilterConfig9> config;
    HRESULT hr = QueryFace(m_pRenderer.Get(), IID_IVMRFilterConfig9, config);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    // Must come before the query for IVMRWindowlessControl9, since the VMR-9 exposes that
    // interface only once it is in windowless mode.
    hr = config->SetRenderingMode(VMR9Mode_Windowless);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "SetRenderingMode() failed, VMR9Mode_Windowless mode is not supported");
        return hr;
    }
    ComPtr<IVMRWindowlessControl9> control;
    // Without the control interface the set-up still succeeds, but m_hRendererClippingWindow stays
    // null, so SetClippingWindow will not take the window as already assigned.
    if (FAILED(QueryFace(m_pRenderer.Get(), IID_IVMRWindowlessControl9, control)))
        return S_OK;
    hr = control->SetVideoClippingWindow(m_hClippingWindow);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "SetVideoClippingWindow(%0x08d) failed", m_hClippingWindow);
        return hr;
    }
    // Remembered as soon as the renderer accepts the window. SetClippingWindow compares against it
    // and avoids assigning the same window twice.
    m_hRendererClippingWindow = m_hClippingWindow;
    hr = control->SetBorderColor(RGB(0, 0, 0));
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "SetBorderColor(RGB(0,0,0)) failed");
        // A renderer without border colours still draws the video: only a real failure counts.
        if (hr != E_NOTIMPL)
            return hr;
    }
    return S_OK;
}

// Turns on letterboxing in the renderer, trying the VMR-9 interface first and the VMR-7 one
// second. It goes by what the filter answers, not by guidRenderer. Success means that the renderer
// keeps the aspect ratio itself, and CorrectAspectRatio relies on that meaning to skip its own
// calculation.
HRESULT CZUVODSBCEnhancedVideoRenderer::ConfigureVmrMixer()
{
    if (!m_pRenderer)
        return E_POINTER;

    ComPtr<IVMRAspectRatioControl9> aspect9;
    if (SUCCEEDED(QueryFace(m_pRenderer.Get(), IID_IVMRAspectRatioControl9, aspect9))) {
        HRESULT hr = aspect9->SetAspectRatioMode(VMR9ARMode_LetterBox);
        if (FAILED(hr))
            return hr;
        // The mixing preference is an extra. If the mixer interface is absent or refuses, the
        // method still reports success, because letterboxing is already in place.
        ComPtr<IVMRMixerControl9> mixer9;
        DWORD prefs = 0;
        if (SUCCEEDED(QueryFace(m_pRenderer.Get(), IID_IVMRMixerControl9, mixer9)) &&
            SUCCEEDED(mixer9->GetMixingPrefs(&prefs)))
            mixer9->SetMixingPrefs(prefs | MixerPref9_PointFiltering);
        return S_OK;
    }

    ComPtr<IVMRAspectRatioControl> aspect7;
    HRESULT hr = QueryFace(m_pRenderer.Get(), IID_IVMRAspectRatioControl, aspect7);
    if (FAILED(hr))
        return hr;
    hr = aspect7->SetAspectRatioMode(VMR_ARMODE_LETTER_BOX);
    if (FAILED(hr))
        return hr;
    ComPtr<IVMRMixerControl> mixer7;
    DWORD prefs = 0;
    if (SUCCEEDED(QueryFace(m_pRenderer.Get(), IID_IVMRMixerControl, mixer7)) &&
        SUCCEEDED(mixer7->GetMixingPrefs(&prefs)))
        mixer7->SetMixingPrefs(prefs | MixerPref_BiLinearFiltering);
    return S_OK;
}

// Joins a decoder output to the renderer in up to three attempts: directly, through the colour
// space converter, then through the video processor. The pin stays the caller's and is only
// borrowed here. Placement and the window name follow once a connection stands, since ReSet does
// nothing for an unconnected renderer.
HRESULT CZUVODSBCEnhancedVideoRenderer::ConnectInput(IPin** outputPin)
{
    if (!outputPin || !*outputPin)
        return E_POINTER;
    IPin* output = *outputPin;

    HRESULT hr = Reinit();
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "ConnectInput()- Error[0x%x] Can't reinit renderer filter...", hr);
        return hr;
    }
    CFennorGraph* graph = GetGraph(0);
    if (!graph)
        return E_FAIL;

    ComPtr<IPin> rendererInput;
    hr = GetInputPin(m_pRenderer.Get(), 0, rendererInput.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }

    const std::vector<GUID> majors = {MEDIATYPE_Video};
    const std::vector<GUID> subtypes = {MEDIASUBTYPE_YV12, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24};
    const std::vector<GUID> formats = {FORMAT_VideoInfo, FORMAT_VideoInfo2};
    std::vector<CTQMediaType> types;
    // Asks the pin for video types in these four subtypes with either VIDEOINFO format. Any result
    // other than S_OK leaves preferred null, and the pins then agree on a type by themselves.
    HRESULT enumerated = EnumPinMediaTypes(&types, &output, &majors, &subtypes, &formats);

    IFilterGraph2* filterGraph = *graph->GetFilterGraph2();
    // Points into the types vector, so the vector must not be changed before the connection is
    // made.
    const CTQMediaType* preferred = nullptr;
    if (enumerated == S_OK) {
        // Our preference is the outer loop and the pin's own order the inner one. A pin that
        // offers YUY2 first and YV12 second is therefore connected with YV12.
        for (const GUID* subtype : kPreferredSubtypes) {
            for (const CTQMediaType& type : types) {
                if (IsEqualGUID(type.subtype, *subtype)) {
                    preferred = &type;
                    break;
                }
            }
            if (preferred)
                break;
        }
    }
    IPin* input = rendererInput.Get();
    if (preferred)
        hr = ConnectPinsWithMediaType(&output, &input, filterGraph, preferred, nullptr);
    else
        hr = ConnectPinsAnyMediaType(&output, &input, filterGraph, nullptr);

    // Each attempt overwrites hr, so a later success clears the earlier failure. The second
    // insertion removes the filter of the first before it begins, which frees the decoder output
    // again.
    if (FAILED(hr)) {
        hr = InsertColorConverter(output, input);
        if (FAILED(hr)) {
            hr = InsertVideoProcessor(output, input);
            if (FAILED(hr)) {
                LogError(hr, TypeTag(), nullptr);
                return hr;
            }
        }
    }

    ConfigureVmrMixer();
    // S_FALSE, for instance when no owner window has been recorded yet, is not a failure: the
    // connection is kept and SetPreviewOptions can place the window later.
    hr = ReSet();
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "ConnectInput()- Error[0x%x] Can't reset renderer filter...", hr);
        return hr;
    }
    // A missing name does not stop playback; it only means that the window cannot be looked up.
    // Clearing it makes GetVideoWindow refuse at once instead of searching for a caption that may
    // never have been set.
    if (FAILED(AssignWindowName()))
        m_wsWindowName.clear();
    return S_OK;
}

HRESULT CZUVODSBCEnhancedVideoRenderer::InsertColorConverter(IPin* output, IPin* rendererInput)
{
    return InsertFilter(CLSID_ZUVOColorSpaceConverter, L"MS Color Space Converter", output, rendererInput);
}

HRESULT CZUVODSBCEnhancedVideoRenderer::InsertVideoProcessor(IPin* output, IPin* rendererInput)
{
    return InsertFilter(ZUVOFilterAliasId(ZUVOFilterAlias::VideoProcessor), L"ZUVO Video Processor", output, rendererInput);
}

// Places one filter between the decoder output and the renderer input. It accepts a CLSID or a
// filter alias ID. The filter is held in m_pInsertedFilter, and there is at most one: when a
// connection step fails, it stays there until the next insertion or ReleaseRendererFilters takes
// it out.
HRESULT CZUVODSBCEnhancedVideoRenderer::InsertFilter(const GUID& idOrClsid, const wchar_t* filterName, IPin* output,
                                                     IPin* rendererInput)
{
    if (!output)
        return E_POINTER;
    CFennorGraph* graph = GetGraph(0);
    if (!graph)
        return E_FAIL;
    // Removing a filter from the graph also breaks its pin connections. Without this step the
    // output pin could still be tied to the previous filter and would refuse a new connection.
    if (m_pInsertedFilter) {
        graph->RemoveFilter(m_pInsertedFilter.GetAddressOf());
        m_pInsertedFilter.Reset();
    }

    HRESULT hr = graph->CreateAndAddFilter(m_pInsertedFilter.ReleaseAndGetAddressOf(), idOrClsid, filterName);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        // A filter that was created but not added is not kept.
        m_pInsertedFilter.Reset();
        return hr;
    }
    ComPtr<IPin> inserterInput;
    hr = GetInputPin(m_pInsertedFilter.Get(), 0, inserterInput.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    IFilterGraph2* filterGraph = *graph->GetFilterGraph2();
    IPin* in = inserterInput.Get();
    // The input side is connected first, because a transform filter normally can offer output
    // types only after it knows its input type.
    hr = ConnectPinsAnyMediaType(&output, &in, filterGraph, nullptr);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> inserterOutput;
    hr = GetOutputPin(m_pInsertedFilter.Get(), 0, inserterOutput.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    IPin* out = inserterOutput.Get();
    return ConnectPinsAnyMediaType(&out, &rendererInput, filterGraph, nullptr);
}

// Gives the video window a fresh UUID as its caption, so that GetVideoWindow can find it by name.
// Windowless mode has no such window, and S_FALSE is returned with the name left empty.
HRESULT CZUVODSBCEnhancedVideoRenderer::AssignWindowName()
{
    m_wsWindowName.clear();
    if (m_bWindowless || !m_pRenderer)
        return S_FALSE;

    m_guidWindowId = GUID_NULL;
    RPC_STATUS status = UuidCreate(&m_guidWindowId);
    // Only negative values count as errors. RPC_S_UUID_LOCAL_ONLY is positive and passes: an
    // identifier that is unique on this computer is enough for finding a local window.
    if (status < 0) {
        LogError(static_cast<HRESULT>(status), TypeTag(), nullptr);
        return static_cast<HRESULT>(status);
    }
    RPC_CSTR text = nullptr;
    if (UuidToStringA(&m_guidWindowId, &text) != RPC_S_OK || !text) {
        LogError(E_FAIL, TypeTag(), nullptr);
        return E_FAIL;
    }
    const char* narrow = reinterpret_cast<const char*>(text);
    // The first call measures and the second converts. With -1 as the input length the terminating
    // null is counted: a UUID text of 36 characters gives 37, and the extra null is popped below,
    // so that comparisons and searches see 36.
    int length = MultiByteToWideChar(CP_THREAD_ACP, 0, narrow, -1, nullptr, 0);
    std::wstring name(length > 0 ? static_cast<size_t>(length) : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_THREAD_ACP, 0, narrow, -1, &name[0], length);
    if (!name.empty() && name.back() == L'\0')
        name.pop_back();
    // The RPC runtime allocated the text, so its own function has to free it, and only after the
    // conversion, because narrow points into the same memory.
    RpcStringFreeA(&text);
    m_wsWindowName = name;

    CFennorGraph* graph = GetGraph(0);
    IVideoWindow* window = graph ? *graph->GetVideoWindow() : nullptr;
    if (!window) {
        LogError(E_NOINTERFACE, TypeTag(), nullptr);
        return E_NOINTERFACE;
    }
    // SysAllocString returns null when memory runs out, which is reported as E_OUTOFMEMORY instead
    // of passing a null caption on.
    CScopedBstr caption(SysAllocString(m_wsWindowName.c_str()));
    HRESULT hr = caption ? window->put_Caption(caption.Get()) : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    return S_OK;
}

// Removes the renderer and its window name. With keepSettings true, the mode, the drains, the
// clipping window and the placement survive for a later Reinit. With false they are forgotten as
// well, which also leaves windowless mode; SetClippingWindow uses that when it is given null.
HRESULT CZUVODSBCEnhancedVideoRenderer::ReleaseRenderer(bool keepSettings)
{
    ReleaseRendererFilters();
    m_guidWindowId = GUID_NULL;
    m_wsWindowName.clear();
    if (!keepSettings) {
        m_hSavedDrain = nullptr;
        m_hDrain = nullptr;
        m_hClippingWindow = nullptr;
        m_bWindowless = false;
        m_PreviewSettings = ZUVOVideoPreviewSettings();
    }
    return S_OK;
}

HRESULT CZUVODSBCEnhancedVideoRenderer::ReleaseRendererFilters()
{
    if (CFennorGraph* graph = GetGraph(0)) {
        // The graph is stopped before anything is taken apart, so no samples are being delivered
        // to the filters while they are removed.
        if (IMediaControl* control = *graph->GetMediaControl())
            control->Stop();
        if (m_pRenderer) {
            // The window is hidden and detached from its owner while it still exists. DirectShow
            // requires the owner to be reset before the window goes away, since the owner would
            // otherwise keep getting its messages.
            if (IVideoWindow* window = *graph->GetVideoWindow()) {
                window->put_Visible(kOaFalse);
                window->put_Owner(0);
            }
            graph->RemoveFilter(m_pRenderer.GetAddressOf());
        }
        if (m_pInsertedFilter)
            graph->RemoveFilter(m_pInsertedFilter.GetAddressOf());
    }
    // Done even without a graph, so the references are dropped in either case. The full-screen
    // flag and the recorded clipping window described the old renderer and must not carry over to
    // a new one.
    m_pRenderer.Reset();
    m_pInsertedFilter.Reset();
    m_bFullScreen = false;
    m_hRendererClippingWindow = nullptr;
    return S_OK;
}

bool CZUVODSBCEnhancedVideoRenderer::IsConnected()
{
    return m_pRenderer && IsFirstInputConnected(m_pRenderer.Get());
}

// Moves the picture within the clipping window. ReSet passes returnPositionCode false, so a
// refused position does not fail the whole connection; SetPreviewOptions passes true, because
// there the position is what the caller asked for.
HRESULT CZUVODSBCEnhancedVideoRenderer::PlaceWindowlessVideo(LONG x, LONG y, LONG width, LONG height,
                                                             bool returnPositionCode)
{
    // Converts from origin and size to edges: x 10, y 20, width 320, height 240 become left 10,
    // top 20, right 330, bottom 260.
    const RECT destination = {x, y, x + width, y + height};
    LONG nativeWidth = 0;
    LONG nativeHeight = 0;
    HRESULT hr = S_OK;
    switch (CurrentMixingRenderer()) {
    case MixingRenderer::Vmr7: {
        ComPtr<IVMRWindowlessControl> control;
        hr = QueryFace(m_pRenderer.Get(), IID_IVMRWindowlessControl, control);
        if (FAILED(hr))
            return returnPositionCode ? hr : S_OK;
        // The sizes are not used. The call probes whether the control works, and E_NOINTERFACE is
        // returned whatever returnPositionCode says; other failures are let pass.
        if (control->GetNativeVideoSize(&nativeWidth, &nativeHeight, nullptr, nullptr) == E_NOINTERFACE) {
            LogError(E_NOINTERFACE, TypeTag(), nullptr);
            return E_NOINTERFACE;
        }
        // The VMR-7 method takes a non-const rectangle, so it gets a copy. A null source rectangle
        // stands for the whole video.
        RECT target = destination;
        hr = control->SetVideoPosition(nullptr, &target);
        if (FAILED(hr) && returnPositionCode)
            LogError(hr, TypeTag(), nullptr);
        return returnPositionCode ? hr : S_OK;
    }
    case MixingRenderer::Vmr9: {
        ComPtr<IVMRWindowlessControl9> control;
        hr = QueryFace(m_pRenderer.Get(), IID_IVMRWindowlessControl9, control);
        if (FAILED(hr))
            return returnPositionCode ? hr : S_OK;
        if (control->GetNativeVideoSize(&nativeWidth, &nativeHeight, nullptr, nullptr) == E_NOINTERFACE) {
            LogError(E_NOINTERFACE, TypeTag(), nullptr);
            return E_NOINTERFACE;
        }
        hr = control->SetVideoPosition(nullptr, &destination);
        return returnPositionCode ? hr : S_OK;
    }
    // Without a VMR there is no windowless control to move, and that is not treated as an error.
    default:
        return S_OK;
    }
}

// Applies the stored preview settings to a connected renderer. S_FALSE means that there was
// nothing to apply yet: the input is unconnected or, in windowed mode, no owner is recorded.
// Callers treat that as success.
HRESULT CZUVODSBCEnhancedVideoRenderer::ReSet()
{
    CAutoLock lock(m_csRenderer);
    CFennorGraph* graph = GetGraph(0);
    IVideoWindow* window = graph ? *graph->GetVideoWindow() : nullptr;
    if (!window || !m_pRenderer)
        return E_POINTER;
    // Holds a reference of its own, so the interface stays valid through the series of calls
    // below.
    ComPtr<IVideoWindow> held(window);

    ComPtr<IPin> input;
    HRESULT hr = GetInputPin(m_pRenderer.Get(), 0, input.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    ComPtr<IPin> peer;
    if (input->ConnectedTo(peer.GetAddressOf()) != S_OK)
        return S_FALSE;

    if (m_bWindowless) {
        return PlaceWindowlessVideo(m_PreviewSettings.lLeft, m_PreviewSettings.lTop, m_PreviewSettings.lWidth,
                                    m_PreviewSettings.lHeight, false);
    }

    if (!m_PreviewSettings.hOwner)
        return S_FALSE;
    // The owner comes first because the position set further down is meant relative to it once the
    // window is its child. The first step to fail ends the sequence, and the window is then not
    // made visible.
    hr = held->put_Owner(reinterpret_cast<OAHWND>(m_PreviewSettings.hOwner));
    if (FAILED(hr)) {
        LogError(hr, TypeTag(),
                 "CFennorBaseVideoRenderer::ReSet()- Error[0x%x] Unable set handle for direct show video window...",
                 hr);
        return hr;
    }
    hr = held->put_WindowStyle(m_PreviewSettings.dwStyle);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CFennorBaseVideoRenderer::ReSet()- Error[0x%x] Unable set video window siyle...", hr);
        return hr;
    }
    hr = held->SetWindowPosition(m_PreviewSettings.lLeft, m_PreviewSettings.lTop, m_PreviewSettings.lWidth,
                                 m_PreviewSettings.lHeight);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CFennorBaseVideoRenderer::ReSet()- Error[0x%x] Unable set video window Position...",
                 hr);
        return hr;
    }
    // Mouse and keyboard messages that arrive at the video window are forwarded to the owner,
    // which would otherwise not see input over the picture.
    hr = held->put_MessageDrain(reinterpret_cast<OAHWND>(m_PreviewSettings.hOwner));
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CZUVODSBCEnhancedVideoRenderer::ReSet()- put_MessageDrain()");
        return hr;
    }
    // Showing comes last, so the window appears with its final owner, style and position.
    hr = held->put_Visible(kOaTrue);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(),
                 "CFennorBaseVideoRenderer::ReSet()- Error[0x%x] Unable set video window visible STYLE...", hr);
        return hr;
    }
    return S_OK;
}

// Stores the placement without touching any window. The structure is rebuilt from its defaults,
// but guidRenderer is carried across, because it describes the renderer in use and not the
// caller's options.
void CZUVODSBCEnhancedVideoRenderer::RecordPreviewOptions(HWND hOwnerHandle, LONG dwStyle, LONG x, LONG y, LONG width,
                                                          LONG height)
{
    const GUID renderer = m_PreviewSettings.guidRenderer;
    m_PreviewSettings = ZUVOVideoPreviewSettings();
    m_PreviewSettings.guidRenderer = renderer;
    m_PreviewSettings.hOwner = hOwnerHandle;
    m_PreviewSettings.dwStyle = dwStyle;
    m_PreviewSettings.lLeft = x;
    m_PreviewSettings.lTop = y;
    m_PreviewSettings.lWidth = width;
    m_PreviewSettings.lHeight = height;
    // A style of 0 would not make the window a child of its owner, so windowed mode replaces it.
    // Windowless mode has no window to style and keeps the 0.
    if (!m_bWindowless && m_PreviewSettings.dwStyle == 0) {
        m_PreviewSettings.dwStyle = ZUVO_VIDEO_WINDOW_STYLE_CLIPPING;
        LogInfo("SetPreviewOptions()- Correct window style to the WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN");
    }
}

// Records the options without creating a renderer just for them. S_FALSE tells the caller that
// they are only stored; ConnectInput applies them later through ReSet. When a renderer exists or
// the mode is windowless, the work goes to SetPreviewOptions at once.
HRESULT CZUVODSBCEnhancedVideoRenderer::StorePreviewOptions(HWND hOwnerHandle, LONG dwStyle, LONG x, LONG y,
                                                            LONG width, LONG height)
{
    CAutoLock lock(m_csRenderer);
    if (m_bWindowless || m_pRenderer)
        return SetPreviewOptions(hOwnerHandle, dwStyle, x, y, width, height);
    CFennorGraph* graph = GetGraph(0);
    if (!graph || !*graph->GetVideoWindow())
        return E_FAIL;
    RecordPreviewOptions(hOwnerHandle, dwStyle, x, y, width, height);
    return S_FALSE;
}

// Records the options and applies them immediately. Unlike StorePreviewOptions, in windowed mode
// it creates the renderer when there is none.
HRESULT CZUVODSBCEnhancedVideoRenderer::SetPreviewOptions(HWND hOwnerHandle, LONG dwStyle, LONG x, LONG y, LONG width,
                                                          LONG height)
{
    CAutoLock lock(m_csRenderer);
    CFennorGraph* graph = GetGraph(0);
    IVideoWindow* window = graph ? *graph->GetVideoWindow() : nullptr;
    if (!window)
        return E_FAIL;
    ComPtr<IVideoWindow> held(window);

    // Has to precede ReSet, which takes no arguments and reads everything from m_PreviewSettings.
    RecordPreviewOptions(hOwnerHandle, dwStyle, x, y, width, height);
    if (!m_bWindowless) {
        HRESULT hr = Reinit();
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "SetPreviewOptions()- Error[0x%x] Can't reinit renderer filter...", hr);
            return hr;
        }
        hr = ReSet();
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "SetPreviewOptions()- Error[0x%x] Can't reset renderer filter...", hr);
            return hr;
        }
        // A renderer without a stream has nothing to draw, so its window is kept hidden; ReSet
        // shows it when ConnectInput has joined a pin.
        if (m_pRenderer && !IsConnected())
            held->put_Visible(kOaFalse);
        return S_OK;
    }

    // The recorded placement waits for the renderer: ReSet uses it after the connection.
    if (!m_pRenderer)
        return S_OK;
    return PlaceWindowlessVideo(x, y, width, height, true);
}

// Tests the recorded size, not the window on the screen, and both sides have to reach the minimum.
bool CZUVODSBCEnhancedVideoRenderer::HasPreviewWindowSize()
{
    CAutoLock lock(m_csRenderer);
    return m_PreviewSettings.lWidth >= ZUVO_MIN_PREVIEW_SIZE && m_PreviewSettings.lHeight >= ZUVO_MIN_PREVIEW_SIZE;
}

HRESULT CZUVODSBCEnhancedVideoRenderer::GetVideoWindow(HWND* window)
{
    CAutoLock lock(m_csRenderer);
    if (!window)
        return E_POINTER;
    *window = nullptr;
    // The name is empty until ConnectInput has named the window, and it stays empty in windowless
    // mode, so neither case can lead to a search.
    if (!m_pRenderer || m_wsWindowName.empty())
        return E_ACCESSDENIED;
    // FindWindowExW with a null parent would search the top-level windows of the desktop instead
    // of the owner's children.
    if (!m_PreviewSettings.hOwner)
        return E_FAIL;
    // The caption is unique, but a window of another process could carry it as well: only a
    // window of this process counts.
    const DWORD process = GetCurrentProcessId();
    HWND candidate = nullptr;
    // Passing the previous hit back in continues the search behind it, so a foreign window with
    // the same caption is stepped over rather than ending the loop.
    while ((candidate = FindWindowExW(m_PreviewSettings.hOwner, candidate, nullptr, m_wsWindowName.c_str())) !=
           nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(candidate, &owner);
        if (owner == process) {
            *window = candidate;
            return S_OK;
        }
    }
    return E_FAIL;
}

// Fits the video into an area of size[0] by size[1] by setting the destination rectangle. It is
// meant for windowed renderers that cannot letterbox by themselves. S_FALSE means that it does not
// apply: no connection, no IBasicVideo2, or windowless mode.
HRESULT CZUVODSBCEnhancedVideoRenderer::CorrectAspectRatio(IBaseFilter** decoder, const LONG size[2])
{
    CAutoLock lock(m_csRenderer);
    if (!size)
        return E_POINTER;
    CFennorGraph* graph = GetGraph(0);
    if (!IsConnected() || !graph || !*graph->GetBasicVideo2() || m_bWindowless)
        return S_FALSE;

    // When the VMR accepts letterboxing, it keeps the ratio for whatever size the window has, and
    // the rest of the method is not needed.
    HRESULT hr = ConfigureVmrMixer();
    if (SUCCEEDED(hr))
        return hr;

    ComPtr<IBasicVideo2> basicVideo(*graph->GetBasicVideo2());
    if (!basicVideo)
        return E_FAIL;
    LONG arX = 0;
    LONG arY = 0;
    hr = PreferredAspectRatio(basicVideo.Get(), &arX, &arY);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }

    ComPtr<IPin> input;
    // With an inserted filter in the path, the connection checked is the one on the decoder's side
    // of it.
    hr = GetInputPin(m_pInsertedFilter ? m_pInsertedFilter.Get() : m_pRenderer.Get(), 0, input.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    ComPtr<IPin> peer;
    if (input->ConnectedTo(peer.GetAddressOf()) != S_OK) {
        LogError(E_ACCESSDENIED, TypeTag(), "CZUVODSBCEnhancedVideoRenderer::CorrectAspectRatio() Renderer is not connected");
        return E_ACCESSDENIED;
    }

    // A decoder, if given, takes precedence: the ratio is read from the type on its input pin,
    // ahead of what the renderer prefers. A ratio with a side below 1 falls back to the renderer's
    // answer.
    if (decoder && *decoder) {
        CTQMediaType rendererType;
        hr = input->ConnectionMediaType(&rendererType);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
        ComPtr<IPin> decoderInput;
        hr = GetInputPin(*decoder, 0, decoderInput.GetAddressOf());
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
        ComPtr<IPin> decoderPeer;
        hr = decoderInput->ConnectedTo(decoderPeer.GetAddressOf());
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
        CTQMediaType decoderType;
        hr = decoderInput->ConnectionMediaType(&decoderType);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
        arX = decoderType.GetAspectRatioX();
        arY = decoderType.GetAspectRatioY();
        if (arX < 1 || arY < 1) {
            hr = PreferredAspectRatio(basicVideo.Get(), &arX, &arY);
            if (FAILED(hr)) {
                LogError(hr, TypeTag(), nullptr);
                return hr;
            }
        }
    }
    // Without a known aspect there is nothing to divide by.
    if (arX < 1 || arY < 1) {
        LogError(E_ACCESSDENIED, TypeTag(), "CZUVODSBCEnhancedVideoRenderer::CorrectAspectRatio() Unknown aspect ratio...");
        return E_ACCESSDENIED;
    }

    LONG sx = 0, sy = 0, sw = 0, sh = 0;
    hr = basicVideo->GetSourcePosition(&sx, &sy, &sw, &sh);
    if (FAILED(hr))
        return hr;
    // The height that matches the source width at the wanted ratio, rather than the stored height.
    // For a width of 720 and a ratio of 16 to 9 this gives 405.
    const LONG h = static_cast<LONG>(static_cast<double>(sw) * arY / arX);
    // Both values are divisors further down, so zero or less has to end here.
    if (sw < 1 || h < 1) {
        LogError(E_ACCESSDENIED, TypeTag(), "CZUVODSBCEnhancedVideoRenderer::CorrectAspectRatio() Unknown aspect ratio...");
        return E_ACCESSDENIED;
    }

    const LONG W = size[0];
    const LONG H = size[1];
    // Differences of at most one pixel on both sides are taken as rounding, and the rectangle is
    // left as it is.
    if (std::labs(sw - W) < 2 && std::labs(h - H) < 2)
        return S_OK;
    LONG dw = W;
    // The full width is tried first, and the height limits it if the result is too tall. With 720
    // by 405 in an area of 1000 by 500, the height would be 562, so it becomes 500 and the width
    // 888. The 64-bit products cannot overflow.
    LONG dh = static_cast<LONG>(static_cast<LONGLONG>(W) * h / sw);
    if (dh > H) {
        dh = H;
        dw = static_cast<LONG>(static_cast<LONGLONG>(H) * sw / h);
    }
    // Splits the unused space evenly: in that example left is (1000 - 888) / 2 = 56 and top is 0.
    const LONG left = (W - dw) / 2;
    const LONG top = (H - dh) / 2;
    hr = basicVideo->SetDestinationPosition(left, top, dw, dh);
    if (FAILED(hr))
        return hr;
    return S_OK;
}

// Entering makes the video window an ownerless window covering the renderer's monitor; leaving
// restores it from m_PreviewSettings. In both directions the window is hidden during the change
// and shown at the end, and m_bFullScreen changes only after every required step has succeeded.
// Entering needs a renderer with IVMRMonitorConfig9.
HRESULT CZUVODSBCEnhancedVideoRenderer::SetFullScreen(BOOL fullScreen, HWND drain)
{
    CAutoLock lock(m_csRenderer);
    CFennorGraph* graph = GetGraph(0);
    IVideoWindow* rawWindow = graph ? *graph->GetVideoWindow() : nullptr;
    if (!rawWindow)
        return E_POINTER;
    ComPtr<IVideoWindow> window(rawWindow);

    static const char kStyleMessage[] =
        "CFennorBaseVideoRenderer::ReSet()- Error[0x%x] Unable set video window siyle...";
    static const char kOwnerMessage[] =
        "CFennorBaseVideoRenderer::ReSet()- Error[0x%x] Unable set handle for direct show video window...";
    static const char kPositionMessage[] =
        "CFennorBaseVideoRenderer::ReSet()- Error[0x%x] Unable set video window Position...";
    HRESULT hr = S_OK;
    // Lets the window calls be chained with ||. It stores the code in hr and logs a failure, so
    // the chain stops at the first call that fails and the caller returns exactly that code.
    auto failed = [&](HRESULT code, const char* message) {
        hr = code;
        if (FAILED(code))
            LogError(code, TypeTag(), message, code);
        return FAILED(code);
    };

    if (fullScreen) {
        if (m_bFullScreen)
            return S_FALSE;
        if (!m_pRenderer)
            return E_POINTER;
        std::memset(m_MonitorInfo, 0, sizeof(m_MonitorInfo));
        m_dwMonitorCount = 0;
        ComPtr<IVMRMonitorConfig9> monitors;
        hr = QueryFace(m_pRenderer.Get(), IID_IVMRMonitorConfig9, monitors);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
        // The 16 is the number of table entries offered to the renderer, and the index check below
        // uses the same limit.
        hr = monitors->GetAvailableMonitors(m_MonitorInfo, 16, &m_dwMonitorCount);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
        m_uMonitor = 0;
        hr = monitors->GetMonitor(&m_uMonitor);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
        // The monitor number indexes the table the renderer filled; one beyond it has no
        // rectangle to fill.
        if (m_uMonitor >= m_dwMonitorCount || m_uMonitor >= 16) {
            LogError(E_FAIL, TypeTag(), nullptr);
            return E_FAIL;
        }
        const RECT monitor = m_MonitorInfo[m_uMonitor].rcMonitor;

        OAHWND saved = 0;
        hr = window->get_MessageDrain(&saved);
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "CZUVODSBCEnhancedVideoRenderer::SetFullScreen()- get_MessageDrain()");
            return hr;
        }
        // Kept so that leaving full screen can give the messages back to their earlier receiver.
        // It has to be read before the new drain is set.
        m_hSavedDrain = reinterpret_cast<HWND>(saved);
        // A drain from an earlier call is used again when none is passed. With neither, the method
        // stops here, before the window has been changed.
        HWND useDrain = drain ? drain : m_hDrain;
        if (!useDrain)
            return E_HANDLE;
        hr = window->put_MessageDrain(reinterpret_cast<OAHWND>(useDrain));
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), "CZUVODSBCEnhancedVideoRenderer::SetFullScreen()- put_MessageDrain()");
            return hr;
        }
        // Remembered only after the window has accepted it, so a refused handle is not tried again
        // by later calls.
        if (drain)
            m_hDrain = drain;

        // The owner is removed before positioning, because monitor coordinates refer to the whole
        // desktop and not to a parent. A second monitor may run from left 1920 to right 3840,
        // which gives a width of 1920.
        if (failed(window->put_Visible(kOaFalse), kStyleMessage) ||
            failed(window->put_Owner(0), kOwnerMessage) ||
            failed(window->put_WindowStyle(0), kStyleMessage) ||
            failed(PutWindowStyleEx(window.Get(), ZUVO_FULL_SCREEN_STYLE_EX), kStyleMessage) ||
            failed(window->SetWindowPosition(monitor.left, monitor.top, monitor.right - monitor.left,
                                             monitor.bottom - monitor.top),
                   kPositionMessage))
            return hr;
        const LONG monitorSize[2] = {monitor.right - monitor.left, monitor.bottom - monitor.top};
        // The result is ignored: a picture whose ratio could not be corrected is still shown full
        // screen.
        CorrectAspectRatio(nullptr, monitorSize);
        if (failed(window->put_Visible(kOaTrue), kStyleMessage))
            return hr;
        m_bFullScreen = true;
        return S_OK;
    }

    // This branch does not look at m_bFullScreen, so calling it in windowed mode simply applies
    // the preview placement again.
    if (failed(window->put_Visible(kOaFalse), kStyleMessage) ||
        failed(window->put_Owner(reinterpret_cast<OAHWND>(m_PreviewSettings.hOwner)), kOwnerMessage) ||
        failed(window->put_WindowStyle(ZUVO_VIDEO_WINDOW_STYLE), kStyleMessage) ||
        failed(PutWindowStyleEx(window.Get(), 0), kStyleMessage) ||
        failed(window->SetWindowPosition(m_PreviewSettings.lLeft, m_PreviewSettings.lTop, m_PreviewSettings.lWidth,
                                         m_PreviewSettings.lHeight),
               kPositionMessage))
        return hr;
    const LONG previewSize[2] = {m_PreviewSettings.lWidth, m_PreviewSettings.lHeight};
    CorrectAspectRatio(nullptr, previewSize);

    hr = S_OK;
    // The saved drain is forgotten once it has been put back, so it is restored only once for each
    // time full screen was entered.
    if (m_hSavedDrain) {
        hr = window->put_MessageDrain(reinterpret_cast<OAHWND>(m_hSavedDrain));
        if (SUCCEEDED(hr))
            m_hSavedDrain = nullptr;
    } else if (drain) {
        hr = window->put_MessageDrain(reinterpret_cast<OAHWND>(drain));
        if (SUCCEEDED(hr))
            m_hSavedDrain = drain;
    }
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CFennorBaseVideoRenderer::SetFullScreen()- put_MessageDrain(kOaFalse) Error[0x%x], Drain[0x%x]",
                 hr, m_hSavedDrain);
        return hr;
    }
    if (failed(window->put_Visible(kOaTrue), kStyleMessage))
        return hr;
    m_bFullScreen = false;
    return S_OK;
}

HRESULT CZUVODSBCEnhancedVideoRenderer::GetFullScreen(BOOL* fullScreen)
{
    CAutoLock lock(m_csRenderer);
    if (!fullScreen)
        return E_POINTER;
    *fullScreen = m_bFullScreen ? 1 : 0;
    return S_OK;
}

// A window switches to windowless mode and clips the video to it. Null ends that mode and releases
// the renderer together with its settings. Null in windowed mode changes nothing and ends in
// E_ACCESSDENIED.
HRESULT CZUVODSBCEnhancedVideoRenderer::SetClippingWindow(HWND window)
{
    CAutoLock lock(m_csRenderer);
    if (!window) {
        if (m_bWindowless) {
            ReleaseRenderer(false);
            return S_OK;
        }
    } else {
        // Both members are set before Reinit, which reads them to choose and configure the
        // renderer.
        m_bWindowless = true;
        m_hClippingWindow = window;
        HRESULT hr = Reinit();
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
        // Before a stream is connected this returns S_FALSE, which is accepted; the clipping
        // window is still assigned.
        hr = ReSet();
        if (FAILED(hr)) {
            LogError(hr, TypeTag(), nullptr);
            return hr;
        }
    }

    if (!m_pRenderer)
        return E_ACCESSDENIED;
    if (!m_bWindowless) {
        LogError(E_ACCESSDENIED, TypeTag(), nullptr);
        return E_ACCESSDENIED;
    }
    // A renderer that its set-up gave this very window already clips to it; some renderers
    // refuse to be given the clipping window a second time.
    if (window && window == m_hRendererClippingWindow)
        return S_OK;
    switch (CurrentMixingRenderer()) {
    case MixingRenderer::Vmr7: {
        ComPtr<IVMRWindowlessControl> control;
        HRESULT hr = QueryFace(m_pRenderer.Get(), IID_IVMRWindowlessControl, control);
        // The window is recorded only after the renderer took it, so a failed attempt is made
        // again on the next call.
        if (SUCCEEDED(hr) && SUCCEEDED(hr = control->SetVideoClippingWindow(window)))
            m_hRendererClippingWindow = window;
        return hr;
    }
    case MixingRenderer::Vmr9: {
        ComPtr<IVMRWindowlessControl9> control;
        HRESULT hr = QueryFace(m_pRenderer.Get(), IID_IVMRWindowlessControl9, control);
        if (SUCCEEDED(hr) && SUCCEEDED(hr = control->SetVideoClippingWindow(window)))
            m_hRendererClippingWindow = window;
        return hr;
    }
    default:
        LogError(E_NOINTERFACE, TypeTag(), nullptr);
        return E_NOINTERFACE;
    }
}

// Common path of the windowless calls: it checks the state, fetches the control interface that
// matches the renderer and runs one of the two callables on it, returning its result. The lock is
// held during the call, so the renderer cannot be released meanwhile by a method that takes the
// same lock. The interface pointer is valid only inside the callable.
template <class Call7, class Call9>
HRESULT CZUVODSBCEnhancedVideoRenderer::CallWindowless(Call7 call7, Call9 call9)
{
    CAutoLock lock(m_csRenderer);
    if (!m_pRenderer)
        return E_POINTER;
    if (!m_bWindowless) {
        LogError(E_ACCESSDENIED, TypeTag(), nullptr);
        return E_ACCESSDENIED;
    }
    switch (CurrentMixingRenderer()) {
    case MixingRenderer::Vmr7: {
        ComPtr<IVMRWindowlessControl> control;
        HRESULT hr = QueryFace(m_pRenderer.Get(), IID_IVMRWindowlessControl, control);
        return FAILED(hr) ? hr : call7(control.Get());
    }
    case MixingRenderer::Vmr9: {
        ComPtr<IVMRWindowlessControl9> control;
        HRESULT hr = QueryFace(m_pRenderer.Get(), IID_IVMRWindowlessControl9, control);
        return FAILED(hr) ? hr : call9(control.Get());
    }
    default:
        LogError(E_NOINTERFACE, TypeTag(), nullptr);
        return E_NOINTERFACE;
    }
}

HRESULT CZUVODSBCEnhancedVideoRenderer::SetVideoPosition(const RECT* source, const RECT* destination)
{
    return CallWindowless(
        [&](IVMRWindowlessControl* c) {
            // The VMR-7 interface declares its rectangles without const, while the VMR-9 one takes
            // them as they are.
            return c->SetVideoPosition(const_cast<RECT*>(source), const_cast<RECT*>(destination));
        },
        [&](IVMRWindowlessControl9* c) { return c->SetVideoPosition(source, destination); });
}

// In windowless mode the renderer has no window of its own and gets no paint messages, so the
// owner of the clipping window has to call this when it handles WM_PAINT.
HRESULT CZUVODSBCEnhancedVideoRenderer::RepaintVideo(HWND window, HDC dc)
{
    return CallWindowless(
        [&](IVMRWindowlessControl* c) { return c->RepaintVideo(window, dc); },
        [&](IVMRWindowlessControl9* c) { return c->RepaintVideo(window, dc); });
}

// For the same reason the application passes on WM_DISPLAYCHANGE through this call, letting the
// renderer adapt to the new display mode.
HRESULT CZUVODSBCEnhancedVideoRenderer::DisplayModeChanged()
{
    return CallWindowless(
        [&](IVMRWindowlessControl* c) { return c->DisplayModeChanged(); },
        [&](IVMRWindowlessControl9* c) { return c->DisplayModeChanged(); });
}
