/*
 * Paints the label from its own state: the background or a copy of the parent first, then the
 * icon, then the text in whatever area the icon left. The colour setters invalidate only when a
 * window exists, so they also work before creation. Positions and DrawText flags come from the
 * label layout functions. The copy of the parent stays in a memory DC between transparent paints
 * until DropSnapshot releases it. Borders are painted by the non-client handler, and clicks are
 * posted on to the target windows.
 */
#include "controls/labels/CStaticST.h"

#include "controls/labels/LabelLayout.h"

namespace {

label::Box ToBox(const RECT& r)
{
    return label::Box{r.left, r.top, r.right, r.bottom};
}

CRect ToRect(const label::Box& b)
{
    return CRect(b.left, b.top, b.right, b.bottom);
}

constexpr int kTooltipWidth = 400;

}  // namespace

CStaticST::CStaticST() : m_textColour(::GetSysColor(COLOR_BTNTEXT)), m_backgroundColour(::GetSysColor(COLOR_BTNFACE))
{
}

CStaticST::~CStaticST()
{
    DropSnapshot();
    if (m_icon)
        ::DestroyIcon(m_icon);
    if (m_tooltip.m_hWnd)
        m_tooltip.DestroyWindow();
}

void CStaticST::DropSnapshot()
{
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back in
    // before the snapshot bitmap is deleted.
    if (m_previousBitmap && m_snapshotDC.m_hDC)
        ::SelectObject(m_snapshotDC.m_hDC, m_previousBitmap);
    m_previousBitmap = nullptr;
    m_snapshotBitmap.DeleteObject();
    // With the DC gone, DrawParentBackground finds no handle and takes a new snapshot at the next
    // transparent paint.
    m_snapshotDC.DeleteDC();
}

void CStaticST::SetTextColor(COLORREF colour)
{
    m_textColour = colour;
    if (m_hWnd)
        Invalidate();
}

void CStaticST::SetBkColor(COLORREF colour)
{
    m_backgroundColour = colour;
    if (m_hWnd)
        Invalidate();
}

void CStaticST::SetFont(CFont* font, BOOL redraw)
{
    // From here on DrawItemText asks the window for its font instead of making one from the
    // default GUI font.
    m_useWindowFont = TRUE;
    CStatic::SetFont(font, redraw);
}

void CStaticST::SetTransparent()
{
    m_transparent = TRUE;
    DropSnapshot();
    if (m_hWnd)
        Invalidate();
}

int CStaticST::SetIcon(HICON icon)
{
    if (m_icon)
        ::DestroyIcon(m_icon);
    m_icon = nullptr;
    m_iconWidth = 0;
    m_iconHeight = 0;
    // A null icon is a valid request: it clears the icon and counts as success.
    if (!icon) {
        if (m_hWnd)
            Invalidate();
        return 0;
    }
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) {
        ::DestroyIcon(icon);
        return 3;
    }
    m_icon = icon;
    // An icon's hotspot is its centre, so twice the hotspot gives the size: a 32 by 32 icon
    // reports 16 and 16.
    m_iconWidth = static_cast<BYTE>(info.xHotspot * 2);
    m_iconHeight = static_cast<BYTE>(info.yHotspot * 2);
    // GetIconInfo hands out new copies of both bitmaps, which the caller must delete. The colour
    // bitmap is null for a black and white icon.
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (m_hWnd)
        Invalidate();
    return 0;
}

BOOL CStaticST::PreTranslateMessage(MSG* msg)
{
    // The tooltip is made at the first message that arrives once the label has a window. It starts
    // deactivated, so it shows nothing until it is activated through m_tooltip.
    if (!m_tooltip.m_hWnd && m_hWnd) {
        m_tooltip.Create(this);
        m_tooltip.Activate(FALSE);
        // Setting a maximum width also lets the tooltip break its text into several lines.
        m_tooltip.SetMaxTipWidth(kTooltipWidth);
    }
    if (m_tooltip.m_hWnd)
        m_tooltip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

LRESULT CStaticST::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SETTEXT && m_hWnd != nullptr) {
        // The static control would paint a new text at once itself, over the old one and without this
        // label's background (its colour message gets the hollow brush): the text is only stored, as any
        // window's, and the label paints it.
        const LRESULT result = ::DefWindowProcW(m_hWnd, WM_SETTEXT, wParam, lParam);
        Invalidate();
        return result;
    }
    return CStatic::WindowProc(msg, wParam, lParam);
}

void CStaticST::OnPaint()
{
    CPaintDC dc(this);
    DrawControl(&dc);
}

void CStaticST::DrawControl(CDC* dc)
{
    DWORD style = GetStyle();
    CRect rect;
    GetClientRect(&rect);
    // OnEraseBkgnd erases nothing, so this step is what removes the previous text and icon.
    if (m_transparent)
        DrawParentBackground(dc);
    else
        DrawBackground(dc, &rect);
    // The borders lie outside the client area, where only the non-client painting reaches (OnNcPaint).
    CString text;
    GetWindowText(text);
    // DrawIcon moves the left edge of rect past the icon when there is text, so it must run before
    // the text is placed.
    if (m_icon)
        DrawIcon(dc, &rect, !text.IsEmpty());
    // The margin is taken off after the icon is drawn and so affects the text alone.
    rect.DeflateRect(m_textMargin, m_textMargin);
    DrawItemText(dc, &rect, text, style);
}

void CStaticST::DrawBackground(CDC* dc, CRect* rect)
{
    dc->FillSolidRect(rect, m_backgroundColour);
}

