// The task-dialog look and the program's message box, run modally on the test's thread and driven from
// a helper thread the way a user would: found by caption, read, clicked, answered with keys.
#include <gtest/gtest.h>

#include "controls/CTaskDialogVE.h"
#include "controls/ShowTaskMessageBox.h"
#include "tests/support/WindowTestSupport.h"

namespace {

constexpr int kInstruction = 253;
constexpr int kContent = 252;
constexpr int kImage = 254;
constexpr int kSeparator = 255;

// What the helper thread copies out of a box while it is open. The box is gone once it is
// answered, so the tests compare this copy afterwards.
struct Seen {
    bool found = false;
    std::wstring instruction, content;
    // Indexed by button id, from IDOK (1) up to 8; slot 0 stays unused.
    std::wstring buttons[9];
    // Starts as true so that a box that was never inspected cannot pass a check for a hidden
    // separator.
    bool separatorVisible = true;
    bool hasImage = false;
    DWORD imageStyle = 0;
    RECT instructionRect{}, contentRect{}, lastButtonRect{}, window{};
};

// Runs on the helper thread, before the click that closes the box. Without a box it returns at
// once with found false, which the tests check before they rely on the rest. lastButton is the id
// of the button whose position is recorded.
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
    seen.separatorVisible = ::IsWindowVisible(::GetDlgItem(box, kSeparator)) != FALSE;
    HWND image = ::GetDlgItem(box, kImage);
    seen.hasImage = image != nullptr;
    seen.imageStyle = image ? static_cast<DWORD>(::GetWindowLongW(image, GWL_STYLE)) : 0;
    seen.instructionRect = wintest::ControlRect(box, kInstruction);
    seen.contentRect = wintest::ControlRect(box, kContent);
    seen.lastButtonRect = wintest::ControlRect(box, lastButton);
    ::GetWindowRect(box, &seen.window);
    return seen;
}

// SendMessage to a window of another thread returns only when that thread has handled the click.
void Click(HWND box, int id)
{
    ::SendMessageW(::GetDlgItem(box, id), BM_CLICK, 0, 0);
}

}  // namespace

TEST(TaskMessageBox, YesNoShowsTheSplitTextAndReturnsTheClickedButton)
{
    Seen seen;
    // The script has to be started first, because ShowTaskMessageBox blocks this thread until the
    // box is answered.
    wintest::ModalScript script([&] {
        HWND box = wintest::WaitForDialog(L"Save Failed");
        seen = Inspect(box, IDNO);
        if (box)
            Click(box, IDNO);
    });
    int result = ShowTaskMessageBox(L"Error during file save operation. Please verify that you have enough disk space.",
                                    L"Save Failed", MB_YESNO | MB_ICONHAND);
    // The helper thread writes seen, so it must have finished before the checks read it.
    script.Join();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(result, IDNO);
    // The text is split after its first sentence: the instruction ends in "..." where the text had
    // a single period, and the content starts after the space, at "Please".
    EXPECT_EQ(seen.instruction, L"Error during file save operation...");
    EXPECT_EQ(seen.content, L"Please verify that you have enough disk space.");
    EXPECT_EQ(seen.buttons[IDYES], L"&Yes");
    EXPECT_EQ(seen.buttons[IDNO], L"&No");
    EXPECT_EQ(seen.buttons[IDOK], L"<none>");
    EXPECT_EQ(seen.buttons[IDCANCEL], L"<none>");
    EXPECT_FALSE(seen.separatorVisible);
    EXPECT_TRUE(seen.hasImage);
    // SS_TYPEMASK keeps only the bits that hold the static's type; other style bits may be set
    // beside them.
    EXPECT_EQ(seen.imageStyle & SS_TYPEMASK, static_cast<DWORD>(SS_ICON));
    EXPECT_LT(seen.instructionRect.left, seen.contentRect.right);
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
    // The box has only an OK button, yet Escape must return IDCANCEL and not IDOK.
    EXPECT_EQ(ShowTaskMessageBox(L"Nothing to cancel here", L"Escape Me", MB_OK | MB_ICONASTERISK), IDCANCEL);
    escape.Join();
    EXPECT_TRUE(found);

    // Reuses found, which is possible because the first script was joined; this one overwrites it
    // with the result for its own box.
    wintest::ModalScript close([&] {
        HWND box = wintest::WaitForDialog(L"Close Me");
        found = box != nullptr;
        if (box)
            ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // Windows' own message box disables its close box for MB_YESNO; this one keeps it working and
    // answers IDCANCEL.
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
        // checked too because EndDialog hides a dialog at once but leaves its destruction to the
        // modal loop.
        stillOpen = ::IsWindow(box) && ::IsWindowVisible(box);
        Click(box, IDYES);
    });
    // IDYES comes from the click that follows; had the earlier command been accepted, the result
    // would be IDOK.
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
    // With nothing to split, the whole text becomes the instruction and the content is a single
    // space, not an empty string.
    EXPECT_EQ(seen.content, L" ");
    // No icon flag was given, so the image control does not exist at all, rather than being
    // hidden.
    EXPECT_FALSE(seen.hasImage);
    EXPECT_EQ(seen.buttons[IDOK], L"&OK");
}

TEST(TaskDialog, LongContentGrowsTheDialogAndMovesTheButtonsDown)
{
    Seen shortBox, longBox;
    // Shows one box and records it before clicking OK. There is no Join here: the caller reads the
    // result only after run has returned and script has been destroyed.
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
    for (int i = 0; i < 12; ++i)
        lines += L"This line of the content is long enough to wrap inside the static. ";
    run(lines.c_str(), &longBox);
    // Without both boxes the differences below would be taken from zero rectangles.
    ASSERT_TRUE(shortBox.found && longBox.found);

    int shortContent = shortBox.contentRect.bottom - shortBox.contentRect.top;
    int growth = (longBox.contentRect.bottom - longBox.contentRect.top) - shortContent;
    // Makes sure the content really grew; with no growth the two equalities below would hold as 0
    // == 0. If the static grows from 30 to 150 pixels, the button must sit 120 lower and the
    // window be 120 taller.
    EXPECT_GT(growth, 20);
    EXPECT_EQ(longBox.lastButtonRect.top - shortBox.lastButtonRect.top, growth);
    EXPECT_EQ((longBox.window.bottom - longBox.window.top) - (shortBox.window.bottom - shortBox.window.top), growth);
    EXPECT_EQ(longBox.contentRect.top, shortBox.contentRect.top) << "the content static itself does not move";
}
