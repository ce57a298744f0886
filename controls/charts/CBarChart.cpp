/*
 * Renders a row of bars into an off-screen image and paints the window from that image. AddBar
 * records a bar and calls Relayout, which replaces the buffers and prepares one image per bar;
 * Redraw then composes background, grid, bars, title and frame in m_memDC. OnPaint and
 * PaintFromBuffer copy the result, rendering first when RedrawLater has left it behind. Relayout
 * leaves the new image without content, so a Redraw has to follow it. DrawBars also stores the
 * left offset that OnMouseMove uses to find the bar under the pointer.
 */
#include "controls/charts/CBarChart.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controls/SharedFonts.h"
#include "platform/sync/ScopedLock.h"

namespace {

// Shared by all charts and read at each query, so the integer must stay alive as long as a chart
// can draw.
const int32_t* g_temperatureUnit = nullptr;

constexpr COLORREF kTitleShadow = RGB(200, 200, 200);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kTitleBand = 20;
constexpr int kLabelPoints = 7;
constexpr UINT kLabelFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;

COLORREF ToColour(unsigned colour)
{
    return static_cast<COLORREF>(colour);
}

}  // namespace

// Frees the bars and whatever images remain; CBarChart's destructor has already emptied the image
// list through ReleaseBuffers, so no image is deleted twice.
CChartBars::~CChartBars()
{
    for (ChartBar* bar : m_bars)
        delete bar;
    for (CBitmap* image : m_barImages)
        delete image;
}

ChartBar* CChartBars::AddRecord(const wchar_t* label, COLORREF colour, double value)
{
    auto* bar = new ChartBar;
    bar->m_label = label;
    bar->m_colour = colour;
    bar->m_value = value;
    m_bars.push_back(bar);
    if (value > m_max)
        m_max = value;
    return bar;
}

double CChartBars::ValueAt(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_bars.size() ? m_bars[static_cast<size_t>(index)]->m_value
                                                                      : -1.0;
}

CString CChartBars::LabelAt(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_bars.size() ? m_bars[static_cast<size_t>(index)]->m_label
                                                                      : CString();
}

void CBarChart::SetTemperatureUnitSource(const int32_t* unit)
{
    g_temperatureUnit = unit;
}

bool CBarChart::ShowsFahrenheit()
{
    return g_temperatureUnit != nullptr && *g_temperatureUnit == 1;
}

CBarChart::CBarChart() : m_barsPart(this)
{
    ::InitializeCriticalSection(&m_lock);
    SetBkColor(RGB(240, 240, 240));
    BuildLabelFont();
}

CBarChart::~CBarChart()
{
    // The window goes while the lock and buffers still exist, because messages sent during its
    // destruction may use them.
    DestroyWindow();
    {
        ScopedLock guard(m_lock);
        ReleaseBuffers();
    }
    ::DeleteCriticalSection(&m_lock);
}

void CBarChart::BuildLabelFont()
{
    CWnd* main = AfxGetMainWnd();
    LOGFONTW font = MessageBoxLogFont(main ? main->m_hWnd : nullptr);
    HDC screen = ::GetDC(nullptr);
    const int pixelsPerInch = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    // A negative height asks for character height rather than cell height. Seven points at 96
    // pixels per inch give MulDiv(7, 96, 72) = 9, so lfHeight becomes -9.
    font.lfHeight = -::MulDiv(kLabelPoints, pixelsPerInch, 72);
    font.lfWidth = 0;
    font.lfEscapement = 0;
    font.lfOrientation = 0;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = FALSE;
    font.lfUnderline = FALSE;
    font.lfStrikeOut = FALSE;
    m_barsPart.m_labelLogFont = font;
    m_barsPart.m_labelFont.CreateFontIndirect(&font);
}

BOOL CBarChart::Create(const RECT& rect, CWnd* parent, UINT id, const wchar_t* title)
{
    if (m_hWnd)
        return FALSE;
    m_clientRect = rect;
    // Set before CreateEx, because WM_CREATE arrives inside that call and OnCreate already draws
    // the title.
    m_title = title ? title : L"";
    const BOOL created = CreateEx(0, nullptr, nullptr, WS_CHILD, rect, parent, id);
    if (created && m_tooltipsOn)
        m_tip.Create(this, &m_tooltipsOn, &m_tipText, m_barsPart.m_tooltipMode);
    return created;
}

