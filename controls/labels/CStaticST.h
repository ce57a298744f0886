// CStaticST: the owner-painted label of the program's dialogs and pages. Its owner sets its text
// colour, background colour and font; it can be transparent over what its parent painted under it
// (a snapshot taken at the first paint and kept until SetTransparent is called again), can show an
// icon left of its text or alone, and draws the SS_SUNKEN and WS_EX_CLIENTEDGE borders itself.
#ifndef TARNWICK_CONTROLS_CSTATICST_H
#define TARNWICK_CONTROLS_CSTATICST_H

#include "platform/afx/afx.h"

class CStaticST : public CStatic {
public:
    CStaticST();
    ~CStaticST() override;

    void SetTextColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    // Draws the text in this font from now on (the font must outlive the label).
    void SetFont(CFont* font, BOOL redraw = TRUE);
    // Transparent from now on; the next paint takes a new snapshot of the parent.
    void SetTransparent();
    // The label owns the icon from now on (pass one that is not shared) and destroys the previous one.
    // Returns 0, or 3 when the icon's information cannot be read (the icon is then destroyed and the
    // label shows none).
    int SetIcon(HICON icon);

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void DrawBackground(CDC* dc, CRect* rect);
    // The SS_SUNKEN and WS_EX_CLIENTEDGE borders just outside rect (the client rectangle in dc's
    // coordinates); rect comes back unchanged.
    virtual void DrawBorder(CDC* dc, CRect* rect);

    void OnPaint() override;
    // The system's frame, then the label's own borders over it: they lie just outside the client area.
    void OnNcPaint() override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }

    void DrawControl(CDC* dc);
    void DrawParentBackground(CDC* dc);
    void DrawIcon(CDC* dc, CRect* rect, BOOL hasText);
    void DrawItemText(CDC* dc, CRect* rect, const CString& text, DWORD style);

    BOOL m_useWindowFont = FALSE;
    BOOL m_transparent = FALSE;
    COLORREF m_textColour;
    COLORREF m_backgroundColour;
    HICON m_icon = nullptr;
    BYTE m_iconHeight = 0;
    BYTE m_iconWidth = 0;
    int m_textMargin = 0;
    CToolTipCtrl m_tooltip;
    CDC m_snapshotDC;
    CBitmap m_snapshotBitmap;
    // The bitmap the snapshot DC held before the snapshot (a handle: wrappers of it would be temporary).
    HGDIOBJ m_previousBitmap = nullptr;
    HWND m_clickTarget = nullptr;
    UINT m_clickMessage = 0;
    HWND m_doubleClickTarget = nullptr;
    UINT m_doubleClickMessage = 0;

private:
    void DropSnapshot();
};

#endif
