/*
 * Turns clicks on two radio groups into the battery and AC speed policy of one profile.
 * OnInitDialog resolves the profile index to a pointer into the policy manager's list and the
 * click handlers work through that pointer, so the index has to be set before the window is made.
 * OnCommand sorts the clicks: a radio goes to OnPolicyRadio, which writes the profile and may have
 * the manager apply it, and a view link goes to ShowPolicyInfo. UpdateRadios runs the other way,
 * from the profile to the radios.
 */
#include "app/profiles/CCPUSpeedManagementPage.h"


#include "app/AppPrompts.h"
#include "app/PageIcon.h"
#include "app/profiles/CCpuPolicyInfoDlg.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "engine/core/ICpuEngine.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"

namespace {

// Pixels added to the measured text: a text 90 pixels wide gets a control 92 wide.
constexpr int kHeadTextMargin = 2;

// The radios of a side need consecutive ids from this one on, because CheckRadioButton clears the
// whole range before it checks one.
int FirstRadio(PowerSide side)
{
    return side == PowerSide::Battery ? kFirstBatteryPolicyRadio : kFirstAcPolicyRadio;
}

// The policy each "View policy settings" link shows.
int PolicyOfViewLink(UINT id)
{
    switch (id) {
    case IDC_VIEW_COOL_POLICY:
        return 0;
    case IDC_VIEW_BALANCED_POLICY:
        return 1;
    case IDC_VIEW_PERFORMANCE_POLICY:
        return 2;
    case IDC_VIEW_CUSTOM_POLICY:
        return kCustomSpeedPolicy;
    // Not a view link: OnCommand sees the negative value and passes the click on.
    default:
        return -1;
    }
}

}  // namespace

CCPUSpeedManagementPage::CCPUSpeedManagementPage(const AppServices& services)
    : CMFCPropertyPage(IDD_CPU_SPEED_MANAGEMENT), m_linePen(PS_SOLID, 1, kLineColour), m_services(services)
{
}

CCPUSpeedManagementPage::~CCPUSpeedManagementPage() = default;

void CCPUSpeedManagementPage::DoDataExchange(CDataExchange* exchange)
{
    CMFCPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_VIEW_BALANCED_POLICY, m_viewBalanced);
    DDX_Control(exchange, IDC_VIEW_PERFORMANCE_POLICY, m_viewPerformance);
    DDX_Control(exchange, IDC_VIEW_COOL_POLICY, m_viewCool);
    DDX_Control(exchange, IDC_VIEW_CUSTOM_POLICY, m_viewCustom);
    DDX_Control(exchange, IDC_PROFILE_EDITOR_TITLE, m_title);
    DDX_Control(exchange, IDC_SPEED_BATTERY_ICON, m_batteryIcon);
    DDX_Control(exchange, IDC_SPEED_AC_ICON, m_acIcon);
    DDX_Control(exchange, IDC_SPEED_BUILT_IN_HEAD, m_builtInHead);
    DDX_Control(exchange, IDC_SPEED_CUSTOM_HEAD, m_customHead);
}

BOOL CCPUSpeedManagementPage::OnInitDialog()
{
    m_pEngine = m_services.engine;
    m_pPolicyManager = m_services.policies;
    // Borrowed from the manager's list, which keeps ownership. When it is null, UpdateRadios does
    // nothing and a click moves only the radio mark.
    m_pProfile = m_pPolicyManager && IsProfileIndex(m_profileIndex) &&
                         static_cast<size_t>(m_profileIndex) < m_pPolicyManager->m_profiles.size()
                     ? m_pPolicyManager->m_profiles[static_cast<size_t>(m_profileIndex)].get()
                     : nullptr;
    m_helpText = LoadAppString(IDS_SPEED_MANAGEMENT_HELP);
    // Runs DoDataExchange, which binds the control members; the font and colour calls below need
    // those windows.
    CMFCPropertyPage::OnInitDialog();

    m_title.SetFont(&g_largeFont);
    m_title.SetTextColor(kTitleColour);
    m_title.SetTransparent();
    m_builtInHead.SetFont(&g_boldFont);
    m_customHead.SetFont(&g_boldFont);
    // The heads' lines run on from their text: each head is as wide as its text in the bold font.
    FitHeadToText(m_builtInHead);
    FitHeadToText(m_customHead);
    ShowPageIcon(m_batteryIcon, IDI_BATTERY);
    ShowPageIcon(m_acIcon, IDI_AC_POWER);
    m_batteryIcon.SetTransparent();
    m_acIcon.SetTransparent();
    m_builtInHead.SetBkColor(kWhiteBackground);
    m_customHead.SetBkColor(kWhiteBackground);
    UpdateRadios();
    return TRUE;
}

BOOL CCPUSpeedManagementPage::OnSetActive()
{
    CMFCPropertyPage::OnSetActive();
    UpdateRadios();
    return TRUE;
}

