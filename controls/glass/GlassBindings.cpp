/*
 * Turns theme and composition calls into a lookup by name followed by a call through the pointer
 * found. Bind does the lookup and yields either a function or null with a failure code, so a
 * wrapper either makes the call or reports why it could not. Wrappers that return a handle or a
 * BOOL drop that code and answer null or FALSE. Apart from the thread's last error, nothing is
 * kept between calls.
 */
#include "controls/glass/GlassBindings.h"

#include <vssym32.h>

namespace {

constexpr int kTextGlowSizePart = 0, kTextGlowSizeState = 0;
constexpr int kBorderColorPart = 5, kBorderColorState = 1;
constexpr ULONG kGetThemeBitmapDirect = 1;  // GBF_DIRECT
constexpr int kTrueSize = 1;                 // TS_TRUE

// The named function of the holder's module, or null with the failure the wrappers report: OLE_E_BLANK
// (also set as the last error) for an empty holder, the failed lookup's error otherwise.
template <class Fn>
Fn Bind(ModuleHolder* holder, const char* name, HRESULT* failure)
{
    // Tested before the lookup because GetProcAddress with a null module would search the
    // program's own executable instead of failing.
    if (holder == nullptr || holder->module == nullptr) {
        ::SetLastError(static_cast<DWORD>(OLE_E_BLANK));
        *failure = OLE_E_BLANK;
        return nullptr;
    }
    // GetProcAddress adds no reference to the module, so the pointer is good only while the holder
    // keeps the DLL loaded. Fn must match the export's signature and calling convention exactly;
    // the casts hide any mismatch from the compiler.
    auto function = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(holder->module, name)));
    // failure is written only when null is returned. The last error has to be read at once, before
    // another API call can replace it.
    if (function == nullptr)
        *failure = HresultFromLastError(::GetLastError());
    return function;
}

}  // namespace

HRESULT HresultFromLastError(DWORD error)
{
    // The signed view separates the cases: a code that is already a failing HRESULT has its top
    // bit set and so is negative. OLE_E_BLANK passes through, while 127 (procedure not found)
    // becomes 0x8007007F. An error of 0 stays 0, which reads as S_OK.
    const auto value = static_cast<HRESULT>(error);
    if (value <= 0)
        return value;
    return static_cast<HRESULT>((error & 0xFFFF) | 0x80070000u);
}

BOOL DwmIsCompositionEnabledDyn(ModuleHolder* dwmapi)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(BOOL*)>(dwmapi, "DwmIsCompositionEnabled", &failure);
    BOOL enabled = FALSE;
    // A missing DLL, a missing export and a failed call all count as composition off, so callers
    // need no separate test for older systems.
    if (function == nullptr || FAILED(function(&enabled)))
        return FALSE;
    return enabled ? TRUE : FALSE;
}

HRESULT DwmExtendFrameIntoClientAreaDyn(ModuleHolder* dwmapi, HWND window, const MARGINS* margins)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HWND, const MARGINS*)>(dwmapi, "DwmExtendFrameIntoClientArea", &failure);
    return function != nullptr ? function(window, margins) : failure;
}

// Buffered painting is set up per thread: each successful call needs a matching
// BufferedPaintUnInitDyn on the same thread.
HRESULT BufferedPaintInitDyn(ModuleHolder* uxtheme)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)()>(uxtheme, "BufferedPaintInit", &failure);
    return function != nullptr ? function() : failure;
}

HRESULT BufferedPaintUnInitDyn(ModuleHolder* uxtheme)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)()>(uxtheme, "BufferedPaintUnInit", &failure);
    return function != nullptr ? function() : failure;
}

HTHEME OpenThemeDataDyn(ModuleHolder* uxtheme, HWND window, LPCWSTR classList)
{
    HRESULT failure = S_OK;
    auto function = Bind<HTHEME(WINAPI*)(HWND, LPCWSTR)>(uxtheme, "OpenThemeData", &failure);
    // Null also comes back when the call succeeds in binding but no theme data matches the class,
    // so callers must test the handle in either case. A handle that is not null has to go back
    // through CloseThemeDataDyn.
    return function != nullptr ? function(window, classList) : nullptr;
}

HRESULT CloseThemeDataDyn(ModuleHolder* uxtheme, HTHEME theme)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HTHEME)>(uxtheme, "CloseThemeData", &failure);
    return function != nullptr ? function(theme) : failure;
}