void CStaticST::DrawParentBackground(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    if (!m_snapshotDC.m_hDC) {
        HWND parent = ::GetParent(m_hWnd);
        HDC parentDc = ::GetDC(parent);
        CRect window;
        // The label's screen rectangle becomes parent client coordinates, the ones in which the
        // parent's DC is read.
        GetWindowRect(&window);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
        m_snapshotDC.CreateCompatibleDC(parentDc);
        m_snapshotBitmap.CreateCompatibleBitmap(parentDc, client.Width(), client.Height());
        // If either object could not be made nothing is selected, and m_previousBitmap stays null
        // so that DropSnapshot has nothing to put back.
        if (m_snapshotDC.m_hDC && m_snapshotBitmap.m_hObject) {
            m_previousBitmap = ::SelectObject(m_snapshotDC.m_hDC, m_snapshotBitmap.m_hObject);
            ::BitBlt(m_snapshotDC.m_hDC, 0, 0, client.Width(), client.Height(), parentDc, window.left, window.top,
                     SRCCOPY);
        }
        ::ReleaseDC(parent, parentDc);
    }
    if (m_snapshotDC.m_hDC)
        dc->BitBlt(0, 0, client.Width(), client.Height(), &m_snapshotDC, 0, 0, SRCCOPY);
}

void CStaticST::OnNcPaint()
{
    CStatic::OnNcPaint();
    if (!(GetStyle() & SS_SUNKEN) && !(GetExStyle() & WS_EX_CLIENTEDGE))
        return;
    // The borders lie in the non-client area: a client DC would clip them away.
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    // A window DC has its origin at the window's top-left corner, not the client's. With the
    // window at x 100 and the client area at screen x 102, the client rectangle starts at 2.
    client.OffsetRect(-window.left, -window.top);
    CWindowDC dc(this);
    if (dc.m_hDC)
        DrawBorder(&dc, &client);
}

void CStaticST::DrawBorder(CDC* dc, CRect* rect)
{
    DWORD style = GetStyle();
    DWORD exStyle = GetExStyle();
    // The rectangle first grows one pixel for each style present, then shrinks after each frame,
    // so the frames nest without touching the client area. With both styles, (2,2,52,22) grows to
    // (0,0,54,24) for the sunken frame, and the black one follows at (1,1,53,23).
    CRect border = *rect;
    if (style & SS_SUNKEN)
        border.InflateRect(1, 1);
    if (exStyle & WS_EX_CLIENTEDGE)
        border.InflateRect(1, 1);
    if (style & SS_SUNKEN) {
        // The shadow colour goes on the top and left edges and the highlight on the bottom and
        // right, which makes the label look sunken.
        dc->Draw3dRect(&border, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        border.DeflateRect(1, 1);
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        dc->Draw3dRect(&border, 0, 0);
        border.DeflateRect(1, 1);
    }
}

void CStaticST::DrawIcon(CDC* dc, CRect* rect, BOOL hasText)
{
    label::Box area = ToBox(*rect);
    label::Box column = label::TakeIconColumn(area, m_iconWidth, hasText != FALSE);
    int x = 0, y = 0;
    label::CenterIcon(column, m_iconWidth, m_iconHeight, &x, &y);
    dc->DrawState(CPoint(x, y), CSize(m_iconWidth, m_iconHeight), m_icon, DSS_NORMAL);
    *rect = ToRect(area);
}

void CStaticST::DrawItemText(CDC* dc, CRect* rect, const CString& text, DWORD style)
{
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_textColour);
    HFONT ownFont = nullptr;
    HFONT font = nullptr;
    if (m_useWindowFont) {
        // This font belongs to whoever set it, so it is not deleted below. A null answer leaves
        // the DC's current font in use.
        font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    } else {
        LOGFONTW logFont{};
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
        ownFont = ::CreateFontIndirectW(&logFont);
        font = ownFont;
    }
    HGDIOBJ previous = font ? ::SelectObject(dc->m_hDC, font) : nullptr;

    UINT format = label::TextFormat(style);
    CRect measured = *rect;
    // DT_CALCRECT draws nothing and only fits the box to the text; PlaceText then moves that box
    // according to the style.
    dc->DrawText(text, -1, &measured, format | DT_CALCRECT);
    CRect placed = ToRect(label::PlaceText(ToBox(*rect), ToBox(measured), style));
    // The measured box only places the text: the ink of a last glyph may end a pixel past it (a "3" in the
    // dialog font), and the label's own client area is the clip.
    dc->DrawText(text, -1, &placed, format | DT_NOCLIP);

    // The font has to leave the DC before it can be deleted.
    if (previous)
        ::SelectObject(dc->m_hDC, previous);
    if (ownFont)
        ::DeleteObject(ownFont);
}

void CStaticST::OnLButtonUp(UINT flags, CPoint point)
{
    CStatic::OnLButtonUp(flags, point);
    // The message is posted, not sent, so the target handles it after this handler has returned.
    // Both parameters are 0, so only the message number can tell the target which label was
    // clicked.
    if (m_clickTarget)
        ::PostMessageW(m_clickTarget, m_clickMessage, 0, 0);
}

void CStaticST::OnLButtonDblClk(UINT flags, CPoint point)
{
    CStatic::OnLButtonDblClk(flags, point);
    if (m_doubleClickTarget)
        ::PostMessageW(m_doubleClickTarget, m_doubleClickMessage, 0, 0);
}

HBRUSH CStaticST::CtlColor(CDC*, UINT)
{
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}
