/*
 * Shows and edits the values of the speed policies that one profile uses on battery and on AC
 * power. The table kFieldControls ties each edit and its spin to one value of one side. OnCommand
 * and OnNotify route input to a handler, which asks EditableParams for a place to write, stores
 * the value there and calls AfterStore; that shows the side again and reapplies the profile if the
 * side is in force. When EditableParams gives null, nothing is written. UpdatePolicyFields
 * refreshes the whole page from the stored policies, and needs the window and the manager's lists
 * that OnInitDialog fetches.
 */
#include "app/profiles/CCpuManagementDlg.h"

#include <initializer_list>
#include <iterator>
#include <string>

#include "app/AppPrompts.h"
#include "app/DialogItemText.h"
#include "app/PageIcon.h"
#include "app/TypedNumber.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "engine/core/ICpuEngine.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"

namespace {

// The arrows never move by themselves (the page steps the edits); their positions stay inside their ranges
// so that both arrows keep reporting.
constexpr int kTimeSpinPosition = 100;
constexpr int kThresholdSpinPosition = 50;
constexpr int kFirstCopySelection = 1;  // "Balanced"

// ApplyProfile takes the power source as a number: kPowerSourceAc for AC, 0 for battery.
int PowerSourceOf(PowerSide side)
{
    return side == PowerSide::Ac ? kPowerSourceAc : 0;
}

}  // namespace

// Four values for two sides. A row's index is also the index of its controls in m_edits and
// m_spins, so this table and both arrays have to keep the same length and order.
const CCpuManagementDlg::FieldControls CCpuManagementDlg::kFieldControls[8] = {
    {Field::IncreaseTime, PowerSide::Battery, IDC_POLICY_INCREASE_TIME_BATTERY, IDC_POLICY_INCREASE_TIME_BATTERY_SPIN},
    {Field::IncreaseTime, PowerSide::Ac, IDC_POLICY_INCREASE_TIME_AC, IDC_POLICY_INCREASE_TIME_AC_SPIN},
    {Field::DecreaseTime, PowerSide::Battery, IDC_POLICY_DECREASE_TIME_BATTERY, IDC_POLICY_DECREASE_TIME_BATTERY_SPIN},
    {Field::DecreaseTime, PowerSide::Ac, IDC_POLICY_DECREASE_TIME_AC, IDC_POLICY_DECREASE_TIME_AC_SPIN},
    {Field::IncreaseThreshold, PowerSide::Battery, IDC_POLICY_INCREASE_THRESHOLD_BATTERY,
     IDC_POLICY_INCREASE_THRESHOLD_BATTERY_SPIN},
    {Field::IncreaseThreshold, PowerSide::Ac, IDC_POLICY_INCREASE_THRESHOLD_AC, IDC_POLICY_INCREASE_THRESHOLD_AC_SPIN},
    {Field::DecreaseThreshold, PowerSide::Battery, IDC_POLICY_DECREASE_THRESHOLD_BATTERY,
     IDC_POLICY_DECREASE_THRESHOLD_BATTERY_SPIN},
    {Field::DecreaseThreshold, PowerSide::Ac, IDC_POLICY_DECREASE_THRESHOLD_AC, IDC_POLICY_DECREASE_THRESHOLD_AC_SPIN},
};

// Null means that the id belongs to some other control, and OnCommand then leaves the message to
// the base class.
const CCpuManagementDlg::FieldControls* CCpuManagementDlg::FieldOfEdit(int id)
{
    for (const FieldControls& controls : kFieldControls)
        if (controls.edit == id)
            return &controls;
    return nullptr;
}

const CCpuManagementDlg::FieldControls* CCpuManagementDlg::FieldOfSpin(int id)
{
    for (const FieldControls& controls : kFieldControls)
        if (controls.spin == id)
            return &controls;
    return nullptr;
}

CCpuManagementDlg::CCpuManagementDlg(const AppServices& services)
    : CMFCPropertyPage(IDD_CPU_MANAGEMENT), m_services(services)
{}

CCpuManagementDlg::~CCpuManagementDlg() = default;

