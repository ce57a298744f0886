/*
 * Lays out an embedded sheet and keeps it white, partly by replacing its tab control's window
 * procedure. Initialisation sets the tab style, installs TabProc and hides the buttons inside the
 * tabs. Resizing and page activation then both place pages through PageRect, so they agree on the
 * area.
 */
#include "controls/sheets/CWhitePropertySheet.h"

#include "controls/WhiteBackground.h"

namespace {

BOOL CALLBACK HideButton(HWND child, LPARAM)
{
    if (IsButtonWindow(child))
        ::ShowWindow(child, SW_HIDE);
    // TRUE keeps the enumeration going to the next child.
    return TRUE;
}

}  // namespace

LRESULT CALLBACK CWhitePropertySheet::TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto previous = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kPreviousTabProcProperty));
    // Nonzero claims the background is erased, and the previous procedure never sees this message.
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg == WM_NCDESTROY) {
        // The window goes: it leaves with the procedure it came with.
        ::RemovePropW(hwnd, kPreviousTabProcProperty);
        // The local copy still forwards this last message below.
        if (previous)
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    }
    return previous ? ::CallWindowProcW(previous, hwnd, msg, wParam, lParam) : ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

BOOL CWhitePropertySheet::OnInitDialog()
{
    GetTab().SetFlatFrame(TRUE, TRUE);
    GetTab().SetDrawFrame(FALSE);
    const BOOL result = CMFCPropertySheet::OnInitDialog();
    ModifyStyle(DS_3DLOOK, 0);

    // Uses the feature-pack tab's window, or asks the sheet for its common tab control when there
    // is none.
    HWND tabs = GetTab().m_hWnd ? GetTab().m_hWnd : reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL));
    // Without this check a second pass would store TabProc as its own predecessor and recurse
    // endlessly.
    if (tabs && !::GetPropW(tabs, kPreviousTabProcProperty)) {
        const LONG_PTR previous = ::GetWindowLongPtrW(tabs, GWLP_WNDPROC);
        ::SetPropW(tabs, kPreviousTabProcProperty, reinterpret_cast<HANDLE>(previous));
        ::SetWindowLongPtrW(tabs, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TabProc));
    }
    if (tabs)
        ::EnumChildWindows(tabs, HideButton, 0);
    return result;
}

BOOL CWhitePropertySheet::OnEraseBkgnd(CDC* dc)
{
    CMFCPropertySheet::OnEraseBkgnd(dc);
    FillClientWhite(*this, dc);
    return TRUE;
}

CRect CWhitePropertySheet::PageRect()
{
    CRect area;
    GetClientRect(&area);
    GetTab().AdjustRect(FALSE, &area);
    return area;
}

void CWhitePropertySheet::OnSize(UINT type, int cx, int cy)
{
    CMFCPropertySheet::OnSize(type, cx, cy);
    if (type == SIZE_MINIMIZED || !GetTab().m_hWnd)
        return;
    GetTab().MoveWindow(0, 0, cx, cy);
    const CRect pages = PageRect();
    // Pages without a window yet are skipped; OnActivatePage sizes them later.
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd)
            page->MoveWindow(&pages);
}

void CWhitePropertySheet::OnActivatePage(CPropertyPage* page)
{
    CMFCPropertySheet::OnActivatePage(page);
    // A page made after the last resize comes at the size the sheet had at its creation.
    if (page && page->m_hWnd && GetTab().m_hWnd) {
        const CRect pages = PageRect();
        page->MoveWindow(&pages);
    }
}
