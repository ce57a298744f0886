// The owner-drawn list's rules: which cells are percentage bars, how full a bar is, and which rows a
// repaint draws. Pure code.
#ifndef TARNWICK_CONTROLS_LISTCELLRULES_H
#define TARNWICK_CONTROLS_LISTCELLRULES_H

#include <string>

namespace listcell {

// Rows are this many pixels high.
constexpr int kRowHeight = 16;

// A cell whose text ends in "%" is drawn as a percentage bar.
bool IsPercentCell(const std::wstring& text);
// The bar's number: the text's leading integer (spaces, a sign and digits, as the C runtime reads it;
// none reads 0); a number above 100 or below 0 counts as 100.
int CellPercent(const std::wstring& text);
// The filled part of a bar of this width: percent * width / 100, rounded to the nearest pixel.
int FilledWidth(int percent, int width);

// The rows a repaint draws: from the top row through top + rows per page (the row partly visible at
// the bottom too), but never past the last row. first > last: no row.
struct RowRange {
    int first;
    int last;
};
RowRange RowsToDraw(int topIndex, int countPerPage, int itemCount);

}  // namespace listcell

#endif
