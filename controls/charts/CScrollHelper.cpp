/*
 * Turns scroll codes, wheel turns and size changes into one position per axis and moves the
 * window's contents to match. OnHScroll and OnVScroll hand their axis's fields to Scroll, which
 * updates the position in place; OnMouseWheel feeds scroll codes into the same path. OnSize works
 * out the page sizes and positions, so it has to run before scrolling, which relies on the stored
 * page.
 */
#include "controls/charts/CScrollHelper.h"

#include "controls/charts/ScrollMath.h"

void CScrollHelper::SetDisplaySize(int width, int height)
{
    m_displayWidth = width;
    m_displayHeight = height;
    if (m_owner && m_owner->m_hWnd)
        OnSize();
}

void CScrollHelper::OnHScroll(CWnd* scrollBar, UINT code)
{
    Scroll(scrollBar, code, SB_HORZ, m_hPos, m_pageWidth, m_displayWidth);
}

void CScrollHelper::OnVScroll(CWnd* scrollBar, UINT code)
{
    Scroll(scrollBar, code, SB_VERT, m_vPos, m_pageHeight, m_displayHeight);
}

void CScrollHelper::Scroll(CWnd* scrollBar, UINT code, int bar, int& position, int page, int display)
{
    // The codes above SB_THUMBTRACK, such as SB_ENDSCROLL, carry no movement for this helper.
    if (!m_owner || code > SB_THUMBTRACK)
        return;
    const int code32 = static_cast<int>(code);
    const bool thumb = code32 == scroll::kThumbPosition || code32 == scroll::kThumbTrack;
    // The thumb position is read from the bar itself, because the scroll message carries only 16
    // bits of it.
    const int track = thumb ? GetTrackPos(scrollBar, bar) : 0;
    int delta = scroll::CodeDelta(code32, page, track, position);
    if (delta == 0)
        return;
    delta = scroll::ClampDelta(position, delta, display, page);
    if (delta == 0)
        return;
    // position refers to m_hPos or m_vPos, so this updates the helper's own state. The contents
    // shift the opposite way: a delta of 30 to the right moves them 30 pixels left.
    position += delta;
    m_owner->SetScrollPos(bar, position, TRUE);
    if (bar == SB_HORZ)
        m_owner->ScrollWindow(-delta, 0);
    else
        m_owner->ScrollWindow(0, -delta);
}

BOOL CScrollHelper::OnMouseWheel(short delta)
{
    if (!m_owner)
        return FALSE;
    int minPos = 0, maxPos = 0;
    m_owner->GetScrollRange(SB_VERT, &minPos, &maxPos);
    if (minPos == maxPos)
        return FALSE;
    // Three lines per notch remain in force if the system setting cannot be read.
    UINT lines = 3;
    ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int setting = static_cast<int>(lines);  // WHEEL_PAGESCROLL reads -1
    if (setting == -1) {
        OnVScroll(nullptr, delta <= 0 ? SB_PAGEDOWN : SB_PAGEUP);
        return TRUE;
    }
    const int steps = scroll::WheelSteps(delta, setting);
    for (int i = 0; i < steps; ++i)
        OnVScroll(nullptr, delta <= 0 ? SB_LINEDOWN : SB_LINEUP);
    return TRUE;
}

void CScrollHelper::OnSize()
{
    if (!m_owner)
        return;
    CRect view;
    // Measuring as if no bars were shown keeps the result independent of which bars are visible at
    // the moment.
    GetClientRectWithBars(&view);
    const scroll::Axis h = scroll::ResizeAxis(view.Width(), m_displayWidth, m_pageWidth, m_hPos,
                                              m_owner->GetScrollPos(SB_HORZ));
    const scroll::Axis v = scroll::ResizeAxis(view.Height(), m_displayHeight, m_pageHeight, m_vPos,
                                              m_owner->GetScrollPos(SB_VERT));
    // The results are stored before the bars are set, because SetScrollInfo can show or hide a bar
    // and so resize the client area, which may bring a new size message.
    m_pageWidth = h.page;
    m_hPos = h.position;
    m_pageHeight = v.page;
    m_vPos = v.position;
    const struct {
        int bar;
        const scroll::Axis& axis;
    } axes[] = {{SB_HORZ, h}, {SB_VERT, v}};
    for (const auto& a : axes) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        info.nMin = 0;
        info.nMax = a.axis.maximum;
        info.nPage = static_cast<UINT>(a.axis.page);
        info.nPos = a.axis.position;
        m_owner->SetScrollInfo(a.bar, &info, TRUE);
    }
    if (h.amount != 0 || v.amount != 0)
        m_owner->ScrollWindow(h.amount, v.amount);
}

int CScrollHelper::GetTrackPos(CWnd* scrollBar, int bar) const
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    if (scrollBar)
        ::GetScrollInfo(scrollBar->m_hWnd, SB_CTL, &info);
    else if (m_owner)
        ::GetScrollInfo(m_owner->m_hWnd, bar, &info);
    // Stays 0 when there is neither a control nor an owner, as info starts zeroed.
    return info.nTrackPos;
}

void CScrollHelper::GetClientRectWithBars(RECT* rect) const
{
    *rect = RECT{};
    if (!m_owner)
        return;
    CRect client;
    m_owner->GetClientRect(&client);
    CRect window;
    m_owner->GetWindowRect(&window);
    m_owner->ScreenToClient(&window);
    const int barWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    // In client coordinates the gap on the right holds the border and any vertical bar. With a 17
    // pixel bar, a client edge of 400 and a window edge of 417, the width becomes 417; a gap
    // narrower than a bar is left alone.
    if (window.right - client.right >= barWidth)
        client.right += barWidth;
    if (window.bottom - client.bottom >= barHeight)
        client.bottom += barHeight;
    *rect = client;
}
