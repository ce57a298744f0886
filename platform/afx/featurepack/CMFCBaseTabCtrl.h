// CMFCBaseTabCtrl: the feature pack's tab control, over a standard tab control that it subclasses (a
// property sheet's tabs). It paints the whole control itself through the visual manager's tab hooks:
// OnEraseTabsArea for the area behind the tabs, GetTabFrameColors for the tabs' faces and lines, and
// OnEraseTabsFrame for the area around the pages (the face brush when the manager leaves it). Its
// options: a flat frame (single lines instead of raised edges, for the tabs and the page frame) and
// whether the frame around the pages is drawn at all, and tabs in colours of their own (the OneNote look:
// each tab's face from a fixed set of light colours, by its position).
// CMFCTabCtrl is the class a feature-pack sheet gives out (CMFCPropertySheet::GetTab).
#ifndef TARNWICK_AFX_CMFCBASETABCTRL_H
#define TARNWICK_AFX_CMFCBASETABCTRL_H

#include <windows.h>

#include "platform/afx/controls/CTabCtrl.h"

class CMFCBaseTabCtrl : public CTabCtrl {
public:
    // The frame line around the pages (TRUE at first); the tabs keep their outlines either way.
    void SetDrawFrame(BOOL draw = TRUE);
    BOOL IsDrawFrame() const { return m_bDrawFrame; }
    BOOL IsFlatFrame() const { return m_bFlatFrame; }
    // Each tab's face in a colour of its own (FALSE at first: the visual manager's face).
    void EnableAutoColor(BOOL enable = TRUE);
    BOOL IsAutoColor() const { return m_bAutoColor; }
    // The face of the tab at this position while the tabs have colours of their own.
    static COLORREF AutoColorOf(int item);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

protected:
    // Repaints at once when the window exists.
    void Repaint();

    BOOL m_bFlatFrame = FALSE;
    BOOL m_bDrawFrame = TRUE;
    BOOL m_bAutoColor = FALSE;

private:
    void DrawTab(CDC* dc, int item, BOOL selected, COLORREF line, COLORREF highlight, COLORREF shadow,
                 CBrush* face);
};

class CMFCTabCtrl : public CMFCBaseTabCtrl {
public:
    // Single-line frames (TRUE) instead of raised edges; repaint: at once, when the window exists.
    void SetFlatFrame(BOOL flat = TRUE, BOOL repaint = TRUE)
    {
        m_bFlatFrame = flat;
        if (repaint)
            Repaint();
    }
};

#endif
