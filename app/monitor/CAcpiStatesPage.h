// CAcpiStatesPage: "ACPI P-State Viewer", the firmware's ACPI P-states as the engine read them at start,
// one row per state of the first processor record. Filled once; only the header's colours change later.
#ifndef TARNWICK_APP_MONITOR_CACPISTATESPAGE_H
#define TARNWICK_APP_MONITOR_CACPISTATESPAGE_H

#include "app/AppServices.h"
#include "controls/labels/CStaticST.h"
#include "platform/resizable/CResizablePage.h"

class CAcpiStatesPage : public CResizablePage {
public:
    explicit CAcpiStatesPage(const AppServices& services);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void InsertColumns();
    void FillList();
    void OnPaint() override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    AppServices m_services;
    CListCtrl m_list;
    CStaticST m_header;
    BOOL m_restyle = TRUE;
};

#endif
