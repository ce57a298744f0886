// CAppPowerPage: "Application Power Info", the running processes with their processor times and share of
// all processor time. The page makes the list, its columns and its order; the policy manager's monitor
// inserts, rewrites and deletes the rows. The list is detached on a short-lived thread when the page's
// window goes, and the page waits for that (handling sent messages) so the list outlives its link.
// While the list cannot be seen the monitor leaves it alone; the page tells it when it may be seen again.
#ifndef TARNWICK_APP_MONITOR_CAPPPOWERPAGE_H
#define TARNWICK_APP_MONITOR_CAPPPOWERPAGE_H

#include <cstdint>

#include "app/AppServices.h"
#include "controls/lists/CListCtrlEx.h"
#include "platform/resizable/CResizablePage.h"

class CPolicyManager;

class CAppPowerPage : public CResizablePage {
public:
    static constexpr UINT kListId = 1008;
    static constexpr int kColumns = 8;

    explicit CAppPowerPage(const AppServices& services);
    ~CAppPowerPage() override;

    BOOL OnInitDialog() override;
    void InsertColumns();
    static int CALLBACK CompareProcesses(LPARAM record1, LPARAM record2, LPARAM sortParameter);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The list may just have come into view (the page was selected, or the monitor shown or restored):
    // the policy manager brings rows it left alone while they could not be seen up to date at once.
    void ListMayBeSeen();
    static DWORD WINAPI DetachThreadProc(LPVOID manager);

    CListCtrlEx& List() { return m_list; }

private:
    BOOL SortByColumn(int column);

    BOOL m_sorting = FALSE;
    CListCtrlEx m_list;
    AppServices m_services;
    CPolicyManager* m_pPolicyManager = nullptr;
    uint16_t m_sortDirection[kColumns] = {};
    // The mouse message of the last header click taken (time, position, column).
    bool m_clickTaken = false;
    LONG m_lastClickTime = 0;
    DWORD m_lastClickPos = 0;
    int m_lastClickColumn = -1;
};

#endif
