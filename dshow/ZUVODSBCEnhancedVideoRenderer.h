#pragma once
// The video end of a playback graph: chooses and creates a video renderer (VMR-9, VMR-7, EVR,
// old Video Renderer, in that order), adds it to graph 0 of the root as "VideoRnd", connects a
// decoder's video output to it (through a colour converter or the product's video processor
// when a direct connection fails), and keeps the renderer's video window in the host's window;
// in windowless mode a VMR draws into a host-supplied clipping window instead.
//
// Reinit, ReSet and the window operations take the wrapper's lock; ConnectInput, ReleaseRenderer
// and IsConnected rely on the owner's lock.
#include <windows.h>
#include <strmif.h>
#include <d3d9.h>
#include <vmr9.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "baseclasses/CritSec.h"
#include "dshow/ZUVODSBCBaseObject.h"

// The renderers the wrapper knows.
// {51B4ABF3-748F-4E3B-A276-C828330E926A}
inline constexpr CLSID CLSID_ZUVOVideoMixingRenderer9 = {0x51b4abf3, 0x748f, 0x4e3b, {0xa2, 0x76, 0xc8, 0x28, 0x33, 0x0e, 0x92, 0x6a}};
// {B87BEB7B-8D29-423F-AE4D-6582C10175AC}
inline constexpr CLSID CLSID_ZUVOVideoMixingRenderer7 = {0xb87beb7b, 0x8d29, 0x423f, {0xae, 0x4d, 0x65, 0x82, 0xc1, 0x01, 0x75, 0xac}};
// {FA10746C-9B63-4B6C-BC49-FC300EA5F256}
inline constexpr CLSID CLSID_ZUVOEnhancedVideoRenderer = {0xfa10746c, 0x9b63, 0x4b6c, {0xbc, 0x49, 0xfc, 0x30, 0x0e, 0xa5, 0xf2, 0x56}};
// {70E102B0-5556-11CE-97C0-00AA0055595A}
inline constexpr CLSID CLSID_ZUVOOldVideoRenderer = {0x70e102b0, 0x5556, 0x11ce, {0x97, 0xc0, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
// The Color Space Converter. {1643E180-90F5-11CE-97D5-00AA0055595A}
inline constexpr CLSID CLSID_ZUVOColorSpaceConverter = {0x1643e180, 0x90f5, 0x11ce, {0x97, 0xd5, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};

// Window styles of the video window.
inline constexpr LONG ZUVO_VIDEO_WINDOW_STYLE = 0x44000000;          // WS_CHILD | WS_CLIPSIBLINGS
inline constexpr LONG ZUVO_VIDEO_WINDOW_STYLE_CLIPPING = 0x46000000; // ... | WS_CLIPCHILDREN
inline constexpr LONG ZUVO_FULL_SCREEN_STYLE_EX = static_cast<LONG>(0x80000008);
// The smallest video window that shows video.
inline constexpr LONG ZUVO_MIN_PREVIEW_SIZE = 24;

// The preview window of the renderer and the renderer in use.
struct ZUVOVideoPreviewSettings {
    GUID guidRenderer = GUID_NULL;
    HWND hOwner = nullptr;
    LONG dwStyle = ZUVO_VIDEO_WINDOW_STYLE;
    LONG lLeft = 0;
    LONG lTop = 0;
    LONG lWidth = 0;
    LONG lHeight = 0;
};

class CZUVODSBCEnhancedVideoRenderer : public CZUVODSBaseObject {
public:
    CZUVODSBCEnhancedVideoRenderer(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result);
    ~CZUVODSBCEnhancedVideoRenderer() override;

    // Makes sure a renderer exists and is in graph 0. E_FAIL without graph 0.
    HRESULT Reinit();
    // Re-applies the preview record (or, windowless, the video position) to the renderer.
    HRESULT ReSet();
    // Connects the pin *outputPin holds (the caller keeps its reference) to the renderer.
    HRESULT ConnectInput(IPin** outputPin);
    // Removes and releases the renderer and the inserted filter; keepSettings keeps the preview
    // record, the windowless mode and the clipping window for the next Reinit.
    HRESULT ReleaseRenderer(bool keepSettings);
    // A renderer is held and its first input pin is connected.
    bool IsConnected();

    // Stores the preview window and applies it.
    HRESULT SetPreviewOptions(HWND hOwnerHandle, LONG dwStyle, LONG x, LONG y, LONG width, LONG height);
    // Stores the preview window for a renderer that is not made yet: in windowed mode without a
    // renderer it makes none (S_FALSE; the next Reinit makes it, ReSet applies the window), and
    // otherwise it is SetPreviewOptions.
    HRESULT StorePreviewOptions(HWND hOwnerHandle, LONG dwStyle, LONG x, LONG y, LONG width, LONG height);
    // The preview window is at least 24 by 24.
    bool HasPreviewWindowSize();
    // The renderer's video window under the owner window: E_ACCESSDENIED without renderer or
    // window name, E_FAIL when it is not found.
    HRESULT GetVideoWindow(HWND* window);
    // Fits the picture into a window of size[0] by size[1]; *decoder (may be null) is the video
    // decoder whose input type gives the aspect ratio.
    HRESULT CorrectAspectRatio(IBaseFilter** decoder, const LONG size[2]);
    // Enters (VMR-9 only) or leaves full screen; drain receives the video window's messages.
    HRESULT SetFullScreen(BOOL fullScreen, HWND drain);
    HRESULT GetFullScreen(BOOL* fullScreen);
    // Turns windowless mode on for the window, or off for null.
    HRESULT SetClippingWindow(HWND window);
    // Windowless drawing through the renderer's windowless control.
    HRESULT SetVideoPosition(const RECT* source, const RECT* destination);
    HRESULT RepaintVideo(HWND window, HDC dc);
    HRESULT DisplayModeChanged();

    // Replaces the renderer preference list (the constructor's is VMR-9, VMR-7, EVR, old Video
    // Renderer); windowless mode still takes VMR-9 and EVR only. For the next Reinit that creates
    // a renderer.
    void SetRendererPreference(std::vector<CLSID> renderers);

    // For the owner and the tests: what the wrapper holds, without a reference.
    IBaseFilter* GetRendererFilter() const { return m_pRenderer.Get(); }
    IBaseFilter* GetInsertedFilter() const { return m_pInsertedFilter.Get(); }
    const ZUVOVideoPreviewSettings& GetPreviewSettings() const { return m_PreviewSettings; }
    const std::wstring& GetWindowName() const { return m_wsWindowName; }
    bool IsWindowless() const { return m_bWindowless; }

protected:
    // The renderer preference list, filled by the constructor: VMR-9, VMR-7, EVR, old Video
    // Renderer.
    std::vector<CLSID> m_vRendererClsids;

private:
    enum class MixingRenderer { None, Vmr7, Vmr9 };

    HRESULT ReleaseRendererFilters();
    // The preview record of SetPreviewOptions, a style of 0 corrected in windowed mode.
    void RecordPreviewOptions(HWND hOwnerHandle, LONG dwStyle, LONG x, LONG y, LONG width, LONG height);
    HRESULT ConfigureVmrMixer();
    HRESULT InsertColorConverter(IPin* output, IPin* rendererInput);
    HRESULT InsertVideoProcessor(IPin* output, IPin* rendererInput);
    HRESULT InsertFilter(const GUID& idOrClsid, const wchar_t* filterName, IPin* output, IPin* rendererInput);
    HRESULT AssignWindowName();
    HRESULT SetupWindowlessVmr9();
    // The mixing renderer that guidRenderer names (VMR-7 tested first).
    MixingRenderer CurrentMixingRenderer() const;
    // Calls one operation on the windowless control of the VMR in use.
    template <class Call7, class Call9>
    HRESULT CallWindowless(Call7 call7, Call9 call9);
    // GetNativeVideoSize, then SetVideoPosition(null, destination) on the windowless control, the
    // destination being the rectangle at (x, y) of the given width and height.
    HRESULT PlaceWindowlessVideo(LONG x, LONG y, LONG width, LONG height, bool returnPositionCode);

    CCritSec m_csRenderer;
    ZUVOVideoPreviewSettings m_PreviewSettings;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pRenderer;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pInsertedFilter;
    GUID m_guidWindowId = GUID_NULL;
    std::wstring m_wsWindowName;
    HWND m_hSavedDrain = nullptr;
    HWND m_hDrain = nullptr;
    HWND m_hClippingWindow = nullptr;
    // The clipping window the current renderer was given at its set-up.
    HWND m_hRendererClippingWindow = nullptr;
    bool m_bWindowless = false;
    bool m_bFullScreen = false;
    VMR9MonitorInfo m_MonitorInfo[16];
    DWORD m_dwMonitorCount = 0;
    UINT m_uMonitor = 0;
};
