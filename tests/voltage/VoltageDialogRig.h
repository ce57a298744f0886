// The voltage windows over an engine on a virtual laptop, in this process: the application object holds
// the engine, a power-scheme guard and a voltage-test session as start-up would leave them, and the stress
// test runs the program's torture loop (held to its shortest transform length) with the laptop's fault
// hook, or a torture routine of the test's own. The laptop's time scale shortens the tests; the cores are
// held cold (load 0), so the thresholds that apply are the published cold ones.
#ifndef TARNWICK_TESTS_VOLTAGE_VOLTAGEDIALOGRIG_H
#define TARNWICK_TESTS_VOLTAGE_VOLTAGEDIALOGRIG_H

#include <windows.h>

#include <string>

#include "app/CVelthorncascadeApp.h"
#include "engine/stress/StressLaunch.h"
#include "tests/common/PollUntil.h"
#include "tests/config/TestKey.h"
#include "tests/engine/EngineOnLaptop.h"

class VoltageDialogRig {
public:
    VoltageDialogRig(const char* profile, uint32_t scale);
    ~VoltageDialogRig();

    // Holds one FID/VID on every core as the P-state list does before it opens the test dialog, and
    // returns when every core of the laptop runs it.
    bool Hold(int fid, int vid);
    // What was last held, for the dialog's check of the state under test.
    int heldFid = -1;
    int heldVid = -1;
    // The laptop's cold threshold of a FID byte; -1 when it has none.
    int Threshold(int fid);
    // A torture routine in place of the program's (null: the program's, held to its shortest length).
    void UseTorture(decltype(StressLaunchSeams::torture) torture);

    EngineOnLaptop rig;
    CCpuEngine* engine = nullptr;
    TestKey key;
    CVelthorncascadeApp app;
};

// The run page's handler of the session's log, held once the log says "Setting CPU to FID" for the first
// time: the run's worker stays in it (a Stop waits for it in vain) and sets its test state as soon as it is
// released.
struct RunWorkerHeld {
    RunWorkerHeld();
    ~RunWorkerHeld();
    RunWorkerHeld(const RunWorkerHeld&) = delete;
    RunWorkerHeld& operator=(const RunWorkerHeld&) = delete;
    static void Callback(void* context, int code, const wchar_t* text, int, int, float);
    bool done = false;
    HANDLE held;
    HANDLE release;
};

// The bound of the dialogs' waits (PollUntil) for what the session's threads and the stress workers do: it
// only stops a hang.
constexpr DWORD kDialogBoundMs = kPollBoundMs;
// True when the window handles a sent message within the bound: its thread is not stuck.
bool Answers(HWND window, DWORD timeoutMs = kDialogBoundMs);
// The text of a control, read with a bounded sent message; "<no answer>" when the window did not answer.
std::wstring TextOf(HWND dialog, int id);

#endif
