/*
 * Charts and lists the time spent in each P-state, refreshes both on a timer, and lets the user
 * export or reset the times. OnInitDialog adds one bar, one row and one m_lastTimes entry per
 * state; OnTimer later matches them by index, so the engine has to keep its states in the same
 * order. Times come from the engine in milliseconds and are divided by the number of cores before
 * they are shown. Without an engine no chart or timer is made, and m_pChart stays null.
 */
#include "app/monitor/CCpuPowerStatesPage.h"

#include <cstdio>

#include "app/AppTexts.h"
#include "app/SaveFileDialog.h"
#include "app/UserFile.h"
#include "app/monitor/ListColumns.h"
#include "app/monitor/MonitorMath.h"
#include "engine/core/ICpuEngine.h"
#include "engine/cpu/CpuCodes.h"
#include "engine/cpu/PStateTable.h"
#include "engine/policy/ProcessSnapshot.h"
#include "resources/resource.h"

using resizable::Anchor;

namespace {

// Together with kBarGap this sets the width of the chart's canvas; the gap is also handed to the
// bars themselves.
constexpr int kBarWidth = 40;
constexpr int kBarGap = 24;

// Divides the time by the cores and scales milliseconds to units of 100 nanoseconds. For example,
// 40000 ms on 4 cores become 100,000,000 units, which is ten seconds. A core count of 0 is taken
// as 1, which avoids a division by zero.
std::wstring TimeText(uint64_t timeInStateMs, unsigned cores)
{
    const std::string t = FormatFileTimeHms(timeInStateMs * 10000 / (cores ? cores : 1));
    return std::wstring(t.begin(), t.end());
}

}  // namespace

CCpuPowerStatesPage::CCpuPowerStatesPage(const AppServices& services)
    : CResizablePage(IDD_CPU_POWER_STATES_PAGE), m_services(services)
{
}

CCpuPowerStatesPage::~CCpuPowerStatesPage()
{
    // The page owns these counters and the graph window. m_pChart points into that window and is
    // not deleted separately.
    for (uint64_t* t : m_lastTimes)
        delete t;
    m_lastTimes.clear();
    delete m_pGraphWnd;
    m_pGraphWnd = nullptr;
    if (m_list.m_hWnd)
        m_list.DestroyWindow();
}

void CCpuPowerStatesPage::DoDataExchange(CDataExchange* dx)
{
    CResizablePage::DoDataExchange(dx);
    DDX_Control(dx, IDC_PSTATE_LIST, m_list);
}

BOOL CCpuPowerStatesPage::OnInitDialog()
{
    // The base class runs DoDataExchange, so m_list is attached to its control only after this
    // call.
    CResizablePage::OnInitDialog();
    m_pEngine = m_services.engine;
    if (!m_pEngine)
        return TRUE;
    const std::vector<PStateRecord> states = m_pEngine->PStates();
    // Each counter holds the engine's undivided time as of the last tick; starting at 0 lets the
    // first tick see any time already spent as growth.
    for (size_t i = 0; i < states.size(); ++i)
        m_lastTimes.push_back(new uint64_t(0));
    // Repainting the rows leaves the list's header alone (it would otherwise be drawn again every tick).
    m_list.ModifyStyle(0, WS_CLIPCHILDREN);
    InsertColumns();
    FillList();

    RECT client, listRect;
    ::GetClientRect(m_hWnd, &client);
    ::GetWindowRect(m_list.m_hWnd, &listRect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&listRect), 2);
    // The chart gets the band between the top of the page and the list, which is why the list's
    // rectangle was mapped from screen to client coordinates first.
    const RECT area = {client.left + 16, client.top + 40, client.right - 16, listRect.top - 16};
    const int n = static_cast<int>(states.size());
    // Five states need 5 * 40 + 4 * 24 + 64 = 360 pixels.
    const int chartWidth = n * kBarWidth + (n - 1) * kBarGap + 64;
    const int chartHeight = (area.bottom - area.top) - 20;
    m_pGraphWnd = new CScrollableGraphWnd(CRect(0, 0, chartWidth, chartHeight), this);
    // A chart of 360 pixels in an area 500 wide sets m_fit; one as wide as the area or wider
    // leaves it as it was.
    if (chartWidth < area.right - area.left)
        m_pGraphWnd->m_fit = TRUE;
    m_pGraphWnd->Create(CScrollableGraphWnd::kChildTemplateId, this);
    m_pGraphWnd->ShowWindow(SW_SHOW);
    ::SetWindowPos(m_pGraphWnd->m_hWnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOACTIVATE | SWP_NOZORDER);

    // Points at a member of the graph window, so it is valid only as long as m_pGraphWnd exists.
    m_pChart = &m_pGraphWnd->m_chart;
    m_pChart->ShowWindow(SW_SHOW);
    m_pChart->m_barsPart.m_labelType = chart::kLabelPercent;
    m_pChart->m_barsPart.m_tooltipMode = chart::kTipPercent;
    m_pChart->m_gradientOn = TRUE;
    m_pChart->m_gradientTop = RGB(215, 215, 255);
    m_pChart->m_gradientBottom = RGB(255, 255, 255);
    m_pChart->m_barsPart.m_gap = kBarGap;
    // The bars are added in the order of the states because OnTimer looks them up by the same
    // index.
    for (const PStateRecord& s : states) {
        wchar_t name[32];
        swprintf(name, 32, L"%d MHz", static_cast<int>(SnapFrequencyMHz(static_cast<uint32_t>(s.frequencyKhz))));
        m_pChart->AddBar(name, RGB(0, 128, 255), TRUE, 100.0);
    }

    // The anchors are percentages of the page. The chart's bottom and the list's top both follow
    // the 60 percent line, so the gap between them survives resizing.
    AddAnchor(m_pGraphWnd->m_hWnd, Anchor{0, 0}, Anchor{100, 60});
    AddAnchor(m_list.m_hWnd, Anchor{0, 60}, Anchor{80, 100});
    AddAnchor(IDC_EXPORT, Anchor{80, 60}, Anchor{100, 60});
    AddAnchor(IDC_RESET_TIMES, Anchor{80, 60}, Anchor{100, 60});
    // Started last, so that a tick finds the chart, the rows and the counters in place.
    SetTimer(kTimerId, kPeriodMs, nullptr);
    return TRUE;
}

