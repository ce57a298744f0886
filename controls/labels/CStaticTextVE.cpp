/*
 * Draws a static's text in a scaled copy of the system message font and can enlarge the window
 * until the wrapped text fits. Painting and fitting both create the font at factor 1.0 when none
 * has been set, and both measure with word wrapping at the current client width.
 */
#include "controls/labels/CStaticTextVE.h"

namespace {

// The size of NONCLIENTMETRICSW without the padded border width of Windows Vista, so that every
// targeted Windows accepts it.
constexpr UINT kNonClientMetricsSize = 500;

}  // namespace

CStaticTextVE::CStaticTextVE()
    : m_textColour(::GetSysColor(COLOR_BTNTEXT)), m_backgroundColour(::GetSysColor(COLOR_BTNFACE))
{
}

CStaticTextVE::~CStaticTextVE()
{
    delete m_pFont;
}

void CStaticTextVE::SetFontScale(double factor)
{
    delete m_pFont;
    m_pFont = nullptr;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = kNonClientMetricsSize;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    // The factor applies to the system's height, not to the current font's, so repeated calls do
    // not add up. A height of -15 with factor 1.25 gives -18.
    font.lfHeight = static_cast<LONG>(font.lfHeight * factor);
    m_pFont = new CFont();
    m_pFont->CreateFontIndirect(&font);
    if (m_hWnd)
        Invalidate();
}

int CStaticTextVE::FitHeightToText(CDC* dc, CRect* before)
{
    if (!m_pFont)
        SetFontScale(1.0);
    CFont* previous = dc->SelectObject(m_pFont);
    CRect client;
    GetClientRect(&client);
    CRect measured = client;
    measured.bottom = 9999;
    CString text;
    GetWindowText(text);
    dc->DrawText(text, -1, &measured, DT_CALCRECT | DT_WORDBREAK);
    if (previous)
        dc->SelectObject(previous);
    if (measured.bottom <= client.bottom)
        return 0;
    // The frame keeps its size, so growing the window by the client's shortfall is exact: with a
    // client height of 20 and text of 45, a window of 24 becomes 49.
    int growth = measured.bottom - client.bottom;
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + growth, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
    if (before)
        *before = window;
    return growth;
}

void CStaticTextVE::OnPaint()
{
    if (!m_pFont)
        SetFontScale(1.0);
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    // The parent's answer sets up the DC (transparent mode over the content band); its brush is not
    // used: the background is left as the parent painted it.
    ::SendMessageW(::GetParent(m_hWnd), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                   reinterpret_cast<LPARAM>(m_hWnd));
    CFont* previous = dc.SelectObject(m_pFont);
    TEXTMETRICW metrics{};
    dc.GetTextMetrics(&metrics);
    // Half of the font's blank leading is taken off the top, so that the visible letters sit
    // nearer the middle. A total leading of 3 moves the top up by 1 pixel.
    rect.top -= (metrics.tmInternalLeading + metrics.tmExternalLeading) / 2;
    // The label's own colours are set after the parent has answered, so they override the
    // parent's.
    if (m_customTextColour)
        dc.SetTextColor(m_textColour);
    if (m_customBackground)
        dc.SetBkColor(m_backgroundColour);
    CString text;
    GetWindowText(text);
    CRect measured = rect;
    dc.DrawText(text, -1, &measured, DT_CALCRECT | DT_WORDBREAK);
    // A text 16 high in a rectangle of 40 moves down by 12; a taller text keeps its top.
    if (measured.Height() < rect.Height())
        rect.top += (rect.Height() - measured.Height()) / 2;
    dc.DrawText(text, -1, &rect, DT_WORDBREAK);
    if (previous)
        dc.SelectObject(previous);
}

void CStaticTextVE::OnSysColorChange()
{
    CStatic::OnSysColorChange();
    if (!m_customBackground)
        m_backgroundColour = ::GetSysColor(COLOR_BTNFACE);
}
