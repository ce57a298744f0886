// CPowerMonitorCPUPage: "CPU Power Info", the per-core history of load, voltage, frequency and
// temperature, and four bar charts with the current values. Every 500 ms it reads the engine's live
// readings on the user-interface thread; it never changes the engine.
#ifndef TARNWICK_APP_MONITOR_CPOWERMONITORCPUPAGE_H
#define TARNWICK_APP_MONITOR_CPOWERMONITORCPUPAGE_H

#include "app/AppServices.h"
#include <vector>

#include "app/monitor/CGraphFrameWnd.h"
#include "platform/resizable/CResizablePage.h"

class ICpuEngine;

// What a history graph's overlay label reads: the engine and the graph's core.
struct CoreLabelContext {
    ICpuEngine* engine;
    int core;
};

class CPowerMonitorCPUPage : public CResizablePage {
public:
    static constexpr UINT_PTR kTimerId = 0;
    static constexpr UINT kPeriodMs = 500;

    explicit CPowerMonitorCPUPage(const AppServices& services);
    ~CPowerMonitorCPUPage() override;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnDestroy() override;

    void SampleEngine();
    void FreeLabelContexts();
    static void SetupHistoryLines(std::vector<C2DPushGraph*>& graphs);

    static void DrawLoadLabel(C2DPushGraph* graph, CDC* dc, const CRect& plot, void* context);
    static void DrawVoltageLabel(C2DPushGraph* graph, CDC* dc, const CRect& plot, void* context);
    static void DrawFrequencyLabel(C2DPushGraph* graph, CDC* dc, const CRect& plot, void* context);
    static void DrawTemperatureLabel(C2DPushGraph* graph, CDC* dc, const CRect& plot, void* context);

    // TJmax of the engine's processor: the custom one when switched on, else the model's, else 105.

private:
    void CreateHistoryFrame(CGraphFrameWnd& frame, UINT box, const wchar_t* title);
    CBarChart* CreateChartFrame(CGraphFrameWnd& frame, UINT box, const wchar_t* title);
    CRect BoxRect(UINT box) const;
    // The page can be seen: selected, in a window that is shown and not minimised.
    bool IsShown() const;

    unsigned m_coreCount = 0;
    AppServices m_services;
    ICpuEngine* m_pEngine = nullptr;
    CGraphFrameWnd m_loadFrame, m_voltageFrame, m_frequencyFrame, m_temperatureFrame;
    std::vector<C2DPushGraph*>* m_loadGraphs = nullptr;
    std::vector<C2DPushGraph*>* m_voltageGraphs = nullptr;
    std::vector<C2DPushGraph*>* m_frequencyGraphs = nullptr;
    std::vector<C2DPushGraph*>* m_temperatureGraphs = nullptr;
    CGraphFrameWnd m_usageFrame, m_voltageChartFrame, m_multiplierFrame, m_temperatureChartFrame;
    CBarChart* m_usageChart = nullptr;
    CBarChart* m_voltageChart = nullptr;
    CBarChart* m_multiplierChart = nullptr;
    CBarChart* m_temperatureChart = nullptr;
    std::vector<CoreLabelContext*> m_labelContexts;
};

#endif
