// The decisions of a voltage optimization run, apart from the threads, events and files that carry them
// out: for every entry the search from its start index down to its floor, the retry one VID step higher
// after a fail at the first voltage, the resume record before every test, the re-entry after a crash, the
// log texts and the notifications, and the rules that decide whether a test passed. The session's worker
// runs it over the real engine, guard, stress test and events; tests run it over fakes.
//
// What counts as a pass: a pass report of the stress test, or the test's full time run by every worker of
// the stress test that was started, counted from when the last of them began (a launch that starts late
// on a busy machine has tested nothing yet), with no fail report before, during the grace wait or after
// the stress test has stopped. A stress test that could not be started, one that ended without a report,
// and a processor that never took the state under test count as failed, never as passed. A state the
// processor does not take even at its factory VID cannot be tested at any voltage: its entry ends after
// that one test, done without a stable voltage, and its factory VID stays.
#ifndef TARNWICK_ENGINE_SESSION_VOLTAGESEARCH_H
#define TARNWICK_ENGINE_SESSION_VOLTAGESEARCH_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/cpu/PStateTable.h"
#include "engine/session/VoltageTestEntry.h"

// ---- What the search works on --------------------------------------------------------------------------

// A state's factory values (the engine's default table), as the search sets and names it.
struct VoltageSearchState {
    float multiplier = 0.0f;
    uint32_t mhz = 0;  // snapped, as shown
    int fid = 0;       // FID byte
    int vid = 0;       // factory VID
};

// Copies of the engine's tables as built; they do not change while the process runs.
struct VoltageSearchTables {
    std::vector<VidChoice> vids;          // lowest VID first
    std::vector<VidChoice> unlockedVids;  // VID 0 to 63
    std::vector<VoltageSearchState> states;

    const std::vector<VidChoice>& For(const VoltageTestEntry& e) const { return e.unlockedVids ? unlockedVids : vids; }
};

struct VoltageRunSettings {
    int minutesPerVoltage = 10;
    int cooldownSeconds = 30;
    std::wstring logPath;
    bool resume = false;  // this run re-enters a run that crashed the machine
    int resumeEntry = 0;
    int resumeVidIndex = 0;
    int resumeTestNumber = 0;
};

// ---- What the search asks of its surroundings -------------------------------------------------------

class IVoltageEngineOps {
public:
    virtual ~IVoltageEngineOps() = default;
    virtual void StopGovernor() = 0;
    virtual void StartGovernor() = 0;
    // Manual mode off, the governor left as it is (off during a run).
    virtual void EndManualState() = 0;
    // Every core back at the FID/VID the engine's table holds for the state it ran before the run, the
    // manual mode ended and the governor left as it is.
    virtual void ReturnToStatesBeforeRun() = 0;
    virtual bool IsGovernorOn() = 0;
    // Holds one FID/VID on all cores with the governor off.
    virtual void SetManualState(int vid, int fid) = 0;
    // True when every core reports running that FID byte and VID.
    virtual bool RunsState(int vid, int fid) = 0;
    // The ticks each core's worker has completed so far, in core order; each count only grows. A worker
    // writes the state it holds, then counts its tick, then reads what its core runs.
    virtual std::vector<uint64_t> CoreTicks() = 0;
    virtual int CoreCount() = 0;
    // Whole degrees Celsius, as last read.
    virtual int CoreTemperature(int core) = 0;
};

