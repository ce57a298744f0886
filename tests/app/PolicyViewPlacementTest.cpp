/*
 * Checks, with plain coordinates and no window, that a view opened at the pointer is shifted just
 * far enough to stay inside the work area.
 */
#include <gtest/gtest.h>

#include "app/profiles/PolicyViewPlacement.h"

TEST(PolicyViewPlacement, TheViewOpensAtThePointerButWhollyInsideTheWorkArea)
{
    struct Case {
        const char* what;
        ScreenPoint pointer;
        int width, height;
        ScreenArea area;
        ScreenPoint placed;
    };
    const ScreenArea desktop{0, 0, 1024, 768};
    // A second monitor left of the first, with a task bar at its bottom (negative coordinates).
    const ScreenArea leftMonitor{-1280, 0, 0, 984};
    // The right and bottom limits are the area's edge less the view's size: 1024 - 300 = 724 and
    // 768 - 200 = 568, or 0 - 300 = -300 on the left monitor. A width of 1100 would give -76, so
    // the left and top edges must have the last word, which makes it 0.
    const Case cases[] = {
        {"room enough: at the pointer", {100, 200}, 300, 200, desktop, {100, 200}},
        {"bottom right corner", {1023, 767}, 300, 200, desktop, {724, 568}},
        {"right edge only", {900, 100}, 300, 200, desktop, {724, 100}},
        {"bottom edge only", {100, 700}, 300, 200, desktop, {100, 568}},
        {"ends exactly at the edges", {724, 568}, 300, 200, desktop, {724, 568}},
        {"one pixel too far", {725, 569}, 300, 200, desktop, {724, 568}},
        {"wider and higher than the area: its corner stays in sight", {500, 500}, 1100, 800, desktop, {0, 0}},
        {"pointer on the other monitor", {-10, 980}, 300, 200, leftMonitor, {-300, 784}},
        {"top left of the other monitor", {-1280, 0}, 300, 200, leftMonitor, {-1280, 0}},
        {"work area below a task bar at the top", {50, 10}, 300, 200, {0, 30, 1024, 768}, {50, 30}},
    };
    for (const Case& c : cases) {
        const ScreenPoint placed = PlaceAtPointer(c.pointer, c.width, c.height, c.area);
        EXPECT_EQ(placed.x, c.placed.x) << c.what;
        EXPECT_EQ(placed.y, c.placed.y) << c.what;
    }
}