void CCpuManagementDlg::SetProfileIndex(int profileIndex)
{
    m_profileIndex = profileIndex;
    // Before the window exists this returns at once; the refresh at the end of OnInitDialog then
    // uses the index.
    UpdatePolicyFields();
}

void CCpuManagementDlg::DoDataExchange(CDataExchange* exchange)
{
    CMFCPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_POLICY_BATTERY_ICON, m_batteryIcon);
    DDX_Control(exchange, IDC_POLICY_AC_ICON, m_acIcon);
    DDX_Control(exchange, IDC_POLICY_TITLE, m_title);
    DDX_Control(exchange, IDC_POLICY_COPY_LABEL, m_copyLabel);
    DDX_Control(exchange, IDC_POLICY_EDIT_LABEL, m_editLabel);
    DDX_Control(exchange, IDC_POLICY_COPY_FROM, m_copyFrom);
    DDX_Control(exchange, IDC_POLICY_COPY, m_copyButton);
    // Binding by table position keeps row i, edit i and spin i together, which OnInitDialog and
    // ShowSide rely on.
    for (size_t i = 0; i < std::size(kFieldControls); ++i) {
        DDX_Control(exchange, kFieldControls[i].edit, m_edits[i]);
        DDX_Control(exchange, kFieldControls[i].spin, m_spins[i]);
    }
    DDX_Control(exchange, IDC_POLICY_SCALE_BATTERY, m_batteryScale);
    DDX_Control(exchange, IDC_POLICY_SCALE_AC, m_acScale);
    DDX_Control(exchange, IDC_POLICY_UPDOWN_BATTERY, m_batteryUpDown);
    DDX_Control(exchange, IDC_POLICY_UPDOWN_AC, m_acUpDown);
}

BOOL CCpuManagementDlg::OnInitDialog()
{
    m_helpText = LoadAppString(IDS_POLICY_EDITOR_HELP);
    m_pEngine = m_services.engine;
    m_pPolicyManager = m_services.policies;
    // These point at the manager's own lists, not at copies, so an edit made here changes the
    // policy the manager holds. Without a manager both stay null and UpdatePolicyFields does
    // nothing.
    if (m_pPolicyManager) {
        m_pSpeedPolicies = &m_pPolicyManager->m_speedPolicies;
        m_pProfiles = &m_pPolicyManager->m_profiles;
    }
    // Runs DoDataExchange; until then the control members have no windows for the calls below.
    CMFCPropertyPage::OnInitDialog();

    m_copyLabel.SetFont(&g_boldFont);
    m_editLabel.SetFont(&g_boldFont);
    ShowPageIcon(m_batteryIcon, IDI_BATTERY);
    ShowPageIcon(m_acIcon, IDI_AC_POWER);
    for (CStaticST* label : {&m_batteryIcon, &m_acIcon, &m_title, &m_copyLabel, &m_editLabel})
        label->SetBkColor(kWhiteBackground);
    m_title.SetFont(&g_largeFont);
    m_title.SetTextColor(kTitleColour);

    // OnCopyToFields uses the position in this box as an index into the speed policies, so the
    // entries have to stay in list order.
    if (m_pSpeedPolicies) {
        for (const auto& policy : *m_pSpeedPolicies)
            m_copyFrom.AddString(policy->name.c_str());
    }
    // With fewer than two entries this clears the selection, and OnCopyToFields then gets -1 and
    // returns.
    m_copyFrom.SetCurSel(kFirstCopySelection);

    for (size_t i = 0; i < std::size(kFieldControls); ++i) {
        CSpinButtonCtrl& spin = m_spins[i];
        spin.SetBuddy(&m_edits[i]);
        const Field field = kFieldControls[i].field;
        if (field == Field::IncreaseTime || field == Field::DecreaseTime) {
            // The range goes in before the position, because the control limits a position to the
            // range it has at that moment.
            spin.SetRange32(kLowestPolicyTimeMs, kHighestPolicyTimeMs);
            spin.SetPos32(kTimeSpinPosition);
        } else {
            spin.SetRange32(kLowestPolicyThreshold, kHighestPolicyThreshold);
            spin.SetPos32(kThresholdSpinPosition);
        }
    }
    // ShowSide selects an entry by its row's policy number, so that number has to equal the row's
    // place in kUpDownPolicies.
    for (CComboBox* list : {&m_batteryUpDown, &m_acUpDown})
        for (const UpDownPolicyRow& row : kUpDownPolicies)
            list->AddString(LoadAppString(row.nameId));

    // Comes last because ShowSide selects entries in the lists filled above.
    UpdatePolicyFields();
    return TRUE;
}

