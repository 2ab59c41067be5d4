#pragma once
// One DirectShow filter graph manager with its control interfaces: the graph wrapper of the
// engines. It adds, removes and connects filters, creates filters through the component loader
// and empties the graph. The wrapper takes no lock: its owner serialises its use.
//
// The accessors return the address of the held interface pointer (which may be null) and add no
// reference; a caller that keeps the interface copies it with AddRef.
#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <wrl/client.h>

#include <string>

#include "baseclasses/CritSec.h"

// The wrapper's record of a registration in the running object table. The engines never
// register a graph there, so it only ever revokes nothing.
class CZUVODSBCRotRegistration {
public:
    CZUVODSBCRotRegistration() = default;
    ~CZUVODSBCRotRegistration();
    CZUVODSBCRotRegistration(const CZUVODSBCRotRegistration&) = delete;
    CZUVODSBCRotRegistration& operator=(const CZUVODSBCRotRegistration&) = delete;

    // Revokes the registration when there is one; S_FALSE when there was none.
    HRESULT Revoke();

private:
    CCritSec m_lock;
    DWORD m_dwCookie = 0;
    Microsoft::WRL::ComPtr<IUnknown> m_pHeld;
    bool m_bRegistered = false;
};

class CFennorBaseManager {
public:
    // Masks every floating-point exception of the calling thread (and leaves them masked), then
    // Init; its code goes to *result (result may be null).
    CFennorBaseManager(const wchar_t* name, HRESULT* result);
    // Empties the graph and lets go of every interface but IGraphConfig.
    virtual HRESULT Uninit();
    // Creates the filter graph manager and queries its control interfaces.
    virtual HRESULT Init();
    virtual ~CFennorBaseManager();
    // Not used by the engines; answers 0.
    virtual HRESULT Reserved();

    CFennorBaseManager(const CFennorBaseManager&) = delete;
    CFennorBaseManager& operator=(const CFennorBaseManager&) = delete;

    // Adds the filter under the name, or without one under the name its own FILTER_INFO carries.
    HRESULT AddFilter(IBaseFilter** filter, const wchar_t* name);
    HRESULT RemoveFilter(IBaseFilter** filter);
    HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* mediaType);
    // CreateFilterAndAddToGraph on this graph: a filter alias ID or a CLSID.
    HRESULT CreateAndAddFilter(IBaseFilter** filter, const GUID& idOrClsid, const wchar_t* name);
    // Stops the graph and removes every filter from it. A filter that the graph refuses to remove
    // is passed over and its code returned, so the call always ends.
    HRESULT RemoveAllFilters();

    IFilterGraph2** GetFilterGraph2() { return m_pFilterGraph2.GetAddressOf(); }
    IMediaControl** GetMediaControl() { return m_pMediaControl.GetAddressOf(); }
    IMediaSeeking** GetMediaSeeking() { return m_pMediaSeeking.GetAddressOf(); }
    IMediaEventEx** GetMediaEventEx() { return m_pMediaEventEx.GetAddressOf(); }
    // Obtained on the first request; the held pointer stays null when the graph offers none.
    ICaptureGraphBuilder2** GetCaptureGraphBuilder2();
    IBasicVideo2** GetBasicVideo2();
    IVideoWindow** GetVideoWindow();
    IBasicAudio** GetBasicAudio();
    IGraphConfig** GetGraphConfig();

    const wchar_t* GetName() const { return m_wsName.c_str(); }

private:
    template <class T>
    T** QueryOnDemand(REFIID iid, Microsoft::WRL::ComPtr<T>& member);

    std::wstring m_wsName;
    CZUVODSBCRotRegistration m_rotRegistration;
    Microsoft::WRL::ComPtr<ICaptureGraphBuilder2> m_pCaptureGraphBuilder2;
    Microsoft::WRL::ComPtr<IGraphBuilder> m_pGraphBuilder;
    Microsoft::WRL::ComPtr<IFilterGraph2> m_pFilterGraph2;
    Microsoft::WRL::ComPtr<IMediaControl> m_pMediaControl;
    Microsoft::WRL::ComPtr<IMediaSeeking> m_pMediaSeeking;
    Microsoft::WRL::ComPtr<IMediaPosition> m_pMediaPosition;
    Microsoft::WRL::ComPtr<IMediaEvent> m_pMediaEvent;
    Microsoft::WRL::ComPtr<IMediaEventEx> m_pMediaEventEx;
    Microsoft::WRL::ComPtr<IBasicVideo2> m_pBasicVideo2;
    Microsoft::WRL::ComPtr<IVideoWindow> m_pVideoWindow;
    Microsoft::WRL::ComPtr<IBasicAudio> m_pBasicAudio;
    Microsoft::WRL::ComPtr<IGraphConfig> m_pGraphConfig;
};

// Every graph the engines build is one of these.
class CFennorGraph : public CFennorBaseManager {
public:
    CFennorGraph(const wchar_t* name, HRESULT* result);
    ~CFennorGraph() override;
};
