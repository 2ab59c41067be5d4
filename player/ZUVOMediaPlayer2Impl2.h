#pragma once
// The media player: the one COM class a host creates. It chooses an engine when a medium is
// opened and drives it through IZUVOEasyPlayerBase; its worker thread runs the command loop that
// fires the events.
#include <windows.h>
#include <wrl/client.h>

#include <memory>
#include <string>

#include "ZUVOMediaPlayer2.h"
#include "baseclasses/CritSec.h"
#include "com/MCUnknown.h"
#include "base/ScopedHandle.h"
#include "dshow/ZUVODSBCHostWaits.h"
#include "dshow/ZUVODSBCUtils.h"
#include "dshow/ZUVODSBCWorkerThread.h"
#include "player/ZUVOEasyPlayerBase.h"

class CZUVOMediaPlayerEvents;
class CZUVOEngineThread;

struct PREVIEWWINDOWSETTINGS {
    HWND hWnd = nullptr;
    DWORD dwStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    long x = 0;
    long y = 0;
    long lWidth = 320;
    long lHeight = 240;
    RECT rcSource = {0, 0, 0, 0};
    RECT rcDestination = {0, 0, 0, 0};
    bool bWindowless = false;
    HDC hDC = nullptr;
};

struct TRICKPLAYSTATE {
    double dRate = 1.0;
    long lMode = 0;  // 0 normal, 1 forward, 2 backward
    double dStepInterval = 0.2;
};

// Worker commands.
enum ZUVOPlayerCommand : long {
    ZUVO_CMD_START = 1,
    ZUVO_CMD_PAUSE = 2,
    ZUVO_CMD_STOP = 3,
    ZUVO_CMD_CLOSE = 4,
    ZUVO_CMD_QUIT = 5,
    ZUVO_CMD_PROGRESS_ONCE = 6,
    ZUVO_CMD_PROGRESS_LOOP = 7,
    ZUVO_CMD_PROGRESS_THEN_PAUSE = 8,
    ZUVO_CMD_IDLE = 9,
};

// The engine object of the open medium, as the player owns it: the engine interface has no
// destructor, so each engine comes with the deleter of its own class.
using ZUVOEnginePtr = std::unique_ptr<IZUVOEasyPlayerBase, void (*)(IZUVOEasyPlayerBase*)>;

// Make the playback engine and the batch encoder's preview engine. The construction result is
// written to *result; an object whose construction failed is still returned, to be deleted by
// the next close. Null when no object could be made.
ZUVOEnginePtr CreatePlaybackEngine(HRESULT* result);
ZUVOEnginePtr CreatePreviewEngine(HRESULT* result);

// Locks and threads. Client threads take the method lock first, then the command lock or the
// event lock, each only briefly; the worker takes the command lock, the event lock and the engine
// reference lock each alone. No lock is held while the engine is waited for, except the method
// lock (and, while a medium opens, the command lock), which host threads wait for with a wait that
// answers sent messages. The engine runs on its own thread (CZUVOEngineThread); nothing sends to
// a host window while holding a lock that host calls take.
class CZUVOMediaPlayer2Impl2 : public CMCUnknown, public IZUVOMediaPlayer2Windowless, public CZUVODSBCWorkerThread {
public:
    explicit CZUVOMediaPlayer2Impl2(HRESULT* result);
    ~CZUVOMediaPlayer2Impl2() override;

    // Creator of the module object table: the player is never aggregated.
    static CMCUnknown* Create(IUnknown* outer, HRESULT* result);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // IZUVOMediaPlayer2
    STDMETHODIMP OpenFile(LPCWSTR path) override;
    STDMETHODIMP OpenAudioCD(LPCWSTR path, long track) override;
    STDMETHODIMP OpenDVD(LPCWSTR path, long title) override;
    STDMETHODIMP Close() override;
    STDMETHODIMP Play() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP GetState(long* state) override;
    STDMETHODIMP StepBackward() override;
    STDMETHODIMP StepForward() override;
    STDMETHODIMP SetPosition(double seconds) override;
    STDMETHODIMP SetPositionRatio(long numerator, long denominator) override;
    STDMETHODIMP GetPosition(double* seconds) override;
    STDMETHODIMP GetDuration(double* seconds) override;
    STDMETHODIMP SetPlaySpeed(double rate) override;
    STDMETHODIMP GetPlaySpeed(double* rate) override;
    STDMETHODIMP GetFrameDuration(double* seconds) override;
    STDMETHODIMP SetStepInterval(double seconds) override;
    STDMETHODIMP GetStepInterval(double* seconds) override;
    STDMETHODIMP GoToStart() override;
    STDMETHODIMP GoToEnd() override;
    STDMETHODIMP SetPreviewWindow(HWND owner, long top, long left, long width, long height) override;
    STDMETHODIMP SetPreviewPosition(long top, long left) override;
    STDMETHODIMP SetPreviewSize(long width, long height) override;
    STDMETHODIMP SetFullScreen(BOOL full, HWND messageDrain) override;
    STDMETHODIMP GetFullScreen(VARIANT_BOOL* full) override;
    STDMETHODIMP GetVolume(long* volume) override;
    STDMETHODIMP SetVolume(long volume) override;
    STDMETHODIMP GetBalance(long* balance) override;
    STDMETHODIMP SetBalance(long balance) override;
    STDMETHODIMP SetMute(BOOL mute) override;
    STDMETHODIMP GetMute(BOOL* mute) override;
    STDMETHODIMP SelectAudioStream(long id) override;
    STDMETHODIMP GetAudioStreamCount(long* count) override;
    STDMETHODIMP GetAudioStreamInfo(long index, long* id, long* language, long* type, long* channels,
                                    long* reserved) override;
    STDMETHODIMP SelectSubpictureStream(long id) override;
    STDMETHODIMP GetSubpictureStreamCount(long* count) override;
    STDMETHODIMP GetSubpictureStreamInfo(long index, long* id, long* language, long* type, long* attributes,
                                         long* reserved) override;
    STDMETHODIMP GetCurrentImageInfo(long* size, long* width, long* height, long* aspectX, long* aspectY,
                                     long* bitsPerPixel) override;
    STDMETHODIMP GetCurrentImage(BYTE* buffer, long width, long height, long stride) override;
    // IZUVOMediaPlayer2Windowless
    STDMETHODIMP SetVideoClippingWindow(HWND window) override;
    STDMETHODIMP SetVideoPosition(const RECT* source, const RECT* destination) override;
    STDMETHODIMP RepaintVideo(HWND window, HDC dc) override;
    STDMETHODIMP DisplayModeChanged() override;