void CBarChart::SetBkColor(COLORREF colour)
{
    m_bkColor = colour;
    m_frameBrush.DeleteObject();
    m_frameBrush.CreateSolidBrush(ToColour(chart::FrameColour(colour)));
    m_grid.m_pen.DeleteObject();
    m_grid.m_pen.CreatePen(PS_SOLID, 1, ToColour(chart::GridColour(colour)));
    if (m_hWnd && IsWindowVisible())
        Invalidate();
}

// Lays out everything again for each bar, since the buffers and images are rebuilt as a set. An
// owner adding several bars can pass redraw as FALSE until the last one; the changed bar count
// also makes RedrawIfChanged render later.
void CBarChart::AddBar(const wchar_t* label, COLORREF colour, BOOL redraw, double value)
{
    m_barsPart.AddRecord(label, colour, value);
    m_barsPart.m_totalWidth = (m_barsPart.m_barWidth + m_barsPart.m_gap) * static_cast<int>(m_barsPart.Count());
    Relayout();
    if (redraw) {
        Redraw();
        if (m_hWnd && IsWindowVisible())
            Invalidate();
    }
}

// Both callers, Relayout and the destructor, hold m_lock. The lists are cleared after their
// contents are deleted, which lets Relayout fill them again and leaves nothing in them for the
// destructor of CChartBars.
void CBarChart::ReleaseBuffers()
{
    if (m_memDC.m_hDC && m_prevBitmap)
        ::SelectObject(m_memDC.m_hDC, m_prevBitmap);
    m_prevBitmap = nullptr;
    // The DCs go before the images they hold.
    m_memDC.DeleteDC();
    m_barDC.DeleteDC();
    for (CDC* dc : m_barImageDCs)
        delete dc;
    m_barImageDCs.clear();
    m_image.DeleteObject();
    m_gradientImage.DeleteObject();
    for (CBitmap* image : m_barsPart.m_barImages)
        delete image;
    m_barsPart.m_barImages.clear();
}

// Fills the whole image with the edge colour, then paints over columns 1 to width - 2, which
// leaves a one-pixel border; at width 10 the border is columns 0 and 9. The image is as tall as
// the client area, and DrawBars copies just the rows a bar needs from the top, so a shorter bar
// keeps its top and side edges without a bottom one.
void CBarChart::RenderBarImage(CDC* dc, COLORREF colour, int height)
{
    const int width = m_barsPart.m_barWidth;
    dc->FillSolidRect(0, 0, width, height, ToColour(chart::BarEdgeColour(colour)));
    for (int x = 1; x <= width - 2; ++x)
        dc->FillSolidRect(x, 1, 1, height - 2, ToColour(chart::BarColumnColour(colour, x, width)));
}

void CBarChart::Relayout()
{
    if (!m_hWnd)
        return;
    ScopedLock guard(m_lock);
    GetClientRect(&m_clientRect);
    ReleaseBuffers();
    const int width = m_clientRect.Width();
    const int height = m_clientRect.Height();
    CClientDC windowDc(this);
    m_memDC.CreateCompatibleDC(&windowDc);
    m_barDC.CreateCompatibleDC(&windowDc);
    m_image.CreateCompatibleBitmap(windowDc.m_hDC, width, height);
    m_gradientImage.CreateCompatibleBitmap(windowDc.m_hDC, width, height);
    m_plotRect.SetRect(0, 0, width, height);
    m_prevBitmap = ::SelectObject(m_memDC.m_hDC, m_image.m_hObject);

    // The gradient is rendered at every layout and shown only while the gradient is on. Every image keeps
    // a DC of its own from here to the next layout: selecting a bitmap into a DC costs far more than
    // copying from it, and the chart is redrawn several times a second.
    ::SelectObject(m_barDC.m_hDC, m_gradientImage.m_hObject);
    TRIVERTEX vertices[2] = {};
    vertices[0].x = 0;
    vertices[0].y = 0;
    // Gradient vertices take 16-bit channels, so an 8-bit value moves to the high byte: 240
    // becomes 61440.
    vertices[0].Red = static_cast<COLOR16>(GetRValue(m_gradientTop) << 8);
    vertices[0].Green = static_cast<COLOR16>(GetGValue(m_gradientTop) << 8);
    vertices[0].Blue = static_cast<COLOR16>(GetBValue(m_gradientTop) << 8);
    vertices[1].x = width;
    vertices[1].y = height;
    vertices[1].Red = static_cast<COLOR16>(GetRValue(m_gradientBottom) << 8);
    vertices[1].Green = static_cast<COLOR16>(GetGValue(m_gradientBottom) << 8);
    vertices[1].Blue = static_cast<COLOR16>(GetBValue(m_gradientBottom) << 8);
    GRADIENT_RECT span{0, 1};
    ::GradientFill(m_barDC.m_hDC, vertices, 2, &span, 1, GRADIENT_FILL_RECT_V);

    for (size_t i = 0; i < m_barsPart.Count(); ++i) {
        auto* image = new CBitmap;
        image->CreateCompatibleBitmap(windowDc.m_hDC, m_barsPart.m_barWidth, height);
        auto* dc = new CDC;
        dc->CreateCompatibleDC(&windowDc);
        ::SelectObject(dc->m_hDC, image->m_hObject);
        RenderBarImage(dc, m_barsPart.At(i)->m_colour, height);
        m_barsPart.m_barImages.push_back(image);
        // The image and DC lists grow together and in bar order, so index i means the same bar in
        // both and in DrawBars.
        m_barImageDCs.push_back(dc);
    }
}

