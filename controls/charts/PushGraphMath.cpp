/*
 * Takes a history graph's samples from push to pixels with free functions that keep no state; the
 * histories belong to the caller. StoredSample clamps and rebases a pushed value, and Append adds
 * it under the limit that PushLimit gives. Before drawing, PrepareLines levels and trims the
 * histories; SampleY and the grid functions then turn samples and offsets into coordinates.
 */
#include "controls/charts/PushGraphMath.h"

#include <algorithm>
#include <cstdint>

namespace pushgraph {

namespace {

int AtLeastOne(int step)
{
    return step > 0 ? step : 1;
}

unsigned Channel(unsigned colour, int shift)
{
    return (colour >> shift) & 0xFFu;
}

unsigned ShiftChannels(unsigned colour, int delta)
{
    unsigned result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int channel = static_cast<int>(Channel(colour, shift));
        // A channel of 240 moved by 40 stops at 255, so it cannot carry into the next channel.
        const int moved = channel == 0 ? 0 : std::min(255, std::max(0, channel + delta));
        result |= static_cast<unsigned>(moved) << shift;
    }
    return result;
}

}  // namespace

int StoredSample(int value, int minimum, int maximum, int valueOffset)
{
    if (value > maximum)
        value = maximum;
    else if (value < minimum)
        value = minimum;
    return value + valueOffset - minimum;
}

int VisibleCount(int width, int spacing)
{
    spacing = AtLeastOne(spacing);
    // Width 100 at spacing 10 gives 12; width 105 gives 13.
    int count = width / spacing + 2;
    if (width % spacing != 0)
        ++count;
    return std::max(count, 1);
}

size_t PushLimit(int visiblePoints, int width, int spacing)
{
    if (visiblePoints > 0)
        return static_cast<size_t>(visiblePoints);
    if (width < 0)
        return kUnsizedSampleLimit;
    return static_cast<size_t>(VisibleCount(width, spacing));
}

void Append(Samples& samples, int sample, size_t limit)
{
    samples.push_back(sample);
    while (samples.size() > limit)
        samples.pop_front();
}

size_t PrepareLines(const std::vector<Samples*>& lines, int minimumField, int visiblePoints)
{
    size_t longest = 0;
    for (const Samples* line : lines)
        longest = std::max(longest, line->size());
    if (longest == 0)
        return 0;
    // With visiblePoints at 1 or below, keep is 0 and the trim below empties every line.
    const size_t keep = visiblePoints > 1 ? static_cast<size_t>(visiblePoints - 1) : 0;
    for (Samples* line : lines) {
        // An empty deque has no back() to copy, so it is seeded before the padding loop.
        if (line->empty())
            line->push_back(minimumField);
        while (line->size() < longest)
            line->push_back(line->back());
        while (line->size() > keep)
            line->pop_front();
    }
    // The count before trimming: lines of 3 and 5 samples with visiblePoints 5 both end at 4, yet
    // 5 is returned.
    return longest;
}

int SampleY(int sample, int height, int maximum, int minimum)
{
    // In 64 bits because the difference and height * sample can exceed an int. Height 100, sample
    // 25, range 200 give 100 - 12 = 88.
    const int64_t range = static_cast<int64_t>(maximum) - minimum;
    if (range == 0)
        return height;
    return static_cast<int>(height - static_cast<int64_t>(height) * sample / range);
}

int NextGridOffset(int offset, int spacing, int gridStep, size_t n, int visiblePoints)
{
    const int64_t count = static_cast<int64_t>(n);
    if (count < visiblePoints)
        return offset;
    const int64_t moved = offset - static_cast<int64_t>(spacing) * (count - visiblePoints + 1);
    // The remainder keeps the sign of moved: -15 with a grid step of 12 becomes -3.
    return static_cast<int>(moved % AtLeastOne(gridStep));
}

std::vector<int> VerticalGridLines(int left, int right, int offset, int gridStep)
{
    std::vector<int> xs;
    for (int x = left + offset; x < right; x += AtLeastOne(gridStep))
        if (x >= left)
            xs.push_back(x);
    return xs;
}

std::vector<int> HorizontalGridLines(int height, int gridStep)
{
    std::vector<int> ys;
    for (int y = height - 1; y >= 0; y -= AtLeastOne(gridStep))
        ys.push_back(y);
    return ys;
}

unsigned LighterEdge(unsigned colour)
{
    return ShiftChannels(colour, 40);
}

unsigned DarkerEdge(unsigned colour)
{
    return ShiftChannels(colour, -40);
}

}  // namespace pushgraph
