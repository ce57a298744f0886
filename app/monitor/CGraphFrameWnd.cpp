/*
 * Builds the panel's child graphs while its window is being created, then composes each picture
 * off screen: frame and title first, then the children one after another through a shared scratch
 * image, then one copy to the window. Create stores the settings and opens the window, which leads
 * to OnCreate for the children; OnSize makes the two images anew and places the children. OnPaint
 * and Refresh both end in Draw, which does nothing until the images exist. OnSize and Draw share
 * the images and sizes under one lock.
 */
#include "app/monitor/CGraphFrameWnd.h"

#include "app/AppServices.h"
#include "app/monitor/GraphFrameLayout.h"
#include "controls/SharedFonts.h"

namespace {
// Seen only in the themed, rounded frame; the etched edge drawn without a theme takes system
// colours.
constexpr COLORREF kFrameColour = RGB(189, 202, 234);
}

CGraphFrameWnd::CGraphFrameWnd() : m_fillColour(::GetSysColor(COLOR_BTNHIGHLIGHT))
{
    ::InitializeCriticalSection(&m_lock);
}

// Deletes the children, which the two vectors own, then the pen and the images. The panel's own
// window goes before the lock is deleted, since its message handlers may still enter the lock
// while the window lives.
CGraphFrameWnd::~CGraphFrameWnd()
{
    for (C2DPushGraph* g : m_graphs) {
        g->DestroyWindow();
        delete g;
    }
    m_graphs.clear();
    for (CBarChart* c : m_charts) {
        c->DestroyWindow();
        delete c;
    }
    m_charts.clear();
    delete m_framePen;
    FreeBuffers();
    if (m_hWnd)
        DestroyWindow();
    ::DeleteCriticalSection(&m_lock);
}

BOOL CGraphFrameWnd::Create(CWnd* parent, const RECT& rect, int childCount, const wchar_t* title, int mode,
                            const IAppShell* shell)
{
    // CreateEx sends the create message before it returns, and OnCreate then lays out and creates
    // the children. So the rectangle, child count, header height, mode and class name must all be
    // set before that call. In return, a caller can use Graphs() or Chart() as soon as Create is
    // back.
    m_pShell = shell;
    m_fillColour = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_rect = rect;
    m_childCount = childCount;
    m_title = title ? title : L"";
    m_header = monitor::GraphFrameHeader(m_title.GetLength());
    m_mode = mode;
    if (!m_framePen) {
        m_framePen = new CPen;
        m_framePen->CreatePen(PS_SOLID, 1, kFrameColour);
    }
    m_className = AfxRegisterWndClass(0);
    return CreateEx(0, m_className, L"GraphWnd", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect,
                    parent, 0);
}

void CGraphFrameWnd::CalcLayout()
{
    const monitor::ChildSize s =
        monitor::GraphFrameChildSize(m_rect.Width(), m_rect.Height(), m_childCount, m_header, m_margin, m_gap);
    m_childWidth = s.width;
    m_childHeight = s.height;
}

