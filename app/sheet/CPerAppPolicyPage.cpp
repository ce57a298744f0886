/*
 * Edits the policy manager's application list through a list control, two profile boxes and four
 * buttons. Row i of the control stands for entry i of m_applications, so handlers use the selected
 * row as a manager index, change the manager first and then bring the rows up to date. Entries are
 * read under the manager's lock and copied out before a control is touched. Selection changes come
 * back through OnNotify to UpdateControls, which loads the boxes and enables what the row permits.
 */
#include "app/sheet/CPerAppPolicyPage.h"

#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppPrompts.h"
#include "app/PageIcon.h"
#include "app/sheet/PerAppRules.h"
#include "controls/SharedFonts.h"
#include "controls/dialogs/ShowTaskMessageBox.h"
#include "controls/WhiteBackground.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"

namespace {

// Characters, not bytes. If a chosen path did not fit, GetOpenFileNameW would return FALSE and
// nothing would be added.
constexpr DWORD kFileBufferChars = 4096;
// The path column is as wide as a typical folder; the profile columns as their titles.
constexpr wchar_t kPathColumnSample[] = L"C:\\Program Files\\Long Folder\\";
constexpr int kColumnPadding = 16;
// Double-NUL-terminated pairs of the open-file dialog's filter.
constexpr wchar_t kExecutableFilter[] = L"Applications (*.exe)\0*.exe\0";

// An index outside the profile range gives an empty string, so a bad value in an entry leaves its
// cell blank instead of reading past kProfileNameIds.
CString ProfileName(int profile)
{
    return IsProfileIndex(profile) ? LoadAppString(kProfileNameIds[static_cast<size_t>(profile)]) : CString();
}

void ShowError(UINT textId)
{
    ShowTaskMessageBox(LoadAppString(static_cast<int>(textId)), L"Error", MB_ICONERROR);
}

}  // namespace

CPerAppPolicyPage::CPerAppPolicyPage(const AppServices& services)
    : COurMFCPropertyPage(IDD_PER_APP_POLICIES), m_services(services)
{}

CPerAppPolicyPage::~CPerAppPolicyPage() = default;

void CPerAppPolicyPage::DoDataExchange(CDataExchange* exchange)
{
    COurMFCPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PROFILES_TITLE, m_title);
    DDX_Control(exchange, IDC_BATTERY_ICON, m_batteryIcon);
    DDX_Control(exchange, IDC_AC_ICON, m_acIcon);
    DDX_Control(exchange, IDC_PROFILE_LABEL, m_profileLabel);
    DDX_Control(exchange, IDC_ON_BATTERY_LABEL, m_batteryLabel);
    DDX_Control(exchange, IDC_ON_AC_LABEL, m_acLabel);
    DDX_Control(exchange, IDC_PER_APP_EDIT_LABEL, m_editLabel);
    DDX_Control(exchange, IDC_APPLICATION_LIST, m_list);
    DDX_Control(exchange, IDC_APP_BATTERY_PROFILE, m_batteryProfile);
    DDX_Control(exchange, IDC_APP_AC_PROFILE, m_acProfile);
    DDX_Control(exchange, IDC_ADD_APPLICATION, m_addButton);
    DDX_Control(exchange, IDC_DELETE_APPLICATION, m_deleteButton);
    DDX_Control(exchange, IDC_APPLICATION_UP, m_upButton);
    DDX_Control(exchange, IDC_APPLICATION_DOWN, m_downButton);
}

