#include "app/SingleInstance.h"

#include "app/AppTexts.h"
#include "app/CVelthorncascadeDlg.h"

namespace {

// How long a second copy waits for the first one to handle the hand-over.
constexpr UINT kHandOverTimeoutMs = 10000;

}  // namespace

CSingleInstanceMutex::CSingleInstanceMutex(const wchar_t* name)
{
    m_handle = ::CreateMutexW(nullptr, FALSE, name);
    m_createError = ::GetLastError();
}

CSingleInstanceMutex::~CSingleInstanceMutex()
{
    if (m_handle != nullptr)
        ::CloseHandle(m_handle);
}

bool HandOverToRunningInstance()
{
    HWND running = ::FindWindowW(kDialogClassName, kMainWindowTitle);
    if (running == nullptr)
        return false;
    // This copy was just started by the user and may pass the foreground on to the first one, which
    // brings its window to the front.
    DWORD processId = 0;
    ::GetWindowThreadProcessId(running, &processId);
    ::AllowSetForegroundWindow(processId);
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(running, WM_TRAYICON, IDC_TRAYICON, WM_LBUTTONDBLCLK, SMTO_ABORTIFHUNG, kHandOverTimeoutMs,
                          &result);
    return true;
}
