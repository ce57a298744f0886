/*
 * Shows the outcome of a voltage-test session and, on Finish, writes it to the engine.
 * OnInitDialog copies the session's entries, settles m_foundAny, and fills first the list and then
 * the chart from the same per-entry figures. OnSetActive relies on m_foundAny to choose between
 * offering Finish and leaving Cancel by itself. OnWizardFinish goes back to the session's entries,
 * not the list's text, and reads the VID tables again. A null engine or session gives empty tables
 * or no entries, so the page can still open.
 */
#include "app/voltage/CVoltageWizardFinishPage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/PageIcon.h"
#include "app/profiles/CProfileListDlg.h"
#include "app/voltage/VoltageWizard.h"
#include "app/voltage/VoltageWizardRules.h"
#include "controls/SharedFonts.h"
#include "engine/config/ConfigStore.h"
#include "engine/core/ICpuEngine.h"
#include "engine/session/VoltageTestSession.h"
#include "resources/resource.h"

namespace {

constexpr int kColumnPadding = 16;
// COLORREF holds blue in the high byte (0x00BBGGRR), so 0xFFE1E1 is red 225, green 225, blue 255:
// a pale blue that fades to white.
constexpr COLORREF kGradientTop = 0xFFE1E1;
constexpr COLORREF kGradientBottom = 0xFFFFFF;
constexpr int kChartLabelPoints = 6;

// The sample is measured to set the column's width; it need not equal the header, as the FID
// column shows with 88.8x.
struct Column {
    const wchar_t* header;
    const wchar_t* sample;
};
constexpr Column kColumns[] = {
    {L"FID", L"88.8x"},           {L"Frequency", L"Frequency"}, {L"Orig Voltage", L"Orig Voltage"},
    {L"Best Voltage", L"Best Voltage"}, {L"Orig Temp", L"Orig Temp"},  {L"Best Temp", L"Best Temp"},
};

}  // namespace

CVoltageWizardFinishPage::CVoltageWizardFinishPage(const AppServices& services)
    : CPropertyPage(IDD_VWIZ_FINISH), m_services(services)
{
}

CVoltageWizardFinishPage::~CVoltageWizardFinishPage() = default;

void CVoltageWizardFinishPage::DoDataExchange(CDataExchange* exchange)
{
    CPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_VFIN_RESULTS, m_results);
    DDX_Control(exchange, IDC_VFIN_ICON, m_icon);
    DDX_Control(exchange, IDC_VFIN_TOP_LINE, m_topLine);
    DDX_Control(exchange, IDC_VFIN_LIST_LABEL, m_listLabel);
    DDX_Control(exchange, IDC_VFIN_CHART_LABEL, m_chartLabel);
}

