/*
 * Implements the player object that a host controls: it opens a medium by creating an engine on
 * its own thread, drives that engine through transport, seek, speed, stream and window calls, and
 * reports to the host by events. Public methods refuse calls from event handlers, except
 * GetStepInterval, and run one at a time under a method lock. A worker thread reads a single
 * command slot, fires most events and moves the position when a speed is emulated. Host calls
 * usually post the idle command, change the engine, then post the command for the worker. Settings
 * made without an engine are stored here.
 */
#include "player/ZUVOMediaPlayer2Impl2.h"

#include <vfwmsgs.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/TextHelpers.h"
#include "com/ZUVOManagerComponentsLoader.h"
#include "com/ComBoundary.h"
#include "player/ZUVOEngineThread.h"
#include "player/ZUVOMediaPlayerEvents.h"

namespace {

constexpr double kUnitsPerSecond = 10000000.0;

// Seconds at the interface, 100-ns units inside (truncated toward zero).
LONGLONG ToUnits(double seconds)
{
    // The cast cuts the fraction off: 1.5 seconds become 15000000 units, and anything below one
    // unit becomes 0.
    return static_cast<LONGLONG>(seconds * kUnitsPerSecond);
}

double ToSeconds(LONGLONG units)
{
    return static_cast<double>(units) / kUnitsPerSecond;
}
// 400000 units are 40 ms, one frame at 25 frames per second. It is used until a medium gives its
// own value.
constexpr LONGLONG kDefaultFrameDuration = 400000;
// In pixels, for width and height alike: a preview of 15 by 200 is too small to open a medium in.
constexpr long kMinimumPreviewSize = 16;
// Milliseconds between two progress reports in normal play.
constexpr DWORD kProgressInterval = 300;
// Seconds before the end at which a medium already counts as finished, since the last reported
// position may stay short of the full duration.
constexpr double kEndMargin = 0.2;
// DirectShow counts volume in hundredths of a decibel from 0 downwards, so this is -100 dB, which
// is silence.
constexpr long kMuteVolume = -10000;


// Rectangles with swapped edges count as empty too, because their width or height comes out
// negative.
bool IsEmptyRect(const RECT& rect)
{
    return rect.right - rect.left < 1 || rect.bottom - rect.top < 1;
}

// An empty rectangle in the preview settings means that none was given, and the engine is told so
// with null. The result points at the argument, so it is valid only as long as that rectangle is.
const RECT* RectOrNull(const RECT& rect)
{
    return IsEmptyRect(rect) ? nullptr : &rect;
}

// A batch-encoder job document is recognised by the start of its root element, in the first
// bytes of an existing file or anywhere in a string that names no file (job XML handed over).
HRESULT IsJobEntryDocument(const wchar_t* path)
{
    static const char kMarker[] = "<CFennorBEJobEntry";
    static const wchar_t kMarkerW[] = L"<CFennorBEJobEntry";
    if (!path)
        return E_INVALIDARG;
    // Has three answers: S_OK for a job document, S_FALSE for anything else, and a failure for a
    // null path or a file that cannot be opened. CreateEngine picks the engine by the first two
    // and stops on the third.
    if (FileExists(path)) {
        // A folder (a disc root) is no job document.
        if (IsDirectory(path))
            return S_FALSE;
        FILE* file = _wfopen(path, L"rb");
        if (!file)
            return E_FAIL;
        char head[256] = {};
        size_t read = std::fread(head, 1, sizeof(head), file);
        std::fclose(file);
        // Without the terminating zero, which a file would not contain after the marker.
        const size_t markerLength = sizeof(kMarker) - 1;
        // The bound keeps the comparison inside the bytes really read. The marker has 18
        // characters, so in a full head of 256 bytes the last start tried is 238, and a file
        // shorter than 18 bytes is not searched at all.
        for (size_t i = 0; i + markerLength <= read; ++i) {
            if (std::memcmp(head + i, kMarker, markerLength) == 0)
                return S_OK;
        }
        return S_FALSE;
    }
    return std::wcsstr(path, kMarkerW) ? S_OK : S_FALSE;
}

}  // namespace

// ---------------------------------------------------------------- creation and identity

CMCUnknown* CZUVOMediaPlayer2Impl2::Create(IUnknown*, HRESULT* result)
{
    // The first parameter is ignored, so the player is not aggregated. Null is returned only when
    // memory is short; a player whose constructor failed is returned together with its failure
    // code, and the caller has to check the code.
    HRESULT hr = S_OK;
    auto* player = new (std::nothrow) CZUVOMediaPlayer2Impl2(&hr);
    if (!player) {
        if (result)
            *result = E_OUTOFMEMORY;
        return nullptr;
    }
    if (result)
        *result = hr;
    return player;
}

// Builds the parts in the order in which they are needed and starts the worker last, so that the
// worker finds the event, the event source and the frame duration in place. Failures of the parts
// are all reported as E_FAIL.
CZUVOMediaPlayer2Impl2::CZUVOMediaPlayer2Impl2(HRESULT* result) : CMCUnknown("CZUVOMediaPlayer2Impl2", nullptr, false)
{
    // Auto-reset: one wait of the worker takes the signal.
    m_hCommandEvent.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));

    HRESULT hr = S_OK;
    auto* events = new (std::nothrow) CZUVOMediaPlayerEvents(GetOwner(), &hr);
    if (!events || FAILED(hr)) {
        delete events;
        hr = E_FAIL;
    } else {
        m_pEvents = events;
        // The player's own reference on the event source's inner object, given back in the
        // destructor.
        m_pEvents->NonDelegatingAddRef();
    }
    if (SUCCEEDED(hr)) {
        auto* loader = new (std::nothrow) CZUVOManagerComponentsLoader(GetOwner());
        if (loader)
            m_pLoader = loader->GetInnerUnknown();
        else
            hr = E_FAIL;
        // There is no engine yet, so this just sets the default frame duration.
        UpdateFrameDuration();
        if (!m_hCommandEvent || Start() != 1)
            hr = E_FAIL;
    }
    if (result)
        *result = hr;
}

CZUVOMediaPlayer2Impl2::~CZUVOMediaPlayer2Impl2()
{
    // The order is needed: the medium is closed first, then the worker is told to quit and joined,
    // and only then is the event source released, because the worker fires through it until it
    // ends.
    CloseMedium();
    PostCommand(ZUVO_CMD_IDLE);
    PostCommand(ZUVO_CMD_QUIT);
    Join();
    if (m_pEvents)
        m_pEvents->NonDelegatingRelease();
}

HRESULT STDMETHODCALLTYPE CZUVOMediaPlayer2Impl2::NonDelegatingQueryInterface(REFIID riid, void** ppv)
try {
    if (!ppv)
        return E_POINTER;
    // The base interface and the windowless one are answered with the same pointer, so a host can
    // ask for either and use the same object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IZUVOMediaPlayer2) ||
        IsEqualIID(riid, IID_IZUVOMediaPlayer2Windowless)) {
        *ppv = static_cast<IZUVOMediaPlayer2Windowless*>(this);
        NonDelegatingAddRef();
        return S_OK;
    }
    // Connection points and the component loader are separate inner objects. Their own inner
    // QueryInterface answers, and so also counts the reference.
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
        if (m_pEvents)
            return m_pEvents->NonDelegatingQueryInterface(riid, ppv);
    } else if (IsEqualIID(riid, IID_IZUVOManagerComponentsLoader)) {
        if (m_pLoader)
            return m_pLoader->QueryInterface(riid, ppv);
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}
ZUVO_COM_CATCH

