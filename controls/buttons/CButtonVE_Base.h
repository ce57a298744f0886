// CButtonVE_Base: the themed push-button painting that the BUTTON-based CButtonVE and the window-based
// CButtonVE2 share. With visual styles it paints the theme's "Button" class and, on Windows Vista and
// later, cross-fades every change of its look and makes the default button pulse; without them it paints
// a classic 3-D push button. It polls the mouse on a 50 ms timer (hot tracking, fades, pulse), keeps a
// check state of its own, and can send its click to a target window besides the parent.
//
// The derived classes decide where a press comes from (the control's own state, or the window's own
// press logic) and how a paint starts; the drawing steps are virtual, so that the image, command-link and
// menu buttons can replace them.
//
// An object whose window is created while it is attached (WM_CREATE reaches it) belongs to its window
// and deletes itself when the window is destroyed: such objects must be made with new. An object attached
// to an existing control belongs to its owner.
#ifndef TARNWICK_CONTROLS_CBUTTONVE_BASE_H
#define TARNWICK_CONTROLS_CBUTTONVE_BASE_H

#include <windows.h>
#include <uxtheme.h>

#include "controls/buttons/ButtonStates.h"
#include "controls/buttons/CButtonVE_Helper.h"
#include "platform/afx/afx.h"

class CButtonVE_Base : public CButton, public CButtonVE_Helper {
public:
    ~CButtonVE_Base() override;

    // What an owner may set right after attaching: the window that also receives clicks, a face colour
    // of its own, and the margins around the face's text.
    void SetTargetWindow(HWND target) { m_target = target; }
    void SetFaceColour(COLORREF colour);
    void SetTextMargins(int horizontal, int vertical);

    // The size of a text as drawn (mnemonics removed); several lines measure as their widest and the
    // height DrawText gives them.
    virtual CSize MeasureText(CDC* dc, const CString& text, RECT bounds, UINT dtFlags);
    // Draws a text into the text rectangle: theme colours (blue when hot), or classic colours, embossed
    // when disabled.
    virtual void DrawButtonText(CDC* dc, HTHEME theme, DWORD uiState, RECT client, RECT content, RECT text,
                                UINT dtFlags, BOOL enabled, const CString& string);
    // The face's content: the window text in the button's font.
    virtual void DrawContent(CDC* dc, HTHEME theme, DWORD uiState, RECT client, RECT content, RECT text,
                             UINT dtFlags, BOOL enabled);
    // The theme's push-button background in this state; content receives its content rectangle.
    virtual void DrawThemedBackground(HDC target, CDC* dc, HTHEME theme, int state, RECT* client, RECT* content);
    // The running cross-fade from the last look, or the default button's pulse (Windows Vista and later).
    virtual void DrawFade(HDC target, CDC* dc, HTHEME theme, int state, RECT* client, RECT* content);
    // The classic face and frame; content shrinks to what lies inside the frame.
    virtual void DrawClassicFrame(HDC target, CDC* dc, BOOL focused, UINT dfcsFlags, RECT client, RECT* content);
    virtual LRESULT UpdateUIState(WPARAM wParam, LPARAM lParam);

    // The cursor is over this button (and no other window holds the mouse).
    BOOL IsMouseOver();
    BOOL IsVistaOrLater();

    buttonve::ButtonKind Kind() const { return m_kind; }
    int ThemeState() const { return m_animation.themeState; }
    BOOL IsHot() const { return m_hot; }
    BOOL IsDefault() const { return m_default; }
    int CheckState() const { return m_checkState; }

protected:
    explicit CButtonVE_Base(buttonve::ButtonKind kind);

    // The font the face's text is drawn in.
    virtual HFONT ContentFont() = 0;
    // A paint found the button disabled.
    virtual void OnPaintedDisabled() {}

    // Paints the whole button into itemDc through a buffer of the client size.
    void PaintButton(HDC itemDc, bool pushed, bool focused);
    // The 50 ms tick: hot poll, fade step, pulse.
    void AnimationTimerTick();
    // The dialog code, without or with "wants Enter".
    LRESULT GetDialogCode(bool wantsEnter);
    void InvalidateNow();

    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override;
    // A BUTTON underneath is made owner-drawn, so that it never paints over this button.
    void PreSubclassWindow() override;

    const buttonve::ButtonKind m_kind;
    int m_isVista = -1;
    BOOL m_timerRunning = FALSE;
    BOOL m_ownedByWindow = FALSE;
    BOOL m_hot = FALSE;
    BOOL m_default = FALSE;
    int m_marginX = 0;
    int m_marginY = 0;
    HWND m_target = nullptr;
    buttonve::Animation m_animation;
    int m_checkState = 0;
    CBitmap* m_snapshot = nullptr;
    BOOL m_customFace = FALSE;
    COLORREF m_faceColour;
    HBRUSH m_parentBrush = nullptr;

private:
    void FreeSnapshot();
    void TakeSnapshot(HDC itemDc, HTHEME theme, int oldState, RECT client);
};

#endif
