/*
 * Runs the agreement as a modal dialog and records whether the user accepted it. OnInitDialog
 * creates the rich edit view, sizes it from the mode and the accept button's position, and then
 * loads the document into it. A command with the id IDOK goes through OnCommand to OnAccept, which
 * sets m_accepted before it ends the dialog. Callers choose m_acceptMode before DoModal and read
 * m_accepted after it.
 */
#include "app/firstrun/CEulaDlg.h"

#include "controls/WhiteBackground.h"

#include <richedit.h>

#include "app/firstrun/FirstRunLayout.h"
#include "resources/resource.h"

namespace {

// Read-only, multi-line, sunken, with a vertical scroll bar; hidden until it is placed.
constexpr DWORD kDocumentStyle = WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_SUNKEN;

// Where the view mode puts the buttons: out of sight, each keeping its size.
struct HiddenButton {
    int id;
    int x, y;
};
constexpr HiddenButton kHiddenButtons[] = {{IDOK, -1000, -1000}, {IDCANCEL, -1100, -1000}};

LayoutRect ToLayout(const RECT& r)
{
    return LayoutRect{r.left, r.top, r.right, r.bottom};
}

}  // namespace

CEulaDlg::CEulaDlg(CWnd* parent) : CDialog(IDD_EULA, parent) {}

CEulaDlg::~CEulaDlg()
{
    // The view is made in OnInitDialog, so for a dialog that never ran the pointer is null and the
    // delete does nothing.
    delete m_pRichEdit;
}

BOOL CEulaDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pRichEdit = new CRtfResourceView;

    CRect client;
    GetClientRect(&client);
    CRect accept;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDOK), &accept);
    // GetWindowRect gives screen coordinates, while the layout compares the button's top with the
    // client rectangle.
    ScreenToClient(&accept);
    if (!m_acceptMode) {
        for (const HiddenButton& button : kHiddenButtons)
            ::SetWindowPos(::GetDlgItem(m_hWnd, button.id), nullptr, button.x, button.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const LayoutRect text = AgreementTextRect(ToLayout(client), m_acceptMode != 0, accept.top);

    m_pRichEdit->Create(kDocumentStyle, CRect(text.left, text.top, text.right, text.bottom), this, IDC_DOCUMENT_VIEW);
    m_pRichEdit->LoadRtfResource(IDR_EULA_RTF);
    m_pRichEdit->ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CEulaDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDOK) {
        OnAccept();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CEulaDlg::OnAccept()
{
    m_accepted = 1;
    CDialog::OnOK();
}

BOOL CEulaDlg::OnEraseBkgnd(CDC* dc)
{
    CDialog::OnEraseBkgnd(dc);
    // White goes over what the base class painted, so it has to come second.
    FillClientWhite(*this, dc);
    return TRUE;
}
