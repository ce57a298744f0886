/*
 * Computes the texts, positions and colours for a bar chart and its tooltip, without keeping state
 * between calls. For the bars, LayOutValueLabels yields the reserve that the caller puts into
 * BarLayout, PlaceBar uses it to size each bar, and PlaceValueLabel sets the label from the
 * resulting BarRect. HoverIndex goes the other way, from a mouse position to a bar. Values are
 * scaled through ScaleMaximum, which keeps a maximum of 0 from becoming a divisor.
 */
#include "controls/charts/ChartMath.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace chart {

namespace {

// Meant for short numeric texts: a result that does not fit the 128 characters makes vswprintf
// return a negative number and gives an empty string.
std::wstring Format(const wchar_t* format, ...)
{
    wchar_t buffer[128];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
    va_end(args);
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

int Channel(unsigned colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFFu);
}

// Each channel must already be within 0 to 255, or its bits would spill into the neighbouring one.
unsigned Compose(int r, int g, int b)
{
    return static_cast<unsigned>(r) | (static_cast<unsigned>(g) << 8) | (static_cast<unsigned>(b) << 16);
}

// Every channel c becomes |c - base|.
unsigned Distance(unsigned colour, int base)
{
    return Compose(std::abs(Channel(colour, 0) - base), std::abs(Channel(colour, 8) - base),
                   std::abs(Channel(colour, 16) - base));
}

}  // namespace

double ScaleMaximum(double maximum)
{
    return maximum == 0.0 ? 1.0 : maximum;
}

std::wstring ValueLabel(int type, double value, double maximum, bool fahrenheit)
{
    switch (type) {
    case kLabelPercent:
        // A value of 30 with a maximum of 120 gives 25.0%.
        return Format(L"%0.01f%%", value * 100.0 / ScaleMaximum(maximum));
    case kLabelNumber:
        return Format(L"%0.02f", value);
    case kLabelTemperature:
        // The unit letter is appended rather than formatted: %c means a narrow character in one
        // runtime's wide printf and a wide one in the other's.
        if (fahrenheit)
            return Format(L"%3.1f\u00B0", value * 9.0 / 5.0 + 32.0) + L"F";
        return Format(L"%3.1f\u00B0", value) + L"C";
    case kLabelMegahertz:
        // The cast drops the fraction, so 3599.9 reads 3599 MHz.
        return Format(L"%d MHz", static_cast<int>(value));
    case kLabelVolts:
        return Format(L"%1.3fV", value);
    case kLabelMultiplier:
        return Format(L"%2.1fx", value);
    default:
        return std::wstring();
    }
}

std::wstring TooltipText(int mode, const std::wstring& name, double value, double maximum)
{
    const double share = value * 100.0 / ScaleMaximum(maximum);
    switch (mode) {
    case kTipPercent:
        // The name is joined outside Format, so its length is not bound by the buffer there. The
        // closing newline matters, because TooltipLines drops an unfinished last line.
        return name + L"\n" + Format(L"%0.02f%%\n", share);
    case kTipValue:
        return name + L"\n" + Format(L"%0.04f\n", value);
    default:
        return name + L"\n" + Format(L"%0.04f\n%0.02f%%\n", value, share);
    }
}

std::vector<std::wstring> TooltipLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int TooltipHeight(int mode)
{
    return mode == kTipPercent || mode == kTipValue ? 68 : 100;
}

Point TooltipPosition(Point cursor, int height, int screenWidth, int screenHeight)
{
    Point place{cursor.x + 10, cursor.y + 20};
    const int right = place.x + kTooltipWidth;
    // With a 1920 pixel screen and the cursor at x = 1900, the tooltip would span 1910 to 2030; it
    // moves left by 110 + 4 to 1796 and ends at 1916.
    if (right >= screenWidth)
        place.x -= right - screenWidth + 4;
    const int bottom = place.y + height;
    if (bottom >= screenHeight)
        place.y -= bottom - screenHeight;
    return place;
}

double LeftOffset(int plotWidth, int totalWidth)
{
    return (plotWidth - totalWidth) * 0.5;
}

int AvailableHeight(int h2, bool showValues, bool showNames, int valueReserve)
{
    return h2 - 20 - (showValues ? valueReserve : 0) - (showNames ? 10 : 0);
}

double BarHeight(double value, int available, double maximum)
{
    const double height = value * available / ScaleMaximum(maximum);
    // Written so that a NaN also gives 0, since the comparison is then false. There is no upper
    // limit: a value above the maximum gives a bar taller than the available height.
    return height > 0.0 ? height : 0.0;
}

