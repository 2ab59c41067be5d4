/*
 * Runs one player engine on a thread of its own and turns calls from other threads into steps
 * queued for that thread. Start launches the thread and waits for the factory; later operations
 * pack their arguments into a step, Post queues it, and the loop in RunThread runs the steps in
 * order and wakes each caller. Both sides work on Shared, which the object and the thread own
 * together, so a thread that was given up can go on after its object has gone. A step can outlive
 * the call that queued it, so arguments and results mostly travel as copies.
 */
#include "player/ZUVOEngineThread.h"

#include <process.h>
#include <vfwmsgs.h>

#include <atomic>
#include <deque>
#include <string>
#include <tuple>
#include <utility>

#include "base/ScopedHandle.h"
#include "baseclasses/CritSec.h"
#include "com/ComBoundary.h"
#include "dshow/ZUVODSBCHostWaits.h"
#include "dshow/ZUVODSBCPolling.h"

namespace {

// Operations this thread waits for on engine threads: one that is called again from a message
// dispatched during that wait is refused, as COM refuses an outgoing call from an input-synchronous
// one, instead of waiting behind the operation that sent the message.
thread_local int t_waitingForEngine = 0;

// The engine thread moves a call from kQueued to kRunning, a caller whose wait ran out moves it
// from kQueued to kGivenUp. Both do it with a compare-exchange, so just one of them wins and a
// given-up step cannot start later.
enum CallState : int { kQueued, kRunning, kFinished, kGivenUp };

// Empties the thread's message queue and returns without blocking once nothing is left. A WM_QUIT
// is taken out like any other message and ends nothing: the thread's life depends on Shared::quit.
void PumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A copy of one out-parameter: the engine writes the copy, the caller's variable gets it once the
// operation has finished. Null stays null.
template <class T>
class OutCopy {
public:
    // The copy starts with the caller's current value, so an operation that leaves its
    // out-parameter alone writes the same value back.
    explicit OutCopy(T* target) : m_target(target), m_value(target ? *target : T()) {}
    // The pointer leads into this object, so the object must stay in place while a step uses it;
    // CallWithOutputs keeps it on the heap for that.
    T* Get() { return m_target ? &m_value : nullptr; }
    void WriteBack() const
    {
        if (m_target)
            *m_target = m_value;
    }

private:
    T* m_target;
    T m_value;
};

}  // namespace

// Held by shared_ptr from both the CZUVOEngineThread object and ThreadProc. Whichever lets go last
// frees it, so the events and the queue stay valid for a stuck thread.
struct CZUVOEngineThread::Shared {
    struct Call {
        Step step;
        // Written before done is signalled and read after a successful wait for it, so it needs no
        // lock.
        HRESULT result = E_UNEXPECTED;
        // A manual-reset event: it stays signalled, so a second wait in Post still sees a step
        // that finished between the two waits.
        CScopedHandle done;
        std::atomic<int> state{kQueued};
    };

    // Guards queue and quit together. Post tests quit and appends under one hold of it, so no call
    // can slip in after the loop has seen quit with an empty queue.
    CCritSec lock;
    std::deque<std::shared_ptr<Call>> queue;
    bool quit = false;
    // Set when a wait of Start, Post or Shutdown runs out, and not cleared again: an engine that
    // was given up stays given up even if it recovers.
    std::atomic<bool> hung{false};
    // An auto-reset event for a new call or for quit. Several posts can merge into one signal, so
    // the loop empties the queue before it waits again.
    CScopedHandle wake;
    CScopedHandle started;
    CScopedHandle thread;
    // Lets Post and Shutdown recognise the engine thread, which would otherwise wait for itself.
    DWORD threadId = 0;
    Factory factory = nullptr;
    HRESULT constructed = E_FAIL;
    // Fetched once after construction, so that asking for the engine's type needs no trip to the
    // engine thread.
    const GUID* engineType = nullptr;
    // Made, used and destroyed on the engine thread only.
    ZUVOEnginePtr engine{nullptr, nullptr};

