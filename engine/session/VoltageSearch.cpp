#include "engine/session/VoltageSearch.h"

#include <algorithm>

#include "engine/session/VoltageLogTexts.h"

// ---- Temperatures, the stress gate, restoring management ----------------------------------------------

void CTemperatureRange::Reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_min = 100000.0f;
    m_max = -100000.0f;
}

void CTemperatureRange::Update(int celsius)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const float t = static_cast<float>(celsius);
    if (t < m_min)
        m_min = t;
    if (t > m_max)
        m_max = t;
}

float CTemperatureRange::Min() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_min;
}

float CTemperatureRange::Max() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_max;
}

bool CStressGate::Start(int workers, int minutes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_guard.IsRunning()) {
        m_guard.Enforce();
        m_guard.Start();
    }
    // Marked before the start, so that whatever the start leaves behind (the guard, a half-started
    // launch) is undone by the stop that follows every test.
    m_running.store(true);
    return m_runner.Start(workers, minutes);
}

void CStressGate::StopIfRunning()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_running.load() && !m_stopping.load())
        StopLocked();
}

void CStressGate::StopLocked()
{
    m_stopping.store(true);
    m_runner.StopAndWait();
    m_stopping.store(false);
    m_running.store(false);
    if (m_guard.IsRunning() && !m_engine.IsGovernorOn())
        m_guard.Stop();
}

void RestoreManagement(IVoltageEngineOps& engine, IVoltageGuardOps& guard, bool managementWasOn)
{
    // The governor writes a state only when it changes the ratio, and without management nothing writes
    // one: the voltage last tested (often the one that failed) would stay.
    engine.ReturnToStatesBeforeRun();
    if (managementWasOn) {
        guard.Enforce();
        guard.Start();
        engine.StartGovernor();
    } else {
        guard.Stop();
        engine.EndManualState();
    }
}

uint32_t ScaledMs(uint64_t ms, uint32_t scale)
{
    if (scale < 1)
        scale = 1;
    const uint64_t scaled = ms / scale;
    if (scaled == 0)
        return ms == 0 ? 0 : 1;
    return scaled > 0xFFFFFFFEull ? 0xFFFFFFFEu : static_cast<uint32_t>(scaled);
}

int PlannedTests(const std::vector<VoltageTestEntry>& entries)
{
    int sum = 0;
    for (const VoltageTestEntry& e : entries)
        sum += TestsFrom(e.startVidIndex);
    return sum;
}

// ---- The search -------------------------------------------------------------------------------------

namespace {

const VoltageSearchState kNoState{};

// The floor as an index: -1 stands for no floor, which is index 0.
int FloorOf(const VoltageTestEntry& e) { return e.floorVidIndex < 0 ? 0 : e.floorVidIndex; }

}  // namespace

const VoltageSearchState& CVoltageSearch::StateOf(const VoltageTestEntry& e) const
{
    if (e.stateIndex < 0 || static_cast<size_t>(e.stateIndex) >= m.tables.states.size())
        return kNoState;
    return m.tables.states[static_cast<size_t>(e.stateIndex)];
}

float CVoltageSearch::Volts(const VoltageTestEntry& e, int index) const
{
    const std::vector<VidChoice>& table = m.tables.For(e);
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return 0.0f;
    return table[static_cast<size_t>(index)].volts;
}

bool CVoltageSearch::AllDone() const
{
    for (const VoltageTestEntry& e : m.entries)
        if (!e.done)
            return false;
    return true;
}

RunEnd CVoltageSearch::Run()
{
    m.engine.StopGovernor();
    m_counter = 0;
    m_retry = false;
    m_stop = false;
    m_error = false;
    m_storedVidIndex = 0;
    m_storedTestNumber = 0;

    size_t first = 0;
    if (!m.settings.resume) {
        Line(LogSeparatorText());
        Line(FormatLogPlain(kLogSessionStarted));
        Line(FormatLogFileName(m.settings.logPath));
        Line(LogSeparatorText());
        Line(FormatLogPlain(kLogDisabling));
    } else {
        first = ReEnter();
    }
    return RunEntries(first);
}