class IVoltageGuardOps {
public:
    virtual ~IVoltageGuardOps() = default;
    virtual bool IsRunning() = 0;
    // Pins the processor states of the power scheme where Windows has them (Vista and later, bound).
    virtual void Enforce() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

class IStressRunner {
public:
    virtual ~IStressRunner() = default;
    // False when nothing was started (then no report will come).
    virtual bool Start(int workers, int minutes) = 0;
    // True while a started stress test still has workers.
    virtual bool IsActive() = 0;
    // How long every worker of the started stress test has been running, from when the last of them began
    // (0 until then and after a stop).
    virtual uint64_t RunningMs() = 0;
    // Stops the stress test's workers and returns when they have ended (at once when none run).
    virtual void StopAndWait() = 0;
};

class IResumeRecordSink {
public:
    virtual ~IResumeRecordSink() = default;
    // Builds and saves the resume record from the entries as they stand; a record that cannot be built or
    // saved is left out and the test runs all the same.
    virtual void Save(int entryUnderTest, int vidIndex, int testNumber) = 0;
};

enum class WaitOutcome { Passed, Failed, Cancelled, TimedOut, Error };

class IWorkerWaits {
public:
    virtual ~IWorkerWaits() = default;
    // Clears the pass and fail reports before a test.
    virtual void ResetResults() = 0;
    // Waits for a pass, a fail or a cancel (the first of them when several are there): Passed, Failed,
    // Cancelled, TimedOut, or Error when the wait itself failed.
    virtual WaitOutcome WaitAny(uint32_t ms) = 0;
    // A pause that only a cancel ends: TimedOut when it ran its length, Cancelled, or Error.
    virtual WaitOutcome Pause(uint32_t ms) = 0;
    // True when a fail report is there or arrives within ms.
    virtual bool WaitFail(uint32_t ms) = 0;
    // True once a stop of the run was asked for, whether or not a wait has seen the cancel yet.
    virtual bool StopRequested() = 0;
    // A monotonic clock.
    virtual uint64_t NowMs() = 0;
    // The virtual laptop's time scale (at least 1); always 1 on a real machine.
    virtual uint32_t TimeScale() = 0;
};

class IVoltageLogSink {
public:
    virtual ~IVoltageLogSink() = default;
    // One line of the log (written to the file and the text, then notified as code 0).
    virtual void Line(const std::wstring& text) = 0;
    // A notification of codes 1 to 6 (code 0 belongs to Line).
    virtual void Notify(int code, int a, int b, float x) = 0;
};

// Notification codes of SessionUiCallback.
enum SessionUiCode : int {
    kUiLogChanged = 0,
    kUiStableFound = 1,  // a = entry, x = volts
    kUiEntryDone = 2,    // a = entry
    kUiProgress = 3,     // a = the test counter
    kUiTestBegins = 4,   // a = entry, b = test number, x = volts
    kUiFinished = 5,
    kUiCooldown = 6,     // a = seconds
};

// ---- Pieces the session shares with the search ----------------------------------------------------------

// Lowest and highest core temperature seen during the current test. Reset by the worker before a test and
// raised or lowered by it while the test runs; others read it.
class CTemperatureRange {
public:
    void Reset();
    void Update(int celsius);
    float Min() const;
    float Max() const;

private:
    mutable std::mutex m_lock;
    float m_min = 100000.0f;
    float m_max = -100000.0f;
};

// Starting and stopping the session's stress test, serialised between the worker and Stop. The guard runs
// only while a test runs (the governor is off during a run), so stopping a test stops the guard too.
class CStressGate {
public:
    CStressGate(IStressRunner& runner, IVoltageGuardOps& guard, IVoltageEngineOps& engine)
        : m_runner(runner), m_guard(guard), m_engine(engine) {}

    // Starts the guard when it is not running, marks a test as running and starts the stress test; false
    // when the stress test could not be started.
    bool Start(int workers, int minutes);
    // Stops a test started here, unless none runs or a stop is already under way.
    void StopIfRunning();
    bool Running() const { return m_running.load(); }

private:
    void StopLocked();

