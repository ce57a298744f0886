// What the glass window procedures share: the common scheme of every procedure (its gate, the pass-through
// to the previous procedure, the detach at destruction), the glass text options, the generic buffered
// repaint of a control, the client-edge frame drawn on the parent, the theme lookups, and the GDI+ outlines
// and fills (GDI+ must have been started in the process; a failed GDI+ allocation draws nothing).
#ifndef TARNWICK_CONTROLS_GLASS_GLASSPAINT_H
#define TARNWICK_CONTROLS_GLASS_GLASSPAINT_H

#include <windows.h>
#include <uxtheme.h>

#include <cstdint>

#include "controls/glass/AeroSubclass.h"

namespace Gdiplus {
class GpBitmap;
}

// ---- The common scheme ----------------------------------------------------------------------------------
// The procedure handles the message itself only while the control's parent carries a state and the desktop
// is composed (asked on every message); otherwise the message goes on unchanged.
bool GlassGateOpen(HWND control, const AeroSubclassState* state);
bool IsDestroyMessage(UINT msg);
// The message to the state's previous procedure; DefWindowProc when the control carries no state.
LRESULT CallPrevious(const AeroSubclassState* state, HWND control, UINT msg, WPARAM wParam, LPARAM lParam);
// WM_DESTROY, WM_NCDESTROY: detach when self is still the control's procedure (another one put on top since
// keeps procedure, property and state), then the message goes to the previous procedure.
LRESULT DetachAndCallPrevious(AeroSubclassState* state, WNDPROC self, HWND control, UINT msg, WPARAM wParam,
                              LPARAM lParam);
// What a procedure that changes only its control's painting paints, on the context BeginPaint gave; update
// is the rectangle to paint.
using GlassPainter = void (*)(HWND control, AeroSubclassState* state, HDC dc, const RECT& update);
// The scheme of such a procedure (self): while the gate is open, WM_PAINT goes to painter between BeginPaint
// and EndPaint (painter is not called when BeginPaint gives no context) and answers 1; every other message
// goes on as above.
LRESULT PaintOnlyProcedure(WNDPROC self, GlassPainter painter, HWND control, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Glass text -----------------------------------------------------------------------------------------
// Composited text with a glow: 12 pixels, or the "CompositedWindow::Window" theme's glow size when it has one.
DTTOPTS GlassTextOptions(ModuleHolder* uxtheme);
// TRUE when the "CompositedWindow::Window" theme opened (with no window); its TMT_TEXTGLOWSIZE then replaces
// *size when it can be read. FALSE with ERROR_FILE_NOT_FOUND when the theme cannot be opened (empty holder,
// missing export, no such class), ERROR_INVALID_PARAMETER for a null out pointer.
BOOL GetCompositedGlowSize(ModuleHolder* uxtheme, int* size);
// The "Edit" theme's border colour for the window; FALSE (OLE_E_BLANK for an empty holder) when unavailable.
BOOL GetEditBorderColor(ModuleHolder* uxtheme, HWND window, COLORREF* colour);

// ---- Buffered repaint -----------------------------------------------------------------------------------
// A buffer over rect on target into which the control has painted itself on white, made opaque, not yet
// ended; buffer null when none could be opened.
struct ControlBuffer {
    HPAINTBUFFER buffer;
    HDC dc;
};
ControlBuffer PaintControlIntoBuffer(const RECT& rect, HWND control, HDC target, bool frame);
// The generic repaint: the control paints itself (WM_PRINTCLIENT) into a buffer over rect on white and
// shows opaque wherever it paints; with frame, a one-pixel black frame around the rectangle.
void PaintControlBuffered(const RECT* rect, HWND control, HDC target, bool frame);
// Ends a buffer (updating its target) through the control's uxtheme.
void EndControlBuffer(const AeroSubclassState* state, HPAINTBUFFER buffer);

// A control with WS_EX_CLIENTEDGE gets a one-pixel frame in the theme's edit border colour (opaque black
// when the theme has none) on its parent, along its outer edge.
void DrawClientEdgeOnParent(HWND control, const AeroSubclassState* state);
// The window's rectangle drawn on its parent's context as a one-pixel outline in colour (ARGB).
void FrameWindowOnParent(HWND window, uint32_t argb);

// After keys and clicks in a multi-line edit: when the selection moved, the edit repaints at once.
void RefreshEditOnSelectionChange(AeroSubclassState* state, HWND edit);

// ---- GDI+ ---------------------------------------------------------------------------------------------
constexpr int kDashSolid = 0;
constexpr int kDashDot = 2;
// The outline x = left, y = top, width = right - left - 1, height = bottom - top - 1.
void DrawRectGdiplus(const RECT& rect, HDC dc, int dashStyle, uint32_t argb, float width);
// A dotted opaque black outline: the focus rectangle on glass.
void DrawFocusRectDotted(const RECT& rect, HDC dc);
void DrawLineGdiplus(POINT from, POINT to, HDC dc, uint32_t argb, float width);
// Fills x = left, y = top, width = right - left - 1, height = bottom - top - 1.
void FillRectGdiplus(const RECT& rect, HDC dc, uint32_t argb);
// Draws a GDI+ bitmap at (x, y) through a cached bitmap of a graphics object on the context.
void DrawBitmapCached(Gdiplus::GpBitmap* bitmap, HDC dc, int x, int y);

// ---- Rectangles ---------------------------------------------------------------------------------------
void ScreenToClientRect(RECT* rect, HWND window);
void ClientToScreenRect(RECT* rect, HWND window);

#endif
