#include "app/AppPrompts.h"

#include "controls/ShowTaskMessageBox.h"
#include "resources/resource.h"

CString LoadAppString(int id)
{
    CString text;
    text.LoadString(static_cast<UINT>(id));
    return text;
}

CTwoChoiceQuestionDlg::CTwoChoiceQuestionDlg(const CString& caption, const CString& instruction,
                                             const CString& content, const CString& question,
                                             const CString& firstButton, const CString& secondButton)
    : m_caption(caption),
      m_instruction(instruction),
      m_content(content),
      m_question(question),
      m_first(firstButton),
      m_second(secondButton)
{
    // The white band reaches the template's line; the base paints the header gradient above it.
    m_separatorId = IDC_TASK_SEPARATOR;
}

INT_PTR CTwoChoiceQuestionDlg::DoModal()
{
    const INT_PTR result = CTaskDialogVE::DoModal();
    return result == kAnswerFirst || result == kAnswerSecond ? result : kAnswerClosed;
}

BOOL CTwoChoiceQuestionDlg::OnInitDialog()
{
    CTaskDialogVE::OnInitDialog();
    SetWindowText(m_caption);
    SetDlgItemText(IDC_TASK_INSTRUCTION, m_instruction);
    SetDlgItemText(IDC_TASK_CONTENT, m_content);
    SetDlgItemText(IDC_TASK_QUESTION, m_question);
    SetDlgItemText(IDC_TASK_FIRST_COMMAND, m_first);
    SetDlgItemText(IDC_TASK_SECOND_COMMAND, m_second);
    // The template's first command is drawn by the command-link button of the question dialog; as a plain
    // push button it shows its text itself.
    if (HWND first = ::GetDlgItem(m_hWnd, IDC_TASK_FIRST_COMMAND))
        ::SendMessageW(first, BM_SETSTYLE, BS_PUSHBUTTON | BS_MULTILINE | BS_LEFT, TRUE);
    if (HWND dontShow = ::GetDlgItem(m_hWnd, IDC_TASK_DONT_SHOW))
        ::ShowWindow(dontShow, SW_HIDE);
    if (HWND icon = ::GetDlgItem(m_hWnd, IDC_TASK_ICON)) {
        ::SetWindowLongW(icon, GWL_STYLE, (::GetWindowLongW(icon, GWL_STYLE) & ~SS_TYPEMASK) | SS_ICON);
        ::SendMessageW(icon, STM_SETICON,
                       reinterpret_cast<WPARAM>(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_TASK_WARNING))),
                       0);
    }
    return TRUE;
}

BOOL CTwoChoiceQuestionDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_TASK_FIRST_COMMAND:
        EndDialog(kAnswerFirst);
        return TRUE;
    case IDC_TASK_SECOND_COMMAND:
        EndDialog(kAnswerSecond);
        return TRUE;
    case IDCANCEL:
        EndDialog(kAnswerClosed);
        return TRUE;
    case IDOK:
        // Enter chooses nothing: only the two commands answer.
        return TRUE;
    default:
        return CTaskDialogVE::OnCommand(wParam, lParam);
    }
}

void CAppPrompts::ShowMessage(const ConfigMessage& message)
{
    const UINT icon = message.icon == MessageIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    ShowTaskMessageBox(LoadAppString(message.textId), LoadAppString(message.captionId), MB_OK | icon);
}

int CAppPrompts::Ask(const ConfigQuestion& question)
{
    CTwoChoiceQuestionDlg dialog(LoadAppString(question.captionId), LoadAppString(question.instructionId),
                                 LoadAppString(question.contentId), LoadAppString(question.questionId),
                                 LoadAppString(question.firstButtonId), LoadAppString(question.secondButtonId));
    return static_cast<int>(dialog.DoModal());
}
