// The engine side of undervolting: for every available P-state, the search for the lowest VID at which the
// processor survives the stress test, run on a worker thread of its own, with a resume record in the
// registry before every test and a time-stamped log in memory and in "cpu_stress_test_log.txt" in the
// user's documents folder. The decisions are CVoltageSearch's; this class gives it the engine, the
// power-scheme guard, the stress test, the events, the record and the log.
//
// Threads: the user-interface thread creates the session, opens the log, registers the callback, starts
// the worker, calls Stop and reads the entries once the run has ended; the worker runs the search and
// calls the callback; stress-test threads call OnStressResult, which only sets events.
//
// Locks, in the order they may be taken: the stress gate's lock, the end lock (m_endLock: held while the
// worker writes its record or starts the stress launch, so neither comes after the end of the log-on; never
// across a guard call, which may hang in a power call, and the end waits for it only within its bound),
// then the engine's, the guard's and the launch's own locks. The log's and
// the notifier's locks are leaves, held only to change or copy their data and never while the callback
// runs, so the worker never sends a window message while it holds any of the session's locks.
#ifndef TARNWICK_ENGINE_SESSION_VOLTAGETESTSESSION_H
#define TARNWICK_ENGINE_SESSION_VOLTAGETESTSESSION_H

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/config/ConfigParticipants.h"
#include "engine/session/SessionUiNotifier.h"
#include "engine/session/VoltageSearch.h"
#include "engine/session/VoltageTestEntry.h"
#include "engine/session/VoltageTestLog.h"

class CConfigStore;
class CCpuEngine;
class CPowerSchemeGuard;

// The window Stop shows while it waits for the run to end (dialog 170).
class IStopDialog {
public:
    virtual ~IStopDialog() = default;
    // Creates the modeless dialog over parent and shows it.
    virtual void Show(HWND parent) = 0;
    virtual void Close() = 0;
};

class CVoltageTestSession {
public:
    // Builds one entry per available P-state of the engine's table, in table order. The documents
    // folder, when given, replaces the user's (for tests); the engine may be null (no entries).
    CVoltageTestSession(CConfigStore* config, CCpuEngine* engine, std::wstring documentsFolder = std::wstring());
    // Ends a run in progress (Stop without a window), then closes the log.
    ~CVoltageTestSession();
    CVoltageTestSession(const CVoltageTestSession&) = delete;
    CVoltageTestSession& operator=(const CVoltageTestSession&) = delete;

    // The guard the application creates after the session; null: no guard is touched.
    void SetPowerSchemeGuard(CPowerSchemeGuard* guard);
    // The time scale now (1 on a real machine; the virtual laptop's factor): the manual voltage test
    // shortens its test by it too.
    uint32_t TimeScale() const;
    void SetStopDialog(IStopDialog* dialog);

    // The run page's notification target. Both return only when no call of an earlier target is under way
    // on another thread (messages sent to the calling thread meanwhile are handled).
    void SetUiCallback(SessionUiCallback callback, void* context);
    void ClearUiCallback();

    // Composes the log's path and opens it: fresh, or for a resumed run appended to, reloading its earlier
    // lines into the text once (then a code 0 notification). False when no file could be opened or the
    // log-on has ended.
    bool OpenLogFile(HWND owner = nullptr);

    // Resets the events, notes whether management is on and starts the worker; false when a worker still
    // runs, none could be started or the log-on has ended.
    bool StartWorker();
    static DWORD WINAPI WorkerThread(LPVOID session);

