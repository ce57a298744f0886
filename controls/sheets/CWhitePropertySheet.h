// CWhitePropertySheet: a feature-pack sheet embedded in a page, on white: flat tabs drawn by the visual
// manager, no frame around the pages, no buttons, and a tab control that erases nothing behind itself.
// It fills whatever size its owner gives it: the tabs span the sheet and every page their display area.
//
// The tab control's window procedure is replaced; the previous one is kept in a window property of the
// tab control, never in its window user data, which the main window overwrites with its glass tag in
// every descendant (a procedure kept there would be lost at the next theme change).
#ifndef TARNWICK_CONTROLS_CWHITEPROPERTYSHEET_H
#define TARNWICK_CONTROLS_CWHITEPROPERTYSHEET_H

#include "platform/afx/afx.h"

class CWhitePropertySheet : public CMFCPropertySheet {
public:
    CWhitePropertySheet() = default;
    explicit CWhitePropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0)
        : CMFCPropertySheet(captionId, parent, selectPage) {}

    // The window property that holds the tab control's previous window procedure.
    static constexpr const wchar_t* kPreviousTabProcProperty = L"TarnwickWhiteTabsPreviousProc";

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnActivatePage(CPropertyPage* page) override;

private:
    // Where the pages go: the tabs' display area, in the sheet's client coordinates.
    CRect PageRect();
    static LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

#endif
