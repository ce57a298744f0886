#include "platform/resizable/AnchorLayout.h"

namespace resizable {

Box PlaceAnchored(const Box& recorded, Anchor topLeft, Anchor bottomRight, int dx, int dy)
{
    // Multiply before dividing: an anchor of 25 % of a change of 3 pixels is 0, not a rounding of 0.03.
    Box b;
    b.left = recorded.left + dx * topLeft.x / 100;
    b.top = recorded.top + dy * topLeft.y / 100;
    b.right = recorded.right + dx * bottomRight.x / 100;
    b.bottom = recorded.bottom + dy * bottomRight.y / 100;
    return b;
}

}  // namespace resizable
