/*
 * Builds one row of controls per P-state record and carries the user's changes to the engine.
 * OnCommand decodes a control's id into column and row and calls the matching handler, which
 * changes the record through the engine and then shows what the record holds. Voltage entries are
 * indices into the current VID list, so m_unlocked, the filled drop-downs and the selector passed
 * to SetStateVid have to agree. m_filling tells the handlers to ignore changes made by the list
 * itself. Setup has to fetch the engine and the unlock state before it creates rows.
 */
#include "app/profiles/CProfileListDlg.h"

#include "app/AppPrompts.h"
#include "app/voltage/ManualVoltageTest.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "engine/config/ConfigMessages.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/core/ICpuEngine.h"
#include "engine/cpu/CpuCodes.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"

namespace {

constexpr COLORREF kFieldTextColour = 0x000000;

// The remembered answer of the question asked when a voltage is chosen.
constexpr wchar_t kVoltageTestQuestionKey[] = L"ReriZar_VoltageTestQuestion";
constexpr ConfigQuestion kVoltageTestQuestion = {IDS_UNLOCK_CAPTION,     IDS_IMPORTANT_WARNING,
                                                 IDS_VID_TEST_CONTENT,   IDS_VID_TEST_QUESTION,
                                                 IDS_VID_TEST_FIRST,     IDS_VID_APPLY_UNTESTED};

CRect RectOf(const RowRect& r) { return CRect(r.left, r.top, r.right, r.bottom); }

CString FrequencyText(int frequencyKhz)
{
    CString text;
    text.Format(L" %d MHz", static_cast<int>(SnapFrequencyMHz(static_cast<uint32_t>(frequencyKhz))));
    return text;
}

// Marks, for its lifetime, that the list itself changes its controls (nested scopes keep the outer mark).
class FillingScope {
public:
    explicit FillingScope(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    // Restores the former value instead of clearing it. OnInitDialog holds a scope while CreateRow
    // calls FillVidCombo, whose own scope then ends with true put back, so the remaining rows are
    // still covered.
    ~FillingScope() { m_flag = m_before; }
    FillingScope(const FillingScope&) = delete;
    FillingScope& operator=(const FillingScope&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

}  // namespace

// The scroller is made here, before any window exists, because OnSize uses it without a null check
// and can run before OnInitDialog gets to its end.
CProfileListDlg::CProfileListDlg(const AppServices& services, CWnd* parent)
    : CDialog(IDD_PROFILE_LIST, parent), m_scroller(new CScrollHelper), m_services(services)
{
}

CProfileListDlg::~CProfileListDlg()
{
    // The shell's pointer is cleared only while it still names this list, so the registration of
    // another list is left alone.
    if (m_services.shell && m_services.shell->ProfileList() == this)
        m_services.shell->SetProfileList(nullptr);
    m_scroller->m_owner = nullptr;
    delete m_scroller;
}

BOOL CProfileListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Both styles reduce flicker: the first double-buffers the window together with its children,
    // the second keeps the white background from being painted over the controls.
    ModifyStyleEx(0, WS_EX_COMPOSITED);
    ModifyStyle(0, WS_CLIPCHILDREN);

    if (m_services.shell)
        m_services.shell->SetProfileList(this);
    m_pEngine = m_services.engine;
    m_pPolicyManager = m_services.policies;
    // Read before the rows are made, since FillVidCombo picks its VID list by this flag.
    m_unlocked = m_pPolicyManager && m_pPolicyManager->m_voltagesUnlocked == 1;

    // Without an engine the list has no rows, and OnCommand decodes nothing.
    const int rowCount = m_pEngine ? static_cast<int>(m_pEngine->PStateCount()) : 0;
    {
        FillingScope filling(m_filling);
        // The vector gets its full size before any row is created, so the Row references taken in
        // CreateRow are not moved by later growth.
        m_rows.resize(static_cast<size_t>(rowCount));
        for (int i = 0; i < rowCount; ++i)
            CreateRow(i);
    }

    // Set once the rows stand; until then OnMouseWheel passes the wheel on to CDialog.
    m_scroller->m_owner = this;
    CRect client;
    GetClientRect(&client);
    m_scroller->SetDisplaySize(client.Width(), ListDisplayHeight(rowCount));
    return TRUE;
}

// Positions come from RowControlRect and ids from RowControlId, the numbering that
// DecodeRowControl reads back in OnCommand. Needs a valid engine and a slot for the index in
// m_rows.
void CProfileListDlg::CreateRow(int index)
{
    const PStateRecord& record = m_pEngine->PState(static_cast<size_t>(index));
    Row& row = m_rows[static_cast<size_t>(index)];

    CString number;
    number.Format(L" %d", index);
    row.enable = std::make_unique<CButton>();
    row.enable->Create(number, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, RectOf(RowControlRect(RowColumn::Enable, index)),
                       this, static_cast<UINT>(RowControlId(RowColumn::Enable, index)));
    row.enable->SetFont(&g_messageFont);
    row.enable->SetCheck(record.available == 1 ? BST_CHECKED : BST_UNCHECKED);

    // On a plain white list a white background looks as the parent would; unlike a transparent label it
    // never copies what happens to lie over the list on the screen when it first paints.
    row.acpi = std::make_unique<CStaticST>();
    row.acpi->Create(record.inAcpiTable == 1 ? L"Yes" : L"No", WS_VISIBLE | SS_CENTER,
                     RectOf(RowControlRect(RowColumn::Acpi, index)), this);
    row.acpi->SetFont(&g_messageFont);
    row.acpi->SetBkColor(kWhiteBackground);

    CreateReadOnlyField(row.stateType, RowColumn::StateType, index, record.superLfm == 1 ? L"Super LFM" : L"Normal");

    CRect field = RectOf(RowControlRect(RowColumn::Multiplier, index));
    // A drop-down's creation height includes its opened list, so the field rectangle is extended
    // downwards to make room for the entries.
    field.bottom += kDropDownListHeight;
    row.multiplier = std::make_unique<CComboBox>();
    row.multiplier->Create(WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, field, this,
                           static_cast<UINT>(RowControlId(RowColumn::Multiplier, index)));
    row.multiplier->SetFont(&g_messageFont);
    const MultiplierChoices choices = MultiplierChoicesFor(record, m_pEngine->FidTable());
    for (float multiplier : choices.multipliers) {
        CString text;
        // One decimal is shown: 8.5 gives "8.5" and 10 gives "10.0".
        text.Format(L"%2.1f", static_cast<double>(multiplier));
        row.multiplier->AddString(text);
    }
    // For a Super LFM record OnMultiplierChosen uses the position in this drop-down as an index
    // into FidTable, so the choices have to keep that table's order.
    row.multiplier->SetCurSel(choices.selected);

    field = RectOf(RowControlRect(RowColumn::Voltage, index));
    field.bottom += kDropDownListHeight;
    row.voltage = std::make_unique<CComboBox>();
    row.voltage->Create(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, field, this,
                        static_cast<UINT>(RowControlId(RowColumn::Voltage, index)));
    row.voltage->SetFont(&g_messageFont);
    row.vidPlaceholder = FillVidCombo(row.voltage.get(), record.vid);

    CreateReadOnlyField(row.frequency, RowColumn::Frequency, index, FrequencyText(record.frequencyKhz));

    row.test = std::make_unique<CButton>();
    row.test->Create(L"Test", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER,
                     RectOf(RowControlRect(RowColumn::Test, index)), this,
                     static_cast<UINT>(RowControlId(RowColumn::Test, index)));
    row.test->SetFont(&g_messageFont);
}

void CProfileListDlg::CreateReadOnlyField(std::unique_ptr<CReadOnlyEdit>& field, RowColumn column, int index,
                                          const wchar_t* text)
{
    field = std::make_unique<CReadOnlyEdit>();
    // CreateEx uses the style as given, so WS_CHILD is spelled out here; the Create calls of the
    // other controls add it themselves.
    field->CreateEx(WS_EX_CLIENTEDGE, L"EDIT", text, WS_CHILD | WS_VISIBLE | ES_READONLY | ES_CENTER,
                    RectOf(RowControlRect(column, index)), this, static_cast<UINT>(RowControlId(column, index)));
    field->SetFont(&g_messageFont);
    field->m_textColour = kFieldTextColour;
    field->m_backgroundColour = kWhiteBackground;
    field->m_backgroundBrush.CreateSolidBrush(kWhiteBackground);
}

// Every index taken from or given to a voltage drop-down refers to this list, and it changes
// meaning when m_unlocked changes.
const std::vector<VidChoice*>& CProfileListDlg::CurrentVidList() const
{
    return m_unlocked ? m_pEngine->UnlockedVidTable() : m_pEngine->VidTable();
}

int CProfileListDlg::FindVidIndex(int vid) const
{
    // The leading :: picks the free function; without it the name would resolve to this member.
    return m_pEngine ? ::FindVidIndex(CurrentVidList(), vid) : -1;
}

// Entries are added in list order and the drop-down does not sort, so entry n is element n of
// CurrentVidList. A VID of 1.1 volts reads "1.100V". Without a combo or an engine nothing changes
// and the result is false.
bool CProfileListDlg::FillVidCombo(CComboBox* combo, int vid)
{
    if (!combo || !m_pEngine)
        return false;
    FillingScope filling(m_filling);
    combo->ResetContent();
    for (const VidChoice* choice : CurrentVidList()) {
        CString text;
        text.Format(L"%1.3fV", static_cast<double>(choice->volts));
        combo->AddString(text);
    }
    const VidSelection shown = SelectVid(CurrentVidList(), vid);
    combo->SetCurSel(shown.index);
    return shown.placeholder;
}

// Refills the drop-down from the record, which drops a pick that was not written and renews the
// placeholder mark.
void CProfileListDlg::ShowRecordVid(int index)
{
    Row& row = m_rows[static_cast<size_t>(index)];
    row.vidPlaceholder = FillVidCombo(row.voltage.get(), m_pEngine->PState(static_cast<size_t>(index)).vid);
}

void CProfileListDlg::ShowFrequency(int index)
{
    m_rows[static_cast<size_t>(index)].frequency->SetWindowText(
        FrequencyText(m_pEngine->PState(static_cast<size_t>(index)).frequencyKhz));
}

void CProfileListDlg::RefreshVoltages()
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        ShowRecordVid(static_cast<int>(i));
}

void CProfileListDlg::UnlockVoltages()
{
    if (m_unlocked || !m_pEngine)
        return;
    // The flag changes before the refresh because the refill reads it. The records keep their
    // VIDs; just the lists on offer change.
    m_unlocked = true;
    // Kept in the policy manager too, where OnInitDialog reads it, so a list created later starts
    // in the same mode.
    if (m_pPolicyManager)
        m_pPolicyManager->m_voltagesUnlocked = 1;
    RefreshVoltages();
}

void CProfileListDlg::LockVoltages()
{
    if (!m_unlocked || !m_pEngine)
        return;
    // Switched first, so that ShowRecordVid below refills from the factory table.
    m_unlocked = false;
    if (m_pPolicyManager)
        m_pPolicyManager->m_voltagesUnlocked = 0;
    // The limits of core 0 serve for all rows.
    const int minVid = m_pEngine->CoreMinVid(0);
    const int maxVid = m_pEngine->CoreMaxVid(0);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // The result is an index into VidTable, hence the selector for the locked list in the
        // write. A negative result leaves the record as it is.
        const int entry = LockClampIndex(m_pEngine->PState(i).vid, minVid, maxVid, m_pEngine->VidTable());
        if (entry >= 0)
            m_pEngine->SetStateVid(entry, static_cast<int>(i), VidListSelector(false));
        ShowRecordVid(static_cast<int>(i));
    }
    if (m_services.shell)
        m_services.shell->UpdateStatusDisplay();
}

