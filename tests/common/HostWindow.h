// The window tests' hosts to put controls on: a top-level pop-up window, or a modeless dialog (for what
// a control does only on a dialog: dialog keys, the dialog's colour messages). Each is shown when made,
// destroyed with the object and, when given a background colour, paints its client area in it (without
// clipping its children, so that a transparent control finds that colour under it).
#ifndef TARNWICK_TESTS_COMMON_HOSTWINDOW_H
#define TARNWICK_TESTS_COMMON_HOSTWINDOW_H

#include <windows.h>

#include "platform/afx/afx.h"
#include "tests/afx/DialogTemplate.h"

namespace hostwindow {

// Fills the window's client area with the colour; false (the framework's own erasing) for CLR_INVALID.
inline bool Paint(CWnd& window, CDC* dc, COLORREF background)
{
    if (background == CLR_INVALID)
        return false;
    CRect client;
    window.GetClientRect(&client);
    dc->FillSolidRect(&client, background);
    return true;
}

}  // namespace hostwindow

class HostWindow : public CWnd {
public:
    // At `place` on the screen; style WS_VISIBLE or 0 (a hidden host: its children never paint).
    explicit HostWindow(const CRect& place, DWORD style = WS_VISIBLE, COLORREF background = CLR_INVALID)
        : m_background(background)
    {
        CreateEx(0, nullptr, L"Test host", WS_POPUP | style, place, nullptr, 0);
    }
    ~HostWindow() override { DestroyWindow(); }
    // The colour from the next painting on.
    void SetBackground(COLORREF background) { m_background = background; }
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        return hostwindow::Paint(*this, dc, m_background) ? TRUE : CWnd::OnEraseBkgnd(dc);
    }

private:
    COLORREF m_background;
};

class HostDialog : public CDialog {
public:
    explicit HostDialog(const wchar_t* caption, COLORREF background = CLR_INVALID) : m_background(background)
    {
        Template shape(caption, 0);
        CreateIndirect(shape.Get());
    }
    ~HostDialog() override { DestroyWindow(); }
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        return hostwindow::Paint(*this, dc, m_background) ? TRUE : CDialog::OnEraseBkgnd(dc);
    }

private:
    COLORREF m_background;
};

#endif