HPAINTBUFFER BeginBufferedPaintDyn(ModuleHolder* uxtheme, HDC target, const RECT* rect, BP_PAINTPARAMS* params,
                                   HDC* paintDc)
{
    HRESULT failure = S_OK;
    auto function = Bind<HPAINTBUFFER(WINAPI*)(HDC, const RECT*, BP_BUFFERFORMAT, BP_PAINTPARAMS*, HDC*)>(
        uxtheme, "BeginBufferedPaint", &failure);
    // The out context is cleared here because the real function, which would otherwise set it, is
    // not called; PaintControlIntoBuffer tests both the buffer and the context.
    if (function == nullptr) {
        if (paintDc != nullptr)
            *paintDc = nullptr;
        return nullptr;
    }
    return function(target, rect, BPBF_TOPDOWNDIB, params, paintDc);
}

HRESULT EndBufferedPaintDyn(ModuleHolder* uxtheme, HPAINTBUFFER buffer)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HPAINTBUFFER, BOOL)>(uxtheme, "EndBufferedPaint", &failure);
    // TRUE copies the buffer to the target before freeing it; the handle and its context are
    // invalid afterwards.
    return function != nullptr ? function(buffer, TRUE) : failure;
}

HRESULT BufferedPaintSetAlphaDyn(ModuleHolder* uxtheme, HPAINTBUFFER buffer, const RECT* rect, BYTE alpha)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HPAINTBUFFER, const RECT*, BYTE)>(uxtheme, "BufferedPaintSetAlpha", &failure);
    return function != nullptr ? function(buffer, rect, alpha) : failure;
}

HRESULT BufferedPaintMakeOpaqueDyn(ModuleHolder* uxtheme, HPAINTBUFFER buffer, const RECT* rect)
{
    return BufferedPaintSetAlphaDyn(uxtheme, buffer, rect, 255);
}

HRESULT DrawThemeTextExDyn(ModuleHolder* uxtheme, HTHEME theme, HDC dc, int part, int state, LPCWSTR text,
                           DWORD flags, RECT* rect, const DTTOPTS* options)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, LPRECT, const DTTOPTS*)>(
        uxtheme, "DrawThemeTextEx", &failure);
    // With DTT_CALCRECT in the options, rect is written as well as read, which is why it is not
    // const here.
    return function != nullptr ? function(theme, dc, part, state, text, -1, flags, rect, options) : failure;
}

HRESULT GetThemeIntDyn(ModuleHolder* uxtheme, HTHEME theme, int* value)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HTHEME, int, int, int, int*)>(uxtheme, "GetThemeInt", &failure);
    // When the binding fails, value is left as the caller set it, so the HRESULT must be checked
    // before the number is used.
    return function != nullptr ? function(theme, kTextGlowSizePart, kTextGlowSizeState, TMT_TEXTGLOWSIZE, value)
                               : failure;
}

HRESULT GetThemeColorDyn(ModuleHolder* uxtheme, HTHEME theme, COLORREF* colour)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*)>(uxtheme, "GetThemeColor", &failure);
    return function != nullptr ? function(theme, kBorderColorPart, kBorderColorState, TMT_BORDERCOLOR, colour)
                               : failure;
}

HRESULT DrawThemeBackgroundDyn(ModuleHolder* uxtheme, HTHEME theme, HDC dc, int part, int state, const RECT* rect)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>(
        uxtheme, "DrawThemeBackground", &failure);
    return function != nullptr ? function(theme, dc, part, state, rect, nullptr) : failure;
}

HRESULT GetThemeBackgroundContentRectDyn(ModuleHolder* uxtheme, HTHEME theme, HDC dc, int part, int state,
                                         const RECT* bounds, RECT* content)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, RECT*)>(
        uxtheme, "GetThemeBackgroundContentRect", &failure);
    return function != nullptr ? function(theme, dc, part, state, bounds, content) : failure;
}

HRESULT GetThemeBitmapDyn(ModuleHolder* uxtheme, HTHEME theme, int part, int state, HBITMAP* bitmap)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HTHEME, int, int, int, ULONG, HBITMAP*)>(uxtheme, "GetThemeBitmap", &failure);
    // The direct flag gives the theme's own bitmap rather than a copy, so the caller must not
    // delete it.
    return function != nullptr ? function(theme, part, state, 0, kGetThemeBitmapDirect, bitmap) : failure;
}

HRESULT GetThemePartSizeDyn(ModuleHolder* uxtheme, HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                            SIZE* size)
{
    HRESULT failure = S_OK;
    auto function = Bind<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, int, SIZE*)>(
        uxtheme, "GetThemePartSize", &failure);
    // The true size is the part's size without stretching, so it does not depend on a destination
    // rectangle.
    return function != nullptr ? function(theme, dc, part, state, rect, kTrueSize, size) : failure;
}