ULONG STDMETHODCALLTYPE CZUVOMediaPlayer2Impl2::NonDelegatingRelease()
{
    LONG count = InterlockedDecrement(&m_lRef);
    if (count != 0)
        return static_cast<ULONG>(count);
    if (IsWorkerThread()) {
        // The last reference went inside an event handler: the worker cannot join itself, so it
        // leaves its loop and destroys the player once the handler and the loop have returned.
        DeleteOnThreadExit();
        PostCommand(ZUVO_CMD_QUIT);
        return 0;
    }
    delete this;
    return 0;
}

// ---------------------------------------------------------------- common helpers

CZUVOMediaPlayer2Impl2::EngineRef CZUVOMediaPlayer2Impl2::CurrentEngine()
{
    // Gives the worker a reference of its own. ReleaseEngine can then drop the player's reference
    // at any time without destroying the object under a running worker call. Methods under the
    // method lock use the raw m_pEngine instead.
    CAutoLock lock(m_csEngineRef);
    return m_spEngine;
}

bool CZUVOMediaPlayer2Impl2::HasPreviewEngine() const
{
    return m_pEngine && IsEqualGUID(*m_pEngine->GetEngineType(), GUID_ZUVOBE1PreviewPlayerEngine);
}

// Play speed, step interval and the stream operations belong to the playback engine.
HRESULT CZUVOMediaPlayer2Impl2::RequirePlaybackEngine() const
{
    // E_POINTER means that no medium is open, E_ACCESSDENIED that the open one runs on another
    // engine, such as the preview's.
    if (!m_pEngine)
        return E_POINTER;
    return IsEqualGUID(*m_pEngine->GetEngineType(), GUID_ZUVOEasyPlayerEngine) ? S_OK : E_ACCESSDENIED;
}

bool CZUVOMediaPlayer2Impl2::IsPreviewWindowUsable() const
{
    // A style of 0 makes the window unusable as well, however large it is.
    return m_Preview.hWnd && m_Preview.dwStyle != 0 && m_Preview.lWidth >= kMinimumPreviewSize &&
           m_Preview.lHeight >= kMinimumPreviewSize;
}

void CZUVOMediaPlayer2Impl2::SetPlayerState(long state)
{
    // Interlocked because the worker writes the state at the end of a medium while host threads
    // read it.
    InterlockedExchange(&m_lState, state);
}

HRESULT CZUVOMediaPlayer2Impl2::ApplyPreviewOptions()
{
    // Expects an engine; every caller makes sure of one first.
    return m_pEngine->SetPreviewOptions(m_Preview.hWnd, static_cast<long>(m_Preview.dwStyle), m_Preview.x,
                                        m_Preview.y, m_Preview.lWidth, m_Preview.lHeight);
}

namespace {

// Paints a window of the calling thread at once; another thread's window is only invalidated, so
// that its thread paints it when it next handles its messages and nobody waits for that thread.
// Either way nothing is left to wait for afterwards: the painting is done or is that thread's.
void RepaintWindow(HWND window)
{
    if (!window)
        return;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        UpdateWindow(window);
    else
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE);
}

}  // namespace

void CZUVOMediaPlayer2Impl2::RepaintWindows(CZUVOEngineThread& engine, bool topLevel)
{
    // The video window belongs to the engine's thread, which paints it itself before it answers.
    engine.Invoke([](IZUVOEasyPlayerBase& e) {
        HWND video = nullptr;
        if (SUCCEEDED(e.GetVideoWindowHandle(&video)) && video)
            UpdateWindow(video);
        return S_OK;
    });
    // The host's windows are painted from this thread, after the engine's thread has dealt with
    // the video window. The top-level window is included only when a medium has just been opened.
    const HWND window = m_Preview.hWnd;
    if (window) {
        RepaintWindow(window);
        if (topLevel)
            RepaintWindow(GetTopLevelWindow(window));
    }
}

HRESULT CZUVOMediaPlayer2Impl2::WaitForEngineState(CZUVOEngineThread& engine, long wanted)
{
    // The callers do not look at the result: an engine that has not settled in time does not stop
    // the operation.
    return engine.WaitForState(wanted);
}

HRESULT CZUVOMediaPlayer2Impl2::UpdateFrameDuration()
{
    // Set first, so each early return below leaves a usable value behind.
    m_llFrameDuration = kDefaultFrameDuration;
    if (!m_pEngine)
        return S_FALSE;
    // The graph's interfaces are used on the engine's own thread.
    auto perFrame = std::make_shared<REFTIME>(0);
    // The result lies in a shared_ptr because this step may still run after Invoke has timed out.
    // The ComPtr is local to the step, so the interface is also released on the engine's thread.
    HRESULT hr = m_pEngine->Invoke([perFrame](IZUVOEasyPlayerBase& e) {
        Microsoft::WRL::ComPtr<IBasicVideo2> basicVideo;
        HRESULT got = e.GetBasicVideo(basicVideo.GetAddressOf());
        if (FAILED(got) || !basicVideo)
            return FAILED(got) ? got : E_POINTER;
        return basicVideo->get_AvgTimePerFrame(perFrame.get());
    });
    if (FAILED(hr))
        return S_FALSE;
    // An engine that reports 0.04 seconds gives 400000. It may also report 0, which FrameStep
    // handles.
    m_llFrameDuration = ToUnits(*perFrame);
    return S_OK;
}

// ---------------------------------------------------------------- events

bool CZUVOMediaPlayer2Impl2::IsHandlerCall() const
{
    // On the worker (events of multithreaded hosts), or in a handler called on the host's thread.
    return IsWorkerThread() || (m_pEvents && m_pEvents->IsHandlingOnThisThread());
}

HRESULT CZUVOMediaPlayer2Impl2::FireStart()
{
    if (!m_pEvents)
        return E_ACCESSDENIED;
    // The four Fire methods take this same lock, since events come from the worker and, when
    // stepping frames, from the host's calling thread.
    CZUVOHostAutoLock lock(m_csEvent);
    return m_pEvents->FireOnStart();
}

HRESULT CZUVOMediaPlayer2Impl2::FireStop()
{
    if (!m_pEvents)
        return E_ACCESSDENIED;
    CZUVOHostAutoLock lock(m_csEvent);
    return m_pEvents->FireOnStop();
}

HRESULT CZUVOMediaPlayer2Impl2::FirePause()
{
    if (!m_pEvents)
        return E_ACCESSDENIED;
    CZUVOHostAutoLock lock(m_csEvent);
    return m_pEvents->FireOnPause();
}

HRESULT CZUVOMediaPlayer2Impl2::FireProgress(double position, double duration)
{
    if (!m_pEvents)
        return E_ACCESSDENIED;
    CZUVOHostAutoLock lock(m_csEvent);
    return m_pEvents->FireOnProgress(position, duration);
}

// ---------------------------------------------------------------- worker command loop

HRESULT CZUVOMediaPlayer2Impl2::PostCommand(long command)
{
    // The command is a single slot, not a queue: a new command replaces one the worker has not yet
    // read. Host calls use this to cancel work by posting the idle command. The event also ends a
    // wait between two progress steps early.
    CAutoLock lock(m_csThird);
    m_lCommand = command;
    SetEvent(m_hCommandEvent.Get());
    return S_OK;
}

HRESULT CZUVOMediaPlayer2Impl2::OnStart()
{
    ResetEvent(m_hCommandEvent.Get());
    return S_OK;
}

bool CZUVOMediaPlayer2Impl2::IsCurrentCommand(long command)
{
    // Lets the worker find out, after a long step, whether the host has posted something else in
    // the meantime.
    CAutoLock lock(m_csThird);
    return m_lCommand == command;
}

void CZUVOMediaPlayer2Impl2::GoIdleAfter(long handled, long next)
{
    // Compares and replaces under one hold of the lock; done in two steps, a command posted in
    // between would be overwritten.
    CAutoLock lock(m_csThird);
    // A command posted while this one was handled stays for the next round.
    if (m_lCommand == handled) {
        m_lCommand = next;
        SetEvent(m_hCommandEvent.Get());
    }
}