    // Runs one call and wakes its caller. RunThread holds the call by shared_ptr meanwhile, so the
    // step, the result and the event remain valid even if the caller has stopped waiting.
    void Execute(Call& call)
    {
        int expected = kQueued;
        if (!call.state.compare_exchange_strong(expected, kRunning))
            return;  // its caller gave it up before it could run
        // The answer when the factory made no engine: the thread still serves its queue, but there
        // is nothing to run a step on.
        HRESULT result = E_ACCESSDENIED;
        if (engine) {
            // An exception must not leave the loop, because the caller would then wait for an
            // event that nobody sets. It becomes the call's result.
            try {
                result = call.step(*engine);
            } catch (...) {
                result = ZUVOCurrentExceptionResult();
            }
        }
        // The order matters: result first, the event last, since the caller reads the result as
        // soon as the event wakes it.
        call.result = result;
        call.state = kFinished;
        SetEvent(call.done.Get());
    }

    // The thread's whole life: enter a single-threaded apartment, make the engine, serve calls and
    // messages until told to quit, destroy the engine, leave COM. The engine is made and destroyed
    // here because windows and apartment-bound objects belong to the thread that created them.
    void RunThread()
    {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        PumpMessages();  // gives the thread its message queue before any window is made
        try {
            engine = factory(&constructed);
        } catch (...) {
            constructed = ZUVOCurrentExceptionResult();
        }
        // A factory that returns nothing but reports success would look like a usable engine to
        // Start's caller, so this case is turned into a failure.
        if (!engine && SUCCEEDED(constructed))
            constructed = E_OUTOFMEMORY;
        if (engine && SUCCEEDED(constructed))
            engineType = engine->GetEngineType();
        // Signalled after a failed construction too, so Start learns the reason at once instead of
        // running into its time-out. The result and the type must be stored before this line.
        SetEvent(started.Get());

        for (;;) {
            std::shared_ptr<Call> call;
            bool leave = false;
            {
                // The lock covers taking one call and reading quit, not running the step, so other
                // threads can go on posting during a long operation.
                CAutoLock guard(lock);
                if (!queue.empty()) {
                    call = std::move(queue.front());
                    queue.pop_front();
                }
                // Read together with the queue, but acted on below only when no call was taken:
                // calls queued before quit are still run.
                leave = quit;
            }
            if (call) {
                Execute(*call);
                PumpMessages();
                // Goes straight back to the queue without waiting, since wake may already have
                // been used up while more calls are queued.
                continue;
            }
            if (leave)
                break;
            HANDLE handle = wake.Get();
            // Index 0 is the wake event and index 1 means messages. MWMO_INPUTAVAILABLE also
            // returns for messages that were already in the queue and seen before, which would
            // otherwise lie there until new input arrives.
            if (MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 + 1)
                PumpMessages();
        }
        // The engine goes before CoUninitialize, while its COM objects still have their apartment.
        // An exception from its destruction is swallowed so that the thread still reaches the end.
        try {
            engine.reset();
        } catch (...) {
        }
        PumpMessages();
        // Balances a successful CoInitializeEx only; S_FALSE counts as success and needs its
        // counterpart as well.
        if (SUCCEEDED(com))
            CoUninitialize();
    }

    static unsigned __stdcall ThreadProc(void* argument)
    {
        // The argument is a heap-allocated shared_ptr that belongs to this thread from here on:
        // its reference is moved out and the empty holder deleted.
        std::shared_ptr<Shared> self = std::move(*static_cast<std::shared_ptr<Shared>*>(argument));
        delete static_cast<std::shared_ptr<Shared>*>(argument);
        // The thread may outlive every object of the module (an engine that was given up): it keeps
        // the module loaded until it has left its code.
        HMODULE pinned = nullptr;
        // Without the UNCHANGED_REFCOUNT flag this call adds a reference to the module, which
        // FreeLibraryAndExitThread below gives back.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&Shared::ThreadProc),
                                &pinned))
            pinned = nullptr;
        self->RunThread();
        // Must come before the exit below: FreeLibraryAndExitThread does not return, so the
        // destructor of this local would not run and Shared would leak.
        self.reset();
        if (pinned)
            FreeLibraryAndExitThread(pinned, 0);
        return 0;
    }
};

