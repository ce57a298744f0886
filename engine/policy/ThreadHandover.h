// Work handed to another thread's message handling with one sent message. The thread that owns a window
// (the user-interface thread, owner of the process list) opens the hand-over, which makes a message-only
// window of its own there; any thread may then run a function on that thread: the caller waits for it,
// and the work runs while that thread handles sent messages, next to the window it owns. One hand-over
// costs one cross-thread round trip however much work it carries.
#ifndef TARNWICK_ENGINE_POLICY_THREADHANDOVER_H
#define TARNWICK_ENGINE_POLICY_THREADHANDOVER_H

#include <windows.h>

class CThreadHandover {
public:
    using Work = void (*)(void* context);

    CThreadHandover() = default;
    ~CThreadHandover();
    CThreadHandover(const CThreadHandover&) = delete;
    CThreadHandover& operator=(const CThreadHandover&) = delete;

    // Makes the receiving window on the calling thread, unless the hand-over has one there already; false
    // when it cannot be made. A window of another thread is forgotten (it goes with its thread).
    bool Open();
    // Destroys the window when it belongs to the calling thread (a window can only be destroyed there).
    void Close();
    // The receiving window; null until opened.
    HWND Window() const { return m_window; }

    // From any thread: runs work(context) on the thread of a receiving window and returns once it has run
    // (directly when that is the calling thread). False when nothing ran: no window, or it is gone.
    static bool Run(HWND window, Work work, void* context);

private:
    HWND m_window = nullptr;
};

#endif