// Reads the slot and handles its command, round after round, until it finds the quit command. A
// command that leaves itself in the slot, like the progress loop, is simply run again in the next
// round.
HRESULT CZUVOMediaPlayer2Impl2::Run()
{
    SetPlayerState(0);
    for (;;) {
        // Must come before the slot is read. A command posted before the reset is found by the
        // read, and one posted after it leaves the event set, so the next wait returns at once;
        // the other way round a post could be slept through.
        ResetEvent(m_hCommandEvent.Get());
        long command = ZUVO_CMD_IDLE;
        {
            CAutoLock lock(m_csThird);
            command = m_lCommand;
        }
        if (command == ZUVO_CMD_QUIT) {
            GoIdleAfter(command, ZUVO_CMD_IDLE);
            return S_OK;
        }
        try {
            HandleCommand(command);
        } catch (...) {
            // Nothing of a failed round may end the loop: the command is simply dropped.
            GoIdleAfter(command, ZUVO_CMD_IDLE);
        }
    }
}

// Each case ends by moving the slot on with GoIdleAfter, except the progress loop, which stays in
// place until the end is reached or another command arrives.
void CZUVOMediaPlayer2Impl2::HandleCommand(long command)
{
    switch (command) {
    case ZUVO_CMD_START:
        FireStart();
        // Playing begins with one start event and then turns into the progress loop.
        GoIdleAfter(command, ZUVO_CMD_PROGRESS_LOOP);
        break;
    case ZUVO_CMD_PAUSE:
        FirePause();
        GoIdleAfter(command, ZUVO_CMD_IDLE);
        break;
    case ZUVO_CMD_STOP:
        FireStop();
        GoIdleAfter(command, ZUVO_CMD_IDLE);
        break;
    case ZUVO_CMD_CLOSE:
        GoIdleAfter(command, ZUVO_CMD_IDLE);
        break;
    case ZUVO_CMD_PROGRESS_ONCE:
        // E_FAIL stands both for the end of the medium and for a position that cannot be read;
        // either way the medium is stopped and rewound, unless the host has posted a new command
        // by now.
        if (ReportProgress() == E_FAIL && IsCurrentCommand(command))
            StopAndRewind(true, command);
        GoIdleAfter(command, ZUVO_CMD_IDLE);
        break;
    case ZUVO_CMD_PROGRESS_LOOP:
        if (ProgressStep() == E_FAIL && IsCurrentCommand(command)) {
            StopAndRewind(true, command);
            GoIdleAfter(command, ZUVO_CMD_IDLE);
        }
        break;
    case ZUVO_CMD_PROGRESS_THEN_PAUSE:
        // The result is ignored on purpose of the command: after a jump to the end the position
        // lies within the end margin, and rewinding there would undo the jump.
        ReportProgress();
        FirePause();
        GoIdleAfter(command, ZUVO_CMD_IDLE);
        break;
    default:
        // Covers the idle command: the worker sleeps without a time-out until PostCommand sets the
        // event.
        WaitForSingleObject(m_hCommandEvent.Get(), INFINITE);
        break;
    }
}

// Fires one progress event and tells whether the end is reached. With a duration of 10 seconds, a
// position of 9.85 is reported and then answered with E_FAIL, since it is past 9.8. A medium of
// 0.2 seconds or less counts as finished from its start.
HRESULT CZUVOMediaPlayer2Impl2::ReportProgress()
{
    EngineRef engine = CurrentEngine();
    if (!engine)
        return E_POINTER;
    const double duration = ToSeconds(m_llDuration);
    LONGLONG current = 0;
    if (FAILED(engine->GetPosition(&current)))
        return E_FAIL;
    // Let go before the event is fired, so the worker keeps no engine alive while the host's
    // handler runs.
    engine.reset();
    double position = ToSeconds(current);
    // The engine's position can lie past the duration, for instance after a forward jump in trick
    // play; the host gets the duration at most.
    if (position > duration)
        position = duration;
    FireProgress(position, duration);
    return position >= duration - kEndMargin ? E_FAIL : S_OK;
}

// One round of the progress loop. S_FALSE means go on, E_FAIL means that the medium is over.
HRESULT CZUVOMediaPlayer2Impl2::ProgressStep()
{
    // Without an engine there is nothing to report: the loop ends as at the end of a medium
    // (rather than polling round after round without a wait).
    if (!CurrentEngine())
        return E_FAIL;
    if (m_TrickPlay.lMode != 0)
        return TrickPlayStep();
    HRESULT hr = ReportProgress();
    if (FAILED(hr))
        return hr;
    // Sleeps 300 ms, or less if a command arrives.
    WaitForSingleObject(m_hCommandEvent.Get(), kProgressInterval);
    return S_FALSE;
}

// Emulates a speed by seeking a paused engine. At rate 2.0 with an interval of 0.1 seconds, each
// step moves 0.2 seconds, or 2000000 units, and comes about every 100 ms. Mode 2 moves backwards
// by the same amount.
HRESULT CZUVOMediaPlayer2Impl2::TrickPlayStep()
{
    // Works on a copy, so that the rate, mode and interval used in this step belong together from
    // here on.
    const TRICKPLAYSTATE trick = m_TrickPlay;
    {
        EngineRef engine = CurrentEngine();
        if (!engine)
            return E_FAIL;
        // A negative start value makes an engine that reports success without writing a position
        // fail the test below.
        LONGLONG position = LLONG_MIN;
        if (FAILED(engine->GetPosition(&position)))
            return E_FAIL;
        // Started before the seek, so that the time spent on seeking and on the host's handler is
        // taken off the pause at the end.
        m_Timer.Start();
        const double magnitude = trick.dRate < 0 ? -trick.dRate : trick.dRate;
        const LONGLONG jump = ToUnits(magnitude * trick.dStepInterval);
        if (position < 0)
            return E_FAIL;
        LONGLONG target = position + jump;
        if (trick.lMode == 2) {
            target = position - jump;
            // With a jump of 2000000 units from position 1500000 the target would be -500000: the
            // medium is set to 0 and reported as finished.
            if (target < 0) {
                engine->SetPosition(0);
                return E_FAIL;  // the start is reached
            }
        }
        if (engine->SetPosition(target) != S_OK)
            return E_FAIL;
    }
    HRESULT hr = ReportProgress();
    if (FAILED(hr))
        return hr;
    const LONGLONG wait = static_cast<LONGLONG>(trick.dStepInterval * 1000.0);
    // If the work took 30 ms of a 100 ms interval, 70 ms are left to wait. Work that took longer
    // than the interval leads straight into the next step.
    const LONGLONG remaining = wait - m_Timer.GetElapsedMilliseconds();
    if (remaining >= 1)
        WaitForSingleObject(m_hCommandEvent.Get(), static_cast<DWORD>(remaining));
    return S_FALSE;
}