BOOL CVoltageWizardFinishPage::OnInitDialog()
{
    m_pEngine = m_services.engine;
    m_pSession = m_services.voltageTest;
    m_whitePage = WizardPagesWhite(m_services);
    const VoltsTable vids = m_pEngine != nullptr ? VoltsOf(m_pEngine->VidTable()) : VoltsTable();
    const VoltsTable unlocked = m_pEngine != nullptr ? VoltsOf(m_pEngine->UnlockedVidTable()) : VoltsTable();
    const std::vector<VoltageTestEntry> entries =
        m_pSession != nullptr ? m_pSession->m_entries : std::vector<VoltageTestEntry>();
    m_foundAny = AnyStableVoltage(entries, vids, unlocked);
    // The base call runs DoDataExchange, which attaches the control members; the label, list and
    // font calls below need their windows.
    CPropertyPage::OnInitDialog();

    const COLORREF background = WizardPageColour(m_whitePage);
    for (CStaticST* label : {&m_icon, &m_topLine, &m_listLabel, &m_chartLabel})
        label->SetBkColor(background);
    ShowPageIcon(m_icon, IDI_FINISHED);
    m_listLabel.SetFont(&g_boldFont);
    m_chartLabel.SetFont(&g_boldFont);

    // The figures of each entry's state: the live multiplier and frequency, the factory voltage.
    const std::vector<PStateRecord> live = m_pEngine != nullptr ? m_pEngine->PStates() : std::vector<PStateRecord>();
    const std::vector<PStateRecord> factory =
        m_pEngine != nullptr ? m_pEngine->DefaultPStates() : std::vector<PStateRecord>();
    std::vector<StateFigures> states;
    for (const VoltageTestEntry& e : entries) {
        StateFigures state;
        // The clamp makes a negative index count as state 0. An index past the end of either table
        // leaves the StateFigures defaults.
        const size_t s = static_cast<size_t>(std::max(0, e.stateIndex));
        if (s < live.size() && s < factory.size()) {
            state.multiplier = live[s].multiplier;
            state.khz = static_cast<uint32_t>(live[s].frequencyKhz);
            state.factoryVolts = factory[s].voltage;
        }
        // Pushed even when the index was out of range, so that states[i] keeps matching entries[i]
        // in the list loop and in FinishChartBars.
        states.push_back(state);
    }
    for (size_t i = 0; i < sizeof kColumns / sizeof kColumns[0]; ++i)
        m_results.InsertColumn(static_cast<int>(i), kColumns[i].header, LVCFMT_LEFT,
                               m_results.GetStringWidth(kColumns[i].sample) + kColumnPadding);
    const int unit = m_services.config != nullptr ? m_services.config->m_temperatureUnit : 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::vector<std::wstring> cells = FinishPageRow(entries[i], states[i], vids, unlocked, unit);
        const int row = m_results.InsertItem(static_cast<int>(i), cells[0].c_str());
        for (size_t c = 1; c < cells.size(); ++c)
            m_results.SetItemText(row, static_cast<int>(c), cells[c].c_str());
    }

    CreateChart();
    // CreateChart leaves m_chartWindow null when it fails, and the page then shows the list
    // without a chart.
    if (m_chartWindow && m_chartWindow->m_hWnd != nullptr) {
        CBarChart& chart = m_chartWindow->m_chart;
        for (const FinishChartBar& bar : FinishChartBars(entries, states))
            chart.AddBar(bar.label.c_str(), static_cast<COLORREF>(bar.colour), FALSE, bar.celsius);
        chart.Relayout();
        chart.Redraw();
    }

    CString top;
    // With 5 entries of which 2 have no stable voltage, the text is formatted with 2 and 5. The
    // m_foundAny test comes first, so a session without entries is reported as having found
    // nothing, not as a success.
    const int kept = EntriesWithoutStableVoltage(entries, vids, unlocked);
    if (!m_foundAny) {
        top.LoadString(IDS_OPTIMIZATION_FOUND_NOTHING);
    } else if (kept > 0) {
        CString format;
        format.LoadString(IDS_OPTIMIZATION_SOME_KEPT);
        top.Format(format, kept, static_cast<int>(entries.size()));
    } else {
        top.LoadString(IDS_OPTIMIZATION_SUCCEEDED);
    }
    m_topLine.SetWindowText(top);
    return TRUE;
}

