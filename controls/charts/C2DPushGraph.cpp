/*
 * Keeps a history of samples for each line and draws the histories as scrolling polylines or bars.
 * AddLine creates a line and its pen, Push adds samples to it under m_lock, and Update shifts the
 * grid and forces a repaint, in which OnPaint has DrawGraph render into the off-screen DC and then
 * copies the result to the window. OnSize drops the cached sample count and replaces the
 * off-screen image, so the next drawing fits the new size. The lines and pens belong to the graph
 * and are freed in its destructor.
 */
#include "controls/charts/C2DPushGraph.h"

#include <algorithm>
#include <new>

#include "platform/sync/ScopedLock.h"

namespace {

constexpr wchar_t kClassName[] = L"C2DPushGraph";
// Space around the labels, and from the labels to the separator line.
constexpr int kLabelPadding = 6;
constexpr int kLabelMargin = 2;

}  // namespace

C2DPushGraph::C2DPushGraph() : m_maxLabel(L"100%"), m_minLabel(L"0%")
{
    ::InitializeCriticalSection(&m_lock);
    m_gridPen.CreatePen(PS_SOLID, 1, RGB(0, 150, 0));
    m_separatorPen.CreatePen(PS_SOLID, 1, m_gridColor);
}

C2DPushGraph::~C2DPushGraph()
{
    // The window goes first, so that no message reaches a graph that is half gone.
    DestroyWindow();
    for (PushGraphLine* line : m_lines)
        delete line;
    for (CPen* pen : m_pens)
        delete pen;
    ReleaseMemDC();
    ::DeleteCriticalSection(&m_lock);
}

BOOL C2DPushGraph::RegisterWindowClass()
{
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSW existing{};
    // Registering a name twice in one module fails, so an existing class counts as success and the
    // method can be called repeatedly.
    if (::GetClassInfoW(instance, kClassName, &existing))
        return TRUE;
    WNDCLASSW cls{};
    cls.lpfnWndProc = ::DefWindowProcW;
    cls.hInstance = instance;
    cls.hCursor = nullptr;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    cls.lpszClassName = kClassName;
    return ::RegisterClassW(&cls) != 0;
}

BOOL C2DPushGraph::CreateFromStatic(CWnd* parent)
{
    if (!parent)
        return FALSE;
    HWND placeholder = ::GetDlgItem(parent->m_hWnd, kPlaceholderId);
    if (!placeholder)
        return FALSE;
    CRect rect;
    ::GetWindowRect(placeholder, &rect);
    parent->ScreenToClient(&rect);
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongW(placeholder, GWL_EXSTYLE));
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(placeholder, GWL_STYLE)) | WS_CHILD | WS_VISIBLE;
    const BOOL created = CreateEx(exStyle, nullptr, L"", style, rect, parent, kPlaceholderId);
    ::DestroyWindow(placeholder);
    return created;
}

BOOL C2DPushGraph::AddLine(COLORREF colour, UINT id)
{
    auto* line = new (std::nothrow) PushGraphLine;
    auto* pen = new (std::nothrow) CPen;
    // If just one of the two allocations failed, the other is freed here; deleting a null pointer
    // does nothing. The lists are untouched at this point.
    if (!line || !pen) {
        delete line;
        delete pen;
        return FALSE;
    }
    line->m_colour = colour;
    line->m_id = id;
    pen->CreatePen(PS_SOLID, 1, colour);
    ScopedLock guard(m_lock);
    // Both lists grow under one lock, so DrawLines can use the same index for a line and its pen.
    m_lines.push_back(line);
    m_pens.push_back(pen);
    return TRUE;
}

void C2DPushGraph::Push(int value, UINT id)
{
    ScopedLock guard(m_lock);
    auto found = std::find_if(m_lines.rbegin(), m_lines.rend(), [id](const PushGraphLine* l) { return l->m_id == id; });
    if (found == m_lines.rend())
        return;
    // Trimmed as it grows: a graph that is not drawn for a while (hidden, minimized) keeps no more
    // than it can show.
    const size_t limit = pushgraph::PushLimit(m_visiblePoints, m_clientWidth, m_spacing);
    pushgraph::Append((*found)->m_samples,
                      pushgraph::StoredSample(value, m_minimum, m_maximum, m_valueOffset), limit);
}

