// The task-dialog look and the program's message box, run modally on the test's thread and driven from
// a helper thread the way a user would: found by caption, read, clicked, answered with keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/COurVisualManager.h"
#include "controls/dialogs/CTaskDialogVE.h"
#include "controls/dialogs/ShowTaskMessageBox.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// Control ids inside the box. Inspect looks the parts up by these numbers, so they must match the
// ids the dialog gives its controls.
constexpr int kInstruction = 253;
constexpr int kContent = 252;
constexpr int kImage = 254;
constexpr int kSeparator = 255;

// Everything the assertions need, copied while the box is open, because the window is gone once
// the modal call returns. The buttons array is indexed by control id, 1 (IDOK) to 8, so slot 0
// stays empty.
struct Seen {
    bool found = false;
    wintest::Pixels pixels;
    std::wstring instruction, content;
    std::wstring buttons[9];
    bool separatorVisible = true;
    bool hasImage = false;
    DWORD imageStyle = 0;
    RECT instructionRect{}, contentRect{}, lastButtonRect{}, window{};
};

// Runs on the helper thread while the test's thread sits in the modal loop and answers the
// messages sent from here. A null box returns at once with found false; lastButton names the
// button whose position is kept for the layout checks.
Seen Inspect(HWND box, int lastButton)
{
    Seen seen;
    seen.found = box != nullptr;
    if (!box)
        return seen;
    seen.instruction = wintest::ControlText(box, kInstruction);
    seen.content = wintest::ControlText(box, kContent);
    for (int id = 1; id <= 8; ++id)
        seen.buttons[id] = wintest::ControlText(box, id);
    // A missing separator also reads as not visible, since IsWindowVisible gives FALSE for a null
    // handle.
    seen.separatorVisible = ::IsWindowVisible(::GetDlgItem(box, kSeparator)) != FALSE;
    HWND image = ::GetDlgItem(box, kImage);
    seen.hasImage = image != nullptr;
    seen.imageStyle = image ? static_cast<DWORD>(::GetWindowLongW(image, GWL_STYLE)) : 0;
    seen.instructionRect = wintest::ControlRect(box, kInstruction);
    seen.contentRect = wintest::ControlRect(box, kContent);
    seen.lastButtonRect = wintest::ControlRect(box, lastButton);
    ::GetWindowRect(box, &seen.window);
    ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // RDW_UPDATENOW has the box and its children painted before the redraw returns, so the capture
    // does not depend on a paint still pending.
    seen.pixels = wintest::Capture(box);
    return seen;
}

// BM_CLICK makes the button notify its parent with BN_CLICKED as a mouse click would, so the
// result comes from the box's own command handling.
void Click(HWND box, int id)
{
    ::SendMessageW(::GetDlgItem(box, id), BM_CLICK, 0, 0);
}

}  // namespace

TEST(TaskMessageBox, YesNoShowsTheSplitTextAndReturnsTheClickedButton)
{
    Seen seen;
    // Started before the modal call, which blocks this thread until the script's click closes the
    // box.
    wintest::ModalScript script([&] {
        HWND box = wintest::WaitForDialog(L"Save Failed");
        seen = Inspect(box, IDNO);
        if (box)
            Click(box, IDNO);
    });
    int result = ShowTaskMessageBox(L"Error during file save operation. Please verify that you have enough disk space.",
                                    L"Save Failed", MB_YESNO | MB_ICONHAND);
    // The helper thread writes seen, so it is read only after the join.
    script.Join();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(result, IDNO);
    EXPECT_EQ(seen.instruction, L"Error during file save operation...");
    EXPECT_EQ(seen.content, L"Please verify that you have enough disk space.");
    EXPECT_EQ(seen.buttons[IDYES], L"&Yes");
    EXPECT_EQ(seen.buttons[IDNO], L"&No");
    EXPECT_EQ(seen.buttons[IDOK], L"<none>");
    EXPECT_EQ(seen.buttons[IDCANCEL], L"<none>");
    EXPECT_FALSE(seen.separatorVisible);
    EXPECT_TRUE(seen.hasImage);
    EXPECT_EQ(seen.imageStyle & SS_TYPEMASK, static_cast<DWORD>(SS_ICON));
    EXPECT_LT(seen.instructionRect.left, seen.contentRect.right);

    // The white content band down to the hidden separator, one dark line, the dialog face below.
    const wintest::Pixels& p = seen.pixels;
    RECT line = seen.lastButtonRect;  // the separator lies 8 dialog units above the buttons
    int lineRow = -1;
    // Walks down column 2 and stops at the first dark row above the buttons. The second condition
    // matters under a colour scheme whose dark shadow is white: without it the band itself would
    // match at row 0.
    for (int y = 0; y < line.top && lineRow < 0; ++y)
        if (p.At(2, y) == ::GetSysColor(COLOR_3DDKSHADOW) && p.At(2, y) != RGB(255, 255, 255))
            lineRow = y;
    // The rectangle's bottom is exclusive: with a content bottom of 80 the last content row is 79,
    // and a line at row 80 is the first that passes.
    ASSERT_GT(lineRow, seen.contentRect.bottom - 1) << "a dark line under the content";
    EXPECT_EQ(p.At(2, 2), RGB(255, 255, 255));
    EXPECT_EQ(p.At(p.width - 3, lineRow - 1), RGB(255, 255, 255));
    EXPECT_NE(p.At(2, lineRow + 2), RGB(255, 255, 255)) << "the face colour below the line";
    // One pixel of the exact colour is enough, because font smoothing can blend the edges of the
    // glyphs with the white behind them.
    bool instructionColour = false;
    for (int y = seen.instructionRect.top; y < seen.instructionRect.bottom; ++y)
        for (int x = seen.instructionRect.left; x < seen.instructionRect.right; ++x)
            instructionColour = instructionColour || p.At(x, y) == RGB(0x00, 0x32, 0x96);
    EXPECT_TRUE(instructionColour) << "the main instruction is drawn in its blue";
}

