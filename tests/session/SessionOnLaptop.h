// The voltage-test session over an engine on a virtual laptop, for whole runs in seconds:
// - the laptop's time scale shortens the session's cool-down, settle and test;
// - the laptop's strict stability model makes the first squaring below a threshold go wrong, so a
//   shortened test finds every instability however busy the machine is;
// - the stress kit runs its torture loop at the shortest transform length (8K words) only, with the
//   laptop's fault hook;
// - the cores are held cold (load 0), so the hidden thresholds that apply are the published cold ones.
#ifndef TARNWICK_TESTS_SESSION_SESSIONONLAPTOP_H
#define TARNWICK_TESTS_SESSION_SESSIONONLAPTOP_H

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/config/ConfigStore.h"
#include "engine/core/CpuEngine.h"
#include "engine/config/EngineConfigAdapter.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/session/VoltageTestSession.h"
#include "tests/common/FileBytes.h"
#include "tests/common/TempFolder.h"
#include "tests/engine/EngineOnLaptop.h"

// What one run announced through the callback. Declared before the SessionOnLaptop whose session it is given
// to, so that it outlives the session's worker also when a test stops early at a failed assertion.
struct SessionJournal {
    std::mutex lock;
    std::vector<int> testsPerEntry;      // code 4, by entry
    std::wstring lastText;               // code 0
    int codes[7] = {};
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // code 5
    HANDLE cooldown = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // code 6
    HANDLE testBegins = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // code 4
    HANDLE notified = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // any code, set as its call begins
    HWND sendTo = nullptr;  // with a window: every notification is also sent to it, as the run page does

    ~SessionJournal()
    {
        CloseHandle(finished);
        CloseHandle(cooldown);
        CloseHandle(testBegins);
        CloseHandle(notified);
    }
    static void Callback(void* context, int code, const wchar_t* text, int a, int b, float x);
};

// Expected result of an entry in an uninterrupted run: the lowest index whose VID is at or above the hidden
// threshold of its state, found after this many tests.
struct EntryExpectation {
    int stable;
    int tests;
    int thresholdIndex;
};

class SessionOnLaptop {
public:
    SessionOnLaptop(const char* profile, uint32_t scale, const std::wstring& keyPath, const std::wstring& folder);
    ~SessionOnLaptop();

    // The FID byte the processor runs when a state's FID byte is asked for: on a processor with IDA the
    // highest ratio runs accelerated.
    uint32_t RunningFid(int fid) const;
    // The hidden cold threshold of the FID byte a state runs at, as an index of the VID table (the table's
    // size when no index reaches it).
    int ThresholdIndex(int stateIndex);
    // The FID byte every core runs now.
    std::vector<uint32_t> CoreFids();
    // Every core runs the VID that the engine's table holds for the entry of its ratio (an accelerated
    // ratio is the highest entry's), at or above the hidden threshold of what it runs; with fids, every
    // core also runs the FID byte it ran then.
    void ExpectTableStates(const std::vector<uint32_t>* fids);
    EntryExpectation Expect(const VoltageTestEntry& e);

    // Whether the laptop's processor runs the table's state at all (a ratio at or above its lowest, a half
    // ratio or Super LFM only where it has them).
    bool ProcessorRuns(int stateIndex) const;
    // Disables the table's states that the laptop's processor does not run (ratios below its lowest, half
    // ratios it lacks), as a user unticks states that never take, and builds the session anew over the
    // rest. Such a state fails the held-state check, after its full bound.
    void OnlyStatesTheProcessorRuns();

    // Registers the journal, opens the log and starts the worker.
    bool Start(SessionJournal& journal);

    EngineOnLaptop rig;
    CCpuEngine* engine = nullptr;
    CEngineConfigAdapter engineConfig;
    CConfigStore store;
    CPowerSchemeGuard guard;
    std::unique_ptr<CVoltageTestSession> session;

private:
    void MakeSession();
    std::wstring m_folder;
};

// Whether the resume record ("VoltageTestingData") exists under the store's key.
bool RecordExists(const std::wstring& keyPath);

#endif
