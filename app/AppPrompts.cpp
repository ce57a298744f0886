/*
 * Looks up the texts of messages and questions by number and shows them, holding the calling code
 * until the user has answered. CAppPrompts::Ask and AskRemembered both run AskQuestion and differ
 * only in the key they pass, which decides whether an answer can be remembered.
 */
#include "app/AppPrompts.h"

#include "controls/dialogs/COurTaskDlg.h"
#include "controls/dialogs/ShowTaskMessageBox.h"
#include "resources/resource.h"

// AskQuestion hands the dialog's result on as the store's answer without translating it, so a
// change to either set of numbers has to stop the build.
static_assert(kAnswerFirst == kQuestionFirst && kAnswerSecond == kQuestionSecond && kAnswerClosed == kQuestionClosed,
              "the store's answers are the question dialog's");

CString LoadAppString(int id)
{
    CString text;
    text.LoadString(static_cast<UINT>(id));
    return text;
}

void CAppPrompts::ShowMessage(const ConfigMessage& message)
{
    // Every icon value other than Error is shown as information.
    const UINT icon = message.icon == MessageIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    ShowTaskMessageBox(LoadAppString(message.textId), LoadAppString(message.captionId), MB_OK | icon);
}

namespace {

// The question's texts from the string table; answerKey null: no remembered answer and no check box.
int AskQuestion(const ConfigQuestion& question, const wchar_t* answerKey)
{
    COurTaskDlg dialog;
    dialog.m_caption = LoadAppString(question.captionId);
    dialog.m_instruction = LoadAppString(question.instructionId);
    dialog.m_content = LoadAppString(question.contentId);
    dialog.m_question = LoadAppString(question.questionId);
    dialog.m_firstCommandText = LoadAppString(question.firstButtonId);
    dialog.m_secondCommandText = LoadAppString(question.secondButtonId);
    if (answerKey) {
        dialog.m_checkBoxText = LoadAppString(IDS_DONT_SHOW_AGAIN);
        dialog.SetQuestionKey(answerKey);
    } else {
        dialog.m_showCheckBox = FALSE;
    }
    const INT_PTR result = dialog.DoModal();
    // Whatever is neither the first nor the second answer, a dialog that failed to open included,
    // becomes kAnswerClosed, so callers have three values to handle.
    return result == kAnswerFirst || result == kAnswerSecond ? static_cast<int>(result) : kAnswerClosed;
}

}  // namespace

int CAppPrompts::Ask(const ConfigQuestion& question)
{
    return AskQuestion(question, nullptr);
}

int AskRemembered(const ConfigQuestion& question, const wchar_t* answerKey)
{
    return AskQuestion(question, answerKey);
}
