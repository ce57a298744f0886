#include "platform/afx/sheets/CPropertyPage.h"

#include "platform/afx/sheets/CPropertySheet.h"
#include "platform/afx/core/CWinApp.h"

namespace {

bool IsSheetNotification(UINT code)
{
    return code <= PSN_FIRST && code >= PSN_LAST;
}

}  // namespace

INT_PTR CALLBACK AfxPropPageDlgProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam)
{
    // A bound page handles WM_INITDIALOG in its own window procedure and never passes it here. This runs
    // only when the creation hook could not bind the page: it is bound now, late but before its
    // initialisation.
    if (msg != WM_INITDIALOG)
        return FALSE;
    AfxUnhookWindowCreate();
    auto* description = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* page = description ? reinterpret_cast<CPropertyPage*>(description->lParam) : nullptr;
    if (!page || CWnd::FromHandlePermanent(hwnd) || !page->SubclassWindow(hwnd))
        return TRUE;
    return page->OnInitDialog();
}

UINT CALLBACK AfxPropPageCallback(HWND, UINT msg, PROPSHEETPAGEW* description)
{
    // The page's window is made right after this call: the hook binds it from its first message on.
    if (msg == PSPCB_CREATE && description)
        AfxHookWindowCreate(reinterpret_cast<CPropertyPage*>(description->lParam));
    return 1;
}

void CPropertyPage::Construct(UINT templateId, UINT captionId, UINT headerTitleId, UINT headerSubTitleId)
{
    m_nIDTemplate = templateId;
    m_psp = PROPSHEETPAGEW{};
    m_psp.dwSize = sizeof m_psp;
    m_psp.dwFlags = PSP_USECALLBACK;
    m_psp.pszTemplate = MAKEINTRESOURCEW(templateId);
    m_strCaption = L"";
    m_strHeaderTitle = L"";
    m_strHeaderSubTitle = L"";
    if (captionId)
        m_strCaption.LoadString(captionId);
    if (headerTitleId)
        m_strHeaderTitle.LoadString(headerTitleId);
    if (headerSubTitleId)
        m_strHeaderSubTitle.LoadString(headerSubTitleId);
}

const PROPSHEETPAGEW& CPropertyPage::PreparePage()
{
    m_psp.dwSize = sizeof m_psp;
    m_psp.dwFlags |= PSP_USECALLBACK;
    if (!(m_psp.dwFlags & PSP_DLGINDIRECT)) {
        m_psp.hInstance = AfxGetResourceHandle();
        m_psp.pszTemplate = MAKEINTRESOURCEW(m_nIDTemplate);
    }
    m_psp.pfnDlgProc = AfxPropPageDlgProc;
    m_psp.pfnCallback = AfxPropPageCallback;
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
    if (!m_strCaption.IsEmpty()) {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = m_strCaption;
    }
    if (!m_strHeaderTitle.IsEmpty()) {
        m_psp.dwFlags |= PSP_USEHEADERTITLE;
        m_psp.pszHeaderTitle = m_strHeaderTitle;
    }
    if (!m_strHeaderSubTitle.IsEmpty()) {
        m_psp.dwFlags |= PSP_USEHEADERSUBTITLE;
        m_psp.pszHeaderSubTitle = m_strHeaderSubTitle;
    }
    return m_psp;
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

void CPropertyPage::OnOK()
{
}

void CPropertyPage::OnCancel()
{
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

LRESULT CPropertyPage::OnWizardBack()
{
    return 0;
}

LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}

BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed)
{
    HWND sheet = ::GetParent(m_hWnd);
    if (sheet)
        ::SendMessageW(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CPropertyPage::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The page's window exists: the hook that bound it is no longer needed.
    if (msg == WM_INITDIALOG)
        AfxUnhookWindowCreate();
    return CDialog::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The sheet's notifications are the page's own: they reach its handlers before the base offers a
    // notification to the object of the window that sent it (the sheet), which must not take them.
    auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && IsSheetNotification(header->code) && header->hwndFrom == ::GetParent(m_hWnd) &&
        OnSheetNotify(header, lParam, result))
        return TRUE;
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CPropertyPage::OnSheetNotify(const NMHDR* header, LPARAM lParam, LRESULT* result)
{
    const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
    switch (header->code) {
    case PSN_SETACTIVE: {
        const BOOL accepted = OnSetActive();
        *result = accepted ? 0 : -1;
        if (accepted && m_pSheet)
            m_pSheet->OnActivatePage(this);
        return TRUE;
    }
    case PSN_KILLACTIVE:
        *result = OnKillActive() ? FALSE : TRUE;
        return TRUE;
    case PSN_APPLY: {
        const BOOL applied = OnApply();
        *result = applied ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        // lParam is TRUE when OK (not Apply) pressed: the sheet closes once every page agreed.
        if (applied && notify->lParam && m_pSheet)
            m_pSheet->NoteClosingResult(IDOK);
        return TRUE;
    }
    case PSN_RESET:
        OnReset();
        if (m_pSheet)
            m_pSheet->NoteClosingResult(IDCANCEL);
        *result = 0;
        return TRUE;
    case PSN_QUERYCANCEL:
        *result = OnQueryCancel() ? FALSE : TRUE;
        return TRUE;
    case PSN_WIZBACK:
        *result = OnWizardBack();
        return TRUE;
    case PSN_WIZNEXT:
        *result = OnWizardNext();
        return TRUE;
    case PSN_WIZFINISH: {
        const BOOL finished = OnWizardFinish();
        *result = finished ? FALSE : TRUE;
        if (finished && m_pSheet)
            m_pSheet->NoteClosingResult(ID_WIZFINISH);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only reflection: a child with id IDOK or IDCANCEL is an ordinary control of the page, never the
    // end of a dialog.
    return CWnd::OnCommand(wParam, lParam);
}
