// The end of the log-on (or a shutdown) while a voltage is being tested, from outside: Windows asks
// (WM_QUERYENDSESSION), then ends the session (WM_ENDSESSION) and may end the process the moment the main
// window's handler has returned. By then nothing may hold a tested voltage: every core runs the FID/VID the
// P-state table holds for the ratio it ran before the test, and the resume record ("VoltageTestingData") is
// gone, both during a manual test from the P-state list and during a run of the voltage optimization wizard;
// the handler has begun the driver service's removal. The process is then ended as Windows would end it,
// and what the cores run is read once more.
#include <windows.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/profiles/ProfileListRules.h"
#include "engine/config/ConfigBlob.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "resources/resource.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/PollUntil.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/MainWindowTest.h"

using namespace e2e;

namespace {

constexpr wchar_t kVoltageTestCaption[] = L"Processor Voltage Testing";
constexpr wchar_t kWizardCaption[] = L"Power Optimization Wizard";
constexpr wchar_t kResumeRecord[] = L"VoltageTestingData";
constexpr int kTopRow = static_cast<int>(kMobileCore2DuoPStates) - 1;  // FID 12
constexpr int kFactoryMinVid = 0x17;  // the first entry of the laptop's locked VID list
// The manual test: the top state at a VID below its table's, above its threshold so that the stress test
// runs on (the short test takes minutes at the time scale 1).
constexpr uint32_t kManualTestVid = 0x24;
// The wizard's run: ten minutes per voltage take a second, so the search goes on down while it is watched.
constexpr uint32_t kRunScale = 600;
constexpr DWORD kRunBoundMs = 300000;
// The end of the session waits for a run to end and for a stress test to stop: bounded generously.
constexpr UINT kEndSessionBoundMs = 120000;

class LogOff : public MainWindowTest {
protected:
    // The factory table as the program saves it at its orderly end.
    void ReadFactoryTable()
    {
        ASSERT_TRUE(Start());
        ExitCleanly();
        ConfigurationBlob blob;
        ASSERT_TRUE(ReadStoredConfiguration(kMobileCore2DuoPStates, &blob));
        table = blob.pStates;
    }

    // The table's VID for a FID byte; -1 when no available state has that ratio.
    int TableVid(uint32_t fid) const
    {
        for (const ConfigPStateEntry& s : table)
            if (s.available && static_cast<uint32_t>(s.fid) == fid)
                return s.vid;
        return -1;
    }

    // The ratio each core runs now.
    std::vector<uint32_t> Fids()
    {
        VirtualLaptopState state{};
        std::vector<uint32_t> fids;
        if (laptop->ReadState(&state))
            for (uint32_t c = 0; c < state.coreCount; ++c)
                fids.push_back(state.cores[c].fid);
        return fids;
    }

    // What each core runs before the test begins, once it keeps it for some ticks of the engine: the ratio
    // it gets back at the end of the log-on.
    void NoteStatesBefore()
    {
        ASSERT_TRUE(PollUntil([&] {
            fidsBefore = Fids();
            return !fidsBefore.empty() && HoldsForTicks(*laptop, [&] { return Fids() == fidsBefore; });
        })) << "the cores keep their ratios";
    }

    // Empty when every core runs, and asks for, the table state it ran before the test (its ratio then, at
    // the table's VID); else what the first core that does not runs.
    std::string CoresOffTheirStatesBefore()
    {
        VirtualLaptopState state{};
        if (!laptop->ReadState(&state) || state.coreCount == 0 || state.coreCount != fidsBefore.size())
            return "the laptop's state could not be read";
        for (uint32_t c = 0; c < state.coreCount; ++c) {
            const VirtualCoreState& k = state.cores[c];
            const int vid = TableVid(fidsBefore[c]);
            if (k.fid != fidsBefore[c] || k.requestedFid != fidsBefore[c] || vid != static_cast<int>(k.vid) ||
                vid != static_cast<int>(k.requestedVid)) {
                char text[160];
                std::snprintf(text, sizeof text, "core %u runs FID 0x%X VID 0x%X, asks FID 0x%X VID 0x%X, ran FID 0x%X before",
                              c, k.fid, k.vid, k.requestedFid, k.requestedVid, fidsBefore[c]);
                return text;
            }
        }
        return std::string();
    }

    // True when some core runs a VID below the table's for its ratio: a test state is held.
    bool TestStateHeld()
    {
        VirtualLaptopState state{};
        if (!laptop->ReadState(&state))
            return false;
        for (uint32_t c = 0; c < state.coreCount; ++c) {
            const int vid = TableVid(state.cores[c].fid);
            if (vid >= 0 && static_cast<int>(state.cores[c].vid) < vid)
                return true;
        }
        return false;
    }

    uint32_t ServiceRemovals()
    {
        VirtualLaptopState state{};
        return laptop->ReadState(&state) ? state.driverServiceRemovals : 0;
    }

