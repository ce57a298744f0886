// A property sheet that can be resized: its pages are kept filling the tab control's display area, and
// each page lays out its own controls by anchors (CResizablePage). The sheet keeps the layer's state
// flags (initialised, save and restore of the placement, save of the active page); ResetState turns all
// of them off so that a sheet object whose window was destroyed starts its next window like the first.
#ifndef TARNWICK_PLATFORM_RESIZABLE_CRESIZABLESHEET_H
#define TARNWICK_PLATFORM_RESIZABLE_CRESIZABLESHEET_H

#include "platform/afx/afx.h"

class CResizableSheet : public CPropertySheet {
public:
    explicit CResizableSheet(const wchar_t* caption, CWnd* parent = nullptr, UINT selectPage = 0)
        : CPropertySheet(caption, parent, selectPage)
    {
    }

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Places every page window into the tab control's display area.
    void FitPagesToTab();
    void ResetState();

    bool IsInitDone() const { return m_initDone; }

protected:
    bool m_initDone = false;
    bool m_savePlacement = false;
    bool m_restorePlacement = false;
    bool m_saveActivePage = false;
};

#endif
