// Waits for and ends a running Tarnwick's main window from the command line, for the run script (which
// takes a screenshot once the window is shown, then ends the program in order). Run it in the same Wine
// prefix while the program runs:
//
//   MainWindowCtl wait-shown <seconds>   until the main window is visible and painted; 1 on time-out
//   MainWindowCtl exit <seconds>         the notification-area menu's Exit; waits until the window is gone
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "app/CVelthorncascadeDlg.h"
#include "tests/common/MainWindowSearch.h"
#include "tests/common/PollUntil.h"

namespace {

constexpr UINT kSendTimeoutMs = 5000;
constexpr DWORD kPollMs = 50;

bool Send(HWND window, UINT msg, WPARAM wParam)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, msg, wParam, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0;
}

int WaitShown(DWORD timeoutMs)
{
    HWND window = nullptr;
    // Two sent messages: the first is handled as the window's loop looks for messages, which then goes idle
    // (where the window is first shown); the second after that.
    const bool shown = PollUntil(
        [&] {
            window = FindMainWindow();
            return window != nullptr && Send(window, WM_NULL, 0) && Send(window, WM_NULL, 0) &&
                   ::IsWindowVisible(window);
        },
        timeoutMs, kPollMs);
    if (!shown) {
        std::fprintf(stderr, "MainWindowCtl: the main window was not shown in time\n");
        return 1;
    }
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Send(window, WM_NULL, 0);
    return 0;
}

int Exit(DWORD timeoutMs)
{
    HWND window = FindMainWindow();
    if (window == nullptr) {
        std::fprintf(stderr, "MainWindowCtl: no main window\n");
        return 1;
    }
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(ID_TRAY_EXIT, 0), 0);
    if (!PollUntil([&] { return !::IsWindow(window); }, timeoutMs, kPollMs)) {
        std::fprintf(stderr, "MainWindowCtl: the main window did not close in time\n");
        return 1;
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: MainWindowCtl wait-shown|exit <seconds>\n");
        return 2;
    }
    const DWORD timeoutMs = 1000 * static_cast<DWORD>(wcstoul(argv[2], nullptr, 10));
    if (std::wcscmp(argv[1], L"wait-shown") == 0)
        return WaitShown(timeoutMs);
    if (std::wcscmp(argv[1], L"exit") == 0)
        return Exit(timeoutMs);
    std::fprintf(stderr, "usage: MainWindowCtl wait-shown|exit <seconds>\n");
    return 2;
}
