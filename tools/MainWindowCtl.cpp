// Waits for and ends a running Tarnwick's main window from the command line, for the run script (which
// takes screenshots of the first-run dialogs and of the main window, accepts the dialogs, then ends the
// program in order). Run it in the same Wine prefix while the program runs:
//
//   MainWindowCtl wait-shown <seconds>          until the main window is visible and painted; 1 on time-out
//   MainWindowCtl rect <seconds>                prints the main window's place on the screen: "x y width height"
//   MainWindowCtl desktop                       prints the size of Wine's desktop: "width height"
//   MainWindowCtl exit <seconds>                the notification-area menu's Exit; waits until the window is gone
//   MainWindowCtl wait-dialog eula|notice <s>   until the agreement or the notice is visible and painted
//   MainWindowCtl accept eula|notice <s>        presses its accept button; waits until the dialog is gone
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "app/CVelthorncascadeDlg.h"
#include "tests/common/MainWindowSearch.h"
#include "tests/common/PollUntil.h"

namespace {

constexpr UINT kSendTimeoutMs = 5000;
constexpr DWORD kPollMs = 50;

// The caption of a first-run dialog by its short name; null for an unknown name.
const wchar_t* FirstRunCaption(const wchar_t* name)
{
    if (std::wcscmp(name, L"eula") == 0)
        return kEulaDialogTitle;
    if (std::wcscmp(name, L"notice") == 0)
        return kNoticeDialogTitle;
    return nullptr;
}

bool Send(HWND window, UINT msg, WPARAM wParam)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, msg, wParam, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0;
}

// Until the window of that caption is visible and painted.
int WaitShown(const wchar_t* caption, DWORD timeoutMs)
{
    HWND window = nullptr;
    // Two sent messages: the first is handled as the window's loop looks for messages, which then goes idle
    // (where the window is first shown); the second after that.
    const bool shown = PollUntil(
        [&] {
            window = ::FindWindowW(kDialogClassName, caption);
            return window != nullptr && Send(window, WM_NULL, 0) && Send(window, WM_NULL, 0) &&
                   ::IsWindowVisible(window);
        },
        timeoutMs, kPollMs);
    if (!shown) {
        std::fprintf(stderr, "MainWindowCtl: the window \"%ls\" was not shown in time\n", caption);
        return 1;
    }
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Send(window, WM_NULL, 0);
    return 0;
}

int PrintRect()
{
    HWND window = FindMainWindow();
    RECT rect{};
    if (window == nullptr || !::GetWindowRect(window, &rect)) {
        std::fprintf(stderr, "MainWindowCtl: no main window\n");
        return 1;
    }
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return 0;
}

int PrintDesktopSize()
{
    RECT rect{};
    if (!::GetWindowRect(::GetDesktopWindow(), &rect)) {
        std::fprintf(stderr, "MainWindowCtl: no desktop\n");
        return 1;
    }
    std::printf("%ld %ld\n", rect.right - rect.left, rect.bottom - rect.top);
    return 0;
}

// Posts the command to the window and waits until the window is gone.
int CommandAndWaitGone(const wchar_t* caption, UINT command, DWORD timeoutMs)
{
    HWND window = ::FindWindowW(kDialogClassName, caption);
    if (window == nullptr) {
        std::fprintf(stderr, "MainWindowCtl: no window \"%ls\"\n", caption);
        return 1;
    }
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    if (!PollUntil([&] { return !::IsWindow(window); }, timeoutMs, kPollMs)) {
        std::fprintf(stderr, "MainWindowCtl: the window \"%ls\" did not close in time\n", caption);
        return 1;
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: MainWindowCtl wait-shown|rect|exit <seconds>\n"
                         "       MainWindowCtl desktop\n"
                         "       MainWindowCtl wait-dialog|accept eula|notice <seconds>\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"desktop") == 0)
        return PrintDesktopSize();
    if (argc == 3) {
        const DWORD timeoutMs = 1000 * static_cast<DWORD>(wcstoul(argv[2], nullptr, 10));
        if (std::wcscmp(argv[1], L"wait-shown") == 0)
            return WaitShown(kMainWindowTitle, timeoutMs);
        if (std::wcscmp(argv[1], L"rect") == 0)
            return PrintRect();
        if (std::wcscmp(argv[1], L"exit") == 0)
            return CommandAndWaitGone(kMainWindowTitle, ID_TRAY_EXIT, timeoutMs);
    }
    if (argc == 4) {
        const wchar_t* caption = FirstRunCaption(argv[2]);
        const DWORD timeoutMs = 1000 * static_cast<DWORD>(wcstoul(argv[3], nullptr, 10));
        if (caption != nullptr && std::wcscmp(argv[1], L"wait-dialog") == 0)
            return WaitShown(caption, timeoutMs);
        if (caption != nullptr && std::wcscmp(argv[1], L"accept") == 0)
            return CommandAndWaitGone(caption, IDOK, timeoutMs);
    }
    return Usage();
}
