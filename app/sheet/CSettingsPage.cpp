/*
 * Loads the settings controls from the configuration store and the processor engine, either of
 * which may be absent, and writes changes back. OnInitDialog fills the controls; after that
 * OnCommand and OnNotify translate window notifications into handler calls. The three number
 * fields share one path: typed text or a spin step goes through the SettingsRules functions
 * together with the stored value and the TJmax in force, and the result goes to StoreField, which
 * shows and stores it. A change to the custom TJmax then passes through FollowTjMax, which can
 * lower the stress limit in turn.
 */
#include "app/sheet/CSettingsPage.h"

#include <string>

#include "app/AppPrompts.h"
#include "app/AppTexts.h"
#include "app/DialogItemText.h"
#include "app/autorun/Autorun.h"
#include "controls/dialogs/ShowTaskMessageBox.h"
#include "controls/WhiteBackground.h"
#include "engine/config/ConfigStore.h"
#include "engine/core/ICpuEngine.h"
#include "resources/resource.h"

namespace {


// Ties a number field to its edit and its spin control. The initial fill, EditOf and the spin
// handling all read this table, so a field without a row here would get no range, no starting text
// and no response to its arrows.
struct FieldControls {
    SettingsField field;
    int edit;
    int spin;
};
constexpr FieldControls kFields[] = {
    {SettingsField::StressTempLimit, IDC_SETTINGS_STRESS_LIMIT, IDC_SETTINGS_STRESS_SPIN},
    {SettingsField::CustomTjMax, IDC_SETTINGS_TJMAX, IDC_SETTINGS_TJMAX_SPIN},
    {SettingsField::StartupDelay, IDC_SETTINGS_DELAY, IDC_SETTINGS_DELAY_SPIN},
};

}  // namespace

CSettingsPage::CSettingsPage(const AppServices& services)
    : COurMFCPropertyPage(IDD_SETTINGS), m_services(services)
{}

CSettingsPage::~CSettingsPage() = default;

void CSettingsPage::DoDataExchange(CDataExchange* exchange)
{
    COurMFCPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_SETTINGS_UNITS, m_units);
    DDX_Control(exchange, IDC_SETTINGS_UNITS_LABEL, m_unitsLabel);
    DDX_Control(exchange, IDC_SETTINGS_STRESS_LIMIT, m_stressLimit);
    DDX_Control(exchange, IDC_SETTINGS_TJMAX, m_customTjMax);
    DDX_Control(exchange, IDC_SETTINGS_DELAY, m_startupDelay);
    DDX_Control(exchange, IDC_SETTINGS_STRESS_SPIN, m_stressSpin);
    DDX_Control(exchange, IDC_SETTINGS_TJMAX_SPIN, m_tjMaxSpin);
    DDX_Control(exchange, IDC_SETTINGS_DELAY_SPIN, m_delaySpin);
}

