// CVoltageTestDlg: the manual voltage test (dialog 151 "Processor Voltage Testing"). The caller has already
// fixed the FID/VID under test on every core; the user picks a test length and starts the stress test,
// and the dialog shows the elapsed time, the progress, the result and every core's temperature, and stops
// the test when the hottest core reaches the stress-test temperature limit. The caller reads m_passed
// afterwards: 1 only when a test ran to its end and passed, and none failed after it.
//
// Threads. Everything runs on the user-interface thread except OnStressResult, which the stress test
// calls on its own threads: it only records the report under m_stateLock and posts it to the window, so a
// stress-test thread never waits for the user-interface thread. Stopping the stress test (Stop, a
// result, the temperature limit, Esc, the close box) happens on the user-interface thread, which waits for
// the stress workers to end while it handles the messages other threads send to it; a second stop while
// one is under way does nothing more, and the controls are disabled meanwhile. The dialog never ends, and
// its state is never freed, while a stress worker that may report to it still runs.
#ifndef TARNWICK_APP_VOLTAGE_CVOLTAGETESTDLG_H
#define TARNWICK_APP_VOLTAGE_CVOLTAGETESTDLG_H

#include <windows.h>

#include "app/AppServices.h"
#include "app/voltage/ManualTestState.h"
#include "controls/charts/C2DPushGraph.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class ICpuEngine;

class CVoltageTestDlg : public CDialog {
public:
    explicit CVoltageTestDlg(const AppServices& services, CWnd* parent = nullptr);
    ~CVoltageTestDlg() override;

    // Set by the caller before the dialog runs.
    float m_voltage = 0.0f;     // volts under test
    int m_frequency = 0;        // the state's frequency, kHz
    float m_multiplier = 0.0f;
    // The FID byte and VID the caller holds on every core: each start first checks that every core runs
    // them, and a state the cores do not take is not tested (no pass).
    int m_fid = -1;
    int m_vid = -1;
    // Read by the caller afterwards.
    int m_passed = 0;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnClose() override;
    void OnDestroy() override;
    // Enter ends nothing (the dialog has no OK button); Esc goes through the stop, as the close box does.
    void OnOK() override {}
    void OnCancel() override;

    void OnStartStopTest();
    void StartTest();
    // userStop: the user's Stop, Esc, the close box or the temperature limit ("Stopped" is shown). The
    // end of the log-on bounds the wait for the stress workers (waitMs); workers that have not ended by
    // then are waited for when the window goes.
    void StopTest(bool userStop, DWORD waitMs = INFINITE);

    // The dialog's StressResultCallback (context: the dialog), on a stress-test thread.
    static void OnStressResult(void* context, int code);

    // The window message that carries a report to the user-interface thread (wParam: the code).
    static constexpr UINT kStressResultMessage = WM_APP + 0x151;

private:
    void HandleReport(int code);
    // The held-state check of the state under test (m_fid, m_vid); false without a session to ask.
    bool CoresRunTheState();
    void ShowLowerPart(bool shown);
    uint64_t ElapsedMs() const;
    int SelectedItem() const;
    int TemperatureUnit() const;

    ICpuEngine* m_pEngine = nullptr;
    CMFCVisualManager* m_pVisualManager = nullptr;

    // Guards m_state, which stress-test threads report into.
    CRITICAL_SECTION m_stateLock;
    CManualTestState m_state;
    // Guards the reset of the test's temperature range.
    CRITICAL_SECTION m_temperatureLock;
    float m_minTemperature;
    float m_maxTemperature;

    int m_running = 0;
    int m_enlarged = 0;
    bool m_closeRequested = false;
    bool m_workersLeft = false;  // a bounded stop gave up: the workers (which report here) end before the window
    int m_durationSeconds = 0;
    int64_t m_ticksPerMs = 1;
    int64_t m_startCount = 0;

    CStaticST m_title;
    CStaticST m_headerIcon;
    CStaticST m_warningIcon;
    CStaticST m_warning;
    CStaticST m_progressLabel;
    CStaticST m_elapsedLabel;
    CStaticST m_testingLabel;
    CStaticST m_resultLabel;
    CStaticST m_temperatureLabel;
    CStaticST m_elapsed;
    CStaticST m_testedState;
    CStaticST m_result;
    CStaticST m_range;
    CButton m_startStop;
    CComboBox m_duration;
    CProgressCtrl m_progress;
    C2DPushGraph m_graph;
    AppServices m_services;
};

#endif
