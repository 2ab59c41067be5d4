/*
 * Puts an audio renderer at the end of the playback graph, links a decoder's output pin to it and
 * changes the playing speed. Connect first calls Reinit, which supplies the filters that are
 * lacking, and then wires the decoder to the renderer, either directly or through a transform
 * filter with a sample rate derived from m_dRatio. SetRatio stops the graph, drops the transform
 * and goes through Connect again. It holds m_csAudio during these nested calls, so the lock must
 * let its own thread enter again. Volume and balance go to the graph's IBasicAudio instead of
 * these filters.
 */
#include "dshow/ZUVODSBCBaseAudioRenderer.h"

#include <control.h>
#include <mmreg.h>
#include <vfwmsgs.h>

#include "base/ZUVOFilterAliases.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCFilterHelpers.h"
#include "dshow/ZUVODSBCMediaType.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

const char* TypeTag()
{
    return ZUVODSBCLogTypeName<CZUVODSBCBaseAudioRenderer>();
}

const char kRendererPinMissing[] = "CZUVODSBCBaseAudioRenderer::Connect() - Error: Can't find Audio Renderer input pin...";
const char kRendererConnectFailed[] =
    "CZUVODSBCBaseAudioRenderer::Connect() - Error: Can't connect Audio Renderer input pin, error N:[0x%x]";

} // namespace

// Divides 80000 by the ratio and rounds down to an even number: 2.0 gives 40000, while 1.5 gives
// 53333.3, which is cut to 53333 and then lowered to 53332. A result of 0 marks a ratio that
// yields no rate.
DWORD ZUVOPlaySpeedSampleRate(double ratio)
{
    // Written as a negation so that NaN is caught too: every ordered comparison with NaN is false,
    // and a plain test for ratio <= 0.0 would let it pass.
    if (!(ratio > 0.0))
        return 0;
    const double rate = 80000.0 / ratio;
    // Converting a double that does not fit a DWORD is undefined, so the range is tested before
    // the cast. Ratios below roughly 0.0000186 end here.
    if (rate >= 4294967295.0)
        return 0;
    DWORD value = static_cast<DWORD>(rate);
    if (value & 1)
        --value;
    return value;
}

CZUVODSBCBaseAudioRenderer::CZUVODSBCBaseAudioRenderer(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false)
{
}

CZUVODSBCBaseAudioRenderer::~CZUVODSBCBaseAudioRenderer()
{
    ReleaseRenderer(false);
}