// The run that crashed the machine is taken up where its record says: the entry under test is either
// retried one step higher (it had passed nothing) or closed at its last passed index, which then bounds
// every later entry from below.
size_t CVoltageSearch::ReEnter()
{
    Line(LogSeparatorText());
    Line(FormatLogPlain(kLogResuming));
    Line(LogSeparatorText());
    Line(FormatLogPlain(kLogDisabling));

    const size_t n = m.entries.size();
    const int l = m.settings.resumeEntry;
    if (l < 0 || static_cast<size_t>(l) >= n)
        return 0;  // the record names no entry of this session: nothing to take up
    const size_t li = static_cast<size_t>(l);
    m_counter = std::max(0, m.settings.resumeTestNumber);
    VoltageTestEntry& e = m.entries[li];
    size_t first = li + 1;

    if (e.startVidIndex < 0) {
        e.done = true;  // an entry that cannot be searched was never under test
    } else if (e.stableVidIndex < 0) {
        // The crash came at the entry's first voltage, which is the higher of its start and its floor.
        if (RetryAbove(e, std::max(e.startVidIndex, FloorOf(e)), FindVidIndex(m.tables.For(e), StateOf(e).vid)))
            first = li;
    } else {
        e.done = true;
        // The crash came one step below the stored (stable) index: the tests planned below that are skipped.
        m_counter += TestsFrom(m.settings.resumeVidIndex - 2 * kVidStep);
        if (first < n) {
            const VoltageTestEntry& next = m.entries[first];
            Line(FormatLogState(kLogContinuing, next.stateIndex, StateOf(next).mhz));
            for (size_t j = first; j < n; ++j)
                m.entries[j].floorVidIndex = e.stableVidIndex;
        }
    }

    for (size_t i = 0; i <= li; ++i) {
        const VoltageTestEntry& done = m.entries[i];
        if (done.stableVidIndex >= 0)
            m.log.Notify(kUiStableFound, static_cast<int>(i), 0, Volts(done, done.stableVidIndex));
        if (done.done)
            m.log.Notify(kUiEntryDone, static_cast<int>(i), 0, 0.0f);
    }
    m.log.Notify(kUiProgress, m_counter, 0, 0.0f);
    return first;
}

RunEnd CVoltageSearch::RunEntries(size_t first)
{
    size_t i = first;
    while (i < m.entries.size()) {
        if (AllDone())
            break;
        VoltageTestEntry& e = m.entries[i];
        if (e.done) {
            ++i;
            continue;
        }
        if (m_stop)
            return StopEnd();
        int r = 0;
        if (!FirstVoltage(e, &r)) {
            ++i;
            continue;
        }
        RunEnd end = RunEnd::Finished;
        if (!Descend(i, e, r, &end))
            return end;
        if (CloseEntry(i, e, r))
            ++i;
    }
    m.log.Notify(kUiFinished, 0, 0, 0.0f);
    return RunEnd::Finished;
}

// The index an entry's search starts at: the higher of its start and its floor. False, with the entry
// done, when it has nothing to test.
bool CVoltageSearch::FirstVoltage(VoltageTestEntry& e, int* first)
{
    if (e.startVidIndex < 0 || static_cast<size_t>(e.startVidIndex) >= m.tables.For(e).size()) {
        // The factory VID is not in the table: there is no voltage to start from, so the state is left
        // as it is rather than tested at a voltage it was never given.
        e.done = true;
        return false;
    }
    const int r = std::max(e.startVidIndex, FloorOf(e));
    if (static_cast<size_t>(r) >= m.tables.For(e).size()) {
        e.done = true;  // a floor above the table's top: nothing this entry may test
        return false;
    }
    *first = r;
    return true;
}

