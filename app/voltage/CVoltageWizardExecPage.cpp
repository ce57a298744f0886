/*
 * Runs the automatic voltage search inside the wizard and shows it live. OnInitDialog registers
 * the page with the session, fills the results list, starts the clock and then the session's
 * worker. The worker's calls enter through OnSessionEvent, cross to the user-interface thread as a
 * sent message and end in HandleSessionEvent, which updates the list, texts and progress. A timer
 * separately refreshes the elapsed time and temperatures, and stops the run at the temperature
 * limit. Next stays blocked until the finished event sets m_finished; Next, Cancel and the
 * window's destruction all go through EndRun.
 */
#include "app/voltage/CVoltageWizardExecPage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/PageIcon.h"
#include "app/voltage/ManualTestRules.h"
#include "app/voltage/TemperatureOverlay.h"
#include "app/voltage/TemperatureTexts.h"
#include "app/voltage/VoltageWizard.h"
#include "app/voltage/VoltageWizardRules.h"
#include "controls/SharedFonts.h"
#include "controls/dialogs/ShowTaskMessageBox.h"
#include "engine/config/ConfigStore.h"
#include "engine/core/ICpuEngine.h"
#include "engine/cpu/CoreLoad.h"
#include "engine/cpu/CpuDetection.h"
#include "engine/policy/ProcessSnapshot.h"
#include "engine/session/VoltageLogTexts.h"
#include "engine/session/VoltageSearch.h"
#include "engine/session/VoltageTestSession.h"
#include "resources/resource.h"

