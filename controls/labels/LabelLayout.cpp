/*
 * Computes the label's icon and text positions with integer arithmetic and no stored state; the
 * icon column is taken first, because that narrows the area left for the text.
 */
#include "controls/labels/LabelLayout.h"

#include <algorithm>

namespace label {

Box TakeIconColumn(Box& area, int iconWidth, bool hasText)
{
    if (!hasText)
        return area;
    // For an area from 0 to 200 and an icon 32 wide, the column is 0 to 40 and the text starts at
    // 40.
    Box column{area.left, area.top, area.left + iconWidth + kIconGap, area.bottom};
    area.left = column.right;
    return column;
}

void CenterIcon(const Box& column, int iconWidth, int iconHeight, int* x, int* y)
{
    *x = column.left + (column.Width() - iconWidth) / 2;
    *y = column.top + (column.Height() - iconHeight) / 2;
}

int WholeIconSide(const Box& client, int iconSize)
{
    const int side = std::min({iconSize, client.Width(), client.Height()});
    return side > 0 ? side : 1;
}

uint32_t TextFormat(uint32_t style)
{
    uint32_t format = kDtExpandTabs;
    if (style & kSsNoPrefix)
        format |= kDtNoPrefix;
    // The type is a number in the low five bits, not a set of flags, so it is compared whole.
    if ((style & kSsTypeMask) != kSsLeftNoWordWrap)
        format |= kDtWordBreak;
    return format;
}

Box PlaceText(const Box& area, const Box& measured, uint32_t style)
{
    Box placed = measured;
    int dx = 0;
    switch (style & kSsTypeMask) {
    case kSsCenter:
        dx = (area.Width() - measured.Width()) / 2;
        break;
    case kSsRight:
        // With the area ending at 100 and the text at 60, dx is 38 and the text ends at 98.
        dx = (area.right - 2) - measured.right;
        break;
    default:
        break;
    }
    int dy = (style & kSsCenterImage) ? (area.Height() - measured.Height()) / 2 : 0;
    placed.left += dx;
    placed.right += dx;
    placed.top += dy;
    placed.bottom += dy;
    return placed;
}

}  // namespace label