void CBarChart::DrawGrid(CDC* dc, const CRect& area)
{
    const int columns = static_cast<int>(m_grid.m_vLines);
    const int rows = static_cast<int>(m_grid.m_hLines);
    int dx = columns ? area.Width() / columns : m_grid.m_defaultSpacing;
    int dy = rows ? area.Height() / rows : m_grid.m_defaultSpacing;
    // Integer division gives 0 when there are more lines than pixels, such as 5 / 10, and a step
    // of 0 would keep the loops below from ending.
    dx = dx < 1 ? 1 : dx;
    dy = dy < 1 ? 1 : dy;
    CPen* previous = dc->SelectObject(&m_grid.m_pen);
    for (int x = area.left; x < area.right; x += dx) {
        dc->MoveTo(x, 0);
        dc->LineTo(x, area.Height());
    }
    // Starts at the bottom so that the baseline is drawn and the remainder falls at the top: with
    // a top of 0, a height of 100 and 3 rows, the lines lie at 100, 67, 34 and 1.
    for (int y = area.bottom; y >= area.top; y -= dy) {
        dc->MoveTo(0, y);
        dc->LineTo(area.Width(), y);
    }
    dc->SelectObject(previous);
}

void CBarChart::Redraw()
{
    {
        ScopedLock guard(m_lock);
        // Without an image nothing is rendered, and m_renderPending keeps its value, so the
        // request survives until there is one.
        if (!m_hWnd || !m_image.m_hObject)
            return;
        m_renderPending = false;
        m_renderedFahrenheit = ShowsFahrenheit();
        m_renderedValues.clear();
        for (size_t i = 0; i < m_barsPart.Count(); ++i)
            m_renderedValues.push_back(m_barsPart.At(i)->m_value);
        CDC* dc = &m_memDC;
        if (m_gradientOn) {
            dc->BitBlt(m_plotRect.left, m_plotRect.top, m_plotRect.Width(), m_plotRect.Height(), &m_barDC,
                       m_plotRect.left, m_plotRect.top, SRCCOPY);
        } else {
            dc->FillSolidRect(&m_plotRect, m_bkColor);
        }
        if (m_gridOn) {
            CRect area = m_plotRect;
            // Keeps the grid out of the title band and the names: in a chart 200 high it ends at
            // 177, or at 167 with names.
            area.bottom -= 23 + (m_barsPart.m_showNames ? 10 : 0);
            DrawGrid(dc, area);
        }
        m_barsPart.m_barsBkColor = m_gradientOn ? m_gradientBottom : m_bkColor;
        m_barsPart.m_plotHeight = m_plotRect.Height() - 2;
        DrawBars(dc);
        DrawTitle(dc);
        // The frame goes last, because the title band would paint over its lower edge.
        if (m_frameOn)
            ::FrameRect(dc->m_hDC, &m_plotRect, static_cast<HBRUSH>(m_frameBrush.m_hObject));
    }
    if (IsWindowVisible())
        Invalidate();
}