BOOL CSettingsPage::OnInitDialog()
{
    // These pointers are null until this point, and the methods test them before use. They are set
    // ahead of the base initialisation so that code reached from it already finds them.
    m_pEngine = m_services.engine;
    m_pConfig = m_services.config;
    m_vistaOrLater = m_services.shell && m_services.shell->OnVistaOrLater();
    COurMFCPropertyPage::OnInitDialog();

    // The order of the two insertions matters: OnSelChangeUnits stores the list index itself as
    // the unit, so Celsius must be item 0 and Fahrenheit item 1.
    m_units.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(LoadAppString(IDS_CELSIUS))));
    m_units.SendMessage(CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(LoadAppString(IDS_FAHRENHEIT))));
    m_unitsLabel.SetBkColor(kWhiteBackground);

    // The spin arrows never write the edits themselves: the page steps, clamps and stores (OnNotify).
    for (const FieldControls& controls : kFields) {
        // The TJmax in force is passed because a field's bounds may depend on it. FollowTjMax sets
        // the stress spin's range again whenever the TJmax may have changed.
        const SettingsFieldRange range = RangeOf(controls.field, TjMaxInForce());
        ::SendDlgItemMessageW(m_hWnd, controls.spin, UDM_SETRANGE32, static_cast<WPARAM>(range.lowest), range.highest);
        ShowNumber(controls.edit, StoredValue(controls.field));
    }

    if (m_pConfig) {
        // Only a stored 1 selects Fahrenheit or ticks one of the boxes below; a stored 2, for
        // example, shows Celsius or an unticked box.
        m_units.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(m_pConfig->m_temperatureUnit == 1 ? 1 : 0));
        ::CheckDlgButton(m_hWnd, IDC_SETTINGS_START_MINIMIZED, m_pConfig->m_startMinimized == 1 ? BST_CHECKED : BST_UNCHECKED);
        ::CheckDlgButton(m_hWnd, IDC_SETTINGS_AUTORUN, m_pConfig->m_autorun == 1 ? BST_CHECKED : BST_UNCHECKED);
        ::CheckDlgButton(m_hWnd, IDC_SETTINGS_CUSTOM_TJMAX, m_pConfig->m_customTjMaxOn == 1 ? BST_CHECKED : BST_UNCHECKED);
        EnableDelay(m_pConfig->m_autorun == 1);
    }
    // This box reflects the engine's state, not the configuration store's, so it is filled even
    // when there is no store.
    if (m_pEngine)
        ::CheckDlgButton(m_hWnd, IDC_SETTINGS_STOP_AT_TEMP, m_pEngine->Temperatures().stopAtTempLimit ? BST_CHECKED : BST_UNCHECKED);
    // The processor feature this box would switch is not managed by the program.
    if (HWND ida = ::GetDlgItem(m_hWnd, IDC_SETTINGS_IDA))
        ::ShowWindow(ida, SW_HIDE);
    return TRUE;
}

// Without an engine the highest custom TJmax stands in, so that callers still have an upper bound
// to work with.
int CSettingsPage::TjMaxInForce() const
{
    if (!m_pEngine)
        return kHighestCustomTjMax;
    return m_pEngine->TjMax();
}

// A field without a row in the table gives 0, which is not the id of an edit in that table.
int CSettingsPage::EditOf(SettingsField field)
{
    for (const FieldControls& controls : kFields)
        if (controls.field == field)
            return controls.edit;
    return 0;
}

// The stress limit is read from the engine, the other two from the configuration store. The result
// also goes to the SettingsRules functions as the value that was valid before the user's input.
int CSettingsPage::StoredValue(SettingsField field) const
{
    switch (field) {
    case SettingsField::StressTempLimit:
        return m_pEngine ? m_pEngine->Temperatures().stressTempLimit : 0;
    case SettingsField::CustomTjMax:
        return m_pConfig ? m_pConfig->m_customTjMax : kHighestCustomTjMax;
    case SettingsField::StartupDelay:
    default:
        return m_pConfig ? m_pConfig->m_startupDelaySec : 0;
    }
}

// Setting an edit's text raises EN_CHANGE, not EN_KILLFOCUS, so OnCommand does not come back into
// the store handlers from here.
void CSettingsPage::ShowNumber(int editId, int value)
{
    ::SetDlgItemTextW(m_hWnd, editId, std::to_wstring(value).c_str());
}

// Expects a value that is already in range; nothing is clamped here. The edit is written first, so
// it shows the accepted number even when there is no store or engine. Storing the TJmax may call
// this method a second time for the stress limit, and that branch goes no further.
void CSettingsPage::StoreField(SettingsField field, int value)
{
    ShowNumber(EditOf(field), value);
    switch (field) {
    case SettingsField::StressTempLimit:
        if (m_pEngine)
            m_pEngine->SetStressTempLimit(value);
        break;
    case SettingsField::CustomTjMax:
        if (m_pConfig)
            m_pConfig->m_customTjMax = value;
        if (m_pEngine)
            m_pEngine->SetCustomTjMax(value);
        // Must come after the engine has the new value, because the TJmax in force is read back
        // from the engine.
        FollowTjMax();
        break;
    case SettingsField::StartupDelay:
        if (m_pConfig) {
            m_pConfig->m_startupDelaySec = value;
            // Read at the next start before anything else, so it cannot wait for the save at exit.
            m_pConfig->SetInt(kCustomStartupDelayValue, value);
        }
        break;
    }
}

