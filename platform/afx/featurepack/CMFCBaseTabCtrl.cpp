/*
 * Paints a tab control from scratch in layers: the area behind the tabs, the frame around the
 * pages, then the tabs. OnPaint asks the visual manager once for the colours and brushes and hands
 * them to DrawTab for each item. The setters only store a flag that the next paint reads and then
 * call Repaint, so they can also be used before the window exists.
 */
#include "platform/afx/featurepack/CMFCBaseTabCtrl.h"

#include "platform/afx/featurepack/CMFCVisualManager.h"

void CMFCBaseTabCtrl::SetDrawFrame(BOOL draw)
{
    m_bDrawFrame = draw;
    Repaint();
}

namespace {

// Light colours that keep black text readable, one per tab in turn.
constexpr COLORREF kAutoColors[] = {RGB(196, 220, 250), RGB(205, 236, 196), RGB(255, 228, 184), RGB(232, 214, 245),
                                    RGB(250, 210, 210)};

}  // namespace

void CMFCBaseTabCtrl::EnableAutoColor(BOOL enable)
{
    m_bAutoColor = enable;
    Repaint();
}

COLORREF CMFCBaseTabCtrl::AutoColorOf(int item)
{
    // The second modulo keeps a negative position inside the table: with five colours, item 7
    // gives 2, and item -1 gives (-1 + 5) % 5 = 4.
    constexpr int count = static_cast<int>(sizeof kAutoColors / sizeof kAutoColors[0]);
    return kAutoColors[(item % count + count) % count];
}

void CMFCBaseTabCtrl::Repaint()
{
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CMFCBaseTabCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CMFCVisualManager* manager = CMFCVisualManager::GetInstance();
    manager->OnEraseTabsArea(&dc, client, this);

    COLORREF dark = 0, black = 0, highlight = 0, face = 0, darkShadow = 0, light = 0;
    CBrush* faceBrush = nullptr;
    CBrush* blackBrush = nullptr;
    manager->GetTabFrameColors(this, dark, black, highlight, face, darkShadow, light, faceBrush, blackBrush);

    // The frame around the pages starts below the row of tabs.
    CRect frame = client;
    // With no tabs, or when the first rectangle cannot be read, the frame keeps the whole client
    // area.
    const int count = GetItemCount();
    CRect first;
    if (count > 0 && GetItemRect(0, &first))
        frame.top = first.bottom;
    if (!manager->OnEraseTabsFrame(&dc, frame, this) && faceBrush)
        dc.FillRect(&frame, faceBrush);
    if (m_bDrawFrame) {
        if (m_bFlatFrame)
            dc.Draw3dRect(&frame, dark, dark);
        else
            dc.Draw3dRect(&frame, highlight, darkShadow);
    }

    CFont* font = GetFont();
    CFont* previousFont = font && font->m_hObject ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    const int selected = GetCurSel();
    for (int item = 0; item < count; ++item) {
        if (item != selected)
            DrawTab(&dc, item, FALSE, dark, highlight, darkShadow, faceBrush);
    }
    // The selected tab last: it stands out of the row and over the frame's top line.
    if (selected >= 0 && selected < count)
        DrawTab(&dc, selected, TRUE, dark, highlight, darkShadow, faceBrush);
    if (previousFont)
        dc.SelectObject(previousFont);
}

void CMFCBaseTabCtrl::DrawTab(CDC* dc, int item, BOOL selected, COLORREF line, COLORREF highlight, COLORREF shadow,
                              CBrush* face)
{
    CRect rect;
    if (!GetItemRect(item, &rect))
        return;
    // Grows by 2 on the left, top and right and by 1 below: (10, 2)-(60, 20) becomes (8, 0)-(62,
    // 21), so the face covers row 20, where the frame's top line runs.
    if (selected)
        rect.InflateRect(2, 2, 2, 1);
    if (m_bAutoColor)
        dc->FillSolidRect(&rect, AutoColorOf(item));
    else if (face)
        dc->FillRect(&rect, face);
    const COLORREF left = m_bFlatFrame ? line : highlight;
    const COLORREF right = m_bFlatFrame ? line : shadow;
    // Only the left, top and right edges are drawn; the open bottom lets the selected tab run into
    // the page.
    dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), left);
    dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, left);
    dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), right);
    wchar_t text[128] = {};
    TCITEMW info{};
    info.mask = TCIF_TEXT;
    info.pszText = text;
    info.cchTextMax = 128;
    // The buffer holds 127 characters and the terminator. DT_NOPREFIX shows an ampersand as it is.
    if (GetItem(item, &info))
        dc->DrawText(text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