BarRect PlaceBar(size_t index, double value, double maximum, double leftOffset, const BarLayout& layout)
{
    const int available = AvailableHeight(layout.h2, layout.showValues, layout.showNames, layout.valueReserve);
    BarRect bar;
    bar.height = static_cast<int>(BarHeight(value, available, maximum));
    // With h2 = 198, both labels shown and a reserve of 10, 158 pixels are available. A value at
    // half the maximum is 79 high and starts at 198 - 20 - 10 - 79 = 89.
    bar.top = layout.h2 - 20 - (layout.showNames ? 10 : 0) - bar.height;
    bar.x = static_cast<int>(index) * (layout.barWidth + layout.gap) + static_cast<int>(leftOffset);
    return bar;
}

ValueLabelRows LayOutValueLabels(int textHeight, int widestText, int barWidth, int gap, size_t barCount, bool frame)
{
    ValueLabelRows rows;
    rows.rows = barCount > 1 && widestText + kLabelGap > barWidth + gap ? 2 : 1;
    // For 40 pixel bars with a gap of 4, a 40 pixel label needs 48 and the slot has 44, so there
    // are two rows. With text 14 high and a frame, the reserve is 1 + 2 * (2 + 14) = 33.
    const int needed = (frame ? 1 : 0) + rows.rows * (kLabelSpacing + textHeight);
    rows.reserve = std::max(10, needed);
    return rows;
}

PixelBox PlaceValueLabel(const BarRect& bar, int textWidth, int textHeight, size_t index, const ValueLabelRows& rows,
                         const BarLayout& layout, bool frame)
{
    const int edge = frame ? 1 : 0;
    int bottom = bar.top;
    if (rows.rows > 1) {
        // The tallest bar's top, and a row and a spacing higher for every other label.
        bottom = layout.valueReserve - (index % 2 == 1 ? textHeight + kLabelSpacing : 0);
    }
    const int top = std::max(bottom - textHeight, edge + kLabelSpacing);
    int left = bar.x + (layout.barWidth - textWidth) / 2;
    // The right limit is applied first and the left one last, so a label wider than the plot
    // starts at its left edge.
    left = std::min(left, layout.plotWidth - edge - textWidth);
    left = std::max(left, edge);
    return PixelBox{left, top, left + textWidth, top + textHeight};
}

int HoverIndex(double x, double width, int totalWidth, double leftOffset, int barWidth, int gap, size_t barCount)
{
    if (barCount == 0)
        return -1;
    // When leftOffset comes from LeftOffset, the divisor equals the plot width, so scale converts
    // plot pixels to the width the mouse is measured in. With scale 1, offset 24 and slots of 44,
    // x = 100 gives 1.73 and so bar 1.
    const double scale = width / (totalWidth + 2.0 * leftOffset);
    const double index = (x - scale * leftOffset) / (scale * gap + scale * barWidth);
    // Catches the infinity or NaN from a zero divisor.
    if (!std::isfinite(index))
        return -1;
    const double truncated = std::trunc(index);
    // The range is tested while the index is still a double, because converting one that does not
    // fit an int is undefined.
    if (truncated < 0.0 || truncated >= static_cast<double>(barCount))
        return -1;
    return static_cast<int>(truncated);
}

unsigned FrameColour(unsigned background)
{
    return Distance(background, 100);
}

unsigned GridColour(unsigned background)
{
    return Distance(background, 50);
}

unsigned BarEdgeColour(unsigned colour)
{
    return Distance(colour, 100);
}

unsigned BarColumnColour(unsigned colour, int x, int barWidth)
{
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int c = Channel(colour, 8 * i);
        const int start = std::abs(c - 86);
        // Runs from |c - 86| at x = 0 towards c at the right edge; for c below 43 that is a fall,
        // not a rise. The divisor is at least 1, so a zero width does no harm.
        int ramp = start + (c - start) * x / (barWidth > 0 ? barWidth : 1);
        if (x < barWidth / 2) {
            // k is the percentage of the ramp kept, the rest being white; it reaches 100 at x =
            // 14. For c = 200, x = 10 and a width of 40, the ramp is 135 and k is 82, which gives
            // 156.
            const int k = std::min(37 + 5 * (x - 1), 100);
            ramp = (ramp * k + 255 * (100 - k)) / 100;
        }
        channels[i] = std::min(255, std::max(0, ramp));
    }
    return Compose(channels[0], channels[1], channels[2]);
}

unsigned CornerMixColour(unsigned edge, unsigned background)
{
    int channels[3];
    for (int i = 0; i < 3; ++i)
        channels[i] = (2 * Channel(edge, 8 * i) + 3 * Channel(background, 8 * i)) / 5;
    return Compose(channels[0], channels[1], channels[2]);
}

unsigned NameColour(unsigned background)
{
    // Perceived brightness (ITU-R BT.601 weights) on a 0..255 scale.
    const int brightness =
        (299 * Channel(background, 0) + 587 * Channel(background, 8) + 114 * Channel(background, 16)) / 1000;
    // Pure green has brightness 149 and gets black names; pure red has only 76 and gets white
    // ones.
    return brightness >= 128 ? Compose(0, 0, 0) : Compose(255, 255, 255);
}

}  // namespace chart
