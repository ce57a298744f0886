// CButtonVE: the themed push button as a subclassed BUTTON control. The control keeps its own press,
// keyboard and click handling (and sends BN_CLICKED itself); this object paints it owner-drawn
// (CButtonVE_Base), tracks the mouse, keeps a check state (a BS_PUSHLIKE button toggles) and also tells
// a target window of each click when one is set.
#ifndef TARNWICK_CONTROLS_CBUTTONVE_H
#define TARNWICK_CONTROLS_CBUTTONVE_H

#include "controls/buttons/CButtonVE_Base.h"

class CButtonVE : public CButtonVE_Base {
public:
    CButtonVE();

    void DrawItem(LPDRAWITEMSTRUCT info) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

protected:
    HFONT ContentFont() override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The press under way began with a double click.
    BOOL m_doubleClick = FALSE;
};

#endif