BOOL CProfileListDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    RowColumn column{};
    int index = -1;
    if (m_pEngine && DecodeRowControl(id, static_cast<int>(m_rows.size()), &column, &index)) {
        if (column == RowColumn::Enable && code == BN_CLICKED)
            OnEnableClicked(index);
        else if (column == RowColumn::Multiplier && code == CBN_SELCHANGE)
            OnMultiplierChosen(index);
        else if (column == RowColumn::Voltage && code == CBN_SELCHANGE)
            OnVoltageChosen(index);
        else if (column == RowColumn::Test && code == BN_CLICKED)
            OnTestClicked(index);
    }
    // The base class gets the command as well, whether or not a row handled it.
    return CDialog::OnCommand(wParam, lParam);
}

void CProfileListDlg::EnableRowControls(Row& row, BOOL enable)
{
    // The enable box is left out on purpose: were it disabled along with the rest, the user could
    // not switch the state on again.
    for (CWnd* control : std::initializer_list<CWnd*>{row.test.get(), row.voltage.get(), row.multiplier.get(),
                                                       row.frequency.get(), row.stateType.get()})
        control->EnableWindow(enable);
}

void CProfileListDlg::OnEnableClicked(int index)
{
    Row& row = m_rows[static_cast<size_t>(index)];
    // An automatic check box has already flipped when BN_CLICKED arrives, so its tick is the
    // wanted state and the record still holds the old one.
    const bool ticked = row.enable->GetCheck() == BST_CHECKED;
    const bool available = m_pEngine->PState(static_cast<size_t>(index)).available == 1;
    switch (EnableBoxChange(m_filling, ticked, available)) {
    case EnableChange::None:
        return;
    case EnableChange::Enable:
        EnableRowControls(row, TRUE);
        m_pEngine->EnableState(index);
        break;
    case EnableChange::Disable:
        EnableRowControls(row, FALSE);
        m_pEngine->DisableState(index);
        break;
    }
    // Pages and status are refreshed after the engine call, and not at all when nothing changed.
    if (m_services.shell) {
        m_services.shell->RefreshProfilePages();
        m_services.shell->UpdateStatusDisplay();
    }
}

