// What the test seams in place of dwmapi.dll and uxtheme.dll record, and the exports through which a test
// sets them up and reads them back. The seams are loaded only where a test's environment overrides the
// system DLLs (see SeamForward.h); a test binds these exports by name through SeamClient.h.
#ifndef TARNWICK_TESTS_SEAMS_SEAMAPI_H
#define TARNWICK_TESTS_SEAMS_SEAMAPI_H

#include <windows.h>
#include <uxtheme.h>

// One buffered paint, as it was when it ended: the pixels follow through SeamGetBuffer.
struct SeamBuffer {
    RECT target;          // in the target context's logical coordinates
    BOOL hadParams;       // paint parameters were given
    DWORD paintFlags;     // BP_PAINTPARAMS::dwFlags (0 without parameters)
    BOOL hasExclusion;
    RECT exclusion;
    BOOL updated;         // EndBufferedPaint with update
    int width, height;
    int alphaCalls;       // BufferedPaintSetAlpha calls on this buffer
};

// One DrawThemeTextEx call.
struct SeamText {
    wchar_t text[128];
    wchar_t themeClass[64];  // the class the theme was opened with, when the seam knows it
    DWORD textFlags;         // DT_*
    RECT rect;
    DWORD optionFlags;       // DTTOPTS::dwFlags
    int glowSize;            // DTTOPTS::iGlowSize when DTT_GLOWSIZE is set, else 0
    int part, state;
    BOOL composited;         // drawn with alpha into a 32-bit buffer
};

// The seam's environment variable: composition starts on when it is "1".
#define SEAM_COMPOSITION_VARIABLE L"TARNWICK_SEAM_COMPOSITION"

// dwmapi seam.
typedef void(WINAPI* SeamSetCompositionFn)(BOOL enabled);
typedef LONG(WINAPI* SeamCountFn)(void);
typedef BOOL(WINAPI* SeamLastExtendFrameFn)(HWND* window, MARGINS* margins);

// uxtheme seam.
typedef void(WINAPI* SeamResetFn)(void);
typedef BOOL(WINAPI* SeamGetBufferFn)(LONG index, SeamBuffer* buffer, DWORD* pixels, LONG capacity);
typedef BOOL(WINAPI* SeamGetTextFn)(LONG index, SeamText* text);
typedef void(WINAPI* SeamSetIntFn)(LONG value);

#endif
