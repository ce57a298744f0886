// The bitmap effects and the memory DC under the buttons, checked by their pixels on memory DCs.
#include <gtest/gtest.h>

#include "controls/bitmaps/BitmapEffects.h"
#include "controls/buttons/CButtonVE_Helper.h"
#include "controls/bitmaps/CDCBitmap.h"
#include "tests/common/WindowTestSupport.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// An image DC of w × h filled with one colour and, when inner is not CLR_INVALID, a centre square of
// another, half the size.
class Image {
public:
    Image(int w, int h, COLORREF fill, COLORREF inner = CLR_INVALID)
        : m_screen(::GetDC(nullptr)), m_bitmap(::CreateCompatibleBitmap(m_screen, w, h)), m_dc(m_bitmap, m_screen)
    {
        m_dc.FillSolidRect(0, 0, w, h, fill);
        if (inner != CLR_INVALID)
            m_dc.FillSolidRect(w / 4, h / 4, w / 2, h / 2, inner);
    }
    ~Image()
    {
        m_dc.DeleteDC();
        ::DeleteObject(m_bitmap);
        ::ReleaseDC(nullptr, m_screen);
    }
    CDC* dc() { return &m_dc; }

private:
    HDC m_screen;
    HBITMAP m_bitmap;
    CDCBitmap m_dc;
};

// Runs draw on a CDC wrapper of the render target.
wintest::Pixels Draw(int w, int h, COLORREF background, const std::function<void(CDC*)>& draw)
{
    return wintest::Render(w, h, background, [&](HDC target) {
        CDC dc;
        dc.Attach(target);
        draw(&dc);
        dc.Detach();
    });
}

}  // namespace

TEST(BitmapEffects, TransparentDrawingKeepsTheImageColoursWhateverTheTextColour)
{
    // 14 × 14 green on magenta, like the command links' arrows; the text colour is what the button's text
    // left in the DC.
    Image arrow(14, 14, kMagenta, kGreen);
    const auto pixels = Draw(20, 20, kWhite, [&](CDC* dc) {
        dc->SetTextColor(kRed);
        DrawBitmapTransparent(arrow.dc(), dc, kMagenta, 3, 3, 14, 14);
    });
    EXPECT_EQ(pixels.At(10, 10), kGreen) << "an opaque pixel is the image's, not tinted by the text colour";
    EXPECT_EQ(pixels.At(4, 4), kWhite) << "a transparent pixel keeps the background";
    EXPECT_EQ(pixels.At(1, 1), kWhite) << "outside the image";
}

TEST(BitmapEffects, AnImageWithoutTransparentPixelsMasksItsWholeRectangle)
{
    Image solid(6, 6, kRed);
    const auto transparent = Draw(16, 16, kWhite, [&](CDC* dc) {
        DrawBitmapTransparent(solid.dc(), dc, kMagenta, 5, 5, 6, 6);
    });
    for (int y = 5; y < 11; ++y)
        for (int x = 5; x < 11; ++x)
            EXPECT_EQ(transparent.At(x, y), kRed) << x << "," << y;
    EXPECT_EQ(transparent.At(4, 4), kWhite);
    EXPECT_EQ(transparent.At(11, 11), kWhite);

    // Disabled: two filled rectangles, the highlight one pixel down and right under the shadow.
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const auto disabled = Draw(16, 16, kBlack, [&](CDC* dc) {
        DrawBitmapDisabled(solid.dc(), dc, kMagenta, 5, 5, 6, 6);
    });
    EXPECT_EQ(disabled.At(5, 5), shadow);
    EXPECT_EQ(disabled.At(10, 10), shadow);
    EXPECT_EQ(disabled.At(11, 11), highlight);
    EXPECT_EQ(disabled.At(11, 6), highlight);
    EXPECT_EQ(disabled.At(4, 4), kBlack);
    EXPECT_EQ(disabled.At(12, 12), kBlack);

    // Shadow: a blurred rectangle moved by (2, 2), at most half dark, fading out over its edge.
    const auto shadowed = Draw(24, 24, kWhite, [&](CDC* dc) {
        DrawBitmapShadow(solid.dc(), dc, kMagenta, 5, 5, 6, 6);
    });
    const COLORREF middle = shadowed.At(10, 10);
    EXPECT_EQ(GetRValue(middle), 128);
    EXPECT_EQ(GetGValue(middle), GetRValue(middle)) << "grey";
    EXPECT_GT(GetRValue(shadowed.At(14, 10)), GetRValue(middle)) << "lighter towards the edge";
    EXPECT_LT(GetRValue(shadowed.At(14, 10)), 255);
    EXPECT_EQ(shadowed.At(3, 3), kWhite) << "outside the blur";
    EXPECT_EQ(shadowed.At(20, 20), kWhite);
}

