// CVoltageWizardExecPage: the voltage optimization wizard's run page (dialog 167). As soon as it is
// created it starts the voltage-test session's worker and shows the run while it lasts: the progress
// against the planned tests, the elapsed time, what is done now, the lowest stable voltage found per
// P-state, every core's temperature with the lowest and highest seen, and on request the session's log in
// a window of its own. It stops the run when the hottest core reaches the stress-test temperature limit.
//
// Threads. The session calls OnSessionEvent on its worker thread, never under a lock of its own; the
// call is handed to the user-interface thread with a sent message and carried out there, so every control
// (and the timer, the wizard's buttons, the log window) is touched by that thread alone. Every wait of the
// user-interface thread for the worker (the session's Stop) handles sent messages meanwhile.
#ifndef TARNWICK_APP_VOLTAGE_CVOLTAGEWIZARDEXECPAGE_H
#define TARNWICK_APP_VOLTAGE_CVOLTAGEWIZARDEXECPAGE_H

#include <memory>

#include "app/AppServices.h"
#include "app/voltage/CStopDialog.h"
#include "controls/charts/C2DPushGraph.h"
#include "controls/text/CLogWindow.h"
#include "controls/sheets/COurLinkCtrl.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class ICpuEngine;
class CVoltageTestSession;

class CVoltageWizardExecPage : public CPropertyPage {
public:
    explicit CVoltageWizardExecPage(const AppServices& services);
    ~CVoltageWizardExecPage() override;

    CString m_headerTitle;
    int m_pageIndex = 1;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The session's SessionUiCallback (context: the page), on the session's worker thread.
    static void OnSessionEvent(void* context, int code, const wchar_t* text, int a, int b, float x);

    // The message that carries a session event to the user-interface thread (lParam: the event).
    static constexpr UINT kSessionEventMessage = WM_APP + 0x167;

private:
    struct SessionEvent {
        int code;
        const wchar_t* text;
        int a;
        int b;
        float x;
    };
    void HandleSessionEvent(const SessionEvent& e);
    void ShowLogWindow();
    void DestroyLogWindow();
    void EndRun();
    void SetHeaderTitle(const wchar_t* title);
    void FillResults();

    CMFCVisualManager* m_pVisualManager = nullptr;
    ICpuEngine* m_pEngine = nullptr;
    CVoltageTestSession* m_pSession = nullptr;
    COLORREF m_textBackground = RGB(255, 255, 255);
    bool m_whitePage = false;
    // The run has finished normally (code 5): Next is offered, also when that came before activation.
    bool m_finished = false;

    CListCtrl m_results;
    C2DPushGraph m_graph;
    CStaticST m_range;
    CStaticST m_elapsed;
    CStaticST m_activity;
    CStaticST m_progressLabel;
    CStaticST m_elapsedLabel;
    CStaticST m_testingLabel;
    CStaticST m_stableLabel;
    CStaticST m_temperatureLabel;
    CStaticST m_logNowhere;  // shown when the log has no file (its lines are only in the log window)
    COurLinkCtrl m_viewLog;
    CProgressCtrl m_progress;
    std::unique_ptr<CLogWindow> m_logWindow;
    CStopDialog m_stopDialog;

    int64_t m_ticksPerMs = 1;
    int64_t m_startCount = 0;
    float m_minTemperature;
    float m_maxTemperature;
    AppServices m_services;
};

#endif