// Can be called repeatedly: filters already held are kept, and one that has left the graph is put
// back. No pins are connected here. The result may be a success code other than S_OK, so callers
// have to test it with FAILED.
HRESULT CZUVODSBCBaseAudioRenderer::Reinit()
{
    CAutoLock lock(m_csAudio);
    CFennorGraph* graph = GetGraph(0);
    if (!graph)
        return E_POINTER;
    IFilterGraph2* filterGraph = *graph->GetFilterGraph2();
    if (!filterGraph)
        return E_NOINTERFACE;

    // At a ratio of 1.0 no transform is created and Connect links the decoder directly to the
    // renderer, unless a transform is still held.
    if (m_dRatio > 1.0 && !m_pTransform) {
        HRESULT hr = graph->CreateAndAddFilter(m_pTransform.ReleaseAndGetAddressOf(), ZUVOFilterAliasId(ZUVOFilterAlias::AudioTransform),
                                               L"AudioTransform");
        if (FAILED(hr)) {
            // Without the transform module the platform offers nothing in its place: the decoder
            // stays connected straight to the renderer and the graph's own rate carries the speed.
            LogError(hr, TypeTag(), "CFennorBaseAudioRenderer::Reinit() - Can't find Audio Transform filter");
            m_pTransform.Reset();
        }
    }

    // The wave-out renderer is tried only when the first one cannot be created. m_clsidRenderer is
    // set before each attempt because its address is what CoCreateFilter receives.
    if (!m_pRenderer) {
        m_clsidRenderer = CLSID_ZUVODSoundRenderer;
        HRESULT hr = CoCreateFilter(m_pRenderer.ReleaseAndGetAddressOf(), &m_clsidRenderer);
        if (FAILED(hr)) {
            m_clsidRenderer = CLSID_ZUVOWaveOutRenderer;
            hr = CoCreateFilter(m_pRenderer.ReleaseAndGetAddressOf(), &m_clsidRenderer);
        }
        if (FAILED(hr) || !m_pRenderer) {
            m_pRenderer.Reset();
            // A success code with no filter behind it is turned into a failure, so the code below
            // can rely on m_pRenderer being set.
            if (SUCCEEDED(hr))
                hr = E_FAIL;
            LogError(hr, TypeTag(), "CFennorBaseAudioRenderer::Reinit() - Can't find Default WaveOut render device  filter");
            return hr;
        }
        // If this fails the renderer stays held, so the next call skips creation and tries to add
        // it again at the end of the method.
        hr = filterGraph->AddFilter(m_pRenderer.Get(), L"AudioRnd");
        if (FAILED(hr)) {
            LogError(hr, TypeTag(),
                     "CFennorBaseAudioRenderer::Reinit() - Can't add Audio Renderer filter in the graph, error N:[0x%x]", hr);
            return hr;
        }
    }

    // Holding a reference does not prove that the filter is in the graph: RemoveAllFilters on the
    // graph takes it out while m_pTransform stays set.
    if (m_pTransform) {
        HRESULT inGraph = IsFilterInGraph(filterGraph, m_pTransform.Get());
        if (FAILED(inGraph)) {
            LogError(inGraph, TypeTag(), nullptr);
            return inGraph;
        }
        if (inGraph == ZUVO_FILTER_IN_NO_GRAPH) {
            HRESULT hr = filterGraph->AddFilter(m_pTransform.Get(), L"AudioTransform");
            if (FAILED(hr)) {
                LogError(hr, TypeTag(), nullptr);
                return hr;
            }
        }
    }

    HRESULT inGraph = IsFilterInGraph(filterGraph, m_pRenderer.Get());
    if (FAILED(inGraph)) {
        LogError(inGraph, TypeTag(), nullptr);
        return inGraph;
    }
    // Any other non-failing answer means there is nothing to add and is handed to the caller as it
    // is.
    if (inGraph == ZUVO_FILTER_IN_NO_GRAPH) {
        HRESULT hr = filterGraph->AddFilter(m_pRenderer.Get(), L"AudioRnd");
        if (FAILED(hr))
            LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    return inGraph;
}

// Accepts any pin, and one without a connection counts as done. The graph's Disconnect breaks only
// the side it is given, so it is called for the peer and then for the pin; otherwise one end would
// still regard itself as connected and refuse a new link.
HRESULT CZUVODSBCBaseAudioRenderer::DisconnectPin(IFilterGraph2* graph, IPin* pin)
{
    ComPtr<IPin> peer;
    if (pin->ConnectedTo(peer.GetAddressOf()) != S_OK || !peer)
        return S_OK;
    HRESULT hr = graph->Disconnect(peer.Get());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    hr = graph->Disconnect(pin);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    // Asks the pin once more, because a later Connect would fail on a pin that still has a peer.
    ComPtr<IPin> still;
    if (pin->ConnectedTo(still.GetAddressOf()) == S_OK) {
        LogError(E_FAIL, TypeTag(), nullptr);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CZUVODSBCBaseAudioRenderer::Connect(IPin** decoderOutput)
{
    CAutoLock lock(m_csAudio);
    CFennorGraph* graph = GetGraph(0);
    IFilterGraph2* filterGraph = graph ? *graph->GetFilterGraph2() : nullptr;
    if (!filterGraph || !decoderOutput || !*decoderOutput)
        return E_POINTER;
    // The graph's accessor adds no reference, so one is held here for the length of the call.
    ComPtr<IFilterGraph2> heldGraph(filterGraph);
    IPin* output = *decoderOutput;

    // Must run before the test of m_pTransform below, since Reinit may create the transform and so
    // decides which route is taken.
    HRESULT hr = Reinit();
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    if (m_pTransform)
        return ConnectThroughTransform(filterGraph, output);

    ComPtr<IPin> rendererInput;
    hr = GetInputPin(m_pRenderer.Get(), 0, rendererInput.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), kRendererPinMissing);
        return hr;
    }
    ComPtr<IPin> peer;
    if (rendererInput->ConnectedTo(peer.GetAddressOf()) == S_OK && peer) {
        // The wanted link already exists, so the graph is asked to renew it, which lets the two
        // pins negotiate again. A different peer is disconnected first, because an input pin takes
        // one connection.
        if (peer.Get() == output) {
            hr = filterGraph->Reconnect(peer.Get());
            if (FAILED(hr)) {
                LogError(hr, TypeTag(), nullptr);
                return hr;
            }
            return S_OK;
        }
        hr = DisconnectPin(filterGraph, rendererInput.Get());
        if (FAILED(hr))
            return hr;
    }
    // Unlike ConnectDirect, Connect may insert intermediate filters when the two pins share no
    // media type.
    hr = filterGraph->Connect(output, rendererInput.Get());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), kRendererConnectFailed, hr);
        return hr;
    }
    return S_OK;
}

