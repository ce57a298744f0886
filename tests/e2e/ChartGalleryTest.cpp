// The control library's gallery (tests/controls/ChartGallery.cpp) photographed: the history graph with
// two lines and an overlay, the bar chart with its hover tooltip, the process list with percentage bars,
// and the log window. Each picture is checked by sampled pixels and saved for a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/common/PollUntil.h"
#include "tests/common/ChildProcess.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/ScreenArea.h"

using namespace e2e;

namespace {

constexpr UINT kGraphId = 1093;
constexpr UINT kChartId = 8088;
constexpr UINT kListId = 1008;
constexpr DWORD kPollMs = 20;

std::wstring GalleryPath()
{
    return ExecutableDirectory() + L"..\\..\\bin\\chart_gallery.exe";
}

// The chart's tooltip: a visible top-level pop-up of the gallery owned by the gallery's window.
HWND FindTip(DWORD processId)
{
    for (HWND window : TopLevelWindows(processId)) {
        const LONG style = ::GetWindowLongW(window, GWL_STYLE);
        if (::IsWindowVisible(window) && (style & WS_POPUP) != 0 && (style & WS_CAPTION) == 0)
            return window;
    }
    return nullptr;
}

HWND WaitForTip(DWORD processId)
{
    HWND found = nullptr;
    PollUntil([&] { return (found = FindTip(processId)) != nullptr; }, kPollBoundMs, kPollMs);
    return found;
}


RECT Union(RECT a, RECT b)
{
    RECT both{};
    ::UnionRect(&both, &a, &b);
    return both;
}

RECT Grown(RECT r, int by)
{
    ::InflateRect(&r, by, by);
    return r;
}

bool IsBlue(COLORREF c)
{
    return GetBValue(c) > GetRValue(c) + 40 && GetBValue(c) > GetGValue(c) + 40;
}

void Save(const char* name, HWND control, const RECT& area)
{
    const std::string shot = SaveScreenshot(name, control, &area);
    EXPECT_FALSE(shot.empty()) << name;
    std::printf("screenshot: %s\n", shot.c_str());
}

}  // namespace

TEST(ChartGallery, EachControlDrawsInItsWindow)
{
    ChildProcess gallery;
    ASSERT_TRUE(gallery.Start(GalleryPath(), L"", {}));
    HWND window = WaitForTopLevel(gallery.Id(), L"TwControlGallery", L"Control Gallery", kStartTimeoutMs,
                                  gallery.Handle());
    ASSERT_NE(window, nullptr) << "the gallery opened";
    HWND log = nullptr;
    PollUntil(
        [&] {
            HWND found = ::FindWindowW(nullptr, L"Testing Log");
            DWORD owner = 0;
            if (found)
                ::GetWindowThreadProcessId(found, &owner);
            log = owner == gallery.Id() ? found : nullptr;
            return log != nullptr;
        },
        kStartTimeoutMs, kPollMs);
    ASSERT_NE(log, nullptr) << "the log window opened";
    ASSERT_TRUE(Settle(window));

    // The history graph: black plot, the green load line, the grid.
    HWND graph = ::GetDlgItem(window, kGraphId);
    ASSERT_NE(graph, nullptr);
    RECT graphRect = ScreenRect(graph);
    const RECT middle{graphRect.left + 150, graphRect.top + 2, graphRect.left + 151, graphRect.bottom - 2};
    const COLORREF line = RGB(0, 255, 0);
    EXPECT_TRUE(ReadScreenUntil(middle, [&](const ScreenArea& s) { return s.Shows(line); }).Shows(line))
        << "the load line crosses the middle of the plot";
    Save("controls-graph", graph, Grown(graphRect, 4));

    // The bar chart, hovered over its second bar (4 slots of 44 pixels centred in 210), low in the chart so
    // that the tooltip opens below the gallery's window.
    HWND chart = ::GetDlgItem(window, kChartId);
    ASSERT_NE(chart, nullptr);
    RECT chartRect = ScreenRect(chart);
    const POINT overBar{chartRect.left + 17 + 44 + 20, chartRect.bottom - 3};
    POINT cursorBefore{};
    ::GetCursorPos(&cursorBefore);
    ::SetCursorPos(overBar.x, overBar.y);
    POINT client = overBar;
    ::ScreenToClient(chart, &client);
    ::PostMessageW(chart, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    HWND tip = WaitForTip(gallery.Id());
    ASSERT_NE(tip, nullptr) << "the tooltip opened";
    ASSERT_TRUE(Settle(window));
    const RECT tipRect = ScreenRect(tip);
    EXPECT_EQ(tipRect.left, overBar.x + 10);
    EXPECT_EQ(tipRect.top, overBar.y + 20);
    const POINT fill{tipRect.left + 60, tipRect.bottom - 8};
    const ScreenArea tipShown =
        ReadScreenUntil(tipRect, [&](const ScreenArea& s) { return s.At(fill.x, fill.y) == RGB(255, 255, 220); });
    EXPECT_EQ(tipShown.At(fill.x, fill.y), RGB(255, 255, 220)) << "the tooltip's fill";
    Save("controls-chart", chart, Grown(Union(chartRect, tipRect), 4));

    // The list: percentage cells are bars, blue over their filled part.
    HWND list = ::GetDlgItem(window, kListId);
    ASSERT_NE(list, nullptr);
    RECT listRect = ScreenRect(list);
    // Row 4 ("100 %"), 16 pixels a row under the header; column 2 starts 180 pixels in.
    HWND header = ::FindWindowExW(list, nullptr, L"SysHeader32", nullptr);
    ASSERT_NE(header, nullptr);
    RECT headerRect = ScreenRect(header);
    const POINT cell{headerRect.left + 190, headerRect.bottom + 4 * 16 + 5};
    const ScreenArea listShown =
        ReadScreenUntil(listRect, [&](const ScreenArea& s) { return IsBlue(s.At(cell.x, cell.y)); });
    EXPECT_TRUE(IsBlue(listShown.At(cell.x, cell.y))) << "a full bar: " << std::hex << listShown.At(cell.x, cell.y);
    Save("controls-list", list, Grown(listRect, 4));

    // The log window: light grey on dark blue.
    const RECT logClient = ClientScreenRect(log);
    const POINT corner{logClient.right - 30, logClient.bottom - 10};
    const COLORREF background = RGB(0x00, 0x20, 0x40);
    const ScreenArea logShown =
        ReadScreenUntil(logClient, [&](const ScreenArea& s) { return s.At(corner.x, corner.y) == background; });
    EXPECT_EQ(logShown.At(corner.x, corner.y), background);
    Save("controls-log", log, ScreenRect(log));

    ::SetCursorPos(cursorBefore.x, cursorBefore.y);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD code = 0xDEAD;
    ASSERT_TRUE(gallery.WaitForExit(kExitTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
}