// Brings the medium back to its start and stops it, for the host's Stop and for the worker at the
// end of play. handled is the worker's current command, or 0 when the host calls, in which case no
// test for a newer command is made.
HRESULT CZUVOMediaPlayer2Impl2::StopAndRewind(bool fireStop, long handled)
{
    EngineRef engine = CurrentEngine();
    if (!engine)
        return S_FALSE;
    if (IsEqualGUID(*engine->GetEngineType(), GUID_ZUVOEasyPlayerEngine)) {
        // The playback engine stops, takes the start while stopped and cues the first frame there,
        // as after opening: one transition of the graph fewer than a pause before the seek, and
        // none at all for a sound, which has no frame to cue and stays stopped.
        engine->Stop();
        engine->SetPosition(0);
        if (SUCCEEDED(engine->StopWhenReady()))
            WaitForEngineState(*engine, ZUVO_ENGINE_STOPPED);
    } else if (SUCCEEDED(engine->Pause())) {
        // A preview's stop when ready is a plain stop: it shows its start by pausing there.
        WaitForEngineState(*engine, ZUVO_ENGINE_PAUSED);
        engine->SetPosition(0);
        WaitForEngineState(*engine, ZUVO_ENGINE_PAUSED);
    } else {
        WaitForEngineState(*engine, ZUVO_ENGINE_PAUSED);
    }
    RepaintWindows(*engine, false);
    // Follows the cueing in both branches, after the start picture has been painted.
    engine->Stop();
    // Full screen is left at the end of play as well as on a stop by the host.
    BOOL full = FALSE;
    if (SUCCEEDED(engine->IsFullScreen(&full)) && full)
        engine->SetFullScreen(FALSE, nullptr);
    // As in ReportProgress, the engine is let go before the host's handlers run.
    engine.reset();
    // A client command posted meanwhile (a close, a new play) takes over: the end of the medium is
    // not reported after it.
    if (handled != 0 && !IsCurrentCommand(handled))
        return S_FALSE;
    const double duration = ToSeconds(m_llDuration);
    FireProgress(0.0, duration);
    Sleep(0);
    if (fireStop) {
        FireStop();
        Sleep(0);
    }
    // Set last: during the events above the player still has its former state.
    SetPlayerState(ZUVO_ENGINE_STOPPED);
    return S_OK;
}

// ---------------------------------------------------------------- opening and closing
//
// Every operation but GetStepInterval refuses calls made from inside an event handler (on the
// worker thread, or on a host's thread that gets its events there) before it takes a lock or
// looks at its arguments; then it holds the recursive method lock until it returns.

#define ZUVO_PLAYER_ENVELOPE()      \
    if (IsHandlerCall())            \
        return E_ACCESSDENIED;      \
    CZUVOHostAutoLock methodLock(m_csMethod)

