// The test side of the seams in place of dwmapi.dll and uxtheme.dll: composition switched on and off, the
// frame extensions, the ended paint buffers with their pixels and the theme text calls, bound by name from
// the seams loaded in this process. Loaded() is false where the test's environment did not put the seams in
// place (Wine's own DLLs lack these exports).
#ifndef TARNWICK_TESTS_SEAMS_SEAMCLIENT_H
#define TARNWICK_TESTS_SEAMS_SEAMCLIENT_H

#include <windows.h>

#include <vector>

#include "tests/seams/SeamApi.h"

namespace seam {

class Dwm {
public:
    Dwm();
    bool Loaded() const { return m_setComposition != nullptr; }
    void SetComposition(bool enabled) const;
    LONG CompositionQueries() const;
    LONG ExtendFrameCount() const;
    bool LastExtendFrame(HWND* window, MARGINS* margins) const;

private:
    SeamSetCompositionFn m_setComposition = nullptr;
    SeamCountFn m_queries = nullptr;
    SeamCountFn m_extendCount = nullptr;
    SeamLastExtendFrameFn m_lastExtend = nullptr;
};

// One ended buffer: its record and its pixels (ARGB, top row first).
struct Buffer {
    SeamBuffer record{};
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * record.width + x]; }
    BYTE AlphaAt(int x, int y) const { return static_cast<BYTE>(At(x, y) >> 24); }
    // Pixels whose alpha is not 0, within [x0, x1) × [y0, y1).
    int OpaqueIn(int x0, int y0, int x1, int y1) const;
};

class Uxtheme {
public:
    Uxtheme();
    bool Loaded() const { return m_reset != nullptr; }
    void Reset() const;
    std::vector<Buffer> Buffers() const;
    std::vector<SeamText> Texts() const;
    void SetGlowSize(LONG size) const;
    void SetBufferedPaintInitResult(HRESULT result) const;
    LONG BufferedPaintInits() const;
    LONG BufferedPaintUnInits() const;
    LONG LiveBuffers() const;

private:
    SeamResetFn m_reset = nullptr;
    SeamCountFn m_bufferCount = nullptr;
    SeamGetBufferFn m_getBuffer = nullptr;
    SeamCountFn m_textCount = nullptr;
    SeamGetTextFn m_getText = nullptr;
    SeamSetIntFn m_setGlowSize = nullptr;
    SeamSetIntFn m_setInitResult = nullptr;
    SeamCountFn m_inits = nullptr;
    SeamCountFn m_uninits = nullptr;
    SeamCountFn m_live = nullptr;
};

}  // namespace seam

#endif