// Builds the chain from the decoder through the transform to the renderer. The three pins are
// looked up before any link is broken, so a missing pin leaves the existing connections as they
// were.
HRESULT CZUVODSBCBaseAudioRenderer::ConnectThroughTransform(IFilterGraph2* graph, IPin* decoderOutput)
{
    ComPtr<IPin> transformInput;
    HRESULT hr = GetInputPin(m_pTransform.Get(), 0, transformInput.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CZUVODSBCBaseAudioRenderer::Connect() - Error: Can't find Audio Transform input pin...");
        return hr;
    }
    ComPtr<IPin> transformOutput;
    hr = GetOutputPin(m_pTransform.Get(), 0, transformOutput.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CZUVODSBCBaseAudioRenderer::Connect() - Error: Can't find Audio Transform output pin...");
        return hr;
    }
    ComPtr<IPin> rendererInput;
    hr = GetInputPin(m_pRenderer.Get(), 0, rendererInput.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), kRendererPinMissing);
        return hr;
    }

    // The renderer is connected again below with the type for the ratio, so whatever it is
    // connected to now (the transform's output included) is let go first.
    hr = DisconnectPin(graph, rendererInput.Get());
    if (FAILED(hr))
        return hr;
    // Together with the call above, this also frees the decoder's output if it was linked to the
    // renderer or to the transform, which the connection below requires.
    hr = DisconnectPin(graph, transformInput.Get());
    if (FAILED(hr))
        return hr;

    IPin* in = transformInput.Get();
    hr = ConnectPinsAnyMediaType(&decoderOutput, &in, graph, nullptr);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), kRendererConnectFailed, hr);
        return hr;
    }

    // ConnectionMediaType fills a copy, so changing the rate below affects only what is offered to
    // the renderer and not the type agreed on at the transform's input.
    CTQMediaType type;
    hr = transformInput->ConnectionMediaType(&type);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(),
                 "CZUVODSBCBaseAudioRenderer::Connect() - Error: Can't get MediaType from Audio Transform input pin, error N:[0x%x]",
                 hr);
        return hr;
    }
    WAVEFORMATEX* wave = type.GetWaveFormatEx();
    if (!wave)
        return E_POINTER;
    // The new rate depends on the ratio alone, not on the decoder's rate. The byte rate must
    // follow it to keep the format consistent: at ratio 2.0 with a block of 4 bytes, 40000 samples
    // make 160000 bytes per second.
    if (wave->nSamplesPerSec != 0) {
        wave->nSamplesPerSec = ZUVOPlaySpeedSampleRate(m_dRatio);
        wave->nAvgBytesPerSec = wave->nBlockAlign * wave->nSamplesPerSec;
    }
    // ConnectDirect with a full type keeps the graph from inserting a converter, so the renderer
    // either accepts exactly this rate or the call fails.
    hr = graph->ConnectDirect(transformOutput.Get(), rendererInput.Get(), &type);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), kRendererConnectFailed, hr);
        return hr;
    }
    return S_OK;
}