void CProfileListDlg::OnMultiplierChosen(int index)
{
    const PStateRecord& record = m_pEngine->PState(static_cast<size_t>(index));
    // Any other record offers its one multiplier: there is nothing to choose.
    if (m_filling || record.superLfm != 1)
        return;
    const int chosen = m_rows[static_cast<size_t>(index)].multiplier->GetCurSel();
    // GetCurSel gives -1 when nothing is selected; the upper bound protects the table access
    // below.
    if (chosen < 0 || static_cast<size_t>(chosen) >= m_pEngine->FidTable().size())
        return;
    m_pEngine->SetStateMultiplier(index, m_pEngine->FidTable()[static_cast<size_t>(chosen)]->multiplier);
    // The frequency is read again from the record, now that the new multiplier has been set.
    ShowFrequency(index);
}

// The pick is not written at once: the answer decides whether it is tested first, written directly
// or dropped. In every case the drop-down ends up showing the record's VID, through ApplyVid or
// ShowRecordVid.
void CProfileListDlg::OnVoltageChosen(int index)
{
    if (m_filling)
        return;
    Row& row = m_rows[static_cast<size_t>(index)];
    const int entry = row.voltage->GetCurSel();
    if (entry < 0 || static_cast<size_t>(entry) >= CurrentVidList().size())
        return;
    // The user chose this entry: it stands for itself now.
    row.vidPlaceholder = false;
    switch (VidQuestionAction(AskRemembered(kVoltageTestQuestion, kVoltageTestQuestionKey))) {
    case VidChoiceAction::TestFirst:
        // Any result other than 1 counts as not passed and brings back the record's VID.
        if (TestPState(entry, index) == 1)
            ApplyVid(entry, index);
        else
            ShowRecordVid(index);
        break;
    case VidChoiceAction::ApplyUntested:
        ApplyVid(entry, index);
        break;
    case VidChoiceAction::Revert:
        ShowRecordVid(index);
        break;
    }
}

