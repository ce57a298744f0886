// CPowerMonitorSheet: the power monitor, a modeless, resizable top-level sheet with its own menu and the
// four monitor pages. The owner keeps the object for its whole life and opens the window on demand:
// "Exit Power Monitor" only hides it (the pages keep working), closing it destroys the window and deletes
// the pages, and the next opening starts afresh.
#ifndef TARNWICK_APP_MONITOR_CPOWERMONITORSHEET_H
#define TARNWICK_APP_MONITOR_CPOWERMONITORSHEET_H

#include "app/AppServices.h"
#include "platform/resizable/CResizableSheet.h"

class CPowerMonitorCPUPage;
class CAppPowerPage;
class CCpuPowerStatesPage;
class CAcpiStatesPage;

class CPowerMonitorSheet : public CResizableSheet {
public:
    // The style and extended style the window is opened with: its own taskbar button.
    static constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    static constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW;

    explicit CPowerMonitorSheet(const AppServices& services);
    ~CPowerMonitorSheet() override;

    void CreatePages();
    void DestroyPages();
    BOOL Create(CWnd* parent = nullptr, DWORD style = kWindowStyle, DWORD exStyle = kWindowExStyle) override;
    // Opens the window, or brings the open one (hidden or not) to the front.
    void Open();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnAlwaysOnTop();
    void OnExitPowerMonitor();
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;

    bool HasPages() const { return m_pCpuPage != nullptr; }

private:
    // The tab control 10 pixels inside a client area of that size, and the pages fitted to it.
    void PlaceTabControl(int cx, int cy);

    CPowerMonitorCPUPage* m_pCpuPage = nullptr;
    CAppPowerPage* m_pAppPage = nullptr;
    CCpuPowerStatesPage* m_pStatesPage = nullptr;
    CAcpiStatesPage* m_pAcpiPage = nullptr;
    CMenu* m_pMenu = nullptr;
    AppServices m_services;
};

#endif