// On failure m_pTransform stays set, so the object still knows about a filter that the graph has
// kept.
HRESULT CZUVODSBCBaseAudioRenderer::RemoveTransform()
{
    CFennorGraph* graph = GetGraph(0);
    if (!graph || !m_pTransform)
        return E_POINTER;
    // Starts as a failure so that a graph without IGraphConfig also takes the RemoveFilter route
    // below.
    HRESULT hr = E_NOINTERFACE;
    if (IGraphConfig* config = *graph->GetGraphConfig())
        hr = config->RemoveFilterEx(m_pTransform.Get(), 0);
    if (FAILED(hr)) {
        // Graph managers without RemoveFilterEx (Wine answers E_NOTIMPL) still remove filters.
        HRESULT removed = graph->RemoveFilter(m_pTransform.GetAddressOf());
        if (FAILED(removed)) {
            LogError(hr, TypeTag(), nullptr);
            return removed;
        }
    }
    m_pTransform.Reset();
    return S_OK;
}

// Applies a new speed by rebuilding the audio link and then returning the graph to its earlier
// state. S_FALSE means nothing was done, either because no renderer is held or because the ratio
// is unchanged; without a renderer the ratio is not stored either.
HRESULT CZUVODSBCBaseAudioRenderer::SetRatio(double ratio)
{
    CAutoLock lock(m_csAudio);
    if (!m_pRenderer)
        return S_FALSE;
    if (ratio < 1.0)
        m_dRatio = 1.0;
    if (ratio == m_dRatio)
        return S_FALSE;
    m_dRatio = ratio;

    CFennorGraph* graph = GetGraph(0);
    IMediaControl* rawControl = graph ? *graph->GetMediaControl() : nullptr;
    if (!rawControl)
        return E_POINTER;
    ComPtr<IMediaControl> control(rawControl);

    // Read before Stop, since afterwards the state to return to would be lost. The timeout of 0
    // avoids waiting for a transition that is still under way.
    OAFilterState state = State_Stopped;
    HRESULT hr = control->GetState(0, &state);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CZUVODSBCBaseAudioRenderer::SetRatio() - Error: Can't get State from graph...");
        return hr;
    }
    hr = control->Stop();
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CZUVODSBCBaseAudioRenderer::SetRatio() - Error: Can't stop graph...");
        return hr;
    }

    // The filter next to the decoder is the transform if there is one, otherwise the renderer; the
    // peer of its input pin is the decoder's output.
    IBaseFilter* head = m_pTransform ? m_pTransform.Get() : m_pRenderer.Get();
    ComPtr<IPin> headInput;
    hr = GetInputPin(head, 0, headInput.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CZUVODSBCBaseAudioRenderer::SetRatio() - Error: Can't find Audio Renderer input pin...");
        return hr;
    }
    ComPtr<IPin> decoderOutput;
    hr = headInput->ConnectedTo(decoderOutput.GetAddressOf());
    if (FAILED(hr) || !decoderOutput) {
        if (SUCCEEDED(hr))
            hr = VFW_E_NOT_CONNECTED;
        LogError(hr, TypeTag(),
                 "CZUVODSBCBaseAudioRenderer::SetRatio() - Error: Can't find Audio Renderer connected input pin...");
        return hr;
    }
    // The decoder's pin had to be found first, because removing the transform breaks the link that
    // leads to it. Dropping the transform also lets Reinit decide afresh: it creates a new one
    // only if the ratio is above 1.0.
    if (m_pTransform) {
        hr = RemoveTransform();
        if (FAILED(hr))
            return hr;
    }

    IPin* output = decoderOutput.Get();
    hr = Connect(&output);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), "CZUVODSBCBaseAudioRenderer::SetRatio() - Error: Coudn't reinit graph...");
        return hr;
    }

    // A graph that was stopped before stays stopped, and hr is then still the result of Connect.
    if (state == State_Paused) {
        hr = control->Pause();
        if (FAILED(hr))
            LogError(hr, TypeTag(), "CZUVODSBCBaseAudioRenderer::SetRatio() - Error: Can't pause graph...");
    } else if (state == State_Running) {
        hr = control->Run();
        if (FAILED(hr))
            LogError(hr, TypeTag(), "CZUVODSBCBaseAudioRenderer::SetRatio() - Error: Can't start graph...");
    }
    return hr;
}

