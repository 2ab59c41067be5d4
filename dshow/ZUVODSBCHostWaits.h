#pragma once
// Waits for threads that may own windows. A host calls the player from its window thread, and
// while the player waits there for its engine thread or for a lock, that engine thread (or a
// handler of the player's events) may send a message to one of the host's windows. These waits
// keep answering such sent messages, so the host thread is never the one both sides wait for.
// Posted messages stay in the queue: the host's own message loop handles them later.
#include <windows.h>

#include "base/ScopedHandle.h"

// Waits for the handle for up to timeoutMs (INFINITE for no limit), dispatching the messages
// sent to the calling thread meanwhile. WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD ZUVOWaitDispatchingSentMessages(HANDLE handle, DWORD timeoutMs);

// A re-entrant lock that host threads take: while another thread holds it, the waiting thread
// keeps answering sent messages. A kernel mutex, so that waiters are served in turn and a thread
// that calls in a tight loop does not keep another out.
class CZUVOHostLock {
public:
    CZUVOHostLock() : m_mutex(CreateMutexW(nullptr, FALSE, nullptr)) {}
    CZUVOHostLock(const CZUVOHostLock&) = delete;
    CZUVOHostLock& operator=(const CZUVOHostLock&) = delete;

    void Lock() { ZUVOWaitDispatchingSentMessages(m_mutex.Get(), INFINITE); }
    void Unlock() { ReleaseMutex(m_mutex.Get()); }

private:
    CScopedHandle m_mutex;
};

class CZUVOHostAutoLock {
public:
    explicit CZUVOHostAutoLock(CZUVOHostLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CZUVOHostAutoLock() { m_lock.Unlock(); }
    CZUVOHostAutoLock(const CZUVOHostAutoLock&) = delete;
    CZUVOHostAutoLock& operator=(const CZUVOHostAutoLock&) = delete;

private:
    CZUVOHostLock& m_lock;
};
