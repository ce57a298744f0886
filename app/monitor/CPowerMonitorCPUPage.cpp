/*
 * Builds eight framed panels over placeholder controls of the dialog, four with one history graph
 * per core and four with a single bar chart, then feeds them from a timer. Each tick runs
 * SampleEngine, which takes one reading per core, pushes a point into each history, sets the bars
 * and redraws only if the page can be seen. The text on a history graph comes from a callback that
 * asks the engine again while drawing, through a small context owned by the page. The frames own
 * the graphs and charts; the page keeps plain pointers to them.
 */
#include "app/monitor/CPowerMonitorCPUPage.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/monitor/MonitorMath.h"
#include "controls/charts/ChartMath.h"
#include "controls/SharedFonts.h"
#include "engine/core/ICpuEngine.h"
#include "engine/cpu/CoreLoad.h"
#include "engine/cpu/CpuCodes.h"
#include "resources/resource.h"

using resizable::Anchor;

CPowerMonitorCPUPage::CPowerMonitorCPUPage(const AppServices& services)
    : CResizablePage(IDD_POWER_CPU_PAGE), m_services(services)
{
}

CPowerMonitorCPUPage::~CPowerMonitorCPUPage()
{
    FreeLabelContexts();
}

// Finds where the dialog template put a placeholder control, turning its screen rectangle into the
// page's client coordinates, which the frame created there needs. A missing control gives an empty
// rectangle at 0, 0.
CRect CPowerMonitorCPUPage::BoxRect(UINT box) const
{
    CRect r(0, 0, 0, 0);
    if (HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(box))) {
        ::GetWindowRect(item, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

void CPowerMonitorCPUPage::SetupHistoryLines(std::vector<C2DPushGraph*>& graphs)
{
    for (C2DPushGraph* g : graphs) {
        // SampleEngine passes the same 0 with each value it pushes.
        g->AddLine(RGB(0, 255, 0), 0);
        g->m_showGrid = true;
        g->m_spacing = 3;
        g->m_visiblePoints = -1;
        g->m_gridStep = 15;
    }
}

// Needs m_coreCount to be set already, since it decides how many graphs are made. The graphs exist
// once Create returns, so their lines can be set up straight away.
void CPowerMonitorCPUPage::CreateHistoryFrame(CGraphFrameWnd& frame, UINT box, const wchar_t* title)
{
    frame.Create(this, BoxRect(box), static_cast<int>(m_coreCount), title, CGraphFrameWnd::kHistoryGraphs, m_services.shell);
    SetupHistoryLines(frame.Graphs());
}

// The chart returned belongs to the frame and must not be deleted by the caller. It is null if the
// frame has made no chart, which is why the callers test it before adding bars.
CBarChart* CPowerMonitorCPUPage::CreateChartFrame(CGraphFrameWnd& frame, UINT box, const wchar_t* title)
{
    frame.Create(this, BoxRect(box), 1, title, CGraphFrameWnd::kBarCharts, m_services.shell);
    CBarChart* chart = frame.Chart(0);
    if (chart) {
        chart->SetBkColor(RGB(0, 0, 0));
        chart->m_tooltipsOn = TRUE;
        chart->m_clientHitTest = TRUE;
    }
    return chart;
}

BOOL CPowerMonitorCPUPage::OnInitDialog()
{
    CResizablePage::OnInitDialog();
    // The sheet, the tab control and the page overlap. Without these clipping styles a repaint of
    // the sheet or the tab could paint over the page and flicker.
    if (CWnd* sheet = GetParent()) {
        sheet->ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
        if (HWND tab = reinterpret_cast<HWND>(::SendMessageW(sheet->m_hWnd, PSM_GETTABCONTROL, 0, 0)))
            ::SetWindowLongW(tab, GWL_STYLE, ::GetWindowLongW(tab, GWL_STYLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    }
    m_pEngine = m_services.engine;
    // Without an engine the page stays empty: no frames and no timer, and SampleEngine returns at
    // once if it is called.
    if (!m_pEngine)
        return TRUE;
    m_coreCount = m_pEngine->CoreCount();

    CreateHistoryFrame(m_loadFrame, IDC_LOAD_HISTORY_BOX, L"Core Load History");
    CreateHistoryFrame(m_voltageFrame, IDC_VOLTAGE_HISTORY_BOX, L"Core Voltage History");
    CreateHistoryFrame(m_frequencyFrame, IDC_FREQUENCY_HISTORY_BOX, L"Core Frequency History");
    CreateHistoryFrame(m_temperatureFrame, IDC_TEMPERATURE_HISTORY_BOX, L"Core Temperature History (TJmax)");
    // These point at vectors inside the frame members, so they stay valid as long as the page
    // itself.
    m_loadGraphs = &m_loadFrame.Graphs();
    m_voltageGraphs = &m_voltageFrame.Graphs();
    m_frequencyGraphs = &m_frequencyFrame.Graphs();
    m_temperatureGraphs = &m_temperatureFrame.Graphs();

    // Pairs each set of graphs with the callback that writes its label; every graph gets its own
    // context, naming the engine and its core. The graphs merely borrow the contexts, and
    // m_labelContexts keeps them for FreeLabelContexts.
    const struct {
        std::vector<C2DPushGraph*>* graphs;
        PushGraphOverlayProc proc;
    } overlays[] = {{m_loadGraphs, DrawLoadLabel},
                    {m_voltageGraphs, DrawVoltageLabel},
                    {m_frequencyGraphs, DrawFrequencyLabel},
                    {m_temperatureGraphs, DrawTemperatureLabel}};
    for (const auto& o : overlays) {
        for (size_t core = 0; core < o.graphs->size(); ++core) {
            auto* context = new CoreLabelContext{m_pEngine, static_cast<int>(core)};
            m_labelContexts.push_back(context);
            (*o.graphs)[core]->m_overlayProc = o.proc;
            (*o.graphs)[core]->m_overlayContext = context;
        }
    }

    const int tjMax = m_pEngine->TjMax();
    m_usageChart = CreateChartFrame(m_usageFrame, IDC_USAGE_CHART_BOX, L"CPU Usage / Throttle");
    if (m_usageChart) {
        m_usageChart->m_barsPart.m_labelType = chart::kLabelPercent;
        m_usageChart->m_barsPart.m_labelColour = RGB(0, 255, 255);
        m_usageChart->m_barsPart.m_showNames = FALSE;
        // SampleEngine finds the bars by position, 0 for CPU and 1 for Throttle, so the order of
        // these two calls matters.
        m_usageChart->AddBar(L"CPU", RGB(255, 255, 0), FALSE, 100.0);
        m_usageChart->AddBar(L"Throttle", RGB(0, 255, 255), FALSE, 100.0);
    }
    m_voltageChart = CreateChartFrame(m_voltageChartFrame, IDC_VOLTAGE_CHART_BOX, L"CPU Voltage");
    if (m_voltageChart) {
        m_voltageChart->m_barsPart.m_labelType = chart::kLabelVolts;
        m_voltageChart->m_barsPart.m_labelColour = RGB(255, 255, 0);
        m_voltageChart->AddBar(L"VID", RGB(255, 255, 0), FALSE, 1.6);
    }
    m_multiplierChart = CreateChartFrame(m_multiplierFrame, IDC_MULTIPLIER_CHART_BOX, L"CPU FID");
    if (m_multiplierChart) {
        m_multiplierChart->m_barsPart.m_labelType = chart::kLabelMultiplier;
        m_multiplierChart->m_barsPart.m_labelColour = RGB(192, 192, 192);
        // Core 0 stands for the whole processor here, as it does when SampleEngine sets this bar.
        m_multiplierChart->AddBar(L"FID", RGB(160, 160, 255), FALSE,
                                  monitor::MultiplierOfFidByte(static_cast<uint32_t>(m_pEngine->CoreMaxFid(0))));
    }
    m_temperatureChart = CreateChartFrame(m_temperatureChartFrame, IDC_TEMPERATURE_CHART_BOX, L"CPU Temp (Worst)");
    if (m_temperatureChart) {
        m_temperatureChart->m_barsPart.m_labelType = chart::kLabelTemperature;
        m_temperatureChart->m_barsPart.m_labelColour = RGB(128, 255, 200);
        m_temperatureChart->AddBar(L"Temp", RGB(128, 255, 64), FALSE, tjMax);
    }

    // The anchors are percentages of the page for the top left and bottom right corners. The
    // charts keep their width, as both corners are tied to 0 across, while the histories stretch
    // to 100. If the page grows by 100 pixels in height, each row grows by 25 and the second row
    // starts 25 lower.
    AddAnchor(m_usageFrame.m_hWnd, Anchor{0, 0}, Anchor{0, 25});
    AddAnchor(m_voltageChartFrame.m_hWnd, Anchor{0, 25}, Anchor{0, 50});
    AddAnchor(m_multiplierFrame.m_hWnd, Anchor{0, 50}, Anchor{0, 75});
    AddAnchor(m_temperatureChartFrame.m_hWnd, Anchor{0, 75}, Anchor{0, 100});
    AddAnchor(m_loadFrame.m_hWnd, Anchor{0, 0}, Anchor{100, 25});
    AddAnchor(m_voltageFrame.m_hWnd, Anchor{0, 25}, Anchor{100, 50});
    AddAnchor(m_frequencyFrame.m_hWnd, Anchor{0, 50}, Anchor{100, 75});
    AddAnchor(m_temperatureFrame.m_hWnd, Anchor{0, 75}, Anchor{100, 100});
    // Started last, when everything SampleEngine touches has been created.
    SetTimer(kTimerId, kPeriodMs, nullptr);
    return TRUE;
}

void CPowerMonitorCPUPage::SampleEngine()
{
    ICpuEngine* e = m_pEngine;
    if (!e || !m_loadGraphs)
        return;
    // One snapshot per core, taken up front, so that the bars and histories of this pass show the
    // same readings. It holds m_coreCount entries, which keeps readings[i] in range in the loops
    // below. The load is not taken from it but asked for separately.
    std::vector<ICpuEngine::CoreSnapshot> readings;
    for (unsigned i = 0; i < m_coreCount; ++i)
        readings.push_back(e->Readings(i));
    float sum = 0.0f;
    for (unsigned i = 0; i < m_coreCount; ++i) {
        if (i >= m_loadGraphs->size())
            continue;
        const float load = e->GetCoreLoad(i);
        sum += load;
        (*m_loadGraphs)[i]->Push(static_cast<int>(load), 0);
        (*m_loadGraphs)[i]->Update();
    }
    if (m_usageChart) {
        // The mean over the cores: loads of 10, 30, 50 and 70 add up to 160 and give 40. Without
        // cores it is 0 rather than a division by zero.
        if (ChartBar* bar = m_usageChart->m_barsPart.At(0))
            bar->m_value = m_coreCount ? sum / static_cast<float>(m_coreCount) : 0.0f;
        if (ChartBar* bar = m_usageChart->m_barsPart.At(1))
            bar->m_value = readings.empty() ? 0.0f : readings[0].dutyPercent;
    }
    if (m_voltageChart) {
        if (ChartBar* bar = m_voltageChart->m_barsPart.At(0))
            bar->m_value = readings.empty() ? 0.0f : readings[0].voltage;
    }
    if (m_multiplierChart) {
        if (ChartBar* bar = m_multiplierChart->m_barsPart.At(0))
            bar->m_value = readings.empty() ? 0.0f : readings[0].multiplier;
    }
    if (m_temperatureChart) {
        // Starts well below zero so that a reading under 0 can still win; 61, 64 and 58 give 64.
        int hottest = -100;
        for (const ICpuEngine::CoreSnapshot& r : readings)
            hottest = std::max(hottest, r.temperature);
        if (ChartBar* bar = m_temperatureChart->m_barsPart.At(0))
            bar->m_value = hottest;
    }
    const int tjMax = e->TjMax();
    // Half the volts as a percentage, so 2 V would be 100 and 1.25 V gives 62.5, cut to 62. This
    // is worked out from the vid, whereas the voltage bar and the graph's label use the voltage
    // field of the reading.
    for (unsigned i = 0; i < m_coreCount && i < m_voltageGraphs->size(); ++i) {
        (*m_voltageGraphs)[i]->Push(static_cast<int>(e->VidToVolts(readings[i].vid) * 0.5f * 100.0f), 0);
        (*m_voltageGraphs)[i]->Update();
    }
    for (unsigned i = 0; i < m_coreCount && i < m_frequencyGraphs->size(); ++i) {
        (*m_frequencyGraphs)[i]->Push(monitor::FrequencyPercent(readings[i].frequencyKhz, e->MaxFrequencyKhz()), 0);
        (*m_frequencyGraphs)[i]->Update();
    }
    for (unsigned i = 0; i < m_coreCount && i < m_temperatureGraphs->size(); ++i) {
        // The share of TJmax in percent: 45 degrees with a TJmax of 90 gives 50. A TJmax of 0 or
        // less plots 0 instead of dividing by it.
        const float t = tjMax > 0 ? static_cast<float>(readings[i].temperature) / static_cast<float>(tjMax) * 100.0f : 0.0f;
        (*m_temperatureGraphs)[i]->Push(static_cast<int>(t), 0);
        (*m_temperatureGraphs)[i]->Update();
    }

    // The samples are kept whether or not anyone sees them; drawing waits until the page is seen again
    // (another page is selected, the window is hidden by "Exit Power Monitor" or minimised): showing it
    // exposes the frames, which then draw the histories as they are and render the charts.
    const bool shown = IsShown();
    const struct {
        CBarChart* chart;
        CGraphFrameWnd* frame;
    } charts[] = {{m_usageChart, &m_usageFrame},
                  {m_voltageChart, &m_voltageChartFrame},
                  {m_multiplierChart, &m_multiplierFrame},
                  {m_temperatureChart, &m_temperatureChartFrame}};
    for (const auto& c : charts) {
        if (!c.chart)
            continue;
        if (!shown)
            c.chart->RedrawLater();
        else if (c.chart->RedrawIfChanged())
            c.frame->Refresh();  // a chart whose bars stand as they stood is not drawn again
    }
    if (!shown)
        return;
    // The histories have no test for a change as the charts do: each pass has added a point, so
    // their pictures differ even when the readings are equal.
    for (CGraphFrameWnd* frame : {&m_loadFrame, &m_voltageFrame, &m_frequencyFrame, &m_temperatureFrame})
        frame->Refresh();
}

// Minimising leaves the visible style set, so IsWindowVisible alone would still say yes; the
// top-level window has to be asked as well.
bool CPowerMonitorCPUPage::IsShown() const
{
    return ::IsWindowVisible(m_hWnd) && !::IsIconic(::GetAncestor(m_hWnd, GA_ROOT));
}

void CPowerMonitorCPUPage::OnTimer(UINT_PTR id)
{
    SampleEngine();
    CResizablePage::OnTimer(id);
}

// The base class goes first because the white fill covers the whole client area, including
// whatever it painted. TRUE tells Windows that the background is done.
BOOL CPowerMonitorCPUPage::OnEraseBkgnd(CDC* dc)
{
    CResizablePage::OnEraseBkgnd(dc);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc->GetSafeHdc(), &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    return TRUE;
}

// The graphs still hold their context pointers after this, so none of them may be drawn once the
// page's window is being destroyed.
void CPowerMonitorCPUPage::OnDestroy()
{
    CResizablePage::OnDestroy();
    FreeLabelContexts();
}

// Empties the list as well, so the second call, from the destructor after OnDestroy, finds nothing
// left to delete.
void CPowerMonitorCPUPage::FreeLabelContexts()
{
    for (CoreLabelContext* c : m_labelContexts)
        delete c;
    m_labelContexts.clear();
}

namespace {

enum class LabelPlace { Top, Bottom };

// Writes white text 4 pixels in from the left of the plot. The font is selected before measuring
// because the height depends on it. Font and colour are put back at the end, since the graphs of a
// frame draw through one shared DC.
void DrawLabel(CDC* dc, const CRect& plot, const wchar_t* text, LabelPlace place)
{
    HDC hdc = dc->GetSafeHdc();
    HGDIOBJ oldFont = ::SelectObject(hdc, g_messageFont.GetSafeHandle());
    const COLORREF oldColour = ::SetTextColor(hdc, RGB(255, 255, 255));
    const int length = static_cast<int>(wcslen(text));
    SIZE size = {0, 0};
    ::GetTextExtentPoint32W(hdc, text, length, &size);
    // At the bottom the text's height is taken off too: a plot ending at 60 with text 13 high puts
    // it at 45.
    const int y = place == LabelPlace::Top ? plot.top + 2 : plot.bottom - size.cy - 2;
    ::TextOutW(hdc, plot.left + 4, y, text, length);
    ::SetTextColor(hdc, oldColour);
    ::SelectObject(hdc, oldFont);
}

}  // namespace

// Shows the load at the moment of drawing, not the point last pushed, so the two can differ
// slightly. A load of 12.34 reads "12.3%". This label sits at the top of its plot, the other three
// at the bottom.
void CPowerMonitorCPUPage::DrawLoadLabel(C2DPushGraph*, CDC* dc, const CRect& plot, void* context)
{
    auto* c = static_cast<CoreLabelContext*>(context);
    wchar_t text[32];
    swprintf(text, 32, L"%3.1f%%", static_cast<double>(c->engine->GetCoreLoad(static_cast<unsigned>(c->core))));
    DrawLabel(dc, plot, text, LabelPlace::Top);
}

void CPowerMonitorCPUPage::DrawVoltageLabel(C2DPushGraph*, CDC* dc, const CRect& plot, void* context)
{
    auto* c = static_cast<CoreLabelContext*>(context);
    wchar_t text[32];
    swprintf(text, 32, L"%1.3f V", static_cast<double>(c->engine->Readings(static_cast<unsigned>(c->core)).voltage));
    DrawLabel(dc, plot, text, LabelPlace::Bottom);
}

// The reading is in kHz and comes back from SnapFrequencyMHz in MHz; the cast to int matches the
// %d, which takes no other type.
void CPowerMonitorCPUPage::DrawFrequencyLabel(C2DPushGraph*, CDC* dc, const CRect& plot, void* context)
{
    auto* c = static_cast<CoreLabelContext*>(context);
    wchar_t text[32];
    swprintf(text, 32, L"%d MHz", static_cast<int>(SnapFrequencyMHz(c->engine->Readings(static_cast<unsigned>(c->core)).frequencyKhz)));
    DrawLabel(dc, plot, text, LabelPlace::Bottom);
}

void CPowerMonitorCPUPage::DrawTemperatureLabel(C2DPushGraph*, CDC* dc, const CRect& plot, void* context)
{
    auto* c = static_cast<CoreLabelContext*>(context);
    // Asked at each draw, so a change of unit shows the next time the graph is drawn. The same
    // flag picks the conversion and the letter, which keeps number and unit in step.
    const bool fahrenheit = CBarChart::ShowsFahrenheit();
    wchar_t text[32];
    swprintf(text, 32, L"%d\u00B0%c", monitor::TemperatureInUnit(c->engine->Readings(static_cast<unsigned>(c->core)).temperature, fahrenheit),
             fahrenheit ? L'F' : L'C');
    DrawLabel(dc, plot, text, LabelPlace::Bottom);
}
