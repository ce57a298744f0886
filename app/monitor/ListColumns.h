// Report-list columns sized to a sample text: the sample's extent in the list's font plus the list's own
// text margins, so that the heading and the widest expected cell show unclipped.
#ifndef TARNWICK_APP_MONITOR_LISTCOLUMNS_H
#define TARNWICK_APP_MONITOR_LISTCOLUMNS_H

#include <cstddef>

#include "platform/afx/afx.h"

struct SampledColumn {
    const wchar_t* heading;
    const wchar_t* sample;
};

// Inserts the columns left-aligned, in order, from column 0.
void InsertSampledColumns(CListCtrl& list, const SampledColumn* columns, size_t count);

template <size_t N>
void InsertSampledColumns(CListCtrl& list, const SampledColumn (&columns)[N])
{
    InsertSampledColumns(list, columns, N);
}

#endif
