// The visual-styles library as the library's buttons see it: "UxTheme.dll" loaded once for the process
// and each theme function looked up by name at the moment of the call, so that a system without the
// library, or one whose library lacks a function, still runs: the call then does not happen and the
// caller gets a fallback that makes it paint in the classic way.
#ifndef TARNWICK_CONTROLS_UXTHEMELIBRARY_H
#define TARNWICK_CONTROLS_UXTHEMELIBRARY_H

#include <windows.h>
#include <uxtheme.h>

// The process's theme library; null when it is missing or not loaded yet.
extern HMODULE g_uxThemeLibrary;

// Loads "UxTheme.dll" and registers FreeUxThemeLibrary to run at process exit. A second call keeps the
// first binding. True when the library is loaded.
bool LoadUxThemeLibrary();
// Releases the library; the handle becomes null.
void FreeUxThemeLibrary();

// Stands in for a theme function that cannot be called.
HRESULT ThemeStubFailure();

// The theme functions of the buttons. Fallbacks: FALSE for the three tests, null for OpenThemeData,
// E_FAIL for the others.
namespace vetheme {
BOOL IsAppThemed();
BOOL IsThemeActive();
HTHEME OpenThemeData(HWND window, LPCWSTR classList);
HRESULT CloseThemeData(HTHEME theme);
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const RECT* bounds, RECT* content);
HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect);
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state);

// A theme for the window's "Button" class when visual styles are on and active, else null (classic).
HTHEME OpenButtonTheme(HWND window);
}  // namespace vetheme

#endif