bool CBarChart::RedrawIfChanged()
{
    // Cheap tests come first. Comparing the counts before the loop also keeps the index within
    // m_renderedValues, as the loop does not start when they differ.
    bool changed = m_renderPending || m_renderedFahrenheit != ShowsFahrenheit() ||
                   m_renderedValues.size() != m_barsPart.Count();
    for (size_t i = 0; !changed && i < m_barsPart.Count(); ++i)
        changed = m_barsPart.At(i)->m_value != m_renderedValues[i];
    if (changed)
        Redraw();
    return changed;
}

void CBarChart::DrawBars(CDC* dc)
{
    CChartBars& bars = m_barsPart;
    chart::BarLayout layout;
    layout.plotWidth = m_plotRect.Width();
    layout.h2 = bars.m_plotHeight;
    layout.barWidth = bars.m_barWidth;
    layout.gap = bars.m_gap;
    layout.barCount = bars.Count();
    layout.showValues = bars.m_showValues != FALSE;
    layout.showNames = bars.m_showNames != FALSE;
    if (layout.showNames)
        dc->FillSolidRect(m_plotRect.left, m_plotRect.bottom - 31, m_plotRect.Width(), 11, bars.m_barsBkColor);
    // Stored rather than local, since OnMouseMove needs the same offset to match the pointer to a
    // bar.
    bars.m_leftOffset = chart::LeftOffset(layout.plotWidth, bars.m_totalWidth);
    const bool fahrenheit = ShowsFahrenheit();

    // The value labels and their sizes first: how they lie decides the room kept above the bars.
    std::vector<std::wstring> values;
    std::vector<CSize> valueSizes;
    chart::ValueLabelRows rows;
    if (layout.showValues) {
        CFont* previousFont = dc->SelectObject(&bars.m_labelFont);
        int widest = 0, tallest = 0;
        for (size_t i = 0; i < bars.Count(); ++i) {
            values.push_back(chart::ValueLabel(bars.m_labelType, bars.At(i)->m_value, bars.m_max, fahrenheit));
            valueSizes.push_back(dc->GetTextExtent(values.back().c_str(), static_cast<int>(values.back().size())));
            widest = std::max(widest, static_cast<int>(valueSizes.back().cx));
            tallest = std::max(tallest, static_cast<int>(valueSizes.back().cy));
        }
        if (previousFont)
            dc->SelectObject(previousFont);
        rows = chart::LayOutValueLabels(tallest, widest, layout.barWidth, layout.gap, bars.Count(), m_frameOn != FALSE);
        layout.valueReserve = rows.reserve;
    }

    for (size_t i = 0; i < bars.Count() && i < m_barImageDCs.size(); ++i) {
        const ChartBar* bar = bars.At(i);
        const chart::BarRect place = chart::PlaceBar(i, bar->m_value, bars.m_max, bars.m_leftOffset, layout);
        const int x = place.x;
        const int y = place.top;
        const int w = bars.m_barWidth;
        if (place.height > 0)
            dc->BitBlt(x, y, w, place.height, m_barImageDCs[i], 0, 0, SRCCOPY);
        // Softened top corners.
        const COLORREF edge = ToColour(chart::BarEdgeColour(bar->m_colour));
        const COLORREF mix = ToColour(chart::CornerMixColour(edge, bars.m_barsBkColor));
        // Each top corner loses its outermost pixel to the background, gets the mixed colour on
        // the two pixels beside it and the edge colour diagonally inside. For x = 10 and w = 20
        // these are columns 10 and 11 on the left and 29 and 28 on the right.
        dc->SetPixel(x, y, bars.m_barsBkColor);
        dc->SetPixel(x + w - 1, y, bars.m_barsBkColor);
        dc->SetPixel(x + 1, y, mix);
        dc->SetPixel(x, y + 1, mix);
        dc->SetPixel(x + w - 2, y, mix);
        dc->SetPixel(x + w - 1, y + 1, mix);
        dc->SetPixel(x + w - 2, y + 1, edge);
        dc->SetPixel(x + 1, y + 1, edge);

        if (!layout.showValues && !layout.showNames)
            continue;
        dc->SetBkMode(TRANSPARENT);
        CFont* previousFont = dc->SelectObject(&bars.m_labelFont);
        if (layout.showValues) {
            const std::wstring& text = values[i];
            const PixelBox box = chart::PlaceValueLabel(place, static_cast<int>(valueSizes[i].cx),
                                                        static_cast<int>(valueSizes[i].cy), i, rows, layout,
                                                        m_frameOn != FALSE);
            CRect rect(box.left, box.top, box.right, box.bottom);
            dc->SetTextColor(bars.m_labelColour);
            dc->DrawText(text.c_str(), static_cast<int>(text.size()), &rect, kLabelFormat);
        }
        if (layout.showNames) {
            // The name starts 2 pixels below the bar's foot. Its box is wider than the bar so that
            // longer names can run on: with w = 20 and a gap of 5 it is 44 pixels wide, and
            // DrawText clips there.
            const int top = y + place.height + 2;
            CRect box(x, top, x + bars.m_gap + 2 * w - 1, top + 10);
            dc->SetTextColor(ToColour(chart::NameColour(bars.m_barsBkColor)));
            dc->DrawText(bar->m_label, bar->m_label.GetLength(), &box, kLabelFormat);
        }
        if (previousFont)
            dc->SelectObject(previousFont);
    }
}

