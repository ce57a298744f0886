// CButtonVE_Helper: the mixin of the library's buttons and image static that binds msimg32's
// AlphaBlend by name (one load per object) and blends rectangles with a constant alpha.
#ifndef TARNWICK_CONTROLS_CBUTTONVE_HELPER_H
#define TARNWICK_CONTROLS_CBUTTONVE_HELPER_H

#include <windows.h>

class CButtonVE_Helper {
public:
    CButtonVE_Helper();
    virtual ~CButtonVE_Helper();
    CButtonVE_Helper(const CButtonVE_Helper&) = delete;
    CButtonVE_Helper& operator=(const CButtonVE_Helper&) = delete;

    // Alpha is clamped to 0..255; the source is stretched to the destination. Does nothing and
    // returns 0 without AlphaBlend.
    BOOL AlphaBlendRect(int alpha, HDC dst, RECT dstRect, HDC src, RECT srcRect);
    // Copies the four edge bands (cy high at top and bottom, cx wide at left and right) of r from src.
    void CopyEdgeBands(HDC dst, HDC src, RECT r, int cx, int cy);

    bool HasAlphaBlend() const { return m_alphaBlend != nullptr; }

protected:
    using AlphaBlendFunction = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
    HMODULE m_msimg32 = nullptr;
    AlphaBlendFunction m_alphaBlend = nullptr;
};

#endif