// Returns an object as soon as the thread has reported, even if construction failed, so the caller
// has to look at *result as well as at the pointer. Null stands for a missing factory, an event or
// thread that could not be created, or a time-out.
std::shared_ptr<CZUVOEngineThread> CZUVOEngineThread::Start(Factory factory, HRESULT* result, DWORD timeoutMs)
{
    HRESULT local = S_OK;
    HRESULT& hr = result ? *result : local;
    auto shared = std::make_shared<Shared>();
    shared->factory = factory;
    shared->wake.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    shared->started.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!factory || !shared->wake || !shared->started) {
        hr = factory ? HRESULT_FROM_WIN32(GetLastError()) : E_POINTER;
        return nullptr;
    }
    // The new thread gets a reference of its own by way of the heap. ThreadProc deletes the
    // holder; if no thread was created, the branch below has to.
    auto* argument = new std::shared_ptr<Shared>(shared);
    unsigned id = 0;
    const uintptr_t thread = _beginthreadex(nullptr, 0, &Shared::ThreadProc, argument, 0, &id);
    if (!thread) {
        delete argument;
        hr = E_OUTOFMEMORY;
        return nullptr;
    }
    // A handle from _beginthreadex is the caller's to close. Shutdown also waits on it for the
    // thread's end.
    shared->thread.Reset(reinterpret_cast<HANDLE>(thread));
    shared->threadId = id;
    if (ZUVOWaitDispatchingSentMessages(shared->started.Get(), timeoutMs) != WAIT_OBJECT_0) {
        // Nobody will ever ask this engine for anything: the thread leaves its loop at once when
        // the factory returns, and so lets go of the engine and the module.
        shared->hung = true;
        {
            CAutoLock guard(shared->lock);
            shared->quit = true;
        }
        SetEvent(shared->wake.Get());
        hr = VFW_E_TIMEOUT;
        return nullptr;
    }
    hr = shared->constructed;
    std::shared_ptr<CZUVOEngineThread> engine(new CZUVOEngineThread(shared));
    engine->m_pEngineType = shared->engineType;
    return engine;
}

CZUVOEngineThread::CZUVOEngineThread(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

CZUVOEngineThread::~CZUVOEngineThread()
{
    Shutdown();
}

// Can be called again: once the thread has ended its handle stays signalled, so a repeated call
// gets S_OK at once. The destructor relies on this after an explicit Shutdown.
HRESULT CZUVOEngineThread::Shutdown()
{
    Shared& shared = *m_shared;
    {
        CAutoLock guard(shared.lock);
        shared.quit = true;
    }
    SetEvent(shared.wake.Get());
    if (GetCurrentThreadId() == shared.threadId)
        return S_FALSE;  // the engine thread itself cannot wait for its end
    // The time-out was already spent once on this engine; waiting for it again would only block
    // the caller longer.
    if (shared.hung)
        return VFW_E_TIMEOUT;
    if (ZUVOWaitDispatchingSentMessages(shared.thread.Get(), kShutdownTimeoutMs) != WAIT_OBJECT_0) {
        shared.hung = true;
        return VFW_E_TIMEOUT;
    }
    return S_OK;
}

bool CZUVOEngineThread::IsHung() const
{
    return m_shared->hung;
}

HRESULT CZUVOEngineThread::WaitForState(long wanted)
{
    // Up to 100 rounds, for ten seconds at most, as long as the cue of a first frame is awaited: a
    // round on a graph in transition lasts the engine's whole state query, and on Windows the
    // query's waits last up to a timer tick each.
    const CZUVODSBCDeadline deadline(kStateWaitMs);
    HRESULT hr = S_OK;
    // Each round is a full GetState call through the engine thread. The result does not tell
    // whether the wanted state was reached: 100 rounds that each answer S_OK with another state
    // also end in S_OK.
    for (int round = 0; round < kStateRounds && !deadline.Passed(); ++round) {
        long state = 0;
        hr = GetState(&state);
        if (FAILED(hr) || hr == VFW_S_CANT_CUE)
            break;
        // A matching state counts only once it is settled; with VFW_S_STATE_INTERMEDIATE the graph
        // is still on its way.
        if (hr != VFW_S_STATE_INTERMEDIATE && state == wanted)
            break;
        Sleep(0);
    }
    return hr;
}

// Has three outcomes: run directly on the engine thread, refused before queueing, or queued and
// waited for. mayGiveUpWhileRunning tells whether the caller may leave while the step runs, which
// requires that the step uses no memory of the caller.
HRESULT CZUVOEngineThread::Post(Step step, DWORD timeoutMs, bool mayGiveUpWhileRunning)
{
    Shared& shared = *m_shared;
    if (GetCurrentThreadId() == shared.threadId) {
        // A step of the engine thread itself runs at once.
        if (!shared.engine)
            return E_ACCESSDENIED;
        try {
            return step(*shared.engine);
        } catch (...) {
            return ZUVOCurrentExceptionResult();
        }
    }
    if (t_waitingForEngine > 0)
        return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    if (shared.hung)
        return VFW_E_TIMEOUT;
    auto call = std::make_shared<Shared::Call>();
    call->step = std::move(step);
    call->done.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!call->done)
        return HRESULT_FROM_WIN32(GetLastError());
    {
        // Testing quit under the queue's lock closes the gap in which the loop could leave and a
        // call be appended that nobody would run.
        CAutoLock guard(shared.lock);
        if (shared.quit)
            return E_ACCESSDENIED;
        shared.queue.push_back(call);
    }
    SetEvent(shared.wake.Get());

    // Both ways out of the wait lower this counter again; if one did not, this thread's later
    // calls would be refused for good.
    ++t_waitingForEngine;
    DWORD woken = ZUVOWaitDispatchingSentMessages(call->done.Get(), timeoutMs);
    if (woken != WAIT_OBJECT_0) {
        int expected = kQueued;
        // Winning this exchange means that Execute will skip the call, so even a step with
        // mayGiveUpWhileRunning false can be abandoned here. If GetCurrentImage is still queued
        // after 20 seconds, it returns and its buffer stays untouched; if it is running, the wait
        // goes on.
        const bool neverStarted = call->state.compare_exchange_strong(expected, kGivenUp);
        if (neverStarted || mayGiveUpWhileRunning) {
            // The engine thread is stuck in this operation or an earlier one.
            shared.hung = true;
            --t_waitingForEngine;
            return VFW_E_TIMEOUT;
        }
        // A running step that writes the caller's own memory is waited for to its end.
        woken = ZUVOWaitDispatchingSentMessages(call->done.Get(), INFINITE);
    }
    --t_waitingForEngine;
    return woken == WAIT_OBJECT_0 ? call->result : E_FAIL;
}

