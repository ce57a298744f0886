#include "app/voltage/CVoltageTestDlg.h"


#include <algorithm>
#include <string>

#include "app/PageIcon.h"
#include "app/voltage/ManualTestRules.h"
#include "app/voltage/TemperatureOverlay.h"
#include "app/voltage/TemperatureTexts.h"
#include "controls/COurVisualManager.h"
#include "controls/SharedFonts.h"
#include "controls/dialogs/ShowTaskMessageBox.h"
#include "engine/config/ConfigStore.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/core/ICpuEngine.h"
#include "engine/cpu/CoreLoad.h"
#include "engine/cpu/CpuCodes.h"
#include "engine/cpu/CpuDetection.h"
#include "engine/policy/ProcessSnapshot.h"
#include "engine/session/VoltageTestSession.h"
#include "engine/stress/StressLaunch.h"
#include "resources/resource.h"

namespace {

constexpr UINT_PTR kTestTimer = 0;
constexpr UINT kTestTimerMs = 500;
constexpr COLORREF kTitleColour = 0x6E4830;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The separator line ends this far before the client area's right edge.
constexpr int kSeparatorRightInset = 16;
constexpr int kWarningFrameMargin = 10;

// The status texts of a test are the program's own, fixed in English.
constexpr const wchar_t* kInProgressText = L"In Progress";
constexpr const wchar_t* kStoppedText = L"Stopped";
constexpr const wchar_t* kNotStartedText = L"The stress test could not be started";
constexpr const wchar_t* kNotTestableText = L"Not tested: the CPU does not run this state";
constexpr const wchar_t* kStartText = L"&Start Test";
constexpr const wchar_t* kStopText = L"&Stop Test";

CString StringFromTable(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// An icon of the program's own that the label owns (never a shared one).
CRect ChildRect(CWnd* dialog, int id)
{
    CRect r;
    ::GetWindowRect(::GetDlgItem(dialog->m_hWnd, id), &r);
    dialog->ScreenToClient(&r);
    return r;
}

}  // namespace

CVoltageTestDlg::CVoltageTestDlg(const AppServices& services, CWnd* parent)
    : CDialog(IDD_VOLTAGE_TEST, parent),
      m_minTemperature(kNoLowestTemperature),
      m_maxTemperature(kNoHighestTemperature),
      m_services(services)
{
    InitializeCriticalSection(&m_stateLock);
    InitializeCriticalSection(&m_temperatureLock);
}

CVoltageTestDlg::~CVoltageTestDlg()
{
    // A window that still lives (the dialog was never run to its end) is taken down here, and with it any
    // stress test it started (OnDestroy), before the state below is freed.
    if (m_hWnd != nullptr)
        DestroyWindow();
    DeleteCriticalSection(&m_temperatureLock);
    DeleteCriticalSection(&m_stateLock);
}

void CVoltageTestDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_VTEST_TITLE, m_title);
    DDX_Control(exchange, IDC_VTEST_HEADER_ICON, m_headerIcon);
    DDX_Control(exchange, IDC_VTEST_WARNING_ICON, m_warningIcon);
    DDX_Control(exchange, IDC_VTEST_WARNING, m_warning);
    DDX_Control(exchange, IDC_VTEST_PROGRESS_LABEL, m_progressLabel);
    DDX_Control(exchange, IDC_VTEST_ELAPSED_LABEL, m_elapsedLabel);
    DDX_Control(exchange, IDC_VTEST_TESTING_LABEL, m_testingLabel);
    DDX_Control(exchange, IDC_VTEST_RESULT_LABEL, m_resultLabel);
    DDX_Control(exchange, IDC_VTEST_TEMPERATURE_LABEL, m_temperatureLabel);
    DDX_Control(exchange, IDC_VTEST_ELAPSED, m_elapsed);
    DDX_Control(exchange, IDC_VTEST_STATE, m_testedState);
    DDX_Control(exchange, IDC_VTEST_RESULT, m_result);
    DDX_Control(exchange, IDC_VTEST_RANGE, m_range);
    DDX_Control(exchange, IDC_VTEST_START, m_startStop);
    DDX_Control(exchange, IDC_VTEST_DURATION, m_duration);
    DDX_Control(exchange, IDC_VTEST_PROGRESS, m_progress);
}