void CVoltageWizardFinishPage::CreateChart()
{
    HWND placeholder = ::GetDlgItem(m_hWnd, IDC_VFIN_CHART_PLACE);
    if (placeholder == nullptr)
        return;
    CRect place;
    ::GetWindowRect(placeholder, &place);
    ScreenToClient(&place);
    const size_t entries = m_pSession != nullptr ? m_pSession->m_entries.size() : 0;
    // A placeholder 100 pixels high gives a chart of 98, and one of 2 pixels still gives 1. The
    // width follows the number of entries, not the placeholder, so the chart can be wider than the
    // window that shows it.
    const CRect chartRect(0, 0, FinishChartWidth(entries), std::max(1, place.Height() - 2));
    m_chartWindow.reset(new CScrollableGraphWnd(chartRect, this));
    if (!m_chartWindow->Create(CScrollableGraphWnd::kChildTemplateId, this)) {
        m_chartWindow.reset();
        return;
    }
    CBarChart& chart = m_chartWindow->m_chart;
    chart.m_barsPart.m_labelType = chart::kLabelTemperature;
    chart.m_barsPart.m_barWidth = kFinishChartBarWidth;
    chart.m_gradientOn = TRUE;
    chart.m_gradientTop = kGradientTop;
    chart.m_gradientBottom = kGradientBottom;
    chart.m_frameOn = FALSE;
    chart.m_tooltipsOn = FALSE;
    // Two bars of 24 pixels per entry leave 28 pixels for each bar's temperature, less than a label needs:
    // the chart gives neighbouring labels a row each, and a smaller label font keeps the two rows low.
    LOGFONTW font = chart.m_barsPart.m_labelLogFont;
    HDC screen = ::GetDC(nullptr);
    // A negative lfHeight asks for character height, not cell height: 6 points at 96 dpi give -8,
    // at 144 dpi -12. Without a screen DC, 96 is assumed.
    font.lfHeight = -::MulDiv(kChartLabelPoints, screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
    if (screen != nullptr)
        ::ReleaseDC(nullptr, screen);
    // The old font has to go first: CreateFontIndirect attaches a new handle to the same object,
    // which must not hold one already.
    chart.m_barsPart.m_labelFont.DeleteObject();
    chart.m_barsPart.m_labelFont.CreateFontIndirect(&font);
    chart.m_barsPart.m_labelLogFont = font;
    m_chartWindow->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

BOOL CVoltageWizardFinishPage::OnSetActive()
{
    if (CPropertySheet* sheet = GetParentSheet()) {
        sheet->SetWizardButtons(m_foundAny ? PSWIZB_FINISH : 0);
        // The sheet shows its buttons when it handles the posted setting; they are hidden after that.
        if (!m_foundAny)
            PostMessage(kCancelAloneMessage, 0, 0);
    }
    SetWizardHeaderTitle(this, m_pageIndex, m_headerTitle);
    return CPropertyPage::OnSetActive();
}

void CVoltageWizardFinishPage::LeaveCancelAlone()
{
    CPropertySheet* sheet = GetParentSheet();
    if (sheet == nullptr)
        return;
    for (int button : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH})
        if (HWND control = ::GetDlgItem(sheet->m_hWnd, button))
            ::ShowWindow(control, SW_HIDE);
}

LRESULT CVoltageWizardFinishPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kCancelAloneMessage) {
        LeaveCancelAlone();
        return 0;
    }
    return CPropertyPage::WindowProc(msg, wParam, lParam);
}

BOOL CVoltageWizardFinishPage::OnWizardFinish()
{
    if (m_foundAny && m_pEngine != nullptr && m_pSession != nullptr) {
        const VoltsTable vids = VoltsOf(m_pEngine->VidTable());
        const VoltsTable unlocked = VoltsOf(m_pEngine->UnlockedVidTable());
        // The voltage each entry passed with, from the table its index belongs to: what the list shows.
        for (const VoltageTestEntry& e : m_pSession->m_entries) {
            // An entry without a stable voltage is skipped, so this loop leaves its P-state's
            // voltage alone. The index has meaning only together with tableSelector, which tells
            // which of the two tables it counts in.
            const StableVoltage stable = StableVoltageOf(e, vids, unlocked);
            if (stable.found)
                m_pEngine->SetStateVid(stable.vidIndex, e.stateIndex, stable.tableSelector);
        }
    }
    // The Profiles page's P-state list, once made, shows the new voltages.
    CProfileListDlg* list = m_services.shell != nullptr ? m_services.shell->ProfileList() : nullptr;
    // The list dialog may exist without a window; IsWindow is false for a null handle, so
    // RefreshVoltages is then left out.
    if (list != nullptr && ::IsWindow(list->m_hWnd))
        list->RefreshVoltages();
    return CPropertyPage::OnWizardFinish();
}

BOOL CVoltageWizardFinishPage::OnEraseBkgnd(CDC* dc)
{
    if (!m_whitePage)
        return CPropertyPage::OnEraseBkgnd(dc);
    // A white page is painted here in full; returning TRUE tells Windows that no further erasing
    // is needed.
    FillWizardPage(*this, dc, true);
    return TRUE;
}
