// The glass procedure of "Static" controls. In this program it paints the main window's status text on
// the glass band: the text as composited theme text with a glow, images, rectangles and frames through
// GDI+, everything with an alpha channel into a buffer. While the gate is open WM_PAINT never reaches the
// previous procedure, so an owner-painted label's own painting does not run on glass.
#include <vector>

#include "controls/glass/AeroProcs.h"
#include "controls/glass/GdiplusApi.h"
#include "controls/glass/GlassBindings.h"
#include "controls/glass/GlassPaint.h"
#include "controls/glass/GlassRules.h"

using namespace Gdiplus::DllExports;

namespace {

constexpr int kEllipsisRoom = 5;  // characters after the text: the terminator and room for an ellipsis
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// The control is asked for its own image handle, as an icon when the type bits say SS_ICON and as
// a bitmap otherwise, and a GDI+ bitmap made from it is drawn at the top left corner. Only that
// GDI+ bitmap is disposed; the handle stays with the control.
void DrawStaticImage(HWND window, HDC dc, uint32_t style)
{
    const bool icon = (style & SS_TYPEMASK) == SS_ICON;
    auto image = reinterpret_cast<HANDLE>(
        ::SendMessageW(window, STM_GETIMAGE, icon ? IMAGE_ICON : IMAGE_BITMAP, 0));
    // A control without an image draws nothing, so the buffer that PaintStatic cleared stays
    // transparent.
    if (image == nullptr)
        return;
    Gdiplus::GpBitmap* bitmap = nullptr;
    const Gdiplus::Status made = icon ? GdipCreateBitmapFromHICON(static_cast<HICON>(image), &bitmap)
                                      : GdipCreateBitmapFromHBITMAP(static_cast<HBITMAP>(image), nullptr, &bitmap);
    if (made != Gdiplus::Ok)
        return;
    DrawBitmapCached(bitmap, dc, 0, 0);
    GdipDisposeImage(reinterpret_cast<Gdiplus::GpImage*>(bitmap));
}

void DrawStaticText(HWND window, HDC dc, const AeroSubclassState* state, HTHEME theme, RECT client,
                    uint32_t style, uint32_t exStyle)
{
    const DTTOPTS options = GlassTextOptions(state->uxtheme);
    auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    // WM_GETFONT answers null for a control that uses the system font; the buffer's own font then
    // stays selected and there is nothing to restore.
    HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    const int length = ::GetWindowTextLengthW(window);
    if (length > 0) {
        // A text of 10 characters gets a zeroed buffer of 15, and GetWindowTextW may fill at most
        // 14 of them before its terminator.
        std::vector<wchar_t> text(static_cast<size_t>(length) + kEllipsisRoom, L'\0');
        if (::GetWindowTextW(window, text.data(), length + kEllipsisRoom) > 0) {
            DrawThemeTextExDyn(state->uxtheme, theme, dc, 0, 0, text.data(), glass::StaticTextFormat(style, exStyle),
                               &client, &options);
            // The border belongs to the text: a label whose text is empty gets neither.
            if (glass::StaticTextBordered(style))
                DrawRectGdiplus(client, dc, kDashSolid, kOpaqueBlack, 1.0f);
        }
    }
    if (oldFont != nullptr)
        ::SelectObject(dc, oldFont);
}

void PaintStatic(HWND window, const AeroSubclassState* state)
{
    PAINTSTRUCT paint{};
    HDC target = ::BeginPaint(window, &paint);
    if (target == nullptr) {
        ::EndPaint(window, &paint);
        return;
    }
    RECT client{};
    ::GetClientRect(window, &client);
    const auto style = static_cast<uint32_t>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<uint32_t>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    // The theme is opened before the kind of drawing is known, so without it images, fills and
    // frames are left out too; BeginPaint and EndPaint still validate the update region.
    HTHEME theme = OpenThemeDataDyn(state->uxtheme, nullptr, L"ControlPanelStyle");
    if (theme != nullptr) {
        HDC dc = nullptr;
        HPAINTBUFFER buffer = BeginBufferedPaintDyn(state->uxtheme, target, &client, nullptr, &dc);
        if (buffer != nullptr && dc != nullptr) {
            ::PatBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, BLACKNESS);
            // The alpha is cleared after the black fill and before any drawing. Pixels that
            // nothing draws on then let the glass through; clearing it later would wipe the alpha
            // of the drawing itself.
            BufferedPaintSetAlphaDyn(state->uxtheme, buffer, &paint.rcPaint, 0);
            switch (glass::StaticDrawingOf(style)) {
            case glass::StaticDrawing::Image:
                DrawStaticImage(window, dc, style);
                break;
            case glass::StaticDrawing::Fill:
                FillRectGdiplus(client, dc, glass::StaticShapeArgb(style));
                break;
            case glass::StaticDrawing::Frame:
                DrawRectGdiplus(client, dc, kDashSolid, glass::StaticShapeArgb(style), 1.0f);
                break;
            case glass::StaticDrawing::Text:
                DrawStaticText(window, dc, state, theme, client, style, exStyle);
                break;
            }
            // The buffer ends while the target is still valid, which is only until EndPaint.
            EndBufferedPaintDyn(state->uxtheme, buffer);
        }
        CloseThemeDataDyn(state->uxtheme, theme);
    }
    ::EndPaint(window, &paint);
}

}  // namespace

LRESULT CALLBACK AeroStaticProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    // Destruction is handled ahead of the gate, so the procedure detaches even while the desktop
    // is not composed. The detach may free the state, so nothing here reads it afterwards.
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, AeroStaticProc, window, msg, wParam, lParam);
    if (!GlassGateOpen(window, state))
        return CallPrevious(state, window, msg, wParam, lParam);
    if (msg == WM_PAINT) {
        PaintStatic(window, state);
        return 1;
    }
    return CallPrevious(state, window, msg, wParam, lParam);
}
