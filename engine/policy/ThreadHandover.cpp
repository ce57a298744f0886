/*
 * Runs a function on another thread by sending a message to a message-only window which that
 * thread created with Open. Run blocks until the work has returned, so the receiving thread must
 * keep handling messages.
 */
#include "engine/policy/ThreadHandover.h"

namespace {

constexpr wchar_t kClassName[] = L"TarnwickThreadHandover";
constexpr UINT kRunMessage = WM_APP + 1;
// What the window answers once the work has run; a window that is gone answers 0.
constexpr LRESULT kRan = 0x52616E;

struct Call {
    CThreadHandover::Work work;
    void* context;
};

LRESULT CALLBACK HandoverProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kRunMessage) {
        // The Call lives on the sender's stack; it stays valid here because SendMessageW waits for
        // the answer.
        const auto* call = reinterpret_cast<const Call*>(lParam);
        call->work(call->context);
        return kRan;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

bool RegisterHandoverClass()
{
    WNDCLASSW cls = {};
    cls.lpfnWndProc = HandoverProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = kClassName;
    return RegisterClassW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool OnThisThread(HWND window)
{
    return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

}  // namespace

CThreadHandover::~CThreadHandover()
{
    Close();
}

bool CThreadHandover::Open()
{
    // A window belongs to the thread that created it, so opening from a different thread makes a
    // new one there.
    if (m_window != nullptr && IsWindow(m_window) && OnThisThread(m_window))
        return true;
    static const bool registered = RegisterHandoverClass();
    if (!registered)
        return false;
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    return m_window != nullptr;
}

void CThreadHandover::Close()
{
    // Windows lets only the creating thread destroy a window.
    if (m_window != nullptr && IsWindow(m_window) && OnThisThread(m_window))
        DestroyWindow(m_window);
    m_window = nullptr;
}

bool CThreadHandover::Run(HWND window, Work work, void* context)
{
    if (window == nullptr || !IsWindow(window))
        return false;
    Call call{work, context};
    // The window may vanish after the check above; the answer is then 0, not kRan, and the caller
    // gets false.
    return SendMessageW(window, kRunMessage, 0, reinterpret_cast<LPARAM>(&call)) == kRan;
}
