#pragma once
// Calls to advised sinks in the apartment each sink was advised from.
//
// A sink advised from a single-threaded apartment belongs to that apartment's thread. Its calls
// are queued for that thread and made there by a hidden message-only window of the thread (one
// per thread, made on the first Advise from it and destroyed with the thread's last such sink),
// in the order they were fired, whenever the thread handles its messages. A call fired on that
// very thread is made at once, after the calls of the same point still waiting. The firing thread
// only posts a message: nothing waits for the sink's thread to handle its messages. Sinks advised
// from the multithreaded apartment, or from a thread without COM, have no link: the point calls
// them on the firing thread.
//
// Each window counts as a live object of the module, so DllCanUnloadNow says no while one is
// left; the window class is registered once and unregistered when the module unloads.
#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <functional>
#include <memory>

namespace MCEventDelivery {

// One call to a sink, made with the sink's IUnknown on the thread the sink belongs to.
using SinkCall = std::function<void(IUnknown* sink)>;

class CThreadQueue;

// A sink advised from a single-threaded apartment, as the point that holds it sees it.
class CApartmentLink : public std::enable_shared_from_this<CApartmentLink> {
public:
    // The link of a sink advised on the calling thread. Null (with S_OK) when the thread is not in
    // a single-threaded apartment; an error when the thread's window cannot be made.
    static HRESULT ForCallingThread(IUnknown* sink, const void* owner, std::shared_ptr<CApartmentLink>& link);

    CApartmentLink(const std::shared_ptr<CThreadQueue>& queue, IUnknown* sink, const void* owner);
    ~CApartmentLink();
    CApartmentLink(const CApartmentLink&) = delete;
    CApartmentLink& operator=(const CApartmentLink&) = delete;

    // Queues the call for the sink's thread, or makes it at once (after the owner's waiting calls)
    // when fired on that thread. With a non-zero kind, a waiting call of the same kind that is this
    // sink's last waiting call gives way to the new one.
    void Post(const SinkCall& call, UINT replaceKind);

    // Once this returns the sink is not called again: its waiting calls are dropped, and a call
    // being made on the sink's thread meanwhile is waited for (unless that is the calling thread).
    // The link's reference of the sink is released here, on the calling thread.
    void Disconnect();

    const void* Owner() const { return m_owner; }

private:
    friend class CThreadQueue;
    std::shared_ptr<CThreadQueue> m_queue;
    const void* m_owner;
    // Under the queue's lock.
    Microsoft::WRL::ComPtr<IUnknown> m_sink;
    bool m_bConnected = true;
};

// Whether the calling thread is inside a call that a link of the owner makes to its sink.
bool IsCallingSinkOf(const void* owner);

// The module is unloaded (not at process exit): the window class is unregistered.
void OnModuleUnload();

}  // namespace MCEventDelivery
