// The white backgrounds of the configuration window's pages, embedded sheets and first-run dialogs: the
// client area filled white, and the brush their buttons ask for. Check boxes, radio buttons and group
// boxes paint their background with the brush their parent gives on WM_CTLCOLORBTN/STATIC; on a white
// window it must be white too, or each button stands in a grey box.
#ifndef TARNWICK_CONTROLS_WHITEBACKGROUND_H
#define TARNWICK_CONTROLS_WHITEBACKGROUND_H

#include "platform/afx/afx.h"

constexpr COLORREF kWhiteBackground = 0xFFFFFF;

// True for a window of the class "Button" (push buttons, check boxes, radio buttons, group boxes).
bool IsButtonWindow(HWND window);

// The stock white brush, for a child that stands on a white background.
HBRUSH WhiteBrush();

// The white brush for a button child (see IsButtonWindow), else null: the caller's own choice applies.
HBRUSH WhiteBrushForButton(CWnd* child);

// The white brush for a button child, or for any child that asks with WM_CTLCOLORSTATIC (labels; their text
// background is made white too), else null: the caller's own choice applies.
HBRUSH WhiteBrushForButtonOrLabel(CDC* dc, CWnd* child, UINT ctlColor);

// Fills the window's whole client area white; returns that area for drawing on top.
CRect FillClientWhite(CWnd& window, CDC* dc);

#endif