void CCpuPowerStatesPage::InsertColumns()
{
    static const SampledColumn columns[] = {{L"CPU State", L"P-State 33"},
                   {L"Frequency", L"88888 MHz"},
                   {L"Voltage", L" Voltage "},
                   {L"Time Consumed (hh:mm:ss)", L" Time Consumed (hh:mm:ss) "}};
    InsertSampledColumns(m_list, columns);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
}

void CCpuPowerStatesPage::FillList()
{
    // Clearing first lets OnReset call this again without doubling the rows.
    m_list.DeleteAllItems();
    if (!m_pEngine)
        return;
    const unsigned cores = m_pEngine->CoreCount();
    const std::vector<PStateRecord> states = m_pEngine->PStates();
    for (size_t i = 0; i < states.size(); ++i) {
        const PStateRecord& s = states[i];
        wchar_t text[64];
        swprintf(text, 64, L"P-State %d", static_cast<int>(i));
        const int row = m_list.InsertItem(static_cast<int>(i), text);
        swprintf(text, 64, L"%d MHz", static_cast<int>(SnapFrequencyMHz(static_cast<uint32_t>(s.frequencyKhz))));
        m_list.SetItemText(row, 1, text);
        swprintf(text, 64, L"%3.3fV", static_cast<double>(s.voltage));
        m_list.SetItemText(row, 2, text);
        m_list.SetItemText(row, 3, TimeText(s.timeInStateMs, cores).c_str());
    }
}