// Moves the existing child windows to the current layout. With a margin and gap of 8 and children
// 50 wide, the left edges fall at 8, 66 and 124. A child that is missing or has no window is
// skipped, and a size below zero becomes 0.
void CGraphFrameWnd::PlaceChildren()
{
    for (int i = 0; i < m_childCount; ++i) {
        CWnd* child = m_mode == kHistoryGraphs
                          ? static_cast<CWnd*>(i < static_cast<int>(m_graphs.size()) ? m_graphs[static_cast<size_t>(i)] : nullptr)
                          : static_cast<CWnd*>(i < static_cast<int>(m_charts.size()) ? m_charts[static_cast<size_t>(i)] : nullptr);
        if (!child || !child->m_hWnd)
            continue;
        ::SetWindowPos(child->m_hWnd, nullptr, m_margin + i * (m_childWidth + m_gap), m_header + m_margin,
                       m_childWidth > 0 ? m_childWidth : 0, m_childHeight > 0 ? m_childHeight : 0,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CGraphFrameWnd::CreateChildren()
{
    for (int i = 0; i < m_childCount; ++i) {
        const int x = m_margin + i * (m_childWidth + m_gap);
        CRect r(x, m_header + m_margin, x + (m_childWidth > 0 ? m_childWidth : 0),
                m_header + m_margin + (m_childHeight > 0 ? m_childHeight : 0));
        if (m_mode == kHistoryGraphs) {
            // Created without WS_VISIBLE: the window gives the graph its size, while its picture
            // reaches the screen through Draw.
            auto* g = new C2DPushGraph;
            g->CreateEx(0, m_className, L"GraphChild", WS_CHILD, r, this, kChildId);
            m_graphs.push_back(g);
        } else {
            auto* c = new CBarChart;
            c->Create(r, this, kChildId, L"");
            m_charts.push_back(c);
        }
    }
}

void CGraphFrameWnd::CreateBuffers(CDC* windowDc)
{
    m_frameDC.CreateCompatibleDC(windowDc);
    m_childDC.CreateCompatibleDC(windowDc);
    // At least 1 by 1, because a zero size would give a monochrome bitmap. The bitmaps are made
    // from the window's DC for the same reason: a new memory DC holds a monochrome one.
    const int w = m_rect.Width() > 0 ? m_rect.Width() : 1;
    const int h = m_rect.Height() > 0 ? m_rect.Height() : 1;
    m_frameImage.CreateCompatibleBitmap(windowDc->GetSafeHdc(), w, h);
    m_childImage.CreateCompatibleBitmap(windowDc->GetSafeHdc(), w, h);
    m_prevFrameBitmap = ::SelectObject(m_frameDC.GetSafeHdc(), m_frameImage.GetSafeHandle());
    m_prevChildBitmap = ::SelectObject(m_childDC.GetSafeHdc(), m_childImage.GetSafeHandle());
}

// Puts the original bitmaps back before deleting the DCs, as a bitmap still selected into a DC
// cannot be deleted. Harmless when no buffers exist, so OnSize can call it the first time too.
void CGraphFrameWnd::FreeBuffers()
{
    if (m_childDC.GetSafeHdc()) {
        ::SelectObject(m_childDC.GetSafeHdc(), m_prevChildBitmap);
        m_childDC.DeleteDC();
    }
    if (m_frameDC.GetSafeHdc()) {
        ::SelectObject(m_frameDC.GetSafeHdc(), m_prevFrameBitmap);
        m_frameDC.DeleteDC();
    }
    m_childImage.DeleteObject();
    m_frameImage.DeleteObject();
    m_prevChildBitmap = m_prevFrameBitmap = nullptr;
}

int CGraphFrameWnd::OnCreate(LPCREATESTRUCTW create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    CalcLayout();
    CreateChildren();
    return 0;
}

// Replaces m_rect, until now in the parent's coordinates, with the client rectangle, whose origin
// is 0, 0. The redraw at the end paints at once and enters Draw while the lock is held; that works
// because a critical section may be entered again by the thread that owns it.
void CGraphFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (!m_hWnd)
        return;
    ::EnterCriticalSection(&m_lock);
    ::GetClientRect(m_hWnd, &m_rect);
    FreeBuffers();
    {
        CClientDC dc(this);
        CreateBuffers(&dc);
    }
    CalcLayout();
    PlaceChildren();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ::LeaveCriticalSection(&m_lock);
}

void CGraphFrameWnd::OnPaint()
{
    CPaintDC paint(this);
    Draw(paint.GetSafeHdc());
}

void CGraphFrameWnd::Refresh()
{
    if (!m_hWnd)
        return;
    // Drawn through a DC of the window, as a paint would draw it, without the invalidation and paint
    // messages: the frames are refreshed twice a second, and those cost more than the drawing here.
    CClientDC dc(this);
    Draw(dc.GetSafeHdc());
}

void CGraphFrameWnd::Draw(HDC target)
{
    HDC frame = m_frameDC.GetSafeHdc();
    if (!frame)
        return;
    ::EnterCriticalSection(&m_lock);
    ::SetBkMode(frame, TRANSPARENT);
    const bool themed = m_pShell && m_pShell->ThemeActive();
    const COLORREF fill = themed ? m_fillColour : ::GetSysColor(COLOR_BTNFACE);
    ::SetBkColor(frame, fill);
    HBRUSH background = ::CreateSolidBrush(fill);
    ::FillRect(frame, &m_rect, background);

    HGDIOBJ oldFont = ::SelectObject(frame, g_messageFont.GetSafeHandle());
    SIZE title = {0, 0};
    ::GetTextExtentPoint32W(frame, m_title, m_title.GetLength(), &title);

    // The exclusive-or cuts the title's box out of the frame's clip region, so the top line breaks
    // behind the text. A title 100 wide and 15 high removes x 16 to 120 down to y 15; the text,
    // drawn at 18, ends at 118 and keeps 2 pixels free on either side.
    RECT frameRect = {m_rect.left + 8, m_rect.top + 8, m_rect.right - 8, m_rect.bottom};
    HRGN frameRgn = ::CreateRectRgnIndirect(&frameRect);
    HRGN titleRgn = ::CreateRectRgn(16, 0, title.cx + 20, title.cy);
    ::CombineRgn(frameRgn, frameRgn, titleRgn, RGN_XOR);
    ::SelectClipRgn(frame, frameRgn);
    HGDIOBJ oldPen = ::SelectObject(frame, m_framePen->GetSafeHandle());
    HGDIOBJ oldBrush = ::SelectObject(frame, background);
    if (themed)
        ::RoundRect(frame, frameRect.left, frameRect.top, frameRect.right, frameRect.bottom, 5, 5);
    else
        ::DrawEdge(frame, &frameRect, EDGE_ETCHED, BF_RECT);
    ::SelectObject(frame, oldPen);
    ::SelectObject(frame, oldBrush);
    ::SelectClipRgn(frame, nullptr);
    ::DeleteObject(titleRgn);
    ::DeleteObject(frameRgn);
    ::DeleteObject(background);

    ::SetTextColor(frame, RGB(0, 0, 0));
    ::TextOutW(frame, 18, 0, m_title, m_title.GetLength());
    ::SelectObject(frame, oldFont);

    int x = m_margin + 8;
    const int y = m_margin + m_header + 8;
    const size_t count = m_mode == kHistoryGraphs ? m_graphs.size() : m_charts.size();
    for (size_t i = 0; i < count; ++i) {
        CWnd* child = nullptr;
        if (m_mode == kHistoryGraphs) {
            // All children draw into the same image from its top left corner, so each must be
            // copied out before the next one draws.
            m_graphs[i]->DrawGraph(&m_childDC);
            child = m_graphs[i];
        } else {
            m_charts[i]->PaintFromBuffer(&m_childDC);
            child = m_charts[i];
        }
        if (m_childWidth > 0 && m_childHeight > 0)
            ::BitBlt(frame, x, y, m_childWidth, m_childHeight, m_childDC.GetSafeHdc(), 0, 0, SRCCOPY);
        RECT childClient = {0, 0, 0, 0};
        if (child->m_hWnd)
            ::GetClientRect(child->m_hWnd, &childClient);
        x += childClient.right + m_gap;
    }
    ::BitBlt(target, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), frame, m_rect.left, m_rect.top, SRCCOPY);
    ::LeaveCriticalSection(&m_lock);
}

void CGraphFrameWnd::OnTimer(UINT_PTR id)
{
    for (C2DPushGraph* g : m_graphs) {
        g->Push(44, 0);
        g->Update();
    }
    Invalidate();
    CWnd::OnTimer(id);
}