void C2DPushGraph::Update()
{
    {
        ScopedLock guard(m_lock);
        size_t longest = 0;
        for (const PushGraphLine* line : m_lines)
            longest = std::max(longest, line->m_samples.size());
        m_gridOffset = pushgraph::NextGridOffset(m_gridOffset, m_spacing, m_gridStep, longest, m_visiblePoints);
    }
    if (m_hWnd && IsWindowVisible())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Draws back to front: background, labels, grid, lines, then the owner's overlay. The labels come
// before the grid and lines because DrawLabels moves the left edge of the plot, and the later
// steps work in the narrowed rectangle. The overlay runs with the lock still held.
void C2DPushGraph::DrawGraph(CDC* dc)
{
    ScopedLock guard(m_lock);
    // Saving the DC lets RestoreDC undo the clipping, text colour and background mode in one step,
    // which matters when the DC belongs to an owner.
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    CRect plot;
    GetClientRect(&plot);
    ::IntersectClipRect(dc->m_hDC, plot.left, plot.top, plot.right, plot.bottom);
    dc->FillSolidRect(&plot, m_bkColor);
    if (m_showLabels)
        DrawLabels(dc, plot);
    if (m_showGrid)
        DrawGrid(dc, plot);
    DrawLines(dc, plot);
    if (m_overlayProc)
        m_overlayProc(this, dc, plot, m_overlayContext);
    dc->RestoreDC(saved);
}

void C2DPushGraph::DrawLabels(CDC* dc, CRect& plot)
{
    const CSize maxSize = dc->GetTextExtent(m_maxLabel, m_maxLabel.GetLength());
    const CSize minSize = dc->GetTextExtent(m_minLabel, m_minLabel.GetLength());
    // With a maximum label 28 pixels wide and a minimum label 14 wide, width is 34: the texts
    // start at 17 - 14 = 3 and 17 - 7 = 10, centred on the same axis, and the separator and the
    // new left edge lie at 34 + 6 = 40.
    const int width = std::max(maxSize.cx, minSize.cx) + kLabelPadding;
    const int height = plot.bottom - plot.top;
    dc->SetTextColor(m_labelColor);
    dc->TextOut(width / 2 - maxSize.cx / 2, kLabelMargin, m_maxLabel, m_maxLabel.GetLength());
    dc->TextOut(width / 2 - minSize.cx / 2, height - minSize.cy - kLabelMargin, m_minLabel, m_minLabel.GetLength());
    CPen* previous = dc->SelectObject(&m_separatorPen);
    dc->MoveTo(width + kLabelPadding, 0);
    dc->LineTo(width + kLabelPadding, height);
    dc->SelectObject(previous);
    plot.left = width + kLabelPadding;
}

void C2DPushGraph::DrawGrid(CDC* dc, CRect& plot)
{
    CPen* previous = dc->SelectObject(&m_gridPen);
    const int height = plot.bottom - plot.top;
    for (int y : pushgraph::HorizontalGridLines(height, m_gridStep)) {
        dc->MoveTo(plot.left, y);
        dc->LineTo(plot.right, y);
    }
    for (int x : pushgraph::VerticalGridLines(plot.left, plot.right, m_gridOffset, m_gridStep)) {
        dc->MoveTo(x, 0);
        dc->LineTo(x, height);
    }
    dc->SelectObject(previous);
}

void C2DPushGraph::DrawLines(CDC* dc, CRect& plot)
{
    // Counted after DrawLabels has narrowed the plot, then kept until OnSize sets -1 again.
    if (m_visiblePoints == -1)
        m_visiblePoints = pushgraph::VisibleCount(plot.right - plot.left, m_spacing);
    std::vector<pushgraph::Samples*> samples;
    samples.reserve(m_lines.size());
    for (PushGraphLine* line : m_lines)
        samples.push_back(&line->m_samples);
    const size_t longest = pushgraph::PrepareLines(samples, m_minimum, m_visiblePoints);
    if (longest == 0)
        return;
    const int height = plot.bottom;  // the plot's top is 0
    const int spacing = m_spacing;
    std::vector<POINT> points;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        PushGraphLine* line = m_lines[i];
        const pushgraph::Samples& s = line->m_samples;
        if (s.empty())
            return;
        CPen* previous = dc->SelectObject(m_pens[i]);
        if (line->m_bars) {
            dc->MoveTo(plot.left, height);
            for (size_t j = 0; j < s.size(); ++j) {
                // With plot.left 40 and spacing 2, sample 3 has x = 46 and its bar spans 47 to 48;
                // the skipped pixel separates neighbouring bars.
                const int x = plot.left + static_cast<int>(j) * spacing;
                DrawBar(dc, CRect(x + 1, pushgraph::SampleY(s[j], height, m_maximum, m_minimum), x + spacing, height),
                        line);
            }
        } else {
            points.clear();
            // The first point is entered twice, here and as sample 0 in the loop, so the polyline
            // has at least two points. When the longest line holds one sample, this point sits on
            // the bottom edge instead and the sample shows as a vertical stroke.
            points.push_back(POINT{plot.left, longest == 1 ? height
                                                           : pushgraph::SampleY(s[0], height, m_maximum, m_minimum)});
            for (size_t j = 0; j < s.size(); ++j)
                points.push_back(POINT{plot.left + static_cast<int>(j) * spacing,
                                       pushgraph::SampleY(s[j], height, m_maximum, m_minimum)});
            ::Polyline(dc->m_hDC, points.data(), static_cast<int>(points.size()));
        }
        dc->SelectObject(previous);
    }
}

