/*
 * Turns scroll-bar codes, size changes and wheel deltas into pixel moves and step counts, working
 * only on the values passed in.
 */
#include "controls/charts/ScrollMath.h"

#include <algorithm>
#include <cstdlib>

namespace scroll {

int CodeDelta(int code, int page, int trackPosition, int position)
{
    switch (code) {
    case kLineUp:
        return -kLineStep;
    case kLineDown:
        return kLineStep;
    case kPageUp:
        return -page;
    case kPageDown:
        return page;
    case kThumbPosition:
    case kThumbTrack:
        return trackPosition - position;
    default:
        return 0;
    }
}

int ClampDelta(int position, int delta, int display, int page)
{
    // Position 50, delta 60, display 300 and page 200 would end at 110, past 100, so the move is
    // cut to 50.
    if (position + delta > display - page)
        return display - page - position;
    if (position + delta < 0)
        return -position;
    return delta;
}

Axis ResizeAxis(int view, int display, int page, int position, int barPosition)
{
    Axis axis;
    if (view < display) {
        axis.maximum = display - 1;
        if (page > 0 && position > 0)
            position = position * view / page;  // keeps the relative place when the page size changes
        axis.page = view;
        axis.position = std::min(position, display - view - 1);
        axis.amount = barPosition - axis.position;
    } else {
        // Everything fits: page, position and maximum stay 0, and the contents move back by the
        // whole old scroll position.
        axis.amount = barPosition;
    }
    return axis;
}

int WheelSteps(int delta, int wheelLines)
{
    if (wheelLines == -1)
        return 0;
    // Integer division runs left to right: 240 with 3 lines gives 2, while 60 gives 0 and is
    // raised to 1.
    const int steps = std::abs(delta) / 120 * wheelLines / 3;
    return std::max(steps, 1);
}

}  // namespace scroll