BOOL CVoltageTestDlg::OnInitDialog()
{
    // Nothing is tested yet: closing now must not count as a pass.
    m_passed = 0;
    m_pEngine = m_services.engine;
    m_pVisualManager = CMFCVisualManager::GetInstance();
    CDialog::OnInitDialog();

    ShowPageIcon(m_warningIcon, IDI_TASK_WARNING);
    ShowPageIcon(m_headerIcon, IDI_VOLTAGE);
    CString title;
    title.Format(StringFromTable(IDS_VOLTAGE_TEST_TITLE), static_cast<double>(m_voltage),
                 static_cast<int>(SnapFrequencyMHz(static_cast<uint32_t>(std::max(0, m_frequency)))));
    m_title.SetWindowText(title);
    m_title.SetFont(&g_largeFont);
    m_title.SetTextColor(kTitleColour);

    // The dialog is white; so is every label on it. The warning lies on its framed gradient.
    for (CStaticST* label : {&m_title, &m_headerIcon, &m_progressLabel, &m_elapsedLabel, &m_testingLabel,
                             &m_resultLabel, &m_temperatureLabel, &m_elapsed, &m_testedState, &m_result, &m_range})
        label->SetBkColor(kWhite);
    m_warningIcon.SetTransparent();
    m_warning.SetTransparent();
    for (CStaticST* label : {&m_progressLabel, &m_elapsedLabel, &m_testingLabel, &m_resultLabel, &m_temperatureLabel})
        label->SetFont(&g_boldFont);

    for (const ManualTestLength& length : kManualTestLengths)
        m_duration.AddString(StringFromTable(length.stringId));
    m_duration.SetCurSel(0);
    m_progress.SetRange32(0, 100);
    CreateTemperatureGraph(m_graph, this, m_pEngine);

    // The test part stays hidden until the first start.
    ShowLowerPart(false);
    return TRUE;
}