    // Ends a run: cancels it, waits for the worker while handling messages sent to this thread, stops a
    // stress test the session started and, once the worker has ended (it restores management as it was
    // before the run at its end), deletes the resume record. With a parent, the parent is disabled and the
    // stop dialog shown meanwhile. May be called again at any time. False when the worker did not end
    // within kStopWaitMs (the worker deletes the record itself when it ends; the next Stop and the
    // destructor wait for it again).
    bool Stop(HWND parent);
    // Stop without a window; when the worker has not ended by then, waits for it without a bound (while
    // handling messages sent to this thread). Afterwards no thread of the session uses the engine.
    void StopAndWait();
    // The end of the log-on, first step, which waits for nothing: from now on the session starts nothing,
    // a run is cancelled, and a worker that still runs writes no record, starts no stress test and does not
    // restore management (the guard refuses it itself, and the end of the log-on stops it). Returns the
    // table state each core ran before the run, for the end's own restore of the cores, which comes first
    // (empty when no run was started). The engine, ended too, takes no test state from the worker.
    std::vector<int> EndSession();
    // The end of the log-on, within waitMs for all it waits for (while handling messages sent to this
    // thread), also from a message handled while a Stop waits: EndSession and its stress test stopped. The
    // resume record is the caller's to delete, with the configuration's other registry writes (a registry
    // call may hang). A record write or stress start that outlasts the wait undoes itself. The worker's
    // handle stays for Stop and the destructor. True when the worker (if any) has ended.
    bool EndForLogOff(DWORD waitMs);
    static constexpr DWORD kStopWaitMs = 60000;
    // Another bound for Stop's wait (tests).
    void SetStopWaitMs(DWORD ms) { m_stopWaitMs = ms; }
    // An event set whenever a Stop returns without the worker having ended (tests; none by default).
    void SetStopGaveUpEvent(HANDLE event) { m_stopGaveUp = event; }

    // The manual voltage test's held-state check, the search's own, on the user-interface thread: once every
    // core has been asked for a FID/VID (the manual state), true when every core runs it, false when every
    // core has ticked as often as the search allows without it. Messages sent to this thread are handled
    // meanwhile.
    bool CoresHold(int vid, int fid);

    void StopStressTest();
    // The stress test's result callback: 0 passed, 1 and 3 failed; others ignored.
    static void OnStressResult(void* context, int code);

    void NotifyUi(int code, const wchar_t* text, int a, int b, float x);
    void WriteLog(const std::wstring& text);
    void WriteLogSeparator();
    void UpdateTemperatureRange();
    bool AllEntriesDone() const;
    int FindVidIndex(int vid) const;

    std::wstring CopyLogText() const { return m_log.Text(); }
    bool IsWorkerRunning() const;
    float MinTemperature() const { return m_temperatures.Min(); }
    float MaxTemperature() const { return m_temperatures.Max(); }

    // What the configuration store saves from and restores into.
    IVoltageTestState& ConfigState();

    // ---- Fields read and written from outside ----------------------------------------------------------
    CConfigStore* m_pConfig;
    CCpuEngine* m_pEngine;
    std::vector<VoltageTestEntry> m_entries;
    int m_managementWasOn = 0;
    int m_resume = 0;  // a crashed run is resumed (set by the store; Stop clears it once that run has ended)
    int m_resumeEntry = 0;
    int m_resumeVidIndex = 0;
    int m_resumeTestNumber = 0;
    int m_minutesPerVoltage = 10;
    int m_cooldownSeconds = 30;
    std::atomic<int> m_totalTests{0};
    std::wstring m_logPath;
    HANDLE m_passEvent;
    HANDLE m_failEvent;
    HANDLE m_cancelEvent;

    class Plumbing;

private:
    void RunWorker();
    void RestoreOnce();

    std::wstring m_documentsFolder;
    VoltageSearchTables m_tables;
    CPowerSchemeGuard* m_pGuard = nullptr;
    IStopDialog* m_stopDialog = nullptr;

    DWORD m_stopWaitMs = kStopWaitMs;
    HANDLE m_stopGaveUp = nullptr;
    HANDLE m_hWorker = nullptr;
    DWORD m_workerId = 0;
    std::atomic<bool> m_stopRequested{false};
    // Set by EndSession, never cleared; the worker's record and stress-test starts check it under
    // m_endLock, which the end takes (within its bound) before its own work, so neither comes after it.
    std::atomic<bool> m_sessionEnded{false};
    std::timed_mutex m_endLock;
    // Set when a run starts; whoever restores management first (the worker at its end, or Stop) clears it,
    // and the end of the log-on, so that a worker that has not restored yet does not restore after it.
    std::atomic<bool> m_restorePending{false};
    // Set by a resume from the record; the next run re-enters the crashed one and clears it.
    std::atomic<bool> m_resumePending{false};
    bool m_logReloaded = false;
    bool m_inStop = false;

    CVoltageTestLog m_log;
    CSessionUiNotifier m_notifier;
    CTemperatureRange m_temperatures;
    std::unique_ptr<Plumbing> m_plumbing;
    std::unique_ptr<CStressGate> m_gate;
};

#endif
