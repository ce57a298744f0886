// The owner-drawn list under Wine: row height, percentage bars in its off-screen image, selected rows,
// an empty list, rows past the end, and cell writes from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "controls/lists/CListCtrlEx.h"
#include "controls/COurVisualManager.h"
#include "controls/SharedFonts.h"
#include "tests/common/HostWindow.h"
#include "tests/common/PollUntil.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// The fixture puts a two-column report list into a host window, and the tests fill its second
// column with percentages or plain text. Most then call Image, which redraws the list's off-screen
// buffer and copies it; the thread and scroll tests capture the window instead, as they are about
// what reaches it. CountingList notes the rows drawn on the way, and Row turns a row index into
// the coordinates to sample. The fixed x positions rest on both columns being 100 pixels wide.
constexpr int kWidth = 260;
constexpr int kHeight = 200;

const CRect kHostPlace(60, 60, 400, 320);

// Remembers which rows a repaint asked for.
class CountingList : public CListCtrlEx {
public:
    void DrawItem(LPDRAWITEMSTRUCT info) override
    {
        // The row is noted before the base class draws it. The list grows over all repaints, so a
        // test clears it before the one it wants to look at.
        drawn.push_back(static_cast<int>(info->itemID));
        CListCtrlEx::DrawItem(info);
    }
    std::vector<int> drawn;
};

class ListCtrlEx : public ::testing::Test {
protected:
    void SetUp() override
    {
        CMFCVisualManager::SetDefaultManager<COurVisualManager>();
        CreateAppFonts(::GetDesktopWindow());
        // Owner drawing makes the control ask for a row height and then for each row to be drawn.
        // If this assertion fails in SetUp, the test body is not run.
        ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS,
                                CRect(0, 0, kWidth, kHeight), &host, 1008));
        list.InsertColumn(0, L"Image Name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, L"CPU Time Rank", LVCFMT_LEFT, 100);
        // As the application power page does: the list measures its rows again.
        WINDOWPOS pos{list.m_hWnd, nullptr, 0, 0, kWidth, kHeight,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER};
        // SWP_NOSIZE is left out of the flags, so the message reads as a change of size although
        // the size stays the same.
        list.SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }

    void AddRow(const wchar_t* name, const wchar_t* share)
    {
        // Inserting at the current count appends the row; the returned index is then used for the
        // second cell.
        const int row = list.InsertItem(list.GetItemCount(), name);
        list.SetItemText(row, 1, share);
    }

    wintest::Pixels Image()
    {
        list.RedrawBuffer();
        // The image starts in a colour that the tests don't expect from the list, so a part that
        // the copy missed would not pass for white background.
        return wintest::Render(kWidth, kHeight, RGB(1, 2, 3), [&](HDC dc) {
            ::BitBlt(dc, 0, 0, kWidth, kHeight, list.GetBufferDC()->m_hDC, 0, 0, SRCCOPY);
        });
    }

    CRect Row(int row)
    {
        // The rectangle spans all columns and is in client coordinates, so it moves as the list
        // scrolls.
        CRect rect;
        list.GetItemRect(row, &rect, LVIR_BOUNDS);
        return rect;
    }

    // Declared before the list, the host outlives it: members are destroyed in reverse order.
    HostWindow host{kHostPlace};
    CountingList list;
};

bool IsBlue(COLORREF c)
{
    // Blue has to lead both other parts by more than 40, so shades of blue pass while white, the
    // grey frame and the yellow number do not.
    return GetBValue(c) > GetRValue(c) + 40 && GetBValue(c) > GetGValue(c) + 40;
}

}  // namespace

TEST_F(ListCtrlEx, RowsAreSixteenPixelsHigh)
{
    AddRow(L"a.exe", L"1 %");
    AddRow(L"b.exe", L"2 %");
    EXPECT_EQ(Row(0).Height(), 16);
    EXPECT_EQ(Row(1).top, Row(0).bottom);
}

TEST_F(ListCtrlEx, PercentageCellsAreBarsFilledAsFarAsTheirNumber)
{
    AddRow(L"a.exe", L"37 %");
    AddRow(L"b.exe", L"150%");
    AddRow(L"c.exe", L"%");
    AddRow(L"d.exe", L"idle");
    const wintest::Pixels p = Image();
    // The bar inside cell 1: x 103..196 (2 pixels of margin, 1 of frame); 37 % fill 35 pixels.
    const int y0 = Row(0).top + 3;
    EXPECT_TRUE(IsBlue(p.At(104, y0)));
    // The bar is 94 pixels wide inside its frame and 37 % of that is 34.78, rounded to 35: columns
    // 103 to 137 are filled. 125 lies within them, 175 and 195 beyond.
    EXPECT_TRUE(IsBlue(p.At(125, y0)));
    EXPECT_FALSE(IsBlue(p.At(175, y0)));
    EXPECT_FALSE(IsBlue(p.At(195, y0)));
    EXPECT_EQ(p.At(102, Row(0).top + 8), RGB(0x80, 0x80, 0x80)) << "the grey frame";
    const int y1 = Row(1).top + 3;
    EXPECT_TRUE(IsBlue(p.At(104, y1)));
    EXPECT_TRUE(IsBlue(p.At(195, y1))) << "above 100: a full bar";
    const int y2 = Row(2).top + 3;
    EXPECT_FALSE(IsBlue(p.At(104, y2))) << "a lone % is 0";
    // The number is drawn on the bar: yellow over the filled part.
    int yellow = 0;
    for (int y = Row(1).top; y < Row(1).bottom; ++y)
        for (int x = 103; x < 197; ++x)
            yellow += p.At(x, y) == RGB(255, 255, 0);
    EXPECT_GT(yellow, 5);
    // Other texts are plain text on the row's background.
    EXPECT_EQ(p.At(195, Row(3).top + 3), RGB(255, 255, 255));
}