void CCpuPowerStatesPage::OnTimer(UINT_PTR id)
{
    if (m_pEngine && m_pChart) {
        // At least 1, since the times are divided by it below.
        const unsigned cores = m_pEngine->CoreCount() ? m_pEngine->CoreCount() : 1;
        const std::vector<PStateRecord> states = m_pEngine->PStates();
        std::vector<uint64_t> times;
        // The sum has to be complete before the second loop, because each bar shows its state's
        // share of it.
        uint64_t total = 0;
        for (const PStateRecord& s : states) {
            times.push_back(s.timeInStateMs / cores);
            total += times.back();
        }
        // LVM_ISITEMVISIBLE exists only from Vista on. On older systems, or without a shell
        // service, a rewritten row is invalidated without asking whether it is in view.
        const bool vista = m_services.shell && m_services.shell->OnVistaOrLater();
        // A page that cannot be seen draws nothing: showing it exposes the list, and the chart renders
        // its bars when it is next painted.
        const bool shown = ::IsWindowVisible(m_hWnd) && !::IsIconic(::GetAncestor(m_hWnd, GA_ROOT));
        // Stops at the shorter of the two, should the engine report a different number of states
        // than at the start.
        for (size_t i = 0; i < times.size() && i < m_lastTimes.size(); ++i) {
            if (ChartBar* bar = m_pChart->m_barsPart.At(i))
                bar->m_value = monitor::ShareOfTotal(times[i], total);
            // The cell shows whole seconds: a tick that adds less leaves the text, and the row, as they are.
            const int row = static_cast<int>(i);
            // TimeText divides by the cores itself, so the division above is undone here: 10003 ms
            // on 4 cores give 2500, go in as 10000 and come out as 2500 ms again.
            const std::wstring text = TimeText(times[i] * cores, cores);
            // The comparison of times comes first and spares reading the cell when the state
            // gained nothing. The stored counter is undivided, so it is divided here to match.
            if (times[i] > *m_lastTimes[i] / cores && m_list.GetItemText(row, 3) != text.c_str()) {
                m_list.SetItemText(row, 3, text.c_str());
                // Only the rewritten row is painted again, not the whole list.
                if (shown && (!vista || ::SendMessageW(m_list.m_hWnd, LVM_ISITEMVISIBLE, i, 0)))
                    InvalidateRow(row);
            }
            *m_lastTimes[i] = states[i].timeInStateMs;
        }
        if (shown)
            m_pChart->RedrawIfChanged();
        else
            m_pChart->RedrawLater();
    }
    // Reached for every timer, also when there is no engine or chart.
    CResizablePage::OnTimer(id);
}

void CCpuPowerStatesPage::InvalidateRow(int row)
{
    RECT bounds = {};
    // LVM_GETITEMRECT reads from the left member which part of the row is wanted, then overwrites
    // the rectangle with the answer. If it fails, nothing is invalidated.
    bounds.left = LVIR_BOUNDS;
    if (::SendMessageW(m_list.m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)))
        ::InvalidateRect(m_list.m_hWnd, &bounds, TRUE);
}

BOOL CCpuPowerStatesPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, so the id is what really picks out the two buttons; other commands go on to
    // the base class.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_EXPORT:
            OnExport();
            return TRUE;
        case IDC_RESET_TIMES:
            OnReset();
            return TRUE;
        default:
            break;
        }
    }
    return CResizablePage::OnCommand(wParam, lParam);
}

// Builds the whole text in memory, a header and one line per state, and writes it in a single
// call. It uses m_pEngine unchecked, so the caller has to make sure there is an engine, as
// OnExport does.
SaveResult CCpuPowerStatesPage::WriteExportFile(const std::wstring& path)
{
    std::string text = monitor::kExportHeader;
    const unsigned cores = m_pEngine->CoreCount() ? m_pEngine->CoreCount() : 1;
    const std::vector<PStateRecord> states = m_pEngine->PStates();
    for (size_t i = 0; i < states.size(); ++i) {
        const PStateRecord* s = &states[i];
        const std::wstring wide = TimeText(s->timeInStateMs, cores);
        // The length of -1 below converts the terminating zero along with the text. The buffer has
        // to live until ExportLine has used the row.
        char ansi[64] = {};
        ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
        const monitor::ExportRow row{static_cast<int>(SnapFrequencyMHz(static_cast<uint32_t>(s->frequencyKhz))),
                                     s->multiplier, s->voltage, ansi};
        text += monitor::ExportLine(static_cast<int>(i), row);
    }
    return SaveUserFile(path, text);
}

void CCpuPowerStatesPage::OnExport()
{
    if (!m_pEngine)
        return;
    // Pairs of label and pattern, each ended by a zero; the literal's own final zero supplies the
    // second one that closes the list.
    static const wchar_t kFilter[] = L"Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";
    const std::wstring name = ChooseSaveFile(m_hWnd, kFilter);
    // An empty name ends the export without a message.
    if (name.empty())
        return;
    const SaveResult result = WriteExportFile(name);
    if (result != SaveResult::Saved) {
        CString message;
        message.LoadString(IDS_FILE_SAVE_ERROR);
        ::MessageBoxW(m_hWnd, NotSavedText(message.Str(), result).c_str(), L"File Save Error",
                      MB_ICONHAND);
    }
}

void CCpuPowerStatesPage::OnReset()
{
    if (!m_pEngine)
        return;
    // The engine is reset before the rows are rebuilt, so that they show the new times. The bars
    // follow at the next tick.
    m_pEngine->ResetTimeInState();
    FillList();
}