namespace {

constexpr UINT_PTR kRunTimer = 0;
constexpr UINT kRunTimerMs = 500;
// Room the list view keeps beside a column's text.
constexpr int kColumnPadding = 16;
// The log window: a top-level window of its own, without parent.
constexpr const wchar_t* kLogWindowTitle = L"Log Window";
// RECT holds edges, not a size: 100 to 900 and 100 to 600 make the window 800 wide and 500 high.
constexpr RECT kLogWindowRect = {100, 100, 900, 600};

// The sample is only measured, to set the column's width, and is never shown; "88.8x" gives the
// first column more room than its header "FID" would.
struct Column {
    const wchar_t* header;
    const wchar_t* sample;
};
// The order must match the cells RunPageRow returns, because FillResults puts cell c in column c.
// The two column indexes below also count from zero into this table, so a moved or added column
// changes them too.
constexpr Column kColumns[] = {
    {L"FID", L"88.8x"}, {L"Frequency", L"Frequency"}, {L"Orig Voltage", L"Orig Voltage"},
    {L"Best Voltage", L"Best Voltage"}, {L"Done", L"Done."},
};
constexpr int kBestVoltageColumn = 3;
constexpr int kDoneColumn = 4;

CString StringFromTable(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

CVoltageWizardExecPage::CVoltageWizardExecPage(const AppServices& services)
    : CPropertyPage(IDD_VWIZ_RUN),
      m_minTemperature(kNoLowestTemperature),
      m_maxTemperature(kNoHighestTemperature),
      m_services(services)
{
}

// The session holds both a pointer to this page and the address of its m_stopDialog member, so it
// has to let go of both before the members are destroyed.
CVoltageWizardExecPage::~CVoltageWizardExecPage()
{
    // No call of the session reaches this page any more once this returns.
    if (m_pSession != nullptr) {
        m_pSession->ClearUiCallback();
        m_pSession->SetStopDialog(nullptr);
    }
}

void CVoltageWizardExecPage::DoDataExchange(CDataExchange* exchange)
{
    CPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_VRUN_RESULTS, m_results);
    DDX_Control(exchange, IDC_VRUN_RANGE, m_range);
    DDX_Control(exchange, IDC_VRUN_ELAPSED, m_elapsed);
    DDX_Control(exchange, IDC_VRUN_ACTIVITY, m_activity);
    DDX_Control(exchange, IDC_VRUN_PROGRESS_LABEL, m_progressLabel);
    DDX_Control(exchange, IDC_VRUN_ELAPSED_LABEL, m_elapsedLabel);
    DDX_Control(exchange, IDC_VRUN_TESTING_LABEL, m_testingLabel);
    DDX_Control(exchange, IDC_VRUN_STABLE_LABEL, m_stableLabel);
    DDX_Control(exchange, IDC_VRUN_TEMPERATURE_LABEL, m_temperatureLabel);
    DDX_Control(exchange, IDC_VRUN_LOG_NOWHERE, m_logNowhere);
    DDX_Control(exchange, IDC_VRUN_VIEW_LOG, m_viewLog);
    DDX_Control(exchange, IDC_VRUN_PROGRESS, m_progress);
}

BOOL CVoltageWizardExecPage::OnInitDialog()
{
    // 1. What the page works with; the session's calls come to this page from now on.
    m_pVisualManager = CMFCVisualManager::GetInstance();
    m_pEngine = m_services.engine;
    m_pSession = m_services.voltageTest;
    if (m_pSession != nullptr) {
        // Registered before StartWorker at the end of this method, so the worker's first event
        // already finds its page.
        m_pSession->SetUiCallback(&CVoltageWizardExecPage::OnSessionEvent, this);
        m_pSession->SetStopDialog(&m_stopDialog);
    }

    // 2. The texts' background: white on a themed Windows Vista or later, else the button face.
    m_whitePage = WizardPagesWhite(m_services);
    m_textBackground = WizardPageColour(m_whitePage);
    // The base call runs DoDataExchange, which attaches the control members to their windows.
    // Fonts, colours, columns and ranges can be set only after it.
    CPropertyPage::OnInitDialog();
    for (CStaticST* label : {&m_progressLabel, &m_elapsedLabel, &m_testingLabel, &m_stableLabel, &m_temperatureLabel}) {
        label->SetFont(&g_boldFont);
        label->SetBkColor(m_textBackground);
    }
    for (CStaticST* text : {&m_range, &m_elapsed, &m_activity, &m_logNowhere})
        text->SetBkColor(m_textBackground);

    // 3. The progress against the planned tests.
    m_progress.SetRange32(0, m_pSession != nullptr ? m_pSession->m_totalTests.load() : 0);
    m_headerTitle.LoadString(IDS_AUTOMATIC_OPTIMIZATION);

    // 4. The results list and the temperature graph.
    m_results.SetExtendedStyle(m_results.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    for (size_t i = 0; i < sizeof kColumns / sizeof kColumns[0]; ++i)
        m_results.InsertColumn(static_cast<int>(i), kColumns[i].header, LVCFMT_LEFT,
                               m_results.GetStringWidth(kColumns[i].sample) + kColumnPadding);
    // The rows have to exist before the worker starts, since its events address them by index.
    FillResults();
    CreateTemperatureGraph(m_graph, this, m_pEngine);

    // 5. The run's clock and temperatures.
    LARGE_INTEGER frequency, start;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // Whole ticks per millisecond: a counter of 10,000,000 Hz gives 10,000. The lower bound of 1
    // keeps OnTimer from dividing by zero if the counter runs below 1000 Hz.
    m_ticksPerMs = std::max<int64_t>(1, frequency.QuadPart / 1000);
    m_startCount = start.QuadPart;
    m_minTemperature = kNoLowestTemperature;
    m_maxTemperature = kNoHighestTemperature;
    SetTimer(kRunTimer, kRunTimerMs);

    // 6. and 7. The run starts.
    m_headerTitle.LoadString(IDS_TESTING_IN_PROGRESS);
    // Without a session no run starts, and the page shows only the clock and whatever temperatures
    // the engine gives.
    if (m_pSession != nullptr) {
        CWnd* main = AfxGetMainWnd();
        // A log that cannot be written where it belongs (no such folder, or no plain file of its own there)
        // goes nowhere: the page says so, and the run goes on.
        const bool logged = m_pSession->OpenLogFile(main != nullptr ? main->m_hWnd : nullptr);
        m_logNowhere.ShowWindow(logged ? SW_HIDE : SW_SHOW);
        m_pSession->StartWorker();
    }
    return TRUE;
}

// Adds one row per session entry, in entry order, so row i belongs to entry i. The events for a
// found voltage and a finished entry rely on that when they name a row. Without a session or
// engine the list stays empty.
void CVoltageWizardExecPage::FillResults()
{
    if (m_pSession == nullptr || m_pEngine == nullptr)
        return;
    const VoltsTable vids = VoltsOf(m_pEngine->VidTable());
    const VoltsTable unlocked = VoltsOf(m_pEngine->UnlockedVidTable());
    const std::vector<PStateRecord> states = m_pEngine->PStates();
    const std::vector<PStateRecord> factory = m_pEngine->DefaultPStates();
    for (size_t i = 0; i < m_pSession->m_entries.size(); ++i) {
        const VoltageTestEntry& e = m_pSession->m_entries[i];
        StateFigures state;
        // A negative state index is taken as 0, so -1 shows the figures of the first state.
        const size_t s = static_cast<size_t>(std::max(0, e.stateIndex));
        // The index must lie in both lists: multiplier and frequency come from the current states,
        // the voltage from the factory ones. Otherwise the row is built from the default figures.
        if (s < states.size() && s < factory.size()) {
            state.multiplier = states[s].multiplier;
            state.khz = static_cast<uint32_t>(states[s].frequencyKhz);
            state.factoryVolts = factory[s].voltage;
        }
        const std::vector<std::wstring> cells = RunPageRow(e, state, vids, unlocked);
        // The first cell creates the row and the loop fills the rest, so RunPageRow must return at
        // least one cell.
        const int row = m_results.InsertItem(static_cast<int>(i), cells[0].c_str());
        for (size_t c = 1; c < cells.size(); ++c)
            m_results.SetItemText(row, static_cast<int>(c), cells[c].c_str());
    }
}

// The title is also kept in m_headerTitle, because OnSetActive sets it again whenever the page
// becomes active.
void CVoltageWizardExecPage::SetHeaderTitle(const wchar_t* title)
{
    m_headerTitle = title;
    SetWizardHeaderTitle(this, m_pageIndex, m_headerTitle);
}

BOOL CVoltageWizardExecPage::OnSetActive()
{
    // A value of 0 turns off both Back and Next while the run goes on.
    if (CPropertySheet* sheet = GetParentSheet())
        sheet->SetWizardButtons(m_finished ? PSWIZB_NEXT : 0);
    SetWizardHeaderTitle(this, m_pageIndex, m_headerTitle);
    return CPropertyPage::OnSetActive();
}

// Called on the session's worker thread. The event lives on this function's stack and travels by
// address, which works only because SendMessageW returns after the window has handled it; a posted
// message would carry a dangling pointer.
void CVoltageWizardExecPage::OnSessionEvent(void* context, int code, const wchar_t* text, int a, int b, float x)
{
    auto* page = static_cast<CVoltageWizardExecPage*>(context);
    // Without a window there is nothing to show the event on, so it is dropped.
    if (page == nullptr || page->m_hWnd == nullptr)
        return;
    // Carried out on the user-interface thread, which handles sent messages also while it waits for
    // this worker; the text is valid for the length of the call.
    SessionEvent event{code, text, a, b, x};
    ::SendMessageW(page->m_hWnd, kSessionEventMessage, 0, reinterpret_cast<LPARAM>(&event));
}

LRESULT CVoltageWizardExecPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kSessionEventMessage) {
        if (lParam != 0)
            HandleSessionEvent(*reinterpret_cast<const SessionEvent*>(lParam));
        return 0;
    }
    return CPropertyPage::WindowProc(msg, wParam, lParam);
}

