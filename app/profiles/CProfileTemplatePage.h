// CProfileTemplatePage: the page of one built-in profile under the tree category "Profiles" of the main
// configuration window. It holds an inner sheet, white with flat tabs, of the profile's editors: CPU speed
// management, CPU power states and the performance scaling policy. The sheet fills the page.
#ifndef TARNWICK_APP_PROFILES_CPROFILETEMPLATEPAGE_H
#define TARNWICK_APP_PROFILES_CPROFILETEMPLATEPAGE_H

#include "app/AppServices.h"
#include "app/profiles/CCPUProfileEditDialog.h"
#include "app/profiles/CCPUSpeedManagementPage.h"
#include "app/profiles/CCpuManagementDlg.h"
#include "controls/sheets/COurMFCPropertyPage.h"
#include "controls/sheets/CWhitePropertySheet.h"
#include "platform/afx/afx.h"

class CProfileTemplatePage : public COurMFCPropertyPage {
public:
    explicit CProfileTemplatePage(const AppServices& services);
    ~CProfileTemplatePage() override;

    // The profile of this page (0 to 4), also given to its editors; before the window is made.
    void SetProfileIndex(int index);
    int ProfileIndex() const { return m_profileIndex; }

    CCPUSpeedManagementPage& SpeedManagementPage() { return m_speedPage; }
    CCPUProfileEditDialog& PowerStatesPage() { return m_powerStatesPage; }
    CCpuManagementDlg& PolicyPage() { return m_policyPage; }
    CWhitePropertySheet& InnerSheet() { return m_innerSheet; }

    // Fits the inner sheet to the page's client area, once it has a window.
    void ResizeInnerSheet();

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CWhitePropertySheet m_innerSheet;
    CCPUSpeedManagementPage m_speedPage;
    CCPUProfileEditDialog m_powerStatesPage;
    CCpuManagementDlg m_policyPage;
    int m_profileIndex = 0;
    AppServices m_services;
};

#endif
