// The bar chart's and its tooltip's arithmetic: value labels and tooltip texts, where each bar goes and
// how tall it is, which bar the mouse is over, the colours of the bar images, and where the tooltip
// opens. Pure code; colours are 0x00BBGGRR.
#ifndef TARNWICK_CONTROLS_CHARTMATH_H
#define TARNWICK_CONTROLS_CHARTMATH_H

#include <cstddef>
#include <string>
#include <vector>

#include "controls/PixelBox.h"

namespace chart {

// Value label forms (the chart's label type).
enum LabelType : int {
    kLabelPercent = 0,      // share of the scale maximum
    kLabelNumber = 1,
    kLabelTemperature = 2,  // the value is degrees Celsius, shown in the configured unit
    kLabelMegahertz = 3,
    kLabelVolts = 4,
    kLabelMultiplier = 5,
};

// Tooltip text forms (the chart's tooltip mode); any other mode gives the three-line form.
enum TooltipMode : int {
    kTipPercent = 0,
    kTipValue = 1,
    kTipValueAndPercent = 2,
};

// The scale maximum: the largest value ever added, 1 while that is 0.
double ScaleMaximum(double maximum);

// The value label of a bar (empty for an unknown type).
std::wstring ValueLabel(int type, double value, double maximum, bool fahrenheit);
// The tooltip text of a bar: its name, then its value and/or share, each line ended by "\n".
std::wstring TooltipText(int mode, const std::wstring& name, double value, double maximum);
// The lines a tooltip draws: every line is ended by "\n"; text after the last "\n" is not drawn.
std::vector<std::wstring> TooltipLines(const std::wstring& text);
// The tooltip's height: 68 pixels for the two-line modes 0 and 1, 100 for the others.
int TooltipHeight(int mode);
constexpr int kTooltipWidth = 120;

struct Point {
    int x, y;
};
// The tooltip's top-left for a cursor position: 10 right and 20 below it, moved left (with 4 pixels
// to spare) when it would reach the screen's right edge and up when it would reach the bottom.
Point TooltipPosition(Point cursor, int height, int screenWidth, int screenHeight);

// Layout of the bars in a plot: h2 is the plot height - 2.
struct BarLayout {
    int plotWidth = 0;
    int h2 = 0;
    int barWidth = 40;
    int gap = 4;
    size_t barCount = 0;
    bool showValues = true;
    bool showNames = true;
    int valueReserve = 10;  // room kept above the tallest bar for the value labels (ValueLabelRows::reserve)
};


// The left margin that centres the block of bar slots; negative when the bars are wider than the plot.
double LeftOffset(int plotWidth, int totalWidth);
// Height left for the bars: h2 - 20, less the value labels' reserve (10 unless the labels need more) and 10
// for the names.
int AvailableHeight(int h2, bool showValues, bool showNames, int valueReserve = 10);
// A bar's height in pixels: value * available / scale maximum; a value below zero (under the chart's
// base) draws no bar.
double BarHeight(double value, int available, double maximum);

struct BarRect {
    int x = 0;       // left
    int top = 0;     // top of the bar
    int height = 0;  // rows of the bar image copied
};
// Where bar `index` goes: x = index * (barWidth + gap) + (int)leftOffset; its bottom at
// h2 - 20 - 10 * showNames, its top that minus the height (so a bar at the scale maximum leaves the labels'
// reserve above it).
BarRect PlaceBar(size_t index, double value, double maximum, double leftOffset, const BarLayout& layout);

// Clear pixels between a value label and the plot's top edge (or frame), and between two rows of labels.
constexpr int kLabelSpacing = 2;
// Clear pixels between two labels side by side (about two blanks of the label font), so that two
// neighbouring values read as two and not as one run of digits.
constexpr int kLabelGap = 8;

// How the value labels lie above the bars. A label is centred on its bar; when the widest label and the
// label gap do not fit in a bar's slot (bar width + gap), neighbours would run into each other in one row,
// and the labels take turns between two rows above the tallest bar (a single bar has no neighbour: one
// row). The reserve is the room kept above the tallest bar: the rows and the spacing under the plot's top
// edge (and its frame), never less than 10.
struct ValueLabelRows {
    int rows = 1;
    int reserve = 10;
};
ValueLabelRows LayOutValueLabels(int textHeight, int widestText, int barWidth, int gap, size_t barCount, bool frame);

// The box of the value label of bar `index` (placed by PlaceBar), textWidth by textHeight pixels. One row:
// it stands on its bar, but never nearer the plot's top edge than the spacing (a bar above the scale
// maximum has its label over its top). Two rows: the even bars' labels in the row just above the tallest
// bar, the odd bars' in the row above that. Centred on the bar and kept inside the plot's width.
PixelBox PlaceValueLabel(const BarRect& bar, int textWidth, int textHeight, size_t index,
                         const ValueLabelRows& rows, const BarLayout& layout, bool frame);

// The bar under the mouse, or -1: the hover scale is width / (totalWidth + 2 * leftOffset) and the index
// (x - scale * leftOffset) / (scale * (gap + barWidth)), truncated toward zero. An empty chart, or one
// whose layout gives no finite index, has no bar under the mouse.
int HoverIndex(double x, double width, int totalWidth, double leftOffset, int barWidth, int gap, size_t barCount);

// Colours of the chart: the frame brush (|channel - 100|) and the grid pen (|channel - 50|) from the
// background, a bar's edge (|channel - 100|), a column of a bar's image (a ramp from |channel - 86|
// to the colour, lit with white over the left half), and the mix of edge and background at its corners.
unsigned FrameColour(unsigned background);
unsigned GridColour(unsigned background);
unsigned BarEdgeColour(unsigned colour);
unsigned BarColumnColour(unsigned colour, int x, int barWidth);
unsigned CornerMixColour(unsigned edge, unsigned background);
// The colour of the bars' names, which stand on the background under the bars: black on a light
// background, white on a dark one (black names on the power monitor's black charts could not be read).
unsigned NameColour(unsigned background);

}  // namespace chart

#endif
