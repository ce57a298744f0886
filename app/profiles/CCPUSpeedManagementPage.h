// CCPUSpeedManagementPage: the "CPU Speed Management" editor of a profile page. It chooses, for battery and
// for AC power separately, which of the four speed policies the profile uses; its "View policy settings"
// links show every value of a policy (CCpuPolicyInfoDlg). A choice reaches the engine at once only when the
// chosen side is in force (the engine runs on that power source and the policy manager chose this profile
// for it).
#ifndef TARNWICK_APP_PROFILES_CCPUSPEEDMANAGEMENTPAGE_H
#define TARNWICK_APP_PROFILES_CCPUSPEEDMANAGEMENTPAGE_H

#include "app/AppServices.h"
#include "app/profiles/ProfileEditorRules.h"
#include "controls/sheets/COurLinkCtrl.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class ICpuEngine;
class CPolicyManager;
class CVelthorncascadeApp;
struct PowerProfile;

class CCPUSpeedManagementPage : public CMFCPropertyPage {
public:
    static constexpr COLORREF kTitleColour = 0x6E4830;
    static constexpr COLORREF kLineColour = 0xEACABD;

    explicit CCPUSpeedManagementPage(const AppServices& services);
    ~CCPUSpeedManagementPage() override;

    // The profile this page edits (0 to 4), given before its window is made.
    void SetProfileIndex(int index) { m_profileIndex = index; }
    int ProfileIndex() const { return m_profileIndex; }

    // Checks the radio of the profile's battery policy and the one of its AC policy.
    void UpdateRadios();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnPolicyRadio(const SpeedPolicyChoice& choice, int radioId);
    void ShowPolicyInfo(int policyIndex);
    void FitHeadToText(CStaticST& head);
    void DrawHeadLine(CDC* dc, const CStaticST& head, const CRect& client);

    COurLinkCtrl m_viewBalanced;
    COurLinkCtrl m_viewPerformance;
    COurLinkCtrl m_viewCool;
    COurLinkCtrl m_viewCustom;
    CStaticST m_title;
    CStaticST m_batteryIcon;
    CStaticST m_acIcon;
    CStaticST m_builtInHead;
    CStaticST m_customHead;
    CPen m_linePen;
    CString m_helpText;
    int m_profileIndex = 0;
    ICpuEngine* m_pEngine = nullptr;
    CPolicyManager* m_pPolicyManager = nullptr;
    PowerProfile* m_pProfile = nullptr;
    AppServices m_services;
};

#endif
