#include "dshow/ZUVODSBCHostWaits.h"

namespace {

// How long a thread that waits for a lock sleeps between its attempts, answering sent messages.
constexpr DWORD kLockRetryMs = 1;

// Hands the messages sent to this thread to their windows; posted ones stay queued.
void DispatchSentMessages()
{
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

DWORD ZUVOWaitDispatchingSentMessages(HANDLE handle, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs)
                return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
            left = timeoutMs - elapsed;
        }
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &handle, left, QS_SENDMESSAGE, 0);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_TIMEOUT || woken == WAIT_FAILED)
            return woken;
        DispatchSentMessages();
    }
}

void CZUVOHostLock::Lock()
{
    while (!TryEnterCriticalSection(&m_cs)) {
        DispatchSentMessages();
        MsgWaitForMultipleObjectsEx(0, nullptr, kLockRetryMs, QS_SENDMESSAGE, 0);
    }
}
