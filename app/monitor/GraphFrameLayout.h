// The graph frame's child sizes, free of windows.h.
#ifndef TARNWICK_APP_MONITOR_GRAPHFRAMELAYOUT_H
#define TARNWICK_APP_MONITOR_GRAPHFRAMELAYOUT_H

namespace monitor {

struct ChildSize {
    int width;
    int height;
};

// For a frame of width x height with count children, a header band (4 when the title has more than one
// character, else 0), a margin and a gap between children. Too small a frame gives sizes of 0 or less.
ChildSize GraphFrameChildSize(int width, int height, int count, int header, int margin, int gap);
inline int GraphFrameHeader(int titleLength) { return titleLength > 1 ? 4 : 0; }

}  // namespace monitor

#endif