// The value passes through unscaled, so its range is that of IBasicAudio: -10000 for silence up to
// 0 for full volume. E_FAIL means that there is no graph or that it offers no IBasicAudio.
HRESULT CZUVODSBCBaseAudioRenderer::GetVolume(long* volume)
{
    CAutoLock lock(m_csAudio);
    if (!volume)
        return E_POINTER;
    CFennorGraph* graph = GetGraph(0);
    IBasicAudio* audio = graph ? *graph->GetBasicAudio() : nullptr;
    return audio ? audio->get_Volume(volume) : E_FAIL;
}

HRESULT CZUVODSBCBaseAudioRenderer::SetVolume(long volume)
{
    CAutoLock lock(m_csAudio);
    CFennorGraph* graph = GetGraph(0);
    IBasicAudio* audio = graph ? *graph->GetBasicAudio() : nullptr;
    return audio ? audio->put_Volume(volume) : E_FAIL;
}

HRESULT CZUVODSBCBaseAudioRenderer::GetBalance(long* balance)
{
    CAutoLock lock(m_csAudio);
    if (!balance)
        return E_POINTER;
    CFennorGraph* graph = GetGraph(0);
    IBasicAudio* audio = graph ? *graph->GetBasicAudio() : nullptr;
    return audio ? audio->get_Balance(balance) : E_FAIL;
}

// Also unscaled: -10000 is fully left, 0 is centred and 10000 is fully right.
HRESULT CZUVODSBCBaseAudioRenderer::SetBalance(long balance)
{
    CAutoLock lock(m_csAudio);
    CFennorGraph* graph = GetGraph(0);
    IBasicAudio* audio = graph ? *graph->GetBasicAudio() : nullptr;
    return audio ? audio->put_Balance(balance) : E_FAIL;
}

// With keepSettings the ratio survives, so the next Reinit creates the transform again if the
// ratio is above 1.0; without it playback returns to normal speed.
HRESULT CZUVODSBCBaseAudioRenderer::ReleaseRenderer(bool keepSettings)
{
    CAutoLock lock(m_csAudio);
    if (!keepSettings)
        m_dRatio = 1.0;
    return RemoveFilters();
}

// Removal results are ignored and both references are dropped regardless, so afterwards Reinit
// starts with new filters. Without a graph only the references go.
HRESULT CZUVODSBCBaseAudioRenderer::RemoveFilters()
{
    CAutoLock lock(m_csAudio);
    if (CFennorGraph* graph = GetGraph(0)) {
        if (m_pRenderer)
            graph->RemoveFilter(m_pRenderer.GetAddressOf());
        if (m_pTransform)
            graph->RemoveFilter(m_pTransform.GetAddressOf());
    }
    m_pRenderer.Reset();
    m_pTransform.Reset();
    return S_OK;
}

// Looks only at the renderer's input. With a transform in use the peer is the transform's output,
// so true does not show that the decoder is linked.
bool CZUVODSBCBaseAudioRenderer::IsConnected()
{
    CAutoLock lock(m_csAudio);
    if (!m_pRenderer)
        return false;
    ComPtr<IPin> input;
    if (FAILED(GetInputPin(m_pRenderer.Get(), 0, input.GetAddressOf())))
        return false;
    ComPtr<IPin> peer;
    return input->ConnectedTo(peer.GetAddressOf()) == S_OK && peer;
}
