/*
 * Draws a button's image and text together inside the content rectangle. DrawContent picks the
 * image for the current state, measures the text through the base, lets PlaceImage divide the
 * rectangle, then draws the text and last the image. The image passes through an off-screen bitmap
 * so that one colour can be keyed out. The text steps are calls on the base that a derived class
 * can override, and measuring and drawing have to agree for the layout to fit.
 */
#include "controls/buttons/CButtonVE_ImageT.h"

#include "controls/bitmaps/BitmapEffects.h"
#include "controls/buttons/CButtonVE.h"
#include "controls/buttons/CButtonVE2.h"
#include "controls/bitmaps/CDCBitmap.h"

namespace {

// The size of a bitmap, else of an icon (its colour bitmap, else its mask of double height); (0, 0)
// without an image.
CSize ImageSize(HBITMAP bitmap, HICON icon)
{
    BITMAP info{};
    if (bitmap)
        return ::GetObjectW(bitmap, sizeof(info), &info) ? CSize(info.bmWidth, info.bmHeight) : CSize(0, 0);
    if (!icon)
        return CSize(0, 0);
    ICONINFO iconInfo{};
    if (!::GetIconInfo(icon, &iconInfo))
        return CSize(0, 0);
    // An icon without a colour bitmap keeps two masks stacked in one bitmap, so a 32 by 64 mask
    // means a 32 by 32 icon.
    CSize size(0, 0);
    if (iconInfo.hbmColor && ::GetObjectW(iconInfo.hbmColor, sizeof(info), &info))
        size = CSize(info.bmWidth, info.bmHeight);
    else if (iconInfo.hbmMask && ::GetObjectW(iconInfo.hbmMask, sizeof(info), &info))
        size = CSize(info.bmWidth, info.bmHeight / 2);
    // GetIconInfo creates these bitmaps for the caller, so they are deleted here or they would
    // leak at each paint.
    if (iconInfo.hbmColor)
        ::DeleteObject(iconInfo.hbmColor);
    if (iconInfo.hbmMask)
        ::DeleteObject(iconInfo.hbmMask);
    return size;
}

}  // namespace

template <class Base>
CButtonVE_ImageT<Base>::~CButtonVE_ImageT()
{
    // Storing null frees both slots, so handles put straight into the public fields are freed here
    // too and must not be destroyed elsewhere.
    ReplaceImage(&m_hotBitmap, &m_hotIcon, nullptr);
    ReplaceImage(&m_disabledBitmap, &m_disabledIcon, nullptr);
}

template <class Base>
void CButtonVE_ImageT<Base>::ReplaceImage(HBITMAP* bitmapSlot, HICON* iconSlot, HBITMAP bitmap)
{
    if (*iconSlot)
        ::DestroyIcon(*iconSlot);
    *iconSlot = nullptr;
    // Setting the same bitmap again must not delete it, since the slot goes on using it.
    if (*bitmapSlot && *bitmapSlot != bitmap)
        ::DeleteObject(*bitmapSlot);
    *bitmapSlot = bitmap;
}

template <class Base>
void CButtonVE_ImageT<Base>::SetHotBitmap(HBITMAP bitmap)
{
    ReplaceImage(&m_hotBitmap, &m_hotIcon, bitmap);
    if (this->m_hWnd)
        this->Invalidate(FALSE);
}

