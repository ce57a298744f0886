// CEdit: the standard edit control.
#ifndef TARNWICK_AFX_CEDIT_H
#define TARNWICK_AFX_CEDIT_H

#include <windows.h>

#include "platform/afx/core/CWnd.h"

// A thin layer of messages over the edit window, which holds the text, selection and limits
// itself.
class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::CreateEx(0, L"EDIT", nullptr, style | WS_CHILD, rect, parent, id);
    }
    // Setting the selection does not scroll by itself, hence the second message. 0 and -1 select
    // all the text.
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
        if (!noScroll)
            SendMessage(EM_SCROLLCARET);
    }
    void GetSel(int& start, int& end) const
    {
        // The positions are taken through pointers because the message's return value packs them
        // into 16 bits each, too few for text beyond 65535 characters.
        DWORD first = 0, last = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
        start = static_cast<int>(first);
        end = static_cast<int>(last);
    }
    // With an empty selection the text is inserted at the caret.
    void ReplaceSel(const wchar_t* text, BOOL canUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
    }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    // Limits what the user can type; text set by the program may be longer.
    void SetLimitText(UINT limit) { SendMessage(EM_SETLIMITTEXT, limit); }
    void LimitText(int limit = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(limit)); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    // The message takes the horizontal count first, so the arguments swap places here.
    void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }
    int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
};

#endif