TEST_F(ListCtrlEx, ASelectedRowShowsItsBarFlat)
{
    AddRow(L"a.exe", L"50%");
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    const wintest::Pixels p = Image();
    const int y = Row(0).top + 3;
    // A selected row's bar is one plain colour, so it is compared exactly. Half of 94 is 47, which
    // fills 103 to 149: 104 is inside and 195 is not.
    EXPECT_EQ(p.At(104, y), list.m_barColor);
    EXPECT_EQ(p.At(195, y), list.m_bkColor);
    EXPECT_EQ(p.At(95, Row(0).top + 1), list.m_selBkColor) << "the row in the selection colour";
}

TEST_F(ListCtrlEx, AnEmptyListPaintsWhiteAndNoRowPastTheEndIsDrawn)
{
    wintest::Pixels p = Image();
    for (COLORREF c : p.data)
        ASSERT_EQ(c, RGB(255, 255, 255));
    EXPECT_TRUE(list.drawn.empty());

    AddRow(L"a.exe", L"1 %");
    AddRow(L"b.exe", L"2 %");
    // Adding rows may already have drawn some, and only those of the next Image are to count.
    list.drawn.clear();
    p = Image();
    EXPECT_EQ(list.drawn, (std::vector<int>{0, 1})) << "a page has room for more, but the list ends";

    // With these there are 32 rows of 16 pixels, 512 in all, far more than the list's height of
    // 200.
    for (int i = 0; i < 30; ++i)
        AddRow(L"x.exe", L"3 %");
    list.drawn.clear();
    Image();
    const int perPage = list.GetCountPerPage();
    ASSERT_FALSE(list.drawn.empty());
    // Rows count from 0, so the fully visible ones are 0 to perPage - 1 and index perPage is the
    // one cut off at the bottom.
    EXPECT_EQ(list.drawn.back(), perPage) << "the row partly visible at the bottom too";
}

TEST_F(ListCtrlEx, CellsWrittenFromAnotherThreadArriveAndPaint)
{
    AddRow(L"a.exe", L"0 %");
    std::atomic<bool> done{false};
    std::thread monitor([&] {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = 0;
        item.iSubItem = 1;
        wchar_t text[] = L"64 %";
        item.pszText = text;
        // The call sends a message to the thread that owns the window and returns only when that
        // has been handled. The item and text on this thread's stack therefore stay valid, but the
        // owner would deadlock if it joined without handling messages.
        list.SetItem(&item);
        done = true;
    });
    // This thread handles the messages the writes send to the list while it waits.
    EXPECT_TRUE(PollUntil([&] { return done.load(); }, kPollBoundMs, 20));
    monitor.join();
    EXPECT_EQ(list.GetItemText(0, 1), L"64 %");
    list.Invalidate();
    list.UpdateWindow();
    EXPECT_FALSE(::GetUpdateRect(list.m_hWnd, nullptr, FALSE)) << "painted once the write was done";
    const wintest::Pixels screen = wintest::Capture(list.m_hWnd);
    // 64 % of 94 is about 60 pixels, so the fill reaches x 162; with the old 0 % this point would
    // not be blue.
    EXPECT_TRUE(IsBlue(screen.At(110, Row(0).top + 3)));
}

TEST_F(ListCtrlEx, ScrollingRepaintsTheRowsBelowTheHeaderAndLeavesTheHeader)
{
    for (int i = 0; i < 40; ++i)
        AddRow(L"x.exe", i % 2 ? L"80 %" : L"idle");
    // Pending painting is finished first, so that what is seen later comes from the scroll.
    list.UpdateWindow();
    CRect header;
    list.GetHeaderCtrl()->GetWindowRect(&header);
    // GetWindowRect answers in screen coordinates, while the capture is sampled in those of the
    // list.
    list.ScreenToClient(&header);
    ASSERT_GT(header.Height(), 0);

    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(list.GetTopIndex(), 1);
    // No repaint is requested after the scroll message: handling it has to bring the window up to
    // date.
    const wintest::Pixels p = wintest::Capture(list.m_hWnd);
    int headingPixels = 0;  // the dark pixels of the column headings
    for (int y = header.top; y < header.bottom; ++y)
        for (int x = 0; x < header.Width(); ++x)
            headingPixels += GetRValue(p.At(x, y)) < 100 && GetGValue(p.At(x, y)) < 100;
    EXPECT_GT(headingPixels, 20) << "the header is not painted over";
    // The first row now on top is row 1 ("80 %"): its bar is drawn right under the header.
    EXPECT_TRUE(IsBlue(p.At(104, Row(1).top + 3)));
    EXPECT_EQ(Row(1).top, header.bottom);
}
