// CCpuManagementDlg: the "Performance Scaling Policy" sub-page of a profile page. It shows the speed policy
// that its profile uses on battery and the one on AC power, field by field, and lets the user edit a side
// where the profile uses the "Custom" policy; it can also copy any speed policy's values into the Custom
// sides.
//
// What the fields show is always what is stored: every edit (a field losing the focus, an arrow step, a
// check box, a list selection, a copy) is clamped, stored into the Custom policy and shown as stored, and
// reaches the engine at once when the engine runs on that side under a profile that uses Custom there
// (PolicyEditorRules). A side that uses a built-in policy shows that policy, read-only.
//
// The page is created by its profile page's inner sheet; that page gives it the profile index before the
// page's window exists (SetProfileIndex). It can be refreshed from outside (UpdatePolicyFields) when another
// page changed the profile's policy choice.
#ifndef TARNWICK_APP_PROFILES_CCPUMANAGEMENTDLG_H
#define TARNWICK_APP_PROFILES_CCPUMANAGEMENTDLG_H

#include "app/AppServices.h"
#include "app/profiles/PolicyEditorRules.h"
#include "controls/labels/CStaticST.h"
#include "engine/policy/SpeedPolicies.h"
#include "platform/afx/afx.h"

class ICpuEngine;
class CPolicyManager;
class CVelthorncascadeApp;

class CCpuManagementDlg : public CMFCPropertyPage {
public:
    static constexpr COLORREF kTitleColour = 0x6E4830;

    explicit CCpuManagementDlg(const AppServices& services);
    ~CCpuManagementDlg() override;

    // The profile (0 to 4) whose policies the page shows; 0 until set. Set before the page is first shown;
    // a later call shows the new profile's policies at once.
    void SetProfileIndex(int profileIndex);
    int GetProfileIndex() const { return m_profileIndex; }

    // Shows both sides of the profile's policies as stored, each editable exactly when it uses Custom.
    // Nothing without a window or without the policy manager's profiles.
    void UpdatePolicyFields();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    // One number of a side: its edit and its spin.
    enum class Field { IncreaseTime, DecreaseTime, IncreaseThreshold, DecreaseThreshold };
    struct FieldControls {
        Field field;
        PowerSide side;
        int edit;
        int spin;
    };
    static const FieldControls kFieldControls[8];
    static const FieldControls* FieldOfEdit(int id);
    static const FieldControls* FieldOfSpin(int id);

    void ShowBatteryPolicy(const SpeedPolicyParams& params, bool editable);
    void ShowAcPolicy(const SpeedPolicyParams& params, bool editable);
    void ShowSide(PowerSide side, const SpeedPolicyParams& params, bool editable);

    // The profile this page shows, or null (no policy manager, or an index that names no profile).
    PowerProfile* Profile() const;
    // The Custom parameters of a side when the profile uses Custom there, else null: the only values this
    // page ever writes.
    SpeedPolicyParams* EditableParams(PowerSide side) const;
    // After a side's Custom values were stored: shown as stored, and handed to the engine when it runs them.
    void AfterStore(PowerSide side);
    void ReapplyIfInForce(PowerSide side);

    void OnFieldKillFocus(const FieldControls& controls);
    void OnFieldStep(const FieldControls& controls, int delta);
    void StoreField(const FieldControls& controls, const std::wstring& text, int delta, bool step);
    void OnScaleClicked(PowerSide side);
    void OnUpDownPolicyChanged(PowerSide side);
    void OnCopyToFields();
    void ShowHelpText();

    CString m_helpText;
    int m_profileIndex = 0;
    ICpuEngine* m_pEngine = nullptr;
    CPolicyManager* m_pPolicyManager = nullptr;
    SpeedPolicyList* m_pSpeedPolicies = nullptr;
    PowerProfileList* m_pProfiles = nullptr;

    CStaticST m_batteryIcon;
    CStaticST m_acIcon;
    CStaticST m_title;
    CStaticST m_copyLabel;
    CStaticST m_editLabel;
    CComboBox m_copyFrom;
    CButton m_copyButton;
    CSpinButtonCtrl m_spins[8];
    CEdit m_edits[8];
    CButton m_batteryScale;
    CButton m_acScale;
    CComboBox m_batteryUpDown;
    CComboBox m_acUpDown;
    AppServices m_services;
};

#endif
