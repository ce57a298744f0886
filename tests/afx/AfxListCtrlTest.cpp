// The list control of the framework under Wine: columns, rows, check boxes, sorting, header clicks that
// reach the parent, and cell colours through custom draw.
#include <gtest/gtest.h>

#include <vector>

#include "platform/afx/afx.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// A top-level window of the framework's default class that records the notifications it receives.
class NotifyHost : public CWnd {
public:
    // The popup has no border or caption, so its 400 by 240 rectangle is all client area and the
    // 300 by 200 lists of the tests fit inside it.
    NotifyHost()
    {
        CreateEx(0, nullptr, L"List host", WS_POPUP | WS_VISIBLE, CRect(20, 20, 420, 260), nullptr, 0);
    }
    // Each test declares the host before its list, so the list object is destroyed first and its
    // parent window still exists at that moment.
    ~NotifyHost() override { DestroyWindow(); }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Every WM_NOTIFY structure starts with an NMHDR. The code has to be checked through it
        // before the pointer may be read as the larger NMHEADERW.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == HDN_ITEMCLICKW)
            clickedColumns.push_back(reinterpret_cast<NMHEADERW*>(lParam)->iItem);
        // The notification still goes to the base class, so recording it changes neither its
        // handling nor its result.
        return CWnd::OnNotify(wParam, lParam, result);
    }
    std::vector<int> clickedColumns;
};

// Has to return void, because ASSERT_EQ leaves the function with a plain return. A failed insert
// ends this helper and marks the test failed, but the caller goes on.
void FillThreeRows(CListCtrl& list)
{
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, L"Value", LVCFMT_LEFT, 120);
    const wchar_t* names[] = {L"three", L"one", L"two"};
    // The data order 3, 1, 2 matches neither the row order nor the alphabetical one (one, three,
    // two), so a sort by anything but the data gives a different result.
    const DWORD_PTR data[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(list.InsertItem(i, names[i]), i);
        list.SetItemText(i, 1, L"cell");
        list.SetItemData(i, data[i]);
    }
}

// Receives the item data of two rows, not their indices, and the value that was passed to
// SortItems. For 3 and 1 the order is 1, and a nonzero third argument turns it into -1. Comparing
// instead of subtracting avoids cutting an LPARAM difference down to int.
int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM descending)
{
    const int order = a < b ? -1 : (a > b ? 1 : 0);
    return descending ? -order : order;
}

// Colours one cell: row 1, column 1 red on yellow.
class ColouredList : public CMFCListCtrl {
public:
    COLORREF OnGetCellTextColor(int row, int column) override
    {
        return row == 1 && column == 1 ? RGB(255, 0, 0) : CMFCListCtrl::OnGetCellTextColor(row, column);
    }
    COLORREF OnGetCellBkColor(int row, int column) override
    {
        return row == 1 && column == 1 ? RGB(255, 255, 0) : CMFCListCtrl::OnGetCellBkColor(row, column);
    }
};

}  // namespace

TEST(AfxListCtrl, ColumnsRowsDataAndCheckBoxes)
{
    NotifyHost host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 1008));
    FillThreeRows(list);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
    EXPECT_EQ(list.GetColumnWidth(1), 120);
    EXPECT_EQ(list.GetItemText(2, 0), L"two");
    EXPECT_EQ(list.GetItemText(2, 1), L"cell");
    EXPECT_EQ(list.GetItemData(0), 3u);

    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(list.GetExtendedStyle() & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT),
              static_cast<DWORD>(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
    ASSERT_TRUE(list.SetCheck(1, TRUE));
    EXPECT_TRUE(list.GetCheck(1));
    EXPECT_FALSE(list.GetCheck(0));
    // State images count from 1: image 1 is the empty box and image 2 the ticked one, so a checked
    // row reports index 2 shifted into the state-image bits.
    EXPECT_EQ(list.GetItemState(1, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
    list.SetCheck(1, FALSE);
    EXPECT_FALSE(list.GetCheck(1));

    // The rows below move up, so "one" with its data is now row 0.
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemText(0, 0), L"one");
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(AfxListCtrl, SortsByTheComparisonOfItemData)
{
    NotifyHost host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 1008));
    FillThreeRows(list);
    ASSERT_TRUE(list.SortItems(ByData, 0));
    EXPECT_EQ(list.GetItemText(0, 0), L"one");
    EXPECT_EQ(list.GetItemText(1, 0), L"two");
    EXPECT_EQ(list.GetItemText(2, 0), L"three");
    ASSERT_TRUE(list.SortItems(ByData, 1));
    EXPECT_EQ(list.GetItemData(0), 3u);
    EXPECT_EQ(list.GetItemData(2), 1u);
}

TEST(AfxListCtrl, HeaderClicksReachTheListsParent)
{
    NotifyHost host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 1008));
    FillThreeRows(list);
    wintest::PumpMessages();
    CHeaderCtrl* header = list.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    CRect column;
    ASSERT_TRUE(header->GetItemRect(1, &column));
    // The item rectangle is in the header's client coordinates, which mouse messages use too.
    // Column 1 follows a column 120 wide and has the same width, so the click lands at about x =
    // 180.
    const LPARAM at = MAKELPARAM(column.CenterPoint().x, column.CenterPoint().y);
    header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    header->SendMessage(WM_LBUTTONUP, 0, at);
    wintest::PumpMessages();
    EXPECT_EQ(host.clickedColumns, (std::vector<int>{1})) << "the list view passes the header's click on";
}

TEST(AfxListCtrl, CellColoursComeFromTheControlThroughCustomDraw)
{
    NotifyHost host;
    ColouredList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 1008));
    FillThreeRows(list);
    // RDW_UPDATENOW paints before the call returns, so the capture below sees the cell colours.
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    wintest::PumpMessages();
    CRect cell{};
    // LVM_GETSUBITEMRECT reads its input from the rectangle it fills: top holds the column, left
    // the part wanted, and wParam the row. The second query therefore differs in wParam alone, 2
    // instead of 1.
    cell.top = 1;
    cell.left = LVIR_BOUNDS;
    ASSERT_TRUE(list.SendMessage(LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell)));
    CRect plain{};
    plain.top = 1;
    plain.left = LVIR_BOUNDS;
    ASSERT_TRUE(list.SendMessage(LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&plain)));
    const wintest::Pixels p = wintest::Capture(list.m_hWnd);
    int yellow = 0, red = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x) {
            // Pixels must match exactly, so blended edges of letters do not count. That is why a
            // few red pixels are enough below.
            yellow += p.At(x, y) == RGB(255, 255, 0);
            red += p.At(x, y) == RGB(255, 0, 0);
        }
    EXPECT_GT(yellow, 20) << "the cell's background";
    EXPECT_GT(red, 3) << "the cell's text";
    int plainYellow = 0;
    for (int y = plain.top; y < plain.bottom; ++y)
        for (int x = plain.left; x < plain.right; ++x)
            plainYellow += p.At(x, y) == RGB(255, 255, 0);
    EXPECT_EQ(plainYellow, 0) << "the same column of another row keeps the list's colours";
}
