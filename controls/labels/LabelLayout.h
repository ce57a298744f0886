// Where the owner-painted label puts its icon and its text: the icon column, the text's alignment by
// the static's style, and the DrawText flags. Pure code; styles and flags are the Win32 values.
#ifndef TARNWICK_CONTROLS_LABELLAYOUT_H
#define TARNWICK_CONTROLS_LABELLAYOUT_H

#include <cstdint>

#include "controls/PixelBox.h"

namespace label {

using Box = PixelBox;

// Static styles and DrawText flags used here.
constexpr uint32_t kSsTypeMask = 0x1F;
constexpr uint32_t kSsCenter = 0x01;
constexpr uint32_t kSsRight = 0x02;
constexpr uint32_t kSsLeftNoWordWrap = 0x0C;
constexpr uint32_t kSsNoPrefix = 0x80;
constexpr uint32_t kSsCenterImage = 0x200;
constexpr uint32_t kSsSunken = 0x1000;
constexpr uint32_t kDtWordBreak = 0x10;
constexpr uint32_t kDtExpandTabs = 0x40;
constexpr uint32_t kDtNoPrefix = 0x800;
// Gap between the icon and the text.
constexpr int kIconGap = 8;

// With text the icon gets a left column of its width + 8 and the text area starts right of it;
// without text the column is the whole area. Returns the column; area becomes the text area.
Box TakeIconColumn(Box& area, int iconWidth, bool hasText);
// The icon's top-left: centred in its column (integer halves).
void CenterIcon(const Box& column, int iconWidth, int iconHeight, int* x, int* y);
// The side of a square icon that a label alone shows whole: the icon's own size (32 for the program's
// page icons) when the label's client area holds it, else the smaller side of that area; never below 1.
int WholeIconSide(const Box& client, int iconSize);
// DT_EXPANDTABS, DT_NOPREFIX with SS_NOPREFIX, DT_WORDBREAK unless SS_LEFTNOWORDWRAP.
uint32_t TextFormat(uint32_t style);
// The measured text box moved into the area: SS_CENTER centres it, SS_RIGHT ends it 2 pixels inside
// the right edge, else it stays left; SS_CENTERIMAGE centres it vertically, else it stays at the top.
Box PlaceText(const Box& area, const Box& measured, uint32_t style);

}  // namespace label

#endif
