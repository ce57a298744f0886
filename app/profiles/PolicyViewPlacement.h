// Where the policy view opens: at the mouse pointer, but wholly inside the work area of the pointer's
// monitor (pure arithmetic, apart from the window that asks).
#ifndef TARNWICK_APP_PROFILES_POLICYVIEWPLACEMENT_H
#define TARNWICK_APP_PROFILES_POLICYVIEWPLACEMENT_H

struct ScreenPoint {
    int x, y;
};

// A screen rectangle; right and bottom lie just outside it, as in a Windows RECT.
struct ScreenArea {
    int left, top, right, bottom;
};

// The top-left corner of a window of the given size that opens with its corner at the pointer: moved left
// and up as far as it must to end inside the work area, and never left of or above the area (a window larger
// than the area keeps its top-left corner, and with it its caption, in sight).
ScreenPoint PlaceAtPointer(ScreenPoint pointer, int width, int height, const ScreenArea& workArea);

#endif
