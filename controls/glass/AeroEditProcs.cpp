// The glass procedures of edits and of the controls that hold edits: combo boxes, extended combo boxes
// and IP address controls. An edit paints normally and asks its parent for colours while it paints; the
// parent's procedure then flags the edit and posts it the redraw message, and the edit repaints itself once
// more through a buffer, opaque, right after. Its own buffered repaint asks for colours again and so flags
// it again, but clears the flag when it ends, so the request it causes finds the flag clear and the cycle
// stops there.
#include <vector>

#include "controls/glass/AeroProcs.h"
#include "controls/glass/GlassBindings.h"
#include "controls/glass/GlassPaint.h"

#ifndef WM_DWMCOMPOSITIONCHANGED
#define WM_DWMCOMPOSITIONCHANGED 0x031E
#endif

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;

// WM_CTLCOLOREDIT in a procedure whose control holds edits: the edit (lParam) repaints through a buffer
// right after its own paint; the colours are the previous procedure's.
LRESULT RequestEditRepaint(const AeroSubclassState* state, HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto edit = reinterpret_cast<HWND>(lParam);
    if (AeroSubclassState* editState = AeroStateOf(edit))
        editState->flags |= ASF_EDIT_REPAINT;
    ::PostMessageW(edit, state->redrawMessage, 0, 0);
    return CallPrevious(state, window, msg, wParam, lParam);
}

void RepaintEditBuffered(HWND edit, AeroSubclassState* state)
{
    HDC dc = ::GetDC(edit);
    if (dc == nullptr)
        return;
    RECT client{};
    ::GetClientRect(edit, &client);
    BP_PAINTPARAMS params{sizeof(BP_PAINTPARAMS), 0, nullptr, nullptr};
    HDC bufferDc = nullptr;
    HPAINTBUFFER buffer = BeginBufferedPaintDyn(state->uxtheme, dc, &client, &params, &bufferDc);
    if (buffer != nullptr && bufferDc != nullptr) {
        const LONG_PTR style = ::GetWindowLongPtrW(edit, GWL_STYLE);
        const int colour = (style & (WS_DISABLED | ES_READONLY)) ? COLOR_BTNFACE : COLOR_WINDOW;
        ::FillRect(bufferDc, &client, ::GetSysColorBrush(colour));
        ::SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc), PRF_CLIENT | PRF_CHECKVISIBLE);
        BufferedPaintMakeOpaqueDyn(state->uxtheme, buffer, &client);
        EndBufferedPaintDyn(state->uxtheme, buffer);
    }
    ::ReleaseDC(edit, dc);
    state->flags &= ~ASF_EDIT_REPAINT;
}

bool KeepsCaretOnGlass(HWND edit)
{
    const LONG_PTR style = ::GetWindowLongPtrW(edit, GWL_STYLE);
    return (style & ES_MULTILINE) != 0 || (style & WS_VSCROLL) != 0;
}

struct SeparatorDots {
    HWND control;
    HDC dc;
    int seen;
};

// The dots between the fields: right of every field but the first, two pixels wide, at the font's baseline.
BOOL CALLBACK DrawSeparatorDot(HWND field, LPARAM param)
{
    auto* dots = reinterpret_cast<SeparatorDots*>(param);
    if (dots->seen++ == 0)
        return TRUE;
    RECT rect{};
    ::GetClientRect(field, &rect);
    ClientToScreenRect(&rect, field);
    ScreenToClientRect(&rect, dots->control);
    rect.left = rect.right;
    rect.right = rect.left + 2;
    auto font = reinterpret_cast<HFONT>(::SendMessageW(field, WM_GETFONT, 0, 0));
    if (font != nullptr) {
        ::SelectObject(dots->dc, font);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dots->dc, &metrics);
        rect.bottom = rect.top + metrics.tmAscent + metrics.tmInternalLeading;
    }
    rect.top = rect.bottom - 2;
    FillRectGdiplus(rect, dots->dc, kOpaqueBlack);
    return TRUE;
}