// The step may still be running after this has returned VFW_E_TIMEOUT, so it must own what it
// uses, by value or through a shared_ptr, and not refer to the caller's locals.
HRESULT CZUVOEngineThread::Invoke(Step step, DWORD timeoutMs)
{
    return Post(std::move(step), timeoutMs, true);
}

template <class Call, class... Out>
HRESULT CZUVOEngineThread::CallWithOutputs(Call call, Out*... outputs)
{
    // Shared by the step and this call: after a time-out the engine can still write into the
    // copies although this function has returned.
    auto copies = std::make_shared<std::tuple<OutCopy<Out>...>>(OutCopy<Out>(outputs)...);
    // Separates a result of the operation from a refusal by Post. A refused call never ran, so the
    // caller's variables are left as they were.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    const HRESULT hr = Post(
        [call, copies, ran](IZUVOEasyPlayerBase& engine) {
            *ran = true;
            return std::apply([&](auto&... copy) { return call(engine, copy.Get()...); }, *copies);
        },
        kCallTimeoutMs, true);
    // After a time-out the engine thread may be writing the copies at this moment, so they are not
    // read. Other failures of an operation that ran do write back.
    if (*ran && hr != VFW_E_TIMEOUT)
        std::apply([](const auto&... copy) { (copy.WriteBack(), ...); }, *copies);
    return hr;
}

// ---------------------------------------------------------------- the engine's operations

namespace {

// A path handed over as a string of the step's own; null stays null.
struct PathCopy {
    // The flag is needed because a std::wstring can neither be built from a null pointer nor
    // represent one.
    explicit PathCopy(const wchar_t* path) : null(path == nullptr), text(path ? path : L"") {}
    const wchar_t* Get() const { return null ? nullptr : text.c_str(); }
    bool null;
    std::wstring text;
};

}  // namespace

// The step holds its own copy of the path, since after a time-out the engine may read it when the
// caller's string is gone. Opening gets 60 seconds where other operations get 20.
HRESULT CZUVOEngineThread::OpenFile(const wchar_t* path)
{
    const PathCopy copy(path);
    return Post([copy](IZUVOEasyPlayerBase& e) { return e.OpenFile(copy.Get()); }, kOpenTimeoutMs, true);
}

