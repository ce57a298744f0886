/*
 * Keeps a page's controls in place relative to its edges as it is resized. OnInitDialog records
 * the client size, AddAnchor stores each control's rectangle for that size, and OnSize has
 * ArrangeLayout move the controls by the difference. Anchors must be added after OnInitDialog,
 * which sets the reference size and empties the list.
 */
#include "platform/resizable/CResizablePage.h"

BOOL CResizablePage::OnInitDialog()
{
    BOOL result = CPropertyPage::OnInitDialog();
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    m_recordedWidth = client.right;
    m_recordedHeight = client.bottom;
    m_anchors.clear();
    return result;
}

void CResizablePage::AddAnchor(HWND child, resizable::Anchor topLeft, resizable::Anchor bottomRight)
{
    if (!child || !m_hWnd)
        return;
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    // Rectangles are kept for the recorded size: a page already resized before the anchor was added
    // takes the difference back out.
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const resizable::Box now{r.left, r.top, r.right, r.bottom};
    // With 200 recorded and a width of 230 now, the change is -30, so a right edge at 220 anchored
    // at 100 percent is stored as 190.
    const resizable::Box recorded = resizable::PlaceAnchored(now, topLeft, bottomRight, m_recordedWidth - client.right,
                                                             m_recordedHeight - client.bottom);
    m_anchors.push_back({child, recorded, topLeft, bottomRight});
}

void CResizablePage::AddAnchor(UINT id, resizable::Anchor topLeft, resizable::Anchor bottomRight)
{
    AddAnchor(::GetDlgItem(m_hWnd, static_cast<int>(id)), topLeft, bottomRight);
}

void CResizablePage::ArrangeLayout(int cx, int cy)
{
    if (m_anchors.empty())
        return;
    const int dx = cx - m_recordedWidth;
    const int dy = cy - m_recordedHeight;
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(m_anchors.size()));
    for (const Anchored& a : m_anchors) {
        if (!::IsWindow(a.window))
            continue;
        // Starting from the recorded box, not the present one, keeps the percent rounding from
        // adding up over many resizes.
        const resizable::Box b = resizable::PlaceAnchored(a.recorded, a.topLeft, a.bottomRight, dx, dy);
        if (batch)
            batch = ::DeferWindowPos(batch, a.window, nullptr, b.left, b.top, b.right - b.left, b.bottom - b.top,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A failed step leaves batch null, and there is then nothing to end.
    if (batch)
        ::EndDeferWindowPos(batch);
}

void CResizablePage::OnSize(UINT type, int cx, int cy)
{
    CPropertyPage::OnSize(type, cx, cy);
    if (type != SIZE_MINIMIZED)
        ArrangeLayout(cx, cy);
}

void CResizablePage::OnDestroy()
{
    m_anchors.clear();
    CPropertyPage::OnDestroy();
}
