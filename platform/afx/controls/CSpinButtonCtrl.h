// CSpinButtonCtrl: the common controls' up-down control.
#ifndef TARNWICK_AFX_CSPINBUTTONCTRL_H
#define TARNWICK_AFX_CSPINBUTTONCTRL_H

#include <windows.h>
#include <commctrl.h>

#include "platform/afx/core/CWnd.h"

// The control keeps the range, position and buddy window; these methods use its 32-bit messages,
// as the older ones are limited to 16-bit values.
class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::CreateEx(0, UPDOWN_CLASSW, nullptr, style | WS_CHILD, rect, parent, id);
    }
    // A lower bound above the upper one is allowed and reverses the direction of the arrows.
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    void GetRange32(int& lower, int& upper) const
    {
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    }
    int SetPos32(int position) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, position)); }
    // error, when given, is set nonzero if the position could not be read; the returned number
    // alone does not show this.
    int GetPos32(BOOL* error = nullptr) const
    {
        return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
    }
    CWnd* SetBuddy(CWnd* buddy)
    {
        // Returns the previous buddy. It may be a temporary wrapper, so callers should not keep
        // the pointer.
        return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
    }
    CWnd* GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
    // The base is 10 or 16, for decimal or hexadecimal text in the buddy.
    int SetBase(int base) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base))); }
    // accel points to count entries, ordered by rising seconds.
    BOOL SetAccel(int count, UDACCEL* accel)
    {
        return static_cast<BOOL>(SendMessage(UDM_SETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
    }
};

#endif
