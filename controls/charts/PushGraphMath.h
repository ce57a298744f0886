// The history graph's arithmetic: how a pushed value is stored, how many samples fit the plot, where a
// sample is drawn, how the grid scrolls with the data, and the sample histories themselves, which are
// trimmed as they grow so that a graph that is not drawn for a while does not pile samples up. Pure code.
#ifndef TARNWICK_CONTROLS_PUSHGRAPHMATH_H
#define TARNWICK_CONTROLS_PUSHGRAPHMATH_H

#include <cstddef>
#include <deque>
#include <vector>

namespace pushgraph {

// Stored samples of one line, oldest first.
using Samples = std::deque<int>;

// A line pushed into before its graph has a width keeps at most this many samples (more than any
// screen's width at a one-pixel spacing).
constexpr size_t kUnsizedSampleLimit = 4096;

// The value as stored: clamped to minimum..maximum, plus the value offset, minus the minimum.
int StoredSample(int value, int minimum, int maximum, int valueOffset);

// Sample positions across a plot of this width: width / spacing + 2, one more when the width is not a
// multiple of the spacing; at least 1. A spacing below 1 counts as 1.
int VisibleCount(int width, int spacing);

// How many samples a line keeps between drawings: the visible count (known, or computed from the
// width; width < 0: not known yet). Drawing keeps one fewer, so the next push fills the graph again and
// moves its grid.
size_t PushLimit(int visiblePoints, int width, int spacing);

// Appends a sample and drops the oldest beyond the limit (constant time per sample).
void Append(Samples& samples, int sample, size_t limit);

// The lines made ready for drawing, as the graph draws them: an empty line gets one sample of the
// minimum field, a shorter line is padded with its last sample to the longest line's count, and every
// line keeps at most visiblePoints - 1 samples (the oldest go). Returns the longest count before this
// (0: nothing is drawn and nothing was changed).
size_t PrepareLines(const std::vector<Samples*>& lines, int minimumField, int visiblePoints);

// The y of a stored sample in a plot of height h whose top is 0: h - h * s / (maximum - minimum),
// truncated toward zero. A graph whose maximum equals its minimum draws every sample at the bottom.
int SampleY(int sample, int height, int maximum, int minimum);

// The grid's horizontal offset after an update with n samples in the longest line: it moves left by
// the spacing for every sample beyond the visible count (visiblePoints -1: not known yet, then every
// update moves it), wrapped into (-gridStep, 0]. Below the visible count it stays.
int NextGridOffset(int offset, int spacing, int gridStep, size_t n, int visiblePoints);

// The x positions of the vertical grid lines from left (inclusive) to right (exclusive), starting at
// left + offset; lines left of the plot are skipped.
std::vector<int> VerticalGridLines(int left, int right, int offset, int gridStep);
// The y positions of the horizontal grid lines: the bottom row (height - 1), then every grid step up
// while y >= 0.
std::vector<int> HorizontalGridLines(int height, int gridStep);

// Colours as 0x00BBGGRR. The lighter and darker edge colours of a bar: each channel that is not 0 moves
// 40 up (at most 255) or 40 down (at least 0); a channel that is 0 stays 0.
unsigned LighterEdge(unsigned colour);
unsigned DarkerEdge(unsigned colour);

}  // namespace pushgraph

#endif
