// The window scroller's arithmetic: how far a scroll-bar code moves, the clamp to the contents, the
// scroll bar after a size change, and how many steps a wheel notch takes. Pure code; the codes are the
// Win32 SB_* values.
#ifndef TARNWICK_CONTROLS_SCROLLMATH_H
#define TARNWICK_CONTROLS_SCROLLMATH_H

namespace scroll {

enum Code : int {
    kLineUp = 0,  // also line left
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
};

// Pixels per line step.
constexpr int kLineStep = 60;

// The move asked for by a scroll code: +-60 per line, +-page per page, the thumb's track position less
// the current position for the thumb codes; 0 for every other code.
int CodeDelta(int code, int page, int trackPosition, int position);
// The move kept inside the contents: never past display - page, never before 0.
int ClampDelta(int position, int delta, int display, int page);

// One axis after a size change of the window or of the contents.
struct Axis {
    int page = 0;      // visible size while the axis scrolls, else 0
    int position = 0;  // scroll position
    int maximum = 0;   // scroll range 0..maximum
    int amount = 0;    // how far the contents move back (ScrollWindow)
};
// view: the client size without scroll bars; barPosition: the scroll bar's current position.
Axis ResizeAxis(int view, int display, int page, int position, int barPosition);

// Line steps for a wheel delta with the system's wheel setting (lines per notch): |delta| / 120 * lines
// / 3, at least 1. A setting of -1 scrolls by pages instead: returns 0.
int WheelSteps(int delta, int wheelLines);

}  // namespace scroll

#endif