BOOL CCpuManagementDlg::OnSetActive()
{
    CMFCPropertyPage::OnSetActive();
    // The profile's policy choice may have changed while the page was inactive, and with it which
    // sides can be edited.
    UpdatePolicyFields();
    return TRUE;
}

// Looked up on each call instead of being kept, so the result follows SetProfileIndex. The list
// keeps ownership.
PowerProfile* CCpuManagementDlg::Profile() const
{
    if (!m_pProfiles || !IsProfileIndex(m_profileIndex) || static_cast<size_t>(m_profileIndex) >= m_pProfiles->size())
        return nullptr;
    return (*m_pProfiles)[static_cast<size_t>(m_profileIndex)].get();
}

// The handlers get their write target here. There is one Custom policy for all profiles, so a
// change made through this pointer also reaches every other profile that uses Custom on that side.
// With Custom on AC and a built-in policy on battery, the AC call gives &custom.ac and the battery
// call gives null.
SpeedPolicyParams* CCpuManagementDlg::EditableParams(PowerSide side) const
{
    const PowerProfile* profile = Profile();
    if (!profile || !m_pSpeedPolicies || m_pSpeedPolicies->size() <= static_cast<size_t>(kCustomSpeedPolicy))
        return nullptr;
    if (!IsSideEditable(side == PowerSide::Ac ? profile->acSpeedPolicy : profile->batterySpeedPolicy))
        return nullptr;
    SpeedPolicy& custom = *(*m_pSpeedPolicies)[kCustomSpeedPolicy];
    return side == PowerSide::Ac ? &custom.ac : &custom.battery;
}

void CCpuManagementDlg::UpdatePolicyFields()
{
    if (!m_hWnd || !m_pProfiles || !m_pSpeedPolicies)
        return;
    const PowerProfile* profile = Profile();
    // The 0 stands in for a missing profile and is never used as an index, since the test below
    // checks the profile first.
    const size_t acIndex = profile ? static_cast<size_t>(ShownSpeedPolicy(profile->acSpeedPolicy)) : 0;
    const size_t batteryIndex = profile ? static_cast<size_t>(ShownSpeedPolicy(profile->batterySpeedPolicy)) : 0;
    if (!profile || acIndex >= m_pSpeedPolicies->size() || batteryIndex >= m_pSpeedPolicies->size()) {
        // No profile of this index: nothing to show or change.
        for (size_t i = 0; i < std::size(kFieldControls); ++i) {
            m_edits[i].EnableWindow(FALSE);
            m_spins[i].EnableWindow(FALSE);
        }
        for (CWnd* control : std::initializer_list<CWnd*>{&m_batteryScale, &m_acScale, &m_batteryUpDown, &m_acUpDown,
                                                          &m_copyFrom, &m_copyButton})
            control->EnableWindow(FALSE);
        // The fields keep the text they had; this branch only disables controls.
        return;
    }
    const bool acEditable = IsSideEditable(profile->acSpeedPolicy);
    const bool batteryEditable = IsSideEditable(profile->batterySpeedPolicy);
    // Each side takes its own half of its own policy: with shown indexes 2 for AC and 0 for
    // battery, the page shows the ac values of policy 2 beside the battery values of policy 0.
    ShowAcPolicy((*m_pSpeedPolicies)[acIndex]->ac, acEditable);
    ShowBatteryPolicy((*m_pSpeedPolicies)[batteryIndex]->battery, batteryEditable);
    // One editable side is enough, because OnCopyToFields skips the other.
    m_copyFrom.EnableWindow(acEditable || batteryEditable);
    m_copyButton.EnableWindow(acEditable || batteryEditable);
}

