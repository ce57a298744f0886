/*
 * Wires an application object to the engine of a virtual laptop and points the stress test's
 * launch and fault hooks at that laptop. The constructor installs the hooks and the destructor
 * takes them out again while the laptop still exists. In between, a test holds a state and waits
 * until the cores run it, and reads the dialogs through sent messages with a time limit. A
 * separate callback parks the session's worker between two events, so that a test decides when it
 * goes on.
 */
#include "tests/voltage/VoltageDialogRig.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "controls/ControlLibraryClasses.h"
#include "controls/SharedFonts.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/session/VoltageTestSession.h"
#include "engine/stress/TortureTest.h"
#include "platform/stress/FaultHook.h"
#include "platform/virtual/VirtualStabilityHook.h"
#include "resources/resource.h"
#include "tests/common/PollUntil.h"

namespace {

// Passes everything through except the two unnamed arguments, which it replaces with 8.
int ShortTorture(int memoryMb, uint32_t workerNumber, int minutes, uint32_t workerCount, int, int,
                 StressResultCallback callback, void* context)
{
    return RunTortureTest(memoryMb, workerNumber, minutes, workerCount, 8, 8, callback, context);
}

std::wstring TempFolder()
{
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    return path;
}

}  // namespace

// The header declares key before app, so key is already constructed when app takes its path.
VoltageDialogRig::VoltageDialogRig(const char* profile, uint32_t scale) : rig(profile), app(nullptr, key.Path())
{
    engine = &rig.Start();
    rig.control.SetTimeScale(scale);
    rig.control.SetStabilityModel(kStabilityStrict);  // a voltage below a threshold fails at once
    for (uint32_t c = 0; c < rig.laptop.Profile().coreCount; ++c)
        rig.control.SetCoreLoad(c, 0);
    // The static initializer runs once per process, however many rigs the tests build; the comma
    // expression only supplies a value to store.
    static const bool kitReady = (InitStressEngine(), true);
    (void)kitReady;
    InstallVirtualLaptopFaultHook(&rig.laptop);
    UseTorture(nullptr);
    CreateAppFonts(::GetDesktopWindow());
    RegisterControlLibraryClasses();
    // Without the program's resources linked in, no window of these tests can be created and every wait
    // for one only runs out.
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_VWIZ_INTRO), MAKEINTRESOURCEW(5) /* RT_DIALOG */) == nullptr)
        ADD_FAILURE() << "this test program holds no dialog templates: resources/Tarnwick.rc is not linked in";

    app.m_pCpuEngine = engine;
    // The prefix reports Windows 7: the management switch pins the scheme before it starts the guard.
    app.m_isVistaOrLater = 1;
    app.m_pPowerSchemeGuard = new CPowerSchemeGuard(key.Path(), app.m_isVistaOrLater);
    app.m_pVoltageTestSession = new CVoltageTestSession(&app.m_configStore, engine, TempFolder());
    app.m_pVoltageTestSession->SetPowerSchemeGuard(app.m_pPowerSchemeGuard);
}

// The stress test stops first, while its hooks are still in place. The fault hook was given the
// address of rig.laptop, so it is cleared here, before the members are destroyed.
VoltageDialogRig::~VoltageDialogRig()
{
    // Nothing of a test may outlive it.
    StopStressTest(false);
    if (app.m_pPowerSchemeGuard != nullptr)
        app.m_pPowerSchemeGuard->Stop();
    engine->EndManualState();
    SetStressLaunchSeams(StressLaunchSeams{});
    SetStressFaultHook(nullptr, nullptr);
}

bool VoltageDialogRig::Hold(int fid, int vid)
{
    engine->SetManualState(vid, fid);
    // Recorded before the wait, so the held values stand even when Hold returns false.
    heldFid = fid;
    heldVid = vid;
    return PollUntil([&] {
        const VirtualLaptopState s = rig.State();
        for (uint32_t c = 0; c < s.coreCount; ++c)
            if (s.cores[c].fid != static_cast<uint32_t>(fid) || s.cores[c].vid != static_cast<uint32_t>(vid))
                return false;
        // With no cores the loop finds no mismatch, so an empty state must not count as held.
        return s.coreCount > 0;
    }, kDialogBoundMs);
}

int VoltageDialogRig::Threshold(int fid)
{
    const VirtualLaptopState s = rig.State();
    for (uint32_t i = 0; i < s.stableVidCount; ++i)
        if (static_cast<int>(s.stableVids[i].fid) == fid)
            return static_cast<int>(s.stableVids[i].vid);
    return -1;
}

void VoltageDialogRig::UseTorture(decltype(StressLaunchSeams::torture) torture)
{
    // Each call replaces the whole set of seams; those other than torture go back to their
    // defaults.
    StressLaunchSeams seams{};
    seams.torture = torture != nullptr ? torture : ShortTorture;
    SetStressLaunchSeams(seams);
}

bool Answers(HWND window, DWORD timeoutMs)
{
    DWORD_PTR result = 0;
    // WM_NULL asks nothing of the window, so a nonzero return only shows that its thread handled a
    // message in time.
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

std::wstring TextOf(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    wchar_t text[512] = {};
    DWORD_PTR length = 0;
    if (control == nullptr ||
        SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, kDialogBoundMs, &length) == 0)
        return L"<no answer>";
    return text;
}

// Both events are manual-reset and start unset: once set they stay set, so it does not matter
// whether the wait or the SetEvent comes first.
RunWorkerHeld::RunWorkerHeld()
    : held(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

RunWorkerHeld::~RunWorkerHeld()
{
    CloseHandle(held);
    CloseHandle(release);
}

void RunWorkerHeld::Callback(void* context, int code, const wchar_t* text, int, int, float)
{
    auto* page = static_cast<RunWorkerHeld*>(context);
    // Once done is set, later matching lines pass straight through, so the worker is held only
    // once.
    if (code != kUiLogChanged || text == nullptr || page->done || std::wcsstr(text, L"Setting CPU to FID") == nullptr)
        return;
    page->done = true;
    SetEvent(page->held);
    // The wait has no time limit: the calling worker stays here until the test sets release, which
    // is what makes a Stop run out of time.
    WaitForSingleObject(page->release, INFINITE);
}
