#include "app/monitor/ListColumns.h"

#include <cwchar>

namespace {
// The list view draws cell and heading text this far inside the column's edges (both sides together).
constexpr int kTextMargins = 14;
}

void InsertSampledColumns(CListCtrl& list, const SampledColumn* columns, size_t count)
{
    HWND hwnd = list.m_hWnd;
    HDC dc = ::GetDC(hwnd);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    for (size_t i = 0; i < count; ++i) {
        SIZE size = {0, 0};
        ::GetTextExtentPoint32W(dc, columns[i].sample, static_cast<int>(wcslen(columns[i].sample)), &size);
        list.InsertColumn(static_cast<int>(i), columns[i].heading, LVCFMT_LEFT, size.cx + kTextMargins);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
}
