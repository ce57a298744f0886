// CCPUProfileEditDialog: the "CPU Power States" editor of a profile page. For its profile and for each
// power source it edits which P-states the governor may use, whether P-state transitions are on, whether
// throttling is on and which of the nine throttle levels may be used. The P-state lists grey out and lock
// the rows of P-states that are switched off in the P-state table.
//
// An edit reaches the engine at once only when the edited side is in force (the engine runs on that power
// source and the policy manager chose this profile for it); otherwise at the next application of the
// profile. Refilling the lists is never taken for the user's changes: the list notifications are ignored
// while the page fills them, and the lists take the page's ticks also on rows they lock against the user.
#ifndef TARNWICK_APP_PROFILES_CCPUPROFILEEDITDIALOG_H
#define TARNWICK_APP_PROFILES_CCPUPROFILEEDITDIALOG_H

#include <array>
#include <cstdint>
#include <vector>

#include "app/AppServices.h"
#include "app/profiles/CDisablingListCtrl.h"
#include "app/profiles/CDisablingListCtrl2.h"
#include "app/profiles/ProfileEditorRules.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class ICpuEngine;
class CPolicyManager;
class CVelthorncascadeApp;
struct PowerProfile;
struct PStateRecord;

class CCPUProfileEditDialog : public CMFCPropertyPage {
public:
    static constexpr COLORREF kTitleColour = 0x6E4830;

    explicit CCPUProfileEditDialog(const AppServices& services);
    ~CCPUProfileEditDialog() override;

    // The profile this page edits (0 to 4), given before its window is made.
    void SetProfileIndex(int index) { m_profileIndex = index; }
    int ProfileIndex() const { return m_profileIndex; }

    // The lists' columns.
    void InsertColumns();
    // Refills the four lists and the switches from the profile (nothing before the window exists).
    void FillLists();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    bool IsActive(PowerSide side) const;
    // Hands the profile's side to the engine, only while that side is active.
    void Reapply(PowerSide side);
    void FillPStateList(CDisablingListCtrl& list, const std::vector<bool>& states);
    void FillThrottleList(CDisablingListCtrl2& list, const std::array<uint8_t, 9>& levels);
    void OnTransitionsClicked(PowerSide side);
    void OnThrottlingClicked(PowerSide side);
    void OnPStateChanged(PowerSide side, const NMLISTVIEW& change);
    void OnThrottleLevelChanged(PowerSide side, const NMLISTVIEW& change);
    void ShowHelpText();

    CStaticST m_batteryIcon;
    CStaticST m_acIcon;
    CString m_helpText;
    CStaticST m_title;
    CDisablingListCtrl m_batteryStates;
    CDisablingListCtrl m_acStates;
    CDisablingListCtrl2 m_batteryThrottle;
    CDisablingListCtrl2 m_acThrottle;
    CStaticST m_batteryLabel;
    CStaticST m_acLabel;
    CButton m_batteryTransitions;
    CButton m_acTransitions;
    CButton m_batteryThrottling;
    CButton m_acThrottling;
    int m_profileIndex = 0;
    // 1 while FillLists inserts the rows: their notifications are not the user's.
    int m_filling = 0;
    ICpuEngine* m_pEngine = nullptr;
    CPolicyManager* m_pPolicyManager = nullptr;
    PowerProfile* m_pProfile = nullptr;
    AppServices m_services;
};

#endif
