/*
 * Paints a static control's bitmap or icon with a transparent colour, an optional shadow and a
 * disabled look. OnPaint draws the image into a memory bitmap first, erases the area behind it,
 * and then copies it to the window through the effect that fits the control's state. The
 * background comes from the parent's brush unless a custom colour is set.
 */
#include "controls/labels/CStaticImageVE.h"

#include "controls/bitmaps/BitmapEffects.h"
#include "controls/bitmaps/CDCBitmap.h"

namespace {

// The fill of the memory bitmap when the transparent colour is taken from the image itself.
constexpr COLORREF kDefaultKeyFill = 0x010101;

}  // namespace

CStaticImageVE::CStaticImageVE() : m_backgroundColour(::GetSysColor(COLOR_BTNFACE))
{
}

void CStaticImageVE::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
    // The icon is asked for only when there is no bitmap, so at most one of the two is set from
    // here on.
    HICON icon = bitmap ? nullptr : reinterpret_cast<HICON>(SendMessage(STM_GETICON));
    HBRUSH parentBrush = reinterpret_cast<HBRUSH>(::SendMessageW(
        ::GetParent(m_hWnd), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(m_hWnd)));

    auto eraseArea = [&](const CRect& area) {
        if (parentBrush && !m_customBackground)
            dc.FillRect(&area, parentBrush);
        else
            dc.FillSolidRect(&area, m_backgroundColour);
    };

    if (!bitmap && !icon) {
        eraseArea(client);
        return;
    }

    CSize size;
    if (bitmap) {
        BITMAP info{};
        ::GetObjectW(bitmap, sizeof(info), &info);
        size = CSize(info.bmWidth, info.bmHeight);
    } else {
        ICONINFO info{};
        if (!::GetIconInfo(icon, &info))
            return;
        BITMAP colour{};
        if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof(colour), &colour)) {
            size = CSize(colour.bmWidth, colour.bmHeight);
        } else if (info.hbmMask && ::GetObjectW(info.hbmMask, sizeof(colour), &colour)) {
            // An icon without a colour bitmap stacks its AND and XOR masks in one bitmap, so the
            // height is halved: 32 by 64 means 32 by 32.
            size = CSize(colour.bmWidth, colour.bmHeight / 2);
        }
        // GetIconInfo creates both bitmaps for the caller, so leaving them would leak GDI objects
        // on each paint.
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        if (info.hbmMask)
            ::DeleteObject(info.hbmMask);
    }
    if (size.cx <= 0 || size.cy <= 0)
        return;

    HBITMAP memoryBitmap = ::CreateCompatibleBitmap(dc.m_hDC, size.cx, size.cy);
    if (!memoryBitmap)
        return;
    {
        // The enclosing block ends this object's life before the bitmap under it is deleted.
        CDCBitmap image(memoryBitmap, dc.m_hDC);
        image.FillSolidRect(0, 0, size.cx, size.cy,
                            m_transparentColour == CLR_INVALID ? kDefaultKeyFill : m_transparentColour);
        if (bitmap)
            image.DrawState(CPoint(0, 0), size, bitmap, DSS_NORMAL);
        else
            image.DrawState(CPoint(0, 0), size, icon, DSS_NORMAL);

        // Grows the erased area around the image: 0 to 32 becomes -1 to 35.
        CRect imageArea(client.left, client.top, client.left + size.cx, client.top + size.cy);
        imageArea.InflateRect(2, 2);
        imageArea.OffsetRect(1, 1);
        eraseArea(imageArea);

        // Read after the image is drawn, so a transparent icon corner yields the fill colour as
        // the key.
        COLORREF key = m_transparentColour == CLR_INVALID ? image.GetPixel(0, 0) : m_transparentColour;
        if (!IsWindowEnabled()) {
            DrawBitmapDisabled(&image, &dc, key, client.left, client.top, size.cx, size.cy);
        } else {
            if (m_shadow)
                DrawBitmapShadow(&image, &dc, key, client.left - 1, client.top - 1, size.cx, size.cy);
            if (icon)
                dc.DrawState(CPoint(client.left, client.top), size, icon, DSS_NORMAL);
            else
                DrawBitmapTransparent(&image, &dc, key, client.left, client.top, size.cx, size.cy);
        }
    }
    ::DeleteObject(memoryBitmap);
}

void CStaticImageVE::OnSysColorChange()
{
    CStatic::OnSysColorChange();
    // A custom background must survive a change of system colours.
    if (!m_customBackground)
        m_backgroundColour = ::GetSysColor(COLOR_BTNFACE);
}