    IStressRunner& m_runner;
    IVoltageGuardOps& m_guard;
    IVoltageEngineOps& m_engine;
    std::mutex m_lock;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
};

// Management as it was before the run: every core first back at the table's state it ran before the run;
// then the guard and the governor when management was on, otherwise the guard stopped and the fixed
// FID/VID released, with the governor left off.
void RestoreManagement(IVoltageEngineOps& engine, IVoltageGuardOps& guard, bool managementWasOn);

// The held-state check, once a FID/VID has been asked of every core: Passed as soon as every core runs it.
// What a core runs may hang on the other cores' requests too (a package runs the highest of them), so the
// verdict that the state was not taken rests only on readings taken after every core has written it:
// Failed once every core's worker has ticked CVoltageSearch::kHeldStateTicks times since the check began
// (each has written the state then), and then that many times again (each has read its core back since),
// without it; or after CVoltageSearch::kHeldStateBoundMs when the cores stop ticking. Cancelled or Error
// when a pause between polls (kHeldStatePollMs, as IWorkerWaits::Pause answers) ends so.
WaitOutcome AwaitHeldState(IVoltageEngineOps& engine, const std::function<WaitOutcome(uint32_t)>& pause, int vid,
                           int fid);

// A duration shortened by the time scale (which is 1 on a real machine); a wait of some length never
// becomes 0.
uint32_t ScaledMs(uint64_t ms, uint32_t scale);

// The search moves one VID index at a time: down from each passed voltage to the next lower one, and up
// for the retry of an entry whose first voltage failed.
constexpr int kVidStep = 1;

// The tests a search plans from an index down to the bottom of its table: one for each step above index 0.
constexpr int TestsFrom(int vidIndex) { return vidIndex > 0 ? vidIndex / kVidStep : 0; }

// The tests planned for all entries from their start indices: the first range of the progress.
int PlannedTests(const std::vector<VoltageTestEntry>& entries);

// ---- The search -------------------------------------------------------------------------------------

struct VoltageSearchEnv {
    std::vector<VoltageTestEntry>& entries;
    const VoltageSearchTables& tables;
    const VoltageRunSettings& settings;
    std::atomic<int>& totalTests;
    IVoltageEngineOps& engine;
    CStressGate& stress;
    IStressRunner& runner;
    IResumeRecordSink& record;
    IWorkerWaits& waits;
    IVoltageLogSink& log;
    CTemperatureRange& temperatures;
};

enum class RunEnd { Finished, Stopped, Error };

class CVoltageSearch {
public:
    explicit CVoltageSearch(const VoltageSearchEnv& env) : m(env) {}

    // One run, from the first step to code 5, a stop or an error. Management is restored by the caller.
    RunEnd Run();

    // The engine's pauses and the held-state check, unscaled.
    static constexpr uint32_t kSettleMs = 2000;
    static constexpr uint32_t kWaitSliceMs = 3000;
    static constexpr uint32_t kFailGraceMs = 200;
    // Ticks a core's worker counts from a moment on until it has both written its state and recorded a
    // reading of its core after that moment: the first may have been under way (written before, read
    // after); the second writes after the first was counted, and counts itself only after the first
    // one's reading is recorded. Polled this often; a machine whose workers stop ticking is given up on
    // after the bound.
    static constexpr uint64_t kHeldStateTicks = 2;
    static constexpr uint32_t kHeldStatePollMs = 10;
    static constexpr uint32_t kHeldStateBoundMs = 60000;

private:
    size_t ReEnter();
    RunEnd RunEntries(size_t first);
    // The phases of one entry's search.
    bool FirstVoltage(VoltageTestEntry& e, int* first);
    bool Descend(size_t index, VoltageTestEntry& e, int r, RunEnd* end);
    bool RecordOutcome(size_t index, VoltageTestEntry& e, WaitOutcome outcome, int* r);
    bool CloseEntry(size_t index, VoltageTestEntry& e, int firstTested);
    bool RetryAbove(VoltageTestEntry& e, int failedIndex, int startWithoutRetry);
    void EndNotTestable(size_t index, VoltageTestEntry& e);
    RunEnd StopEnd() const { return m_error ? RunEnd::Error : RunEnd::Stopped; }
    WaitOutcome TestOnce(size_t index, VoltageTestEntry& e, int r);
    WaitOutcome AwaitResult(uint32_t scale, uint64_t durationMs, bool started);
    WaitOutcome SettleAt(int vid, int fid, uint32_t scale);
    bool AllDone() const;
    float Volts(const VoltageTestEntry& e, int index) const;
    const VoltageSearchState& StateOf(const VoltageTestEntry& e) const;
    void Line(const std::wstring& text) { m.log.Line(text); }

    VoltageSearchEnv m;
    int m_counter = 0;
    bool m_retry = false;
    bool m_stop = false;
    bool m_error = false;
    bool m_notHeldAtFactoryVid = false;  // set by the last test
    int m_storedVidIndex = 0;
    int m_storedTestNumber = 0;
};

#endif
