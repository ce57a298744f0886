/*
 * Shows a chart's hover text in a popup near the cursor. Create builds the window, brushes, fonts
 * and regions and keeps the caller's pointers to the switch and the text, so both must stay valid
 * while Show can be called. Show copies the text, places the window through PlaceFor and starts
 * the hide timer; OnPaint draws from that copy alone. Hide and OnTimer store the cursor position
 * in m_point, which Show compares, so a closed tooltip stays closed until the mouse moves.
 */
#include "controls/charts/CChartTip.h"

#include <vector>

namespace {

constexpr COLORREF kFrameColour = RGB(240, 210, 80);
constexpr COLORREF kFillColour = RGB(255, 255, 220);
constexpr COLORREF kSpareColour = RGB(155, 155, 155);
constexpr COLORREF kTitleColour = RGB(255, 100, 0);
constexpr COLORREF kSecondLineColour = RGB(10, 100, 10);
constexpr COLORREF kLaterLineColour = RGB(150, 150, 150);
constexpr int kLineHeight = 26;
constexpr int kCornerEllipse = 10;
constexpr UINT kLineFormat = DT_VCENTER | DT_SINGLELINE;

// The tooltips' one window class, registered by the first tooltip (tried once more when that fails).
const wchar_t* TipClass()
{
    static const wchar_t* name = nullptr;
    // After two failures name is still null, so a later call tries again; Create returns FALSE
    // when it gets null.
    for (int attempt = 0; !name && attempt < 2; ++attempt)
        name = AfxRegisterWndClass(CS_SAVEBITS);
    return name;
}

void MakeFont(CFont& font, LONG weight)
{
    LOGFONTW log{};
    // A negative height asks for characters 20 units high; a positive one would count the cell
    // with its internal leading.
    log.lfHeight = -20;
    log.lfWeight = weight;
    log.lfCharSet = 178;
    log.lfOutPrecision = OUT_STROKE_PRECIS;
    log.lfClipPrecision = CLIP_STROKE_PRECIS;
    log.lfQuality = DRAFT_QUALITY;
    log.lfPitchAndFamily = VARIABLE_PITCH;
    ::lstrcpynW(log.lfFaceName, L"Tahoma", LF_FACESIZE);
    font.CreateFontIndirect(&log);
}

}  // namespace

CChartTip::CChartTip()
{
    TipClass();
}

CChartTip::~CChartTip()
{
    if (m_hWnd) {
        // KillTimer needs the window handle, so the timer stops before the window is destroyed.
        StopTimer();
        if (IsWindowVisible())
            ShowWindow(SW_HIDE);
    }
    DestroyWindow();
}

BOOL CChartTip::Create(CWnd* chart, BOOL* tooltipsOn, CString* textSource, int mode)
{
    const wchar_t* cls = TipClass();
    if (!cls || !CreateEx(WS_EX_TOPMOST, cls, nullptr, WS_POPUP, CRect(0, 0, 0, 0), chart, 0))
        return FALSE;
    m_ownerWnd = chart ? chart->m_hWnd : nullptr;
    m_tooltipsOn = tooltipsOn;
    m_textSource = textSource;
    m_delay = 4000;
    // The rectangle starts at 0,0, so it serves as client coordinates for the regions, the drawing
    // and the hit test in OnMouseMove; screen placement takes only its width and height from it.
    m_rect.SetRect(0, 0, chart::kTooltipWidth, chart::TooltipHeight(mode));
    m_frameBrush.CreateSolidBrush(kFrameColour);
    m_fillBrush.CreateSolidBrush(kFillColour);
    m_spareBrush.CreateSolidBrush(kSpareColour);
    MakeFont(m_boldFont, FW_BOLD);
    MakeFont(m_normalFont, FW_NORMAL);
    m_windowRegion.CreateRoundRectRgn(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, kCornerEllipse,
                                      kCornerEllipse);
    // A second region of the same shape, kept for OnPaint, because the first handle must not be
    // used once the system has taken it over.
    m_paintRegion.CreateRoundRectRgn(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, kCornerEllipse,
                                     kCornerEllipse);
    // The window owns its region from now on.
    if (::SetWindowRgn(m_hWnd, static_cast<HRGN>(m_windowRegion.m_hObject), FALSE))
        m_windowRegion.Detach();
    return TRUE;
}

void CChartTip::StopTimer()
{
    if (m_timerRunning) {
        KillTimer(kHideTimer);
        m_timerRunning = FALSE;
    }
}