// Tests the entry from index r down to its floor, one voltage after another, until one fails, the entry is
// done or the run stops. False, with the run's end, when the run ends here.
bool CVoltageSearch::Descend(size_t index, VoltageTestEntry& e, int r, RunEnd* end)
{
    const VoltageSearchState& state = StateOf(e);
    const int f = FloorOf(e);
    Line(FormatLogFidVolts(kLogStartingFid, state.multiplier, state.mhz, Volts(e, e.startVidIndex)));
    if ((m.settings.resume && m_retry) || m_counter == 0)
        m_storedVidIndex = r;

    bool ended = false;
    while (r >= f) {
        if (ended || e.done || AllDone())
            break;
        if (m_stop) {
            e.done = true;
            *end = StopEnd();
            return false;
        }
        if (m.waits.StopRequested()) {
            // A stop that arrived while no wait was watching for it.
            Line(FormatLogPlain(kLogTerminated));
            e.done = true;
            *end = RunEnd::Stopped;
            return false;
        }
        const WaitOutcome outcome = TestOnce(index, e, r);
        if (m_notHeldAtFactoryVid) {
            EndNotTestable(index, e);
            return true;
        }
        ended = RecordOutcome(index, e, outcome, &r);
        m_storedVidIndex = r;
        r -= kVidStep;
    }

    if (m_stop) {
        e.done = true;
        *end = StopEnd();
        return false;
    }
    return true;
}

// Logs and records one test's outcome at index *r. True when the descent ends with it; *r becomes 0 where
// nothing below may be tested any more (a retried entry that failed again, an error).
bool CVoltageSearch::RecordOutcome(size_t index, VoltageTestEntry& e, WaitOutcome outcome, int* r)
{
    const VoltageSearchState& state = StateOf(e);
    switch (outcome) {
    case WaitOutcome::Passed:
        e.bestMaxTemperature = m.temperatures.Max();
        if (*r == e.startVidIndex)
            e.firstMaxTemperature = m.temperatures.Max();
        Line(FormatLogFidVolts(kLogPassed, state.multiplier, state.mhz, Volts(e, *r)));
        e.stableVidIndex = *r;
        m.log.Notify(kUiStableFound, static_cast<int>(index), 0, Volts(e, *r));
        m.log.Notify(kUiProgress, m_counter, 0, 0.0f);
        if (m_retry) {
            // A retry that passes ends the entry: the tests planned below it are skipped.
            e.done = true;
            m_retry = false;
            m_counter += TestsFrom(*r - kVidStep);
        }
        Line(FormatLogMaxTemperature(m.temperatures.Max()));
        return false;
    case WaitOutcome::Failed:
        Line(FormatLogFidVolts(kLogFailed, state.multiplier, state.mhz, Volts(e, *r)));
        if (e.stableVidIndex >= 0)
            e.done = true;
        if (m_retry)
            *r = 0;
        Line(FormatLogMaxTemperature(m.temperatures.Max()));
        return true;
    case WaitOutcome::Cancelled:
    case WaitOutcome::TimedOut:
        Line(FormatLogPlain(kLogTerminated));
        m_stop = true;
        return true;
    case WaitOutcome::Error:
        Line(FormatLogFid(kLogUnknownError, state.multiplier, state.mhz));
        m_stop = true;
        m_error = true;
        *r = 0;
        return true;
    }
    return false;
}

// After the descent: an entry with a stable voltage is complete (true: on to the next entry). One whose
// first voltage failed is tried again one step above it (false: the same entry again), unless that step is
// beyond the table's top.
bool CVoltageSearch::CloseEntry(size_t index, VoltageTestEntry& e, int firstTested)
{
    const VoltageSearchState& state = StateOf(e);
    if (e.done && e.stableVidIndex < 0)
        return true;  // ended as not testable
    if (e.stableVidIndex >= 0) {
        Line(FormatLogFidVolts(kLogComplete, state.multiplier, state.mhz, Volts(e, e.stableVidIndex)));
        m.log.Notify(kUiEntryDone, static_cast<int>(index), 0, 0.0f);
        e.done = true;
        return true;
    }
    // The first voltage failed: the entry is tried again one step above the voltage that failed.
    return !RetryAbove(e, firstTested, e.startVidIndex);
}

