/*
 * Binds the visual-theme functions at run time, so the program still runs where the theme library
 * cannot be loaded. LoadUxThemeLibrary fills one global module handle, and the vetheme wrappers
 * look up their function through it at the time of the call. When the handle or the function is
 * absent they return a plain failure value, which lets callers fall back to unthemed drawing.
 */
#include "controls/UxThemeLibrary.h"

#include <cstdlib>
#include "platform/system/SystemLibrary.h"

HMODULE g_uxThemeLibrary = nullptr;

namespace {

// The entry of a theme function, looked up at each call and never cached: the binding may be released
// at exit while a window still paints.
template <class Function>
Function Entry(const char* name)
{
    if (!g_uxThemeLibrary)
        return nullptr;
    // The cast is unchecked: the type given by each wrapper must match the real function's
    // parameters and WINAPI convention, or a 32-bit call would unbalance the stack.
    return reinterpret_cast<Function>(::GetProcAddress(g_uxThemeLibrary, name));
}

}  // namespace

bool LoadUxThemeLibrary()
{
    // A failed load leaves the handle null, so a later call tries again.
    if (g_uxThemeLibrary)
        return true;
    g_uxThemeLibrary = LoadSystemLibrary(L"UxTheme.dll");
    std::atexit(FreeUxThemeLibrary);
    return g_uxThemeLibrary != nullptr;
}

void FreeUxThemeLibrary()
{
    if (g_uxThemeLibrary)
        ::FreeLibrary(g_uxThemeLibrary);
    // Clearing the handle makes later wrapper calls return their failure values instead of jumping
    // into an unloaded module, and makes a repeated release harmless.
    g_uxThemeLibrary = nullptr;
}

// The common result of the HRESULT wrappers when their function cannot be reached, so callers can
// test it with FAILED as they would a real error.
HRESULT ThemeStubFailure()
{
    return E_FAIL;
}

namespace vetheme {

BOOL IsAppThemed()
{
    auto call = Entry<BOOL(WINAPI*)()>("IsAppThemed");
    return call ? call() : FALSE;
}

BOOL IsThemeActive()
{
    auto call = Entry<BOOL(WINAPI*)()>("IsThemeActive");
    return call ? call() : FALSE;
}

HTHEME OpenThemeData(HWND window, LPCWSTR classList)
{
    // Null is also what the real function returns when no theme data matches, so callers need only
    // one test.
    auto call = Entry<HTHEME(WINAPI*)(HWND, LPCWSTR)>("OpenThemeData");
    return call ? call(window, classList) : nullptr;
}

HRESULT CloseThemeData(HTHEME theme)
{
    auto call = Entry<HRESULT(WINAPI*)(HTHEME)>("CloseThemeData");
    return call ? call(theme) : ThemeStubFailure();
}

HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip)
{
    auto call = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>("DrawThemeBackground");
    return call ? call(theme, dc, part, state, rect, clip) : ThemeStubFailure();
}

HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const RECT* bounds, RECT* content)
{
    auto call = Entry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, RECT*)>("GetThemeBackgroundContentRect");
    return call ? call(theme, dc, part, state, bounds, content) : ThemeStubFailure();
}

HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect)
{
    auto call = Entry<HRESULT(WINAPI*)(HWND, HDC, const RECT*)>("DrawThemeParentBackground");
    return call ? call(window, dc, rect) : ThemeStubFailure();
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state)
{
    auto call = Entry<BOOL(WINAPI*)(HTHEME, int, int)>("IsThemeBackgroundPartiallyTransparent");
    return call ? call(theme, part, state) : FALSE;
}

HTHEME OpenButtonTheme(HWND window)
{
    // The module test comes first and spares the lookups. A null result means the button is to be
    // drawn unthemed; any other handle is the caller's to release with CloseThemeData.
    if (!g_uxThemeLibrary || !vetheme::IsAppThemed() || !vetheme::IsThemeActive())
        return nullptr;
    return vetheme::OpenThemeData(window, L"Button");
}

}  // namespace vetheme
