/*
 * Copies one profile's P-state and throttle choices into controls, and writes the user's changes
 * straight back into that profile. OnInitDialog looks up the engine, the policy manager and the
 * profile, then builds the columns and fills the lists. From then on OnCommand and OnNotify sort
 * clicks and ticks by control and power side and pass them to one handler per kind of edit. Each
 * handler changes the profile first and calls Reapply afterwards, since the policy manager is told
 * only which power source to apply. m_filling is shared between FillLists and the list handlers
 * and marks changes the page made itself.
 */
#include "app/profiles/CCPUProfileEditDialog.h"

#include "app/AppPrompts.h"
#include "app/PageIcon.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "engine/core/ICpuEngine.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"

namespace {

// The samples only size the columns; the first column also holds the check box.
constexpr int kColumnPadding = 12;
constexpr int kCheckBoxWidth = 20;
constexpr const wchar_t* kPStateColumns[] = {L"Index", L"FID", L"Freq", L"VID"};
constexpr const wchar_t* kPStateSamples[] = {L"Index ", L"88.8x ", L"8888 MHz", L"Cool FID"};
constexpr const wchar_t* kThrottleColumns[] = {L"Index", L"Throttle %"};
constexpr const wchar_t* kThrottleSamples[] = {L"Long Index", L"Long Cool Thr"};

// Whether a P-state of the engine's table is switched on, which the P-state lists grey their rows by.
CDisablingListCtrl::AvailabilityOfRow EngineAvailability(const ICpuEngine* engine)
{
    if (!engine)
        return nullptr;
    // The engine is asked at each call, so a P-state switched off later is seen without rebuilding
    // the list. The lambda holds a bare pointer, so the engine must outlive the lists. A negative
    // row becomes a huge size_t and gets -1, like a row past the end of the table.
    return [engine](int row) {
        return static_cast<size_t>(row) < engine->PStateCount() ? static_cast<int>(engine->PState(static_cast<size_t>(row)).available)
                                                                 : -1;
    };
}

int PowerSourceOf(PowerSide side)
{
    return side == PowerSide::Ac ? kPowerSourceAc : 0;
}

// A row with its index as item data; the list view gives it the unticked check box.
void InsertRow(CListCtrl& list, int row, const std::wstring& text)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    // LVITEMW declares the text non-const because the same structure also serves for reading items
    // back. The list view copies the text on insertion, so a caller's temporary string may go away
    // afterwards.
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.lParam = row;
    list.InsertItem(&item);
}

}  // namespace

// The availability functions are made from the services parameter, not from m_services: members
// are initialised in declaration order, and m_services is declared last.
CCPUProfileEditDialog::CCPUProfileEditDialog(const AppServices& services)
    : CMFCPropertyPage(IDD_CPU_POWER_STATES),
      m_batteryStates(EngineAvailability(services.engine)),
      m_acStates(EngineAvailability(services.engine)),
      m_services(services)
{
}

CCPUProfileEditDialog::~CCPUProfileEditDialog() = default;

void CCPUProfileEditDialog::DoDataExchange(CDataExchange* exchange)
{
    CMFCPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_STATES_BATTERY_ICON, m_batteryIcon);
    DDX_Control(exchange, IDC_STATES_AC_ICON, m_acIcon);
    DDX_Control(exchange, IDC_PROFILE_EDITOR_TITLE, m_title);
    DDX_Control(exchange, IDC_BATTERY_PSTATE_LIST, m_batteryStates);
    DDX_Control(exchange, IDC_AC_PSTATE_LIST, m_acStates);
    DDX_Control(exchange, IDC_BATTERY_THROTTLE_LIST, m_batteryThrottle);
    DDX_Control(exchange, IDC_AC_THROTTLE_LIST, m_acThrottle);
    DDX_Control(exchange, IDC_STATES_BATTERY_LABEL, m_batteryLabel);
    DDX_Control(exchange, IDC_STATES_AC_LABEL, m_acLabel);
    DDX_Control(exchange, IDC_BATTERY_TRANSITIONS, m_batteryTransitions);
    DDX_Control(exchange, IDC_AC_TRANSITIONS, m_acTransitions);
    DDX_Control(exchange, IDC_BATTERY_THROTTLING, m_batteryThrottling);
    DDX_Control(exchange, IDC_AC_THROTTLING, m_acThrottling);
}

