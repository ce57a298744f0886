// The window scroller's arithmetic: code deltas, clamping, the bar after a resize, wheel steps.
#include "controls/charts/ScrollMath.h"

#include <gtest/gtest.h>

TEST(ScrollMath, CodesMoveByLinePageOrThumbAndStayInsideTheContents)
{
    // Display 1000 wide in a page of 300: positions 0..700.
    const struct {
        int code, position, track, moved;
    } cases[] = {
        {scroll::kLineDown, 0, 0, 60},
        {scroll::kLineUp, 100, 0, -60},
        {scroll::kLineUp, 30, 0, -30},        // not before 0
        {scroll::kLineDown, 680, 0, 20},      // not past display - page
        {scroll::kPageDown, 0, 0, 300},
        {scroll::kPageDown, 500, 0, 200},
        {scroll::kPageUp, 500, 0, -300},
        {scroll::kThumbTrack, 100, 350, 250}, // dragging: track position less the position
        {scroll::kThumbPosition, 400, 120, -280},
        {6 /* SB_TOP */, 100, 0, 0},
        {8 /* SB_ENDSCROLL */, 100, 0, 0},
    };
    for (const auto& c : cases) {
        const int delta = scroll::CodeDelta(c.code, 300, c.track, c.position);
        EXPECT_EQ(scroll::ClampDelta(c.position, delta, 1000, 300), c.moved) << "code " << c.code << " at " << c.position;
    }
}

TEST(ScrollMath, ResizeKeepsTheRelativePlaceAndRemovesABarThatIsNotNeeded)
{
    const struct {
        int view, display, page, position, barPosition;
        scroll::Axis expected;
    } cases[] = {
        // First layout: a 300 view on 1000 of contents.
        {300, 1000, 0, 0, 0, {300, 0, 999, 0}},
        // Resized from page 300 at 150 to 600: the relative place is kept (150 * 600 / 300).
        {600, 1000, 300, 150, 150, {600, 300, 999, -150}},
        // Resized so that the position would pass the end: one pixel short of display - view.
        {600, 1000, 300, 400, 400, {600, 399, 999, 1}},
        // The contents fit: no bar, back to the origin.
        {1200, 1000, 300, 250, 250, {0, 0, 0, 250}},
        {1000, 1000, 300, 0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const scroll::Axis a = scroll::ResizeAxis(c.view, c.display, c.page, c.position, c.barPosition);
        EXPECT_EQ(a.page, c.expected.page) << c.view;
        EXPECT_EQ(a.position, c.expected.position) << c.view;
        EXPECT_EQ(a.maximum, c.expected.maximum) << c.view;
        EXPECT_EQ(a.amount, c.expected.amount) << c.view;
    }
}

TEST(ScrollMath, WheelNotchesScrollAtLeastOneLine)
{
    EXPECT_EQ(scroll::WheelSteps(120, 3), 1);   // one notch, the default setting: 60 pixels
    EXPECT_EQ(scroll::WheelSteps(-120, 3), 1);
    EXPECT_EQ(scroll::WheelSteps(120, 1), 1);   // 1 line: still one step
    EXPECT_EQ(scroll::WheelSteps(360, 3), 3);
    EXPECT_EQ(scroll::WheelSteps(240, 9), 6);
    EXPECT_EQ(scroll::WheelSteps(60, 3), 1);    // half a notch
    EXPECT_EQ(scroll::WheelSteps(120, -1), 0);  // page scrolling
}