void C2DPushGraph::DrawBar(CDC* dc, CRect rect, PushGraphLine* line)
{
    dc->FillSolidRect(&rect, line->m_colour);
    dc->Draw3dRect(&rect, pushgraph::LighterEdge(line->m_colour), pushgraph::DarkerEdge(line->m_colour));
}

int C2DPushGraph::OnCreate(LPCREATESTRUCTW create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    RebuildMemDC();
    return 0;
}

void C2DPushGraph::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    m_visiblePoints = -1;
    if (IsWindowVisible())
        Invalidate();
    RebuildMemDC();
}

void C2DPushGraph::OnPaint()
{
    // Begin and end painting in every case: an area left invalid would be painted again for ever.
    CPaintDC paint(this);
    if (m_memDC.m_hDC) {
        DrawGraph(&m_memDC);
        // Held during the copy, since RebuildMemDC replaces the same DC and image under this lock.
        ScopedLock guard(m_lock);
        CRect client;
        GetClientRect(&client);
        paint.BitBlt(0, 0, client.Width(), client.Height(), &m_memDC, 0, 0, SRCCOPY);
    }
    if (m_clipStylesPending) {
        if (CWnd* parent = GetParent())
            parent->ModifyStyle(0, WS_CLIPCHILDREN);
        ModifyStyle(0, WS_CLIPSIBLINGS);
        m_clipStylesPending = false;
    }
}

BOOL C2DPushGraph::CreateMemDC(CDC* windowDc)
{
    CRect client;
    GetClientRect(&client);
    if (!m_memDC.CreateCompatibleDC(windowDc))
        return FALSE;
    // Made from the window's DC: a new memory DC holds a one-pixel monochrome bitmap, and an image
    // compatible with that would have no colours.
    if (!m_bitmap.CreateCompatibleBitmap(windowDc->m_hDC, client.Width(), client.Height())) {
        m_memDC.DeleteDC();
        return FALSE;
    }
    m_prevBitmap = ::SelectObject(m_memDC.m_hDC, m_bitmap.m_hObject);
    return TRUE;
}

void C2DPushGraph::ReleaseMemDC()
{
    // GDI does not delete a bitmap while it is selected into a DC, so the original one goes back
    // first.
    if (m_memDC.m_hDC && m_prevBitmap)
        ::SelectObject(m_memDC.m_hDC, m_prevBitmap);
    m_prevBitmap = nullptr;
    m_bitmap.DeleteObject();
    m_memDC.DeleteDC();
}

void C2DPushGraph::RebuildMemDC()
{
    ScopedLock guard(m_lock);
    ReleaseMemDC();
    CRect client;
    GetClientRect(&client);
    // Kept for Push, which has to bound the samples before the first drawing has counted the
    // visible ones.
    m_clientWidth = client.Width();
    CClientDC windowDc(this);
    CreateMemDC(&windowDc);
}