// The meaning of a, b and x depends on the code: a is a row for a found voltage or a finished
// entry, the bar's position for progress, and an entry index when a test begins.
void CVoltageWizardExecPage::HandleSessionEvent(const SessionEvent& e)
{
    const int total = m_pSession != nullptr ? m_pSession->m_totalTests.load() : 0;
    switch (e.code) {
    case kUiLogChanged:
        // Text that arrives while no log window is open is ignored here; ShowLogWindow fetches the
        // whole log when it opens one.
        if (m_logWindow && m_logWindow->m_hWnd != nullptr && e.text != nullptr)
            m_logWindow->SetText(e.text);
        break;
    case kUiStableFound:
        m_results.SetItemText(e.a, kBestVoltageColumn, VoltsCell(e.x).c_str());
        break;
    case kUiEntryDone:
        m_results.SetItemText(e.a, kDoneColumn, L"Done");
        break;
    case kUiProgress:
        m_progress.SetPos(e.a);
        // Paints the bar at once instead of leaving it to a later paint message.
        m_progress.RedrawWindow();
        break;
    case kUiTestBegins: {
        float multiplier = 0.0f;
        uint32_t khz = 0;
        // The index is checked for a negative value before the cast to size_t, which would turn it
        // into a huge number. If a check fails, multiplier and frequency are shown as 0.
        if (m_pSession != nullptr && m_pEngine != nullptr && e.a >= 0 &&
            static_cast<size_t>(e.a) < m_pSession->m_entries.size()) {
            // Two lookups: e.a picks the entry, and the entry's stateIndex picks the factory
            // state. With e.a = 2 and a stateIndex of 5, the figures come from factory[5].
            const size_t s = static_cast<size_t>(std::max(0, m_pSession->m_entries[static_cast<size_t>(e.a)].stateIndex));
            const std::vector<PStateRecord> factory = m_pEngine->DefaultPStates();
            if (s < factory.size()) {
                multiplier = factory[s].multiplier;
                khz = static_cast<uint32_t>(factory[s].frequencyKhz);
            }
        }
        CString activity;
        activity.Format(StringFromTable(IDS_STRESS_TESTING_FID), static_cast<double>(multiplier),
                        static_cast<int>(SnapFrequencyMHz(khz)), static_cast<double>(e.x));
        m_activity.SetWindowText(activity);
        // The range is set again for each test, from the total as it stands now.
        m_progress.SetRange32(0, total);
        CString title;
        title.Format(StringFromTable(IDS_TESTING_TEST_OF), e.b, total);
        SetHeaderTitle(title);
        break;
    }
    case kUiFinished:
        // Opens the gate in OnWizardNext and lets OnSetActive offer Next if the page is activated
        // again.
        m_finished = true;
        SetHeaderTitle(StringFromTable(IDS_TESTING_DONE));
        // The last test (often the one that failed) is over: it is no longer what the run is doing.
        m_activity.SetWindowText(StringFromTable(IDS_TESTING_DONE));
        // The elapsed time freezes here, and with it end the temperature readings and the limit
        // check, which live in the same timer.
        KillTimer(kRunTimer);
        m_progress.SetPos(total);
        if (CPropertySheet* sheet = GetParentSheet())
            sheet->SetWizardButtons(PSWIZB_NEXT);
        break;
    case kUiCooldown:
        m_activity.SetWindowText(FormatLogCooldown(e.a).c_str());
        break;
    default:
        break;
    }
}

