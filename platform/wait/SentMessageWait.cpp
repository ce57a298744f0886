#include "platform/wait/SentMessageWait.h"

DWORD WaitDispatchingSentMessages(HANDLE handle, DWORD timeoutMs)
{
    // GetTickCount, not GetTickCount64: the program runs on Windows XP too; unsigned subtraction survives
    // the counter's wrap.
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD remaining = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD spent = GetTickCount() - start;
            if (spent >= timeoutMs)
                return WaitForSingleObject(handle, 0);
            remaining = timeoutMs - spent;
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
