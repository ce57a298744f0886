// CCpuPowerStatesPage: "CPU Power States", how long the processor spent in each P-state of the engine's
// table: a bar chart of the shares and a list of the times per core, refreshed every 500 ms, with
// "Export..." (a text file the user picks) and "Reset" (zeroes the engine's counters).
#ifndef TARNWICK_APP_MONITOR_CCPUPOWERSTATESPAGE_H
#define TARNWICK_APP_MONITOR_CCPUPOWERSTATESPAGE_H

#include "app/AppServices.h"
#include "app/UserFile.h"
#include <cstdint>
#include <string>
#include <vector>

#include "controls/charts/CScrollableGraphWnd.h"
#include "platform/resizable/CResizablePage.h"

class ICpuEngine;
struct PStateRecord;

class CCpuPowerStatesPage : public CResizablePage {
public:
    static constexpr UINT_PTR kTimerId = 0;
    static constexpr UINT kPeriodMs = 500;

    explicit CCpuPowerStatesPage(const AppServices& services);
    ~CCpuPowerStatesPage() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnExport();
    void OnReset();
    void InsertColumns();
    void FillList();

    // Writes the time table to a file; how the save ended (nothing is reported here).
    SaveResult WriteExportFile(const std::wstring& path);

private:
    // Marks a row of the list for painting (erasing it first).
    void InvalidateRow(int row);

    CBarChart* m_pChart = nullptr;
    CScrollableGraphWnd* m_pGraphWnd = nullptr;
    AppServices m_services;
    ICpuEngine* m_pEngine = nullptr;
    std::vector<uint64_t*> m_lastTimes;
    CListCtrl m_list;
};

#endif
