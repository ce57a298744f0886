/*
 * Sets up the history graph of the tests and paints the cores' current temperatures over it.
 * CreateTemperatureGraph gives each core a line whose id is the core's index and registers
 * DrawTemperatureOverlay with the engine as its context. The overlay finds a core's colour again
 * through that id, so both must number the cores alike. The graph keeps the bare engine pointer,
 * so the engine has to outlive the graph's drawing.
 */
#include "app/voltage/TemperatureOverlay.h"

#include <algorithm>
#include <string>

#include "controls/charts/CBarChart.h"
#include "app/voltage/CoreColors.h"
#include "app/voltage/TemperatureTexts.h"
#include "controls/SharedFonts.h"
#include "engine/core/ICpuEngine.h"
#include "engine/cpu/CpuDetection.h"

namespace {

constexpr int kTextLeft = 4;
constexpr int kTextGap = 6;
constexpr int kTextAboveBottom = 2;

// Searches the lines for the one whose id is the core's index; a core without a line gets black.
COLORREF LineColour(const C2DPushGraph* graph, unsigned core)
{
    for (size_t i = 0; i < graph->GetLineCount(); ++i)
        if (const PushGraphLine* line = graph->GetLine(i))
            if (line->m_id == core)
                return line->m_colour;
    return RGB(0, 0, 0);
}

}  // namespace

void DrawTemperatureOverlay(C2DPushGraph* graph, CDC* dc, const CRect& plot, void* context)
{
    auto* engine = static_cast<ICpuEngine*>(context);
    if (graph == nullptr || dc == nullptr || engine == nullptr)
        return;
    // The unit the power monitor's temperatures are shown in (the configuration's, set by the application).
    const int unit = CBarChart::ShowsFahrenheit() ? kUnitFahrenheit : kUnitCelsius;
    CFont* previousFont = dc->SelectObject(&g_messageFont);
    const COLORREF previousColour = dc->GetTextColor();
    const int previousMode = dc->SetBkMode(TRANSPARENT);
    int x = plot.left + kTextLeft;
    const unsigned cores = std::min<unsigned>(engine->CoreCount(), kMaxCores);
    // Each text starts where the last one ended plus the gap: with plot.left 10 and a first text
    // 30 wide, the texts start at 14 and 50.
    for (unsigned c = 0; c < cores; ++c) {
        const std::wstring text = WholeTemperatureText(engine->Readings(c).temperature, unit);
        CSize size = dc->GetTextExtent(text.c_str(), static_cast<int>(text.size()));
        dc->SetTextColor(LineColour(graph, c));
        dc->TextOut(x, plot.bottom - kTextAboveBottom - size.cy, text.c_str(), static_cast<int>(text.size()));
        x += size.cx + kTextGap;
    }
    // The device context is the caller's, so its mode, colour and font go back as they were.
    dc->SetBkMode(previousMode);
    dc->SetTextColor(previousColour);
    dc->SelectObject(previousFont);
}

BOOL CreateTemperatureGraph(C2DPushGraph& graph, CWnd* parent, ICpuEngine* engine)
{
    if (!graph.CreateFromStatic(parent))
        return FALSE;
    graph.m_showGrid = true;
    graph.m_showLabels = false;
    graph.m_spacing = 3;
    graph.m_gridStep = 15;
    graph.m_minimum = 0;
    graph.m_maximum = 100;
    // Without an engine the graph gets no lines, and the overlay returns at once on its null
    // context.
    const unsigned cores = engine != nullptr ? std::min<unsigned>(engine->CoreCount(), kMaxCores) : 0;
    for (unsigned c = 0; c < cores; ++c)
        graph.AddLine(CoreColor(c), c);
    graph.m_overlayProc = DrawTemperatureOverlay;
    graph.m_overlayContext = engine;
    graph.Update();
    return TRUE;
}
