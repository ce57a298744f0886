// How the configuration store's messages and questions reach the user: messages through the program's
// message box, questions through a two-choice dialog in the task-dialog look (template 165). Texts come
// from the string table by the numbers the store names.
#ifndef TARNWICK_APP_APPPROMPTS_H
#define TARNWICK_APP_APPPROMPTS_H

#include "controls/CTaskDialogVE.h"
#include "engine/config/ConfigParticipants.h"

// The two-choice question on template 165: caption, main instruction, content, question and two command
// buttons whose texts are "title\nnote". DoModal returns kAnswerFirst, kAnswerSecond, or kAnswerClosed for
// Esc and the close box (also when the dialog could not be shown). No answer is remembered and the
// "Do not show this message again" box stays hidden.
class CTwoChoiceQuestionDlg : public CTaskDialogVE {
public:
    CTwoChoiceQuestionDlg(const CString& caption, const CString& instruction, const CString& content,
                          const CString& question, const CString& firstButton, const CString& secondButton);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CString m_caption, m_instruction, m_content, m_question, m_first, m_second;
};

class CAppPrompts : public IConfigPrompts {
public:
    void ShowMessage(const ConfigMessage& message) override;
    int Ask(const ConfigQuestion& question) override;
};

// A string-table text; empty when the id has none.
CString LoadAppString(int id);

#endif
