// CProgressCtrl: the common controls' progress bar.
#ifndef TARNWICK_AFX_CPROGRESSCTRL_H
#define TARNWICK_AFX_CPROGRESSCTRL_H

#include <windows.h>
#include <commctrl.h>

#include "platform/afx/core/CWnd.h"

// Range, position and step are kept by the control; the setters that return a value hand back the
// previous one, so a caller can restore it.
class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::CreateEx(0, PROGRESS_CLASSW, nullptr, style | WS_CHILD, rect, parent, id);
    }
    // The 32-bit message is used because the older range message holds only 16 bits per bound.
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    // Moves by the step last set with SetStep; past the upper bound the position starts again from
    // the lower one.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
    // The bar colours have no effect while the control is drawn with visual styles.
    COLORREF SetBarColor(COLORREF colour) { return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, colour)); }
    COLORREF SetBkColor(COLORREF colour) { return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, colour)); }
    // Needs the PBS_MARQUEE style on the window.
    BOOL SetMarquee(BOOL on, UINT intervalMs) { return static_cast<BOOL>(SendMessage(PBM_SETMARQUEE, on, intervalMs)); }
};

#endif
