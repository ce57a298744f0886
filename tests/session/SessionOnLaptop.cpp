#include "tests/session/SessionOnLaptop.h"

#include <gtest/gtest.h>

#include "engine/config/Registry.h"
#include "engine/cpu/CpuCodes.h"
#include "engine/stress/StressLaunch.h"
#include "engine/stress/TortureTest.h"
#include "platform/stress/FaultHook.h"
#include "platform/virtual/VirtualStabilityHook.h"

namespace {

// The squarings a torture minute stands for: a whole row of the shortest length (1000 squarings) and more.
// Under the laptop's strict stability model any squaring below a threshold goes wrong, the first one
// included, so no test below a threshold passes, however few squarings a busy machine manages.
constexpr double kSquaringsPerMinute = 1000.0;

// The squarings of this worker thread so far; counted by the fault hook, which the kit calls once per
// squaring on the worker's own thread.
thread_local uint64_t t_squarings = 0;

void CountingFaultHook(void* laptop, uint32_t workerIndex, double* data, size_t count)
{
    ++t_squarings;
    VirtualLaptopFaultHook(laptop, workerIndex, data, count);
}

// The torture's clock: seconds of work done rather than of time passed, so that a slow or starved worker
// tests as much as a fast one before it reports a pass.
double SquaringSeconds()
{
    return static_cast<double>(t_squarings) * 60.0 / kSquaringsPerMinute;
}

// The program's torture loop, held to the shortest transform length of its list, which passes after a
// minute of its squaring clock. The session's own time for a voltage is much longer (see MakeSession):
// the verdict comes from the squarings, not from how the machine's threads were scheduled.
int ShortTorture(int memoryMb, uint32_t workerNumber, int, uint32_t workerCount, int, int,
                 StressResultCallback callback, void* context)
{
    TortureEnvironment env;
    env.now = SquaringSeconds;
    return RunTortureTest(memoryMb, workerNumber, 1, workerCount, 8, 8, callback, context, env);
}

}  // namespace

void SessionJournal::Callback(void* context, int code, const wchar_t* text, int a, int b, float x)
{
    auto* j = static_cast<SessionJournal*>(context);
    {
        std::lock_guard<std::mutex> lock(j->lock);
        if (code >= 0 && code < 7)
            ++j->codes[code];
        if (code == kUiTestBegins && a >= 0) {
            if (j->testsPerEntry.size() <= static_cast<size_t>(a))
                j->testsPerEntry.resize(static_cast<size_t>(a) + 1, 0);
            ++j->testsPerEntry[static_cast<size_t>(a)];
        }
        if (code == kUiLogChanged && text != nullptr)
            j->lastText = text;
    }
    SetEvent(j->notified);
    if (j->sendTo != nullptr)
        SendMessageW(j->sendTo, WM_APP, static_cast<WPARAM>(code), 0);
    if (code == kUiFinished)
        SetEvent(j->finished);
    if (code == kUiCooldown)
        SetEvent(j->cooldown);
    if (code == kUiTestBegins)
        SetEvent(j->testBegins);
}

SessionOnLaptop::SessionOnLaptop(const char* profile, uint32_t scale, const std::wstring& keyPath,
                                 const std::wstring& folder)
    : rig(profile), engineConfig(nullptr), store(keyPath), guard(keyPath, 1), m_folder(folder)
{
    engine = &rig.Start();
    engineConfig = CEngineConfigAdapter(engine);
    rig.control.SetTimeScale(scale);
    rig.control.SetStabilityModel(kStabilityStrict);
    for (uint32_t c = 0; c < rig.laptop.Profile().coreCount; ++c)
        rig.control.SetCoreLoad(c, 0);

    static const bool kitReady = (InitStressEngine(), true);
    (void)kitReady;
    SetStressFaultHook(CountingFaultHook, &rig.laptop);
    StressLaunchSeams seams{};
    seams.torture = ShortTorture;
    SetStressLaunchSeams(seams);

    MakeSession();
}

void SessionOnLaptop::MakeSession()
{
    session.reset(new CVoltageTestSession(&store, engine, m_folder));
    session->SetPowerSchemeGuard(&guard);
    // Sixty minutes per voltage: at the tests' time scale of 1200 the session would pass a voltage by time
    // only after 3 s, a distant fallback behind the torture's own pass after its squarings; a shorter time
    // can pass a voltage below a threshold when a busy machine has let the workers square only a little.
    session->m_minutesPerVoltage = 60;
}

