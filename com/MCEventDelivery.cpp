#include "com/MCEventDelivery.h"

#include <objbase.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "base/ScopedHandle.h"
#include "baseclasses/CritSec.h"
#include "com/MCUnknown.h"

using Microsoft::WRL::ComPtr;

namespace MCEventDelivery {

namespace {

// Messages of the thread's window: make the next waiting call; destroy the window if the
// thread has no linked sink left.
constexpr UINT kDeliverMessage = WM_APP + 1;
constexpr UINT kRetireMessage = WM_APP + 2;
const wchar_t kClassName[] = L"ZUVOEventSinkWindow";

// The owner whose sink the calling thread is calling, innermost first.
thread_local const void* t_callingFor = nullptr;

HINSTANCE CodeModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CodeModule), &module);
    return module;
}

bool InSingleThreadedApartment()
{
    APTTYPE type = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return false;
    return type == APTTYPE_STA || type == APTTYPE_MAINSTA;
}

// A kernel mutex held for the scope; while another thread holds it, the waiting thread keeps
// answering the messages sent to it, so that a thread sending to it is never the one both wait for.
class CMutexScope {
public:
    explicit CMutexScope(HANDLE mutex) : m_mutex(mutex)
    {
        for (;;) {
            const DWORD woken = MsgWaitForMultipleObjectsEx(1, &m_mutex, INFINITE, QS_SENDMESSAGE, 0);
            if (woken == WAIT_OBJECT_0 || woken == WAIT_ABANDONED_0) {
                m_bHeld = true;
                return;
            }
            if (woken != WAIT_OBJECT_0 + 1)
                return;
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    ~CMutexScope()
    {
        if (m_bHeld)
            ReleaseMutex(m_mutex);
    }
    CMutexScope(const CMutexScope&) = delete;
    CMutexScope& operator=(const CMutexScope&) = delete;

private:
    HANDLE m_mutex;
    bool m_bHeld = false;
};

LRESULT CALLBACK QueueWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

// The calls waiting for one thread's sinks, and the thread's window that makes them.
class CThreadQueue : public std::enable_shared_from_this<CThreadQueue> {
public:
    explicit CThreadQueue(DWORD thread) : m_thread(thread), m_callMutex(CreateMutexW(nullptr, FALSE, nullptr)) {}
    ~CThreadQueue() = default;
    CThreadQueue(const CThreadQueue&) = delete;
    CThreadQueue& operator=(const CThreadQueue&) = delete;

    DWORD Thread() const { return m_thread; }

    // The queue of the calling thread with one more link, made with its window on first use.
    static HRESULT Join(std::shared_ptr<CThreadQueue>& queue);
    // One link fewer: with none left the window goes (at once on its thread, else when the
    // thread next handles its messages).
    void Leave();

    void Enqueue(const std::shared_ptr<CApartmentLink>& link, const SinkCall& call, UINT kind);
    void DrainOwner(const void* owner);
    void Disconnect(CApartmentLink& link);

    // Window side, on the queue's thread.
    void DeliverNext();
    void DestroyIfRetired();
    void OnWindowDestroyed();
    // Whether the thread's window still stands (a thread that ends takes its windows with it).
    bool HasWindow() const;

    // The module's registry of queues whose windows exist, and the window class.
    static CCritSec& RegistryLock()
    {
        static CCritSec* lock = new CCritSec;  // never destroyed: windows may outlive static teardown
        return *lock;
    }
    static std::vector<std::shared_ptr<CThreadQueue>>& Registry()
    {
        static auto* queues = new std::vector<std::shared_ptr<CThreadQueue>>;
        return *queues;
    }
    static bool s_bClassRegistered;

private:
    struct Entry {
        std::shared_ptr<CApartmentLink> link;
        SinkCall call;
        UINT kind = 0;
    };

    HRESULT MakeWindow();
    void Call(Entry& entry);
    void PostDeliver();

    const DWORD m_thread;
    CScopedHandle m_callMutex;  // held by the thread while it calls a sink
    HWND m_hWnd = nullptr;
    int m_depth = 0;            // calls in progress on the thread, nested ones counted

    // Under the registry lock.
    long m_lLinks = 0;
    bool m_bRetired = false;

    // Under the queue lock.
    CCritSec m_lock;
    std::deque<Entry> m_entries;
    bool m_bPosted = false;
    bool m_bGone = false;

    volatile LONG m_lCounted = 0;  // the window counts as a live object of the module
};

bool CThreadQueue::s_bClassRegistered = false;

HRESULT CThreadQueue::MakeWindow()
{
    if (!m_callMutex)
        return HRESULT_FROM_WIN32(GetLastError());
    const HINSTANCE module = CodeModule();
    {
        CAutoLock lock(RegistryLock());
        if (!s_bClassRegistered) {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.lpfnWndProc = &QueueWindowProc;
            windowClass.hInstance = module;
            windowClass.lpszClassName = kClassName;
            if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
                return HRESULT_FROM_WIN32(GetLastError());
            s_bClassRegistered = true;
        }
    }
    m_hWnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (!m_hWnd) {
        const DWORD error = GetLastError();
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    InterlockedExchange(&m_lCounted, 1);
    MCModule::IncrementLiveObjects();
    return S_OK;
}

HRESULT CThreadQueue::Join(std::shared_ptr<CThreadQueue>& queue)
{
    const DWORD thread = GetCurrentThreadId();
    std::shared_ptr<CThreadQueue> ended;
    {
        CAutoLock lock(RegistryLock());
        for (const auto& known : Registry()) {
            if (known->m_thread != thread)
                continue;
            if (known->HasWindow()) {
                // A window about to go is kept for the new link.
                ++known->m_lLinks;
                known->m_bRetired = false;
                queue = known;
                return S_OK;
            }
            ended = known;
            break;
        }
    }
    // The queue of an earlier thread of this ID, which ended with sinks still linked: the system
    // destroyed its window with it, without a message to its procedure. It is done with here,
    // and this thread gets a window of its own.
    if (ended)
        ended->OnWindowDestroyed();
    auto made = std::make_shared<CThreadQueue>(thread);
    const HRESULT hr = made->MakeWindow();
    if (FAILED(hr))
        return hr;
    bool added = false;
    {
        CAutoLock lock(RegistryLock());
        try {
            Registry().push_back(made);
            made->m_lLinks = 1;
            added = true;
        } catch (...) {
        }
    }
    if (!added) {
        DestroyWindow(made->m_hWnd);
        return E_OUTOFMEMORY;
    }
    queue = std::move(made);
    return S_OK;
}

bool CThreadQueue::HasWindow() const
{
    return IsWindow(m_hWnd) && GetWindowLongPtrW(m_hWnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this);
}

void CThreadQueue::Leave()
{
    {
        CAutoLock lock(RegistryLock());
        if (--m_lLinks > 0)
            return;
        m_bRetired = true;
    }
    if (GetCurrentThreadId() == m_thread) {
        DestroyIfRetired();
    } else if (!PostMessageW(m_hWnd, kRetireMessage, 0, 0) && !IsWindow(m_hWnd)) {
        // The thread ended and its window with it.
        OnWindowDestroyed();
    }
}

void CThreadQueue::PostDeliver()
{
    if (!PostMessageW(m_hWnd, kDeliverMessage, 0, 0)) {
        // The window is gone, or the thread's queue is full: the next call posted tries again.
        CAutoLock lock(m_lock);
        m_bPosted = false;
    }
}

void CThreadQueue::Enqueue(const std::shared_ptr<CApartmentLink>& link, const SinkCall& call, UINT kind)
{
    bool post = false;
    {
        CAutoLock lock(m_lock);
        if (m_bGone || !link->m_bConnected)
            return;
        if (kind != 0) {
            for (auto waiting = m_entries.rbegin(); waiting != m_entries.rend(); ++waiting) {
                if (waiting->link != link)
                    continue;
                if (waiting->kind == kind) {
                    waiting->call = call;
                    return;
                }
                break;
            }
        }
        m_entries.push_back(Entry{link, call, kind});
        if (GetCurrentThreadId() != m_thread && !m_bPosted) {
            m_bPosted = true;
            post = true;
        }
    }
    if (post)
        PostDeliver();
}

void CThreadQueue::Call(Entry& entry)
{
    {
        CMutexScope calling(m_callMutex.Get());
        ComPtr<IUnknown> sink;
        {
            CAutoLock lock(m_lock);
            if (entry.link->m_bConnected)
                sink = entry.link->m_sink;
        }
        if (sink) {
            const void* outer = t_callingFor;
            t_callingFor = entry.link->Owner();
            ++m_depth;
            try {
                entry.call(sink.Get());
            } catch (...) {
                // A failed call is dropped; the calls after it are still made.
            }
            --m_depth;
            t_callingFor = outer;
        }
    }
    // The link may be the last reference of itself (its point is gone): it goes here.
    entry.link.reset();
    DestroyIfRetired();
}

void CThreadQueue::DrainOwner(const void* owner)
{
    for (;;) {
        Entry entry;
        {
            CAutoLock lock(m_lock);
            auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                      [owner](const Entry& waiting) { return waiting.link->Owner() == owner; });
            if (found == m_entries.end())
                return;
            entry = std::move(*found);
            m_entries.erase(found);
        }
        Call(entry);
    }
}

void CThreadQueue::DeliverNext()
{
    Entry entry;
    {
        CAutoLock lock(m_lock);
        if (m_entries.empty()) {
            m_bPosted = false;
            return;
        }
        entry = std::move(m_entries.front());
        m_entries.pop_front();
    }
    Call(entry);
    bool more = false;
    {
        CAutoLock lock(m_lock);
        more = !m_entries.empty() && !m_bGone;
        if (!more)
            m_bPosted = false;
    }
    if (more)
        PostDeliver();
}

void CThreadQueue::Disconnect(CApartmentLink& link)
{
    ComPtr<IUnknown> sink;
    std::vector<Entry> dropped;
    {
        CAutoLock lock(m_lock);
        if (!link.m_bConnected)
            return;
        link.m_bConnected = false;
        sink = std::move(link.m_sink);
        for (auto waiting = m_entries.begin(); waiting != m_entries.end();) {
            if (waiting->link.get() == &link) {
                dropped.push_back(std::move(*waiting));
                waiting = m_entries.erase(waiting);
            } else {
                ++waiting;
            }
        }
    }
    // A call the sink's thread is making meanwhile ends before this returns.
    if (GetCurrentThreadId() != m_thread) {
        CMutexScope calling(m_callMutex.Get());
    }
    dropped.clear();
    Leave();
}

void CThreadQueue::DestroyIfRetired()
{
    if (m_depth != 0 || GetCurrentThreadId() != m_thread)
        return;
    {
        CAutoLock lock(RegistryLock());
        if (!m_bRetired)
            return;
    }
    if (IsWindow(m_hWnd))
        DestroyWindow(m_hWnd);  // its last message removes the queue from the registry
    else
        OnWindowDestroyed();
}

void CThreadQueue::OnWindowDestroyed()
{
    if (InterlockedExchange(&m_lCounted, 0) == 0)
        return;
    std::shared_ptr<CThreadQueue> self = shared_from_this();
    std::deque<Entry> dropped;
    {
        CAutoLock lock(m_lock);
        m_bGone = true;
        dropped.swap(m_entries);
    }
    {
        CAutoLock lock(RegistryLock());
        auto& queues = Registry();
        queues.erase(std::remove(queues.begin(), queues.end(), self), queues.end());
    }
    dropped.clear();
    MCModule::DecrementLiveObjects();
}

namespace {

LRESULT CALLBACK QueueWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* queue = reinterpret_cast<CThreadQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue && (message == kDeliverMessage || message == kRetireMessage || message == WM_NCDESTROY)) {
        try {
            std::shared_ptr<CThreadQueue> kept = queue->shared_from_this();
            if (message == kDeliverMessage) {
                kept->DeliverNext();
            } else if (message == kRetireMessage) {
                kept->DestroyIfRetired();
            } else {
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                kept->OnWindowDestroyed();
            }
        } catch (...) {
            // Nothing crosses the window procedure.
        }
        if (message != WM_NCDESTROY)
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------- links

HRESULT CApartmentLink::ForCallingThread(IUnknown* sink, const void* owner, std::shared_ptr<CApartmentLink>& link)
{
    link.reset();
    if (!sink)
        return E_POINTER;
    if (!InSingleThreadedApartment())
        return S_OK;
    std::shared_ptr<CThreadQueue> queue;
    const HRESULT hr = CThreadQueue::Join(queue);
    if (FAILED(hr))
        return hr;
    try {
        link = std::make_shared<CApartmentLink>(queue, sink, owner);
    } catch (...) {
        queue->Leave();
        throw;
    }
    return S_OK;
}

CApartmentLink::CApartmentLink(const std::shared_ptr<CThreadQueue>& queue, IUnknown* sink, const void* owner)
    : m_queue(queue), m_owner(owner), m_sink(sink)
{
}

CApartmentLink::~CApartmentLink() = default;

void CApartmentLink::Post(const SinkCall& call, UINT replaceKind)
{
    m_queue->Enqueue(shared_from_this(), call, replaceKind);
    if (GetCurrentThreadId() == m_queue->Thread())
        m_queue->DrainOwner(m_owner);
}

void CApartmentLink::Disconnect()
{
    m_queue->Disconnect(*this);
}

bool IsCallingSinkOf(const void* owner)
{
    return owner && t_callingFor == owner;
}

void OnModuleUnload()
{
    CAutoLock lock(CThreadQueue::RegistryLock());
    if (CThreadQueue::s_bClassRegistered && UnregisterClassW(kClassName, CodeModule()))
        CThreadQueue::s_bClassRegistered = false;
}

}  // namespace MCEventDelivery
