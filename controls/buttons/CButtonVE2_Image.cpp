/*
 * Keeps the normal picture as a bitmap and icon pair that ReplaceImage swaps or frees together,
 * repainting only when a window exists.
 */
#include "controls/buttons/CButtonVE2_Image.h"

CButtonVE2_Image::~CButtonVE2_Image()
{
    ReplaceImage(&m_normalBitmap, &m_normalIcon, nullptr);
}

void CButtonVE2_Image::SetBitmap(HBITMAP bitmap)
{
    ReplaceImage(&m_normalBitmap, &m_normalIcon, bitmap);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CButtonVE2_Image::GetNormalImage(HBITMAP* bitmap, HICON* icon)
{
    *bitmap = m_normalBitmap;
    *icon = m_normalIcon;
}
