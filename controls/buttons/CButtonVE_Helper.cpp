/*
 * Ties msimg32's lifetime to the object, so the bound function pointer stays usable until the
 * destructor frees the library. CopyEdgeBands draws through AlphaBlendRect, so both leave the
 * target untouched without it.
 */
#include "controls/buttons/CButtonVE_Helper.h"
#include "platform/system/SystemLibrary.h"

CButtonVE_Helper::CButtonVE_Helper()
{
    m_msimg32 = LoadSystemLibrary(L"msimg32.dll");
    if (m_msimg32)
        m_alphaBlend = reinterpret_cast<AlphaBlendFunction>(::GetProcAddress(m_msimg32, "AlphaBlend"));
}

CButtonVE_Helper::~CButtonVE_Helper()
{
    if (m_msimg32)
        ::FreeLibrary(m_msimg32);
}

BOOL CButtonVE_Helper::AlphaBlendRect(int alpha, HDC dst, RECT dstRect, HDC src, RECT srcRect)
{
    if (!m_alphaBlend)
        return FALSE;
    // Clamping comes before the cast to BYTE, which would turn 256 into 0, fully transparent.
    if (alpha < 0)
        alpha = 0;
    if (alpha > 255)
        alpha = 255;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0};
    return m_alphaBlend(dst, dstRect.left, dstRect.top, dstRect.right - dstRect.left, dstRect.bottom - dstRect.top, src,
                        srcRect.left, srcRect.top, srcRect.right - srcRect.left, srcRect.bottom - srcRect.top, blend);
}

void CButtonVE_Helper::CopyEdgeBands(HDC dst, HDC src, RECT r, int cx, int cy)
{
    // The side bands leave out the rows of the top and bottom bands: with r 0,0,100,40 and cy 4
    // they run from 4 to 36.
    RECT bands[4] = {
        {r.left, r.top, r.right, r.top + cy},
        {r.left, r.bottom - cy, r.right, r.bottom},
        {r.left, r.top + cy, r.left + cx, r.bottom - cy},
        {r.right - cx, r.top + cy, r.right, r.bottom - cy},
    };
    for (const RECT& band : bands)
        AlphaBlendRect(255, dst, band, src, band);
}
