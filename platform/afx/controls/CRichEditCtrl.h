// CRichEditCtrl: the rich edit control. Create makes a window of the rich edit 2.0 class
// ("RichEdit20W") unless PreCreateWindow names another (the program's rich edit uses version 5.0).
#ifndef TARNWICK_AFX_CRICHEDITCTRL_H
#define TARNWICK_AFX_CRICHEDITCTRL_H

#include <windows.h>
#include <richedit.h>

#include "platform/afx/core/CWnd.h"

// Wraps the rich edit window's messages. The library that registers the window class must be
// loaded before Create, otherwise no window can be made.
class CRichEditCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::CreateEx(0, L"RichEdit20W", nullptr, style | WS_CHILD, rect, parent, id);
    }
    // The control calls the stream's callback repeatedly during this call, so the stream and what
    // its cookie points to must live until it returns. Read errors are left in the stream's
    // dwError.
    long StreamIn(int format, EDITSTREAM& stream)
    {
        return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream)));
    }
    // When systemColour is nonzero the colour argument is ignored.
    COLORREF SetBackgroundColor(BOOL systemColour, COLORREF colour)
    {
        return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, static_cast<WPARAM>(systemColour), colour));
    }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    // Notifications such as EN_CHANGE reach the parent only after their bit is set here.
    DWORD SetEventMask(DWORD mask) { return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, mask)); }
    void SetSel(long start, long end)
    {
        // The range structure carries full 32-bit positions; 0 and -1 select everything.
        CHARRANGE range{start, end};
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }
    void HideSelection(BOOL hide, BOOL permanent) { SendMessage(EM_HIDESELECTION, hide, permanent); }
    long GetTextLength() const { return static_cast<long>(SendMessage(WM_GETTEXTLENGTH)); }
};

#endif
