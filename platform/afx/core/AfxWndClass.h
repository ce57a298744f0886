// Window classes of the framework: classes registered on demand by their style, cursor, background and
// icon (AfxRegisterWndClass), and the default class of windows created without a class name.
#ifndef TARNWICK_AFX_AFXWNDCLASS_H
#define TARNWICK_AFX_AFXWNDCLASS_H

#include <windows.h>

// The name of a window class of the program's module with these attributes and DefWindowProcW as its
// procedure, registered at the first call (later calls with the same attributes return the same name,
// which stays valid for the life of the process); null when the class cannot be registered.
const wchar_t* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                   HICON icon = nullptr);

// The class of windows that CWnd::CreateEx creates without a class name: double clicks, the arrow
// cursor, no background brush (such windows paint themselves).
const wchar_t* AfxDefaultWndClass();

#endif
