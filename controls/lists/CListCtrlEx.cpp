/*
 * Draws the list's rows into an off-screen bitmap and copies the finished image to the window,
 * with percentage cells shown as bars. OnSize builds the buffers, and the drawing methods return
 * early while there are none. A redraw passes each row through DrawItem and DrawRow to
 * DrawPercentCell, all working on one DC under m_lock. The bar images are made with the first row
 * drawn and then reused. A counter makes OnPaint stand back while a cell is written or the default
 * scrolling runs.
 */
#include "controls/lists/CListCtrlEx.h"

#include "controls/COurVisualManager.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "platform/sync/ScopedLock.h"

namespace {

// Over the filled part of a percentage bar the number is yellow.
constexpr COLORREF kFilledTextColour = RGB(255, 255, 0);
// The full bar: blue at the edges, light blue in the middle.
constexpr COLORREF kFullBarEdge = 0xFF0000;
constexpr COLORREF kFullBarMiddle = 0xFFA0A0;

// Holds painting off for a scope; the count may be raised by two threads at once.
class PaintSuppression {
public:
    // A count, not a flag, lets holds overlap: with two holds it goes from 0 to 2, and painting
    // resumes only when both have ended.
    explicit PaintSuppression(std::atomic<int>& count) : m_count(count) { ++m_count; }
    ~PaintSuppression() { --m_count; }
    // A copy would lower the count without having raised it.
    PaintSuppression(const PaintSuppression&) = delete;
    PaintSuppression& operator=(const PaintSuppression&) = delete;

private:
    std::atomic<int>& m_count;
};

void VerticalGradient(CDC* dc, const CRect& rect, COLORREF top, COLORREF bottom)
{
    TRIVERTEX vertices[2] = {};
    vertices[0].x = rect.left;
    vertices[0].y = rect.top;
    // Gradient vertices take 16-bit colour components, so each 8-bit value moves into the high
    // byte: 0xA0 becomes 0xA000.
    vertices[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
    vertices[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
    vertices[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
    vertices[1].x = rect.right;
    vertices[1].y = rect.bottom;
    vertices[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
    vertices[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
    vertices[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
    // The two numbers are indexes into the vertices: the upper-left corner, then the lower-right.
    GRADIENT_RECT span{0, 1};
    ::GradientFill(dc->m_hDC, vertices, 2, &span, 1, GRADIENT_FILL_RECT_V);
}

}  // namespace

CListCtrlEx::CListCtrlEx()
    : m_textColor(::GetSysColor(COLOR_WINDOWTEXT)),
      m_bkColor(::GetSysColor(COLOR_WINDOW)),
      m_selTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_selBkColor(::GetSysColor(COLOR_HIGHLIGHT)),
      m_barColor(::GetSysColor(COLOR_SCROLLBAR))
{
    ::InitializeCriticalSection(&m_lock);
}

CListCtrlEx::~CListCtrlEx()
{
    // The window goes first, while this object's handlers, buffers and lock still exist for the
    // messages that its destruction sends. The lock goes last because those handlers enter it.
    DestroyWindow();
    ReleaseBuffers();
    ::DeleteCriticalSection(&m_lock);
}

void CListCtrlEx::MeasureItem(LPMEASUREITEMSTRUCT info)
{
    info->itemHeight = listcell::kRowHeight;
}

BOOL CListCtrlEx::SetItem(const LVITEMW* item)
{
    // SendMessage returns only after the list's own thread has handled the message, so the hold
    // covers the whole write even when another thread calls.
    PaintSuppression hold(m_paintSuppression);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}

int CListCtrlEx::OnCreate(LPCREATESTRUCTW create)
{
    // The cast gives null when another kind of visual manager is active. The bars then get the
    // plain gradient and no outline.
    m_visualManager = dynamic_cast<COurVisualManager*>(CMFCVisualManager::GetInstance());
    const int result = CListCtrl::OnCreate(create);
    if (result == -1)
        return -1;
    // The rows are repainted often (the process list once a second): the header, a child, stays out of
    // those repaints and of the image copied to the screen.
    ModifyStyle(0, WS_CLIPCHILDREN);
    if (CHeaderCtrl* header = GetHeaderCtrl()) {
        CRect rect;
        header->GetClientRect(&rect);
        // Measured once, at creation. Without a header it stays 0, and RepaintBelowHeader then
        // copies from the top.
        m_headerHeight = rect.Height();
    }
    return result;
}

// Puts the original objects back before deleting anything, since a selected bitmap cannot be
// deleted. The two bar images themselves survive and only lose their DCs. Clearing the saved
// handles lets SelectBarImages select them again into the new ones.
void CListCtrlEx::ReleaseBuffers()
{
    if (m_offscreenDC.m_hDC) {
        if (m_prevBitmap)
            ::SelectObject(m_offscreenDC.m_hDC, m_prevBitmap);
        if (m_prevFont)
            ::SelectObject(m_offscreenDC.m_hDC, m_prevFont);
    }
    if (m_imageDC.m_hDC && m_prevImage)
        ::SelectObject(m_imageDC.m_hDC, m_prevImage);
    if (m_emptyImageDC.m_hDC && m_prevEmptyImage)
        ::SelectObject(m_emptyImageDC.m_hDC, m_prevEmptyImage);
    m_prevBitmap = nullptr;
    m_prevFont = nullptr;
    m_prevImage = nullptr;
    m_prevEmptyImage = nullptr;
    m_offscreenBitmap.DeleteObject();
    m_offscreenDC.DeleteDC();
    m_imageDC.DeleteDC();
    m_emptyImageDC.DeleteDC();
}

void CListCtrlEx::SelectBarImages()
{
    // Called both after a resize and after the images are made, because either can come first. A
    // saved m_prevImage means that the work is done; selecting again would save the bar image
    // itself as the object to restore.
    if (!m_fullBarImage.m_hObject || !m_imageDC.m_hDC || m_prevImage)
        return;
    m_prevImage = ::SelectObject(m_imageDC.m_hDC, m_fullBarImage.m_hObject);
    m_prevEmptyImage = ::SelectObject(m_emptyImageDC.m_hDC, m_emptyBarImage.m_hObject);
}

void CListCtrlEx::OnSize(UINT type, int cx, int cy)
{
    CListCtrl::OnSize(type, cx, cy);
    if (IsWindowVisible())
        Invalidate();
    // The lock spans release and rebuild, so that no other thread draws into half-made buffers.
    ScopedLock guard(m_lock);
    GetClientRect(&m_clientRect);
    ReleaseBuffers();
    // With no width there is nothing to build. The missing DC then tells the drawing methods to do
    // nothing.
    if (!m_hWnd || m_clientRect.Width() <= 0)
        return;
    CClientDC windowDc(this);
    m_offscreenDC.CreateCompatibleDC(&windowDc);
    m_imageDC.CreateCompatibleDC(&windowDc);
    m_emptyImageDC.CreateCompatibleDC(&windowDc);
    SelectBarImages();
    m_offscreenBitmap.CreateCompatibleBitmap(windowDc.m_hDC, m_clientRect.Width(), m_clientRect.Height());
    m_prevFont = ::SelectObject(m_offscreenDC.m_hDC, g_messageFont.m_hObject);
    m_offscreenDC.SetBkMode(TRANSPARENT);
    m_prevBitmap = ::SelectObject(m_offscreenDC.m_hDC, m_offscreenBitmap.m_hObject);
}

void CListCtrlEx::RedrawBuffer()
{
    ScopedLock guard(m_lock);
    if (!m_offscreenDC.m_hDC)
        return;
    // The fill also covers the space below the last row, where no row would paint over old
    // content.
    m_offscreenDC.FillSolidRect(&m_clientRect, kWhiteBackground);
    // The row partly visible at the bottom is drawn too, but never a row past the end of the list.
    const listcell::RowRange rows = listcell::RowsToDraw(GetTopIndex(), GetCountPerPage(), GetItemCount());
    for (int row = rows.first; row <= rows.last; ++row) {
        DRAWITEMSTRUCT info{};
        info.CtlType = ODT_LISTVIEW;
        info.CtlID = static_cast<UINT>(GetDlgCtrlID());
        info.itemID = static_cast<UINT>(row);
        info.hwndItem = m_hWnd;
        info.hDC = m_offscreenDC.m_hDC;
        // DrawItem enters m_lock again, which a critical section allows to the thread that already
        // holds it. The call is virtual, so a derived list can draw its own rows.
        DrawItem(&info);
    }
}

void CListCtrlEx::DrawItem(LPDRAWITEMSTRUCT info)
{
    if (!info || !m_offscreenDC.m_hDC)
        return;
    ScopedLock guard(m_lock);
    DrawRow(static_cast<int>(info->itemID));
}

void CListCtrlEx::MakeBarImages(int rowHeight)
{
    // The images are as wide as the primary screen, so that a bar can be filled by copying the
    // left part of an image instead of computing a gradient for each cell.
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    CClientDC windowDc(this);
    m_emptyBarImage.CreateCompatibleBitmap(windowDc.m_hDC, width, rowHeight);
    m_fullBarImage.CreateCompatibleBitmap(windowDc.m_hDC, width, rowHeight);
    const CRect all(0, 0, width, rowHeight);

    ::SelectObject(m_offscreenDC.m_hDC, m_emptyBarImage.m_hObject);
    m_offscreenDC.FillSolidRect(&all, m_barColor);
    // For a row of 16 pixels the upper gradient covers 0 to 5 and the lower one 8 to 16; between
    // them the flat fill from above remains visible.
    VerticalGradient(&m_offscreenDC, CRect(0, 0, width, rowHeight / 3), kWhiteBackground, m_barColor);
    VerticalGradient(&m_offscreenDC, CRect(0, rowHeight / 2, width, rowHeight), m_barColor,
                     ::GetSysColor(COLOR_BTNFACE));

    ::SelectObject(m_offscreenDC.m_hDC, m_fullBarImage.m_hObject);
    const CRect upper(0, 0, width, rowHeight / 2);
    const CRect lower(0, rowHeight / 2, width, rowHeight);
    if (m_visualManager) {
        m_visualManager->GradientFillRect(&m_offscreenDC, upper, kFullBarEdge, kFullBarMiddle, GRADIENT_FILL_RECT_V);
        m_visualManager->GradientFillRect(&m_offscreenDC, lower, kFullBarMiddle, kFullBarEdge, GRADIENT_FILL_RECT_V);
    } else {
        VerticalGradient(&m_offscreenDC, upper, kFullBarEdge, kFullBarMiddle);
        VerticalGradient(&m_offscreenDC, lower, kFullBarMiddle, kFullBarEdge);
    }
    ::SelectObject(m_offscreenDC.m_hDC, m_offscreenBitmap.m_hObject);
    // A bitmap can be selected into only one DC at a time. The images can move into their own DCs
    // only now that the off-screen bitmap is back in the DC used to draw them.
    SelectBarImages();
}

void CListCtrlEx::DrawRow(int row)
{
    CRect rowRect;
    if (!GetItemRect(row, &rowRect, LVIR_BOUNDS))
        return;
    // The images wait until here because the row height is first known from a real row.
    if (!m_fullBarImage.m_hObject)
        MakeBarImages(rowRect.Height());
    const COLORREF previousText = m_offscreenDC.GetTextColor();

    const UINT state = GetItemState(row, LVIS_DROPHILITED | LVIS_SELECTED);
    // A drop target is highlighted whatever has the focus. A selected row is highlighted only
    // while the list has the focus or has the LVS_SHOWSELALWAYS style; otherwise it looks like any
    // other row.
    const bool selected = (state & LVIS_DROPHILITED) != 0 ||
                          ((state & LVIS_SELECTED) != 0 && (::GetFocus() == m_hWnd || (GetStyle() & LVS_SHOWSELALWAYS)));
    m_offscreenDC.FillSolidRect(&rowRect, selected ? m_selBkColor : m_bkColor);

    int left = rowRect.left;
    for (int column = 0;; ++column) {
        LVCOLUMNW info{};
        info.mask = LVCF_FMT | LVCF_WIDTH;
        // GetColumn fails past the last column, which ends the loop without a separate count.
        if (!GetColumn(column, &info))
            break;
        CRect cell(left, rowRect.top, left + info.cx, rowRect.bottom);
        left += info.cx;
        const CString text = GetItemText(row, column);
        // Negative amounts shrink the cell: one from 100 to 160 becomes 102 to 158, and plain text
        // then starts at 106.
        cell.InflateRect(-2, -1);
        if (listcell::IsPercentCell(text.Str())) {
            DrawPercentCell(cell, text, selected);
        } else {
            cell.left += 4;
            m_offscreenDC.SetTextColor(selected ? m_selTextColor : m_textColor);
            m_offscreenDC.DrawText(text, text.GetLength(), &cell, DT_VCENTER);
        }
    }
    m_offscreenDC.SetTextColor(previousText);
}

void CListCtrlEx::DrawPercentCell(CRect cell, const CString& text, bool selected)
{
    HDC dc = m_offscreenDC.m_hDC;
    const int percent = listcell::CellPercent(text.Str());
    if (m_visualManager) {
        HGDIOBJ previousPen = ::SelectObject(dc, m_visualManager->GetGrayPen()->m_hObject);
        // The hollow brush makes Rectangle draw the outline alone and keeps the row's background
        // inside it.
        HGDIOBJ previousBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, cell.left, cell.top, cell.right, cell.bottom);
        ::SelectObject(dc, previousBrush);
        ::SelectObject(dc, previousPen);
    }
    // One pixel less on each side keeps the bar off the outline. The cell was passed by value, so
    // the caller's rectangle does not change.
    cell.InflateRect(-1, -1);
    const int filled = listcell::FilledWidth(percent, cell.Width());
    // The two parts meet without a gap: in a cell from 10 to 110 with 30 pixels filled, they are
    // 10 to 40 and 40 to 110.
    const CRect filledPart(cell.left, cell.top, cell.left + filled, cell.bottom);
    const CRect rest(cell.left + filled, cell.top, cell.right, cell.bottom);
    // The number centred on the bar on one line; each drawing is clipped to its part of the bar.
    // (Clipping per call: saving and restoring the DC's state for it costs more than the drawing.)
    const CSize extent = m_offscreenDC.GetTextExtent(text, text.GetLength());
    const int x = cell.left + (cell.Width() - extent.cx) / 2;
    const int y = cell.top + (cell.Height() - extent.cy) / 2;
    // On a selected row the bar uses two flat colours and the number is drawn once, in a single
    // colour.
    if (selected) {
        m_offscreenDC.FillSolidRect(&filledPart, m_barColor);
        m_offscreenDC.FillSolidRect(&rest, m_bkColor);
        m_offscreenDC.SetTextColor(m_textColor);
        ::ExtTextOutW(dc, x, y, ETO_CLIPPED, &cell, text, static_cast<UINT>(text.GetLength()), nullptr);
        return;
    }
    m_offscreenDC.BitBlt(filledPart.left, filledPart.top, filledPart.Width(), filledPart.Height(), &m_imageDC, 0, 0,
                         SRCCOPY);
    m_offscreenDC.BitBlt(rest.left, rest.top, rest.Width(), rest.Height(), &m_emptyImageDC, 0, 0, SRCCOPY);
    // Both passes draw the whole number at the same position, each clipped to its own part, so a
    // digit lying across the boundary changes colour exactly there.
    const struct {
        const CRect& part;
        COLORREF colour;
    } passes[] = {{filledPart, kFilledTextColour}, {rest, m_textColor}};
    for (const auto& pass : passes) {
        // One part is empty when the bar is completely full or completely empty.
        if (pass.part.IsRectEmpty())
            continue;
        m_offscreenDC.SetTextColor(pass.colour);
        ::ExtTextOutW(dc, x, y, ETO_CLIPPED, &pass.part, text, static_cast<UINT>(text.GetLength()), nullptr);
    }
}

void CListCtrlEx::OnPaint()
{
    // While a cell is being written the area stays invalid; it is painted once the write is done.
    if (m_paintSuppression.load() != 0)
        return;
    // Creating the paint DC marks the area as painted, so it comes before the buffer test.
    // Returning without it would make Windows send WM_PAINT again and again.
    CPaintDC paint(this);
    ScopedLock guard(m_lock);
    if (!m_offscreenDC.m_hDC)
        return;
    RedrawBuffer();
    paint.BitBlt(m_clientRect.left, m_clientRect.top, m_clientRect.Width(), m_clientRect.Height(), &m_offscreenDC,
                 m_clientRect.left, m_clientRect.top, SRCCOPY);
}

void CListCtrlEx::RepaintBelowHeader()
{
    ScopedLock guard(m_lock);
    if (!m_offscreenDC.m_hDC)
        return;
    RedrawBuffer();
    // A client DC draws at once, without waiting for a paint message.
    CClientDC windowDc(this);
    windowDc.BitBlt(0, m_headerHeight, m_clientRect.Width(), m_clientRect.Height() - m_headerHeight, &m_offscreenDC, 0,
                    m_headerHeight, SRCCOPY);
}

void CListCtrlEx::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    {
        // Paint messages that arrive during the default scrolling are skipped, so the
        // half-scrolled state is not drawn. The hold ends with the block, and the new image is
        // then copied in one step.
        PaintSuppression hold(m_paintSuppression);
        CListCtrl::OnVScroll(code, pos, scrollBar);
    }
    RepaintBelowHeader();
}

BOOL CListCtrlEx::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    // Declared outside the block so that the base class's answer outlives the hold and can be
    // returned after the repaint.
    BOOL result;
    {
        PaintSuppression hold(m_paintSuppression);
        result = CListCtrl::OnMouseWheel(flags, delta, point);
    }
    RepaintBelowHeader();
    return result;
}
