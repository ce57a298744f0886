// CSettingsPage: the Settings page of the main configuration window: start minimized, autostart at
// log-on with its delay, the temperature unit, the stress test's temperature stop and the custom TJmax.
// Every control writes its setting as soon as it changes: the configuration store keeps most of them
// for the save at exit; the start-up delay is also written to the registry at once, and the autostart
// entry is made or deleted at once.
//
// The number fields keep their values in range whether they are typed or stepped with the spin arrows
// (SettingsRules); when the TJmax in force drops, the stress test's limit comes down with it.
#ifndef TARNWICK_APP_SHEET_CSETTINGSPAGE_H
#define TARNWICK_APP_SHEET_CSETTINGSPAGE_H

#include "app/AppServices.h"
#include "app/sheet/SettingsRules.h"
#include "controls/sheets/COurMFCPropertyPage.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class ICpuEngine;
class CConfigStore;

class CSettingsPage : public COurMFCPropertyPage {
public:
    explicit CSettingsPage(const AppServices& services);
    ~CSettingsPage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    void OnSelChangeUnits();
    void OnKillFocusStopTemperature();
    void OnStopAtTemperature();
    void OnStartMinimized();
    void OnAutorun();
    void OnCustomTjMax();
    void OnKillFocusTjMax();
    void OnKillFocusStartupDelay();

private:
    // The TJmax that temperatures are read against now.
    int TjMaxInForce() const;
    // After the TJmax in force may have changed: the stress-test limit clamped to it and the limit's
    // spin range following it.
    void FollowTjMax();
    // Stores a number field's new value (and shows it as stored).
    void StoreField(SettingsField field, int value);
    int StoredValue(SettingsField field) const;
    static int EditOf(SettingsField field);
    void ShowNumber(int editId, int value);
    void EnableDelay(bool enabled);

    ICpuEngine* m_pEngine = nullptr;
    CConfigStore* m_pConfig = nullptr;
    bool m_vistaOrLater = false;
    CComboBox m_units;
    CStaticST m_unitsLabel;
    CEdit m_stressLimit;
    CEdit m_customTjMax;
    CEdit m_startupDelay;
    CSpinButtonCtrl m_stressSpin;
    CSpinButtonCtrl m_tjMaxSpin;
    CSpinButtonCtrl m_delaySpin;
    AppServices m_services;
};

#endif