TEST(TaskMessageBox, EscapeAndTheCloseBoxGiveCancelWithoutACancelButton)
{
    bool found = false;
    wintest::ModalScript escape([&] {
        HWND box = wintest::WaitForDialog(L"Escape Me");
        found = box != nullptr;
        // A key posted to the focused button reaches the dialog manager only through the modal loop.
        if (box)
            ::PostMessageW(::GetDlgItem(box, IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(ShowTaskMessageBox(L"Nothing to cancel here", L"Escape Me", MB_OK | MB_ICONASTERISK), IDCANCEL);
    escape.Join();
    EXPECT_TRUE(found);

    // This script writes found again, so the first one has to be joined and its result checked
    // before this point.
    wintest::ModalScript close([&] {
        HWND box = wintest::WaitForDialog(L"Close Me");
        found = box != nullptr;
        if (box)
            ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(ShowTaskMessageBox(L"Close with the box.", L"Close Me", MB_YESNO), IDCANCEL);
    close.Join();
    EXPECT_TRUE(found);
}

TEST(TaskMessageBox, ACommandForAButtonThatIsNotThereDoesNotAnswer)
{
    bool stillOpen = false;
    wintest::ModalScript script([&] {
        HWND box = wintest::WaitForDialog(L"Yes Or No");
        if (!box)
            return;
        // What Enter sends when no button is the default: IDOK, which this box does not have.
        ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // The command was sent, not posted, so the box has already handled it here. Visibility is
        // checked as well because a dialog that has ended can be hidden before it is destroyed.
        stillOpen = ::IsWindow(box) && ::IsWindowVisible(box);
        Click(box, IDYES);
    });
    EXPECT_EQ(ShowTaskMessageBox(L"Go on?", L"Yes Or No", MB_YESNO | MB_ICONQUESTION), IDYES);
    script.Join();
    EXPECT_TRUE(stillOpen);
}

TEST(TaskMessageBox, TextWithoutSeparatorAndDefaultCaption)
{
    Seen seen;
    wintest::ModalScript script([&] {
        // A null caption shows the program's file name without folder and extension.
        HWND box = wintest::WaitForDialog(L"controls_tests");
        seen = Inspect(box, IDOK);
        if (box)
            Click(box, IDOK);
    });
    EXPECT_EQ(ShowTaskMessageBox(L"No separator here", nullptr, MB_OK), IDOK);
    script.Join();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.instruction, L"No separator here");
    // The split leaves no content for such a text, and the static then holds a single space
    // instead of an empty string.
    EXPECT_EQ(seen.content, L" ");
    EXPECT_FALSE(seen.hasImage);
    EXPECT_EQ(seen.buttons[IDOK], L"&OK");
}

TEST(TaskDialog, LongContentGrowsTheDialogAndMovesTheButtonsDown)
{
    Seen shortBox, longBox;
    // Shows one box from start to finish, so both runs differ in nothing but the content text.
    auto run = [](const wchar_t* content, Seen* seen) {
        wintest::ModalScript script([&] {
            HWND box = wintest::WaitForDialog(L"Growth");
            *seen = Inspect(box, IDOK);
            if (box)
                Click(box, IDOK);
        });
        CTaskDialogVE dialog(L"Growth", L"Instruction", content, nullptr, 1, 0);
        EXPECT_EQ(dialog.DoModal(), IDOK);
    };
    run(L"Short.", &shortBox);
    std::wstring lines;
    // Twelve copies of a 67-character sentence make 804 characters without a line break, so the
    // extra height comes from wrapping alone.
    for (int i = 0; i < 12; ++i)
        lines += L"This line of the content is long enough to wrap inside the static. ";
    run(lines.c_str(), &longBox);
    ASSERT_TRUE(shortBox.found && longBox.found);

    int shortContent = shortBox.contentRect.bottom - shortBox.contentRect.top;
    int growth = (longBox.contentRect.bottom - longBox.contentRect.top) - shortContent;
    // Without this lower bound the equalities below would also hold for a dialog that never grows,
    // with 0 on both sides.
    EXPECT_GT(growth, 20);
    // Positions are relative to the box, so centring does not disturb them. If the content grows
    // from 20 to 200 pixels, growth is 180, and a button top of 100 must become 280 while the
    // window gets 180 taller.
    EXPECT_EQ(longBox.lastButtonRect.top - shortBox.lastButtonRect.top, growth);
    EXPECT_EQ((longBox.window.bottom - longBox.window.top) - (shortBox.window.bottom - shortBox.window.top), growth);
    EXPECT_EQ(longBox.contentRect.top, shortBox.contentRect.top) << "the content static itself does not move";

    // Without an owner the grown dialog stands in the middle of the work area, not at its top-left corner.
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (const Seen* box : {&shortBox, &longBox}) {
        // The sum of two opposite edges is twice the centre, which avoids a division. The
        // tolerance covers an odd remainder: a 401-pixel window in a 1920-pixel area starts at
        // 759, ends at 1160 and sums to 1919.
        EXPECT_NEAR(box->window.left + box->window.right, work.left + work.right, 1);
        EXPECT_NEAR(box->window.top + box->window.bottom, work.top + work.bottom, 1);
    }
}

namespace {

// The resource form on template 165, with the separator named as the question dialog names it.
class ResourceForm : public CTaskDialogVE {
public:
    // Takes the control id of the separator, or -1 for a form that has none.
    explicit ResourceForm(int separator) : m_separator(separator) {}
    BOOL OnInitDialog() override
    {
        CTaskDialogVE::OnInitDialog();
        // Set after the base class has initialised, so the value given by the test is the one in
        // force when the form paints.
        m_separatorId = m_separator;
        // Hiding keeps the control and its rectangle, so its position can still be read in OnTimer
        // while the control itself draws nothing.
        if (m_separator != -1)
            ::ShowWindow(::GetDlgItem(m_hWnd, m_separator), SW_HIDE);
        SetTimer(1, 30, nullptr);
        return TRUE;
    }
    // The dialog reaches the display a while after it is shown, later on a busy machine: until then the
    // screen reads black there. The picture is taken once the dialog shows on it (bounded: about 15 s).
    void OnTimer(UINT_PTR) override
    {
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pixels = wintest::Capture(m_hWnd);
        const bool shown = std::any_of(pixels.data.begin(), pixels.data.end(), [](COLORREF c) { return c != 0; });
        // Only black captures count as tries. After the last one the code goes on with the black
        // picture, so the colour checks fail instead of the modal loop running for ever.
        if (!shown && ++m_tries < kCaptureTries)
            return;
        KillTimer(1);
        // The rectangles are read before EndDialog, while the controls still exist; the members
        // outlive the window because the test owns the dialog object.
        header = wintest::ControlRect(m_hWnd, 1030);
        separator = wintest::ControlRect(m_hWnd, 1029);
        EndDialog(IDOK);
    }
    wintest::Pixels pixels;
    RECT header{}, separator{};

private:
    static constexpr int kCaptureTries = 500;
    int m_separator;
    int m_tries = 0;
};

}  // namespace

TEST(TaskDialog, ResourceFormPaintsTheHeaderGradientAboveTheWhiteBand)
{
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    ResourceForm dialog(1029);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const wintest::Pixels& p = dialog.pixels;
    ASSERT_GT(p.width, 0);
    // Both samples lie on row 1, one pixel in from each side. The blue and green channels are held
    // to bounds, not exact values, as a gradient need not reach its end colours at these points.
    COLORREF left = p.At(1, 1), right = p.At(p.width - 2, 1);
    EXPECT_EQ(GetRValue(left), 255);
    EXPECT_LT(GetBValue(left), 20) << "orange at the left";
    EXPECT_GT(GetGValue(right), 240);
    EXPECT_GT(GetBValue(right), 180) << "light yellow at the right";
    EXPECT_EQ(p.At(1, dialog.header.bottom + 12), RGB(255, 255, 255)) << "white below the gradient";
    // The exclusive bottom of the separator's rectangle is the first row beneath it, which is
    // where the dark line is expected.
    EXPECT_EQ(p.At(1, dialog.separator.bottom), ::GetSysColor(COLOR_3DDKSHADOW));
    CMFCVisualManager::DestroyInstance();
}

TEST(TaskDialog, ResourceFormWithoutSeparatorPaintsAsAPlainDialog)
{
    ResourceForm dialog(-1);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_GT(dialog.pixels.width, 0);
    // A white corner would mean the content band was painted although no separator was named.
    EXPECT_NE(dialog.pixels.At(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(dialog.pixels.At(1, 1), dialog.pixels.At(dialog.pixels.width - 2, 1)) << "no gradient";
}
