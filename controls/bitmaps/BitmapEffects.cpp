/*
 * Draws images through a monochrome mask made from their one background colour. The disabled,
 * transparent and shadow effects each build a Mask first and draw nothing when its bitmap cannot
 * be created. FillThroughMask then paints a flat colour in the image's shape, while the
 * transparent effect combines mask and image with AND and OR. The shadow effect paints a grey
 * silhouette, copies the background, reads both as pixels with ReadDIBits and lets shadow::Apply
 * darken the copy before it goes back to the destination.
 */
#include "controls/bitmaps/BitmapEffects.h"

#include <cstdlib>
#include <cstring>

#include "controls/bitmaps/CDCBitmap.h"
#include "controls/bitmaps/ShadowKernel.h"

namespace {

// Destination AND NOT source: turns the pixels where the mask is white black.
constexpr DWORD kRopAndNotSource = 0x220326;
// Paints the selected brush where the source is black, keeps the destination where it is white.
constexpr DWORD kRopBrushThroughMask = 0xB8074A;

// The monochrome mask of the image: white where the image has the transparent colour.
struct Mask {
    Mask(CDC* image, CDC* dest, COLORREF transparent, int cx, int cy)
        : bitmap(::CreateBitmap(cx, cy, 1, 1, nullptr)), dc(bitmap, dest->m_hDC)
    {
        if (!bitmap)
            return;
        // A blit from colour to monochrome makes pixels of the source DC's background colour white
        // and the rest black, so the transparent colour is set there for the copy and then put
        // back.
        COLORREF oldBk = ::SetBkColor(image->m_hDC, transparent);
        ::BitBlt(dc.m_hDC, 0, 0, cx, cy, image->m_hDC, 0, 0, SRCCOPY);
        ::SetBkColor(image->m_hDC, oldBk);
    }
    ~Mask()
    {
        // The DC goes first because GDI does not delete a bitmap that is still selected into one;
        // the member's own destructor would run too late.
        dc.DeleteDC();
        if (bitmap)
            ::DeleteObject(bitmap);
    }
    // Declared before dc, whose initializer uses it.
    HBITMAP bitmap;
    CDCBitmap dc;
};

}  // namespace

// The operation is ((dest XOR brush) AND mask) XOR brush: mask bits of 1 give dest back, bits of 0
// give the brush. This needs the mask's black and white to arrive as all zeros and all ones, hence
// the two colours set on dest.
void FillThroughMask(CDC* dest, CDC* mask, COLORREF colour, int x, int y, int cx, int cy)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    HGDIOBJ previous = ::SelectObject(dest->m_hDC, brush);
    ::SetTextColor(dest->m_hDC, 0);
    ::SetBkColor(dest->m_hDC, 0xFFFFFF);
    ::BitBlt(dest->m_hDC, x, y, cx, cy, mask->m_hDC, 0, 0, kRopBrushThroughMask);
    ::SelectObject(dest->m_hDC, previous);
    ::DeleteObject(brush);
}

void DrawBitmapDisabled(CDC* image, CDC* dest, COLORREF transparent, int x, int y, int cx, int cy)
{
    Mask mask(image, dest, transparent, cx, cy);
    if (!mask.bitmap)
        return;
    // The highlight goes down first, one pixel lower and to the right; the shadow colour then
    // covers the overlap and leaves only a light edge.
    FillThroughMask(dest, &mask.dc, ::GetSysColor(COLOR_BTNHIGHLIGHT), x + 1, y + 1, cx, cy);
    FillThroughMask(dest, &mask.dc, ::GetSysColor(COLOR_BTNSHADOW), x, y, cx, cy);
}

void DrawBitmapTransparent(CDC* image, CDC* dest, COLORREF transparent, int x, int y, int cx, int cy)
{
    Mask mask(image, dest, transparent, cx, cy);
    if (!mask.bitmap)
        return;
    HBITMAP copyBitmap = ::CreateCompatibleBitmap(dest->m_hDC, cx, cy);
    if (!copyBitmap)
        return;
    {
        // The scope ends copy before DeleteObject, because its destructor takes copyBitmap out of
        // the DC. The first operation below blackens the copy where the mask is white, so the
        // final OR adds nothing there.
        CDCBitmap copy(copyBitmap, dest->m_hDC);
        ::BitBlt(copy.m_hDC, 0, 0, cx, cy, image->m_hDC, 0, 0, SRCCOPY);
        ::BitBlt(copy.m_hDC, 0, 0, cx, cy, mask.dc.m_hDC, 0, 0, kRopAndNotSource);
        // The monochrome mask takes dest's colours when it is combined with it: white (its background
        // colour) keeps dest, and black (its text colour) must clear the image's opaque pixels before
        // the image is ORed in, or dest's text colour would tint the image.
        const COLORREF oldBk = ::SetBkColor(dest->m_hDC, 0xFFFFFF);
        const COLORREF oldText = ::SetTextColor(dest->m_hDC, 0);
        ::BitBlt(dest->m_hDC, x, y, cx, cy, mask.dc.m_hDC, 0, 0, SRCAND);
        ::BitBlt(dest->m_hDC, x, y, cx, cy, copy.m_hDC, 0, 0, SRCPAINT);
        ::SetTextColor(dest->m_hDC, oldText);
        ::SetBkColor(dest->m_hDC, oldBk);
    }
    ::DeleteObject(copyBitmap);
}

