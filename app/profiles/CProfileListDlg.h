// CProfileListDlg: the scrollable P-state table on the Profiles page. One row of controls per record of
// the engine's P-state table, made at run time: the enable box, whether the firmware lists the state,
// its type, its multiplier (a choice for the Super LFM state only), its voltage, its frequency and a
// "Test" button. Through it the user switches states on and off, picks the Super LFM multiplier and
// chooses voltages, from the processor's factory range or, once unlocked, from every VID.
//
// The rows read the engine's records on this thread without a lock: every change of them goes through
// the engine's locked setters from this thread, and the table never changes its length.
#ifndef TARNWICK_APP_PROFILES_CPROFILELISTDLG_H
#define TARNWICK_APP_PROFILES_CPROFILELISTDLG_H

#include <memory>
#include <vector>

#include "app/AppServices.h"
#include "app/profiles/ProfileListRules.h"
#include "controls/text/CReadOnlyEdit.h"
#include "controls/charts/CScrollHelper.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class ICpuEngine;
class CPolicyManager;

class CProfileListDlg : public CDialog {
public:
    CProfileListDlg(const AppServices& services, CWnd* parent);
    ~CProfileListDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The list is part of its page: Enter and Esc never end it.
    void OnOK() override {}
    void OnCancel() override {}
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    // The index of the entry with that VID in the current VID list, -1 when it has none.
    int FindVidIndex(int vid) const;
    // Fills a voltage drop-down with the current list and selects the VID's entry, or entry 0 when the
    // list lacks it. Returns whether entry 0 only stands in for it.
    bool FillVidCombo(CComboBox* combo, int vid);
    // From the factory VIDs to every VID; the rows show their VIDs in the new list.
    void UnlockVoltages();
    // Back to the factory VIDs: a VID outside the factory range moves to its nearest end.
    void LockVoltages();
    // Every row shows its record's VID again (after the voltage wizard set new ones).
    void RefreshVoltages();
    // The manual voltage test of state `index` at entry `vidEntry` of the current VID list: the state's
    // FID with that VID is held on every core while the voltage test dialog runs. 1 when the test passed.
    int TestPState(int vidEntry, int index);

    bool Unlocked() const { return m_unlocked; }

private:
    struct Row {
        std::unique_ptr<CButton> enable;
        std::unique_ptr<CStaticST> acpi;
        std::unique_ptr<CReadOnlyEdit> stateType;
        std::unique_ptr<CComboBox> multiplier;
        std::unique_ptr<CComboBox> voltage;
        std::unique_ptr<CReadOnlyEdit> frequency;
        std::unique_ptr<CButton> test;
        // Entry 0 of the voltage drop-down stands in for a VID the current list lacks.
        bool vidPlaceholder = false;
    };

    const std::vector<VidChoice*>& CurrentVidList() const;
    void CreateRow(int index);
    void CreateReadOnlyField(std::unique_ptr<CReadOnlyEdit>& field, RowColumn column, int index, const wchar_t* text);
    void EnableRowControls(Row& row, BOOL enable);
    void ShowRecordVid(int index);
    void ShowFrequency(int index);

    void OnEnableClicked(int index);
    void OnMultiplierChosen(int index);
    void OnVoltageChosen(int index);
    void OnTestClicked(int index);
    // The manual voltage test of state `index` at a VID; management is as before afterwards.
    int RunVoltageTest(int vid, int index);
    // Writes entry `entry` of the current list to record `index`.
    void ApplyVid(int entry, int index);

    CScrollHelper* m_scroller;
    std::vector<Row> m_rows;
    ICpuEngine* m_pEngine = nullptr;
    CPolicyManager* m_pPolicyManager = nullptr;
    bool m_unlocked = false;
    // Set while the list itself fills or refills its controls: what changes then is no user's move.
    bool m_filling = false;
    AppServices m_services;
};

#endif