    // Worker commands (no queue: a new command replaces one not yet taken).
    HRESULT PostCommand(long command);

protected:
    // CZUVODSBCWorkerThread
    HRESULT Run() override;
    HRESULT OnStart() override;

private:
    using EngineRef = std::shared_ptr<CZUVOEngineThread>;
    // What the open medium is: the Open method that took it.
    enum class SourceKind : long { None = 0, MediaFile = 1, AudioCDTrack = 2, DvdTitle = 3 };

    bool HasPreviewEngine() const;
    HRESULT RequirePlaybackEngine() const;
    bool IsPreviewWindowUsable() const;
    // The engine of the open medium with a reference, for the worker: it may be closed meanwhile.
    EngineRef CurrentEngine();

    HRESULT OpenMedium(const wchar_t* path, long number, SourceKind kind);
    HRESULT OpenMedia();
    HRESULT CreateEngine(const wchar_t* path);
    HRESULT CloseMedium();
    HRESULT ReleaseEngine();
    HRESULT CueFirstFrame();
    HRESULT UpdateFrameDuration();
    HRESULT ApplyPreviewOptions();
    HRESULT ApplyPreviewPlacement();
    HRESULT SelectStream(long id, bool audio);
    static HRESULT WaitForEngineState(CZUVOEngineThread& engine, long wanted);
    // Repaints the video window (on the engine's thread, which owns it), then the player's window
    // and, with topLevel, its top-level window: at once when they belong to the calling thread,
    // else by invalidating them, so that no thread waits for a host window's messages.
    void RepaintWindows(CZUVOEngineThread& engine, bool topLevel);

    // Transport.
    long PlayerState() const;
    HRESULT RunEngine();
    HRESULT PauseEngine();
    HRESULT FrameStep(bool forward);
    HRESULT GoTo(bool end);
    HRESULT SeekTo(LONGLONG position, long state);
    void ResetTrickPlay();
    HRESULT SetTrickPlayRate(double rate);
    HRESULT SetEnginePlaySpeed(double rate);
    // Puts the transport back as it was: paused or running at the position (running also restarts
    // the progress loop); stopped needs nothing.
    HRESULT RestoreTransport(long state, LONGLONG position);

    // Worker side. `handled` is the worker command being handled (0 from a client thread): a
    // command posted meanwhile supersedes the end-of-medium handling, which then fires nothing.
    HRESULT TrickPlayStep();
    HRESULT ReportProgress();
    HRESULT ProgressStep();
    HRESULT StopAndRewind(bool fireStop, long handled);
    bool IsCurrentCommand(long command);
    void GoIdleAfter(long handled, long next);
    void SetPlayerState(long state);
    void HandleCommand(long command);

    // Whether the call comes from inside an event handler: such calls are refused.
    bool IsHandlerCall() const;
    HRESULT FireStart();
    HRESULT FireStop();
    HRESULT FirePause();
    HRESULT FireProgress(double position, double duration);

    CZUVOHostLock m_csMethod;
    // The engine in use, as the client threads see it under the method lock; null while no medium
    // is open. The worker takes its own reference through CurrentEngine.
    CZUVOEngineThread* m_pEngine = nullptr;
    CCritSec m_csEngineRef;
    EngineRef m_spEngine;
    CZUVOMediaPlayerEvents* m_pEvents = nullptr;
    volatile LONGLONG m_llDuration = 0;
    long m_lNumber = -1;
    SourceKind m_eSourceKind = SourceKind::None;
    std::wstring m_wsPath;
    Microsoft::WRL::ComPtr<IUnknown> m_pLoader;  // the aggregated loader's inner unknown
    PREVIEWWINDOWSETTINGS m_Preview;
    long m_lVolume = 0;
    long m_lBalance = 0;
    bool m_bMute = false;
    volatile long m_lState = 0;
    LONGLONG m_llFrameDuration = 400000;
    TRICKPLAYSTATE m_TrickPlay;
    CZUVODSBCPerformanceTimer m_Timer;
    CZUVOHostLock m_csEvent;
    CScopedHandle m_hCommandEvent;
    long m_lCommand = ZUVO_CMD_IDLE;
};
