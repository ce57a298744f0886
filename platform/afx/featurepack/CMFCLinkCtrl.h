// CMFCLinkCtrl: a push button drawn as a hyperlink (underlined text in the link colour, a hand cursor,
// another colour while the mouse is over it). Its click reaches the parent as BN_CLICKED like any
// button's; when a target was set with SetURL, the click also opens it (prefix + target, through the
// shell). Derived classes change the background fill (OnFillBackground, the face colour by default) and
// the focus rectangle (OnDrawFocusRect).
#ifndef TARNWICK_AFX_CMFCLINKCTRL_H
#define TARNWICK_AFX_CMFCLINKCTRL_H

#include <windows.h>

#include "platform/afx/gdi/CGdiObject.h"
#include "platform/afx/controls/CStatic.h"
#include "platform/afx/core/CString.h"

class CMFCLinkCtrl : public CButton {
public:
    static constexpr COLORREF kLinkColour = RGB(0, 102, 204);
    static constexpr COLORREF kHoverColour = RGB(0, 51, 153);

    CMFCLinkCtrl();
    ~CMFCLinkCtrl() override = default;

    BOOL Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CButton::Create(text, style | BS_OWNERDRAW, rect, parent, id);
    }
    // The face colour behind the text; redraw: at once, when the window exists.
    void SetFaceColor(COLORREF colour, BOOL redraw = TRUE);
    COLORREF GetFaceColor() const { return m_clrFace; }
    void SetURL(const wchar_t* url) { m_strURL = url; }
    void SetURLPrefix(const wchar_t* prefix) { m_strURLPrefix = prefix; }
    // Fits the window to its text.
    void SizeToContent();

    virtual void OnFillBackground(CDC* dc, const CRect& client);
    virtual void OnDrawFocusRect(CDC* dc, const CRect& client);

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT info) override;
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    COLORREF m_clrFace;
    CString m_strURL;
    CString m_strURLPrefix;
    BOOL m_bHover = FALSE;
};

#endif
