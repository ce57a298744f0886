// The configuration store's messages and questions as the user sees them: texts from the string table, the
// question's four answers, and the shared fonts they and every page are drawn with.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/SharedFonts.h"
#include "app/AppPrompts.h"
#include "controls/COurVisualManager.h"
#include "resources/resource.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// Filled in by the script while the question is open. The starting values are the failing ones: a
// dialog that never came leaves found false and dontShowVisible true.
struct QuestionSeen {
    bool found = false;
    std::wstring instruction, content, question, first, second;
    bool dontShowVisible = true;
};

// Ask blocks this thread until the question is answered, so a ModalScript running beside it waits
// for the dialog by its caption, copies what it shows and then calls answer. Returns what Ask
// returned.
int AskWhile(const ConfigQuestion& question, const wchar_t* caption, QuestionSeen* seen,
             const std::function<void(HWND)>& answer)
{
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    // The script has to be running before Ask is called, since Ask does not return until something
    // closes the dialog.
    wintest::ModalScript script([&] {
        HWND box = wintest::WaitForDialog(caption);
        seen->found = box != nullptr;
        if (!box)
            return;
        // The texts are read before answer runs, because the answer closes the dialog and its
        // controls go with it.
        seen->instruction = wintest::ControlText(box, IDC_TASK_INSTRUCTION);
        seen->content = wintest::ControlText(box, IDC_TASK_CONTENT);
        seen->question = wintest::ControlText(box, IDC_TASK_QUESTION);
        seen->first = wintest::ControlText(box, IDC_TASK_FIRST_COMMAND);
        seen->second = wintest::ControlText(box, IDC_TASK_SECOND_COMMAND);
        seen->dontShowVisible = ::IsWindowVisible(::GetDlgItem(box, IDC_TASK_DONT_SHOW)) != FALSE;
        answer(box);
    });
    CAppPrompts prompts;
    const int result = prompts.Ask(question);
    // The script writes to seen and uses answer by reference, so it must have ended before the
    // caller reads the one or lets go of the other.
    script.Join();
    return result;
}

void Click(HWND box, int id)
{
    ::SendMessageW(::GetDlgItem(box, id), BM_CLICK, 0, 0);
}

}  // namespace

TEST(AppPrompts, TheCrashQuestionShowsItsTextsAndAnswersByButtonOrClosing)
{
    // One way of answering, with the value that Ask must return for it; what names the case in a
    // failure message.
    struct Case {
        const char* what;
        std::function<void(HWND)> answer;
        int result;
    };
    // Each case opens the question anew. The buttons are clicked with a send, while Esc, Enter and
    // the close box are posted, so they pass through the dialog's own message loop, where keys are
    // looked at before they are dispatched.
    const Case cases[] = {
        {"first button", [](HWND box) { Click(box, IDC_TASK_FIRST_COMMAND); }, kAnswerFirst},
        {"second button", [](HWND box) { Click(box, IDC_TASK_SECOND_COMMAND); }, kAnswerSecond},
        {"Esc", [](HWND box) { ::PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0); }, kAnswerClosed},
        {"close box", [](HWND box) { ::PostMessageW(box, WM_CLOSE, 0, 0); }, kAnswerClosed},
        // Enter answers nothing by itself; the Esc after it closes the question.
        {"Enter, then Esc",
         [](HWND box) {
             ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
             ::PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
         },
         kAnswerClosed},
    };
    for (const Case& c : cases) {
        QuestionSeen seen;
        const int result = AskWhile(kCrashQuestion, L"Application crash detected", &seen, c.answer);
        // Stops here if the dialog was not found, since all the texts compared below would then be
        // empty.
        ASSERT_TRUE(seen.found) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(seen.instruction, L"Important Warning");
        // A search backwards that may start only at position 0 finds the text there or nowhere, so
        // this checks the beginning and leaves the rest of the content open.
        EXPECT_EQ(seen.content.rfind(L"Tarnwick detected that it was not shut down properly.", 0), 0u);
        EXPECT_EQ(seen.question, L"Do you want to revert CPU configuration to default?");
        // Label and explanation sit in one control text, parted by the line break; the ampersand
        // marks the access key.
        EXPECT_EQ(seen.first, L"&Yes\nReset the configuration to default");
        EXPECT_EQ(seen.second, L"&No\nKeep the current configuration");
        EXPECT_FALSE(seen.dontShowVisible) << "no answer is remembered";
    }
}