STDMETHODIMP CZUVOMediaPlayer2Impl2::OpenFile(LPCWSTR path)
try {
    ZUVO_PLAYER_ENVELOPE();
    // A file has no track or title, so the number is -1.
    return OpenMedium(path, -1, SourceKind::MediaFile);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::OpenAudioCD(LPCWSTR path, long track)
try {
    ZUVO_PLAYER_ENVELOPE();
    return OpenMedium(path, track, SourceKind::AudioCDTrack);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::OpenDVD(LPCWSTR path, long title)
try {
    ZUVO_PLAYER_ENVELOPE();
    return OpenMedium(path, title, SourceKind::DvdTitle);
}
ZUVO_COM_CATCH

HRESULT CZUVOMediaPlayer2Impl2::OpenMedium(const wchar_t* path, long number, SourceKind kind)
{
    // The arguments are checked before anything is closed: a null path or an unusable window
    // leaves the current medium open, while a later failure leaves none.
    if (!path)
        return E_POINTER;
    if (!IsPreviewWindowUsable())
        return E_ACCESSDENIED;
    CloseMedium();
    // These follow CloseMedium because closing resets the number, the kind and the path.
    m_lNumber = number;
    m_eSourceKind = kind;
    m_wsPath = path;
    HRESULT hr = OpenMedia();
    if (FAILED(hr)) {
        // OpenMedia can fail with the engine already stored; this removes it, so the player is
        // either fully open or closed.
        CloseMedium();
        return hr;
    }
    return S_OK;
}

HRESULT CZUVOMediaPlayer2Impl2::OpenMedia()
{
    // Held for the whole opening. The worker needs this lock to read its command, so it takes up
    // nothing new until the medium is ready or has failed. Nested use on this thread is fine, as
    // the lock is recursive.
    CAutoLock commandLock(m_csThird);
    HRESULT hr = CreateEngine(m_wsPath.c_str());
    if (FAILED(hr))
        return hr;
    switch (m_eSourceKind) {
    case SourceKind::MediaFile:
        hr = m_pEngine->OpenFile(m_wsPath.c_str());
        break;
    case SourceKind::AudioCDTrack:
        hr = m_pEngine->OpenAudioCD(m_wsPath.c_str(), m_lNumber);
        break;
    case SourceKind::DvdTitle:
        hr = m_pEngine->OpenDVD(m_wsPath.c_str(), m_lNumber);
        break;
    default:
        hr = E_INVALIDARG;
        break;
    }
    if (FAILED(hr))
        return hr;
    LONGLONG duration = 0;
    hr = m_pEngine->GetDuration(&duration);
    if (FAILED(hr)) {
        // A medium whose length cannot be read has no duration to keep.
        m_llDuration = 0;
        return hr;
    }
    m_llDuration = duration;
    // An audio CD track has no picture to place, so it skips this step.
    if (m_Preview.hWnd && (m_eSourceKind == SourceKind::MediaFile || m_eSourceKind == SourceKind::DvdTitle)) {
        // In windowless mode a destination the host gave stays where the host put it; only
        // without one is the video placed by the preview settings.
        if (m_Preview.bWindowless && !IsEmptyRect(m_Preview.rcDestination))
            hr = m_pEngine->SetVideoPosition(RectOrNull(m_Preview.rcSource), RectOrNull(m_Preview.rcDestination));
        else
            hr = ApplyPreviewOptions();
        if (FAILED(hr))
            return hr;
    }
    hr = CueFirstFrame();
    if (FAILED(hr))
        return hr;
    // The player counts as stopped although CueFirstFrame leaves the engine paused on the first
    // picture. Play, Pause and Stop decide by the player's state, not by the engine's.
    SetPlayerState(ZUVO_ENGINE_STOPPED);
    return S_OK;
}

HRESULT CZUVOMediaPlayer2Impl2::CreateEngine(const wchar_t* path)
{
    // The answer also chooses the engine below: S_OK gives the preview engine, S_FALSE the
    // playback engine.
    HRESULT hr = IsJobEntryDocument(path);
    if (FAILED(hr))
        return hr;
    // The engine is made on a thread of its own, which then owns its graph and video window.
    HRESULT constructed = S_OK;
    EngineRef engine =
        CZUVOEngineThread::Start(hr == S_OK ? &CreatePreviewEngine : &CreatePlaybackEngine, &constructed);
    // No thread object at all. A null pointer with a success code would be contradictory, so it
    // still becomes a failure.
    if (!engine)
        return FAILED(constructed) ? constructed : E_OUTOFMEMORY;
    // An engine whose construction failed is never used: it goes again at once.
    if (FAILED(constructed))
        return constructed;
    {
        // Publishes the engine to the worker. m_spEngine and m_pEngine refer to the same object
        // and must be set and cleared together, here and in ReleaseEngine.
        CAutoLock lock(m_csEngineRef);
        m_spEngine = engine;
    }
    m_pEngine = engine.get();
    if (m_Preview.bWindowless) {
        if (!m_Preview.hWnd)
            return E_INVALIDARG;
        // The clipping window is set before the position, so the engine already knows its window
        // when it places the picture.
        hr = m_pEngine->SetVideoClippingWindow(m_Preview.hWnd);
        if (FAILED(hr))
            return hr;
        return m_pEngine->SetVideoPosition(RectOrNull(m_Preview.rcSource), RectOrNull(m_Preview.rcDestination));
    }
    hr = ApplyPreviewOptions();
    return FAILED(hr) ? hr : S_OK;
}

// Gets a freshly opened medium to show its first picture: cue it while stopped, paint, then pause.
// The settings that need a ready graph follow, and their failures do not fail the opening.
HRESULT CZUVOMediaPlayer2Impl2::CueFirstFrame()
{
    if (!m_pEngine)
        return E_POINTER;
    HRESULT hr = m_pEngine->StopWhenReady();
    if (FAILED(hr))
        return hr;
    WaitForEngineState(*m_pEngine, ZUVO_ENGINE_STOPPED);
    RepaintWindows(*m_pEngine, true);
    hr = m_pEngine->Pause();
    if (FAILED(hr))
        return hr;
    WaitForEngineState(*m_pEngine, ZUVO_ENGINE_PAUSED);
    const long size[2] = {m_Preview.lWidth, m_Preview.lHeight};
    m_pEngine->CorrectAspectRatio(size);
    UpdateFrameDuration();
    // A new engine knows nothing of an earlier volume or mute, so the stored setting is applied
    // again.
    m_pEngine->SetVolume(m_bMute ? kMuteVolume : m_lVolume);
    return S_OK;
}

STDMETHODIMP CZUVOMediaPlayer2Impl2::Close()
try {
    ZUVO_PLAYER_ENVELOPE();
    return CloseMedium();
}
ZUVO_COM_CATCH

HRESULT CZUVOMediaPlayer2Impl2::CloseMedium()
{
    // The idle command goes first, so that the worker leaves its progress loop while the engine is
    // taken away. The close command afterwards fires no event; it wakes the worker and turns back
    // into idle.
    PostCommand(ZUVO_CMD_IDLE);
    ReleaseEngine();
    PostCommand(ZUVO_CMD_CLOSE);
    return S_OK;
}

// Takes the engine away from both pointers, shuts it down and resets what belongs to the medium.
// It also works without an engine, as before the first opening.
HRESULT CZUVOMediaPlayer2Impl2::ReleaseEngine()
{
    EngineRef engine;
    {
        CAutoLock lock(m_csEngineRef);
        // Only the move happens under the lock. Stopping can take seconds, and meanwhile the
        // worker's CurrentEngine must be able to return, now with null.
        engine = std::move(m_spEngine);
    }
    m_pEngine = nullptr;
    if (engine) {
        // Stop, wait, close, then shut down. If the worker still holds a reference, its later
        // calls are refused by the engine thread instead of reaching a destroyed engine.
        engine->Stop();
        WaitForEngineState(*engine, ZUVO_ENGINE_STOPPED);
        engine->Close();
        Sleep(0);
        // The engine is destroyed on its own thread once the calls queued before are done.
        engine->Shutdown();
    }
    m_lNumber = -1;
    m_eSourceKind = SourceKind::None;
    m_wsPath.clear();
    // Emulated speed ends with the medium; the next one starts at normal speed.
    m_TrickPlay = TRICKPLAYSTATE();
    SetPlayerState(0);
    return S_OK;
}

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetState(long* state)
try {
    // The pointer is checked before the method lock is taken, so a null pointer is answered even
    // while another call is busy. Without an engine the state is 0.
    if (IsHandlerCall())
        return E_ACCESSDENIED;
    if (!state)
        return E_POINTER;
    CZUVOHostAutoLock methodLock(m_csMethod);
    *state = m_pEngine ? InterlockedCompareExchange(&m_lState, 0, 0) : 0;
    return S_OK;
}
ZUVO_COM_CATCH

// ---------------------------------------------------------------- preview window

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetPreviewWindow(HWND owner, long top, long left, long width, long height)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!owner)
        return E_POINTER;
    // The settings are kept even without an engine, and CreateEngine applies them when a medium is
    // opened. Mind the argument order: top comes before left, so the second argument ends up in x.
    m_Preview.hWnd = owner;
    m_Preview.x = left;
    m_Preview.y = top;
    m_Preview.lWidth = width;
    m_Preview.lHeight = height;
    if (m_pEngine) {
        HRESULT hr = ApplyPreviewOptions();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetPreviewPosition(long top, long left)
try {
    ZUVO_PLAYER_ENVELOPE();
    m_Preview.x = left;
    m_Preview.y = top;
    return ApplyPreviewPlacement();
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetPreviewSize(long width, long height)
try {
    ZUVO_PLAYER_ENVELOPE();
    m_Preview.lWidth = width;
    m_Preview.lHeight = height;
    return ApplyPreviewPlacement();
}
ZUVO_COM_CATCH

// A moved or resized preview: the engine gets the settings and corrects the aspect ratio.
HRESULT CZUVOMediaPlayer2Impl2::ApplyPreviewPlacement()
{
    if (m_pEngine) {
        HRESULT hr = ApplyPreviewOptions();
        if (FAILED(hr))
            return hr;
        const long size[2] = {m_Preview.lWidth, m_Preview.lHeight};
        m_pEngine->CorrectAspectRatio(size);
    }
    return S_OK;
}

// ---------------------------------------------------------------- transport, seeking and speed

namespace {
// In 100-ns units, so 1.1 microseconds: a position this close behind a frame boundary counts as
// lying on it.
constexpr LONGLONG kFrameBoundaryTolerance = 11;
// Rates above this are first offered to the engine; lower and negative ones go directly to
// emulation.
constexpr double kNativeRateFloor = 0.0018;
// Rates this close to 1.0 are passed to the engine as exactly 1.0, so 1.005 gives normal speed.
constexpr double kNativeSnap = 0.01;
// The slowest emulated speed, in either direction; the next constant is the fastest.
constexpr double kEmulationMinimum = 0.018;
constexpr double kEmulationMaximum = 50.02;
// In emulation, a forward rate this close to 1.0 means plain playback without trick play.
constexpr double kNormalPlayBand = 0.02;
// Repeats after the first attempt, so at most 31 calls in all.
constexpr int kEngineSpeedRetries = 30;
// Seconds. Both limits are themselves excluded: 0.04 and 0.2 are refused, 0.1 is accepted.
constexpr double kStepIntervalMinimum = 0.04;
constexpr double kStepIntervalMaximum = 0.2;

}  // namespace

long CZUVOMediaPlayer2Impl2::PlayerState() const
{
    // A compare-exchange of 0 with 0 changes nothing and serves as an atomic read; it needs a
    // non-const pointer, hence the cast.
    return InterlockedCompareExchange(const_cast<volatile long*>(&m_lState), 0, 0);
}

HRESULT CZUVOMediaPlayer2Impl2::RunEngine()
{
    if (!m_pEngine)
        return E_POINTER;
    // In trick play the engine stays paused and the worker moves the position.
    HRESULT hr = m_TrickPlay.lMode == 0 ? m_pEngine->Run() : m_pEngine->Pause();
    if (FAILED(hr))
        return hr;
    // Set before the wait, so the player counts as running even if the engine takes long to
    // settle.
    SetPlayerState(ZUVO_ENGINE_RUNNING);
    WaitForEngineState(*m_pEngine, ZUVO_ENGINE_RUNNING);
    return S_OK;
}

HRESULT CZUVOMediaPlayer2Impl2::PauseEngine()
{
    if (!m_pEngine)
        return E_POINTER;
    HRESULT hr = m_pEngine->Pause();
    if (FAILED(hr))
        return hr;
    WaitForEngineState(*m_pEngine, ZUVO_ENGINE_PAUSED);
    SetPlayerState(ZUVO_ENGINE_PAUSED);
    return S_OK;
}

// Idle first, then the engine, then the start command: the worker is kept from polling during the
// change, and the start event is fired only once the engine has accepted the call.
STDMETHODIMP CZUVOMediaPlayer2Impl2::Play()
try {
    ZUVO_PLAYER_ENVELOPE();
    const long state = PlayerState();
    if (!m_pEngine || state == 0)
        return S_FALSE;
    // A second Play is a success without a second start event.
    if (state == ZUVO_ENGINE_RUNNING)
        return S_OK;
    PostCommand(ZUVO_CMD_IDLE);
    HRESULT hr = RunEngine();
    if (FAILED(hr))
        return hr;
    PostCommand(ZUVO_CMD_START);
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::Pause()
try {
    ZUVO_PLAYER_ENVELOPE();
    // Posted before the state is looked at, so pending worker activity is called off even when
    // there is nothing to pause.
    PostCommand(ZUVO_CMD_IDLE);
    const long state = PlayerState();
    if (!m_pEngine || state == 0 || state == ZUVO_ENGINE_PAUSED)
        return S_FALSE;
    HRESULT hr = PauseEngine();
    if (FAILED(hr))
        return hr;
    PostCommand(ZUVO_CMD_PAUSE);
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::Stop()
try {
    ZUVO_PLAYER_ENVELOPE();
    PostCommand(ZUVO_CMD_IDLE);
    const long state = PlayerState();
    if (!m_pEngine || state == 0 || state == ZUVO_ENGINE_STOPPED)
        return S_FALSE;
    // No stop event here: the command posted next makes the worker fire it, and firing in both
    // places would report one stop twice.
    StopAndRewind(false, 0);
    PostCommand(ZUVO_CMD_STOP);
    return S_OK;
}
ZUVO_COM_CATCH

HRESULT CZUVOMediaPlayer2Impl2::FrameStep(bool forward)
{
    // Uses the public method, which the recursive method lock allows. S_FALSE, as for a medium
    // that is already paused, is no failure, so stepping goes on from there.
    HRESULT hr = Pause();
    if (FAILED(hr))
        return hr;
    if (!m_pEngine)
        return S_FALSE;
    LONGLONG position = 0;
    hr = m_pEngine->GetPosition(&position);
    if (FAILED(hr))
        return hr;
    const LONGLONG frame = m_llFrameDuration;
    // A video without a frame duration steps by the default one rather than dividing by zero.
    const LONGLONG step = frame > 0 ? frame : kDefaultFrameDuration;
    // Steps land on multiples of the frame duration. With frames of 400000 and a position of
    // 1000000 the remainder is 200000: forward gives 1200000, backward 800000.
    const LONGLONG remainder = position % step;
    if (forward) {
        position += step - remainder;
        if (position > m_llDuration)
            position = m_llDuration;
    } else {
        // On a boundary, or up to 10 units behind it, a whole frame is subtracted: from 1200000
        // back to 800000. Taking off just the tiny remainder would leave the same picture on
        // screen.
        position -= remainder < kFrameBoundaryTolerance ? step : remainder;
        if (position < 0)
            position = 0;
    }
    HRESULT set = m_pEngine->SetPosition(position);
    if (FAILED(set))
        return set;
    WaitForEngineState(*m_pEngine, ZUVO_ENGINE_PAUSED);
    // Fired here on the calling thread rather than by a worker command, so the host has the new
    // position before the call returns.
    FireProgress(ToSeconds(position), ToSeconds(m_llDuration));
    return set;
}

STDMETHODIMP CZUVOMediaPlayer2Impl2::StepBackward()
try {
    ZUVO_PLAYER_ENVELOPE();
    return FrameStep(false);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::StepForward()
try {
    ZUVO_PLAYER_ENVELOPE();
    return FrameStep(true);
}
ZUVO_COM_CATCH

HRESULT CZUVOMediaPlayer2Impl2::GoTo(bool end)
{
    if (!m_pEngine || PlayerState() == 0)
        return S_FALSE;
    PostCommand(ZUVO_CMD_IDLE);
    HRESULT hr = PauseEngine();
    if (FAILED(hr))
        return hr;
    // The end means one frame before it, so that there is still a picture to show: a duration of
    // 100000000 with frames of 400000 leads to 99600000.
    HRESULT set = m_pEngine->SetPosition(end ? m_llDuration - m_llFrameDuration : 0);
    WaitForEngineState(*m_pEngine, ZUVO_ENGINE_PAUSED);
    // The worker reports the new position and then the pause; this command does not rewind at the
    // end margin.
    PostCommand(ZUVO_CMD_PROGRESS_THEN_PAUSE);
    return end ? S_OK : set;
}

STDMETHODIMP CZUVOMediaPlayer2Impl2::GoToStart()
try {
    ZUVO_PLAYER_ENVELOPE();
    return GoTo(false);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GoToEnd()
try {
    ZUVO_PLAYER_ENVELOPE();
    return GoTo(true);
}
ZUVO_COM_CATCH

HRESULT CZUVOMediaPlayer2Impl2::SeekTo(LONGLONG position, long state)
{
    // Expects an engine and an already idle worker; both callers see to that. The worker then
    // resumes its loop if the medium was running, or reports the new position once.
    HRESULT hr = m_pEngine->SetPosition(position);
    if (FAILED(hr))
        return hr;
    if (state == ZUVO_ENGINE_RUNNING) {
        PostCommand(ZUVO_CMD_PROGRESS_LOOP);
    } else {
        // Only a paused graph has a new picture to wait for; a stopped one just takes the
        // position.
        if (state == ZUVO_ENGINE_PAUSED)
            WaitForEngineState(*m_pEngine, ZUVO_ENGINE_PAUSED);
        PostCommand(ZUVO_CMD_PROGRESS_ONCE);
    }
    return S_OK;
}

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetPosition(double seconds)
try {
    ZUVO_PLAYER_ENVELOPE();
    const long state = PlayerState();
    // A range test that relies on the numeric order of the state constants. It keeps out the 0 of
    // a player without a medium.
    if (!m_pEngine || state < ZUVO_ENGINE_PAUSED || state > ZUVO_ENGINE_STOPPED)
        return E_ACCESSDENIED;
    PostCommand(ZUVO_CMD_IDLE);
    const LONGLONG position = ToUnits(seconds);
    // The duration itself is still a valid target here, unlike in SetPositionRatio.
    if (position < 0 || position > m_llDuration)
        return E_INVALIDARG;
    return SeekTo(position, state);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetPositionRatio(long numerator, long denominator)
try {
    ZUVO_PLAYER_ENVELOPE();
    const long state = PlayerState();
    if (!m_pEngine || state < ZUVO_ENGINE_PAUSED || state > ZUVO_ENGINE_STOPPED)
        return E_ACCESSDENIED;
    PostCommand(ZUVO_CMD_IDLE);
    // A ratio above 1 or a denominator below 1 is refused before the division.
    if (denominator < 1 || denominator < numerator)
        return E_INVALIDARG;
    // Calculated in double, because the product of a long duration and a large numerator could
    // overflow 64 bits. For two hours, 72000000000 units, a ratio of 1 to 4 gives 18000000000.
    const LONGLONG position =
        static_cast<LONGLONG>(static_cast<double>(m_llDuration) * numerator / denominator);
    // A ratio of exactly 1 gives the duration and is refused, as is a negative numerator.
    if (position < 0 || position >= m_llDuration)
        return E_INVALIDARG;
    return SeekTo(position, state);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetPosition(double* seconds)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!seconds)
        return E_POINTER;
    *seconds = 0.0;
    if (!m_pEngine)
        return E_FAIL;
    // Asks the engine each time, unlike the duration, which was stored when the medium was opened.
    LONGLONG position = 0;
    HRESULT hr = m_pEngine->GetPosition(&position);
    if (FAILED(hr))
        return hr;
    *seconds = ToSeconds(position);
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetDuration(double* seconds)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!seconds)
        return E_POINTER;
    *seconds = ToSeconds(m_llDuration);
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetFrameDuration(double* seconds)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!seconds)
        return E_POINTER;
    *seconds = ToSeconds(m_llFrameDuration);
    return S_OK;
}
ZUVO_COM_CATCH

void CZUVOMediaPlayer2Impl2::ResetTrickPlay()
{
    // Puts the whole structure back to its initial values, the step interval included, not just
    // the mode.
    m_TrickPlay = TRICKPLAYSTATE();
}

// Sets up emulation for a rate the engine does not play itself. The sign gives the direction and
// the magnitude must lie between 0.018 and 50.02; anything else clears trick play and fails.
HRESULT CZUVOMediaPlayer2Impl2::SetTrickPlayRate(double rate)
{
    const double magnitude = rate < 0 ? -rate : rate;
    if (magnitude < kEmulationMinimum || magnitude > kEmulationMaximum) {
        ResetTrickPlay();
        return E_INVALIDARG;
    }
    const double offNormal = magnitude - 1.0;
    // The second condition keeps reverse play out: -1.0 has normal magnitude but still needs mode
    // 2.
    if ((offNormal < 0 ? -offNormal : offNormal) < kNormalPlayBand && rate > kEmulationMinimum) {
        ResetTrickPlay();
        return S_OK;
    }
    m_TrickPlay.dRate = rate;
    m_TrickPlay.lMode = rate < 0 ? 2 : 1;
    return S_OK;
}

HRESULT CZUVOMediaPlayer2Impl2::SetEnginePlaySpeed(double rate)
{
    if (!m_pEngine)
        return E_POINTER;
    HRESULT hr = m_pEngine->SetPlaySpeed(rate);
    // Only failures are repeated. S_FALSE is a success code, so a declined rate comes back at once
    // and SetPlaySpeed reacts to it.
    for (int attempt = 0; FAILED(hr) && attempt < kEngineSpeedRetries; ++attempt) {
        Sleep(0);
        hr = m_pEngine->SetPlaySpeed(rate);
    }
    return hr;
}

// Stops the medium, tries the rate on the engine, falls back to emulation and finally restores the
// position and the state. A rate of 2.0 that the engine takes leaves trick play off; -2.0 is not
// offered to the engine and becomes mode 2.
STDMETHODIMP CZUVOMediaPlayer2Impl2::SetPlaySpeed(double rate)
try {
    ZUVO_PLAYER_ENVELOPE();
    HRESULT hr = RequirePlaybackEngine();
    if (FAILED(hr))
        return hr;
    const long state = PlayerState();
    if (state < ZUVO_ENGINE_PAUSED || state > ZUVO_ENGINE_STOPPED)
        return E_ACCESSDENIED;
    PostCommand(ZUVO_CMD_IDLE);
    // Kept for the case that neither way accepts the rate.
    const TRICKPLAYSTATE previous = m_TrickPlay;
    ResetTrickPlay();

    LONGLONG position = 0;
    // Read before the engine is stopped, because RestoreTransport has to return to this place.
    hr = m_pEngine->GetPosition(&position);
    if (SUCCEEDED(hr))
        hr = m_pEngine->StopWhenReady();
    if (SUCCEEDED(hr))
        hr = m_pEngine->Stop();
    if (FAILED(hr))
        return hr;

    bool native = false;
    double current = 1.0;
    // Reading the current speed is a test of whether the engine handles speeds at all; the value
    // itself is not used.
    if (rate > kNativeRateFloor && SUCCEEDED(m_pEngine->GetPlaySpeed(&current))) {
        const double offNormal = rate - 1.0;
        const double asked = (offNormal < 0 ? -offNormal : offNormal) < kNativeSnap ? 1.0 : rate;
        // S_OK means that the engine plays the rate. Another success code means it declined, and a
        // failure means it could not be set; both lead to emulation.
        HRESULT set = SetEnginePlaySpeed(asked);
        if (set == S_OK)
            native = true;
        else if (SUCCEEDED(set))
            SetEnginePlaySpeed(1.0);  // declined: back to normal speed, and emulate
    }
    if (!native) {
        hr = SetTrickPlayRate(rate);
        if (FAILED(hr)) {
            // A rate that can be played neither way changes nothing: the medium goes on at the
            // speed it had, in the state it had.
            m_TrickPlay = previous;
            HRESULT restored = RestoreTransport(state, position);
            return FAILED(restored) ? restored : hr;
        }
    }
    return RestoreTransport(state, position);
}
ZUVO_COM_CATCH

HRESULT CZUVOMediaPlayer2Impl2::RestoreTransport(long state, LONGLONG position)
{
    // A stopped medium stays stopped where it is. For the others the graph is paused first, so the
    // seek happens before anything plays on.
    if (state != ZUVO_ENGINE_PAUSED && state != ZUVO_ENGINE_RUNNING)
        return S_OK;
    HRESULT hr = m_pEngine->Pause();
    if (SUCCEEDED(hr))
        hr = m_pEngine->SetPosition(position);
    if (SUCCEEDED(hr) && state == ZUVO_ENGINE_RUNNING)
        hr = m_pEngine->Run();
    if (FAILED(hr))
        return hr;
    // The progress loop and not the start command: to the host, playing was never interrupted, so
    // no start event is due.
    if (state == ZUVO_ENGINE_RUNNING)
        PostCommand(ZUVO_CMD_PROGRESS_LOOP);
    return S_OK;
}

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetPlaySpeed(double* rate)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!rate)
        return E_POINTER;
    *rate = 1.0;
    if (!m_pEngine)
        return E_POINTER;
    // The preview engine has no speed control, so it reports normal speed.
    if (HasPreviewEngine())
        return S_OK;
    // Checked before the engine is asked, because in emulation the engine's own speed is not the
    // one that the host has set.
    if (m_TrickPlay.lMode != 0) {
        *rate = m_TrickPlay.dRate;
        return S_OK;
    }
    HRESULT hr = m_pEngine->GetPlaySpeed(rate);
    if (hr != S_OK)
        *rate = 1.0;
    // A speed the engine cannot read is not reported as one.
    return FAILED(hr) ? hr : S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetStepInterval(double seconds)
try {
    ZUVO_PLAYER_ENVELOPE();
    HRESULT hr = RequirePlaybackEngine();
    if (FAILED(hr))
        return hr;
    // Written as a negated range so that NaN, for which each comparison is false, is refused too.
    if (!(seconds > kStepIntervalMinimum && seconds < kStepIntervalMaximum))
        return E_INVALIDARG;
    m_TrickPlay.dStepInterval = seconds;
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetStepInterval(double* seconds)
try {
    // The one operation that a handler on the worker thread may call.
    CZUVOHostAutoLock methodLock(m_csMethod);
    HRESULT hr = RequirePlaybackEngine();
    if (FAILED(hr))
        return hr;
    if (!seconds)
        return E_POINTER;
    *seconds = m_TrickPlay.dStepInterval;
    return S_OK;
}
ZUVO_COM_CATCH

// ---------------------------------------------------------------- full screen, volume, streams, image

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetFullScreen(BOOL full, HWND messageDrain)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!m_pEngine)
        return E_ACCESSDENIED;
    long state = 0;
    // Asks the engine and not the player's own state: right after opening the player counts as
    // stopped while the engine is paused on its first picture, and full screen is allowed then.
    HRESULT hr = m_pEngine->GetState(&state);
    if (FAILED(hr))
        return hr;
    if (state != ZUVO_ENGINE_RUNNING && state != ZUVO_ENGINE_PAUSED)
        return E_ACCESSDENIED;
    hr = m_pEngine->SetFullScreen(full, messageDrain);
    return FAILED(hr) ? hr : S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetFullScreen(VARIANT_BOOL* full)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!m_pEngine)
        return E_ACCESSDENIED;
    if (!full)
        return E_POINTER;
    *full = VARIANT_FALSE;
    BOOL engineFull = FALSE;
    HRESULT hr = m_pEngine->IsFullScreen(&engineFull);
    if (FAILED(hr))
        return hr;
    // Translated by hand because the two types differ: VARIANT_TRUE is -1, while a BOOL is true
    // for any value but 0.
    if (engineFull)
        *full = VARIANT_TRUE;
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetVolume(long* volume)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!volume)
        return E_POINTER;
    *volume = m_lVolume;
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetVolume(long volume)
try {
    ZUVO_PLAYER_ENVELOPE();
    // Volume is an attenuation, so 0 is the loudest. Setting one also ends a mute; without an
    // engine it is stored for the next medium and the answer is S_FALSE.
    if (volume > 0)
        return E_INVALIDARG;
    m_lVolume = volume;
    m_bMute = false;
    return m_pEngine ? m_pEngine->SetVolume(volume) : S_FALSE;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetBalance(long* balance)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!balance)
        return E_POINTER;
    *balance = m_lBalance;
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetBalance(long balance)
try {
    ZUVO_PLAYER_ENVELOPE();
    // Stored even without an engine, so GetBalance returns it; S_FALSE tells that nothing is
    // playing it.
    m_lBalance = balance;
    return m_pEngine ? m_pEngine->SetBalance(balance) : S_FALSE;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetMute(BOOL mute)
try {
    ZUVO_PLAYER_ENVELOPE();
    m_bMute = mute != FALSE;
    // The stored volume is not touched, so unmuting brings the former loudness back.
    if (m_pEngine)
        m_pEngine->SetVolume(m_bMute ? kMuteVolume : m_lVolume);
    return S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetMute(BOOL* mute)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!mute)
        return E_POINTER;
    *mute = m_bMute ? TRUE : FALSE;
    return S_OK;
}
ZUVO_COM_CATCH

HRESULT CZUVOMediaPlayer2Impl2::SelectStream(long id, bool audio)
{
    HRESULT hr = RequirePlaybackEngine();
    if (FAILED(hr))
        return hr;
    const long state = InterlockedCompareExchange(&m_lState, 0, 0);
    if (state == 0)
        return E_ACCESSDENIED;
    PostCommand(ZUVO_CMD_IDLE);
    hr = m_pEngine->Stop();
    if (FAILED(hr))
        return hr;
    // Kept apart from hr so that a failed selection does not leave the medium stopped: playing or
    // pausing is restored first, and the failure is returned at the end.
    HRESULT selected = S_OK;
    // For subpictures an id of 0 or less selects nothing and still counts as a success.
    if (audio)
        selected = m_pEngine->SelectAudioStream(id);
    else if (id > 0)
        selected = m_pEngine->SelectSubpictureStream(id);
    if (state == ZUVO_ENGINE_RUNNING) {
        hr = m_pEngine->Run();
        if (FAILED(hr))
            return hr;
        // Resumes the progress reports that the idle command ended, without a new start event.
        PostCommand(ZUVO_CMD_PROGRESS_LOOP);
    } else if (state == ZUVO_ENGINE_PAUSED) {
        hr = m_pEngine->Pause();
        if (FAILED(hr))
            return hr;
    }
    return FAILED(selected) ? selected : S_OK;
}

STDMETHODIMP CZUVOMediaPlayer2Impl2::SelectAudioStream(long id)
try {
    ZUVO_PLAYER_ENVELOPE();
    return SelectStream(id, true);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::SelectSubpictureStream(long id)
try {
    ZUVO_PLAYER_ENVELOPE();
    return SelectStream(id, false);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetAudioStreamCount(long* count)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!count)
        return E_POINTER;
    *count = 0;
    // The count was cleared before this check, so a caller that ignores the failure sees no
    // streams rather than an undefined number.
    HRESULT hr = RequirePlaybackEngine();
    return FAILED(hr) ? hr : m_pEngine->GetAudioStreamCount(count);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetSubpictureStreamCount(long* count)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!count)
        return E_POINTER;
    *count = 0;
    HRESULT hr = RequirePlaybackEngine();
    return FAILED(hr) ? hr : m_pEngine->GetSubpictureStreamCount(count);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetAudioStreamInfo(long index, long* id, long* language, long* type,
                                                        long* channels, long* reserved)
try {
    ZUVO_PLAYER_ENVELOPE();
    HRESULT hr = RequirePlaybackEngine();
    // The pointers are not checked here: the engine thread's copies turn each null into a null for
    // the engine.
    return FAILED(hr) ? hr : m_pEngine->GetAudioStreamInfo(index, id, language, type, channels, reserved);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetSubpictureStreamInfo(long index, long* id, long* language, long* type,
                                                             long* attributes, long* reserved)
try {
    ZUVO_PLAYER_ENVELOPE();
    HRESULT hr = RequirePlaybackEngine();
    return FAILED(hr) ? hr : m_pEngine->GetSubpictureStreamInfo(index, id, language, type, attributes, reserved);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetCurrentImageInfo(long* size, long* width, long* height, long* aspectX,
                                                         long* aspectY, long* bitsPerPixel)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!m_pEngine)
        return E_ACCESSDENIED;
    return m_pEngine->GetCurrentImageInfo(size, width, height, aspectX, aspectY, bitsPerPixel);
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::GetCurrentImage(BYTE* buffer, long width, long height, long stride)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!buffer)
        return E_POINTER;
    if (!m_pEngine)
        return E_ACCESSDENIED;
    // The engine writes into the host's buffer from its own thread. If the copy has already begun,
    // the call waits for its end even beyond the usual time-out, so the buffer is free again on
    // return.
    return m_pEngine->GetCurrentImage(buffer, width, height, stride);
}
ZUVO_COM_CATCH

// ---------------------------------------------------------------- windowless video

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetVideoClippingWindow(HWND window)
try {
    ZUVO_PLAYER_ENVELOPE();
    // The window itself is the switch for windowless mode. Null turns the mode off and also
    // removes the preview window, so no medium can be opened until a window is set again.
    m_Preview.bWindowless = window != nullptr;
    m_Preview.hWnd = window;
    return m_pEngine ? m_pEngine->SetVideoClippingWindow(window) : S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::SetVideoPosition(const RECT* source, const RECT* destination)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!m_Preview.bWindowless)
        return E_ACCESSDENIED;
    // A missing rectangle is stored as an empty one and turned back into null by RectOrNull.
    // Rectangles set before a medium is open are applied when its engine is created.
    m_Preview.rcDestination = destination ? *destination : RECT{0, 0, 0, 0};
    m_Preview.rcSource = source ? *source : RECT{0, 0, 0, 0};
    if (!m_pEngine)
        return S_OK;
    return m_pEngine->SetVideoPosition(RectOrNull(m_Preview.rcSource), RectOrNull(m_Preview.rcDestination));
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::RepaintVideo(HWND window, HDC dc)
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!m_Preview.bWindowless)
        return E_ACCESSDENIED;
    m_Preview.hWnd = window;
    m_Preview.hDC = dc;
    if (!window || !dc)
        return E_INVALIDARG;
    // Without an engine there is no picture to draw, which is not treated as an error.
    return m_pEngine ? m_pEngine->RepaintVideo(window, dc) : S_OK;
}
ZUVO_COM_CATCH

STDMETHODIMP CZUVOMediaPlayer2Impl2::DisplayModeChanged()
try {
    ZUVO_PLAYER_ENVELOPE();
    if (!m_Preview.bWindowless)
        return E_ACCESSDENIED;
    // Passed on so that the engine can adapt to the new display mode; without one there is nothing
    // to adapt.
    return m_pEngine ? m_pEngine->DisplayModeChanged() : S_OK;
}
ZUVO_COM_CATCH

// ---------------------------------------------------------------- engines

// The engines come with their own subsystems: CreatePlaybackEngine is defined with the playback
// engine (ZUVOEasyPlayer.cpp), CreatePreviewEngine with the preview engine's factory
// (ZUVOPreviewEngineFactory.cpp), which the batch encoder fills.
