// The functions of "dwmapi.dll" and "uxtheme.dll" that the glass painting uses, bound by name through a
// ModuleHolder on every call (nothing is cached): both DLLs are newer than Windows XP or gained these
// functions after it. A holder that holds no module gives OLE_E_BLANK: the HRESULT wrappers return it, the
// others set it as the last error and return 0. A function the module does not export gives the last error
// of the failed lookup, as an HRESULT (HRESULT_FROM_WIN32) from the HRESULT wrappers, 0 from the others.
#ifndef TARNWICK_CONTROLS_GLASS_GLASSBINDINGS_H
#define TARNWICK_CONTROLS_GLASS_GLASSBINDINGS_H

#include <windows.h>
#include <uxtheme.h>

#include "controls/glass/ModuleHolder.h"

// HRESULT_FROM_WIN32 as the bindings apply it to a failed lookup's last error: 0 and below unchanged.
HRESULT HresultFromLastError(DWORD error);

// TRUE only when the call succeeded and reported composition on.
BOOL DwmIsCompositionEnabledDyn(ModuleHolder* dwmapi);
HRESULT DwmExtendFrameIntoClientAreaDyn(ModuleHolder* dwmapi, HWND window, const MARGINS* margins);

HRESULT BufferedPaintInitDyn(ModuleHolder* uxtheme);
HRESULT BufferedPaintUnInitDyn(ModuleHolder* uxtheme);
HTHEME OpenThemeDataDyn(ModuleHolder* uxtheme, HWND window, LPCWSTR classList);
HRESULT CloseThemeDataDyn(ModuleHolder* uxtheme, HTHEME theme);
// Always a top-down DIB (BPBF_TOPDOWNDIB).
HPAINTBUFFER BeginBufferedPaintDyn(ModuleHolder* uxtheme, HDC target, const RECT* rect, BP_PAINTPARAMS* params,
                                   HDC* paintDc);
// Always updates the target.
HRESULT EndBufferedPaintDyn(ModuleHolder* uxtheme, HPAINTBUFFER buffer);
// rect null: the whole buffer.
HRESULT BufferedPaintSetAlphaDyn(ModuleHolder* uxtheme, HPAINTBUFFER buffer, const RECT* rect, BYTE alpha);
// Alpha 255 (uxtheme exports no function of this name: it is BufferedPaintSetAlpha with 255).
HRESULT BufferedPaintMakeOpaqueDyn(ModuleHolder* uxtheme, HPAINTBUFFER buffer, const RECT* rect);
// The text's length is always -1 (terminated).
HRESULT DrawThemeTextExDyn(ModuleHolder* uxtheme, HTHEME theme, HDC dc, int part, int state, LPCWSTR text,
                           DWORD flags, RECT* rect, const DTTOPTS* options);
// TMT_TEXTGLOWSIZE of part 0, state 0.
HRESULT GetThemeIntDyn(ModuleHolder* uxtheme, HTHEME theme, int* value);
// TMT_BORDERCOLOR of part 5, state 1.
HRESULT GetThemeColorDyn(ModuleHolder* uxtheme, HTHEME theme, COLORREF* colour);
// No clip rectangle.
HRESULT DrawThemeBackgroundDyn(ModuleHolder* uxtheme, HTHEME theme, HDC dc, int part, int state, const RECT* rect);
HRESULT GetThemeBackgroundContentRectDyn(ModuleHolder* uxtheme, HTHEME theme, HDC dc, int part, int state,
                                         const RECT* bounds, RECT* content);
// Property 0, GBF_DIRECT.
HRESULT GetThemeBitmapDyn(ModuleHolder* uxtheme, HTHEME theme, int part, int state, HBITMAP* bitmap);
// TS_TRUE; rect may be null.
HRESULT GetThemePartSizeDyn(ModuleHolder* uxtheme, HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                            SIZE* size);

#endif