template <class Base>
void CButtonVE_ImageT<Base>::DrawContent(CDC* dc, HTHEME theme, DWORD uiState, RECT client, RECT content, RECT text,
                                         UINT dtFlags, BOOL enabled)
{
    // The image: a disabled button's own image is shown as it is, a hot button's own image while hot.
    DWORD style = this->GetStyle();
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    GetNormalImage(&bitmap, &icon);
    // Clearing the local WS_DISABLED bit sends the button's own disabled image down the normal
    // path below instead of the embossed one.
    if ((style & WS_DISABLED) && (m_disabledBitmap || m_disabledIcon)) {
        bitmap = m_disabledBitmap;
        icon = m_disabledIcon;
        style &= ~WS_DISABLED;
    } else if (this->m_hot && (m_hotBitmap || m_hotIcon)) {
        bitmap = m_hotBitmap;
        icon = m_hotIcon;
    }
    const CSize image = ImageSize(bitmap, icon);

    CString string;
    this->GetWindowText(string);
    HFONT font = this->ContentFont();
    // The font goes in before MeasureText, because text extents depend on the font selected in the
    // DC.
    HGDIOBJ previousFont = font ? ::SelectObject(dc->m_hDC, font) : nullptr;
    CSize textSize(0, 0);
    if (!string.IsEmpty())
        textSize = this->MeasureText(dc, string, text, dtFlags);

    imagebtn::Layout layout;
    layout.text = {text.left, text.top, text.right, text.bottom};
    layout.textFlags = dtFlags;
    if (image.cx >= 1) {
        // For example, a centred text 60 wide in 0..200 with a 32 wide image on its left and gap 8
        // makes a group of 100: the image lands at x 50, the text starts at 90 and loses
        // DT_CENTER.
        layout = imagebtn::PlaceImage({layout.text, dtFlags, m_imagePosition, static_cast<int>(image.cx),
                                       static_cast<int>(image.cy), static_cast<int>(textSize.cx),
                                       static_cast<int>(textSize.cy), m_gapH, m_gapV});
    }

    // The clip keeps an oversized text or image off the border; RestoreDC at the end lifts it.
    const int saved = dc->SaveDC();
    ::IntersectClipRect(dc->m_hDC, content.left, content.top, content.right, content.bottom);
    if (textSize.cx >= 1) {
        RECT placed{layout.text.left, layout.text.top, layout.text.right, layout.text.bottom};
        this->DrawButtonText(dc, theme, uiState, client, content, placed, layout.textFlags, enabled, string);
    }
    if (previousFont)
        ::SelectObject(dc->m_hDC, previousFont);

    if ((bitmap || icon) && image.cx > 0 && image.cy > 0) {
        HBITMAP imageBitmap = ::CreateCompatibleBitmap(dc->m_hDC, image.cx, image.cy);
        // The inner block ends the life of imageDc before DeleteObject, as a bitmap still selected
        // into a DC cannot be deleted.
        if (imageBitmap) {
            {
                CDCBitmap imageDc(imageBitmap, dc->m_hDC);
                imageDc.FillSolidRect(0, 0, image.cx, image.cy,
                                      m_transparentColour == CLR_INVALID ? this->m_faceColour : m_transparentColour);
                if (bitmap)
                    imageDc.DrawState(CPoint(0, 0), image, bitmap, DSS_NORMAL);
                if (icon)
                    imageDc.DrawState(CPoint(0, 0), image, icon, DSS_NORMAL);
                // The key is read after the image is drawn. An icon with a see-through corner thus
                // yields the face colour filled in above, and a bitmap its own corner colour.
                const COLORREF key = m_transparentColour == CLR_INVALID ? imageDc.GetPixel(0, 0) : m_transparentColour;
                const int x = layout.x;
                const int y = layout.y;
                if (style & WS_DISABLED) {
                    DrawBitmapDisabled(&imageDc, dc, key, x, y, image.cx, image.cy);
                } else {
                    // The shadow lies one pixel right of and below the image.
                    if (m_shadow)
                        DrawBitmapShadow(&imageDc, dc, key, x - 1, y - 1, image.cx, image.cy);
                    // An icon carries its own mask and is drawn directly; its off-screen copy
                    // serves the shadow and the disabled look.
                    if (icon)
                        dc->DrawState(CPoint(x, y), image, icon, DSS_NORMAL);
                    else
                        DrawBitmapTransparent(&imageDc, dc, key, x, y, image.cx, image.cy);
                }
            }
            ::DeleteObject(imageBitmap);
        }
    }
    dc->RestoreDC(saved);
}

// The member definitions live in this source file, so a further Base needs its own instantiation
// here to link.
template class CButtonVE_ImageT<CButtonVE>;
template class CButtonVE_ImageT<CButtonVE2>;
