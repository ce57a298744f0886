// CButtonVE2: the themed push button as a window of its own (class "CButtonVE2"): it paints on WM_PAINT
// and runs the press, keyboard and focus logic itself, sending its own WM_COMMAND notifications to the
// target window, else to the parent. A focused button shows the defaulted look and pulses.
//
// It can also be attached to an existing BUTTON control. The control is then made owner-drawn (so it
// never paints over this button) and never sees the messages of a press (mouse buttons, the space key)
// or of focus changes, which would make it send notifications of its own: every press gives exactly one
// notification, from this button.
#ifndef TARNWICK_CONTROLS_CBUTTONVE2_H
#define TARNWICK_CONTROLS_CBUTTONVE2_H

#include "controls/buttons/CButtonVE_Base.h"

class CButtonVE2 : public CButtonVE_Base {
public:
    CButtonVE2();

    // Mode 1 a left-button press, 2 a press begun by a double click, 3 a space-key press: the button
    // takes the focus and shows pressed.
    virtual void BeginPress(int mode);
    // Ends the press; with notify, the click goes to the target (else the parent) first.
    virtual void EndPress(BOOL notify);
    // WM_SETFONT: the font the text is drawn in (not owned, no redraw).
    virtual LRESULT SetButtonFont(WPARAM font, LPARAM redraw);

    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    // An attached owner-drawn BUTTON asks its parent to draw it; this button paints itself.
    void DrawItem(LPDRAWITEMSTRUCT) override {}

    int PressMode() const { return m_pressMode; }
    BOOL HasPressedLook() const { return m_pressedLook; }

protected:
    HFONT ContentFont() override { return m_font; }
    void OnPaintedDisabled() override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The timer found a keyboard press whose key is up again: the press ends without a click.
    virtual bool KeyboardPressReleased();
    void ResetPress();

    int m_pressMode = 0;
    BOOL m_focus = FALSE;
    BOOL m_pressedLook = FALSE;
    HFONT m_font;
};

#endif