void CCPUSpeedManagementPage::UpdateRadios()
{
    if (!m_hWnd || !m_pProfile)
        return;
    for (PowerSide side : {PowerSide::Battery, PowerSide::Ac}) {
        const int policy = side == PowerSide::Battery ? m_pProfile->batterySpeedPolicy : m_pProfile->acSpeedPolicy;
        const int first = FirstRadio(side);
        ::CheckRadioButton(m_hWnd, first, first + kSpeedPolicyRadioCount - 1, SpeedPolicyRadioId(side, policy));
    }
}

void CCPUSpeedManagementPage::OnPolicyRadio(const SpeedPolicyChoice& choice, int radioId)
{
    const int first = FirstRadio(choice.side);
    ::CheckRadioButton(m_hWnd, first, first + kSpeedPolicyRadioCount - 1, radioId);
    // Without a profile the mark has moved, but there is nothing to store or apply.
    if (!m_pProfile)
        return;
    const bool battery = choice.side == PowerSide::Battery;
    (battery ? m_pProfile->batterySpeedPolicy : m_pProfile->acSpeedPolicy) = choice.policyIndex;
    // ApplyProfile is told only the power source, not the policy, so the choice is stored in the
    // profile first. It stays stored when this side is not in force.
    if (m_pEngine && m_pPolicyManager &&
        IsSideActive(choice.side, m_pEngine->OnBattery(), m_pPolicyManager->m_batteryProfile,
                     m_pPolicyManager->m_acProfile, m_profileIndex))
        m_pPolicyManager->ApplyProfile(battery ? 0 : kPowerSourceAc);
}

void CCPUSpeedManagementPage::ShowPolicyInfo(int policyIndex)
{
    CCpuPolicyInfoDlg view;
    // An index outside the list does not stop the dialog: it opens with m_pPolicy as constructed.
    if (m_pPolicyManager && policyIndex >= 0 &&
        static_cast<size_t>(policyIndex) < m_pPolicyManager->m_speedPolicies.size())
        view.m_pPolicy = m_pPolicyManager->m_speedPolicies[static_cast<size_t>(policyIndex)].get();
    view.DoModal();
}

BOOL CCPUSpeedManagementPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        const SpeedPolicyChoice choice = SpeedPolicyChoiceOfRadio(static_cast<int>(id));
        if (choice.isRadio) {
            OnPolicyRadio(choice, static_cast<int>(id));
            return TRUE;
        }
        const int policy = PolicyOfViewLink(id);
        // Policy 0 is a real one (the cool link), so the test is for negative values and not for
        // zero.
        if (policy >= 0) {
            ShowPolicyInfo(policy);
            return TRUE;
        }
    }
    return CMFCPropertyPage::OnCommand(wParam, lParam);
}

BOOL CCPUSpeedManagementPage::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // WM_SHOWWINDOW has a non-zero wParam when the page is being shown; hiding it leaves the
    // status text alone.
    if ((msg == WM_SHOWWINDOW && wParam) || msg == WM_CHILDACTIVATE) {
        if (m_services.shell)
            m_services.shell->SetMainWindowStatus(m_helpText);
    }
    return CMFCPropertyPage::OnWndMsg(msg, wParam, lParam, result);
}

void CCPUSpeedManagementPage::FitHeadToText(CStaticST& head)
{
    CRect rect;
    head.GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates.
    ScreenToClient(&rect);
    CString text;
    head.GetWindowText(text);
    CClientDC dc(&head);
    // The text has to be measured in the font OnInitDialog gave the head; in the DC's default font
    // the width would be wrong.
    CFont* previousFont = dc.SelectObject(&g_boldFont);
    const int width = dc.GetTextExtent(text, text.GetLength()).cx + kHeadTextMargin;
    dc.SelectObject(previousFont);
    head.MoveWindow(rect.left, rect.top, width, rect.Height());
}

void CCPUSpeedManagementPage::DrawHeadLine(CDC* dc, const CStaticST& head, const CRect& client)
{
    // The background can be erased before DoDataExchange has bound the heads.
    if (!head.m_hWnd)
        return;
    CRect rect;
    head.GetWindowRect(&rect);
    ScreenToClient(&rect);
    // With a head ending at x 120 and y 60 in a client area 400 wide, the line runs from x 124 to
    // x 392 at y 58, in the pen the caller selected.
    const int y = rect.bottom - 2;
    dc->MoveTo(rect.right + 4, y);
    dc->LineTo(client.right - 8, y);
}

BOOL CCPUSpeedManagementPage::OnEraseBkgnd(CDC* dc)
{
    // The order matters: the white fill covers what the base class painted, and the lines go on
    // top of the fill.
    CMFCPropertyPage::OnEraseBkgnd(dc);
    const CRect client = FillClientWhite(*this, dc);
    CPen* previous = dc->SelectObject(&m_linePen);
    DrawHeadLine(dc, m_builtInHead, client);
    DrawHeadLine(dc, m_customHead, client);
    // m_linePen outlives this call, so it must not stay selected in a DC that belongs to the
    // caller.
    dc->SelectObject(previous);
    return TRUE;
}

HBRUSH CCPUSpeedManagementPage::OnCtlColor(CDC* dc, CWnd*, UINT)
{
    // The text background has to match the brush, or each text would stand in a box of another
    // colour.
    dc->SetBkColor(kWhiteBackground);
    return WhiteBrush();
}
