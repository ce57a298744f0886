// The owner-drawn list's rules: percentage cells and the rows a repaint draws.
#include "controls/lists/ListCellRules.h"

#include <gtest/gtest.h>

TEST(ListCellRules, PercentageCells)
{
    const struct {
        const wchar_t* text;
        bool bar;
        int percent;
    } cases[] = {
        {L"37%", true, 37},
        {L"37 %", true, 37},     // the process list writes "%d %%"
        {L"0 %", true, 0},
        {L"150%", true, 100},    // above 100: a full bar
        {L"-5%", true, 100},     // below 0: a full bar
        {L"%", true, 0},         // no number: 0
        {L"  12%", true, 12},
        {L"99999999999999%", true, 100},
        {L"100%", true, 100},
        {L"37", false, 37},
        {L"", false, 0},
        {L"% of", false, 0},
        {L"explorer.exe", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listcell::IsPercentCell(c.text), c.bar) << c.text;
        EXPECT_EQ(listcell::CellPercent(c.text), c.percent) << c.text;
    }
}

TEST(ListCellRules, FilledWidthRoundsAsMulDiv)
{
    const struct {
        int percent, width, filled;
    } cases[] = {
        {37, 100, 37}, {37, 75, 28} /* 27.75 */, {50, 75, 38} /* 37.5 rounds up */, {100, 75, 75},
        {0, 75, 0},    {1, 40, 0} /* 0.4 */,     {2, 40, 1} /* 0.8 */,             {50, -3, -2} /* -1.5 */,
    };
    for (const auto& c : cases)
        EXPECT_EQ(listcell::FilledWidth(c.percent, c.width), c.filled) << c.percent << "% of " << c.width;
}

TEST(ListCellRules, RowsOfThePageButNeverPastTheEnd)
{
    const struct {
        int top, perPage, count, first, last;
    } cases[] = {
        {0, 10, 200, 0, 10},    // the row partly visible at the bottom too
        {190, 10, 200, 190, 199},
        {195, 10, 200, 195, 199},
        {0, 10, 3, 0, 2},       // a short list: its rows only
        {0, 10, 0, 0, -1},      // an empty list: none
        {0, 0, 5, 0, 0},
    };
    for (const auto& c : cases) {
        const listcell::RowRange rows = listcell::RowsToDraw(c.top, c.perPage, c.count);
        EXPECT_EQ(rows.first, c.first) << c.top << "+" << c.perPage << " of " << c.count;
        EXPECT_EQ(rows.last, c.last) << c.top << "+" << c.perPage << " of " << c.count;
    }
}
