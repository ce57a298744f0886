// The main window's glass band with the test seams in place of Wine's dwmapi and uxtheme: the children are
// tagged whenever a theme is active, the frame is extended and the window handed to the glass subclassing
// only with composition as well, the hand-over is tried again at the next change until it succeeds, and
// then only the status text paints on glass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeApp.h"
#include "app/CVelthorncascadeDlg.h"
#include "controls/glass/AeroProcs.h"
#include "controls/glass/AeroSubclass.h"
#include "controls/glass/CGdiplusSession.h"
#include "resources/resource.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/config/TestKey.h"
#include "tests/seams/SeamClient.h"

namespace {

constexpr DWORD kWaitMs = 10000;

HWND WaitForMainWindow()
{
    const ULONGLONG deadline = ::GetTickCount64() + kWaitMs;
    while (::GetTickCount64() < deadline) {
        if (HWND found = ::FindWindowW(kDialogClassName, kMainWindowTitle))
            return found;
        ::Sleep(10);
    }
    return nullptr;
}

void Settle(HWND window)
{
    ::SendMessageW(window, WM_NULL, 0, 0);
    ::SendMessageW(window, WM_NULL, 0, 0);
}

bool WaitUntilShown(HWND window)
{
    const ULONGLONG deadline = ::GetTickCount64() + kWaitMs;
    while (::GetTickCount64() < deadline) {
        Settle(window);
        if (::IsWindowVisible(window))
            return true;
        ::Sleep(10);
    }
    return false;
}

struct Tags {
    HWND skipped;
    int tagged = 0;
    int untagged = 0;
};

BOOL CALLBACK CountTags(HWND child, LPARAM param)
{
    auto* tags = reinterpret_cast<Tags*>(param);
    if (child == tags->skipped)
        return TRUE;
    if (::GetWindowLongPtrW(child, GWLP_USERDATA) == kGlassPassOverTag)
        ++tags->tagged;
    else
        ++tags->untagged;
    return TRUE;
}

WNDPROC ProcOf(HWND window)
{
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
}

class MainWindowGlass : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dwm.Loaded()) << "the dwmapi seam is not in place (TARNWICK_TEST_SEAMS)";
        ASSERT_TRUE(m_uxtheme.Loaded()) << "the uxtheme seam is not in place (TARNWICK_TEST_SEAMS)";
        app.m_isVistaOrLater = 1;
    }
    void TearDown() override
    {
        m_dwm.SetComposition(false);
        m_uxtheme.SetBufferedPaintInitResult(S_OK);
    }

    int Run(CVelthorncascadeDlg& dialog, const std::function<void(HWND)>& script)
    {
        wintest::ModalScript driver(
            [&] {
                HWND window = WaitForMainWindow();
                if (window == nullptr) {
                    ADD_FAILURE() << "the main window did not come";
                    return;
                }
                script(window);
            },
            30000);
        app.m_pMainWnd = &dialog;
        const int result = static_cast<int>(dialog.DoModal());
        app.m_pMainWnd = nullptr;
        driver.Join();
        return result;
    }

    CGdiplusSession m_gdiplus;
    seam::Dwm m_dwm;
    seam::Uxtheme m_uxtheme;
    TestKey key;
    CVelthorncascadeApp app{nullptr, key.Path()};
};

}  // namespace

