/*
 * Checks the program's visual manager by the GDI objects it hands out and by the pixels it paints.
 * The first test installs it as the framework's current manager, reads its colours, lets it erase
 * two tab areas and then removes it again, since that instance is shared by the whole process. The
 * other tests call the gradient and frame drawing on a local manager. Painting goes to an
 * off-screen image whose start colour differs from the expected one, so a match proves that
 * something was drawn.
 */
#include <gtest/gtest.h>

#include "controls/COurVisualManager.h"
#include "tests/common/WindowTestSupport.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

TEST(COurVisualManager, BecomesTheInstanceAndPaintsTabsWhite)
{
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    auto* manager = dynamic_cast<COurVisualManager*>(CMFCVisualManager::GetInstance());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetFrameMargin(), 10);
    LOGPEN pen{};
    ASSERT_TRUE(::GetObjectW(manager->GetFramePen()->m_hObject, sizeof(pen), &pen));
    // COLORREFs read 0x00BBGGRR: 0xEACABD is RGB(189, 202, 234), and the brush's 0xFFE4CB is
    // RGB(203, 228, 255).
    EXPECT_EQ(pen.lopnColor, 0xEACABDu);
    LOGBRUSH brush{};
    ASSERT_TRUE(::GetObjectW(manager->GetPanelBrush()->m_hObject, sizeof(brush), &brush));
    EXPECT_EQ(brush.lbColor, 0xFFE4CBu);

    // Only face and the two brushes get start values; face begins as black, so white must come
    // from the call.
    COLORREF dark, black, highlight, face = 0, darkShadow, light;
    CBrush* faceBrush = nullptr;
    CBrush* blackBrush = nullptr;
    manager->GetTabFrameColors(nullptr, dark, black, highlight, face, darkShadow, light, faceBrush, blackBrush);
    EXPECT_EQ(face, 0xFFFFFFu);
    EXPECT_EQ(faceBrush->m_hObject, ::GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dark, ::GetSysColor(COLOR_3DSHADOW)) << "the other colours stay the base's";

    // Each call gets its own half of the image, the frame the left 20 pixels and the area the
    // right 20, and one pixel of each half is read.
    wintest::Pixels p = wintest::Render(40, 20, RGB(10, 20, 30), [&](HDC dc) {
        EXPECT_TRUE(manager->OnEraseTabsFrame(CDC::FromHandle(dc), CRect(0, 0, 20, 20), nullptr));
        manager->OnEraseTabsArea(CDC::FromHandle(dc), CRect(20, 0, 40, 20), nullptr);
    });
    EXPECT_EQ(p.At(5, 5), kWhite);
    EXPECT_EQ(p.At(35, 5), kWhite);

    CMFCVisualManager::DestroyInstance();
    EXPECT_EQ(dynamic_cast<COurVisualManager*>(CMFCVisualManager::GetInstance()), nullptr);
}

TEST(COurVisualManager, GradientRunsAlongItsMode)
{
    COurVisualManager manager;
    const COLORREF from = RGB(255, 0, 0), to = RGB(0, 0, 255);
    wintest::Pixels horizontal = wintest::Render(100, 50, kWhite, [&](HDC dc) {
        manager.GradientFillRect(CDC::FromHandle(dc), CRect(0, 0, 100, 50), from, to, GRADIENT_FILL_RECT_H);
    });
    // Over 100 pixels a channel changes by about 2.5 per pixel, so the end pixels come close to
    // 255 without having to reach it; 240 leaves room for rounding.
    EXPECT_GT(GetRValue(horizontal.At(0, 25)), 240);
    EXPECT_GT(GetBValue(horizontal.At(99, 25)), 240);
    EXPECT_EQ(horizontal.At(30, 0), horizontal.At(30, 49)) << "no change from top to bottom";

    wintest::Pixels vertical = wintest::Render(100, 50, kWhite, [&](HDC dc) {
        manager.GradientFillRect(CDC::FromHandle(dc), CRect(0, 0, 100, 50), from, to, GRADIENT_FILL_RECT_V);
    });
    EXPECT_GT(GetRValue(vertical.At(50, 0)), 240);
    EXPECT_GT(GetBValue(vertical.At(50, 49)), 240);
    EXPECT_EQ(vertical.At(0, 20), vertical.At(99, 20)) << "no change from left to right";
}

TEST(COurVisualManager, RoundedFrameLiesTheMarginOutsideTheRectangle)
{
    COurVisualManager manager;
    // A margin of 10 turns this into (20, 20)-(140, 90). Right and bottom are exclusive, so the
    // right line is at x = 139.
    const CRect inner(30, 30, 130, 80);
    wintest::Pixels p = wintest::Render(160, 110, RGB(0, 0, 0), [&](HDC dc) {
        manager.DrawRoundedGradientFrame(CDC::FromHandle(dc), inner, manager.GetFrameMargin());
    });
    const COLORREF frame = 0xEACABD;
    EXPECT_EQ(p.At(20, 55), frame) << "left line 10 pixels outside";
    EXPECT_EQ(p.At(80, 20), frame) << "top line 10 pixels outside";
    EXPECT_EQ(p.At(139, 55), frame) << "right line";
    EXPECT_EQ(p.At(19, 55), RGB(0, 0, 0)) << "nothing outside the frame";
    // Two pixels inside the left line, clear of the frame colour. Full red with reduced blue means
    // yellow; near the right line blue must be almost full again.
    COLORREF leftInside = p.At(22, 55);
    EXPECT_EQ(GetRValue(leftInside), 255);
    EXPECT_LT(GetBValue(leftInside), 215) << "light yellow at the left";
    COLORREF rightInside = p.At(136, 55);
    EXPECT_GT(GetBValue(rightInside), 245) << "white towards the right";
}