// With a limit of 100 and a TJmax that falls to 90, the spin range becomes 0 to 90 and the limit
// is replaced by what StressLimitUnderTjMax makes of 100 and 90. A limit of 85 stays as it is.
// When the TJmax rises again the range widens, but an earlier, higher limit does not come back.
void CSettingsPage::FollowTjMax()
{
    const int tjMax = TjMaxInForce();
    m_stressSpin.SetRange32(0, tjMax);
    const int limit = StoredValue(SettingsField::StressTempLimit);
    if (m_pEngine && limit > tjMax)
        StoreField(SettingsField::StressTempLimit, StressLimitUnderTjMax(limit, tjMax));
}

// The arrows are disabled together with the edit, because OnNotify would store a step without
// looking at the edit's state.
void CSettingsPage::EnableDelay(bool enabled)
{
    m_startupDelay.EnableWindow(enabled);
    m_delaySpin.EnableWindow(enabled);
}

// Typed text counts only when the edit loses the focus. StoreField then writes the resulting
// number back, so text such as "abc" does not stay in the field. The other two number fields work
// the same way.
void CSettingsPage::OnKillFocusStopTemperature()
{
    const SettingsField field = SettingsField::StressTempLimit;
    StoreField(field, ValueOfTypedText(field, DialogItemText(m_hWnd, IDC_SETTINGS_STRESS_LIMIT), StoredValue(field),
                                       TjMaxInForce()));
}

void CSettingsPage::OnKillFocusTjMax()
{
    const SettingsField field = SettingsField::CustomTjMax;
    StoreField(field, ValueOfTypedText(field, DialogItemText(m_hWnd, IDC_SETTINGS_TJMAX), StoredValue(field),
                                       TjMaxInForce()));
}

void CSettingsPage::OnKillFocusStartupDelay()
{
    const SettingsField field = SettingsField::StartupDelay;
    StoreField(field, ValueOfTypedText(field, DialogItemText(m_hWnd, IDC_SETTINGS_DELAY), StoredValue(field),
                                       TjMaxInForce()));
}

void CSettingsPage::OnSelChangeUnits()
{
    const auto selected = static_cast<int>(m_units.SendMessage(CB_GETCURSEL));
    // CB_GETCURSEL returns -1 when nothing is selected; the stored unit is then kept.
    if (m_pConfig && selected >= 0)
        m_pConfig->m_temperatureUnit = selected;
}

// The setting goes to the engine alone; this page does not copy it to the configuration store.
void CSettingsPage::OnStopAtTemperature()
{
    if (m_pEngine)
        m_pEngine->SetStopAtTempLimit(::IsDlgButtonChecked(m_hWnd, IDC_SETTINGS_STOP_AT_TEMP) == BST_CHECKED);
}

void CSettingsPage::OnStartMinimized()
{
    if (m_pConfig)
        m_pConfig->m_startMinimized = ::IsDlgButtonChecked(m_hWnd, IDC_SETTINGS_START_MINIMIZED) == BST_CHECKED ? 1 : 0;
}

// Switching the custom value on or off can change the TJmax in force without touching the number
// in its field, so the stress limit is checked again once the engine has been told.
void CSettingsPage::OnCustomTjMax()
{
    const uint8_t on = ::IsDlgButtonChecked(m_hWnd, IDC_SETTINGS_CUSTOM_TJMAX) == BST_CHECKED ? 1 : 0;
    if (m_pConfig)
        m_pConfig->m_customTjMaxOn = on;
    if (m_pEngine)
        m_pEngine->SetCustomTjMaxOn(on != 0);
    FollowTjMax();
}

