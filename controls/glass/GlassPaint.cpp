/*
 * Routes the messages of subclassed controls either to glass drawing or to the procedure that was
 * there before, and supplies the drawing. PaintOnlyProcedure shows the order: fetch the state,
 * detach on destruction, ask the gate, then hand WM_PAINT to a painter. Buffered drawing has two
 * halves: PaintControlIntoBuffer opens and fills a buffer, and EndControlBuffer must end it before
 * anything reaches the target. The control's AeroSubclassState links these steps with its previous
 * procedure, DLL holders and last seen selection. The GDI+ helpers create and free their objects
 * within one call.
 */
#include "controls/glass/GlassPaint.h"

#include "controls/glass/GdiplusApi.h"
#include "controls/glass/GlassBindings.h"
#include "controls/glass/GlassRules.h"

using namespace Gdiplus::DllExports;
using Gdiplus::GpBrush;
using Gdiplus::GpCachedBitmap;
using Gdiplus::GpGraphics;
using Gdiplus::GpPen;
using Gdiplus::GpSolidFill;

namespace {

// PRF_CHILDREN is not among the flags, so child windows are not asked to paint. PRF_CHECKVISIBLE
// lets a hidden control draw nothing.
constexpr UINT kPrintEverything = PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// The "CompositedWindow::Window" theme's glow size, as far as it could be read.
struct GlowLookup {
    // Kept apart from read because a theme can open without having a glow size;
    // GetCompositedGlowSize answers TRUE in that case and leaves the caller's number alone.
    bool opened = false;
    bool read = false;
    int value = 0;
};

GlowLookup LookUpCompositedGlow(ModuleHolder* uxtheme)
{
    GlowLookup lookup;
    HTHEME theme = OpenThemeDataDyn(uxtheme, nullptr, L"CompositedWindow::Window");
    if (theme == nullptr)
        return lookup;
    lookup.opened = true;
    // The theme is closed whether or not the read worked; only the copied number leaves this
    // function.
    lookup.read = SUCCEEDED(GetThemeIntDyn(uxtheme, theme, &lookup.value));
    CloseThemeDataDyn(uxtheme, theme);
    return lookup;
}

glass::Box BoxOf(const RECT& rect)
{
    return glass::Box{rect.left, rect.top, rect.right, rect.bottom};
}

// A graphics object on a context for the length of one drawing.
class Graphics {
public:
    explicit Graphics(HDC dc)
    {
        // A failed creation leaves null, which the drawing functions test before they create a
        // pen, brush or cached bitmap.
        if (GdipCreateFromHDC(dc, &m_graphics) != Gdiplus::Ok)
            m_graphics = nullptr;
    }
    ~Graphics()
    {
        if (m_graphics != nullptr)
            GdipDeleteGraphics(m_graphics);
    }
    // Copying is ruled out because two owners would delete the same GDI+ object twice.
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    GpGraphics* Get() const { return m_graphics; }

private:
    GpGraphics* m_graphics = nullptr;
};

}  // namespace

bool GlassGateOpen(HWND control, const AeroSubclassState* state)
{
    // A control whose parent carries no state (its parent's glass is gone) is left alone.
    return state != nullptr && AeroStateOf(::GetParent(control)) != nullptr && DwmIsCompositionEnabledDyn(state->dwmapi);
}

bool IsDestroyMessage(UINT msg)
{
    return msg == WM_DESTROY || msg == WM_NCDESTROY;
}

LRESULT CallPrevious(const AeroSubclassState* state, HWND control, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (state == nullptr || state->previousProc == nullptr)
        return ::DefWindowProcW(control, msg, wParam, lParam);
    // CallWindowProcW is required instead of a direct call: the stored value may be a special
    // handle that converts between ANSI and Unicode procedures rather than a plain address.
    return ::CallWindowProcW(state->previousProc, control, msg, wParam, lParam);
}

LRESULT DetachAndCallPrevious(AeroSubclassState* state, WNDPROC self, HWND control, UINT msg, WPARAM wParam,
                              LPARAM lParam)
{
    if (state == nullptr)
        return ::DefWindowProcW(control, msg, wParam, lParam);
    // Read before the detach, so that the state is not touched once DetachAeroSubclass has had it.
    const WNDPROC previous = state->previousProc;
    // If another subclass sits on top, writing the old procedure back would cut it out of the
    // chain, so the control is then left attached.
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(control, GWLP_WNDPROC)) == self)
        DetachAeroSubclass(state, control);
    return ::CallWindowProcW(previous, control, msg, wParam, lParam);
}

LRESULT PaintOnlyProcedure(WNDPROC self, GlassPainter painter, HWND control, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(control);
    // Handled ahead of the gate, so a control still detaches when composition is off or its parent
    // has already lost its state.
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, self, control, msg, wParam, lParam);
    if (!GlassGateOpen(control, state) || msg != WM_PAINT)
        return CallPrevious(state, control, msg, wParam, lParam);
    PAINTSTRUCT paint{};
    // BeginPaint also validates the update region; without it the system would go on sending
    // WM_PAINT.
    if (HDC dc = ::BeginPaint(control, &paint))
        painter(control, state, dc, paint.rcPaint);
    ::EndPaint(control, &paint);
    return 1;
}