void CCpuManagementDlg::ShowBatteryPolicy(const SpeedPolicyParams& params, bool editable)
{
    ShowSide(PowerSide::Battery, params, editable);
}

void CCpuManagementDlg::ShowAcPolicy(const SpeedPolicyParams& params, bool editable)
{
    ShowSide(PowerSide::Ac, params, editable);
}

// Setting the text, the check mark and the selection from code sends none of the notifications
// that OnCommand acts on, so showing a value does not store it again.
void CCpuManagementDlg::ShowSide(PowerSide side, const SpeedPolicyParams& params, bool editable)
{
    for (size_t i = 0; i < std::size(kFieldControls); ++i) {
        const FieldControls& controls = kFieldControls[i];
        if (controls.side != side)
            continue;
        int value = 0;
        switch (controls.field) {
        case Field::IncreaseTime:
            value = params.increaseTimeMs;
            break;
        case Field::DecreaseTime:
            value = params.decreaseTimeMs;
            break;
        case Field::IncreaseThreshold:
            value = params.increaseThreshold;
            break;
        case Field::DecreaseThreshold:
            value = params.decreaseThreshold;
            break;
        }
        ::SetDlgItemTextW(m_hWnd, controls.edit, std::to_wstring(value).c_str());
        m_edits[i].EnableWindow(editable);
        // A read-only side's arrows would step nothing.
        m_spins[i].EnableWindow(editable);
    }
    CButton& scale = side == PowerSide::Ac ? m_acScale : m_batteryScale;
    CComboBox& upDown = side == PowerSide::Ac ? m_acUpDown : m_batteryUpDown;
    // Any non-zero value shows as checked; OnScaleClicked writes back only 1 or 0.
    scale.SetCheck(params.scaleBySpeed != 0 ? BST_CHECKED : BST_UNCHECKED);
    upDown.SetCurSel(UpDownPolicyRowOf(params.upDownPolicy).policy);
    scale.EnableWindow(editable);
    upDown.EnableWindow(editable);
}

// Shows the whole side again, so that a number changed on its way into storage replaces the one
// the user typed.
void CCpuManagementDlg::AfterStore(PowerSide side)
{
    if (const SpeedPolicyParams* params = EditableParams(side))
        ShowSide(side, *params, true);
    ReapplyIfInForce(side);
}

// Judges by the profile chosen for the power side, not by the one on this page, because they can
// share the Custom policy. If the page shows profile 2 while AC runs profile 4, the AC policy of
// profile 4 is what ReappliesAfterStore gets.
void CCpuManagementDlg::ReapplyIfInForce(PowerSide side)
{
    if (!m_pPolicyManager || !m_pEngine || !m_pProfiles)
        return;
    PolicyEditorSituation situation{m_pEngine->OnBattery(), m_pPolicyManager->m_batteryProfile,
                                    m_pPolicyManager->m_acProfile, m_profileIndex};
    // The profile chosen for that side, resolved as the policy manager resolves it.
    int chosen = side == PowerSide::Ac ? situation.acProfileChoice : situation.batteryProfileChoice;
    if (!IsProfileIndex(chosen))
        chosen = kBalancedProfile;
    // Used only when the profile list is too short to hold the chosen profile.
    int chosenPolicy = kFallbackSpeedPolicy;
    if (static_cast<size_t>(chosen) < m_pProfiles->size()) {
        const PowerProfile& profile = *(*m_pProfiles)[static_cast<size_t>(chosen)];
        chosenPolicy = side == PowerSide::Ac ? profile.acSpeedPolicy : profile.batterySpeedPolicy;
    }
    if (ReappliesAfterStore(side, situation, chosenPolicy))
        m_pPolicyManager->ApplyProfile(PowerSourceOf(side));
}

void CCpuManagementDlg::OnFieldKillFocus(const FieldControls& controls)
{
    // With step false the delta is ignored. Leaving a field stores it even if its text did not
    // change.
    StoreField(controls, DialogItemText(m_hWnd, controls.edit), 0, false);
}