TEST_F(MainWindowGlass, TheBandIsHandedToTheGlassSubclassingOnceThemesAndCompositionAreOnAndItSucceeds)
{
    m_dwm.SetComposition(false);
    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 1;
    Run(dialog, [&](HWND window) {
        ASSERT_TRUE(WaitUntilShown(window));
        HWND text = ::GetDlgItem(window, IDC_STATUS_TEXT);
        HWND icon = ::GetDlgItem(window, IDC_STATUS_ICON);
        ASSERT_NE(text, nullptr);
        // A theme without composition: every descendant but the status text is tagged, nothing attached.
        Tags tags{text};
        ::EnumChildWindows(window, CountTags, reinterpret_cast<LPARAM>(&tags));
        EXPECT_GT(tags.tagged, 0);
        EXPECT_EQ(tags.untagged, 0);
        EXPECT_NE(::GetWindowLongPtrW(text, GWLP_USERDATA), kGlassPassOverTag);
        EXPECT_EQ(dialog.m_glassTagged, 0);
        EXPECT_EQ(AeroStateOf(window), nullptr);
        EXPECT_EQ(m_dwm.ExtendFrameCount(), 0) << "no glass frame without composition";

        // Composition comes on, but the subclassing fails: the frame is extended, the mark stays 0.
        m_uxtheme.SetBufferedPaintInitResult(E_FAIL);
        m_dwm.SetComposition(true);
        ::SendMessageW(window, WM_DWMCOMPOSITIONCHANGED, 0, 0);
        HWND extended = nullptr;
        MARGINS margins{};
        ASSERT_TRUE(m_dwm.LastExtendFrame(&extended, &margins));
        EXPECT_EQ(extended, window);
        EXPECT_EQ(margins.cxLeftWidth, 0);
        EXPECT_EQ(margins.cxRightWidth, 0);
        EXPECT_EQ(margins.cyTopHeight, 0);
        EXPECT_EQ(margins.cyBottomHeight, kStatusBandHeight);
        EXPECT_EQ(dialog.m_glassTagged, 0);
        EXPECT_EQ(AeroStateOf(window), nullptr);
        EXPECT_EQ(ProcOf(text), ProcOf(icon)) << "the label keeps its own procedure";

        // The next theme change tries again and succeeds; only the status text gets a glass procedure.
        m_uxtheme.SetBufferedPaintInitResult(S_OK);
        EXPECT_EQ(::SendMessageW(window, WM_THEMECHANGED, 0, 0), 1);
        EXPECT_EQ(dialog.m_glassTagged, 1);
        const AeroSubclassState* state = AeroStateOf(window);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(ProcOf(text), AeroStaticProc);
        EXPECT_EQ(AeroStateOf(icon), nullptr) << "tagged";
        EXPECT_EQ(AeroStateOf(::GetDlgItem(window, IDC_LOGO)), nullptr) << "tagged";
        ::SendMessageW(window, WM_THEMECHANGED, 0, 0);
        EXPECT_EQ(AeroStateOf(window), state) << "handed over once";

        // The status text, shown with a help text as the status banner shows it, now paints on glass as
        // composited text with a glow.
        m_uxtheme.Reset();
        ::SendMessageW(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Help text on glass"));
        ::ShowWindow(text, SW_SHOW);
        ::RedrawWindow(text, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Settle(window);
        bool drawn = false;
        for (const SeamText& t : m_uxtheme.Texts()) {
            if (std::wstring(t.text) == L"Help text on glass") {
                drawn = true;
                EXPECT_STREQ(t.themeClass, L"ControlPanelStyle");
                EXPECT_TRUE(t.composited);
                EXPECT_EQ(t.glowSize, 12);
            }
        }
        EXPECT_TRUE(drawn);
        ::SendMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    });
}

TEST_F(MainWindowGlass, CompositionFromTheStartHandsTheBandOverAtInitialisation)
{
    m_dwm.SetComposition(true);
    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 1;
    Run(dialog, [&](HWND window) {
        Settle(window);
        EXPECT_EQ(dialog.m_glassTagged, 1);
        EXPECT_NE(AeroStateOf(window), nullptr);
        EXPECT_EQ(ProcOf(::GetDlgItem(window, IDC_STATUS_TEXT)), AeroStaticProc);
        EXPECT_EQ(app.m_compositionEnabled, TRUE);
        EXPECT_EQ(app.m_themeActive, 1);
        ::SendMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    });
}
