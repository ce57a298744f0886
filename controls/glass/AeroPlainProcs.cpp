// The glass procedures of the controls that paint themselves opaque into a buffer: list boxes, list views,
// headers, date-time pickers, tree views, progress bars and up-down controls.
#include "controls/glass/AeroProcs.h"
#include "controls/glass/GlassBindings.h"
#include "controls/glass/GlassPaint.h"

namespace {

constexpr UINT kPrintEverything = PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND;

// BeginPaint, the generic repaint over the update rectangle, EndPaint.
void PaintUpdateBuffered(HWND window, const AeroSubclassState* state, bool frame, bool clientEdge)
{
    PAINTSTRUCT paint{};
    if (HDC dc = ::BeginPaint(window, &paint)) {
        PaintControlBuffered(&paint.rcPaint, window, dc, frame);
        if (clientEdge)
            DrawClientEdgeOnParent(window, state);
    }
    ::EndPaint(window, &paint);
}

// The control printed opaque into an erased buffer over its client rectangle on dc.
void PrintOpaque(HWND window, const AeroSubclassState* state, HDC dc)
{
    RECT client{};
    ::GetClientRect(window, &client);
    BP_PAINTPARAMS params{sizeof(BP_PAINTPARAMS), BPPF_ERASE, nullptr, nullptr};
    HDC bufferDc = nullptr;
    HPAINTBUFFER buffer = BeginBufferedPaintDyn(state->uxtheme, dc, &client, &params, &bufferDc);
    if (buffer == nullptr || bufferDc == nullptr)
        return;
    ::PatBlt(bufferDc, client.left, client.top, client.right - client.left, client.bottom - client.top, BLACKNESS);
    ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc), kPrintEverything);
    BufferedPaintMakeOpaqueDyn(state->uxtheme, buffer, &client);
    EndBufferedPaintDyn(state->uxtheme, buffer);
}

// A one-pixel column or row of the control left transparent: an erased buffer filled black.
void ClearEdge(const AeroSubclassState* state, HDC dc, const RECT& edge)
{
    BP_PAINTPARAMS params{sizeof(BP_PAINTPARAMS), BPPF_ERASE, nullptr, nullptr};
    HDC bufferDc = nullptr;
    HPAINTBUFFER buffer = BeginBufferedPaintDyn(state->uxtheme, dc, &edge, &params, &bufferDc);
    if (buffer == nullptr)
        return;
    if (bufferDc != nullptr)
        ::PatBlt(bufferDc, edge.left, edge.top, edge.right - edge.left, edge.bottom - edge.top, BLACKNESS);
    EndBufferedPaintDyn(state->uxtheme, buffer);
}

// The generic repaint over the update rectangle.
void PaintHeader(HWND window, AeroSubclassState* state, HDC dc, const RECT& update)
{
    PaintControlBuffered(&update, window, dc, (state->flags & ASF_FRAME) != 0);
}

void PaintDateTimePick(HWND window, AeroSubclassState* state, HDC dc, const RECT&)
{
    PrintOpaque(window, state, dc);
}

// The bar with its border, its four corner pixels left transparent.
void PaintProgress(HWND window, AeroSubclassState* state, HDC dc, const RECT&)
{
    // The whole window, border included, in the control's client coordinates.
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ScreenToClientRect(&rect, window);
    // The corners are cleared in the same buffer before it ends: a second buffer opened without erasing
    // would not be sure to start from this image.
    const ControlBuffer painted = PaintControlIntoBuffer(rect, window, dc, false);
    if (painted.buffer != nullptr) {
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        const POINT corners[4] = {{0, 0}, {0, h - 1}, {w - 1, 0}, {w - 1, h - 1}};
        for (const POINT& corner : corners)
            ::SetPixel(painted.dc, corner.x, corner.y, 0);
        EndControlBuffer(state, painted.buffer);
    }
}