void CBarChart::DrawTitle(CDC* dc)
{
    const COLORREF band = m_gradientOn ? m_gradientBottom : m_bkColor;
    CRect rect(m_plotRect.left, m_plotRect.bottom - kTitleBand, m_plotRect.right, m_plotRect.bottom);
    dc->FillSolidRect(&rect, band);
    dc->SetBkColor(band);
    CRect shadow = rect;
    shadow.OffsetRect(2, 2);
    dc->SetTextColor(kTitleShadow);
    dc->DrawText(m_title, m_title.GetLength(), &shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(kBlack);
    dc->DrawText(m_title, m_title.GetLength(), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CBarChart::PaintFromBuffer(CDC* dc)
{
    if (!dc)
        return;
    if (m_renderPending)
        Redraw();
    ScopedLock guard(m_lock);
    if (!m_memDC.m_hDC)
        return;
    dc->BitBlt(0, 0, m_clientRect.Width(), m_clientRect.Height(), &m_memDC, 0, 0, SRCCOPY);
}

int CBarChart::OnCreate(LPCREATESTRUCTW create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // Relayout has to come first, since Redraw returns at once without an image.
    Relayout();
    Redraw();
    return 0;
}

void CBarChart::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Relayout();
    Redraw();
}

void CBarChart::OnPaint()
{
    // Rendered before CPaintDC, because Redraw invalidates a visible window: BeginPaint then
    // clears that area, while an invalidation during painting would bring another WM_PAINT.
    if (m_renderPending)
        Redraw();
    CPaintDC paint(this);
    ScopedLock guard(m_lock);
    GetClientRect(&m_clientRect);
    if (!m_memDC.m_hDC)
        return;
    paint.BitBlt(0, 0, m_clientRect.Width(), m_clientRect.Height(), &m_memDC, 0, 0, SRCCOPY);
}

void CBarChart::OnMouseMove(UINT flags, CPoint point)
{
    CWnd::OnMouseMove(flags, point);
    if (!m_tooltipsOn)
        return;
    CRect client;
    GetClientRect(&client);
    const CRect& area = m_clientHitTest ? client : m_plotRect;
    if (area.PtInRect(point)) {
        // Capturing the mouse lets the chart see the move that leaves it, which is when the
        // tooltip must be hidden.
        if (::GetCapture() != m_hWnd)
            ::SetCapture(m_hWnd);
        CChartBars& bars = m_barsPart;
        const double width = area.Width();
        const int index = chart::HoverIndex(point.x, width, bars.m_totalWidth, bars.m_leftOffset, bars.m_barWidth,
                                            bars.m_gap, bars.Count());
        // With an area 300 wide, bars totalling 200 and an offset of 20 on each side, the scale is
        // 300 / 240 = 1.25.
        bars.m_hoverScale = width / (bars.m_totalWidth + 2.0 * bars.m_leftOffset);
        bars.m_hoverIndex = index;
        if (index < 0)
            m_tipText.Empty();
        else
            m_tipText = CString(chart::TooltipText(bars.m_tooltipMode, bars.LabelAt(index).Str(), bars.ValueAt(index),
                                                   bars.m_max));
        if (m_tipText.IsEmpty())
            m_tip.Hide();
        else
            m_tip.Show();
        return;
    }
    m_tip.Hide();
    // Capture is given up only if this chart holds it, so that another window's capture is left
    // alone.
    if (::GetCapture() == m_hWnd && !::ReleaseCapture())
        ::ReleaseCapture();
}