void PaintIPAddressOverlay(HWND control, const AeroSubclassState* state)
{
    HDC dc = ::GetDC(control);
    if (dc == nullptr)
        return;
    RECT client{};
    ::GetClientRect(control, &client);
    BP_PAINTPARAMS params{sizeof(BP_PAINTPARAMS), BPPF_ERASE, nullptr, nullptr};
    HDC bufferDc = nullptr;
    HPAINTBUFFER buffer = BeginBufferedPaintDyn(state->uxtheme, dc, &client, &params, &bufferDc);
    if (buffer != nullptr && bufferDc != nullptr) {
        ::PatBlt(bufferDc, client.left, client.top, client.right - client.left, client.bottom - client.top, WHITENESS);
        HGDIOBJ oldFont = ::GetCurrentObject(bufferDc, OBJ_FONT);
        SeparatorDots dots{control, bufferDc, 0};
        ::EnumChildWindows(control, DrawSeparatorDot, reinterpret_cast<LPARAM>(&dots));
        ::SelectObject(bufferDc, oldFont);
        BufferedPaintMakeOpaqueDyn(state->uxtheme, buffer, &client);
        EndBufferedPaintDyn(state->uxtheme, buffer);
    }
    ::ReleaseDC(control, dc);
}

}  // namespace

LRESULT CALLBACK AeroEditProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, AeroEditProc, window, msg, wParam, lParam);
    // A change of composition reaches the edit whatever the gate says.
    if (msg == WM_DWMCOMPOSITIONCHANGED || !GlassGateOpen(window, state))
        return CallPrevious(state, window, msg, wParam, lParam);
    if (msg == state->redrawMessage) {
        if (!(state->flags & ASF_EDIT_REPAINT))
            return CallPrevious(state, window, msg, wParam, lParam);
        RepaintEditBuffered(window, state);
        return 1;
    }
    switch (msg) {
    case WM_NCPAINT: {
        const LRESULT result = CallPrevious(state, window, msg, wParam, lParam);
        DrawClientEdgeOnParent(window, state);
        return result;
    }
    case WM_KEYDOWN:
        if (KeepsCaretOnGlass(window) && !(state->flags & ASF_CARET_HIDDEN)) {
            ::HideCaret(window);
            state->flags |= ASF_CARET_HIDDEN;
        }
        break;
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSELEAVE:
        if (KeepsCaretOnGlass(window)) {
            if (state->flags & ASF_CARET_HIDDEN) {
                ::ShowCaret(window);
                state->flags &= ~ASF_CARET_HIDDEN;
            }
            RefreshEditOnSelectionChange(state, window);
        }
        break;
    default:
        break;
    }
    return CallPrevious(state, window, msg, wParam, lParam);
}

LRESULT CALLBACK AeroComboBoxProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, AeroComboBoxProc, window, msg, wParam, lParam);
    if (!GlassGateOpen(window, state))
        return CallPrevious(state, window, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        if (HDC dc = ::BeginPaint(window, &paint))
            PaintControlBuffered(&paint.rcPaint, window, dc, (state->flags & ASF_FRAME) != 0);
        ::EndPaint(window, &paint);
        return 1;
    }
    case WM_CTLCOLOREDIT:
        return RequestEditRepaint(state, window, msg, wParam, lParam);
    default:
        return CallPrevious(state, window, msg, wParam, lParam);
    }
}

LRESULT CALLBACK AeroComboBoxExProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, AeroComboBoxExProc, window, msg, wParam, lParam);
    if (GlassGateOpen(window, state) && msg == WM_CTLCOLOREDIT)
        return RequestEditRepaint(state, window, msg, wParam, lParam);
    return CallPrevious(state, window, msg, wParam, lParam);
}

LRESULT CALLBACK AeroIPAddressProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, AeroIPAddressProc, window, msg, wParam, lParam);
    if (!GlassGateOpen(window, state))
        return CallPrevious(state, window, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        const LRESULT result = CallPrevious(state, window, msg, wParam, lParam);
        PaintIPAddressOverlay(window, state);
        return result;
    }
    case WM_NCPAINT: {
        const LRESULT result = CallPrevious(state, window, msg, wParam, lParam);
        DrawClientEdgeOnParent(window, state);
        return result;
    }
    case WM_CTLCOLOREDIT:
        return RequestEditRepaint(state, window, msg, wParam, lParam);
    default:
        return CallPrevious(state, window, msg, wParam, lParam);
    }
}
