// CVoltageWizardIntroPage: the voltage optimization wizard's first page (dialog 166): how long every
// voltage is tested, each choice with the estimated length of the whole run, and the warning that the
// computer may hang and the run then resumes after the restart. It only sets the session's minutes per
// voltage.
#ifndef TARNWICK_APP_VOLTAGE_CVOLTAGEWIZARDINTROPAGE_H
#define TARNWICK_APP_VOLTAGE_CVOLTAGEWIZARDINTROPAGE_H

#include "app/AppServices.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class CVoltageTestSession;

class CVoltageWizardIntroPage : public CPropertyPage {
public:
    explicit CVoltageWizardIntroPage(const AppServices& services);

    CString m_headerTitle;
    int m_pageIndex = 0;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    void OnBriefTest();
    void OnStandardTest();
    void OnUltraSafeTest();

private:
    void TakeMinutes(int radioId);
    bool WhitePage() const;

    CVoltageTestSession* m_pSession = nullptr;
    CMFCVisualManager* m_pVisualManager = nullptr;
    CStaticST m_warningText;
    CStaticST m_warningIcon;
    CStaticST m_headerIcon;
    AppServices m_services;
};

#endif
