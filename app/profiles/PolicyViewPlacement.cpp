#include "app/profiles/PolicyViewPlacement.h"

#include <algorithm>

namespace {

// One axis: from the pointer, back so that the far edge is inside, but not before the area's start.
int PlaceOnAxis(int pointer, int extent, int start, int end)
{
    return std::max(start, std::min(pointer, end - extent));
}

}  // namespace

ScreenPoint PlaceAtPointer(ScreenPoint pointer, int width, int height, const ScreenArea& workArea)
{
    return {PlaceOnAxis(pointer.x, width, workArea.left, workArea.right),
            PlaceOnAxis(pointer.y, height, workArea.top, workArea.bottom)};
}
