// A simulated machine for the voltage search: states with hidden lowest passing VID indices, a stress test
// whose behaviour each test can script, a clock that only the waits move, and a journal of everything the
// search did (tests, log lines, notifications, resume records, management changes). A test that reaches an
// index at or below a state's crash index throws MachineCrash out of the search, as the machine would end.
#ifndef TARNWICK_TESTS_SESSION_VOLTAGESEARCHWORLD_H
#define TARNWICK_TESTS_SESSION_VOLTAGESEARCHWORLD_H

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/session/VoltageSearch.h"

struct MachineCrash {};

// How one stress test behaves.
enum class Stress {
    ReportPass,     // reports a pass at once
    ReportFail,     // reports a fail at once
    RunsToTime,     // runs without a report until stopped
    EndsSilently,   // ends at once without a report
    FailInGrace,    // reports a pass, then a fail within the grace wait
    FailAfterStop,  // reports a pass, and a fail that is only seen after the stop
    StartFails,     // cannot be started
    NotHeld,        // the processor never reports the state under test
};

struct TestRecord {
    int entry;
    int vidIndex;
    bool operator==(const TestRecord& o) const { return entry == o.entry && vidIndex == o.vidIndex; }
};

struct SavedRecord {
    int entry;
    int vidIndex;
    int testNumber;
    std::vector<VoltageTestEntry> entries;
};

struct Notification {
    int code, a, b;
    float x;
};