BOOL CPerAppPolicyPage::OnInitDialog()
{
    // The base call runs the data exchange that attaches the members to their controls, so it has
    // to come before the first use of them below.
    COurMFCPropertyPage::OnInitDialog();
    m_pPolicyManager = m_services.policies;

    m_title.SetFont(&g_largeFont);
    m_title.SetTextColor(kTitleColour);
    m_title.SetTransparent();
    m_editLabel.SetFont(&g_boldFont);
    ShowPageIcon(m_batteryIcon, IDI_BATTERY);
    ShowPageIcon(m_acIcon, IDI_AC_POWER);
    for (CStaticST* label : {&m_batteryIcon, &m_acIcon, &m_batteryLabel, &m_acLabel, &m_profileLabel, &m_editLabel})
        label->SetBkColor(kWhiteBackground);

    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    InsertColumns();
    FillList();
    // Names go in by the order of kProfileNameIds, so a position in the box is a profile index and
    // ChangeProfile can use GetCurSel as it is. A sorted combo box would break this match.
    for (CComboBox* combo : {&m_batteryProfile, &m_acProfile}) {
        for (int id : kProfileNameIds)
            combo->AddString(LoadAppString(id));
        combo->SetCurSel(kBalancedProfile);
    }
    UpdateControls(-1);
    return TRUE;
}

void CPerAppPolicyPage::InsertColumns()
{
    // The policy columns show every profile's name whole ("Extreme Power Saver" is wider than either
    // title); the path takes what is left of the list's width, but never less than its sample.
    const wchar_t* battery = L"Battery Policy";
    const wchar_t* ac = L"AC Power Policy";
    int widestName = 0;
    for (int id : kProfileNameIds)
        widestName = std::max(widestName, m_list.GetStringWidth(LoadAppString(id)));
    const int batteryWidth = std::max(m_list.GetStringWidth(battery), widestName) + kColumnPadding;
    const int acWidth = std::max(m_list.GetStringWidth(ac), widestName) + kColumnPadding;
    CRect client;
    m_list.GetClientRect(&client);
    // The scroll bar's width is set aside even while the list is short, so that a later vertical
    // bar does not force a horizontal one. With a client width of 600, a bar of 17 and profile
    // columns of 130 each, rest is 323; at a width of 300 it is 23 and the sample's width wins.
    const int rest = client.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - batteryWidth - acWidth;
    const int pathWidth = std::max(m_list.GetStringWidth(kPathColumnSample) + kColumnPadding, rest);
    m_list.InsertColumn(0, L"Application Path", LVCFMT_LEFT, pathWidth);
    m_list.InsertColumn(1, battery, LVCFMT_LEFT, batteryWidth);
    m_list.InsertColumn(2, ac, LVCFMT_LEFT, acWidth);
}

// Rebuilds the rows from the manager's list. The selection goes with the old rows, so a caller
// that wants one must select it again afterwards.
void CPerAppPolicyPage::FillList()
{
    m_list.DeleteAllItems();
    if (!m_pPolicyManager)
        return;
    struct Row {
        std::wstring path;
        int battery;
        int ac;
    };
    // Copied under the lock: the monitor thread reads the list meanwhile, and no window message is sent
    // while holding it.
    std::vector<Row> rows;
    ::EnterCriticalSection(m_pPolicyManager->Lock());
    for (const AppPolicyEntry* entry : m_pPolicyManager->m_applications)
        rows.push_back({entry->path, entry->batteryProfile, entry->acProfile});
    ::LeaveCriticalSection(m_pPolicyManager->Lock());
    for (size_t i = 0; i < rows.size(); ++i)
        InsertRow(rows[i].path.c_str(), rows[i].battery, rows[i].ac, static_cast<int>(i));
}

void CPerAppPolicyPage::InsertRow(const wchar_t* path, int batteryProfile, int acProfile, int row)
{
    // InsertItem returns the row it really used, or -1 on failure; the policy texts go to that row
    // rather than to the requested one.
    const int at = m_list.InsertItem(row, path);
    if (at < 0)
        return;
    m_list.SetItemText(at, 1, ProfileName(batteryProfile));
    m_list.SetItemText(at, 2, ProfileName(acProfile));
}

