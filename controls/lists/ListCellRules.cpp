/*
 * Turns a list cell's text into bar geometry: the text is parsed and clamped to a percentage,
 * which is then scaled to pixels. The range of rows to draw is computed separately, and no state
 * is kept.
 */
#include "controls/lists/ListCellRules.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>

namespace listcell {

bool IsPercentCell(const std::wstring& text)
{
    return !text.empty() && text.back() == L'%';
}

int CellPercent(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    int64_t number = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        number = number * 10 + (text[i] - L'0');
        // Stopping here also keeps a long run of digits from overflowing the number.
        if (number > 1000)
            break;  // already above 100: the bar is full whatever follows
    }
    if (negative)
        number = -number;
    // "-5%" gives 100, while "-0%" gives 0.
    if (number > 100 || number < 0)
        return 100;
    return static_cast<int>(number);
}

int FilledWidth(int percent, int width)
{
    // Rounded half away from zero, as the system's MulDiv rounds.
    const int64_t product = static_cast<int64_t>(percent) * width;
    // 33 percent of 50 pixels: (1650 + 50) / 100 = 17.
    const int64_t rounded = product >= 0 ? (product + 50) / 100 : (product - 50) / 100;
    return static_cast<int>(rounded);
}

RowRange RowsToDraw(int topIndex, int countPerPage, int itemCount)
{
    const int first = std::max(topIndex, 0);
    // An empty list gives last = -1, below first.
    const int last = std::min(topIndex + countPerPage, itemCount - 1);
    return RowRange{first, last};
}

}  // namespace listcell
