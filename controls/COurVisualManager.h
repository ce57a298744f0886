// COurVisualManager: the program's visual manager. It draws the feature pack's tab areas and frames
// white, and gives the program's dialogs, pages and controls their shared drawing services: a
// two-colour gradient, the framed rounded panel, the panel margin, pens, a brush and text colours.
// The application object makes it the default manager; callers reach it through
// CMFCVisualManager::GetInstance(). User-interface thread only.
#ifndef TARNWICK_CONTROLS_COURVISUALMANAGER_H
#define TARNWICK_CONTROLS_COURVISUALMANAGER_H

#include "platform/afx/afx.h"

class COurVisualManager : public CMFCVisualManagerOffice2007 {
public:
    COurVisualManager();
    ~COurVisualManager() override;

    void OnEraseTabsArea(CDC* dc, CRect rect, const CMFCBaseTabCtrl* tabs) override;
    void GetTabFrameColors(const CMFCBaseTabCtrl* tabs, COLORREF& dark, COLORREF& black, COLORREF& highlight,
                           COLORREF& face, COLORREF& darkShadow, COLORREF& light, CBrush*& faceBrush,
                           CBrush*& blackBrush) override;
    BOOL OnEraseTabsFrame(CDC* dc, CRect rect, const CMFCBaseTabCtrl* tabs) override;

    // GradientFill of rect from the top-left (from) to the bottom-right (to); mode is
    // GRADIENT_FILL_RECT_H (0, left to right) or GRADIENT_FILL_RECT_V (1, top to bottom).
    virtual void GradientFillRect(CDC* dc, CRect rect, COLORREF from, COLORREF to, ULONG mode);
    // A rounded frame margin pixels outside rect, filled inside its line with a light yellow to white
    // gradient from left to right.
    virtual void DrawRoundedGradientFrame(CDC* dc, CRect rect, int margin);
    virtual int GetFrameMargin() { return 10; }
    virtual CPen* GetFramePen() { return m_framePen; }
    virtual CPen* GetGrayPen() { return m_grayPen; }
    virtual CPen* GetBluePen() { return m_bluePen; }
    virtual CBrush* GetPanelBrush() { return m_panelBrush; }
    virtual COLORREF GetTextColor() { return ::GetSysColor(COLOR_WINDOWTEXT); }
    virtual COLORREF GetDisabledTextColor() { return ::GetSysColor(COLOR_GRAYTEXT); }

private:
    CBrush m_whiteBrush;
    CPen* m_framePen;
    CPen* m_grayPen;
    CPen* m_bluePen;
    CBrush* m_panelBrush;
};

#endif