class VoltageSearchWorld : public IVoltageEngineOps,
                           public IVoltageGuardOps,
                           public IStressRunner,
                           public IResumeRecordSink,
                           public IWorkerWaits,
                           public IVoltageLogSink {
public:
    // States 0..n-1 with FID bytes 6, 7, 8, ...; a VID table of `vids` entries from VID 0x10 up.
    VoltageSearchWorld(int states, int vids)
    {
        for (int i = 0; i < vids; ++i)
            tables.vids.push_back({0x10 + i, 0.7125f + 0.0125f * static_cast<float>(0x10 + i)});
        for (int i = 0; i < 64; ++i)
            tables.unlockedVids.push_back({i, 0.7125f + 0.0125f * static_cast<float>(i)});
        for (int s = 0; s < states; ++s) {
            VoltageSearchState st;
            st.fid = 6 + s;
            st.multiplier = static_cast<float>(6 + s);
            st.mhz = static_cast<uint32_t>(1000 + 167 * s);
            st.vid = 0x10 + vids - 1;
            tables.states.push_back(st);
            lowestPass.push_back(0);
            crashAt.push_back(-1);
            runs.push_back(true);
        }
    }

    // What the search runs over.
    VoltageSearchTables tables;
    std::vector<VoltageTestEntry> entries;
    VoltageRunSettings settings;
    std::atomic<int> totalTests{0};
    CTemperatureRange temperatures;
    CStressGate gate{*this, *this, *this};

    // The hidden machine: by state, the lowest VID index that passes and the index at or below which the
    // machine crashes (-1: never).
    std::vector<int> lowestPass;
    std::vector<int> crashAt;
    // By state: false when the processor never takes it, at whatever voltage.
    std::vector<bool> runs;
    // A script for a particular test (1-based, in the order the search sets states); otherwise by threshold.
    std::map<int, Stress> script;
    int cancelAtPause = -1;  // the pause of this number (1-based) is ended by a cancel
    int waitErrorAtTest = -1;
    bool stopRequested = false;
    int coreTemperature = 50;

    // The journal: every state the search set for a test, in order.
    std::vector<TestRecord> tests;
    std::vector<std::wstring> lines;
    std::vector<Notification> notes;
    std::vector<SavedRecord> records;
    std::vector<std::string> management;  // governor, manual and guard changes, in order
    int stressStarts = 0;
    int stressStops = 0;

    RunEnd Run()
    {
        totalTests.store(PlannedTests(entries));
        VoltageSearchEnv env{entries, tables, settings, totalTests, *this, gate, *this, *this, *this, *this,
                             temperatures};
        CVoltageSearch search(env);
        return search.Run();
    }

    int CountNotes(int code) const
    {
        int n = 0;
        for (const Notification& note : notes)
            n += note.code == code;
        return n;
    }
    bool Logged(const std::wstring& text) const
    {
        for (const std::wstring& l : lines)
            if (l == text)
                return true;
        return false;
    }

    // ---- IVoltageEngineOps
    void StopGovernor() override { governorOn = false, management.push_back("stop governor"); }
    void StartGovernor() override { governorOn = true, manual = false, management.push_back("start governor"); }
    void EndManualState() override { manual = false, management.push_back("end manual"); }
    void ReturnToStatesBeforeRun() override { manual = false, management.push_back("table states"); }
    bool IsGovernorOn() override { return governorOn; }
    void SetManualState(int vid, int fid) override
    {
        manual = true;
        governorOn = false;
        heldVid = vid;
        heldFid = fid;
        pausesAtSet = pauses;
        tests.push_back({EntryOfHeldState(), IndexOfHeldVid()});
    }
    bool RunsState(int vid, int fid) override
    {
        const int entry = EntryOfHeldState();
        if (entry >= 0 && !runs[static_cast<size_t>(entries[static_cast<size_t>(entry)].stateIndex)])
            return false;
        if (pauses < pausesAtSet + takesStateAfterPauses)
            return false;
        return CurrentScript() != Stress::NotHeld && vid == heldVid && fid == heldFid;
    }
    // Each core's worker completes one tick every pausesPerTick pauses, the second core's leadTicks ahead.
    std::vector<uint64_t> CoreTicks() override
    {
        const uint64_t slowest = static_cast<uint64_t>(pauses / pausesPerTick);
        return {slowest, slowest + static_cast<uint64_t>(leadTicks)};
    }
    int CoreCount() override { return 2; }
    int CoreTemperature(int) override { return coreTemperature; }

    // ---- IVoltageGuardOps
    bool IsRunning() override { return guardRunning; }
    void Enforce() override { management.push_back("enforce"); }
    void Start() override { guardRunning = true, management.push_back("start guard"); }
    void Stop() override { guardRunning = false, management.push_back("stop guard"); }

    // ---- IStressRunner
    bool Start(int workers, int minutes) override
    {
        const Stress s = CurrentScript();
        lastWorkers = workers;
        lastMinutes = minutes;
        const int entry = EntryOfHeldState();
        const int index = IndexOfHeldVid();
        if (entry >= 0) {
            const int state = entries[static_cast<size_t>(entry)].stateIndex;
            if (crashAt[static_cast<size_t>(state)] >= 0 && index <= crashAt[static_cast<size_t>(state)])
                throw MachineCrash();
        }
        ++stressStarts;  // every start asked for, also one that fails
        if (s == Stress::StartFails)
            return false;
        current = s;
        startedAt = now;
        active = s != Stress::EndsSilently;
        reported = false;
        failPending = false;
        if (waitErrorAtTest == static_cast<int>(tests.size()))
            waitError = true;
        return true;
    }
    bool IsActive() override { return active; }
    uint64_t RunningMs() override
    {
        if (!active || now < startedAt + lateBeginMs)
            return 0;
        return now - startedAt - lateBeginMs;
    }
    void StopAndWait() override
    {
        ++stressStops;
        active = false;
        if (current == Stress::FailAfterStop)
            failPending = true;
    }

    // ---- IResumeRecordSink
    void Save(int entry, int vidIndex, int testNumber) override
    {
        records.push_back({entry, vidIndex, testNumber, entries});
    }

    // ---- IWorkerWaits
    void ResetResults() override { failPending = false; }
    WaitOutcome WaitAny(uint32_t ms) override
    {
        if (waitError) {
            waitError = false;
            return WaitOutcome::Error;
        }
        if (!reported) {
            reported = true;
            switch (current) {
            case Stress::ReportPass:
            case Stress::FailAfterStop: return WaitOutcome::Passed;
            case Stress::FailInGrace: failPending = true; return WaitOutcome::Passed;
            case Stress::ReportFail: return WaitOutcome::Failed;
            default: break;
            }
        }
        now += ms;
        return WaitOutcome::TimedOut;
    }
    WaitOutcome Pause(uint32_t ms) override
    {
        ++pauses;
        pauseLengths.push_back(ms);
        if (pauses == cancelAtPause)
            return WaitOutcome::Cancelled;
        now += ms;
        return WaitOutcome::TimedOut;
    }
    bool WaitFail(uint32_t ms) override
    {
        now += failPending ? 0 : ms;
        const bool f = failPending;
        failPending = false;
        return f;
    }
    bool StopRequested() override { return stopRequested; }
    uint64_t NowMs() override { return now; }
    uint32_t TimeScale() override { return scale; }

    // ---- IVoltageLogSink
    void Line(const std::wstring& text) override { lines.push_back(text); }
    void Notify(int code, int a, int b, float x) override
    {
        notes.push_back({code, a, b, x});
        if (onNotify)
            onNotify(notes.back());
    }

    std::function<void(const Notification&)> onNotify;

    bool governorOn = false;
    bool manual = false;
    bool guardRunning = false;
    int heldVid = -1;
    int heldFid = -1;
    int lastWorkers = 0;
    int lastMinutes = 0;
    uint32_t scale = 1;
    uint64_t now = 0;
    uint64_t startedAt = 0;
    uint64_t lateBeginMs = 0;  // the workers of every stress test begin this long after its start
    int pauses = 0;
    int pausesPerTick = 1;
    int leadTicks = 0;  // the fastest core's worker is this many ticks ahead of the slowest one's
    int pausesAtSet = 0;
    int takesStateAfterPauses = 0;  // the processor reports a state set only this many pauses later
    std::vector<uint32_t> pauseLengths;

private:
    Stress CurrentScript() const
    {
        auto it = script.find(static_cast<int>(tests.size()));
        if (it != script.end())
            return it->second;
        const int entry = EntryOfHeldState();
        if (entry < 0)
            return Stress::ReportFail;
        const int state = entries[static_cast<size_t>(entry)].stateIndex;
        return IndexOfHeldVid() >= lowestPass[static_cast<size_t>(state)] ? Stress::ReportPass : Stress::ReportFail;
    }
    int EntryOfHeldState() const
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (tables.states[static_cast<size_t>(entries[i].stateIndex)].fid == heldFid)
                return static_cast<int>(i);
        return -1;
    }
    int IndexOfHeldVid() const
    {
        for (size_t i = 0; i < tables.vids.size(); ++i)
            if (tables.vids[i].vid == heldVid)
                return static_cast<int>(i);
        return -1;
    }

    Stress current = Stress::ReportPass;
    bool active = false;
    bool reported = false;
    bool failPending = false;
    bool waitError = false;
};

// An entry as the session builds it, with the fields a scenario sets.
inline VoltageTestEntry MakeEntry(int state, int start, int floor = -1, int stable = -1, bool done = false)
{
    VoltageTestEntry e;
    e.stateIndex = state;
    e.startVidIndex = start;
    e.floorVidIndex = floor;
    e.stableVidIndex = stable;
    e.done = done;
    return e;
}

#endif
