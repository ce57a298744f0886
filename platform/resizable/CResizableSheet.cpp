/*
 * Sizes the created pages to the tab control's display area when the sheet is resized and when
 * another tab is selected. Both paths go through FitPagesToTab and wait for OnInitDialog to set
 * m_initDone.
 */
#include "platform/resizable/CResizableSheet.h"

BOOL CResizableSheet::OnInitDialog()
{
    BOOL result = CPropertySheet::OnInitDialog();
    m_initDone = true;
    return result;
}

void CResizableSheet::FitPagesToTab()
{
    HWND tab = reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL));
    if (!tab)
        return;
    RECT area;
    ::GetWindowRect(tab, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    TabCtrl_AdjustRect(tab, FALSE, &area);
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        // A page that has not been shown yet may have no window; the call from OnNotify sizes it
        // once it does.
        if (page && page->m_hWnd)
            ::SetWindowPos(page->m_hWnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CResizableSheet::OnSize(UINT type, int cx, int cy)
{
    CPropertySheet::OnSize(type, cx, cy);
    if (m_initDone && type != SIZE_MINIMIZED)
        FitPagesToTab();
}

BOOL CResizableSheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The base class goes first, so that a page window it creates on selection exists before the
    // fit below.
    BOOL handled = CPropertySheet::OnNotify(wParam, lParam, result);
    // A page made when it is first selected gets the sheet's present size, not its template's.
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (m_initDone && header && header->code == TCN_SELCHANGE)
        FitPagesToTab();
    return handled;
}

void CResizableSheet::ResetState()
{
    m_initDone = false;
    m_savePlacement = false;
    m_restorePlacement = false;
    m_saveActivePage = false;
}