// Plans one more test of the entry one step above the index that failed (or crashed). True when that step
// is in the table; otherwise the entry ends without a stable voltage and with the start index given.
bool CVoltageSearch::RetryAbove(VoltageTestEntry& e, int failedIndex, int startWithoutRetry)
{
    e.done = false;
    e.startVidIndex = failedIndex + kVidStep;
    m.totalTests.fetch_add(1);
    m_retry = true;
    if (static_cast<size_t>(e.startVidIndex) < m.tables.For(e).size())
        return true;
    e.done = true;
    e.startVidIndex = startWithoutRetry;
    m.totalTests.fetch_sub(1);
    m_retry = false;
    Line(FormatLogState(kLogFatal, e.stateIndex, StateOf(e).mhz));
    return false;
}

// The processor did not take the entry's state at its factory VID: no voltage is to blame, and every
// further test would count as failed without testing anything. The entry ends with the factory VID kept,
// and the plan loses the tests it had counted for it beyond the one that ran.
void CVoltageSearch::EndNotTestable(size_t index, VoltageTestEntry& e)
{
    Line(FormatLogState(kLogNotTestable, e.stateIndex, StateOf(e).mhz));
    e.done = true;
    m_retry = false;
    m.totalTests.fetch_sub(TestsFrom(e.startVidIndex - kVidStep));
    m.log.Notify(kUiEntryDone, static_cast<int>(index), 0, 0.0f);
    m.log.Notify(kUiProgress, m_counter, 0, 0.0f);
}

// One test at index r: record, cool-down, hold the state, stress test, verdict. Returns Passed, Failed,
// Cancelled or Error.
WaitOutcome CVoltageSearch::TestOnce(size_t index, VoltageTestEntry& e, int r)
{
    const uint32_t scale = m.waits.TimeScale();
    const VoltageSearchState& state = StateOf(e);
    const VidChoice& vid = m.tables.For(e)[static_cast<size_t>(r)];
    m_notHeldAtFactoryVid = false;

    m.record.Save(static_cast<int>(index), m_storedVidIndex, m_storedTestNumber);

    const int cooldown = m.settings.cooldownSeconds;
    Line(FormatLogCooldown(cooldown));
    m.log.Notify(kUiCooldown, cooldown, 0, 0.0f);
    WaitOutcome w = m.waits.Pause(ScaledMs(static_cast<uint64_t>(std::max(0, cooldown)) * 1000u, scale));
    if (w != WaitOutcome::TimedOut)
        return w == WaitOutcome::Error ? WaitOutcome::Error : WaitOutcome::Cancelled;

    Line(FormatLogFidVolts(kLogSettingCpu, state.multiplier, state.mhz, vid.volts));
    Line(FormatLogFidVolts(kLogStressBegin, state.multiplier, state.mhz, vid.volts));
    w = SettleAt(vid.vid, state.fid, scale);
    if (w == WaitOutcome::Cancelled || w == WaitOutcome::Error)
        return w;
    const bool held = w == WaitOutcome::Passed;
    m_notHeldAtFactoryVid = !held && vid.vid == state.vid && e.stableVidIndex < 0;

    m.temperatures.Reset();
    m.waits.ResetResults();
    const int minutes = std::max(1, m.settings.minutesPerVoltage);
    // A processor that does not run the state under test would test another voltage: no stress test then,
    // and the test counts as failed.
    const bool started = held && m.stress.Start(m.engine.CoreCount(), minutes);
    m_storedTestNumber = m_counter;
    ++m_counter;
    m.log.Notify(kUiTestBegins, static_cast<int>(index), m_counter, vid.volts);

    WaitOutcome result = AwaitResult(scale, static_cast<uint64_t>(minutes) * 60000u, started);
    // A fail report that arrives just after a pass still makes the test a failure.
    if (result == WaitOutcome::Passed && m.waits.WaitFail(ScaledMs(kFailGraceMs, scale)))
        result = WaitOutcome::Failed;
    m.stress.StopIfRunning();
    // The stop waits for every stress worker to end, so no report of this test can come later than now.
    if (result == WaitOutcome::Passed && m.waits.WaitFail(0))
        result = WaitOutcome::Failed;
    return result;
}

