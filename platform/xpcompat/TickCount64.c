/* GetTickCount64 for the 32-bit program on Windows XP.
 *
 * The thread library that std::thread and std::mutex stand on imports GetTickCount64, which Windows XP's
 * kernel32 lacks; a program importing it does not even load there. Linking this file defines the import
 * slot itself, so the program takes the function from kernel32 at run time where it exists and otherwise
 * extends GetTickCount past its 49.7-day wrap. */
#include <windows.h>

typedef ULONGLONG(WINAPI* TickCount64Fn)(void);

static ULONGLONG WINAPI TickCount64(void)
{
    static TickCount64Fn system;
    static volatile LONG resolved;
    static volatile LONGLONG last;

    if (!resolved) {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        system = kernel ? (TickCount64Fn)(void*)GetProcAddress(kernel, "GetTickCount64") : NULL;
        InterlockedExchange(&resolved, 1);
    }
    if (system)
        return system();

    /* Keep the high part in step with the 32-bit count: a count below the last one's low part has wrapped. */
    for (;;) {
        const LONGLONG before = InterlockedCompareExchange64(&last, 0, 0);
        const DWORD now = GetTickCount();
        LONGLONG next = (before & ~(LONGLONG)0xFFFFFFFF) | now;
        if (now < (DWORD)before)
            next += (LONGLONG)1 << 32;
        if (InterlockedCompareExchange64(&last, next, before) == before)
            return (ULONGLONG)next;
    }
}

/* The import slot the linker would otherwise fill from kernel32. */
TickCount64Fn imp_GetTickCount64 __asm__("__imp__GetTickCount64@0") = TickCount64;