void CPerAppPolicyPage::SelectRow(int row)
{
    // The list sends LVN_ITEMCHANGED before this call returns, so OnNotify has by then run
    // UpdateControls for the new selection. The focus moves too, so the arrow keys go on from this
    // row.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int CPerAppPolicyPage::SelectedRow() const
{
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void CPerAppPolicyPage::UpdateControls(int row)
{
    const PerAppControls controls = ControlsForRow(row, m_list.GetItemCount());
    if (controls.editing && m_pPolicyManager) {
        // Both keep the balanced profile if the row lies past the end of the manager's list. The
        // cast below also turns a negative row into a huge number, which fails the same bounds
        // test.
        int battery = kBalancedProfile;
        int ac = kBalancedProfile;
        ::EnterCriticalSection(m_pPolicyManager->Lock());
        if (static_cast<size_t>(row) < m_pPolicyManager->m_applications.size()) {
            battery = m_pPolicyManager->m_applications[static_cast<size_t>(row)]->batteryProfile;
            ac = m_pPolicyManager->m_applications[static_cast<size_t>(row)]->acProfile;
        }
        ::LeaveCriticalSection(m_pPolicyManager->Lock());
        // Done after the lock is released, because SetCurSel sends a window message. It raises no
        // CBN_SELCHANGE, so loading the boxes does not lead back into ChangeProfile.
        m_batteryProfile.SetCurSel(battery);
        m_acProfile.SetCurSel(ac);
    }
    m_batteryProfile.EnableWindow(controls.editing);
    m_acProfile.EnableWindow(controls.editing);
    m_deleteButton.EnableWindow(controls.editing);
    m_upButton.EnableWindow(controls.up);
    m_downButton.EnableWindow(controls.down);
}

BOOL CPerAppPolicyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_ADD_APPLICATION:
            AddApplication();
            return TRUE;
        case IDC_DELETE_APPLICATION:
            DeleteApplication();
            return TRUE;
        case IDC_APPLICATION_UP:
            MoveApplication(-1);
            return TRUE;
        case IDC_APPLICATION_DOWN:
            MoveApplication(1);
            return TRUE;
        default:
            break;
        }
    }
    if (code == CBN_SELCHANGE && (id == IDC_APP_BATTERY_PROFILE || id == IDC_APP_AC_PROFILE)) {
        ChangeProfile(id == IDC_APP_BATTERY_PROFILE);
        return TRUE;
    }
    return COurMFCPropertyPage::OnCommand(wParam, lParam);
}

BOOL CPerAppPolicyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_APPLICATION_LIST) {
        switch (header->code) {
        case NM_CLICK:
            *result = 0;
            return TRUE;
        // One move of the selection can send several of these, as the old row loses its state and
        // the new one gains it. UpdateControls is therefore given the current selection, not the
        // row named in the notification.
        case LVN_ITEMCHANGED:
            // A click, an arrow key or the page's own selection: the controls show the selected row.
            if ((reinterpret_cast<const NMLISTVIEW*>(lParam)->uChanged & LVIF_STATE) != 0)
                UpdateControls(SelectedRow());
            *result = 0;
            return TRUE;
        case LVN_ITEMACTIVATE:
            *result = 0;
            return TRUE;
        default:
            break;
        }
    }
    // Tested by code alone, because this comes from the list's header control and not from the
    // list itself.
    if (header && (header->code == HDN_ITEMCLICKW || header->code == HDN_ITEMCLICKA)) {
        *result = 0;
        return TRUE;
    }
    return COurMFCPropertyPage::OnNotify(wParam, lParam, result);
}

