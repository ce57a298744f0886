// CVoltageWizardFinishPage: the voltage optimization wizard's last page (dialog 168). It shows, for every
// P-state of the session, the factory and the lowest stable voltage with the hottest core temperature
// measured at each, and a bar chart of those temperatures. Finish writes the stable voltages into the
// engine's live P-state table, each exactly as shown and as tested; Cancel leaves the table as it was.
#ifndef TARNWICK_APP_VOLTAGE_CVOLTAGEWIZARDFINISHPAGE_H
#define TARNWICK_APP_VOLTAGE_CVOLTAGEWIZARDFINISHPAGE_H

#include <memory>

#include "app/AppServices.h"
#include "controls/charts/CScrollableGraphWnd.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class ICpuEngine;
class CVoltageTestSession;

class CVoltageWizardFinishPage : public CPropertyPage {
public:
    explicit CVoltageWizardFinishPage(const AppServices& services);
    ~CVoltageWizardFinishPage() override;

    CString m_headerTitle;
    int m_pageIndex = 2;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // True when at least one entry has a stable voltage.
    bool FoundAny() const { return m_foundAny; }

private:
    // Posted after the sheet's buttons: without a voltage to apply, Cancel stands alone.
    static constexpr UINT kCancelAloneMessage = WM_APP + 0x168;

    void CreateChart();
    void LeaveCancelAlone();

    ICpuEngine* m_pEngine = nullptr;
    CVoltageTestSession* m_pSession = nullptr;
    bool m_foundAny = false;
    bool m_whitePage = false;

    CListCtrl m_results;
    CStaticST m_icon;
    CStaticST m_topLine;
    CStaticST m_listLabel;
    CStaticST m_chartLabel;
    std::unique_ptr<CScrollableGraphWnd> m_chartWindow;
    AppServices m_services;
};

#endif
