// The log window under Wine: its read-only edit in the console colours, text replaced whole, resizing,
// and a second window on the same object after closing.
#include <gtest/gtest.h>

#include "controls/text/CLogWindow.h"
#include "controls/SharedFonts.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// Tests open a real log window through CreateLog, write with SetText and read the edit child back
// through EditText. The child exists only while the window does, so SetText before opening or
// after closing has nothing to write to, and the same object can be opened again. CreateAppFonts
// comes before CreateLog because the edit is expected to use g_logFont.
BOOL CreateLog(CLogWindow& log)
{
    return log.CreateEx(0, nullptr, L"Testing Log", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 500, 400),
                        nullptr, 0);
}

CString EditText(CLogWindow& log)
{
    CString text;
    log.m_edit.GetWindowText(text);
    return text;
}

}  // namespace

TEST(CLogWindow, ShowsItsTextReadOnlyInTheConsoleColours)
{
    CreateAppFonts(::GetDesktopWindow());
    CLogWindow log;
    log.SetText(L"before the window");  // nothing to show it in yet
    ASSERT_TRUE(CreateLog(log));
    ASSERT_NE(log.m_edit.m_hWnd, nullptr);
    EXPECT_EQ(log.m_edit.GetDlgCtrlID(), 100);
    EXPECT_TRUE(log.m_edit.GetStyle() & ES_READONLY);
    EXPECT_TRUE(log.m_edit.GetStyle() & ES_MULTILINE);
    EXPECT_EQ(log.m_edit.SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(g_logFont.m_hObject));
    // The text given before the window existed is not kept for later: the new edit starts empty.
    EXPECT_TRUE(EditText(log).IsEmpty());

    log.SetText(L"Testing P-State 0\r\nVID 0x20 passed");
    EXPECT_EQ(EditText(log), L"Testing P-State 0\r\nVID 0x20 passed");
    log.SetText(L"replaced");
    EXPECT_EQ(EditText(log), L"replaced") << "the text is replaced whole";

    log.UpdateWindow();
    wintest::PumpMessages();
    const wintest::Pixels p = wintest::Capture(log.m_edit.m_hWnd);
    // One short line of text stands at the top, so the middle near the bottom edge is plain
    // background.
    EXPECT_EQ(p.At(p.width / 2, p.height - 3), CLogWindow::kBackgroundColour);
    int text = 0;
    for (COLORREF c : p.data)
        text += c == CLogWindow::kTextColour;
    EXPECT_GT(text, 5) << "light grey letters";
}

TEST(CLogWindow, TheEditFollowsTheWindowAndANewWindowCanFollowAClosedOne)
{
    CreateAppFonts(::GetDesktopWindow());
    CLogWindow log;
    ASSERT_TRUE(CreateLog(log));
    log.SetWindowPos(nullptr, 0, 0, 600, 250, SWP_NOMOVE | SWP_NOZORDER);
    CRect client, edit;
    log.GetClientRect(&client);
    log.m_edit.GetWindowRect(&edit);
    // Both rectangles must be in the log's client coordinates before they are compared.
    log.ScreenToClient(&edit);
    EXPECT_EQ(edit, client);

    // A sent message is handled before the call returns, so both handles can be checked at once.
    log.SendMessage(WM_CLOSE);
    EXPECT_EQ(log.m_hWnd, nullptr);
    EXPECT_EQ(log.m_edit.m_hWnd, nullptr);
    log.SetText(L"after closing");

    // The object is a local variable, so closing the window must not delete it, only leave it
    // ready for another CreateLog.
    ASSERT_TRUE(CreateLog(log));
    ASSERT_NE(log.m_edit.m_hWnd, nullptr);
    log.SetText(L"again");
    EXPECT_EQ(EditText(log), L"again");
}