void CVoltageTestDlg::ShowLowerPart(bool shown)
{
    CRect window;
    GetWindowRect(&window);
    CRect edge;
    ::GetWindowRect(::GetDlgItem(m_hWnd, shown ? IDC_VTEST_BOTTOM : IDC_VTEST_LOWER_PART), &edge);
    const int bottom = shown ? edge.bottom : edge.top;
    SetWindowPos(nullptr, 0, 0, window.Width(), bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CVoltageTestDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_VTEST_START && HIWORD(wParam) == BN_CLICKED) {
        OnStartStopTest();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CVoltageTestDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kStressResultMessage) {
        HandleReport(static_cast<int>(wParam));
        return 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

void CVoltageTestDlg::OnStartStopTest()
{
    EnterCriticalSection(&m_stateLock);
    const ManualTestPhase phase = m_state.Phase();
    LeaveCriticalSection(&m_stateLock);
    if (phase == ManualTestPhase::Running)
        StopTest(true);
    else if (phase == ManualTestPhase::Idle)
        StartTest();
    // While a stop is under way the button is disabled; a click that still arrives needs nothing.
}

int CVoltageTestDlg::SelectedItem() const { return m_duration.GetCurSel(); }

int CVoltageTestDlg::TemperatureUnit() const
{
    return m_services.config != nullptr ? m_services.config->m_temperatureUnit : kUnitCelsius;
}

uint64_t CVoltageTestDlg::ElapsedMs() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t ticks = now.QuadPart - m_startCount;
    return ticks > 0 ? static_cast<uint64_t>(ticks / m_ticksPerMs) : 0;
}

void CVoltageTestDlg::StartTest()
{
    // After the end of the log-on nothing starts again.
    if (m_pEngine != nullptr && m_pEngine->SessionEnded())
        return;
    EnterCriticalSection(&m_stateLock);
    const bool begun = m_state.Begin();
    LeaveCriticalSection(&m_stateLock);
    if (!begun)
        return;

    m_startStop.EnableWindow(FALSE);
    m_duration.EnableWindow(FALSE);
    LARGE_INTEGER frequency, start;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    m_ticksPerMs = std::max<int64_t>(1, frequency.QuadPart / 1000);
    m_startCount = start.QuadPart;

    CString state;
    state.Format(L"Frequency %d MHz  Multiplier: %2.1fx  Voltage: %1.3fV",
                 static_cast<int>(SnapFrequencyMHz(static_cast<uint32_t>(std::max(0, m_frequency)))),
                 static_cast<double>(m_multiplier), static_cast<double>(m_voltage));
    m_testedState.SetWindowText(state);
    if (!m_enlarged) {
        ShowLowerPart(true);
        m_enlarged = 1;
    }

    // A state the cores do not take would test another one: it is not tested, and it never passes.
    const bool held = CoresRunTheState();
    EnterCriticalSection(&m_stateLock);
    const bool stillStarting = m_state.Phase() == ManualTestPhase::Running;
    LeaveCriticalSection(&m_stateLock);
    // The check handles what other threads send to this one: the end of the log-on may have ended the
    // test meanwhile, and then nothing more starts.
    if (!stillStarting)
        return;
    if (!held) {
        EnterCriticalSection(&m_stateLock);
        m_state.RequestStop();
        m_state.EndStop();
        m_state.Untestable();
        m_passed = m_state.Passed();
        LeaveCriticalSection(&m_stateLock);
        m_result.SetWindowText(kNotTestableText);
        m_startStop.EnableWindow(TRUE);
        m_duration.EnableWindow(TRUE);
        return;
    }

    const ManualTestLength& length = ManualTestLengthAt(SelectedItem());
    m_durationSeconds = length.seconds;
    m_progress.SetPos(0);
    m_elapsed.SetWindowText(L"00:00:00");
    SetTimer(kTestTimer, kTestTimerMs);
    m_running = 1;
    EnterCriticalSection(&m_temperatureLock);
    m_minTemperature = kNoLowestTemperature;
    m_maxTemperature = kNoHighestTemperature;
    LeaveCriticalSection(&m_temperatureLock);
    m_result.SetWindowText(kInProgressText);

    CPowerSchemeGuard* guard = m_services.powerSchemeGuard;
    if (guard != nullptr && !guard->IsRunning()) {
        if (guard->CanEnforce())
            guard->Enforce();
        guard->Start();
    }

    const unsigned cores = m_pEngine != nullptr ? m_pEngine->CoreCount() : 1;
    if (StartStressTest(std::max(1u, cores), length.minutes, &CVoltageTestDlg::OnStressResult, this) != 0) {
        // Nothing runs and no report will come: the test ends untested, and the verdict stays as it was.
        KillTimer(kTestTimer);
        EnterCriticalSection(&m_stateLock);
        m_state.RequestStop();
        m_state.EndStop();
        LeaveCriticalSection(&m_stateLock);
        if (guard != nullptr && guard->IsRunning() && m_pEngine != nullptr && !m_pEngine->IsGovernorOn())
            guard->Stop();
        m_running = 0;
        m_result.SetWindowText(kNotStartedText);
        m_startStop.EnableWindow(TRUE);
        m_duration.EnableWindow(TRUE);
        return;
    }
    m_startStop.SetWindowText(kStopText);
    m_startStop.EnableWindow(TRUE);
}

bool CVoltageTestDlg::CoresRunTheState()
{
    return m_services.voltageTest != nullptr && m_services.voltageTest->CoresHold(m_vid, m_fid);
}

void CVoltageTestDlg::StopTest(bool userStop, DWORD waitMs)
{
    EnterCriticalSection(&m_stateLock);
    const bool mine = m_state.RequestStop();
    LeaveCriticalSection(&m_stateLock);
    // A stop already under way (or no test at all) finishes the work; a window closed meanwhile is ended
    // by that stop.
    if (!mine)
        return;

    KillTimer(kTestTimer);
    m_startStop.EnableWindow(FALSE);
    m_duration.EnableWindow(FALSE);
    if (userStop)
        m_result.SetWindowText(kStoppedText);

    // Every worker is stopped and has ended, also after a pass: the others may still report to this
    // dialog, which must not go before they have (OnDestroy waits for workers a bounded stop left).
    if (!StopStressTestWithin(waitMs))
        m_workersLeft = true;

    // After the end of the log-on the guard is the end's to stop, within its bound. A close ends the manual
    // test: its end puts the cores back first and stops the guard after them.
    CPowerSchemeGuard* guard = m_services.powerSchemeGuard;
    if (guard != nullptr && !m_closeRequested && guard->IsRunning() && m_pEngine != nullptr &&
        !m_pEngine->SessionEnded() && !m_pEngine->IsGovernorOn())
        guard->Stop();

    EnterCriticalSection(&m_stateLock);
    m_state.EndStop();
    m_passed = m_state.Passed();
    LeaveCriticalSection(&m_stateLock);

    m_running = 0;
    m_startStop.SetWindowText(kStartText);
    m_startStop.EnableWindow(TRUE);
    m_duration.EnableWindow(TRUE);
    if (m_closeRequested)
        EndDialog(IDCANCEL);
}

void CVoltageTestDlg::OnStressResult(void* context, int code)
{
    auto* dialog = static_cast<CVoltageTestDlg*>(context);
    if (dialog == nullptr || (code != 0 && code != 1 && code != 3))
        return;
    EnterCriticalSection(&dialog->m_stateLock);
    dialog->m_state.Report(code);
    LeaveCriticalSection(&dialog->m_stateLock);
    // Posted, never sent: this thread must not wait for the user-interface thread, which may be waiting
    // for it to end.
    ::PostMessageW(dialog->m_hWnd, kStressResultMessage, static_cast<WPARAM>(code), 0);
}

void CVoltageTestDlg::HandleReport(int code)
{
    EnterCriticalSection(&m_stateLock);
    const ManualTestVerdict verdict = m_state.Verdict();
    LeaveCriticalSection(&m_stateLock);
    if (code == 1 || code == 3) {
        m_result.SetWindowText(StringFromTable(IDS_TEST_FAILED));
        ::MessageBeep(MB_ICONWARNING);
    } else if (code == 0 && verdict == ManualTestVerdict::Passed) {
        m_result.SetWindowText(StringFromTable(IDS_TEST_PASSED));
    }
    StopTest(false);
}

void CVoltageTestDlg::OnTimer(UINT_PTR id)
{
    if (id != kTestTimer) {
        CDialog::OnTimer(id);
        return;
    }
    const uint64_t elapsed = ElapsedMs();
    const std::string hms = FormatMillisecondsHms(elapsed);
    m_elapsed.SetWindowText(std::wstring(hms.begin(), hms.end()).c_str());
    const uint32_t scale =
        m_services.voltageTest != nullptr ? m_services.voltageTest->TimeScale() : 1;
    m_progress.SetPos(ManualTestProgress(elapsed, m_durationSeconds, scale));

    int hottest = -100;
    int tjMax = kDefaultTjMax;
    int limit = 0;
    if (m_pEngine != nullptr) {
        tjMax = m_pEngine->TjMax();
        limit = m_pEngine->Temperatures().stressTempLimit;
        const unsigned cores = std::min<unsigned>(m_pEngine->CoreCount(), kMaxCores);
        for (unsigned c = 0; c < cores; ++c) {
            const int t = m_pEngine->Readings(c).temperature;
            hottest = std::max(hottest, t);
            EnterCriticalSection(&m_temperatureLock);
            m_minTemperature = std::min(m_minTemperature, static_cast<float>(t));
            m_maxTemperature = std::max(m_maxTemperature, static_cast<float>(t));
            LeaveCriticalSection(&m_temperatureLock);
            if (m_graph.m_hWnd != nullptr)
                m_graph.Push(TemperatureGraphPercent(t, tjMax), c);
        }
        if (m_graph.m_hWnd != nullptr)
            m_graph.Update();
    }
    const int unit = TemperatureUnit();
    EnterCriticalSection(&m_temperatureLock);
    const std::wstring range = TemperatureRangeText(m_minTemperature, m_maxTemperature, unit);
    LeaveCriticalSection(&m_temperatureLock);

    if (m_pEngine != nullptr && AtTemperatureLimit(hottest, limit)) {
        // Whatever the stop-at-limit setting says: the test stops first, then the user is told.
        KillTimer(kTestTimer);
        StopTest(true);
        m_range.SetWindowText(range.c_str());
        CString text;
        text.Format(StringFromTable(IDS_OVERHEAT), WholeTemperatureText(hottest, unit).c_str(),
                    WholeTemperatureText(tjMax, unit).c_str());
        ShowTaskMessageBox(text, StringFromTable(IDS_OVERHEAT_CAPTION), MB_OK | MB_ICONERROR);
        return;
    }
    m_range.SetWindowText(range.c_str());

    // The stress test knows nothing of the virtual laptop's time scale: the test's (shortened) time has run
    // with the stress test still running and no failure, which is what a pass report says.
    EnterCriticalSection(&m_stateLock);
    const bool running = m_state.Phase() == ManualTestPhase::Running;
    LeaveCriticalSection(&m_stateLock);
    if (running && ManualTestTimeUp(elapsed, m_durationSeconds, scale) && StressWorkersRunning()) {
        EnterCriticalSection(&m_stateLock);
        m_state.Report(0);
        LeaveCriticalSection(&m_stateLock);
        HandleReport(0);
    }
}

BOOL CVoltageTestDlg::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillRect(&client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    auto* manager = dynamic_cast<COurVisualManager*>(m_pVisualManager);
    if (manager == nullptr)
        return TRUE;
    const CRect lower = ChildRect(this, IDC_VTEST_LOWER_PART);
    CPen* previous = dc->SelectObject(manager->GetFramePen());
    dc->MoveTo(lower.left, lower.top);
    dc->LineTo(client.right - kSeparatorRightInset, lower.top);
    dc->SelectObject(previous);
    const CRect icon = ChildRect(this, IDC_VTEST_WARNING_ICON);
    const CRect text = ChildRect(this, IDC_VTEST_WARNING);
    manager->DrawRoundedGradientFrame(dc, CRect(icon.left, std::min(icon.top, text.top), text.right,
                                                std::max(icon.bottom, text.bottom)),
                                      kWarningFrameMargin);
    return TRUE;
}

void CVoltageTestDlg::OnCancel()
{
    // Esc and the close box end the dialog only through the stop: no stress worker outlives it.
    m_closeRequested = true;
    EnterCriticalSection(&m_stateLock);
    const bool busy = m_state.Busy();
    LeaveCriticalSection(&m_stateLock);
    if (busy)
        StopTest(true);
    else
        EndDialog(IDCANCEL);
}

void CVoltageTestDlg::OnClose() { OnCancel(); }

void CVoltageTestDlg::OnDestroy()
{
    // Only when the window goes without its modal run having ended the test (the program ends): the
    // workers still stop and end before the dialog's state does.
    EnterCriticalSection(&m_stateLock);
    const bool busy = m_state.Phase() == ManualTestPhase::Running;
    if (busy)
        m_state.RequestStop();
    LeaveCriticalSection(&m_stateLock);
    if (busy) {
        KillTimer(kTestTimer);
        StopStressTestWithin(INFINITE);
        EnterCriticalSection(&m_stateLock);
        m_state.EndStop();
        m_passed = m_state.Passed();
        LeaveCriticalSection(&m_stateLock);
    } else if (m_workersLeft) {
        StopStressTestWithin(INFINITE);
    }
    m_workersLeft = false;
    CDialog::OnDestroy();
}