BOOL CCPUProfileEditDialog::OnInitDialog()
{
    // Loaded before the base call, so that a show or activation message arriving from then on
    // finds the text ready.
    m_helpText = LoadAppString(IDS_POWER_STATES_HELP);
    // The base class runs DoDataExchange here, which attaches the control members to their
    // windows; the code below that touches controls has to come after it.
    CMFCPropertyPage::OnInitDialog();
    m_pEngine = m_services.engine;
    m_pPolicyManager = m_services.policies;
    // The index is checked before it is cast, so a negative one never reaches the vector. The
    // pointer is borrowed, so the profile must stay in m_profiles while the page uses it. If it is
    // null, FillLists and the edit handlers return without doing anything.
    m_pProfile = m_pPolicyManager && IsProfileIndex(m_profileIndex) &&
                         static_cast<size_t>(m_profileIndex) < m_pPolicyManager->m_profiles.size()
                     ? m_pPolicyManager->m_profiles[static_cast<size_t>(m_profileIndex)].get()
                     : nullptr;

    ShowPageIcon(m_batteryIcon, IDI_BATTERY);
    ShowPageIcon(m_acIcon, IDI_AC_POWER);
    for (CStaticST* icon : {&m_batteryIcon, &m_acIcon}) {
        icon->SetTextColor(kTitleColour);
        icon->SetBkColor(kWhiteBackground);
    }
    m_title.SetFont(&g_largeFont);
    m_title.SetTextColor(kTitleColour);
    m_title.SetBkColor(kWhiteBackground);
    m_batteryLabel.SetBkColor(kWhiteBackground);
    m_acLabel.SetBkColor(kWhiteBackground);
    // The columns come first because FillLists writes texts into columns 1 and up.
    InsertColumns();
    FillLists();
    return TRUE;
}

// Meant to run once per window: InsertColumn adds to the columns already there, so a second call
// would double them.
void CCPUProfileEditDialog::InsertColumns()
{
    for (CListCtrl* list : {static_cast<CListCtrl*>(&m_batteryStates), static_cast<CListCtrl*>(&m_acStates)}) {
        for (int column = 0; column < 4; ++column) {
            // Measured in the list's own font. A first-column sample 40 pixels wide gives 40 + 12
            // + 20 = 72; the same width in another column gives 52.
            const int width = list->GetStringWidth(kPStateSamples[column]) + kColumnPadding +
                              (column == 0 ? kCheckBoxWidth : 0);
            list->InsertColumn(column, kPStateColumns[column], LVCFMT_LEFT, width);
        }
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    }
    for (CListCtrl* list : {static_cast<CListCtrl*>(&m_batteryThrottle), static_cast<CListCtrl*>(&m_acThrottle)}) {
        for (int column = 0; column < 2; ++column) {
            // No check box allowance is added here; the first column's sample is longer than its
            // heading instead.
            const int width = list->GetStringWidth(kThrottleSamples[column]) + kColumnPadding;
            list->InsertColumn(column, kThrottleColumns[column], LVCFMT_LEFT, width);
        }
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    }
}

void CCPUProfileEditDialog::FillPStateList(CDisablingListCtrl& list, const std::vector<bool>& states)
{
    list.DeleteAllItems();
    // The check box style has to be on before the rows go in, as it is what gives a new row its
    // unticked image.
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    if (!m_pEngine)
        return;
    // A local copy, so the record pointers taken in the loop stay valid whatever happens to the
    // engine's table meanwhile.
    const std::vector<PStateRecord> table = m_pEngine->PStates();
    for (size_t i = 0; i < table.size(); ++i) {
        const PStateRecord* record = &table[i];
        const int row = static_cast<int>(i);
        const PStateRowTexts texts = PStateRowTextsOf(row, record->multiplier,
                                                      static_cast<uint32_t>(record->frequencyKhz), record->voltage);
        InsertRow(list, row, texts.index);
        // The profile may hold fewer entries than the engine has P-states: with 3 entries and 5
        // P-states, rows 3 and 4 show unticked.
        list.SetCheckFromOwner(row, i < states.size() && states[i] ? TRUE : FALSE);
        list.SetItemText(row, 1, texts.multiplier.c_str());
        list.SetItemText(row, 2, texts.frequency.c_str());
        list.SetItemText(row, 3, texts.voltage.c_str());
    }
}

void CCPUProfileEditDialog::FillThrottleList(CDisablingListCtrl2& list, const std::array<uint8_t, 9>& levels)
{
    list.DeleteAllItems();
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    // The levels are indexed without a check, so kThrottleListLevels must not exceed the array's
    // nine entries. Only a stored 1 shows as ticked.
    for (int level = 0; level < kThrottleListLevels; ++level) {
        InsertRow(list, level, std::to_wstring(level));
        list.SetCheckFromOwner(level, levels[static_cast<size_t>(level)] == 1 ? TRUE : FALSE);
        list.SetItemText(level, 1, ThrottleLevelText(level).c_str());
    }
}

