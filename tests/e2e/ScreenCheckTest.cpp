// The screen checks of the end-to-end tests, on windows of this process and on pictures made here: a
// screenshot fails when the photographed window's client area shows one colour, whatever the desktop or the
// window's frame around it shows; a window counts as painted at a point only where the screen shows it
// itself and once it has no part left to paint.
#include <windows.h>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <string>
#include <vector>

#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/ScreenArea.h"

using namespace e2e;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A top-level window of this process with a frame and a caption, its client filled with a brush of its
// class; shown, at a place of its own.
class TestWindow {
public:
    TestWindow(const wchar_t* className, int brush, int x)
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(brush));
        wc.lpszClassName = className;
        ::RegisterClassW(&wc);
        window = ::CreateWindowExW(0, className, L"Screen check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 40, 240,
                                   160, nullptr, nullptr, wc.hInstance, nullptr);
        ::UpdateWindow(window);
    }
    ~TestWindow() { ::DestroyWindow(window); }
    HWND window = nullptr;
};

// The test's own pictures go again (Wine reaches a Unix path under \\?\unix).
void DeleteScreenshot(const std::string& unixPath)
{
    if (unixPath.empty())
        return;
    std::wstring path = L"\\\\?\\unix";
    for (char c : unixPath)
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    EXPECT_TRUE(::DeleteFileW(path.c_str())) << unixPath;
}

}  // namespace

// A picture of a window whose client is black, with a white frame and a desktop of many colours around it:
// only the client area itself tells that nothing was painted.
TEST(ScreenCheck, OneColourIsSeenInTheClientAreaNotInThePictureAroundIt)
{
    const RECT picture{0, 0, 40, 30};
    const RECT frame{10, 5, 30, 25};
    const RECT client{12, 8, 28, 23};
    std::vector<COLORREF> pixels;
    for (LONG y = picture.top; y < picture.bottom; ++y)
        for (LONG x = picture.left; x < picture.right; ++x) {
            const POINT p{x, y};
            pixels.push_back(::PtInRect(&client, p) ? kBlack
                             : ::PtInRect(&frame, p) ? kWhite
                                                     : RGB(x * 6, y * 8, 90));
        }
    ScreenArea shown(picture, pixels);
    EXPECT_TRUE(shown.ShowsMoreThanOneColourIn(picture)) << "the whole desktop's colours";
    EXPECT_TRUE(shown.ShowsMoreThanOneColourIn(frame)) << "the frame's white around the black";
    EXPECT_FALSE(shown.ShowsMoreThanOneColourIn(client)) << "the client area alone is of one colour";
    EXPECT_FALSE(shown.ShowsMoreThanOneColourIn(RECT{100, 100, 120, 120})) << "a part outside the picture";

    pixels[static_cast<size_t>(15 * 40 + 20)] = kWhite;  // one painted pixel in the client
    EXPECT_TRUE(ScreenArea(picture, pixels).ShowsMoreThanOneColourIn(client));
    EXPECT_FALSE(ScreenArea(picture, std::vector<COLORREF>(3, kWhite)).ShowsMoreThanOneColourIn(picture))
        << "pixels that are not the area's make no reading";
}

TEST(ScreenCheck, AScreenshotFailsWhenThePhotographedWindowsClientShowsOneColour)
{
    TestWindow black(L"TwScreenCheckBlack", BLACK_BRUSH, 40);
    ASSERT_NE(black.window, nullptr);
    std::string shot;
    // The whole desktop: the check reads the window's client area, not the picture's many colours.
    EXPECT_NONFATAL_FAILURE(shot = SaveScreenshot("screen-check-black-client", black.window),
                            "shows the window's client area in one colour");
    DeleteScreenshot(shot);

    // A client with something painted on it passes.
    TestWindow painted(L"TwScreenCheckPainted", WHITE_BRUSH, 320);
    ASSERT_NE(painted.window, nullptr);
    HDC dc = ::GetDC(painted.window);
    const RECT square{20, 20, 60, 60};
    ::FillRect(dc, &square, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::ReleaseDC(painted.window, dc);
    ::GdiFlush();
    const RECT area = ScreenRect(painted.window);
    shot = SaveScreenshot("screen-check-painted-client", painted.window, &area);
    EXPECT_FALSE(shot.empty());
    DeleteScreenshot(shot);
}

TEST(ScreenCheck, AWindowIsPaintedAtAPointOnlyWhereItIsShownAndOnceNothingIsLeftToPaint)
{
    TestWindow shown(L"TwScreenCheckShown", WHITE_BRUSH, 40);
    ASSERT_NE(shown.window, nullptr);
    const RECT client = ClientScreenRect(shown.window);
    const POINT inside{client.left + 10, client.top + 10};
    EXPECT_EQ(WindowShownAt(inside), shown.window);
    EXPECT_TRUE(PaintedAt(shown.window, inside));

    // Asked to paint and not yet painted (this thread handles no messages meanwhile).
    ::InvalidateRect(shown.window, nullptr, TRUE);
    EXPECT_FALSE(PaintedAt(shown.window, inside)) << "a part is left to paint";
    ::UpdateWindow(shown.window);
    EXPECT_TRUE(PaintedAt(shown.window, inside));

    // A static child there: the screen shows the child, although hit testing passes through it.
    HWND label = ::CreateWindowExW(0, L"STATIC", L"On", WS_CHILD | WS_VISIBLE, 0, 0, 60, 20, shown.window, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(label, nullptr);
    ::UpdateWindow(shown.window);
    ::UpdateWindow(label);
    EXPECT_EQ(WindowShownAt(inside), label);
    EXPECT_FALSE(PaintedAt(shown.window, inside)) << "the child is shown there, not the window";
    EXPECT_TRUE(PaintedAt(label, inside));
    EXPECT_FALSE(PaintedAt(label, POINT{client.left + 100, client.top + 60})) << "a point beside the child";
}
