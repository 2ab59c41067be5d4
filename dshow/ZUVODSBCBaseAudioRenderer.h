#pragma once
// The audio end of a playback graph: an audio renderer ("AudioRnd": the DirectSound renderer, or
// the waveOut renderer when that cannot be had) and, while the play speed is above normal, the
// product's audio transform filter ("AudioTransform", filter alias ID 11) between the decoder and
// the renderer; where that module is missing the decoder stays connected to the renderer directly. A play-speed change rebuilds that chain with the graph stopped and restores the
// graph's state afterwards. Works on graph 0 of its root; every public operation holds its lock.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "baseclasses/CritSec.h"
#include "dshow/ZUVODSBCBaseObject.h"

// {79376820-07D0-11CF-A24D-0020AFD79767}
inline constexpr CLSID CLSID_ZUVODSoundRenderer = {0x79376820, 0x07d0, 0x11cf, {0xa2, 0x4d, 0x00, 0x20, 0xaf, 0xd7, 0x97, 0x67}};
// {E30629D1-27E5-11CE-875D-00608CB78066}
inline constexpr CLSID CLSID_ZUVOWaveOutRenderer = {0xe30629d1, 0x27e5, 0x11ce, {0x87, 0x5d, 0x00, 0x60, 0x8c, 0xb7, 0x80, 0x66}};

// The sample rate the renderer is connected with behind the transform: 80,000 / ratio,
// truncated and made even. 0 for a ratio that gives no rate.
DWORD ZUVOPlaySpeedSampleRate(double ratio);

class CZUVODSBCBaseAudioRenderer : public CZUVODSBaseObject {
public:
    CZUVODSBCBaseAudioRenderer(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result);
    ~CZUVODSBCBaseAudioRenderer() override;

    // Creates what is missing of the chain and puts it into graph 0.
    HRESULT Reinit();
    // Connects the decoder's output pin through the chain.
    HRESULT Connect(IPin** decoderOutput);
    // Rebuilds the chain for a new play-speed ratio; S_FALSE when nothing changes.
    HRESULT SetRatio(double ratio);

    // The graph's IBasicAudio, in the DirectShow scale.
    HRESULT GetVolume(long* volume);
    HRESULT SetVolume(long volume);
    HRESULT GetBalance(long* balance);
    HRESULT SetBalance(long balance);

    // Without keepSettings the ratio returns to 1.0; then RemoveFilters.
    HRESULT ReleaseRenderer(bool keepSettings);
    // Removes the renderer and the transform from graph 0 and releases them.
    HRESULT RemoveFilters();
    // A renderer is held and its first input pin is connected.
    bool IsConnected();

    // What the wrapper holds, without a reference.
    IBaseFilter* GetRendererFilter() const { return m_pRenderer.Get(); }
    IBaseFilter* GetTransformFilter() const { return m_pTransform.Get(); }
    const CLSID& GetRendererClsid() const { return m_clsidRenderer; }
    double GetRatio() const { return m_dRatio; }

private:
    // Frees the renderer's input pin from whatever it is connected to; E_FAIL when it stays
    // connected.
    HRESULT DisconnectPin(IFilterGraph2* graph, IPin* pin);
    HRESULT ConnectThroughTransform(IFilterGraph2* graph, IPin* decoderOutput);
    // Takes the transform out of the graph: IGraphConfig::RemoveFilterEx, or plain RemoveFilter
    // where the graph does not offer that.
    HRESULT RemoveTransform();

    CCritSec m_csAudio;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pRenderer;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pTransform;
    CLSID m_clsidRenderer = GUID_NULL;
    double m_dRatio = 1.0;
};
