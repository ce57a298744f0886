// CProfilesPage: the page behind the tree category "Profiles". It chooses the profile the policy manager
// follows on battery and on AC power and switches the per-application policies on and off. A choice for
// the power source in force is applied at once; one for the other source is kept for its next change.
// Below, it embeds the P-state list (CProfileListDlg) under its column captions, runs the voltage
// optimization wizard and unlocks voltages.
//
// Commands whose targets the program does not have yet (the per-application page) are hidden, not dead.
#ifndef TARNWICK_APP_SHEET_CPROFILESPAGE_H
#define TARNWICK_APP_SHEET_CPROFILESPAGE_H

#include <memory>

#include "app/AppServices.h"
#include "app/profiles/ProfileListRules.h"
#include "controls/sheets/COurLinkCtrl.h"
#include "controls/sheets/COurMFCPropertyPage.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class CPolicyManager;
class CProfileListDlg;

class CProfilesPage : public COurMFCPropertyPage {
public:
    static constexpr COLORREF kTitleColour = 0x6E4830;

    explicit CProfilesPage(const AppServices& services);
    ~CProfilesPage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    void OnSelChangeBatteryProfile();
    void OnSelChangeAcProfile();
    void OnAllowPerApplication();
    // The "Unlock Voltages" box was clicked: unticked locks the voltages again; ticked asks first, and
    // anything but a yes leaves them locked and the box unticked.
    void OnUnlockVoltages();

private:
    // Centres each column caption over its column of the list (the list's columns are in pixels, the
    // template's captions in dialog units) and ends the section head at its text, where its line starts.
    void AlignCaptions(const CRect& list);
    void DrawCaptionBand(CDC* dc, const CRect& client);

    CStaticST m_title;
    CStaticST m_explanation;
    CStaticST m_batteryIcon;
    CStaticST m_acIcon;
    CStaticST m_batteryLabel;
    CStaticST m_acLabel;
    CStaticST m_profileLabel;
    COurLinkCtrl m_perAppLink;
    CComboBox m_batteryProfile;
    CComboBox m_acProfile;
    CButton m_allowPerApp;
    CStaticST m_pStatesLabel;
    CStaticST m_captions[kRowColumnCount];  // over the list's columns, left to right
    CStatic m_listTop;
    COurLinkCtrl m_voltageWizardLink;
    CButton m_unlockVoltages;
    CString m_helpText;
    std::unique_ptr<CProfileListDlg> m_pList;
    CPen m_linePen;
    CPolicyManager* m_pPolicyManager = nullptr;
    AppServices m_services;
};

#endif