DTTOPTS GlassTextOptions(ModuleHolder* uxtheme)
{
    // Zero-filled, so the members that dwFlags does not announce hold no stray values.
    DTTOPTS options{};
    options.dwSize = sizeof options;
    options.dwFlags = glass::kGlassTextOptionFlags;
    options.crText = glass::kGlassTextColor;
    const GlowLookup glow = LookUpCompositedGlow(uxtheme);
    options.iGlowSize = glass::GlassGlowSize(glow.opened, glow.read, glow.value);
    return options;
}

BOOL GetCompositedGlowSize(ModuleHolder* uxtheme, int* size)
{
    if (size == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const GlowLookup glow = LookUpCompositedGlow(uxtheme);
    if (!glow.opened) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // A theme without a readable glow size still counts as success, so callers should put their
    // default in *size beforehand.
    if (glow.read)
        *size = glow.value;
    return TRUE;
}

BOOL GetEditBorderColor(ModuleHolder* uxtheme, HWND window, COLORREF* colour)
{
    if (uxtheme == nullptr || uxtheme->module == nullptr) {
        ::SetLastError(static_cast<DWORD>(OLE_E_BLANK));
        return FALSE;
    }
    HTHEME theme = OpenThemeDataDyn(uxtheme, window, L"Edit");
    if (theme == nullptr)
        return FALSE;
    // The result is not passed on: TRUE means that the theme opened, not that a colour was read.
    // Callers therefore give colour a starting value, as DrawClientEdgeOnParent does with 0.
    GetThemeColorDyn(uxtheme, theme, colour);
    CloseThemeDataDyn(uxtheme, theme);
    return TRUE;
}

ControlBuffer PaintControlIntoBuffer(const RECT& area, HWND control, HDC target, bool frame)
{
    ControlBuffer result{nullptr, nullptr};
    const AeroSubclassState* state = AeroStateOf(control);
    if (state == nullptr)
        return result;
    RECT rect = area;
    // Makes room for the frame outside the area: (10, 10, 110, 30) becomes (9, 9, 111, 31).
    if (frame)
        ::InflateRect(&rect, 1, 1);
    HDC dc = nullptr;
    // The buffer's context uses the target's coordinates, so the fills below start at rect.left
    // and rect.top rather than at 0.
    HPAINTBUFFER buffer = BeginBufferedPaintDyn(state->uxtheme, target, &rect, nullptr, &dc);
    if (buffer == nullptr || dc == nullptr)
        return result;
    RECT window{};
    ::GetWindowRect(control, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    ::PatBlt(dc, rect.left, rect.top, width, height, BLACKNESS);
    // The null rectangle clears the alpha of the whole buffer.
    BufferedPaintSetAlphaDyn(state->uxtheme, buffer, nullptr, 0);
    ::PatBlt(dc, rect.left, rect.top, width, height, WHITENESS);
    if (frame)
        ::InflateRect(&rect, -1, -1);
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), kPrintEverything);
    if (frame) {
        ::InflateRect(&rect, 1, 1);
        ::FrameRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    // Comes after all drawing because GDI does not maintain alpha: pixels drawn later could turn
    // transparent again. With frame, rect is the enlarged one here, so the frame becomes opaque
    // too.
    BufferedPaintMakeOpaqueDyn(state->uxtheme, buffer, &rect);
    // From here the caller owns the buffer and must pass it to EndControlBuffer.
    result.buffer = buffer;
    result.dc = dc;
    return result;
}

void PaintControlBuffered(const RECT* rect, HWND control, HDC target, bool frame)
{
    if (rect == nullptr)
        return;
    const ControlBuffer painted = PaintControlIntoBuffer(*rect, control, target, frame);
    // The state is looked up again because the control has handled a message in between;
    // EndControlBuffer accepts null for either argument.
    if (painted.buffer != nullptr)
        EndControlBuffer(AeroStateOf(control), painted.buffer);
}

void EndControlBuffer(const AeroSubclassState* state, HPAINTBUFFER buffer)
{
    if (state != nullptr && buffer != nullptr)
        EndBufferedPaintDyn(state->uxtheme, buffer);
}

void DrawClientEdgeOnParent(HWND control, const AeroSubclassState* state)
{
    if (!(::GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
        return;
    // Zero is what remains when there is no state or the theme cannot be opened, and it leads to
    // the black frame.
    COLORREF colour = 0;
    if (state != nullptr)
        GetEditBorderColor(state->uxtheme, control, &colour);
    FrameWindowOnParent(control, glass::OpaqueArgb(colour));
}

void FrameWindowOnParent(HWND window, uint32_t argb)
{
    HWND parent = ::GetParent(window);
    if (parent == nullptr)
        return;
    RECT rect{};
    ::GetWindowRect(window, &rect);
    POINT origin{0, 0};
    ::ClientToScreen(parent, &origin);
    // Both inputs are in screen coordinates; the parent's client origin is passed so that the
    // outline comes out relative to the parent's context.
    const glass::Outline outline = glass::ClientEdgeOnParent(BoxOf(rect), origin.x, origin.y);
    HDC dc = ::GetDC(parent);
    if (dc == nullptr)
        return;
    // The added 1 cancels the 1 that DrawRectGdiplus takes off. An outline at x = 10 with width 99
    // gives right = 110, and 110 - 10 - 1 is 99 again.
    const RECT onParent{outline.x, outline.y, outline.x + outline.width + 1, outline.y + outline.height + 1};
    DrawRectGdiplus(onParent, dc, kDashSolid, argb, 1.0f);
    ::ReleaseDC(parent, dc);
}

// state must not be null. Its two cached numbers hold the selection's start and end as of the last
// repaint made here.
void RefreshEditOnSelectionChange(AeroSubclassState* state, HWND edit)
{
    DWORD start = 0, end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (static_cast<LONG>(start) == state->cachedFirst && static_cast<LONG>(end) == state->cachedSecond)
        return;
    // Stored before the repaint, because UpdateWindow runs the edit's WM_PAINT before it returns.
    state->cachedFirst = static_cast<LONG>(start);
    state->cachedSecond = static_cast<LONG>(end);
    ::InvalidateRect(edit, nullptr, TRUE);
    ::UpdateWindow(edit);
}

void DrawRectGdiplus(const RECT& rect, HDC dc, int dashStyle, uint32_t argb, float width)
{
    Graphics graphics(dc);
    GpPen* pen = nullptr;
    // The order matters: no pen is created without a graphics object, so the early return leaves
    // nothing to delete.
    if (graphics.Get() == nullptr || GdipCreatePen1(argb, width, Gdiplus::UnitWorld, &pen) != Gdiplus::Ok)
        return;
    GdipSetPenDashStyle(pen, static_cast<Gdiplus::DashStyle>(dashStyle));
    // GDI+ draws the right and bottom edges at x + width and y + height. For a rectangle from 0 to
    // 100 the width 99 puts the right edge on pixel 99, the last one inside.
    const glass::Outline outline = glass::OutlineOf(BoxOf(rect));
    GdipDrawRectangleI(graphics.Get(), pen, outline.x, outline.y, outline.width, outline.height);
    GdipDeletePen(pen);
}

void DrawFocusRectDotted(const RECT& rect, HDC dc)
{
    // Despite its name, kDashDot has the value of DashStyleDot (2), not of DashStyleDashDot (3).
    DrawRectGdiplus(rect, dc, kDashDot, kOpaqueBlack, 1.0f);
}

void DrawLineGdiplus(POINT from, POINT to, HDC dc, uint32_t argb, float width)
{
    Graphics graphics(dc);
    GpPen* pen = nullptr;
    // The width is in world units, which equal pixels here as long as the context brings no
    // scaling.
    if (graphics.Get() == nullptr || GdipCreatePen1(argb, width, Gdiplus::UnitWorld, &pen) != Gdiplus::Ok)
        return;
    GdipDrawLineI(graphics.Get(), pen, from.x, from.y, to.x, to.y);
    GdipDeletePen(pen);
}

void FillRectGdiplus(const RECT& rect, HDC dc, uint32_t argb)
{
    Graphics graphics(dc);
    GpSolidFill* brush = nullptr;
    if (graphics.Get() == nullptr || GdipCreateSolidFill(argb, &brush) != Gdiplus::Ok)
        return;
    // Shares the outline's measure, so (0, 0, 100, 20) fills 99 by 19 pixels and leaves the last
    // column and row as they were.
    const glass::Outline area = glass::OutlineOf(BoxOf(rect));
    GdipFillRectangleI(graphics.Get(), reinterpret_cast<GpBrush*>(brush), area.x, area.y, area.width, area.height);
    GdipDeleteBrush(reinterpret_cast<GpBrush*>(brush));
}

void DrawBitmapCached(Gdiplus::GpBitmap* bitmap, HDC dc, int x, int y)
{
    if (bitmap == nullptr)
        return;
    Graphics graphics(dc);
    GpCachedBitmap* cached = nullptr;
    // A cached bitmap is tied to the format of the graphics object it was made for, so it is built
    // anew for each context. The source bitmap remains the caller's.
    if (graphics.Get() == nullptr || GdipCreateCachedBitmap(bitmap, graphics.Get(), &cached) != Gdiplus::Ok)
        return;
    GdipDrawCachedBitmap(graphics.Get(), cached, x, y);
    GdipDeleteCachedBitmap(cached);
}

// Relies on RECT's layout: left and top, then right and bottom, lie in memory as two POINTs, and
// each corner is converted in place.
void ScreenToClientRect(RECT* rect, HWND window)
{
    ::ScreenToClient(window, reinterpret_cast<POINT*>(&rect->left));
    ::ScreenToClient(window, reinterpret_cast<POINT*>(&rect->right));
}

void ClientToScreenRect(RECT* rect, HWND window)
{
    ::ClientToScreen(window, reinterpret_cast<POINT*>(&rect->left));
    ::ClientToScreen(window, reinterpret_cast<POINT*>(&rect->right));
}
