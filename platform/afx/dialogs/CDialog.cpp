/*
 * Runs template dialogs, modal or modeless, through one creation path that binds the window to its
 * object. DoModal locks the template, disables the owner, creates the window and runs the
 * framework's loop until EndDialog, after which the owner object destroys the window. The modal
 * flags and m_endedBeforeLoop tell EndDialog and OnWndMsg which phase the run is in. OK and Cancel
 * clicks reach EndDialog through OnCommand.
 */
#include "platform/afx/dialogs/CDialog.h"

#include "platform/afx/dialogs/AfxModalOwner.h"
#include "platform/afx/core/CWinApp.h"

INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent)
{
}

BOOL CDialog::InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent)
{
    // Only the pointer is kept, so the template must stay valid until DoModal has created the
    // window.
    m_lpDialogTemplate = dialogTemplate;
    m_hDialogTemplate = nullptr;
    m_nIDTemplate = 0;
    m_pParentWnd = parent;
    return dialogTemplate != nullptr;
}

BOOL CDialog::InitModalIndirect(HGLOBAL dialogTemplate, CWnd* parent)
{
    m_hDialogTemplate = dialogTemplate;
    m_lpDialogTemplate = nullptr;
    m_nIDTemplate = 0;
    m_pParentWnd = parent;
    return dialogTemplate != nullptr;
}

const DLGTEMPLATE* CDialog::LockTemplate(HGLOBAL* resource) const
{
    *resource = nullptr;
    // The memory template wins over the handle, and the handle over the resource id;
    // UnlockTemplate relies on the same order.
    if (m_lpDialogTemplate)
        return m_lpDialogTemplate;
    if (m_hDialogTemplate)
        return static_cast<const DLGTEMPLATE*>(::GlobalLock(m_hDialogTemplate));
    if (!m_nIDTemplate)
        return nullptr;
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC found = ::FindResourceW(instance, MAKEINTRESOURCEW(m_nIDTemplate), MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    if (!found)
        return nullptr;
    *resource = ::LoadResource(instance, found);
    return *resource ? static_cast<const DLGTEMPLATE*>(::LockResource(*resource)) : nullptr;
}

void CDialog::UnlockTemplate(HGLOBAL) const
{
    // Resources need no unlocking; an in-memory handle was locked by LockTemplate.
    if (!m_lpDialogTemplate && m_hDialogTemplate)
        ::GlobalUnlock(m_hDialogTemplate);
}

BOOL CDialog::CreateFromTemplate(const DLGTEMPLATE* dialogTemplate, HWND owner)
{
    // The hook must be in place before the call, because WM_INITDIALOG arrives while the window is
    // still being created.
    AfxHookWindowCreate(this);
    HWND hwnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), dialogTemplate, owner, AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (hwnd && m_hWnd != hwnd) {
        // Created but not bound to this object: it cannot run as this dialog.
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    return hwnd != nullptr;
}

INT_PTR CDialog::DoModal()
{
    HGLOBAL resource = nullptr;
    const DLGTEMPLATE* dialogTemplate = LockTemplate(&resource);
    if (!dialogTemplate)
        return -1;

    // The run begins before the window exists: what OnInitDialog makes belongs to this run.
    AfxModalRunScope run;
    // Constructed only after the template is found, so the early return above leaves the owner
    // untouched.
    AfxModalOwner owner(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);

    m_nModalResult = -1;
    m_endedBeforeLoop = false;
    m_nFlags |= WF_CONTINUEMODAL | WF_MODALRUN;
    BOOL created = CreateFromTemplate(dialogTemplate, owner.Handle());
    UnlockTemplate(resource);
    // An EndDialog called from OnInitDialog may already have ended the run; the loop is then
    // skipped and m_nModalResult holds its result.
    if (created && (m_nFlags & WF_CONTINUEMODAL))
        RunModalLoop(MLF_SHOWONIDLE);
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALRUN);

    // Runs after a failed creation too, since the owner was disabled before the attempt.
    owner.CloseModal(*this);
    return created ? m_nModalResult : -1;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    m_lpDialogTemplate = nullptr;
    m_hDialogTemplate = nullptr;
    m_pParentWnd = parent;
    HGLOBAL resource = nullptr;
    const DLGTEMPLATE* dialogTemplate = LockTemplate(&resource);
    if (!dialogTemplate)
        return FALSE;
    BOOL created = CreateFromTemplate(dialogTemplate, parent ? parent->m_hWnd : nullptr);
    if (created)
        AfxRegisterModeless(m_hWnd);
    return created;
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent)
{
    m_pParentWnd = parent;
    if (!dialogTemplate)
        return FALSE;
    BOOL created = CreateFromTemplate(dialogTemplate, parent ? parent->m_hWnd : nullptr);
    if (created)
        AfxRegisterModeless(m_hWnd);
    return created;
}

void CDialog::EndDialog(int result)
{
    // True only between DoModal setting the flag and the loop starting. Tested before
    // EndModalLoop, which may change these flags.
    if ((m_nFlags & WF_CONTINUEMODAL) && !(m_nFlags & WF_MODALLOOP))
        m_endedBeforeLoop = true;
    if (m_nFlags & (WF_CONTINUEMODAL | WF_MODALLOOP))
        EndModalLoop(result);
    else if (m_hWnd)
        ::ShowWindow(m_hWnd, SW_HIDE);
    m_nModalResult = result;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // Failed validation keeps the dialog open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Only a top-level dialog runs the dialog manager's keys; a child dialog's controls are reached
    // through its top-level window.
    if (GetStyle() & WS_CHILD)
        return FALSE;
    bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                 (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
    if (!input || !(msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
        return FALSE;
    // TRUE means the message has already been processed, so the caller must not dispatch it again.
    return ::IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (msg == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    // The dialog manager shows a WS_VISIBLE dialog once WM_INITDIALOG returns. Removing the show
    // flag keeps a dialog that ended during initialisation from flashing up.
    if (msg == WM_WINDOWPOSCHANGING && m_endedBeforeLoop)
        reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
    return CWnd::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    // BN_CLICKED is 0, so Escape in the dialog manager, which sends wParam 2 (IDCANCEL) with a
    // zero high word, passes here and reaches OnCancel. An accelerator has 1 in the high word and
    // is left unhandled.
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}