int ReadDIBits(BITMAPINFO* info, HDC dc, HBITMAP bitmap, void** bits)
{
    std::memset(&info->bmiHeader, 0, sizeof(info->bmiHeader));
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of 0, GetDIBits only fills in the header with the bitmap's
    // size and format.
    if (!::GetDIBits(dc, bitmap, 0, 0, nullptr, info, DIB_RGB_COLORS))
        return 0;
    BITMAPINFOHEADER& header = info->bmiHeader;
    // Rows are padded to whole DWORDs: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32
    // gives 8 DWORDs.
    int row = (header.biBitCount * header.biWidth + 31) / 32;
    if (header.biSizeImage == 0)
        header.biSizeImage = static_cast<DWORD>(row * 4 * std::abs(header.biHeight));
    if (!bits)
        return row;
    void* buffer = std::malloc(header.biSizeImage);
    if (!buffer)
        return 0;
    header.biSize = sizeof(BITMAPINFOHEADER);
    // Asks for plain pixels without colour masks, whatever compression the query reported.
    header.biCompression = BI_RGB;
    if (!::GetDIBits(dc, bitmap, 0, static_cast<UINT>(std::abs(header.biHeight)), buffer, info, DIB_RGB_COLORS)) {
        // The caller's pointer is set only on success, so a pointer that began as null can be
        // passed to free() either way.
        std::free(buffer);
        return 0;
    }
    *bits = buffer;
    return row;
}

void DrawBitmapShadow(CDC* image, CDC* dest, COLORREF transparent, int x, int y, int cx, int cy)
{
    Mask mask(image, dest, transparent, cx, cy);
    if (!mask.bitmap)
        return;
    // Four extra pixels on each side: two for the spread of the blur and two more that the kernel
    // reads beyond it.
    const int width = cx + 8;
    const int height = cy + 8;

    // 32-bit bitmaps of the silhouette and of the background under it. A DIB section fixes the
    // format whatever the screen's depth is.
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    // A positive height stores rows bottom-up. The result is the same because the kernel and the
    // margins are symmetric: row 2 from either edge bounds the same cy + 4 rows.
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* unused = nullptr;
    HBITMAP silhouette = ::CreateDIBSection(dest->m_hDC, &format, DIB_RGB_COLORS, &unused, nullptr, 0);
    HBITMAP background = ::CreateDIBSection(dest->m_hDC, &format, DIB_RGB_COLORS, &unused, nullptr, 0);
    if (silhouette && background) {
        {
            // The memory DC must end before ReadDIBits, since GetDIBits requires a bitmap that is
            // not selected into a DC; the same holds for the background below.
            CDCBitmap silhouetteDc(silhouette, dest->m_hDC);
            RECT all{0, 0, width, height};
            ::FillRect(silhouetteDc.m_hDC, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
            FillThroughMask(&silhouetteDc, &mask.dc, 0x808080, 4, 4, cx, cy);
        }
        {
            // Buffer pixel (0, 0) is dest (x - 2, y - 2), so the silhouette's (4, 4) falls on (x +
            // 2, y + 2), which gives the shadow its offset.
            CDCBitmap backgroundDc(background, dest->m_hDC);
            ::BitBlt(backgroundDc.m_hDC, 0, 0, width, height, dest->m_hDC, x - 2, y - 2, SRCCOPY);
        }
        BITMAPINFO silhouetteInfo{}, backgroundInfo{};
        void* silhouetteBits = nullptr;
        void* backgroundBits = nullptr;
        int silhouetteRow = ReadDIBits(&silhouetteInfo, dest->m_hDC, silhouette, &silhouetteBits);
        int backgroundRow = silhouetteRow ? ReadDIBits(&backgroundInfo, dest->m_hDC, background, &backgroundBits) : 0;
        // Apply walks both arrays with one stride, so their row lengths must agree.
        if (silhouetteRow && backgroundRow == silhouetteRow) {
            shadow::Apply(static_cast<const uint8_t*>(silhouetteBits), static_cast<uint8_t*>(backgroundBits), cx, cy,
                          static_cast<size_t>(silhouetteRow) * 4);
            ::StretchDIBits(dest->m_hDC, x, y, cx + 4, cy + 4, 2, 2, cx + 4, cy + 4, backgroundBits, &backgroundInfo,
                            DIB_RGB_COLORS, SRCCOPY);
        }
        std::free(silhouetteBits);
        std::free(backgroundBits);
    }
    if (silhouette)
        ::DeleteObject(silhouette);
    if (background)
        ::DeleteObject(background);
}
