#include "app/sheet/CProfilesPage.h"

#include "app/AppPrompts.h"
#include "app/CVelthorncascadeApp.h"
#include "app/sheet/MainPropertySheet.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "engine/core/CpuEngine.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"

namespace {

constexpr int kIconSize = 32;

HICON LoadPageIcon(UINT id)
{
    return static_cast<HICON>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, kIconSize, kIconSize, 0));
}

MainPropertySheet* SheetOf(const CWnd* page)
{
    return dynamic_cast<MainPropertySheet*>(CWnd::FromHandlePermanent(::GetParent(page->m_hWnd)));
}

void FillProfileNames(CComboBox& combo, int selected)
{
    combo.ResetContent();
    for (int id : kProfileNameIds)
        combo.AddString(LoadAppString(id));
    combo.SetCurSel(IsProfileIndex(selected) ? selected : kBalancedProfile);
}

}  // namespace

CProfilesPage::CProfilesPage() : COurMFCPropertyPage(IDD_PROFILES) {}

CProfilesPage::~CProfilesPage() = default;

void CProfilesPage::DoDataExchange(CDataExchange* exchange)
{
    COurMFCPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PROFILES_TITLE, m_title);
    DDX_Control(exchange, IDC_PROFILES_EXPLANATION, m_explanation);
    DDX_Control(exchange, IDC_BATTERY_ICON, m_batteryIcon);
    DDX_Control(exchange, IDC_AC_ICON, m_acIcon);
    DDX_Control(exchange, IDC_ON_BATTERY_LABEL, m_batteryLabel);
    DDX_Control(exchange, IDC_ON_AC_LABEL, m_acLabel);
    DDX_Control(exchange, IDC_PROFILE_LABEL, m_profileLabel);
    DDX_Control(exchange, IDC_PROFILES_EDIT_PER_APP, m_perAppLink);
    DDX_Control(exchange, IDC_BATTERY_PROFILE, m_batteryProfile);
    DDX_Control(exchange, IDC_AC_PROFILE, m_acProfile);
    DDX_Control(exchange, IDC_ALLOW_PER_APP, m_allowPerApp);
}

BOOL CProfilesPage::OnInitDialog()
{
    COurMFCPropertyPage::OnInitDialog();
    m_helpText = LoadAppString(IDS_PROFILES_HELP);
    m_title.SetTextColor(kTitleColour);
    m_title.SetTransparent();
    m_title.SetFont(&g_largeFont);
    m_batteryIcon.SetIcon(LoadPageIcon(IDI_BATTERY));
    m_acIcon.SetIcon(LoadPageIcon(IDI_AC_POWER));
    for (CStaticST* label : {&m_batteryIcon, &m_acIcon, &m_batteryLabel, &m_acLabel, &m_profileLabel})
        label->SetTransparent();
    m_explanation.SetBkColor(kWhiteBackground);

    CVelthorncascadeApp* app = TheApp();
    m_pPolicyManager = app ? app->m_pPolicyManager : nullptr;
    FillProfileNames(m_batteryProfile, m_pPolicyManager ? m_pPolicyManager->m_batteryProfile : kBalancedProfile);
    FillProfileNames(m_acProfile, m_pPolicyManager ? m_pPolicyManager->m_acProfile : kBalancedProfile);
    m_allowPerApp.SetCheck(m_pPolicyManager && m_pPolicyManager->m_perAppEnabled == 1 ? BST_CHECKED : BST_UNCHECKED);

    MainPropertySheet* sheet = SheetOf(this);
    if (!sheet || !sheet->Page(MainPage::PerAppPolicies))
        m_perAppLink.ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CProfilesPage::OnSetActive()
{
    if (CVelthorncascadeApp* app = TheApp())
        app->SetMainWindowStatus(m_helpText);
    return COurMFCPropertyPage::OnSetActive();
}

BOOL CProfilesPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_BATTERY_PROFILE && code == CBN_SELCHANGE) {
        OnSelChangeBatteryProfile();
        return TRUE;
    }
    if (id == IDC_AC_PROFILE && code == CBN_SELCHANGE) {
        OnSelChangeAcProfile();
        return TRUE;
    }
    if (id == IDC_ALLOW_PER_APP && code == BN_CLICKED) {
        OnAllowPerApplication();
        return TRUE;
    }
    if (id == IDC_PROFILES_EDIT_PER_APP && code == BN_CLICKED) {
        if (MainPropertySheet* sheet = SheetOf(this))
            sheet->ShowPerAppPolicies();
        return TRUE;
    }
    return COurMFCPropertyPage::OnCommand(wParam, lParam);
}

void CProfilesPage::OnSelChangeBatteryProfile()
{
    const int index = m_batteryProfile.GetCurSel();
    if (!m_pPolicyManager || !IsProfileIndex(index))
        return;
    m_pPolicyManager->m_batteryProfile = index;
    if (m_pPolicyManager->m_pEngine && m_pPolicyManager->m_pEngine->m_onBattery == 1)
        m_pPolicyManager->ApplyProfile(0);
    if (CVelthorncascadeApp* app = TheApp())
        app->UpdateStatusDisplay();
}

void CProfilesPage::OnSelChangeAcProfile()
{
    const int index = m_acProfile.GetCurSel();
    if (!m_pPolicyManager || !IsProfileIndex(index))
        return;
    m_pPolicyManager->m_acProfile = index;
    if (m_pPolicyManager->m_pEngine && m_pPolicyManager->m_pEngine->m_onBattery == 0)
        m_pPolicyManager->ApplyProfile(kPowerSourceAc);
    if (CVelthorncascadeApp* app = TheApp())
        app->UpdateStatusDisplay();
}

void CProfilesPage::OnAllowPerApplication()
{
    if (!m_pPolicyManager)
        return;
    m_pPolicyManager->m_perAppEnabled = m_allowPerApp.GetCheck() == BST_CHECKED ? 1 : 0;
    m_pPolicyManager->ApplyProfile(m_pPolicyManager->CurrentPowerSource());
    if (CVelthorncascadeApp* app = TheApp())
        app->UpdateStatusDisplay();
}

HBRUSH CProfilesPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    if (HBRUSH white = WhiteBrushForButton(wnd))
        return white;
    return COurMFCPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CProfilesPage::OnEraseBkgnd(CDC* dc)
{
    COurMFCPropertyPage::OnEraseBkgnd(dc);
    FillClientWhite(*this, dc);
    return TRUE;
}
