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

private:
    RECT m_area{};
    std::vector<COLORREF> m_pixels;  // row by row from the top
};

// The window's client area in screen coordinates.
RECT ClientScreenRect(HWND window);

// Reads the area until `shows` holds for the reading or the bound has passed (it is read once more then);
// the last reading either way.
ScreenArea ReadScreenUntil(const RECT& area, const std::function<bool(const ScreenArea&)>& shows,
                           DWORD timeoutMs = kPollBoundMs);

}  // namespace e2e

#endif
