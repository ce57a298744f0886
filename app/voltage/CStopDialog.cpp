/*
 * Shows a modeless white notice and takes it down again. The window handle is the only state: Show
 * does nothing while a window exists, Close does nothing without one, and the same object can be
 * shown again after closing.
 */
#include "app/voltage/CStopDialog.h"

#include "controls/SharedFonts.h"
#include "resources/resource.h"

namespace {

constexpr COLORREF kTitleColour = 0x6E4830;

}  // namespace

CStopDialog::CStopDialog() : CDialog(IDD_STOP_DIALOG) {}

CStopDialog::~CStopDialog()
{
    // Destroyed here, while m_text and this class's overrides still exist for the messages that
    // destruction sends.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CStopDialog::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_STOP_TEXT, m_text);
}

BOOL CStopDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The base call above runs the data exchange that attaches m_text to its control, so the
    // styling has to follow it.
    m_text.SetTextColor(kTitleColour);
    m_text.SetBkColor(RGB(255, 255, 255));
    m_text.SetFont(&g_largeFont);
    return TRUE;
}

BOOL CStopDialog::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillRect(&client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // TRUE reports the background as erased, so the default dialog colour is not painted over the
    // white.
    return TRUE;
}

void CStopDialog::Show(HWND parent)
{
    if (m_hWnd != nullptr)
        return;
    if (!Create(IDD_STOP_DIALOG, CWnd::FromHandle(parent)))
        return;
    ShowWindow(SW_SHOW);
    // Painted now: the wait that follows handles sent messages only, and painting is not one of them.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CStopDialog::Close()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
}
