/*
 * Waits on one handle while still handling messages sent from other threads, so such a sender is
 * not held up until the wait ends.
 */
#include "engine/SentMessageWait.h"

DWORD WaitDispatchingSentMessages(HANDLE handle, DWORD timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD remaining = INFINITE;
        if (timeoutMs != INFINITE) {
            // Measured from the start, so message wake-ups do not extend the timeout: 300 of 1000
            // ms spent leaves 700.
            const ULONGLONG spent = GetTickCount64() - start;
            if (spent >= timeoutMs)
                return WaitForSingleObject(handle, 0);
            remaining = static_cast<DWORD>(timeoutMs - spent);
        }
        const DWORD r = MsgWaitForMultipleObjectsEx(1, &handle, remaining, QS_SENDMESSAGE, 0);
        if (r == WAIT_OBJECT_0 || r == WAIT_TIMEOUT || r == WAIT_FAILED)
            return r;
        if (r == WAIT_ABANDONED_0)
            return WAIT_OBJECT_0;
        // A message was sent to this thread: peeking handles every pending sent message.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
