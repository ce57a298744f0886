// Waits for and ends a running Tarnwick's main window from the command line, for the run script (which
// takes a screenshot once the window is shown, then ends the program in order). Run it in the same Wine
// prefix while the program runs:
//
//   MainWindowCtl wait-shown <seconds>   until the main window is visible and painted; 1 on time-out
//   MainWindowCtl rect <seconds>         prints the main window's place on the screen: "x y width height"
//   MainWindowCtl exit <seconds>         the notification-area menu's Exit; waits until the window is gone
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeDlg.h"

namespace {

constexpr UINT kSendTimeoutMs = 5000;
constexpr DWORD kPollMs = 50;

HWND MainWindow()
{
    return ::FindWindowW(kDialogClassName, kMainWindowTitle);
}

bool Send(HWND window, UINT msg, WPARAM wParam)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, msg, wParam, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0;
}

int WaitShown(ULONGLONG deadline)
{
    for (;;) {
        HWND window = MainWindow();
        // Two sent messages: the first is handled as the window's loop looks for messages, which then
        // goes idle (where the window is first shown); the second after that.
        if (window != nullptr && Send(window, WM_NULL, 0) && Send(window, WM_NULL, 0) && ::IsWindowVisible(window)) {
            ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Send(window, WM_NULL, 0);
            return 0;
        }
        if (::GetTickCount64() >= deadline) {
            std::fprintf(stderr, "MainWindowCtl: the main window was not shown in time\n");
            return 1;
        }
        ::Sleep(kPollMs);
    }
}

int PrintRect()
{
    HWND window = MainWindow();
    RECT rect{};
    if (window == nullptr || !::GetWindowRect(window, &rect)) {
        std::fprintf(stderr, "MainWindowCtl: no main window\n");
        return 1;
    }
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return 0;
}

int Exit(ULONGLONG deadline)
{
    HWND window = MainWindow();
    if (window == nullptr) {
        std::fprintf(stderr, "MainWindowCtl: no main window\n");
        return 1;
    }
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(ID_TRAY_EXIT, 0), 0);
    while (::IsWindow(window)) {
        if (::GetTickCount64() >= deadline) {
            std::fprintf(stderr, "MainWindowCtl: the main window did not close in time\n");
            return 1;
        }
        ::Sleep(kPollMs);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: MainWindowCtl wait-shown|rect|exit <seconds>\n");
        return 2;
    }
    const ULONGLONG deadline = ::GetTickCount64() + 1000ull * wcstoul(argv[2], nullptr, 10);
    if (std::wcscmp(argv[1], L"wait-shown") == 0)
        return WaitShown(deadline);
    if (std::wcscmp(argv[1], L"rect") == 0)
        return PrintRect();
    if (std::wcscmp(argv[1], L"exit") == 0)
        return Exit(deadline);
    std::fprintf(stderr, "usage: MainWindowCtl wait-shown|rect|exit <seconds>\n");
    return 2;
}