void CCpuManagementDlg::OnFieldStep(const FieldControls& controls, int delta)
{
    // The step starts from the text in the edit, not from the stored value: with 300 stored and
    // 500 typed, an arrow steps from 500.
    StoreField(controls, DialogItemText(m_hWnd, controls.edit), delta, true);
}

void CCpuManagementDlg::StoreField(const FieldControls& controls, const std::wstring& text, int delta, bool step)
{
    SpeedPolicyParams* params = EditableParams(controls.side);
    if (!params) {
        // Not the Custom policy: the field goes back to what the side runs.
        UpdatePolicyFields();
        return;
    }
    // Points at the field inside the Custom policy, so the starting value is read from the same
    // place the result is written to.
    int* stored = nullptr;
    switch (controls.field) {
    case Field::IncreaseTime:
        stored = &params->increaseTimeMs;
        break;
    case Field::DecreaseTime:
        stored = &params->decreaseTimeMs;
        break;
    case Field::IncreaseThreshold:
        stored = &params->increaseThreshold;
        break;
    case Field::DecreaseThreshold:
        stored = &params->decreaseThreshold;
        break;
    }
    // Text that holds no number starts from the value stored.
    int value = *stored;
    ReadTypedNumber(text, &value);
    switch (controls.field) {
    case Field::IncreaseTime:
    case Field::DecreaseTime:
        *stored = step ? PolicyTimeAfterStep(value, delta) : PolicyTimeOf(value);
        break;
    // Each threshold is worked out against the other one stored for the same side: one step of 1
    // from 80 with a decrease threshold of 30 calls IncreaseThresholdAfterStep(80, 1, 30). The
    // times depend on no other field.
    case Field::IncreaseThreshold:
        *stored = step ? IncreaseThresholdAfterStep(value, delta, params->decreaseThreshold)
                       : IncreaseThresholdOf(value, params->decreaseThreshold);
        break;
    case Field::DecreaseThreshold:
        *stored = step ? DecreaseThresholdAfterStep(value, delta, params->increaseThreshold)
                       : DecreaseThresholdOf(value, params->increaseThreshold);
        break;
    }
    // Also replaces text that held no number: with "abc" typed, the edit shows the stored number
    // again.
    AfterStore(controls.side);
}

void CCpuManagementDlg::OnScaleClicked(PowerSide side)
{
    SpeedPolicyParams* params = EditableParams(side);
    if (!params) {
        // The click may already have changed the box, so the refresh puts it back to the stored
        // state.
        UpdatePolicyFields();
        return;
    }
    const CButton& scale = side == PowerSide::Ac ? m_acScale : m_batteryScale;
    params->scaleBySpeed = scale.GetCheck() == BST_CHECKED ? 1 : 0;
    AfterStore(side);
}

void CCpuManagementDlg::OnUpDownPolicyChanged(PowerSide side)
{
    SpeedPolicyParams* params = EditableParams(side);
    if (!params) {
        UpdatePolicyFields();
        return;
    }
    const CComboBox& upDown = side == PowerSide::Ac ? m_acUpDown : m_batteryUpDown;
    // GetCurSel gives -1 when nothing is selected; the policy stored now is passed along with it.
    params->upDownPolicy = UpDownPolicyOfEntry(upDown.GetCurSel(), params->upDownPolicy);
    AfterStore(side);
}

void CCpuManagementDlg::OnCopyToFields()
{
    const int selected = m_copyFrom.GetCurSel();
    // An empty selection is -1 and has to be turned away before the cast to size_t.
    if (!m_pSpeedPolicies || selected < 0 || static_cast<size_t>(selected) >= m_pSpeedPolicies->size())
        return;
    // A copy of the source first: the source may be the Custom policy itself.
    const SpeedPolicy source = *(*m_pSpeedPolicies)[static_cast<size_t>(selected)];
    // Only the Custom sides take the copy, and it is stored at once, so that the fields never show values
    // the governor does not run; a side with a built-in policy keeps showing that policy.
    for (PowerSide side : {PowerSide::Ac, PowerSide::Battery}) {
        // Asked for each side separately. With Custom only on AC, copying entry 2 writes that
        // policy's ac values into custom.ac and leaves custom.battery as it was.
        SpeedPolicyParams* params = EditableParams(side);
        if (!params)
            continue;
        *params = side == PowerSide::Ac ? source.ac : source.battery;
        AfterStore(side);
    }
    // Invalidates the page together with its child controls and erases at once.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_ALLCHILDREN);
}

