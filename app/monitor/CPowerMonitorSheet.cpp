#include "app/monitor/CPowerMonitorSheet.h"

#include "app/PageIcon.h"
#include "app/monitor/CAcpiStatesPage.h"
#include "app/monitor/CAppPowerPage.h"
#include "app/monitor/CCpuPowerStatesPage.h"
#include "app/monitor/CPowerMonitorCPUPage.h"
#include "resources/resource.h"

CPowerMonitorSheet::CPowerMonitorSheet(const AppServices& services)
    : CResizableSheet(L"Power Monitor", nullptr, 0), m_services(services)
{
    CreatePages();
}

CPowerMonitorSheet::~CPowerMonitorSheet()
{
    if (m_hWnd) {
        ::SetMenu(m_hWnd, nullptr);
        DestroyWindow();
    }
    DestroyPages();
}

void CPowerMonitorSheet::CreatePages()
{
    if (m_pCpuPage)
        return;
    m_pCpuPage = new CPowerMonitorCPUPage(m_services);
    m_pAppPage = new CAppPowerPage(m_services);
    m_pStatesPage = new CCpuPowerStatesPage(m_services);
    m_pAcpiPage = new CAcpiStatesPage(m_services);
    AddPage(m_pCpuPage);
    AddPage(m_pAppPage);
    AddPage(m_pStatesPage);
    AddPage(m_pAcpiPage);
    m_pMenu = nullptr;
}

void CPowerMonitorSheet::DestroyPages()
{
    if (!m_pCpuPage)
        return;
    // With the window still there, removing the active page would make the sheet select (and create) a
    // neighbour just to delete it: the window is destroyed first (OnClose), so these only forget them.
    RemovePage(m_pCpuPage);
    RemovePage(m_pAppPage);
    RemovePage(m_pStatesPage);
    RemovePage(m_pAcpiPage);
    delete m_pCpuPage;
    delete m_pAppPage;
    delete m_pStatesPage;
    delete m_pAcpiPage;
    delete m_pMenu;
    m_pCpuPage = nullptr;
    m_pAppPage = nullptr;
    m_pStatesPage = nullptr;
    m_pAcpiPage = nullptr;
    m_pMenu = nullptr;
}

BOOL CPowerMonitorSheet::Create(CWnd* parent, DWORD style, DWORD exStyle)
{
    CreatePages();
    return CPropertySheet::Create(parent, style, exStyle);
}

void CPowerMonitorSheet::Open()
{
    if ((!m_hWnd || !::IsWindow(m_hWnd)) && !Create(nullptr, kWindowStyle, kWindowExStyle))
        return;
    ::ShowWindow(m_hWnd, SW_RESTORE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
    ::SetFocus(m_hWnd);
    if (m_pAppPage)
        m_pAppPage->ListMayBeSeen();  // shown again after "Exit Power Monitor"
}

BOOL CPowerMonitorSheet::OnInitDialog()
{
    BOOL result = CResizableSheet::OnInitDialog();
    ShowProgramIcon(m_hWnd);
    if (!m_pMenu) {
        m_pMenu = new CMenu;
        if (m_pMenu->LoadMenu(IDR_POWER_MONITOR_MENU))
            ::SetMenu(m_hWnd, m_pMenu->m_hMenu);
    }
    // The tab control keeps its margin in the client area that the menu has just made smaller. (Not through
    // OnSize: a handler's default handling passes on the message being handled, and that is WM_INITDIALOG
    // here, which the sheet would then run a second time.)
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    PlaceTabControl(client.right, client.bottom);
    // What was drawn before the menu took its band sits too high now: all of it is drawn again.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return result;
}

BOOL CPowerMonitorSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (lParam == 0) {
        switch (LOWORD(wParam)) {
        case ID_ALWAYS_ON_TOP:
            OnAlwaysOnTop();
            return TRUE;
        case ID_EXIT_POWER_MONITOR:
            OnExitPowerMonitor();
            return TRUE;
        default:
            break;
        }
    }
    return CResizableSheet::OnCommand(wParam, lParam);
}

void CPowerMonitorSheet::OnAlwaysOnTop()
{
    const bool topmost = (::GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    ::SetWindowPos(m_hWnd, topmost ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (m_pMenu && m_pMenu->m_hMenu)
        ::CheckMenuItem(m_pMenu->m_hMenu, ID_ALWAYS_ON_TOP, MF_BYCOMMAND | (topmost ? MF_UNCHECKED : MF_CHECKED));
}

void CPowerMonitorSheet::OnExitPowerMonitor()
{
    ShowWindow(SW_HIDE);
}

void CPowerMonitorSheet::OnSize(UINT type, int cx, int cy)
{
    CResizableSheet::OnSize(type, cx, cy);
    if (m_hWnd && type != SIZE_MINIMIZED) {
        PlaceTabControl(cx, cy);
        if (m_pAppPage)
            m_pAppPage->ListMayBeSeen();  // restored after being minimised
    }
}

void CPowerMonitorSheet::PlaceTabControl(int cx, int cy)
{
    HWND tab = reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL));
    if (!tab)
        return;
    ::SetWindowPos(tab, nullptr, 10, 10, cx - 20, cy - 20, SWP_NOACTIVATE | SWP_NOZORDER);
    if (m_initDone)
        FitPagesToTab();
}

void CPowerMonitorSheet::OnClose()
{
    // The menu comes off the window before its object deletes it, and the window (with every page window)
    // goes before the pages are removed, so no page is selected on the way out.
    ::SetMenu(m_hWnd, nullptr);
    DestroyWindow();
    DestroyPages();
    ResetState();
}
