/*
 * Copies a rectangle of the screen into a pixel vector and answers questions about its colours in
 * screen coordinates, and tells which window is visible at a point and whether it has finished
 * painting. A reading holds either no pixels or exactly width times height of them, and the
 * queries rely on that. Read makes one such copy; ReadScreenUntil repeats it until the caller's
 * condition accepts the result.
 */
#include "tests/e2e/ScreenArea.h"

#include <utility>

#include "tests/e2e/E2eHarness.h"

namespace e2e {

namespace {

constexpr DWORD kReadPollMs = 20;

}  // namespace

ScreenArea::ScreenArea(const RECT& area, std::vector<COLORREF> pixels)
{
    const LONG width = area.right - area.left, height = area.bottom - area.top;
    // Widening before the multiplication keeps the product from being computed in 32-bit LONG. A
    // mismatch leaves both members at their defaults, so At never indexes past the vector.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    m_area = area;
    m_pixels = std::move(pixels);
}

ScreenArea ScreenArea::Read(const RECT& area)
{
    ScreenArea reading;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return reading;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: the rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib != nullptr) {
        // The old bitmap is selected back before the delete, because GDI does not delete a bitmap
        // still selected into a device context.
        HGDIOBJ previous = ::SelectObject(memory, dib);
        if (::BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY)) {
            ::GdiFlush();
            // At 32 bits a pixel the rows have no padding, so one running index covers the whole
            // bitmap. COLORREF keeps red in the low byte, hence the reordering: 0x00FF8000 becomes
            // RGB(255, 128, 0), stored as 0x000080FF.
            const auto* raw = static_cast<const DWORD*>(bits);  // 0x00RRGGBB each
            reading.m_area = area;
            reading.m_pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (size_t i = 0; i < reading.m_pixels.size(); ++i)
                reading.m_pixels[i] = RGB((raw[i] >> 16) & 0xFF, (raw[i] >> 8) & 0xFF, raw[i] & 0xFF);
        }
        ::SelectObject(memory, previous);
        ::DeleteObject(dib);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return reading;
}

COLORREF ScreenArea::At(int x, int y) const
{
    if (m_pixels.empty() || x < m_area.left || x >= m_area.right || y < m_area.top || y >= m_area.bottom)
        return CLR_INVALID;
    const size_t width = static_cast<size_t>(m_area.right - m_area.left);
    // For an area from (12, 8) to (28, 23) the width is 16, so point (14, 10) is at index 2 * 16 +
    // 2 = 34.
    return m_pixels[static_cast<size_t>(y - m_area.top) * width + static_cast<size_t>(x - m_area.left)];
}

bool ScreenArea::Shows(COLORREF colour) const
{
    for (COLORREF pixel : m_pixels)
        if (pixel == colour)
            return true;
    return false;
}

int ScreenArea::Count(const std::function<bool(COLORREF)>& test, int step) const
{
    int count = 0;
    if (m_pixels.empty())
        return count;
    // The step must be at least 1 for the loops to advance. On a 40 by 30 area a step of 10 tests
    // 4 * 3 = 12 pixels.
    for (LONG y = m_area.top; y < m_area.bottom; y += step)
        for (LONG x = m_area.left; x < m_area.right; x += step)
            count += test(At(x, y)) ? 1 : 0;
    return count;
}

bool ScreenArea::ShowsMoreThanOneColourIn(const RECT& part) const
{
    RECT inside{};
    if (m_pixels.empty() || !::IntersectRect(&inside, &part, &m_area))
        return false;
    // Clipping to the area guarantees that this corner and every point below have a pixel, so
    // CLR_INVALID never counts as a second colour.
    const COLORREF first = At(inside.left, inside.top);
    for (LONG y = inside.top; y < inside.bottom; ++y)
        for (LONG x = inside.left; x < inside.right; ++x)
            if (At(x, y) != first)
                return true;
    return false;
}

HWND WindowShownAt(const POINT& point)
{
    HWND shown = ::WindowFromPoint(point);
    if (shown == nullptr)
        return nullptr;
    // Below the top-level window that hit testing finds, the innermost visible child there, whether or not
    // it answers hit tests (a static control passes them to its parent, and WindowFromPoint with them).
    shown = ::GetAncestor(shown, GA_ROOT);
    for (;;) {
        POINT inside = point;
        ::ScreenToClient(shown, &inside);
        // This looks only at direct children, so each round goes one level deeper. It returns the
        // window itself where no child lies, and null for a point outside the client area, such as
        // on the caption.
        HWND child = ::ChildWindowFromPointEx(shown, inside, CWP_SKIPINVISIBLE);
        if (child == nullptr || child == shown)
            return shown;
        shown = child;
    }
}

bool PaintedAt(HWND window, const POINT& point)
{
    // The update region is asked for only after Settle, since the window may still be painting
    // until then.
    if (window == nullptr || WindowShownAt(point) != window || !Settle(window))
        return false;
    return ::GetUpdateRect(window, nullptr, FALSE) == FALSE;
}

RECT ClientScreenRect(HWND window)
{
    RECT client{};
    ::GetClientRect(window, &client);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

ScreenArea ReadScreenUntil(const RECT& area, const std::function<bool(const ScreenArea&)>& shows, DWORD timeoutMs)
{
    ScreenArea reading;
    PollUntil(
        [&] {
            // Assigned to the outer variable, so the last reading survives a timeout; callers have
            // to check it themselves.
            reading = ScreenArea::Read(area);
            return shows(reading);
        },
        timeoutMs, kReadPollMs);
    return reading;
}

}  // namespace e2e
