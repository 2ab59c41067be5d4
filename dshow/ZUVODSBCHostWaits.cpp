#include "dshow/ZUVODSBCHostWaits.h"

namespace {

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
            if (elapsed >= timeoutMs) {
                const DWORD last = WaitForSingleObject(handle, 0);
                return last == WAIT_OBJECT_0 || last == WAIT_ABANDONED ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
            }
            left = timeoutMs - elapsed;
        }
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &handle, left, QS_SENDMESSAGE, 0);
        // A mutex whose holder ended without releasing it is taken over all the same.
        if (woken == WAIT_OBJECT_0 || woken == WAIT_ABANDONED_0)
            return WAIT_OBJECT_0;
        if (woken == WAIT_TIMEOUT || woken == WAIT_FAILED)
            return woken;
        DispatchSentMessages();
    }
}