bool SessionOnLaptop::ProcessorRuns(int stateIndex) const
{
    const LaptopProfile& p = rig.laptop.Profile();
    const int fid = engine->PState(static_cast<size_t>(stateIndex)).fid;
    return FidRatioTenths(fid) >= FidRatioTenths(p.minFid) && (p.halfRatios || !(fid & kFidHalfRatio)) &&
           (p.superLfm || !(fid & kFidSuperLfm));
}

void SessionOnLaptop::OnlyStatesTheProcessorRuns()
{
    for (size_t i = 0; i < engine->PStateCount(); ++i)
        if (!ProcessorRuns(static_cast<int>(i)))
            engine->DisableState(static_cast<int>(i));
    MakeSession();
}

SessionOnLaptop::~SessionOnLaptop()
{
    session.reset();
    guard.Stop();
    SetStressLaunchSeams(StressLaunchSeams{});
    SetStressFaultHook(nullptr, nullptr);
}

uint32_t SessionOnLaptop::RunningFid(int fid) const
{
    const LaptopProfile& p = rig.laptop.Profile();
    if (p.idaFid != 0 && static_cast<uint32_t>(fid) == p.maxFid)
        return p.idaFid;
    return static_cast<uint32_t>(fid);
}

int SessionOnLaptop::ThresholdIndex(int stateIndex)
{
    const int fid = static_cast<int>(RunningFid(engine->DefaultPStates().at(static_cast<size_t>(stateIndex)).fid));
    const VirtualLaptopState s = rig.State();
    int threshold = -1;
    for (uint32_t i = 0; i < s.stableVidCount; ++i)
        if (static_cast<int>(s.stableVids[i].fid) == fid)
            threshold = static_cast<int>(s.stableVids[i].vid);
    if (threshold < 0)
        return -1;
    const std::vector<VidChoice*>& vids = engine->VidTable();
    for (size_t i = 0; i < vids.size(); ++i)
        if (vids[i]->vid >= threshold)
            return static_cast<int>(i);
    return static_cast<int>(vids.size());
}

EntryExpectation SessionOnLaptop::Expect(const VoltageTestEntry& e)
{
    EntryExpectation x;
    x.thresholdIndex = ThresholdIndex(e.stateIndex);
    const int t = x.thresholdIndex;
    const int start = e.startVidIndex;
    x.stable = t;
    if (start >= t)
        x.tests = start - t + 1 + (t > 0 ? 1 : 0);  // passes down to t, then one fail below it
    else
        x.tests = t - start + 1;  // fails up to t, then the pass at t ends the entry
    return x;
}

std::vector<uint32_t> SessionOnLaptop::CoreFids()
{
    const VirtualLaptopState s = rig.State();
    std::vector<uint32_t> fids;
    for (uint32_t c = 0; c < s.coreCount; ++c)
        fids.push_back(s.cores[c].fid);
    return fids;
}

void SessionOnLaptop::ExpectTableStates(const std::vector<uint32_t>* fids)
{
    const VirtualLaptopState s = rig.State();
    ASSERT_EQ(s.coreCount, rig.laptop.Profile().coreCount);
    for (uint32_t c = 0; c < s.coreCount; ++c) {
        const VirtualCoreState& core = s.cores[c];
        SCOPED_TRACE(testing::Message() << "core " << c << " runs FID 0x" << std::hex << core.fid << " VID 0x"
                                        << core.vid);
        const std::vector<PStateRecord> table = engine->PStates();
        const PStateRecord* entry = nullptr;
        for (const PStateRecord& r : table)
            if (RunningFid(r.fid) == core.fid)
                entry = &r;
        ASSERT_NE(nullptr, entry) << "a ratio of the table";
        EXPECT_EQ(static_cast<uint32_t>(entry->vid), core.vid) << "the table's VID for the ratio";
        EXPECT_GE(core.vid, core.stableVid) << "at or above the hidden threshold";
        if (fids != nullptr && c < fids->size()) {
            EXPECT_EQ((*fids)[c], core.fid) << "the ratio it ran before the run";
        }
    }
}

bool SessionOnLaptop::Start(SessionJournal& journal)
{
    session->SetUiCallback(&SessionJournal::Callback, &journal);
    session->OpenLogFile();
    return session->StartWorker();
}

bool RecordExists(const std::wstring& keyPath)
{
    CRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    return r.SetKey(keyPath, 0) && r.ValueExists(kVoltageTestingDataValue);
}
