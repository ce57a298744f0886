// The course of one manual voltage test and its verdict, apart from the dialog's window and threads.
//
// A test runs from Begin until its stop has ended (EndStop). The stress test reports from its own threads,
// once per worker, and a report can come while the test is being stopped; every report counts for the
// test it belongs to. A failure sticks: a pass that comes with or after it changes nothing. The verdict
// the caller reads (Passed) is 1 only once a test that reported a pass and no failure has been stopped
// completely, so that no worker can still report; a test stopped by the user or at the temperature limit
// before any report leaves it as it was. Before any completed test it is 0: an untested voltage never
// counts as passed.
//
// Not synchronised: the dialog keeps it under its own lock.
#ifndef TARNWICK_APP_VOLTAGE_MANUALTESTSTATE_H
#define TARNWICK_APP_VOLTAGE_MANUALTESTSTATE_H

enum class ManualTestPhase { Idle, Running, Stopping };

// What the reports so far say about the test.
enum class ManualTestVerdict { None, Passed, Failed };

class CManualTestState {
public:
    // Idle -> Running, forgetting the reports of an earlier test; false in any other phase.
    bool Begin();
    // A stress-test report: 0 passed, 1 and 3 failed, others ignored. Reports outside a test are ignored.
    // Returns the test's verdict after it.
    ManualTestVerdict Report(int code);
    // Running -> Stopping: true for the one request that must carry the stop out; false while a stop is
    // under way or no test runs (a second Stop, Esc while stopping), which then need nothing more.
    bool RequestStop();
    // Stopping -> Idle, once every worker has ended: the verdict becomes the caller's result.
    void EndStop();
    // A start refused because the cores do not run the state under test: no pass, whatever an earlier test
    // said (only while Idle).
    void Untestable();

    ManualTestPhase Phase() const { return m_phase; }
    ManualTestVerdict Verdict() const;
    bool Busy() const { return m_phase != ManualTestPhase::Idle; }
    int Passed() const { return m_passed; }

private:
    ManualTestPhase m_phase = ManualTestPhase::Idle;
    bool m_passSeen = false;
    bool m_failSeen = false;
    int m_passed = 0;
};

#endif
