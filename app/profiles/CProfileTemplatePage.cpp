/*
 * Shows the editors of one profile as tabs of an inner property sheet that is a child window of
 * this page. SetProfileIndex hands the index down to the three editor pages; OnInitDialog repeats
 * that, then adds the pages and creates the sheet. ResizeInnerSheet fits the sheet to the client
 * area, once after creation and again when the page is shown.
 */
#include "app/profiles/CProfileTemplatePage.h"

#include "controls/WhiteBackground.h"
#include "resources/resource.h"

namespace {

// Child, visible, clipping its siblings and children; a control parent (Tab moves into its pages) that
// lets the page paint first.
constexpr DWORD kInnerSheetStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kInnerSheetExStyle = WS_EX_CONTROLPARENT | WS_EX_TRANSPARENT;

}  // namespace

CProfileTemplatePage::CProfileTemplatePage(const AppServices& services)
    : COurMFCPropertyPage(IDD_PROFILE_TEMPLATE), m_speedPage(services), m_powerStatesPage(services), m_policyPage(services),
      m_services(services)
{}

CProfileTemplatePage::~CProfileTemplatePage() = default;

void CProfileTemplatePage::SetProfileIndex(int index)
{
    m_profileIndex = index;
    m_speedPage.SetProfileIndex(index);
    m_powerStatesPage.SetProfileIndex(index);
    m_policyPage.SetProfileIndex(index);
}

BOOL CProfileTemplatePage::OnInitDialog()
{
    // Gives the editors an index even if SetProfileIndex was never called, in which case it is 0.
    SetProfileIndex(m_profileIndex);
    COurMFCPropertyPage::OnInitDialog();

    m_innerSheet.AddPage(&m_speedPage);
    m_innerSheet.AddPage(&m_powerStatesPage);
    m_innerSheet.AddPage(&m_policyPage);
    // The pages and the look are set before Create, which builds the tabs from them.
    m_innerSheet.SetLook(CMFCPropertySheet::PropSheetLook_OneNoteTabs);
    m_innerSheet.Create(this, kInnerSheetStyle, kInnerSheetExStyle);
    ResizeInnerSheet();
    return TRUE;
}

void CProfileTemplatePage::ResizeInnerSheet()
{
    // WM_SHOWWINDOW can arrive before OnInitDialog has created the sheet; there is nothing to move
    // then.
    if (!m_innerSheet.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    m_innerSheet.MoveWindow(&client);
}

BOOL CProfileTemplatePage::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A non-zero wParam means the window is being shown, zero that it is being hidden.
    if (msg == WM_SHOWWINDOW && wParam)
        ResizeInnerSheet();
    return COurMFCPropertyPage::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CProfileTemplatePage::OnEraseBkgnd(CDC* dc)
{
    COurMFCPropertyPage::OnEraseBkgnd(dc);
    FillClientWhite(*this, dc);
    return TRUE;
}