TEST(AppPrompts, TheResumeQuestionHasItsOwnTexts)
{
    QuestionSeen seen;
    // Both questions share one caption, so only the texts checked below tell this one from the
    // crash question.
    const int result = AskWhile(kResumeQuestion, L"Application crash detected", &seen,
                                [](HWND box) { Click(box, IDC_TASK_FIRST_COMMAND); });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(result, kAnswerFirst);
    EXPECT_EQ(seen.instruction, L"Failed Voltage Test");
    EXPECT_EQ(seen.question, L"Do you want to resume the voltage test?");
    EXPECT_EQ(seen.first, L"&Yes\nContinue the voltage test");
    EXPECT_EQ(seen.second, L"&No\nDo not continue the test and delete saved test data");
}

TEST(AppPrompts, MessagesShowTheirStringTableTextsInTheMessageBox)
{
    struct Case {
        ConfigMessage message;
        const wchar_t* caption;
        const wchar_t* instruction;
    };
    const Case cases[] = {
        {kHardwareChangedMessage, L"Hardware Changed", L"Your computer hardware configuration has been changed"},
        {kCorruptedMessage, L"Configuration Load Error", L"Configuration Data Corrupted"},
        {kOtherCpuMessage, L"Configuration Load Error", L"Configuration Data Invalid"},
    };
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    for (const Case& c : cases) {
        // Both variables are declared before the script that writes to them, and are read only
        // after Join.
        std::wstring instruction;
        bool found = false;
        wintest::ModalScript script([&] {
            HWND box = wintest::WaitForDialog(c.caption);
            found = box != nullptr;
            if (!box)
                return;
            instruction = wintest::ControlText(box, 253);  // the built form's main instruction
            ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        CAppPrompts prompts;
        prompts.ShowMessage(c.message);
        script.Join();
        EXPECT_TRUE(found) << static_cast<const void*>(c.caption);
        // The instruction is the text's first line or sentence (the box may keep the line's end).
        EXPECT_EQ(instruction.rfind(c.instruction, 0), 0u) << "instruction: " << std::string(instruction.begin(), instruction.end());
    }
}

TEST(AppFonts, FiveFontsFromTheMessageBoxFont)
{
    CreateAppFonts(::GetDesktopWindow());
    // Worked out separately from the same window, so the comparisons hold whatever message font
    // and scaling the machine uses.
    const LOGFONTW base = MessageBoxLogFont(::GetDesktopWindow());
    LOGFONTW message{}, bold{}, medium{}, large{}, log{};
    // GetLogFont returns 0 for a font that was not created, so these checks also show that all
    // five exist.
    ASSERT_GT(g_messageFont.GetLogFont(&message), 0);
    ASSERT_GT(g_boldFont.GetLogFont(&bold), 0);
    ASSERT_GT(g_mediumFont.GetLogFont(&medium), 0);
    ASSERT_GT(g_largeFont.GetLogFont(&large), 0);
    ASSERT_GT(g_logFont.GetLogFont(&log), 0);

    EXPECT_STREQ(message.lfFaceName, base.lfFaceName);
    EXPECT_EQ(message.lfHeight, base.lfHeight);
    EXPECT_STREQ(bold.lfFaceName, base.lfFaceName);
    EXPECT_EQ(bold.lfWeight, 700);
    EXPECT_EQ(bold.lfHeight, base.lfHeight);
    // A positive lfHeight counts the whole character cell, a negative one the character without
    // its internal leading. The medium and large fonts have fixed cell heights, while the log font
    // below follows the screen's resolution.
    EXPECT_EQ(medium.lfHeight, 18) << "a positive cell height";
    EXPECT_EQ(medium.lfWeight, 400);
    EXPECT_EQ(large.lfHeight, 20);
    EXPECT_EQ(large.lfWeight, 400);
    EXPECT_STREQ(log.lfFaceName, L"Courier New");
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // A point is 1/72 inch: at 96 dpi, 10 * 96 / 72 is 13.3 and MulDiv rounds it to 13, so the
    // height is -13; at 120 dpi it is -17.
    EXPECT_EQ(log.lfHeight, -::MulDiv(10, dpi, 72)) << "10 points";

    // Built once: a second call keeps the same fonts.
    const HGDIOBJ first = g_messageFont.GetSafeHandle();
    // Pages may hold on to these fonts, and a new handle would show that the old font had been
    // replaced.
    CreateAppFonts(::GetDesktopWindow());
    EXPECT_EQ(g_messageFont.GetSafeHandle(), first);
}