HRESULT CZUVOEngineThread::OpenAudioCD(const wchar_t* path, long track)
{
    const PathCopy copy(path);
    return Post([copy, track](IZUVOEasyPlayerBase& e) { return e.OpenAudioCD(copy.Get(), track); }, kOpenTimeoutMs,
                true);
}

HRESULT CZUVOEngineThread::OpenDVD(const wchar_t* path, long title)
{
    const PathCopy copy(path);
    return Post([copy, title](IZUVOEasyPlayerBase& e) { return e.OpenDVD(copy.Get(), title); }, kOpenTimeoutMs,
                true);
}

HRESULT CZUVOEngineThread::Close()
{
    return Post([](IZUVOEasyPlayerBase& e) { return e.Close(); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::Run()
{
    return Post([](IZUVOEasyPlayerBase& e) { return e.Run(); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::Stop()
{
    return Post([](IZUVOEasyPlayerBase& e) { return e.Stop(); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::StopWhenReady()
{
    return Post([](IZUVOEasyPlayerBase& e) { return e.StopWhenReady(); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::Pause()
{
    return Post([](IZUVOEasyPlayerBase& e) { return e.Pause(); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::GetState(long* state)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, long* out) { return e.GetState(out); }, state);
}

HRESULT CZUVOEngineThread::SetPosition(LONGLONG position)
{
    return Post([position](IZUVOEasyPlayerBase& e) { return e.SetPosition(position); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::GetPosition(LONGLONG* position)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, LONGLONG* out) { return e.GetPosition(out); }, position);
}

HRESULT CZUVOEngineThread::GetDuration(LONGLONG* duration)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, LONGLONG* out) { return e.GetDuration(out); }, duration);
}

HRESULT CZUVOEngineThread::SetPlaySpeed(double rate)
{
    return Post([rate](IZUVOEasyPlayerBase& e) { return e.SetPlaySpeed(rate); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::GetPlaySpeed(double* rate)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, double* out) { return e.GetPlaySpeed(out); }, rate);
}

HRESULT CZUVOEngineThread::ReservedSlot14(long value)
{
    return Post([value](IZUVOEasyPlayerBase& e) { return e.ReservedSlot14(value); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::SetPreviewOptions(HWND owner, long style, long x, long y, long width, long height)
{
    return Post([=](IZUVOEasyPlayerBase& e) { return e.SetPreviewOptions(owner, style, x, y, width, height); },
                kCallTimeoutMs, true);
}

// An array parameter is really a pointer, so the two numbers are read here on the calling thread,
// and a null pointer is remembered in a flag and passed on as null.
HRESULT CZUVOEngineThread::CorrectAspectRatio(const long size[2])
{
    const bool given = size != nullptr;
    const long width = given ? size[0] : 0;
    const long height = given ? size[1] : 0;
    return Post(
        [=](IZUVOEasyPlayerBase& e) {
            const long copy[2] = {width, height};
            return e.CorrectAspectRatio(given ? copy : nullptr);
        },
        kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::SetFullScreen(BOOL fullScreen, HWND drain)
{
    return Post([=](IZUVOEasyPlayerBase& e) { return e.SetFullScreen(fullScreen, drain); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::IsFullScreen(BOOL* fullScreen)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, BOOL* out) { return e.IsFullScreen(out); }, fullScreen);
}

HRESULT CZUVOEngineThread::GetVolume(long* volume)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, long* out) { return e.GetVolume(out); }, volume);
}

HRESULT CZUVOEngineThread::SetVolume(long volume)
{
    return Post([volume](IZUVOEasyPlayerBase& e) { return e.SetVolume(volume); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::GetBalance(long* balance)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, long* out) { return e.GetBalance(out); }, balance);
}

HRESULT CZUVOEngineThread::SetBalance(long balance)
{
    return Post([balance](IZUVOEasyPlayerBase& e) { return e.SetBalance(balance); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::SelectAudioStream(long id)
{
    return Post([id](IZUVOEasyPlayerBase& e) { return e.SelectAudioStream(id); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::GetAudioStreamCount(long* count)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, long* out) { return e.GetAudioStreamCount(out); }, count);
}

// Each out-parameter has a copy of its own, so a caller can pass null for the ones it does not
// want and the engine sees null in the same places.
HRESULT CZUVOEngineThread::GetAudioStreamInfo(long index, long* id, long* language, long* type, long* channels,
                                              long* reserved)
{
    return CallWithOutputs(
        [index](IZUVOEasyPlayerBase& e, long* a, long* b, long* c, long* d, long* f) {
            return e.GetAudioStreamInfo(index, a, b, c, d, f);
        },
        id, language, type, channels, reserved);
}

HRESULT CZUVOEngineThread::SelectSubpictureStream(long id)
{
    return Post([id](IZUVOEasyPlayerBase& e) { return e.SelectSubpictureStream(id); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::GetSubpictureStreamCount(long* count)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, long* out) { return e.GetSubpictureStreamCount(out); }, count);
}

HRESULT CZUVOEngineThread::GetSubpictureStreamInfo(long index, long* id, long* language, long* type, long* attributes,
                                                   long* reserved)
{
    return CallWithOutputs(
        [index](IZUVOEasyPlayerBase& e, long* a, long* b, long* c, long* d, long* f) {
            return e.GetSubpictureStreamInfo(index, a, b, c, d, f);
        },
        id, language, type, attributes, reserved);
}

HRESULT CZUVOEngineThread::GetCurrentImageInfo(long* size, long* width, long* height, long* aspectX, long* aspectY,
                                               long* bitsPerPixel)
{
    return CallWithOutputs(
        [](IZUVOEasyPlayerBase& e, long* a, long* b, long* c, long* d, long* f, long* g) {
            return e.GetCurrentImageInfo(a, b, c, d, f, g);
        },
        size, width, height, aspectX, aspectY, bitsPerPixel);
}

HRESULT CZUVOEngineThread::GetCurrentImage(BYTE* buffer, long width, long height, long stride)
{
    // The engine copies straight into the caller's buffer, so this step is waited for to its end.
    return Post([=](IZUVOEasyPlayerBase& e) { return e.GetCurrentImage(buffer, width, height, stride); },
                kCallTimeoutMs, false);
}

HRESULT CZUVOEngineThread::SetVideoClippingWindow(HWND window)
{
    return Post([window](IZUVOEasyPlayerBase& e) { return e.SetVideoClippingWindow(window); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::SetVideoPosition(const RECT* source, const RECT* destination)
{
    const bool hasSource = source != nullptr;
    const bool hasDestination = destination != nullptr;
    const RECT sourceCopy = hasSource ? *source : RECT{};
    const RECT destinationCopy = hasDestination ? *destination : RECT{};
    // The rectangles are captured by value, so the addresses handed to the engine point into the
    // step itself and hold for the whole call.
    return Post(
        [=](IZUVOEasyPlayerBase& e) {
            return e.SetVideoPosition(hasSource ? &sourceCopy : nullptr, hasDestination ? &destinationCopy : nullptr);
        },
        kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::RepaintVideo(HWND window, HDC dc)
{
    return Post([=](IZUVOEasyPlayerBase& e) { return e.RepaintVideo(window, dc); }, kCallTimeoutMs, true);
}

HRESULT CZUVOEngineThread::DisplayModeChanged()
{
    return Post([](IZUVOEasyPlayerBase& e) { return e.DisplayModeChanged(); }, kCallTimeoutMs, true);
}

// Hands the interface pointer out to the calling thread. UpdateFrameDuration in the player instead
// gets and uses it inside one Invoke step, which keeps it on the engine's thread.
HRESULT CZUVOEngineThread::GetBasicVideo(IBasicVideo2** basicVideo)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, IBasicVideo2** out) { return e.GetBasicVideo(out); },
                           basicVideo);
}

HRESULT CZUVOEngineThread::GetVideoWindowHandle(HWND* window)
{
    return CallWithOutputs([](IZUVOEasyPlayerBase& e, HWND* out) { return e.GetVideoWindowHandle(out); }, window);
}

// Answers from the stored pointer without queueing, also while the engine is busy or hung. It
// returns GUID_NULL rather than null, so callers can compare the result without a check.
const GUID* CZUVOEngineThread::GetEngineType()
{
    return m_pEngineType ? m_pEngineType : &GUID_NULL;
}
