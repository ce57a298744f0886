/*
 * Runs the notice as a modal dialog and records whether the user accepted it. OnInitDialog styles
 * the icon and heading labels, then fits the rich edit view between the icon and the accept button
 * and loads the document. Accepting goes from OnCommand to OnAccept, which sets m_accepted before
 * the dialog ends, so the caller can read it once DoModal returns.
 */
#include "app/firstrun/CImportantNoticeDlg.h"

#include <richedit.h>

#include "app/firstrun/FirstRunLayout.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "resources/resource.h"

namespace {

constexpr DWORD kDocumentStyle = WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_SUNKEN;
// The title colour of the program's pages and dialogs.
constexpr COLORREF kTitleColour = 0x6E4830;

// Gives a control's rectangle in the dialog's client coordinates, which the layout needs;
// GetWindowRect alone answers in screen coordinates.
CRect ControlRect(const CWnd& dialog, int id)
{
    CRect rect;
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, id), &rect);
    dialog.ScreenToClient(&rect);
    return rect;
}

}  // namespace

CImportantNoticeDlg::CImportantNoticeDlg(CWnd* parent) : CDialog(IDD_IMPORTANT_NOTICE, parent) {}

CImportantNoticeDlg::~CImportantNoticeDlg()
{
    delete m_pRichEdit;
}

void CImportantNoticeDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_NOTICE_ICON, m_icon);
    DDX_Control(exchange, IDC_NOTICE_HEADING, m_heading);
}

BOOL CImportantNoticeDlg::OnInitDialog()
{
    // The base class runs DoDataExchange, which attaches m_icon and m_heading to their controls,
    // so the calls on both labels have to follow it.
    CDialog::OnInitDialog();
    m_pRichEdit = new CRtfResourceView;

    m_heading.SetTextColor(kTitleColour);
    m_heading.SetBkColor(kWhiteBackground);
    m_heading.SetFont(&g_largeFont);
    m_heading.SetTransparent();
    // The label owns and destroys its icon: a copy of its own, not the shared one.
    m_icon.SetIcon(static_cast<HICON>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_NOTICE), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
    m_icon.SetBkColor(kWhiteBackground);

    CRect client;
    GetClientRect(&client);
    // Only the icon's bottom and the button's top limit the text vertically; the client rectangle
    // supplies the left and right edges.
    const LayoutRect text = NoticeTextRect(LayoutRect{client.left, client.top, client.right, client.bottom},
                                           ControlRect(*this, IDC_NOTICE_ICON).bottom, ControlRect(*this, IDOK).top);
    m_pRichEdit->Create(kDocumentStyle, CRect(text.left, text.top, text.right, text.bottom), this, IDC_DOCUMENT_VIEW);
    m_pRichEdit->LoadRtfResource(IDR_NOTICE_RTF);
    m_pRichEdit->ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CImportantNoticeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDOK) {
        OnAccept();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CImportantNoticeDlg::OnAccept()
{
    m_accepted = 1;
    CDialog::OnOK();
}

BOOL CImportantNoticeDlg::OnEraseBkgnd(CDC* dc)
{
    CDialog::OnEraseBkgnd(dc);
    FillClientWhite(*this, dc);
    return TRUE;
}
