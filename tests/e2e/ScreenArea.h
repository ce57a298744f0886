// What the screen shows of a program's windows, read at one moment, and the one way the tests read it: a
// window of another process paints after it has answered what was sent to it (WM_PAINT comes only when its
// queue is empty), so a reading taken right after a change can show the window as it was before.
// ReadScreenUntil reads again, within the common generous bound, until the reading shows what the test
// waits for, and hands back the last reading for the test's checks (which then say what the screen showed).
#ifndef TARNWICK_TESTS_E2E_SCREENAREA_H
#define TARNWICK_TESTS_E2E_SCREENAREA_H

#include <windows.h>

#include <functional>
#include <vector>

#include "tests/common/PollUntil.h"

namespace e2e {

class ScreenArea {
public:
    ScreenArea() = default;
    // A reading of these pixels of the area, row by row from the top (a test's picture of a screen); an
    // empty reading when their count is not the area's.
    ScreenArea(const RECT& area, std::vector<COLORREF> pixels);

    // The pixels of this rectangle of the screen (screen coordinates), as the screen's device context reads
    // them; an empty reading when the rectangle is empty or could not be read.
    static ScreenArea Read(const RECT& area);

    const RECT& Area() const { return m_area; }
    // The colour at a point of the screen inside the area; CLR_INVALID outside it.
    COLORREF At(int x, int y) const;
    // Whether any pixel of the area has this colour.
    bool Shows(COLORREF colour) const;
    // How many of the pixels on every step-th row and column, from the area's top left, pass the test.
    int Count(const std::function<bool(COLORREF)>& test, int step = 1) const;
    // Whether the part of the reading inside this rectangle shows more than one colour: a window's client
    // area that shows one (the black of the display before the window paints) shows nothing painted.
    bool ShowsMoreThanOneColourIn(const RECT& part) const;

private:
    RECT m_area{};
    std::vector<COLORREF> m_pixels;  // row by row from the top
};

// The window's client area in screen coordinates.
RECT ClientScreenRect(HWND window);

// The window the screen shows at a point: the top-level window there (WindowFromPoint's), and in it the
// innermost visible child there, also one that lets hit tests through (a static control).
HWND WindowShownAt(const POINT& point);

// Whether the screen shows this window itself at the point (no other window over it, no child of it there),
// painted: its thread has handled what was sent to it and gone idle, and no part of it is left to paint.
// Before that the display may show there what it showed before (black where nothing was painted yet, or the
// window's earlier picture): a wait for the colour expected at a point checks this with it.
bool PaintedAt(HWND window, const POINT& point);

// Reads the area until `shows` holds for the reading or the bound has passed (it is read once more then);
// the last reading either way.
ScreenArea ReadScreenUntil(const RECT& area, const std::function<bool(const ScreenArea&)>& shows,
                           DWORD timeoutMs = kPollBoundMs);

}  // namespace e2e

#endif