void CProfileListDlg::OnTestClicked(int index)
{
    if (m_filling)
        return;
    Row& row = m_rows[static_cast<size_t>(index)];
    // The selection is captured before the test runs, so a pass writes the entry that the plan was
    // made from, together with its placeholder mark.
    const VidSelection shown{row.voltage->GetCurSel(), row.vidPlaceholder};
    const TestPlan plan = PlanRowTest(shown, CurrentVidList(), m_pEngine->PState(static_cast<size_t>(index)).vid);
    // The test runs in any case; writeOnPass matters only after a pass. Otherwise the row goes
    // back to its record's VID.
    if (RunVoltageTest(plan.vid, index) == 1 && plan.writeOnPass)
        ApplyVid(shown.index, index);
    else
        ShowRecordVid(index);
}

int CProfileListDlg::TestPState(int vidEntry, int index)
{
    const std::vector<VidChoice*>& list = CurrentVidList();
    if (!m_pEngine || vidEntry < 0 || static_cast<size_t>(vidEntry) >= list.size())
        return 0;
    // The entry is turned into its VID here, because RunVoltageTest works on VIDs and not on list
    // positions.
    return RunVoltageTest(list[static_cast<size_t>(vidEntry)]->vid, index);
}

int CProfileListDlg::RunVoltageTest(int vid, int index)
{
    return RunManualVoltageTest(m_services, this, vid, index);
}

void CProfileListDlg::ApplyVid(int entry, int index)
{
    // After the end of the log-on the table stays as the end left it.
    if (m_pEngine->SessionEnded()) {
        ShowRecordVid(index);
        return;
    }
    // The selector has to name the list the entry was picked from; with the other one the same
    // index could mean a different voltage.
    m_pEngine->SetStateVid(entry, index, VidListSelector(m_unlocked));
    // Shows what the record holds after the call instead of assuming that the pick was taken over.
    ShowRecordVid(index);
    if (m_services.shell)
        m_services.shell->UpdateStatusDisplay();
}

void CProfileListDlg::OnVScroll(UINT code, UINT, CWnd* scrollBar)
{
    m_scroller->OnVScroll(scrollBar, code);
}

BOOL CProfileListDlg::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    if (m_scroller->m_owner)
        return m_scroller->OnMouseWheel(delta);
    return CDialog::OnMouseWheel(flags, delta, point);
}

void CProfileListDlg::OnSize(UINT type, int cx, int cy)
{
    // The base class handles the new size before the scroller adapts to it.
    CDialog::OnSize(type, cx, cy);
    m_scroller->OnSize();
}

BOOL CProfileListDlg::OnEraseBkgnd(CDC* dc)
{
    FillClientWhite(*this, dc);
    return TRUE;
}

HBRUSH CProfileListDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // A null brush means the control is no button, and CDialog chooses its colours.
    if (HBRUSH white = WhiteBrushForButton(wnd))
        return white;
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}
