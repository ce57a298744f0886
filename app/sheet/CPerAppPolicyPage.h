// CPerAppPolicyPage: the "Per-application policies" page. It edits the policy manager's list of
// applications: the profile to use on battery and on AC power while a listed application runs. The list's
// order is its priority (the higher entry decides when several run). A new entry re-applies the profile at
// once; a new order or a changed profile takes effect at the next application of a profile. The editing
// controls follow the list's selection however it changes (mouse, keyboard or the page itself).
#ifndef TARNWICK_APP_SHEET_CPERAPPPOLICYPAGE_H
#define TARNWICK_APP_SHEET_CPERAPPPOLICYPAGE_H

#include "app/AppServices.h"
#include "controls/sheets/COurMFCPropertyPage.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

#include <string>

class CPolicyManager;

class CPerAppPolicyPage : public COurMFCPropertyPage {
public:
    static constexpr COLORREF kTitleColour = 0x6E4830;

    explicit CPerAppPolicyPage(const AppServices& services);
    ~CPerAppPolicyPage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    void InsertColumns();
    void FillList();
    void InsertRow(const wchar_t* path, int batteryProfile, int acProfile, int row);
    void SelectRow(int row);
    void UpdateControls(int row);
    // Adds a file the user chose (refusing one that is no executable or is listed already).
    void AddChosenFile(const std::wstring& path);

private:
    void AddApplication();
    void DeleteApplication();
    void MoveApplication(int step);
    void ChangeProfile(bool battery);
    int SelectedRow() const;

    CStaticST m_title;
    CStaticST m_batteryIcon;
    CStaticST m_acIcon;
    CStaticST m_profileLabel;
    CStaticST m_batteryLabel;
    CStaticST m_acLabel;
    CStaticST m_editLabel;
    CListCtrl m_list;
    CComboBox m_batteryProfile;
    CComboBox m_acProfile;
    CButton m_addButton;
    CButton m_deleteButton;
    CButton m_upButton;
    CButton m_downButton;
    CPolicyManager* m_pPolicyManager = nullptr;
    AppServices m_services;
};

#endif
