// Waiting on the user-interface thread for a thread that may be sending it window messages.
#ifndef TARNWICK_PLATFORM_WAIT_SENTMESSAGEWAIT_H
#define TARNWICK_PLATFORM_WAIT_SENTMESSAGEWAIT_H

#include <windows.h>

// Waits for a handle while handling the messages other threads send to this thread's windows, so that a
// worker blocked in SendMessage to this thread can finish. Posted messages stay queued. Returns
// WAIT_OBJECT_0 when the handle was signalled, WAIT_TIMEOUT, or WAIT_FAILED.
DWORD WaitDispatchingSentMessages(HANDLE handle, DWORD timeoutMs);

#endif
