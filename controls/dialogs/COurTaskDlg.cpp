#include "controls/dialogs/COurTaskDlg.h"

#include "resources/resource.h"

namespace {

IRememberedAnswers* g_rememberedAnswers = nullptr;

static_assert(IDCANCEL == kQuestionClosed, "Esc and the close box answer with IDCANCEL");

constexpr double kInstructionFontScale = 1.6;

HBITMAP LoadProgramBitmap(int id)
{
    return static_cast<HBITMAP>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

}  // namespace

void COurTaskDlg::SetRememberedAnswers(IRememberedAnswers* answers)
{
    g_rememberedAnswers = answers;
}

IRememberedAnswers* COurTaskDlg::RememberedAnswers()
{
    return g_rememberedAnswers;
}

COurTaskDlg::COurTaskDlg() = default;

COurTaskDlg::~COurTaskDlg()
{
    // The dialog's window (and with it the control that showed this image) is gone by now.
    if (m_firstImage)
        ::DeleteObject(m_firstImage);
}

void COurTaskDlg::SetQuestionKey(const wchar_t* valueName)
{
    m_valueName = valueName ? valueName : L"";
    m_remember = !m_valueName.IsEmpty();
}

RememberedQuestion COurTaskDlg::Rules() const
{
    RememberedQuestion rules(m_remember ? g_rememberedAnswers : nullptr,
                             m_remember ? std::wstring(m_valueName.GetString()) : std::wstring());
    rules.SetBoxTicked(m_showCheckBox && m_checkState);
    return rules;
}

void COurTaskDlg::DoDataExchange(CDataExchange* exchange)
{
    CTaskDialogVE::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_TASK_INSTRUCTION, m_instructionStatic);
    DDX_Control(exchange, IDC_TASK_QUESTION, m_questionStatic);
    DDX_Control(exchange, IDC_TASK_CONTENT, m_contentStatic);
    DDX_Control(exchange, IDC_TASK_FIRST_COMMAND, m_firstCommand);
    DDX_Control(exchange, IDC_TASK_SECOND_COMMAND, m_secondCommand);
    DDX_Control(exchange, IDC_TASK_DONT_SHOW, m_checkBox);
    DDX_Control(exchange, IDC_TASK_ICON, m_icon);
}

BOOL COurTaskDlg::OnInitDialog()
{
    CTaskDialogVE::OnInitDialog();

    SetWindowText(m_caption);
    SetDlgItemText(IDC_TASK_INSTRUCTION, m_instruction);
    SetDlgItemText(IDC_TASK_QUESTION, m_question);
    if (m_showCheckBox)
        SetDlgItemText(IDC_TASK_DONT_SHOW, m_checkBoxText);
    else
        m_checkBox.ShowWindow(SW_HIDE);
    SetDlgItemText(IDC_TASK_CONTENT, m_content);
    SetDlgItemText(IDC_TASK_FIRST_COMMAND, m_firstCommandText);
    SetDlgItemText(IDC_TASK_SECOND_COMMAND, m_secondCommandText);

    m_separatorId = IDC_TASK_SEPARATOR;
    if (HWND separator = ::GetDlgItem(m_hWnd, m_separatorId))
        ::ShowWindow(separator, SW_HIDE);

    m_instructionStatic.SetFontScale(kInstructionFontScale);

    // The green arrows, the hot ones while the pointer is over a command. Each button owns its own copy
    // of the hot image and the second its normal image; the first shows the dialog's copy.
    m_firstCommand.ModifyStyle(0, BS_BITMAP);
    m_secondCommand.ModifyStyle(0, BS_BITMAP);
    m_firstImage = LoadProgramBitmap(IDB_COMMAND_ARROW);
    m_firstCommand.SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_firstImage));
    m_firstCommand.SetHotBitmap(LoadProgramBitmap(IDB_COMMAND_ARROW_HOT));
    m_secondCommand.SetBitmap(LoadProgramBitmap(IDB_COMMAND_ARROW));
    m_secondCommand.SetHotBitmap(LoadProgramBitmap(IDB_COMMAND_ARROW_HOT));

    m_checkBox.SetCheck(BST_UNCHECKED);
    m_checkState = FALSE;

    // The label owns and destroys its icon: a copy of its own, not the shared one.
    m_icon.SetIcon(static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_TASK_WARNING),
                                                   IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
    m_icon.SetTransparent();
    m_icon.ShowWindow(SW_SHOW);

    const int stored = Rules().StoredAnswer();
    if (stored != -1)
        EndDialog(stored);  // answered before: the window is never shown
    return TRUE;
}

void COurTaskDlg::Answer(int answer)
{
    Rules().Answer(answer);
    EndDialog(answer);
}

void COurTaskDlg::OnFirstCommand()
{
    Answer(kQuestionFirst);
}

void COurTaskDlg::OnSecondCommand()
{
    Answer(kQuestionSecond);
}

void COurTaskDlg::OnDontShowAgain()
{
    m_checkState = m_checkBox.GetCheck() == BST_CHECKED;
}

BOOL COurTaskDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int code = HIWORD(wParam);
    switch (LOWORD(wParam)) {
    case IDC_TASK_FIRST_COMMAND:
        if (code == BN_CLICKED)
            OnFirstCommand();
        return TRUE;
    case IDC_TASK_SECOND_COMMAND:
        if (code == BN_CLICKED)
            OnSecondCommand();
        return TRUE;
    case IDC_TASK_DONT_SHOW:
        if (code == BN_CLICKED)
            OnDontShowAgain();
        return TRUE;
    case IDOK:
        // Enter alone answers nothing: only the two commands, Esc and the close box do.
        return TRUE;
    default:
        // Esc and the close box: IDCANCEL ends the question with kQuestionClosed (IDCANCEL is 2).
        return CTaskDialogVE::OnCommand(wParam, lParam);
    }
}
