#include "app/voltage/ManualVoltageTest.h"

#include <vector>

#include "app/voltage/CVoltageTestDlg.h"
#include "app/voltage/VoltageRunGate.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/core/ICpuEngine.h"

namespace {

// The test that runs, for the end of the log-on (user-interface thread only).
struct RunningManualTest {
    CVoltageTestDlg* dialog;
    ICpuEngine* engine;
    std::vector<int> statesBefore;
    bool endedForLogOff;
};
RunningManualTest* g_running = nullptr;

}  // namespace

int RunManualVoltageTest(const AppServices& services, CWnd* parent, int vid, int stateIndex)
{
    IAppShell* shell = services.shell;
    ICpuEngine* engine = services.engine;
    if (shell == nullptr || engine == nullptr || g_running != nullptr || stateIndex < 0 ||
        static_cast<size_t>(stateIndex) >= engine->PStateCount() || engine->SessionEnded())
        return 0;
    if (RefuseWhileRunEnds(services))
        return 0;
    const PStateRecord record = engine->PState(static_cast<size_t>(stateIndex));
    const bool governorRan = engine->IsGovernorOn() == 1;

    CVoltageTestDlg dialog(services, parent);
    dialog.m_frequency = record.frequencyKhz;
    dialog.m_voltage = engine->VidToVolts(vid);
    dialog.m_multiplier = record.multiplier;
    dialog.m_fid = record.fid;
    dialog.m_vid = vid;
    // What each core ran before the test: it runs that state's FID/VID again the moment the test ends. A
    // core whose ratio is in no entry of the table (the firmware's) gets the tested state's table FID/VID:
    // never the tested VID.
    RunningManualTest running{&dialog, engine, engine->RunningStateIndices(), false};
    for (int& before : running.statesBefore)
        if (before < 0 || static_cast<size_t>(before) >= engine->PStateCount())
            before = stateIndex;
    g_running = &running;
    shell->StartPowerSchemeGuard();
    // The governor stops; every core holds the state's FID at the tested VID until the test has ended. The
    // dialog checks that the cores run it before each start.
    engine->SetManualState(vid, record.fid);
    dialog.DoModal();
    if (running.endedForLogOff) {
        g_running = nullptr;
        return 0;  // the log-on ended meanwhile: the cores were given their states back then
    }

    // The cores first, before anything that can hang: the governor writes a state only when it moves to
    // another ratio, and without management nothing writes one, so the tested voltage (often one that has
    // just failed) would stay on the cores. Until they have their states back, an end of the log-on finds
    // the test and gives them back itself.
    engine->SetTableStates(running.statesBefore);
    g_running = nullptr;
    if (services.powerSchemeGuard != nullptr)
        services.powerSchemeGuard->Stop();  // the saved Windows values go back, on the guard's thread
    if (governorRan) {
        shell->StartPowerSchemeGuard();
        engine->StartGovernor();  // also ends the manual state
    } else {
        engine->StopGovernor();
        engine->EndManualState();
    }
    return dialog.m_passed == 1 ? 1 : 0;
}

std::vector<int> ManualVoltageTestStatesForLogOff()
{
    if (g_running == nullptr || g_running->endedForLogOff)
        return {};
    g_running->endedForLogOff = true;
    return g_running->statesBefore;
}

void EndManualVoltageTestForLogOff(DWORD waitMs)
{
    if (g_running != nullptr && g_running->endedForLogOff)
        g_running->dialog->StopTest(true, waitMs);
}
