// The question dialog run modally and answered from a helper thread as a user would, over a store of
// remembered answers that counts its writes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "controls/dialogs/COurTaskDlg.h"
#include "controls/COurVisualManager.h"
#include "controls/ControlLibraryClasses.h"
#include "controls/UxThemeLibrary.h"
#include "resources/resource.h"
#include "tests/common/PollUntil.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/controls/dialogs/FakeRememberedAnswers.h"

namespace {

constexpr const wchar_t* kCaption = L"Question test";
constexpr const wchar_t* kKey = L"ReriZar_UnlockVoltageQuestion";

// What one run of the dialog left behind. The helper thread fills the fields from shown to
// iconShown while the dialog is up. A test reads them after Ask has joined that thread, so they
// need no lock. When the dialog never shows they keep these defaults.
struct Seen {
    bool shown = false;
    bool boxVisible = false;
    std::wstring box, first, second, question;
    bool firstHasImage = false;
    bool iconShown = false;
    HBITMAP firstHot = nullptr, secondHot = nullptr;  // after the dialog ended
};

// Sends the click rather than posting it, so the call returns only after the dialog's own thread
// has handled it. Two clicks in a row therefore take effect in the order written.
void Click(HWND dialog, int id)
{
    ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

class QuestionDialog : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the window classes, the theme library and
    // the visual manager are set up before a dialog is created.
    static void SetUpTestSuite()
    {
        RegisterControlLibraryClasses();
        LoadUxThemeLibrary();
        CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    }
    // The store is installed on the class, not on one dialog, so it reaches the dialog that Ask
    // creates locally. GoogleTest builds a new fixture for each test, which gives every test an
    // empty store with its counters at 0.
    void SetUp() override { COurTaskDlg::SetRememberedAnswers(&store); }
    // Takes the pointer back before the fixture, and the store inside it, is destroyed. Otherwise
    // the class would keep pointing at a dead object.
    void TearDown() override { COurTaskDlg::SetRememberedAnswers(nullptr); }

    // Asks the question, answering it with `answer` once it shows (when it shows).
    int Ask(const wchar_t* key, bool showBox, Seen* seen, const std::function<void(HWND)>& answer)
    {
        // Written by the test's thread and polled by the helper, hence atomic.
        std::atomic<bool> returned{false};
        wintest::ModalScript script([&] {
            // Until the dialog shows, or the question was answered without it (the modal run has returned,
            // so no dialog can come after): a bound of time alone would pass whatever comes later.
            HWND dialog = nullptr;
            // The window is looked up by the standard dialog class together with the test's
            // caption, because the helper has no handle to start from.
            PollUntil([&] {
                dialog = ::FindWindowW(L"#32770", kCaption);
                return (dialog != nullptr && ::IsWindowVisible(dialog)) || returned.load();
            });
            // Checked again because the poll also ends when the modal run returned without a
            // window. In that case there is nothing to read or click, and seen keeps its defaults.
            seen->shown = dialog != nullptr && ::IsWindowVisible(dialog);
            if (!seen->shown)
                return;
            // Everything is read before the answer is given, because an answer ends the dialog and
            // its controls go with it.
            seen->boxVisible = ::IsWindowVisible(::GetDlgItem(dialog, IDC_TASK_DONT_SHOW)) != FALSE;
            seen->box = wintest::ControlText(dialog, IDC_TASK_DONT_SHOW);
            seen->first = wintest::ControlText(dialog, IDC_TASK_FIRST_COMMAND);
            seen->second = wintest::ControlText(dialog, IDC_TASK_SECOND_COMMAND);
            seen->question = wintest::ControlText(dialog, IDC_TASK_QUESTION);
            seen->firstHasImage =
                ::SendMessageW(::GetDlgItem(dialog, IDC_TASK_FIRST_COMMAND), BM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
            seen->iconShown = ::IsWindowVisible(::GetDlgItem(dialog, IDC_TASK_ICON)) != FALSE;
            answer(dialog);
        });
        COurTaskDlg dialog;
        dialog.m_caption = kCaption;
        dialog.m_instruction = L"Important Warning";
        dialog.m_content = L"Changing the voltages may make the computer unstable.";
        dialog.m_question = L"Do you want to unlock the voltages?";
        dialog.m_checkBoxText = L"Do not show this message again";
        dialog.m_firstCommandText = L"&No\nKeep the voltages locked";
        dialog.m_secondCommandText = L"&Yes\nUnlock the voltages";
        dialog.m_showCheckBox = showBox;
        dialog.SetQuestionKey(key);
        // Blocks here until the dialog is answered, or returns at once with a remembered answer.
        // While it blocks, its message loop serves the helper's calls into the controls.
        const int result = static_cast<int>(dialog.DoModal());
        // Must come before the join. When no dialog showed, this flag is what lets the helper stop
        // polling.
        returned = true;
        script.Join();
        // Read while the dialog object still exists. The tests only compare these handles with
        // null and with each other.
        seen->firstHot = dialog.m_firstCommand.m_hotBitmap;
        seen->secondHot = dialog.m_secondCommand.m_hotBitmap;
        return result;
    }

    FakeRememberedAnswers store;
};

}  // namespace

TEST_F(QuestionDialog, ShowsItsTextsCommandsIconAndBox)
{
    Seen seen;
    const int result = Ask(kKey, true, &seen, [](HWND dialog) { Click(dialog, IDC_TASK_FIRST_COMMAND); });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(result, kQuestionFirst);
    EXPECT_TRUE(seen.boxVisible);
    EXPECT_EQ(seen.box, L"Do not show this message again");
    EXPECT_EQ(seen.first, L"&No\nKeep the voltages locked");
    EXPECT_EQ(seen.second, L"&Yes\nUnlock the voltages");
    EXPECT_EQ(seen.question, L"Do you want to unlock the voltages?");
    EXPECT_TRUE(seen.firstHasImage) << "the arrow of the first command";
    EXPECT_TRUE(seen.iconShown);
    EXPECT_EQ(store.writes, 0) << "the box was not ticked";
    // Each command owns a copy of its own of the hot arrow (each frees it when it goes).
    EXPECT_NE(seen.firstHot, nullptr);
    EXPECT_NE(seen.secondHot, nullptr);
    EXPECT_NE(seen.firstHot, seen.secondHot);
}

// Runs the dialog twice over one store: the first run ticks the box and takes the second command,
// which is stored as 1, and the next run must take its answer from that 1.
TEST_F(QuestionDialog, ATickedAnswerIsStoredOnceAndThenAnswersWithoutTheDialog)
{
    Seen first;
    EXPECT_EQ(Ask(kKey, true, &first,
                  [](HWND dialog) {
                      Click(dialog, IDC_TASK_DONT_SHOW);
                      Click(dialog, IDC_TASK_SECOND_COMMAND);
                  }),
              kQuestionSecond);
    ASSERT_TRUE(first.shown);
    EXPECT_EQ(store.values[kKey], 1);
    EXPECT_EQ(store.writes, 1);

    Seen next;
    // The script would click the first command if the dialog did show, so kQuestionSecond can only
    // have come from the store.
    EXPECT_EQ(Ask(kKey, true, &next, [](HWND dialog) { Click(dialog, IDC_TASK_FIRST_COMMAND); }), kQuestionSecond);
    EXPECT_FALSE(next.shown) << "the remembered answer comes without the window";
    EXPECT_EQ(store.writes, 1);
}

// Ticks the box first, so the zero writes show that closing stores nothing even when remembering
// was asked for.
TEST_F(QuestionDialog, EnterAnswersNothingAndEscClosesWithoutStoring)
{
    Seen seen;
    // Both messages are posted to one thread and so are handled in this order: the dialog has to
    // survive the OK command for Esc to be what closes it.
    const int result = Ask(kKey, true, &seen, [](HWND dialog) {
        Click(dialog, IDC_TASK_DONT_SHOW);
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(result, kQuestionClosed);
    EXPECT_EQ(store.writes, 0);
}

TEST_F(QuestionDialog, AStoredValueOtherThanAnAnswerAsksAgain)
{
    // Only 0 and 1 stand for answers, so 7 must bring the dialog up. The box stays unticked, so
    // the 7 is not overwritten either.
    store.values[kKey] = 7;
    Seen seen;
    EXPECT_EQ(Ask(kKey, true, &seen, [](HWND dialog) { Click(dialog, IDC_TASK_FIRST_COMMAND); }), kQuestionFirst);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(store.values[kKey], 7) << "nothing stored without the box";
}

TEST_F(QuestionDialog, WithoutTheBoxNothingIsEverStored)
{
    Seen seen;
    const int result = Ask(kKey, false, &seen, [](HWND dialog) {
        // The hidden box cannot be ticked; a click that reaches it anyway counts for nothing.
        Click(dialog, IDC_TASK_DONT_SHOW);
        Click(dialog, IDC_TASK_SECOND_COMMAND);
    });
    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(seen.boxVisible);
    EXPECT_EQ(result, kQuestionSecond);
    EXPECT_EQ(store.writes, 0);
}