// The store and the delay controls take the new state first, and both are put back if the
// autostart entry could not be made.
void CSettingsPage::OnAutorun()
{
    if (!m_pConfig)
        return;
    const bool ticked = ::IsDlgButtonChecked(m_hWnd, IDC_SETTINGS_AUTORUN) == BST_CHECKED;
    m_pConfig->m_autorun = ticked ? 1 : 0;
    EnableDelay(ticked);
    if (!ticked) {
        TurnAutorunOff(m_vistaOrLater);
        return;
    }
    // Passed by address to TurnAutorunOn; it is read only for the UnprotectedLocation result,
    // where it selects the warning's text.
    LocationVerdict location = LocationVerdict::Protected;
    const AutorunChange change = TurnAutorunOn(m_vistaOrLater, m_pConfig->m_startupDelaySec, &location);
    if (change == AutorunChange::Done)
        return;
    // Nothing was made: the box must not claim that the program starts at log-on.
    m_pConfig->m_autorun = 0;
    ::CheckDlgButton(m_hWnd, IDC_SETTINGS_AUTORUN, BST_UNCHECKED);
    // CheckDlgButton sends no BN_CLICKED, so OnAutorun does not run again for the cleared box and
    // the delay has to be disabled here.
    EnableDelay(false);
    if (change == AutorunChange::UnprotectedLocation)
        ShowTaskMessageBox(UnprotectedLocationText(location).c_str(), kUnprotectedLocationCaption,
                           MB_OK | MB_ICONWARNING);
}

// A notification carries the control's id in the low word and its code in the high word. Returning
// TRUE marks it as handled; whatever matches no case goes on to the base class.
BOOL CSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_KILLFOCUS) {
        switch (id) {
        case IDC_SETTINGS_STRESS_LIMIT:
            OnKillFocusStopTemperature();
            return TRUE;
        case IDC_SETTINGS_TJMAX:
            OnKillFocusTjMax();
            return TRUE;
        case IDC_SETTINGS_DELAY:
            OnKillFocusStartupDelay();
            return TRUE;
        default:
            break;
        }
    } else if (code == CBN_SELCHANGE && id == IDC_SETTINGS_UNITS) {
        OnSelChangeUnits();
        return TRUE;
    } else if (code == BN_CLICKED) {
        switch (id) {
        case IDC_SETTINGS_STOP_AT_TEMP:
            OnStopAtTemperature();
            return TRUE;
        case IDC_SETTINGS_START_MINIMIZED:
            OnStartMinimized();
            return TRUE;
        case IDC_SETTINGS_AUTORUN:
            OnAutorun();
            return TRUE;
        case IDC_SETTINGS_CUSTOM_TJMAX:
            OnCustomTjMax();
            return TRUE;
        default:
            break;
        }
    }
    return COurMFCPropertyPage::OnCommand(wParam, lParam);
}

// UDN_DELTAPOS arrives before the spin control moves. The new value is worked out from the edit's
// text, the stored value and iDelta; the arrow's own position is not used, and a nonzero result
// stops it from changing.
BOOL CSettingsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == UDN_DELTAPOS) {
        for (const FieldControls& controls : kFields) {
            if (header->idFrom != static_cast<UINT_PTR>(controls.spin))
                continue;
            // NMUPDOWN begins with an NMHDR, so the same pointer can be read as the larger
            // structure once the code and the sender are known.
            const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
            StoreField(controls.field, ValueAfterSpinStep(controls.field, DialogItemText(m_hWnd, controls.edit),
                                                          StoredValue(controls.field), step->iDelta, TjMaxInForce()));
            *result = 1;  // the arrow's own position stays: the edit holds the value
            return TRUE;
        }
    }
    return COurMFCPropertyPage::OnNotify(wParam, lParam, result);
}

HBRUSH CSettingsPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // Its buttons and labels stand on the white page too.
    if (HBRUSH white = WhiteBrushForButtonOrLabel(dc, wnd, ctlColor))
        return white;
    return COurMFCPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CSettingsPage::OnEraseBkgnd(CDC* dc)
{
    // The base class paints first and the white fill covers it; TRUE tells Windows that the
    // background needs no further erasing.
    COurMFCPropertyPage::OnEraseBkgnd(dc);
    FillClientWhite(*this, dc);
    return TRUE;
}