CPoint CChartTip::PlaceFor(POINT cursor) const
{
    const chart::Point place = chart::TooltipPosition({cursor.x, cursor.y}, m_rect.Height(),
                                                      ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    return CPoint(place.x, place.y);
}

void CChartTip::Show()
{
    if (!m_hWnd || !m_tooltipsOn || !*m_tooltipsOn || !m_textSource)
        return;
    // While the same text is on show, further calls neither move the popup nor restart its timer,
    // so it still closes on time.
    if (IsWindowVisible() && m_shownText == *m_textSource)
        return;
    m_shownText = *m_textSource;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // After a timeout or Hide, m_point is where the cursor stood at that moment, so a call without
    // mouse movement does not reopen the popup.
    if (cursor.x == m_point.x && cursor.y == m_point.y)
        return;
    m_point = cursor;
    StopTimer();
    const CPoint place = PlaceFor(cursor);
    SetWindowPos(&wndTopMost, place.x, place.y, m_rect.Width(), m_rect.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // Moving a visible window of unchanged size does not by itself redraw its contents, so the new
    // text needs an explicit invalidation; UpdateWindow then paints it at once.
    if (IsWindowVisible())
        Invalidate();
    UpdateWindow();
    SetTimer(kHideTimer, m_delay);
    m_timerRunning = TRUE;
}

void CChartTip::Hide()
{
    if (!m_hWnd)
        return;
    ::GetCursorPos(&m_point);
    StopTimer();
    ShowWindow(SW_HIDE);
}

int CChartTip::OnCreate(LPCREATESTRUCTW create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    m_timerRunning = FALSE;
    return 0;
}

void CChartTip::OnTimer(UINT_PTR id)
{
    if (id != kHideTimer) {
        CWnd::OnTimer(id);
        return;
    }
    // A window timer repeats until it is killed; stopping it here makes it fire once per Show.
    StopTimer();
    ::GetCursorPos(&m_point);
    ShowWindow(SW_HIDE);
}

void CChartTip::OnLButtonDown(UINT flags, CPoint point)
{
    CWnd::OnLButtonDown(flags, point);
    Hide();
}

void CChartTip::OnMouseMove(UINT flags, CPoint point)
{
    CWnd::OnMouseMove(flags, point);
    if (!m_rect.PtInRect(point))
        return;
    // The cursor came onto the tooltip: it moves out from under it.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    const CPoint place = PlaceFor(cursor);
    SetWindowPos(nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CChartTip::OnPaint()
{
    // Constructed before the visibility test, since it validates the update region; returning
    // without it would make WM_PAINT come again and again.
    CPaintDC paint(this);
    if (!IsWindowVisible())
        return;
    ::FillRgn(paint.m_hDC, static_cast<HRGN>(m_paintRegion.m_hObject), static_cast<HBRUSH>(m_fillBrush.m_hObject));
    ::FrameRgn(paint.m_hDC, static_cast<HRGN>(m_paintRegion.m_hObject), static_cast<HBRUSH>(m_frameBrush.m_hObject), 2,
               2);
    // The matching RestoreDC puts the original font back, so neither font member is still selected
    // when the paint DC is released.
    const int saved = paint.SaveDC();
    paint.SetBkMode(TRANSPARENT);
    const std::vector<std::wstring> lines = chart::TooltipLines(m_shownText.Str());
    for (size_t k = 0; k < lines.size(); ++k) {
        m_lineText = lines[k];
        CRect box;
        if (k == 0) {
            paint.SelectObject(&m_boldFont);
            paint.SetTextColor(kTitleColour);
            box.SetRect(m_rect.left + 6, m_rect.top + 2, m_rect.right - 6, m_rect.top + kLineHeight);
        } else {
            // Line k starts 26 * k pixels down. For k = 1 the box runs from 30 to 76, and vertical
            // centring puts the text's middle at 53, inside the 68 pixel popup of the two-line
            // modes.
            const int top = m_rect.top + kLineHeight * static_cast<int>(k);
            paint.SelectObject(&m_normalFont);
            paint.SetTextColor(k == 1 ? kSecondLineColour : kLaterLineColour);
            box.SetRect(m_rect.left + 6, top + 4, m_rect.right - 6, top + 50);
        }
        paint.DrawText(m_lineText, m_lineText.GetLength(), &box, kLineFormat);
    }
    paint.RestoreDC(saved);
}