void CCPUProfileEditDialog::FillLists()
{
    // Tests one list's window for the whole page, since the controls are attached together.
    if (!m_batteryStates.m_hWnd || !m_pProfile)
        return;
    // Stays set until the last list is filled. A return added in between would leave it at 1, and
    // the user's later ticks would be ignored.
    m_filling = 1;
    FillPStateList(m_batteryStates, m_pProfile->batteryStates);
    m_batteryTransitions.SetCheck(m_pProfile->batteryTransitions ? BST_CHECKED : BST_UNCHECKED);
    // Switching transitions off only disables the list; its ticks remain visible and stored for
    // when they are switched on again.
    m_batteryStates.EnableWindow(m_pProfile->batteryTransitions ? TRUE : FALSE);
    FillPStateList(m_acStates, m_pProfile->acStates);
    m_acTransitions.SetCheck(m_pProfile->acTransitions ? BST_CHECKED : BST_UNCHECKED);
    m_acStates.EnableWindow(m_pProfile->acTransitions ? TRUE : FALSE);
    FillThrottleList(m_batteryThrottle, m_pProfile->batteryThrottleLevels);
    m_batteryThrottling.SetCheck(m_pProfile->batteryThrottling ? BST_CHECKED : BST_UNCHECKED);
    m_batteryThrottle.EnableWindow(m_pProfile->batteryThrottling ? TRUE : FALSE);
    FillThrottleList(m_acThrottle, m_pProfile->acThrottleLevels);
    m_acThrottling.SetCheck(m_pProfile->acThrottling ? BST_CHECKED : BST_UNCHECKED);
    m_acThrottle.EnableWindow(m_pProfile->acThrottling ? TRUE : FALSE);
    m_filling = 0;
}

bool CCPUProfileEditDialog::IsActive(PowerSide side) const
{
    // Reapply relies on this test: a true result means that the policy manager pointer can be
    // used.
    if (!m_pEngine || !m_pPolicyManager)
        return false;
    return IsSideActive(side, m_pEngine->OnBattery(), m_pPolicyManager->m_batteryProfile,
                        m_pPolicyManager->m_acProfile, m_profileIndex);
}

void CCPUProfileEditDialog::Reapply(PowerSide side)
{
    // ApplyProfile gets a power source and no profile, so calling it for an inactive side would
    // apply some other profile or a source not in use.
    if (IsActive(side))
        m_pPolicyManager->ApplyProfile(PowerSourceOf(side));
}

void CCPUProfileEditDialog::OnTransitionsClicked(PowerSide side)
{
    if (!m_pProfile)
        return;
    const bool battery = side == PowerSide::Battery;
    // The box's own state is stored rather than the old value flipped, so the profile cannot drift
    // away from what is shown.
    const bool ticked = (battery ? m_batteryTransitions : m_acTransitions).GetCheck() == BST_CHECKED;
    (battery ? m_pProfile->batteryTransitions : m_pProfile->acTransitions) = ticked ? 1 : 0;
    (battery ? m_batteryStates : m_acStates).EnableWindow(ticked ? TRUE : FALSE);
    // Has to follow the write to the profile, or the old setting would be applied.
    Reapply(side);
}

void CCPUProfileEditDialog::OnThrottlingClicked(PowerSide side)
{
    if (!m_pProfile)
        return;
    const bool battery = side == PowerSide::Battery;
    const bool ticked = (battery ? m_batteryThrottling : m_acThrottling).GetCheck() == BST_CHECKED;
    (battery ? m_pProfile->batteryThrottling : m_pProfile->acThrottling) = ticked ? 1 : 0;
    (battery ? m_batteryThrottle : m_acThrottle).EnableWindow(ticked ? TRUE : FALSE);
    Reapply(side);
    // Comes last, so that whatever the shell reads back from the profile is already the new value.
    // There may be no shell.
    if (m_services.shell) {
        m_services.shell->UpdateStatusDisplay();
        m_services.shell->RefreshProfilePages();
    }
}