void CCpuManagementDlg::ShowHelpText()
{
    if (m_services.shell)
        m_services.shell->SetMainWindowStatus(m_helpText);
}

BOOL CCpuManagementDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Notification codes are unique only within a control class (CBN_SELCHANGE and BN_PAINT are
    // both 1), so each code is checked together with the control ids. Whatever matches no pair
    // goes to the base class.
    if (code == EN_KILLFOCUS) {
        if (const FieldControls* controls = FieldOfEdit(id)) {
            OnFieldKillFocus(*controls);
            return TRUE;
        }
    } else if (code == BN_CLICKED) {
        switch (id) {
        case IDC_POLICY_SCALE_BATTERY:
            OnScaleClicked(PowerSide::Battery);
            return TRUE;
        case IDC_POLICY_SCALE_AC:
            OnScaleClicked(PowerSide::Ac);
            return TRUE;
        case IDC_POLICY_COPY:
            OnCopyToFields();
            return TRUE;
        default:
            break;
        }
    } else if (code == CBN_SELCHANGE) {
        switch (id) {
        case IDC_POLICY_UPDOWN_BATTERY:
            OnUpDownPolicyChanged(PowerSide::Battery);
            return TRUE;
        case IDC_POLICY_UPDOWN_AC:
            OnUpDownPolicyChanged(PowerSide::Ac);
            return TRUE;
        default:
            break;
        }
    }
    return CMFCPropertyPage::OnCommand(wParam, lParam);
}

BOOL CCpuManagementDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The code is checked before lParam is read as NMUPDOWN; that structure begins with the NMHDR,
    // but other notifications carry different data behind it. UDN_DELTAPOS arrives before the
    // position changes, which is why the change can still be refused.
    if (header && header->code == UDN_DELTAPOS) {
        if (const FieldControls* controls = FieldOfSpin(static_cast<int>(header->idFrom))) {
            OnFieldStep(*controls, reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
            *result = 1;  // the arrow's own position stays: the edit holds the value
            return TRUE;
        }
    }
    return CMFCPropertyPage::OnNotify(wParam, lParam, result);
}

BOOL CCpuManagementDlg::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Hiding the page sends WM_SHOWWINDOW too, with wParam FALSE, and must not set the help text.
    if (msg == WM_CHILDACTIVATE || (msg == WM_SHOWWINDOW && wParam != FALSE))
        ShowHelpText();
    return CMFCPropertyPage::OnWndMsg(msg, wParam, lParam, result);
}

HBRUSH CCpuManagementDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    if (wnd && wnd->m_hWnd) {
        // A read-only or disabled edit also asks for its colours as CTLCOLOR_STATIC, so only the
        // class name tells it from a label. A name too long for the buffer is cut to 15 characters
        // and still cannot equal "Static".
        wchar_t className[16] = {};
        ::GetClassNameW(wnd->m_hWnd, className, 16);
        if (IsButtonWindow(wnd->m_hWnd))
            return WhiteBrush();
        // The plain labels stand on the white page too; a read-only edit keeps the system's look.
        if (ctlColor == CTLCOLOR_STATIC && lstrcmpiW(className, L"Static") == 0) {
            dc->SetBkColor(kWhiteBackground);
            return WhiteBrush();
        }
    }
    return CMFCPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CCpuManagementDlg::OnEraseBkgnd(CDC* dc)
{
    // The base class paints first and the white fill covers it; in the other order its background
    // could hide the white. TRUE tells Windows that the background is done.
    CMFCPropertyPage::OnEraseBkgnd(dc);
    FillClientWhite(*this, dc);
    return TRUE;
}
