// The parts of a bar chart: its bars, the bars' settings and layout, and its grid. Owners write the
// public fields directly after creating the chart (the label type, bar width, tooltip mode, ...).
#ifndef TARNWICK_CONTROLS_CHARTPARTS_H
#define TARNWICK_CONTROLS_CHARTPARTS_H

#include <vector>

#include "controls/charts/ChartMath.h"
#include "platform/afx/afx.h"

class CBarChart;

// The common base of the chart and its tooltip window: it has no data and no operations.
class CChartGCalc {
};

// One bar: its name, its current value (owners overwrite it directly) and its colour.
struct ChartBar {
    CString m_label;
    double m_value = 0.0;
    COLORREF m_colour = 0;
};

// The bars and everything about how they are drawn and labelled.
class CChartBars {
public:
    explicit CChartBars(CBarChart* owner) : m_owner(owner) {}
    ~CChartBars();
    CChartBars(const CChartBars&) = delete;
    CChartBars& operator=(const CChartBars&) = delete;

    // Appends a bar and raises the scale maximum to its value when that is larger.
    ChartBar* AddRecord(const wchar_t* label, COLORREF colour, double value);
    size_t Count() const { return m_bars.size(); }
    ChartBar* At(size_t index) { return index < m_bars.size() ? m_bars[index] : nullptr; }
    // A bar index outside the list reads -1.0 and the empty label.
    double ValueAt(int index) const;
    CString LabelAt(int index) const;

    CBarChart* m_owner;
    std::vector<ChartBar*> m_bars;
    double m_max = 0.0;  // largest value ever added; never lowered
    int m_tooltipMode = chart::kTipValueAndPercent;
    int m_totalWidth = 0;  // (bar width + gap) * bars
    int m_plotHeight = 0;  // plot height - 2, set by every redraw
    BOOL m_showNames = TRUE;
    BOOL m_showValues = TRUE;
    int m_labelType = chart::kLabelNumber;
    int m_barWidth = 40;
    int m_gap = 4;
    COLORREF m_labelColour = RGB(0, 0, 0);
    double m_hoverScale = 0.0;
    int m_hoverIndex = -1;
    std::vector<CBitmap*> m_barImages;  // one pre-rendered image per bar, owned
    COLORREF m_barsBkColor = 0;
    CFont m_labelFont;
    LOGFONTW m_labelLogFont{};
    // Left margin that centres the bars; 0 until the first drawing.
    double m_leftOffset = 0.0;
};

// The grid: a square grid of m_defaultSpacing pixels unless the counts ask for as many columns or rows.
struct CChartGrid {
    unsigned m_vLines = 0;
    unsigned m_hLines = 0;
    int m_defaultSpacing = 10;
    CPen m_pen;
};

#endif