void CPerAppPolicyPage::AddApplication()
{
    if (!m_pPolicyManager)
        return;
    std::vector<wchar_t> file(kFileBufferChars, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = kExecutableFilter;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = kFileBufferChars;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_ENABLESIZING;
    if (::GetOpenFileNameW(&dialog))
        AddChosenFile(file.data());
}

void CPerAppPolicyPage::AddChosenFile(const std::wstring& path)
{
    if (!m_pPolicyManager)
        return;
    if (!NamesExecutable(std::u16string(path.begin(), path.end()))) {
        ShowError(IDS_NOT_EXECUTABLE);
        return;
    }
    if (m_pPolicyManager->HasApplication(path)) {
        ShowError(IDS_ALREADY_LISTED);
        return;
    }
    // The manager and the new row start with the same balanced pair. Inserting one row keeps the
    // current selection, which a FillList would drop.
    m_pPolicyManager->AddApplication(path, kBalancedProfile, kBalancedProfile);
    InsertRow(path.c_str(), kBalancedProfile, kBalancedProfile, m_list.GetItemCount());
    // The selected row may have gained a row below it.
    UpdateControls(SelectedRow());
    if (m_services.shell)
        m_services.shell->UpdateStatusDisplay();
}

void CPerAppPolicyPage::DeleteApplication()
{
    const int row = SelectedRow();
    if (!m_pPolicyManager || row < 0)
        return;
    m_pPolicyManager->RemoveApplication(row);
    FillList();
    if (m_list.GetItemCount() == 0) {
        UpdateControls(-1);
    } else {
        // The row above takes the selection; deleting the first leaves none.
        if (row > 0)
            SelectRow(row - 1);
        // For row 3 this is 2, already shown through SelectRow. For row 0 it is -1, no selection,
        // and has to be passed here because no SelectRow call has sent a notification.
        UpdateControls(row - 1);
    }
    if (m_services.shell)
        m_services.shell->UpdateStatusDisplay();
}

void CPerAppPolicyPage::MoveApplication(int step)
{
    const int row = SelectedRow();
    const int target = row + step;
    // The row is tested as well as the target: with nothing selected, a step of 1 makes target -1
    // + 1 = 0, which would pass as a valid row.
    if (!m_pPolicyManager || row < 0 || target < 0 || target >= m_list.GetItemCount())
        return;
    // The selection follows the entry, so repeated clicks carry the same application along: row 2
    // with step -1 swaps entries 2 and 1, then selects row 1.
    m_pPolicyManager->SwapApplications(row, target);
    FillList();
    SelectRow(target);
    UpdateControls(target);
}

void CPerAppPolicyPage::ChangeProfile(bool battery)
{
    const int row = SelectedRow();
    if (!m_pPolicyManager || row < 0)
        return;
    const int chosen = (battery ? m_batteryProfile : m_acProfile).GetCurSel();
    if (!IsProfileIndex(chosen))
        return;
    std::wstring path;
    // SetApplicationPolicy takes both profiles, so the one the user did not touch is read from the
    // entry and passed back. For an entry with battery 1 and AC 2, choosing 0 in the battery box
    // sends 0 and 2.
    int batteryProfile = kBalancedProfile;
    int acProfile = kBalancedProfile;
    ::EnterCriticalSection(m_pPolicyManager->Lock());
    const bool present = static_cast<size_t>(row) < m_pPolicyManager->m_applications.size();
    if (present) {
        const AppPolicyEntry* entry = m_pPolicyManager->m_applications[static_cast<size_t>(row)];
        path = entry->path;
        batteryProfile = entry->batteryProfile;
        acProfile = entry->acProfile;
    }
    ::LeaveCriticalSection(m_pPolicyManager->Lock());
    if (!present)
        return;
    (battery ? batteryProfile : acProfile) = chosen;
    m_pPolicyManager->SetApplicationPolicy(path, row, batteryProfile, acProfile);
    FillList();
    // Restores the selection that FillList dropped; the notification it causes reloads the boxes
    // from the manager, so UpdateControls is not called here.
    SelectRow(row);
}

HBRUSH CPerAppPolicyPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    if (wnd && wnd->m_hWnd && ::GetDlgCtrlID(wnd->m_hWnd) == 0)
        return WhiteBrush();
    return COurMFCPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CPerAppPolicyPage::OnEraseBkgnd(CDC* dc)
{
    // The white fill comes after the base call so that it covers whatever that painted. TRUE tells
    // Windows that the background is done.
    COurMFCPropertyPage::OnEraseBkgnd(dc);
    FillClientWhite(*this, dc);
    return TRUE;
}