    // Windows asks, then ends the session. When the handler has returned, the handler has begun the driver
    // service's removal, every core runs the table state it ran before the test and the record is gone;
    // nothing changes that for some ticks of the engine, nor when the process is ended as Windows ends it.
    void EndTheSessionAndExpectNothingHeld(const char* what)
    {
        const uint32_t removalsBefore = ServiceRemovals();
        DWORD_PTR allowed = 0;
        ASSERT_NE(::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                        kEndSessionBoundMs, &allowed), 0) << what;
        EXPECT_EQ(allowed, static_cast<DWORD_PTR>(TRUE)) << what << ": the program does not veto the end";
        DWORD_PTR ignored = 0;
        ASSERT_NE(::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                        kEndSessionBoundMs, &ignored), 0) << what << ": the end is handled";
        EXPECT_EQ(CoresOffTheirStatesBefore(), "") << what << ": when the handler returned";
        EXPECT_TRUE(ReadProductValue(kResumeRecord).empty()) << what << ": the resume record is gone";
        // The handler begins the removal on a thread of its own, which a busy machine may run only after the
        // handler has returned. The orderly take-down removes the service too, but not before the main
        // window's modal loop has ended, which the open test dialog or wizard holds off, and without the
        // engine, whose ticks are watched below: a count from it would not pass this test.
        EXPECT_TRUE(PollUntil([&] { return ServiceRemovals() > removalsBefore; }, kPollBoundMs))
            << what << ": the handler began the driver service's removal";

        std::string off;
        EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return (off = CoresOffTheirStatesBefore()).empty(); }))
            << what << ": after it: " << off;

        run.Kill();  // Windows ends the process
        EXPECT_EQ(CoresOffTheirStatesBefore(), "") << what << ": after the process has ended";
        EXPECT_TRUE(ReadProductValue(kResumeRecord).empty()) << what;
    }

    std::vector<ConfigPStateEntry> table;
    std::vector<uint32_t> fidsBefore;
};

}  // namespace

TEST_F(LogOff, DuringAManualTestEveryCoreRunsItsTableStateBeforeTheHandlerReturns)
{
    ASSERT_NO_FATAL_FAILURE(ReadFactoryTable());
    ASSERT_EQ(static_cast<uint32_t>(table[kTopRow].fid), kHighestFid);
    ASSERT_GT(static_cast<uint32_t>(table[kTopRow].vid), kManualTestVid);
    ASSERT_TRUE(Start());
    SetAllLoads(0);
    ASSERT_TRUE(laptop->SetStableVid(kHighestFid, kManualTestVid - 2));
    ASSERT_NO_FATAL_FAILURE(NoteStatesBefore());
    Click(IDC_CONFIGURE_PROFILES);

    // The row shows the VID to test; its Test button tests what the row shows.
    HWND voltage = Control(RowControlId(RowColumn::Voltage, kTopRow));
    ASSERT_NE(voltage, nullptr);
    ASSERT_TRUE(Send(voltage, CB_SETCURSEL, kManualTestVid - kFactoryMinVid, 0));
    ASSERT_TRUE(::PostMessageW(Control(RowControlId(RowColumn::Test, kTopRow)), BM_CLICK, 0, 0));
    HWND test = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (test = FindTopLevel(run.Id(), L"#32770", kVoltageTestCaption, true)) != nullptr; },
                          kGovernorBoundMs)) << "the voltage test dialog";
    ASSERT_TRUE(::PostMessageW(test, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0));
    ASSERT_TRUE(PollUntil([&] { return ControlText(test, IDC_VTEST_START) == L"&Stop Test"; }, kGovernorBoundMs))
        << "the stress test runs";
    ASSERT_TRUE(PollUntil([&] { return TestStateHeld(); }, kGovernorBoundMs)) << "the tested VID runs";

    EndTheSessionAndExpectNothingHeld("a manual test");
}

TEST_F(LogOff, DuringAWizardRunEveryCoreRunsItsTableStateAndTheRecordIsGone)
{
    ASSERT_NO_FATAL_FAILURE(ReadFactoryTable());
    ASSERT_TRUE(Start());
    laptop->SetTimeScale(kRunScale);
    SetAllLoads(0);
    ASSERT_NO_FATAL_FAILURE(NoteStatesBefore());

    HWND link = Control(IDC_RUN_VOLTAGE_WIZARD);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(::PostMessageW(link, BM_CLICK, 0, 0));
    HWND wizard = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (wizard = FindTopLevel(run.Id(), L"#32770", kWizardCaption, true)) != nullptr; },
                          kGovernorBoundMs)) << "the wizard opens";
    ASSERT_TRUE(PollUntil([&] { return FindDescendant(wizard, IDC_VWIZ_BRIEF) != nullptr; }, kGovernorBoundMs))
        << "the intro page";
    ASSERT_TRUE(::PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0));
    // The search goes down from each state's factory VID: a state below the table's is soon under test.
    ASSERT_TRUE(PollUntil([&] { return TestStateHeld() && !ReadProductValue(kResumeRecord).empty(); }, kRunBoundMs, 1))
        << "a VID below the table's is under test";

    EndTheSessionAndExpectNothingHeld("a wizard run");
}