// The arrows printed into an erased buffer, their outer pixels left transparent; nothing without a theme.
void PaintUpDown(HWND window, AeroSubclassState* state, HDC dc, const RECT&)
{
    HTHEME theme = OpenThemeDataDyn(state->uxtheme, window, L"Spin");
    if (theme != nullptr) {
        RECT client{};
        ::GetClientRect(window, &client);
        BP_PAINTPARAMS params{sizeof(BP_PAINTPARAMS), BPPF_ERASE, nullptr, nullptr};
        HDC bufferDc = nullptr;
        HPAINTBUFFER buffer = BeginBufferedPaintDyn(state->uxtheme, dc, &client, &params, &bufferDc);
        if (buffer != nullptr) {
            if (bufferDc != nullptr) {
                ::PatBlt(bufferDc, client.left, client.top, client.right - client.left, client.bottom - client.top,
                         BLACKNESS);
                ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc), PRF_CLIENT | PRF_CHECKVISIBLE);
            }
            EndBufferedPaintDyn(state->uxtheme, buffer);
        }
        // The outer pixels stay transparent: left and right columns, top row and, unless horizontal, the
        // bottom row.
        ClearEdge(state, dc, RECT{client.left, client.top, client.left + 1, client.bottom});
        ClearEdge(state, dc, RECT{client.right - 1, client.top, client.right, client.bottom});
        ClearEdge(state, dc, RECT{client.left, client.top, client.right, client.top + 1});
        if (!(::GetWindowLongPtrW(window, GWL_STYLE) & UDS_HORZ))
            ClearEdge(state, dc, RECT{client.left, client.bottom - 1, client.right, client.bottom});
        CloseThemeDataDyn(state->uxtheme, theme);
    }
}

}  // namespace

LRESULT CALLBACK AeroListBoxProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, AeroListBoxProc, window, msg, wParam, lParam);
    if (!GlassGateOpen(window, state))
        return CallPrevious(state, window, msg, wParam, lParam);
    if (msg == WM_PAINT) {
        PaintUpdateBuffered(window, state, false, true);
        return 1;
    }
    const LRESULT result = CallPrevious(state, window, msg, wParam, lParam);
    if (msg == WM_NCPAINT || msg == WM_VSCROLL)
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return result;
}

LRESULT CALLBACK AeroListViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, AeroListViewProc, window, msg, wParam, lParam);
    if (!GlassGateOpen(window, state))
        return CallPrevious(state, window, msg, wParam, lParam);
    if (msg == WM_PAINT) {
        PaintUpdateBuffered(window, state, (state->flags & ASF_FRAME) != 0, false);
        DrawClientEdgeOnParent(window, state);
        return 1;
    }
    const LRESULT result = CallPrevious(state, window, msg, wParam, lParam);
    if (msg == WM_NCPAINT || msg == WM_HSCROLL || msg == WM_VSCROLL) {
        if (auto header = reinterpret_cast<HWND>(::SendMessageW(window, LVM_GETHEADER, 0, 0)))
            ::RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return result;
}

LRESULT CALLBACK AeroHeaderProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PaintOnlyProcedure(AeroHeaderProc, PaintHeader, window, msg, wParam, lParam);
}

LRESULT CALLBACK AeroDateTimePickProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PaintOnlyProcedure(AeroDateTimePickProc, PaintDateTimePick, window, msg, wParam, lParam);
}

LRESULT CALLBACK AeroTreeViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, AeroTreeViewProc, window, msg, wParam, lParam);
    if (!GlassGateOpen(window, state) || msg != WM_PAINT)
        return CallPrevious(state, window, msg, wParam, lParam);
    const LRESULT result = CallPrevious(state, window, msg, wParam, lParam);
    if (HDC dc = ::GetDC(window)) {
        PrintOpaque(window, state, dc);
        ::ReleaseDC(window, dc);
    }
    DrawClientEdgeOnParent(window, state);
    return result;
}

LRESULT CALLBACK AeroProgressProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PaintOnlyProcedure(AeroProgressProc, PaintProgress, window, msg, wParam, lParam);
}

LRESULT CALLBACK AeroUpDownProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PaintOnlyProcedure(AeroUpDownProc, PaintUpDown, window, msg, wParam, lParam);
}
