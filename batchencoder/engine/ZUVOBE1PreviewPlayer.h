#pragma once
// The media player's engine for a batch-encoder job document: it opens the document (a file or
// the document text), hands the job to a batch encoder in preview mode with an audio and a video
// renderer wrapper for the host's window, and drives the encoder's preview graph. Play speed,
// stream selection and disc opening are not offered.
//
// Duration, position and end of medium follow the segment being previewed: the duration is the
// segment's length, and positions count from the segment's start.
//
// No reference count: the media player creates it through the preview engine factory and
// deletes it through the same factory (ZUVOBE1PreviewEngineFactory.h). Every operation but the
// disc openings, the reserved slot and GetEngineType runs under the engine's lock.
#include <windows.h>
#include <control.h>
#include <strmif.h>

#include <memory>

#include "baseclasses/CritSec.h"
#include "player/ZUVOEasyPlayerBase.h"

class CFennorBatchEncoder;
class CZUVODSBCBaseAudioRenderer;
class CZUVODSBCEnhancedVideoRenderer;

class CZUVOBE1PreviewPlayer final : public IZUVOEasyPlayerBase {
public:
    // *result (may be null): S_OK; a result that holds a failure already is left as it is.
    explicit CZUVOBE1PreviewPlayer(HRESULT* result);
    ~CZUVOBE1PreviewPlayer();
    CZUVOBE1PreviewPlayer(const CZUVOBE1PreviewPlayer&) = delete;
    CZUVOBE1PreviewPlayer& operator=(const CZUVOBE1PreviewPlayer&) = delete;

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

    // For the tests: what the engine holds, without a reference.
    CFennorBatchEncoder* GetEncoder() const { return m_pEncoder.get(); }
    CZUVODSBCBaseAudioRenderer* GetAudioRenderer() const { return m_pAudioRenderer.get(); }
    CZUVODSBCEnhancedVideoRenderer* GetVideoRenderer() const { return m_pVideoRenderer.get(); }

private:
    // Under the lock: the encoder is told to stop and to let go of the wrappers, then the
    // wrappers go and the encoder last.
    void ReleaseAll();
    HRESULT OpenJob(const wchar_t* text);
    // Graph 0's media control and seeking, both present: E_ACCESSDENIED without an encoder,
    // E_POINTER without either interface.
    HRESULT GraphControls(IMediaControl** control, IMediaSeeking** seeking);
    // The previewed segment in the input's time.
    HRESULT Segment(LONGLONG* start, LONGLONG* stop);
    // Where the image slots read the current picture: the video renderer's IBasicVideo, else the
    // graph's.
    HRESULT ImageSource(IBasicVideo** video);

    CCritSec m_csLock;
    std::unique_ptr<CZUVODSBCBaseAudioRenderer> m_pAudioRenderer;
    std::unique_ptr<CZUVODSBCEnhancedVideoRenderer> m_pVideoRenderer;
    std::unique_ptr<CFennorBatchEncoder> m_pEncoder;
};
