// CLogWindow: a plain window that shows a long text read-only in a console look: light grey on dark
// blue in the shared 10-point "Courier New". Its one child is a read-only multi-line edit (id 100) that
// covers the client area; the text is always replaced whole. Whoever creates it chooses its class,
// title, style and place. User-interface thread.
#ifndef TARNWICK_CONTROLS_CLOGWINDOW_H
#define TARNWICK_CONTROLS_CLOGWINDOW_H

#include "platform/afx/afx.h"

class CLogWindow : public CWnd {
public:
    static constexpr UINT kEditId = 100;
    static constexpr COLORREF kTextColour = 0xC0C0C0;
    static constexpr COLORREF kBackgroundColour = 0x402000;

    CLogWindow() = default;
    ~CLogWindow() override;

    // Replaces the whole text and redraws; nothing before the window exists.
    void SetText(const wchar_t* text);

    int OnCreate(LPCREATESTRUCTW create) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    CWnd m_edit;
    COLORREF m_textColour = kTextColour;
    COLORREF m_bkColour = kBackgroundColour;
    CBrush m_bkBrush;
};

#endif
