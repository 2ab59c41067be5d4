#pragma once
// The engine of the open medium on a thread of its own. The thread makes the engine, so the
// filter graph and the video renderer's window belong to it, runs every engine operation that
// the player asks for, one after the other, pumps its messages between them, and destroys the
// engine again. A caller waits for its operation with a wait that answers the messages sent to
// its own thread: the renderer's window is a child of the host's window, and whatever the graph
// sends to the host's windows while it works is answered, whether the host pumps messages during
// the call or not. Every wait has a time-out; an engine that does not answer in time is given up
// (its thread keeps the module loaded until it ends) and every later call fails at once.
//
// The object is the engine interface itself, so the player drives it as it drives the engine.
// It is shared: the player's worker holds it while it calls it, and Shutdown (or the last
// reference) destroys the engine on its thread.
#include <windows.h>

#include <functional>
#include <memory>

#include "player/ZUVOMediaPlayer2Impl2.h"

class CZUVOEngineThread final : public IZUVOEasyPlayerBase {
public:
    using Factory = ZUVOEnginePtr (*)(HRESULT* result);
    using Step = std::function<HRESULT(IZUVOEasyPlayerBase& engine)>;

    // How long a caller waits for one operation: opening reads and analyses the medium.
    static constexpr DWORD kOpenTimeoutMs = 60000;
    static constexpr DWORD kCallTimeoutMs = 20000;
    // How long shutting down waits for the engine's destruction and the thread's end.
    static constexpr DWORD kShutdownTimeoutMs = 20000;

    // Starts the thread, which makes the engine with the factory. *result: the engine's
    // construction result, or why there is none. Null when no engine could be made at all. A
    // thread that has not made its engine within timeoutMs (VFW_E_TIMEOUT) is told to leave: it
    // destroys the engine and ends as soon as the factory returns.
    static std::shared_ptr<CZUVOEngineThread> Start(Factory factory, HRESULT* result,
                                                    DWORD timeoutMs = kOpenTimeoutMs);

    ~CZUVOEngineThread();
    CZUVOEngineThread(const CZUVOEngineThread&) = delete;
    CZUVOEngineThread& operator=(const CZUVOEngineThread&) = delete;

    // Destroys the engine on its thread and waits for the thread to end; operations called
    // afterwards answer E_ACCESSDENIED. S_OK, or VFW_E_TIMEOUT when the thread did not end.
    HRESULT Shutdown();
    // Runs a step of the caller's own with the engine, on the engine thread.
    HRESULT Invoke(Step step, DWORD timeoutMs = kCallTimeoutMs);
    // An operation did not finish in time: the engine is given up.
    bool IsHung() const;
    // Asks the engine for its state until it reports the wanted one settled, answers
    // VFW_S_CANT_CUE or fails, for up to kStateRounds rounds and kStateWaitMs. The last GetState
    // result; reaching the state is not required: the caller goes on either way.
    static constexpr int kStateRounds = 100;
    static constexpr DWORD kStateWaitMs = 10000;
    HRESULT WaitForState(long wanted);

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

    struct Shared;

private:
    explicit CZUVOEngineThread(std::shared_ptr<Shared> shared);

    // Queues the step and waits for it. A step that may be given up while it runs touches no
    // memory of the caller: what it writes goes to copies (CallWithOutputs).
    HRESULT Post(Step step, DWORD timeoutMs, bool mayGiveUpWhileRunning);
    // Calls call(engine, copies...) with copies of the out-parameters, which are written back
    // when the operation has finished.
    template <class Call, class... Out>
    HRESULT CallWithOutputs(Call call, Out*... outputs);

    std::shared_ptr<Shared> m_shared;
    const GUID* m_pEngineType = nullptr;
};
