/*
 * Drives the program from outside for the tests, through window messages, screenshots and a
 * control block of its virtual laptop. Start must succeed first: it fills the window and laptop
 * that the other steps use without checking them. Input is sent and the main window then settled,
 * so a test can read the outcome at once. Start can run again within a test after a clean exit,
 * since the product key is deleted only around the whole test.
 */
#include "tests/e2e/MainWindowTest.h"

#include "app/CVelthorncascadeDlg.h"
#include "tests/common/PollUntil.h"
#include "tests/e2e/CleanExit.h"

namespace e2e {

std::wstring ProgramString(UINT id)
{
    // Zeroed, so an id without a string gives an empty text; a string over 255 characters is cut.
    wchar_t text[256] = {};
    ::LoadStringW(::GetModuleHandleW(nullptr), id, text, 256);
    return text;
}

void MainWindowTest::SetUp()
{
    DeleteProductKey();
}

void MainWindowTest::TearDown()
{
    // The program ends before its key is deleted, or it could still write there and leave values
    // to the next test.
    run.Kill();
    DeleteProductKey();
}

bool MainWindowTest::Start(bool shown)
{
    laptop = std::make_unique<CVirtualLaptopControl>();
    if (!run.Start(options)) {
        ADD_FAILURE() << "Tarnwick.exe did not start";
        return false;
    }
    window = run.WaitForMainWindow();
    if (window == nullptr || (shown && !WaitForVisibility(window, true))) {
        ADD_FAILURE() << "no main window; the display: " << SaveScreenshot("no-main-window", nullptr);
        return false;
    }
    Settle(window);
    if (!laptop->Open(run.Id())) {
        ADD_FAILURE() << "no virtual laptop";
        return false;
    }
    // Idle cores until the test sets a load: nothing the program shows or decides follows the host's load.
    SetAllLoads(0);
    return true;
}

void MainWindowTest::ExitCleanly()
{
    e2e::ExitCleanly(run, window);
}

void MainWindowTest::Click(int id)
{
    HWND button = Control(id);
    ASSERT_NE(button, nullptr) << "control " << id;
    // Sent, not posted: a button whose handler runs a modal dialog would hold up this call, so
    // tests post BM_CLICK to those.
    ASSERT_TRUE(Send(button, BM_CLICK, 0, 0));
    Settle(window);
}

void MainWindowTest::Choose(int comboId, int index)
{
    HWND combo = Control(comboId);
    ASSERT_NE(combo, nullptr) << "combo " << comboId;
    ASSERT_TRUE(Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
    // CB_SETCURSEL does not notify the parent, so the notification is sent by hand.
    ASSERT_TRUE(Send(::GetParent(combo), WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo)));
    Settle(window);
}

int MainWindowTest::Selection(int comboId)
{
    // The same value as CB_ERR, the answer when nothing is selected.
    LRESULT index = -1;
    Send(Control(comboId), CB_GETCURSEL, 0, 0, &index);
    return static_cast<int>(index);
}

namespace {

BOOL CALLBACK FindUnpainted(HWND child, LPARAM found)
{
    if (::IsWindowVisible(child) && ::GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(found) = true;
        // One unpainted window settles the answer, so the enumeration stops.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool MainWindowTest::WaitUntilPainted(HWND root)
{
    if (root == nullptr)
        root = window;
    return PollUntil([&] {
        Settle(root);
        bool unpainted = ::GetUpdateRect(root, nullptr, FALSE) != FALSE;
        if (!unpainted)
            ::EnumChildWindows(root, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
        return !unpainted;
    }, kMessageTimeoutMs);
}

std::string MainWindowTest::PhotographAlone(HWND shown, const std::string& name)
{
    // A dialog exists before it is placed and shown: its place is taken once it shows.
    EXPECT_TRUE(WaitForVisibility(shown, true));
    const RECT mainRect = ScreenRect(window);
    const RECT area = ScreenRect(shown);
    ::SetWindowPos(window, nullptr, area.right + 8, mainRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A failed expectation does not return here, so the main window is still put back below.
    EXPECT_TRUE(WaitUntilPainted(shown));
    const std::string shot = SaveScreenshot(name, shown, &area);
    ::SetWindowPos(window, nullptr, mainRect.left, mainRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return shot;
}

void MainWindowTest::SetAllLoads(int percent)
{
    VirtualLaptopState state{};
    const uint32_t cores = laptop->ReadState(&state) ? state.coreCount : 2;
    for (uint32_t core = 0; core < cores; ++core)
        laptop->SetCoreLoad(core, percent);
}

bool MainWindowTest::EveryCoreRuns(uint32_t fid)
{
    VirtualLaptopState state{};
    if (!laptop->ReadState(&state))
        return false;
    for (uint32_t core = 0; core < state.coreCount; ++core)
        if (state.cores[core].fid != fid)
            return false;
    // With zero cores the loop finds no mismatch, yet the answer must be false.
    return state.coreCount > 0;
}

}  // namespace e2e
