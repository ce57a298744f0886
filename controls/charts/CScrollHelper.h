// CScrollHelper: scrolls the contents of a window whose contents (the display) are larger than its
// client area, with the window's own scroll bars. The owner sets m_owner and the display size, forwards
// its scroll, wheel and size messages, and the helper keeps the page sizes and positions and moves the
// contents with ScrollWindow. Every operation does nothing while the owner is not set. User-interface
// thread.
#ifndef TARNWICK_CONTROLS_CSCROLLHELPER_H
#define TARNWICK_CONTROLS_CSCROLLHELPER_H

#include "platform/afx/afx.h"

class CScrollHelper {
public:
    // Sets the display size and, once the owner's window exists, recomputes the scroll bars.
    void SetDisplaySize(int width, int height);
    // One scroll-bar code along one axis (scrollBar: a scroll-bar control, or null for the window's
    // own bar); codes above SB_THUMBTRACK are ignored.
    void OnHScroll(CWnd* scrollBar, UINT code);
    void OnVScroll(CWnd* scrollBar, UINT code);
    // Vertical scrolling by the wheel; FALSE when the owner has no vertical scroll range.
    BOOL OnMouseWheel(short delta);
    // Recomputes both scroll bars after a size change of the owner or of the display.
    void OnSize();
    // The thumb's track position of the control, or of the owner's bar (SB_HORZ, SB_VERT).
    int GetTrackPos(CWnd* scrollBar, int bar) const;
    // The owner's client area as it would be without scroll bars.
    void GetClientRectWithBars(RECT* rect) const;

    CWnd* m_owner = nullptr;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    int m_hPos = 0;
    int m_vPos = 0;

private:
    // Scrolls along one axis: position, page and display of that axis, its bar, and the direction.
    void Scroll(CWnd* scrollBar, UINT code, int bar, int& position, int page, int display);
};

#endif
