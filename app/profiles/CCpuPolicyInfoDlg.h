// CCpuPolicyInfoDlg: a small read-only window with every value of one speed policy, for battery and for AC
// power: the increase and decrease times and thresholds, the scale-by-speed switch and the up/downgrade
// policy. It opens with its top-left corner at the mouse pointer; none of its fields can be edited.
#ifndef TARNWICK_APP_PROFILES_CCPUPOLICYINFODLG_H
#define TARNWICK_APP_PROFILES_CCPUPOLICYINFODLG_H

#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

struct SpeedPolicy;

class CCpuPolicyInfoDlg : public CDialog {
public:
    CCpuPolicyInfoDlg();
    ~CCpuPolicyInfoDlg() override;

    // Writes the policy's values into the fields.
    void ShowPolicy();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL OnEraseBkgnd(CDC* dc) override;

    // The policy to show (null: the fields stay empty); it outlives the dialog.
    const SpeedPolicy* m_pPolicy = nullptr;

private:
    // At the mouse pointer, wholly inside the work area of the pointer's monitor.
    void PlaceAtCursor();

    CStaticST m_batteryIcon;
    CStaticST m_acIcon;
    CEdit m_batteryIncreaseTime;
    CEdit m_acIncreaseTime;
    CEdit m_batteryDecreaseTime;
    CEdit m_batteryIncreaseThreshold;
    CEdit m_batteryDecreaseThreshold;
    CEdit m_acDecreaseTime;
    CEdit m_acIncreaseThreshold;
    CEdit m_acDecreaseThreshold;
    CComboBox m_batteryUpDown;
    CComboBox m_acUpDown;
};

#endif
