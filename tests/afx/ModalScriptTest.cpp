// The window tests' modal script (tests/common/WindowTestSupport.h) never hangs on a send of its own: one to
// a window of the modal thread after the thread's dialog has ended is answered while the thread joins the
// script, and one whose handler waits for a dialog that nobody closes is freed by the watchdog counted from
// the script's start, which fails the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>

#include "tests/common/PollUntil.h"
#include "tests/common/WindowTestSupport.h"

namespace {

const wchar_t kOuterCaption[] = L"Modal script: the thread's dialog";
const wchar_t kInnerCaption[] = L"Modal script: a dialog inside a send";
constexpr LRESULT kAnswered = 0x5A;
// WM_APP is answered at once; kShowsDialog only once a message box that it shows has been closed.
constexpr UINT kShowsDialog = WM_APP + 1;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        return kAnswered;
    if (message == kShowsDialog) {
        ::MessageBoxW(nullptr, L"Closed by no one but the watchdog.", kInnerCaption, MB_OKCANCEL);
        return kAnswered;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A window of the calling thread (the modal thread) that the script sends to.
class ProbeWindow {
public:
    ProbeWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TarnwickModalScriptProbe";
        ::RegisterClassW(&wc);
        hwnd = ::CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    ~ProbeWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd;
};

}  // namespace

TEST(ModalScript, ASendToTheModalThreadAfterItsDialogEndedIsAnsweredWhileItJoins)
{
    ProbeWindow probe;
    ASSERT_NE(probe.hwnd, nullptr);
    std::atomic<bool> dialogEnded{false};
    LRESULT answer = 0;
    wintest::ModalScript script([&] {
        HWND box = wintest::WaitForDialog(kOuterCaption);
        if (box == nullptr) {
            ADD_FAILURE() << "the modal thread's dialog did not come";
            return;
        }
        ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        if (!PollUntil([&] { return dialogEnded.load(); })) {
            ADD_FAILURE() << "the modal thread's dialog did not end";
            return;
        }
        // The modal thread has gone on from its dialog, to the join.
        answer = ::SendMessageW(probe.hwnd, WM_APP, 0, 0);
    });
    ::MessageBoxW(nullptr, L"Closed by the script.", kOuterCaption, MB_OKCANCEL);
    dialogEnded = true;
    script.Join();
    EXPECT_EQ(answer, kAnswered);
}

TEST(ModalScript, AScriptStuckInASendIsFreedByTheWatchdogCountedFromItsStart)
{
    ProbeWindow probe;
    ASSERT_NE(probe.hwnd, nullptr);
    LRESULT answer = 0;
    // Short bounds: the script never ends without the watchdog, however long it waits.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            wintest::ModalScript script([&] { answer = ::SendMessageW(probe.hwnd, kShowsDialog, 0, 0); }, 200, 500);
            ::MessageBoxW(nullptr, L"Closed by the watchdog.", kOuterCaption, MB_OKCANCEL);
            script.Join();
        },
        "the modal script ran past 500 ms");
    EXPECT_EQ(answer, kAnswered) << "the send returned once the dialog inside it was closed";
    EXPECT_EQ(::FindWindowW(L"#32770", kInnerCaption), nullptr);
    EXPECT_EQ(::FindWindowW(L"#32770", kOuterCaption), nullptr);
}