void CCPUProfileEditDialog::OnPStateChanged(PowerSide side, const NMLISTVIEW& change)
{
    // LVN_ITEMCHANGED also arrives for selection and focus changes, so the old and new states are
    // passed on to tell a change of tick from those.
    if (!m_pProfile || !IsUserItemChange(m_filling != 0, change.uOldState, change.uNewState))
        return;
    std::vector<bool>& states = side == PowerSide::Battery ? m_pProfile->batteryStates : m_pProfile->acStates;
    const StateBitEdit edit = PStateBitEdit(change.uNewState);
    // An edit of Keep leaves the stored bit alone. The list view reports item -1 for a change to
    // all rows at once, hence the lower bound; rows beyond the profile's vector are not stored.
    if (edit != StateBitEdit::Keep && change.iItem >= 0 && static_cast<size_t>(change.iItem) < states.size())
        states[static_cast<size_t>(change.iItem)] = edit == StateBitEdit::Set;
    Reapply(side);
}

void CCPUProfileEditDialog::OnThrottleLevelChanged(PowerSide side, const NMLISTVIEW& change)
{
    if (!m_pProfile || !IsUserItemChange(m_filling != 0, change.uOldState, change.uNewState))
        return;
    auto& levels = side == PowerSide::Battery ? m_pProfile->batteryThrottleLevels : m_pProfile->acThrottleLevels;
    // The state image sits in bits 12 to 15 of the new state: a standard check box has 0x2000 when
    // ticked and 0x1000 when not. Any image other than the ticked one stores 0.
    if (change.iItem >= 0 && static_cast<size_t>(change.iItem) < levels.size())
        levels[static_cast<size_t>(change.iItem)] = StateImageOf(change.uNewState) == kTickedImage ? 1 : 0;
    Reapply(side);
    if (m_services.shell) {
        m_services.shell->UpdateStatusDisplay();
        m_services.shell->RefreshProfilePages();
    }
}

BOOL CCPUProfileEditDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, which is also the high word of a menu command, so it is the control ids
    // below that settle what was clicked.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_BATTERY_TRANSITIONS:
            OnTransitionsClicked(PowerSide::Battery);
            return TRUE;
        case IDC_AC_TRANSITIONS:
            OnTransitionsClicked(PowerSide::Ac);
            return TRUE;
        case IDC_BATTERY_THROTTLING:
            OnThrottlingClicked(PowerSide::Battery);
            return TRUE;
        case IDC_AC_THROTTLING:
            OnThrottlingClicked(PowerSide::Ac);
            return TRUE;
        default:
            break;
        }
    }
    return CMFCPropertyPage::OnCommand(wParam, lParam);
}

BOOL CCPUProfileEditDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == LVN_ITEMCHANGED) {
        // NMHDR is the first member of NMLISTVIEW, but the larger structure may be read only once
        // the code has shown which notification this is.
        const auto& change = *reinterpret_cast<const NMLISTVIEW*>(lParam);
        bool handled = true;
        switch (header->idFrom) {
        case IDC_BATTERY_PSTATE_LIST:
            OnPStateChanged(PowerSide::Battery, change);
            break;
        case IDC_AC_PSTATE_LIST:
            OnPStateChanged(PowerSide::Ac, change);
            break;
        case IDC_BATTERY_THROTTLE_LIST:
            OnThrottleLevelChanged(PowerSide::Battery, change);
            break;
        case IDC_AC_THROTTLE_LIST:
            OnThrottleLevelChanged(PowerSide::Ac, change);
            break;
        // A list this page does not know, such as one added later, goes on to the base class.
        default:
            handled = false;
            break;
        }
        if (handled) {
            *result = 0;
            return TRUE;
        }
    }
    return CMFCPropertyPage::OnNotify(wParam, lParam, result);
}

void CCPUProfileEditDialog::ShowHelpText()
{
    if (m_services.shell)
        m_services.shell->SetMainWindowStatus(m_helpText);
}

BOOL CCPUProfileEditDialog::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A nonzero wParam means the page is being shown, not hidden. The message is only observed
    // here and still gets its normal handling below.
    if ((msg == WM_SHOWWINDOW && wParam) || msg == WM_CHILDACTIVATE)
        ShowHelpText();
    return CMFCPropertyPage::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CCPUProfileEditDialog::OnEraseBkgnd(CDC* dc)
{
    // The white fill must follow the base class, whose own background would otherwise cover it.
    // Returning TRUE tells Windows that the erasing is done.
    CMFCPropertyPage::OnEraseBkgnd(dc);
    FillClientWhite(*this, dc);
    return TRUE;
}

HBRUSH CCPUProfileEditDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // Its buttons and labels stand on the white page too.
    if (HBRUSH white = WhiteBrushForButtonOrLabel(dc, wnd, ctlColor))
        return white;
    // Reached when the helper gives no brush, so other kinds of control keep the base class's
    // colours.
    return CMFCPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}
