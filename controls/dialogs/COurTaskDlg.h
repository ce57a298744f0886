// COurTaskDlg: the program's two-choice question in the task-dialog look (dialog template 165): a
// caption, a main instruction on an orange header, a content text, a question line, two command links
// (title line and note line) and a warning icon, with a "Do not show this message again" box below.
//
// The caller fills the texts from the string table and runs DoModal, which returns kQuestionFirst (the
// first command), kQuestionSecond (the second) or kQuestionClosed (Esc or the close box; Enter alone
// answers nothing). When the caller gives a question key (SetQuestionKey) and the user ticks the box, the
// answer is stored under that key in the program's configuration, and every later run of the question
// returns it at once without showing the window. The configuration is reached through the remembered
// answers that the application hands over at start (SetRememberedAnswers).
#ifndef TARNWICK_CONTROLS_COURTASKDLG_H
#define TARNWICK_CONTROLS_COURTASKDLG_H

#include "controls/buttons/CButtonVE2_Task.h"
#include "controls/buttons/CButtonVE_Task.h"
#include "controls/labels/CStaticST.h"
#include "controls/dialogs/CTaskDialogVE.h"
#include "controls/dialogs/RememberedQuestion.h"

class COurTaskDlg : public CTaskDialogVE {
public:
    COurTaskDlg();
    ~COurTaskDlg() override;

    // Where every question of the process reads and stores its remembered answers (not owned; null:
    // nothing is remembered).
    static void SetRememberedAnswers(IRememberedAnswers* answers);
    static IRememberedAnswers* RememberedAnswers();

    // The answer is remembered under this value name of the configuration when the box is ticked.
    void SetQuestionKey(const wchar_t* valueName);

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnFirstCommand();
    void OnSecondCommand();
    void OnDontShowAgain();

    CString m_caption;
    CString m_content;
    CString m_instruction;
    CString m_question;
    CString m_checkBoxText;
    CString m_firstCommandText;   // "title\nnote"
    CString m_secondCommandText;  // "title\nnote"
    BOOL m_remember = FALSE;
    CString m_valueName;
    BOOL m_showCheckBox = TRUE;
    BOOL m_checkState = FALSE;

    // The instruction and content statics are the base's (bound here to 1030 and 1121).
    CStaticTextVE m_questionStatic;
    CButtonVE_Task m_firstCommand;
    CButtonVE2_Task m_secondCommand;
    CButton m_checkBox;
    CStaticST m_icon;

private:
    RememberedQuestion Rules() const;
    void Answer(int answer);

    // The first command's normal image: its control shows it without owning it.
    HBITMAP m_firstImage = nullptr;
};

#endif