void CVoltageWizardExecPage::OnTimer(UINT_PTR id)
{
    if (id != kRunTimer) {
        CPropertyPage::OnTimer(id);
        return;
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t ticks = now.QuadPart - m_startCount;
    // At 10,000 ticks per millisecond, 25,000,000 ticks are 2500 ms. A negative difference counts
    // as 0, since the cast to unsigned would make it enormous.
    const std::string hms = FormatMillisecondsHms(ticks > 0 ? static_cast<uint64_t>(ticks / m_ticksPerMs) : 0);
    m_elapsed.SetWindowText(std::wstring(hms.begin(), hms.end()).c_str());

    const int unit = m_services.config != nullptr ? m_services.config->m_temperatureUnit : kUnitCelsius;
    // A low start that ordinary readings replace; it remains if no core is read.
    int hottest = -100;
    int tjMax = kDefaultTjMax;
    if (m_pEngine != nullptr) {
        tjMax = m_pEngine->TjMax();
        const unsigned cores = std::min<unsigned>(m_pEngine->CoreCount(), kMaxCores);
        for (unsigned c = 0; c < cores; ++c) {
            const int t = m_pEngine->Readings(c).temperature;
            hottest = std::max(hottest, t);
            m_minTemperature = std::min(m_minTemperature, static_cast<float>(t));
            m_maxTemperature = std::max(m_maxTemperature, static_cast<float>(t));
            if (m_graph.m_hWnd != nullptr)
                m_graph.Push(TemperatureGraphPercent(t, tjMax), c);
        }
        if (m_graph.m_hWnd != nullptr)
            m_graph.Update();
        // Compared after the loop, so the hottest core alone decides. The timer has to die before
        // the message box, whose own message loop would otherwise deliver further ticks and open
        // more boxes.
        if (AtTemperatureLimit(hottest, m_pEngine->Temperatures().stressTempLimit)) {
            // Whatever the stop-at-limit setting says: the run stops first, then the user is told, and the
            // wizard closes.
            KillTimer(kRunTimer);
            if (CPropertySheet* sheet = GetParentSheet())
                sheet->SetWizardButtons(0);
            if (m_pSession != nullptr)
                m_pSession->Stop(m_hWnd);
            CString text;
            text.Format(StringFromTable(IDS_OVERHEAT), WholeTemperatureText(hottest, unit).c_str(),
                        WholeTemperatureText(tjMax, unit).c_str());
            ShowTaskMessageBox(text, StringFromTable(IDS_OVERHEAT_CAPTION), MB_OK | MB_ICONERROR);
            // Cancel leads to OnCancel and so to EndRun, which closes the log window and calls
            // Stop a second time.
            if (CPropertySheet* sheet = GetParentSheet())
                sheet->PressButton(PSBTN_CANCEL);
        }
    }
    m_range.SetWindowText(TemperatureRangeText(m_minTemperature, m_maxTemperature, unit).c_str());
}

BOOL CVoltageWizardExecPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_VRUN_VIEW_LOG) {
        ShowLogWindow();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CVoltageWizardExecPage::ShowLogWindow()
{
    // An existing window is reused; an object whose window is gone is replaced by a new one.
    if (!m_logWindow || m_logWindow->m_hWnd == nullptr) {
        m_logWindow.reset(new CLogWindow);
        const wchar_t* windowClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
        if (!m_logWindow->CreateEx(0, windowClass, kLogWindowTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, kLogWindowRect,
                                   nullptr, 0)) {
            // Dropping the object after a failed creation lets the next click try again from the
            // start.
            m_logWindow.reset();
            return;
        }
        ShowProgramIcon(m_logWindow->m_hWnd);
    }
    m_logWindow->ShowWindow(SW_SHOW);
    // Brings a minimized window back, which SW_SHOW alone would leave minimized.
    m_logWindow->ShowWindow(SW_RESTORE);
    // A copy taken under the log's own lock, which the session never holds while it notifies.
    if (m_pSession != nullptr)
        m_logWindow->SetText(m_pSession->CopyLogText().c_str());
}

// The log window has no parent, so it does not go with the page and must be destroyed here. A
// repeated call finds nothing and does nothing.
void CVoltageWizardExecPage::DestroyLogWindow()
{
    if (m_logWindow && m_logWindow->m_hWnd != nullptr)
        m_logWindow->DestroyWindow();
    m_logWindow.reset();
}

// Can run more than once, as when Cancel is followed by OnDestroy, so each step must bear
// repeating. The log window goes first, so log events sent while the session stops find no window
// to write to, and the timer ends before the stop so that no tick follows.
void CVoltageWizardExecPage::EndRun()
{
    DestroyLogWindow();
    KillTimer(kRunTimer);
    if (m_pSession != nullptr)
        m_pSession->Stop(m_hWnd);
}

LRESULT CVoltageWizardExecPage::OnWizardNext()
{
    // Next belongs to a finished run. The buttons are posted, so for a moment after this page became
    // active the intro page's Next is still there: a press then must not end the run it just started.
    if (!m_finished)
        return -1;
    // Returning 0 lets the wizard move on, while the -1 above keeps it on this page.
    EndRun();
    return 0;
}

void CVoltageWizardExecPage::OnCancel()
{
    EndRun();
    CPropertyPage::OnCancel();
}

void CVoltageWizardExecPage::OnDestroy()
{
    // Catches a window destroyed without Next or Cancel. It comes before the base call, while
    // m_hWnd is still valid for KillTimer and for the session's Stop.
    EndRun();
    CPropertyPage::OnDestroy();
}

BOOL CVoltageWizardExecPage::OnEraseBkgnd(CDC* dc)
{
    if (!m_whitePage)
        return CPropertyPage::OnEraseBkgnd(dc);
    // The labels were given the matching background in OnInitDialog, so a change of the page's
    // fill needs the same change there. Returning TRUE tells Windows that the background is
    // already painted.
    FillWizardPage(*this, dc, true);
    return TRUE;
}
