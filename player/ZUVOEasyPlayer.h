#pragma once
// The playback engine of media files, audio CD tracks and DVD titles. It owns graph 0 and builds
// in it source, splitter, optional sub-splitter, decoders and the audio and video renderer
// wrappers; then it drives that graph for the media player through IZUVOEasyPlayerBase.
#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <wrl/client.h>

#include <string>

#include "baseclasses/CritSec.h"
#include "dshow/ZUVODSBCBaseAudioRenderer.h"
#include "dshow/ZUVODSBCBaseObject.h"
#include "dshow/ZUVODSBCDecodersManager.h"
#include "dshow/ZUVODSBCEnhancedVideoRenderer.h"
#include "player/PlayerMediaDetector.h"
#include "player/ZUVOEasyPlayerBase.h"

// The second audio major type that splitters may offer. {60891713-C24F-4767-B6C9-6CA05B3338FC}
inline constexpr GUID ZUVO_MEDIATYPE_AUDIO2 = {0x60891713, 0xc24f, 0x4767, {0xb6, 0xc9, 0x6c, 0xa0, 0x5b, 0x33, 0x38, 0xfc}};
// DVD subpicture streams. {E06D802D-DB46-11CF-B4D1-00805F6CBBEA}
inline constexpr GUID ZUVO_MEDIASUBTYPE_DVD_SUBPICTURE = {0xe06d802d, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

class CZUVOEasyPlayer : public CZUVODSBaseObject, public IZUVOEasyPlayerBase {
public:
    // *result: the first failure of the base (graph 0) or of a sub-object, else S_OK.
    explicit CZUVOEasyPlayer(HRESULT* result);
    ~CZUVOEasyPlayer() override;

    HRESULT OpenFile(const wchar_t* path) override;
    HRESULT OpenAudioCD(const wchar_t* path, long track) override;
    HRESULT OpenDVD(const wchar_t* path, long title) override;
    HRESULT Close() override;
    HRESULT Run() override;
    HRESULT Stop() override;
    HRESULT StopWhenReady() override;
    HRESULT Pause() override;
    HRESULT GetState(long* state) override;
    HRESULT SetPosition(LONGLONG position) override;
    HRESULT GetPosition(LONGLONG* position) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT SetPlaySpeed(double rate) override;
    HRESULT GetPlaySpeed(double* rate) override;
    HRESULT ReservedSlot14(long value) override;
    HRESULT SetPreviewOptions(HWND owner, long style, long x, long y, long width, long height) override;
    HRESULT CorrectAspectRatio(const long size[2]) override;
    HRESULT SetFullScreen(BOOL fullScreen, HWND drain) override;
    HRESULT IsFullScreen(BOOL* fullScreen) override;
    HRESULT GetVolume(long* volume) override;
    HRESULT SetVolume(long volume) override;
    HRESULT GetBalance(long* balance) override;
    HRESULT SetBalance(long balance) override;
    HRESULT SelectAudioStream(long id) override;
    HRESULT GetAudioStreamCount(long* count) override;
    HRESULT GetAudioStreamInfo(long index, long* id, long* language, long* type, long* channels,
                               long* reserved) override;
    HRESULT SelectSubpictureStream(long id) override;
    HRESULT GetSubpictureStreamCount(long* count) override;
    HRESULT GetSubpictureStreamInfo(long index, long* id, long* language, long* type, long* attributes,
                                    long* reserved) override;
    HRESULT GetCurrentImageInfo(long* size, long* width, long* height, long* aspectX, long* aspectY,
                                long* bitsPerPixel) override;
    HRESULT GetCurrentImage(BYTE* buffer, long width, long height, long stride) override;
    HRESULT SetVideoClippingWindow(HWND window) override;
    HRESULT SetVideoPosition(const RECT* source, const RECT* destination) override;
    HRESULT RepaintVideo(HWND window, HDC dc) override;
    HRESULT DisplayModeChanged() override;
    HRESULT GetBasicVideo(IBasicVideo2** basicVideo) override;
    HRESULT GetVideoWindowHandle(HWND* window) override;
    const GUID* GetEngineType() override;

    // For the owner and the tests: what the engine holds, without a reference.
    IBaseFilter* GetSourceFilter() const { return m_pSource.Get(); }
    IBaseFilter* GetSplitterFilter() const { return m_pSplitter.Get(); }
    IBaseFilter* GetParentSplitterFilter() const { return m_pParentSplitter.Get(); }
    IBaseFilter* GetVideoDecoderFilter() const { return m_pVideoDecoder.Get(); }
    IBaseFilter* GetAudioDecoderFilter() const { return m_pAudioDecoder.Get(); }
    CZUVODSBCBaseAudioRenderer& AudioRenderer() { return m_AudioRenderer; }
    CZUVODSBCEnhancedVideoRenderer& VideoRenderer() { return m_VideoRenderer; }
    bool IsNoVideo() const { return m_bNoVideo; }

private:
    // All of these run under the lock of the calling slot.
    void ReleaseAll();
    HRESULT OpenSource(const wchar_t* path);
    HRESULT BuildSourceGraph(const CLSID& source, const CLSID& splitter, const CLSID& subSplitter);
    HRESULT ConnectAudioStream();
    HRESULT ConnectVideoStream();
    // What differs between the audio and the video stream: the two rows of StreamRoutes.
    struct StreamRoute;
    static const StreamRoute& Route(bool video);
    // The first playable stream of the route's kind, connected to its renderer wrapper.
    HRESULT ConnectStream(const StreamRoute& route);
    // Adds the route's decoder to graph 0, connects `pin` to its input, applies the route's
    // decoder set-up when `setUp`, and connects its output to the renderer wrapper. The first
    // failure is returned.
    HRESULT InsertDecoder(const StreamRoute& route, IPin** pin, const GUID& clsid, bool setUp);
    // Audio, then video unless m_bNoVideo; fails when neither wrapper is connected.
    HRESULT ConnectStreams();
    HRESULT SelectAudioCDTrack(long track);

    // SelectAudioStream and SelectSubpictureStream: the checks, then the choice by index or by ID.
    HRESULT SelectStream(long id, bool subpicture);
    HRESULT SelectStreamByIndex(long index, bool subpicture);
    // The splitter's output pins of a ZUVO_PIN_KIND_* kind.
    HRESULT CountStreamPins(long* count, int kind);
    // The stream pin whose record carries the ID; by index when the pins have no records.
    HRESULT SelectStreamById(long id, bool subpicture);
    // What the index-th stream pin of the kind reports: its identifier for the select
    // operations, no language (0), for audio the format tag and the channel count; 0 reserved.
    HRESULT GetStreamInfo(bool subpicture, long index, long* id, long* language, long* type, long* detail,
                          long* reserved);
    // Where the image slots read the current picture: the video renderer's IBasicVideo, else the
    // graph's.
    HRESULT ImageSource(Microsoft::WRL::ComPtr<IBasicVideo>& video);
    // Makes the renderer that a stored preview window stands for, as SetPreviewOptions would
    // have made it, before an operation whose answer depends on it (full screen, windowless).
    HRESULT MakeOwedRenderer();
    // Reports a refused preview window (the error line names the window and its place) and
    // returns hr.
    HRESULT PreviewOptionsError(HRESULT hr, HWND owner, long style, long x, long y, long width, long height);

    HRESULT SelectAudioStreamByIndex(long index);
    HRESULT SelectAudioStreamById(long id);
    HRESULT ReconnectAudioStream(IPin** pin);
    HRESULT SelectSubpictureStreamByIndex(long index);
    HRESULT SelectSubpictureStreamById(long id);
    HRESULT ReconnectSubpictureStream(IPin** pin);

    // Graph 0's IMediaControl / IMediaSeeking with a reference, or null.
    Microsoft::WRL::ComPtr<IMediaControl> MediaControl();
    Microsoft::WRL::ComPtr<IMediaSeeking> MediaSeeking();
    IFilterGraph2* FilterGraph();
    void RemoveFromGraph(Microsoft::WRL::ComPtr<IBaseFilter>& filter);
    void Error(HRESULT code, const char* format = nullptr, ...) const;

    // Construction results of the sub-objects (and of the base when the caller passes none);
    // written by their constructors, so declared first and without an initialiser.
    HRESULT m_hrParts[4];

    CZUVODSBCDecodersManager m_DecodersManager;
    CZUVODSBCBaseAudioRenderer m_AudioRenderer;
    CZUVODSBCEnhancedVideoRenderer m_VideoRenderer;
    Microsoft::WRL::ComPtr<IPlayerMediaAnalyzer> m_pDetector;
    CCritSec m_csEngine;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pSource;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pSplitter;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pParentSplitter;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pVideoDecoder;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pAudioDecoder;
    std::wstring m_sPath;
    bool m_bNoVideo = false;
    // SetPreviewOptions stored the window without making the renderer it would have made.
    bool m_bRendererOwed = false;
};
