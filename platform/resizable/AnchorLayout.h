// Where an anchored control goes when its window changes size: each corner of the control moves by a
// share (0..100 percent) of the window's change in width and height since the layout was recorded.
// Pure arithmetic, built and tested natively.
#ifndef TARNWICK_PLATFORM_RESIZABLE_ANCHORLAYOUT_H
#define TARNWICK_PLATFORM_RESIZABLE_ANCHORLAYOUT_H

namespace resizable {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A corner's anchor in percent of the size change: {0, 0} keeps the corner where it was, {100, 100}
// moves it with the bottom-right corner of the window.
struct Anchor {
    int x = 0;
    int y = 0;
};

constexpr Anchor kTopLeft{0, 0};
constexpr Anchor kBottomRight{100, 100};

// The control's box for a window grown (or shrunk) by dx, dy since the box was recorded.
Box PlaceAnchored(const Box& recorded, Anchor topLeft, Anchor bottomRight, int dx, int dy);

}  // namespace resizable

#endif