TEST(BitmapEffects, AlphaIsClampedNeverWrapped)
{
    CButtonVE_Helper helper;
    ASSERT_TRUE(helper.HasAlphaBlend());
    Image black(8, 8, kBlack);
    const RECT area{0, 0, 8, 8};
    const struct {
        int alpha;
        COLORREF result;
    } cases[] = {
        {300, kBlack},    // 255: the source replaces the destination (300 wrapped would be 44)
        {-20, kWhite},    // 0: nothing changes (-20 wrapped would be 236)
        {255, kBlack},
        {0, kWhite},
    };
    for (const auto& c : cases) {
        const auto pixels = Draw(8, 8, kWhite, [&](CDC* dc) {
            helper.AlphaBlendRect(c.alpha, dc->m_hDC, area, black.dc()->m_hDC, area);
        });
        EXPECT_EQ(pixels.At(4, 4), c.result) << "alpha " << c.alpha;
    }
}

TEST(BitmapEffects, EdgeBandsOfZeroWidthCopyNothingOnThatAxis)
{
    CButtonVE_Helper helper;
    Image black(20, 20, kBlack);
    const RECT r{2, 2, 18, 18};
    const auto vertical = Draw(20, 20, kWhite, [&](CDC* dc) { helper.CopyEdgeBands(dc->m_hDC, black.dc()->m_hDC, r, 0, 3); });
    EXPECT_EQ(vertical.At(10, 2), kBlack) << "top band";
    EXPECT_EQ(vertical.At(10, 17), kBlack) << "bottom band";
    EXPECT_EQ(vertical.At(2, 10), kWhite) << "no left band";
    EXPECT_EQ(vertical.At(17, 10), kWhite) << "no right band";
    EXPECT_EQ(vertical.At(10, 10), kWhite) << "the middle";
    const auto horizontal = Draw(20, 20, kWhite, [&](CDC* dc) { helper.CopyEdgeBands(dc->m_hDC, black.dc()->m_hDC, r, 3, 0); });
    EXPECT_EQ(horizontal.At(10, 2), kWhite);
    EXPECT_EQ(horizontal.At(2, 10), kBlack);
    EXPECT_EQ(horizontal.At(17, 10), kBlack);
}

TEST(BitmapEffects, ABufferAtANonZeroOriginDrawsInTargetCoordinatesAndGoesBackToTheSamePlace)
{
    const auto pixels = Draw(60, 60, kWhite, [&](CDC* dc) {
        CDCBitmap buffer(dc->m_hDC, RECT{10, 20, 40, 50});
        buffer.FillSolidRect(10, 20, 30, 30, kGreen);   // the whole buffer, in the target's coordinates
        buffer.FillSolidRect(10, 20, 15, 15, kRed);     // its top-left quarter
        EXPECT_EQ(dc->GetPixel(15, 25), kWhite) << "nothing reaches the target before the buffer ends";
    });
    EXPECT_EQ(pixels.At(10, 20), kRed);
    EXPECT_EQ(pixels.At(24, 34), kRed);
    EXPECT_EQ(pixels.At(25, 35), kGreen);
    EXPECT_EQ(pixels.At(39, 49), kGreen);
    EXPECT_EQ(pixels.At(9, 20), kWhite) << "left of the rectangle";
    EXPECT_EQ(pixels.At(10, 19), kWhite) << "above it";
    EXPECT_EQ(pixels.At(40, 49), kWhite) << "right of it";
    EXPECT_EQ(pixels.At(39, 50), kWhite) << "below it";
}
