#include "tests/session/SessionOnLaptop.h"

#include <gtest/gtest.h>

#include "engine/config/Registry.h"
#include "engine/cpu/CpuCodes.h"
#include "engine/stress/StressLaunch.h"
#include "engine/stress/TortureTest.h"
#include "platform/stress/FaultHook.h"
#include "platform/virtual/VirtualStabilityHook.h"

namespace {

// The program's torture loop, held to the shortest transform length of its list.
int ShortTorture(int memoryMb, uint32_t workerNumber, int minutes, uint32_t workerCount, int, int,
                 StressResultCallback callback, void* context)
{
    return RunTortureTest(memoryMb, workerNumber, minutes, workerCount, 8, 8, callback, context);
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
    for (uint32_t c = 0; c < rig.laptop.Profile().coreCount; ++c)
        rig.control.SetCoreLoad(c, 0);

    static const bool kitReady = (InitStressEngine(), true);
    (void)kitReady;
    InstallVirtualLaptopFaultHook(&rig.laptop);
    StressLaunchSeams seams{};
    seams.torture = ShortTorture;
    SetStressLaunchSeams(seams);

    MakeSession();
}

void SessionOnLaptop::MakeSession()
{
    session.reset(new CVoltageTestSession(&store, engine, m_folder));
    session->SetPowerSchemeGuard(&guard);
    session->SetTimeScaleWord(&rig.laptop.Control()->timeScale);
    // Three minutes per voltage (the intro page's shortest choice): at the tests' time scales a test runs for
    // some 150 ms, long enough that the test one step below a threshold finds its error also while the
    // machine is busy with other work; much shorter tests can end before the stress test has squared.
    session->m_minutesPerVoltage = 3;
}

void SessionOnLaptop::OnlyStatesTheProcessorRuns()
{
    const LaptopProfile& p = rig.laptop.Profile();
    for (size_t i = 0; i < engine->m_pStates.size(); ++i) {
        const int fid = engine->m_pStates[i]->fid;
        const bool runs = FidRatioTenths(fid) >= FidRatioTenths(p.minFid) && (p.halfRatios || !(fid & kFidHalfRatio)) &&
                          (p.superLfm || !(fid & kFidSuperLfm));
        if (!runs)
            engine->DisableState(static_cast<int>(i));
    }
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
    const int fid = static_cast<int>(RunningFid(engine->m_defaultPStates[static_cast<size_t>(stateIndex)]->fid));
    const VirtualLaptopState s = rig.State();
    int threshold = -1;
    for (uint32_t i = 0; i < s.stableVidCount; ++i)
        if (static_cast<int>(s.stableVids[i].fid) == fid)
            threshold = static_cast<int>(s.stableVids[i].vid);
    if (threshold < 0)
        return -1;
    const std::vector<VidChoice*>& vids = engine->m_vidTable;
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
        const PStateRecord* entry = nullptr;
        for (const PStateRecord* r : engine->m_pStates)
            if (RunningFid(r->fid) == core.fid)
                entry = r;
        ASSERT_NE(nullptr, entry) << "a ratio of the table";
        EXPECT_EQ(static_cast<uint32_t>(entry->vid), core.vid) << "the table's VID for the ratio";
        EXPECT_GE(core.vid, core.stableVid) << "at or above the hidden threshold";
        if (fids != nullptr && c < fids->size())
            EXPECT_EQ((*fids)[c], core.fid) << "the ratio it ran before the run";
    }
}

bool SessionOnLaptop::Start(SessionJournal& journal)
{
    session->SetUiCallback(&SessionJournal::Callback, &journal);
    session->OpenLogFile();
    return session->StartWorker();
}

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int serial = 0;
    m_path = std::wstring(base) + L"TarnwickSession-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(++serial);
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((m_path + L"\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((m_path + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    RemoveDirectoryW(m_path.c_str());
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD n = 0;
    while (ReadFile(h, chunk, sizeof chunk, &n, nullptr) && n > 0)
        bytes.append(chunk, n);
    CloseHandle(h);
    return bytes;
}

bool RecordExists(const std::wstring& keyPath)
{
    CRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    return r.SetKey(keyPath, 0) && r.ValueExists(kVoltageTestingDataValue);
}