WaitOutcome CVoltageSearch::SettleAt(int vid, int fid, uint32_t scale)
{
    m.engine.SetManualState(vid, fid);
    WaitOutcome w = m.waits.Pause(ScaledMs(kSettleMs, scale));
    if (w != WaitOutcome::TimedOut)
        return w == WaitOutcome::Error ? WaitOutcome::Error : WaitOutcome::Cancelled;
    // The engine's core workers apply the state at their next tick; a shortened settle may come first, and
    // on a busy machine the ticks come late: the verdict waits for them, not for a time.
    return AwaitHeldState(m.engine, [this](uint32_t ms) { return m.waits.Pause(ms); }, vid, fid);
}

namespace {

// Whether every core's worker has counted at least `ticks` ticks more than at the mark.
bool EveryCoreTickedSince(const std::vector<uint64_t>& mark, const std::vector<uint64_t>& now, uint64_t ticks)
{
    if (now.size() < mark.size())
        return false;
    for (size_t c = 0; c < mark.size(); ++c)
        if (now[c] < mark[c] + ticks)
            return false;
    return true;
}

}  // namespace

WaitOutcome AwaitHeldState(IVoltageEngineOps& engine, const std::function<WaitOutcome(uint32_t)>& pause, int vid,
                           int fid)
{
    // Two marks: from the first, every core has written the state once its worker has ticked enough; from
    // the second, set then, every core has read back what it runs with all the writes made.
    std::vector<uint64_t> mark = engine.CoreTicks();
    bool written = false;
    for (uint32_t waited = 0;; waited += CVoltageSearch::kHeldStatePollMs) {
        // The counts before the readings: readings at least as new as the counts promise.
        const std::vector<uint64_t> ticks = engine.CoreTicks();
        if (engine.RunsState(vid, fid))
            return WaitOutcome::Passed;
        if (EveryCoreTickedSince(mark, ticks, CVoltageSearch::kHeldStateTicks)) {
            if (written)
                return WaitOutcome::Failed;
            written = true;
            mark = ticks;
        }
        if (waited >= CVoltageSearch::kHeldStateBoundMs)
            return WaitOutcome::Failed;
        const WaitOutcome w = pause(CVoltageSearch::kHeldStatePollMs);
        if (w != WaitOutcome::TimedOut)
            return w == WaitOutcome::Error ? WaitOutcome::Error : WaitOutcome::Cancelled;
    }
}

WaitOutcome CVoltageSearch::AwaitResult(uint32_t scale, uint64_t durationMs, bool started)
{
    if (!started)
        return WaitOutcome::Failed;
    const uint64_t duration = ScaledMs(durationMs, scale);
    for (;;) {
        if (m.stress.Running()) {
            for (int c = 0; c < m.engine.CoreCount(); ++c)
                m.temperatures.Update(m.engine.CoreTemperature(c));
        }
        const WaitOutcome w = m.waits.WaitAny(ScaledMs(kWaitSliceMs, scale));
        if (w != WaitOutcome::TimedOut)
            return w;
        if (m.runner.RunningMs() > duration)
            return WaitOutcome::Passed;  // every worker ran the whole time and none reported a fail
        if (m.runner.IsActive())
            continue;  // still running, or its workers have not all begun yet
        // The stress test is gone: only a report it left behind can tell what happened.
        const WaitOutcome last = m.waits.WaitAny(0);
        return last == WaitOutcome::TimedOut ? WaitOutcome::Failed : last;
    }
}
