// The engine's side of the P-state table: reading the limits from the processor, building the table and
// the VID choices, the ACPI lookups, and the locked edits.
#include <cstdio>

#include "engine/core/CpuEngine.h"
#include "platform/sync/ScopedLock.h"
#include "driver/DeviceProtocol.h"
#include "engine/machine/DriverClient.h"
#include "engine/machine/Machine.h"

namespace {
constexpr unsigned kRatioMeasuredCores = 4;
constexpr int kRatioReadsPerCore = 20;
constexpr DWORD kRatioReadIntervalMs = 10;
}  // namespace

const ProcessorPssInfo* CCpuEngine::FirstAcpiRecord() const
{
    if (m_pAcpi == nullptr || m_pAcpi->processors.empty())
        return nullptr;
    return m_pAcpi->processors[0];
}

int CCpuEngine::FindMinAcpiVid()
{
    const AcpiVidPick pick = ::FindMinAcpiVid(FirstAcpiRecord(), Scale());
    std::printf("Found min acpi voltage: %f\n", pick.found ? pick.volts : 100.0);
    return pick.vid;
}

int CCpuEngine::FindMaxAcpiVid()
{
    const AcpiVidPick pick = ::FindMaxAcpiVid(FirstAcpiRecord(), Scale());
    std::printf("Found max acpi voltage: %f\n", pick.found ? pick.volts : -100.0);
    return pick.vid;
}

int CCpuEngine::IsAcpiState(int fid, int superLfm)
{
    return ::IsAcpiState(FirstAcpiRecord(), fid, superLfm);
}

int CCpuEngine::ChooseVidForMultiplier(int fid)
{
    return ::ChooseVidForMultiplier(FirstAcpiRecord(), fid, m_coreMaxVid[0], Scale());
}

void CCpuEngine::ReadLimits()
{
    HANDLE self = GetCurrentThread();
    Sleep(10);
    const DWORD_PTR original = Machine().SetThreadAffinity(self, 1);

    uint32_t low = 0, high = 0;
    const bool statusOk = ReadMsr(MSR_IA32_PERF_STATUS, &low, &high) != FALSE;
    const uint64_t perfStatus = (static_cast<uint64_t>(high) << 32) | low;
    const bool ceOk = ReadMsr(MSR_PLATFORM_INFO_CE, &low, &high) != FALSE;
    const uint64_t msrCe = (static_cast<uint64_t>(high) << 32) | low;
    PerfStatusFields fields = DecodePerfStatusFields(perfStatus, msrCe);
    ProcessorPssInfo* acpi = m_pAcpi != nullptr && !m_pAcpi->processors.empty() ? m_pAcpi->processors[0] : nullptr;
    const VidScale scale = Scale();
    if (!ceOk) {
        // Without MSR 0xCE a zero would pull every ACPI state's VID down to 0: take the firmware's highest
        // VID as the ceiling instead, and the running VID as the floor candidate.
        const AcpiVidPick highest = ::FindMaxAcpiVid(acpi, scale);
        fields.maxVid = highest.found ? (highest.vid & kVidMask) : fields.currentVid;
        fields.lowVidCandidate = fields.currentVid;
    }
    // A failed IA32_PERF_STATUS read delivers VID 0, which is no VID the processor runs: leave it out of
    // the lowest VID.
    if (!statusOk)
        fields.currentVid = fields.lowVidCandidate;
    m_startFid = fields.currentFid;
    m_startVid = fields.currentVid;

    // The highest ratio, measured with IDA (turbo) held off so that no read reports a boosted ratio.
    DisengageIda();
    std::vector<PerfStatusRead> reads;
    const unsigned measured = m_coreCount < kRatioMeasuredCores ? m_coreCount : kRatioMeasuredCores;
    for (unsigned c = 0; c < measured; ++c) {
        Machine().SetThreadAffinity(self, static_cast<DWORD_PTR>(1) << c);
        Sleep(0);
        for (int i = 0; i < kRatioReadsPerCore; ++i) {
            const bool ok = ReadMsr(MSR_IA32_PERF_STATUS, &low, &high) != FALSE;
            reads.push_back({ok, (static_cast<uint64_t>(high) << 32) | low});
            Sleep(kRatioReadIntervalMs);
        }
    }
    Machine().SetThreadAffinity(self, 1);
    EngageIda();
    const int highestFid = MeasuredHighestFid(reads, statusOk ? fields.firstHighestFid : 0);

    const RatioFlags flags = DetectRatioFlags(m_pModelEntry, m_busClockKhz, m_cpuType, acpi);
    m_superLfm = flags.superLfm;
    m_fractionalRatios = flags.fractionalRatios;
    const int lowestFid = LowestFidFor(m_pModelEntry, m_superLfm);

    const FidSearchClock clock = {m_busClockKhz, m_halfBusClockKhz, m_fractionalRatios != 0, m_superLfm != 0};
    NormaliseAcpiStates(acpi, lowestFid, highestFid, fields.maxVid, clock);
    const int minVid = LowestVid(fields.currentVid, fields.lowVidCandidate, acpi, scale);

    for (unsigned c = 0; c < kMaxCores; ++c) {
        m_coreMinFid[c] = lowestFid;
        m_coreMaxFid[c] = highestFid;
        m_coreMinVid[c] = minVid;
        m_coreMaxVid[c] = fields.maxVid;
    }
    if (original != 0)
        Machine().SetThreadAffinity(self, original);
}

void CCpuEngine::BuildVidTables()
{
    std::vector<VidChoice> locked, unlocked;
    BuildVidChoices(m_coreMinVid[0], m_coreMaxVid[0], Scale(), &locked, &unlocked);
    for (const VidChoice& v : locked)
        m_vidTable.push_back(new VidChoice(v));
    for (const VidChoice& v : unlocked)
        m_unlockedVidTable.push_back(new VidChoice(v));
}

bool CCpuEngine::BuildPStateTable()
{
    PStateTableInputs in;
    in.busClockKhz = m_busClockKhz;
    in.halfBusClockKhz = m_halfBusClockKhz;
    in.lowestFid = m_coreMinFid[0];
    in.highestFid = m_coreMaxFid[0];
    in.minVid = m_coreMinVid[0];
    in.maxVid = m_coreMaxVid[0];
    in.fractionalRatios = m_fractionalRatios;
    in.superLfm = m_superLfm;
    in.scale = Scale();
    in.acpi = FirstAcpiRecord();

    std::vector<PStateRecord> records;
    std::vector<FidChoice> fids;
    std::printf("Start multiplier: %d, end multiplier: %d, step: %d\n", FidRatioTenths(in.lowestFid),
                FidRatioTenths(in.highestFid), 10);
    if (!BuildPStateRecords(in, &records, &fids))
        return false;
    int normal = 0;
    for (const PStateRecord& r : records) {
        if (r.superLfm)
            std::printf("SLFM state, multiplier: %f, frequency: %d, voltage: %fV\n", r.multiplier, r.frequencyKhz,
                        r.voltage);
        else
            std::printf("DBG, PowerState %d, freq: %d, mult: %f, voltage: %fV, acpi state: %d\n", normal++,
                        r.frequencyKhz, r.multiplier, r.voltage, r.inAcpiTable);
        m_pStates.push_back(new PStateRecord(r));
        m_defaultPStates.push_back(new PStateRecord(r));
    }
    for (const FidChoice& f : fids)
        m_fidTable.push_back(new FidChoice(f));
    std::printf("DBG: initialized power states: %d, max fid: %d, max mult: %f\n", static_cast<int>(records.size()),
                in.highestFid, FidToMultiplier(in.highestFid));
    return true;
}

std::vector<unsigned> CCpuEngine::CoresLastGiven(int fid) const
{
    std::vector<unsigned> cores;
    ScopedLock readings(m_readingsLock);
    for (unsigned c = 0; c < m_coreCount && c < kMaxCores; ++c)
        if (m_coreSetFid[c] == fid)
            cores.push_back(c);
    return cores;
}

void CCpuEngine::SetStateVid(int vidTableIndex, int stateIndex, int selector)
{
    bool news;
    {
        AllLocks hold(*this);
        news = SetStateVidLocked(vidTableIndex, stateIndex, selector);
    }
    if (news)
        TellOfCoresOffTable();
}

bool CCpuEngine::SetStateVidLocked(int vidTableIndex, int stateIndex, int selector)
{
    // After the end of the log-on the cores keep what its restore wrote: no edit, no write.
    if (m_sessionEnded)
        return false;
    const std::vector<VidChoice*>& table = selector == 1 ? m_unlockedVidTable : m_vidTable;
    if (vidTableIndex < 0 || static_cast<size_t>(vidTableIndex) >= table.size() || stateIndex < 0 ||
        static_cast<size_t>(stateIndex) >= m_pStates.size())
        return false;
    PStateRecord* r = m_pStates[stateIndex];
    const bool changed = r->vid != table[vidTableIndex]->vid;
    r->vid = table[vidTableIndex]->vid;
    r->voltage = table[vidTableIndex]->volts;
    // The governor writes a state only when it moves to another one: a core given this state keeps the
    // voltage it was given until then. The cores are those the engine last wrote the state's ratio to (what
    // they report lags a write by up to a tick), and they are written under the locks the governor's
    // writes take, so no governor write of the old VID can follow. A held manual state is left to its owner.
    bool news = false;
    if (changed && m_manualMode == 0)
        for (unsigned c : CoresLastGiven(r->fid))
            WriteCoreChecked(c, stateIndex, r->fid, r->vid, &news);
    return news;
}

void CCpuEngine::SetStateMultiplier(int stateIndex, float multiplier)
{
    bool news;
    {
        AllLocks hold(*this);
        news = SetStateMultiplierLocked(stateIndex, multiplier);
    }
    if (news)
        TellOfCoresOffTable();
}

bool CCpuEngine::SetStateMultiplierLocked(int stateIndex, float multiplier)
{
    if (m_sessionEnded)
        return false;  // as SetStateVid
    // Only the Super LFM entry's ratio can be changed; its multiplier follows, so that the time spent in
    // the edited state is still counted.
    bool news = false;
    if (stateIndex >= 0 && static_cast<size_t>(stateIndex) < m_pStates.size() && m_pStates[stateIndex]->superLfm) {
        PStateRecord* r = m_pStates[stateIndex];
        const int before = r->fid;
        r->fid = MultiplierToFid(multiplier, 1);
        r->superLfm = 1;
        r->frequencyKhz = static_cast<int>(static_cast<double>(m_halfBusClockKhz) * multiplier);
        r->multiplier = FidToMultiplier(r->fid);
        // The cores given the entry run its new ratio at once, as after a VID edit.
        if (r->fid != before && m_manualMode == 0)
            for (unsigned c : CoresLastGiven(before))
                WriteCoreChecked(c, stateIndex, r->fid, r->vid, &news);
    }
    return news;
}

void CCpuEngine::EnableState(int stateIndex)
{
    AllLocks hold(*this);
    if (stateIndex >= 0 && static_cast<size_t>(stateIndex) < m_pStates.size())
        m_pStates[stateIndex]->available = 1;
}

void CCpuEngine::DisableState(int stateIndex)
{
    AllLocks hold(*this);
    if (stateIndex >= 0 && static_cast<size_t>(stateIndex) < m_pStates.size())
        m_pStates[stateIndex]->available = 0;
}

void CCpuEngine::ResetTimeInState()
{
    AllLocks hold(*this);
    for (PStateRecord* r : m_pStates)
        r->timeInStateMs = 0;
}

PStateRecord* CCpuEngine::FindStateByMultiplier(float multiplier, int superLfm)
{
    const int i = ::FindStateByMultiplier(m_pStates, multiplier, superLfm);
    return i < 0 ? nullptr : m_pStates[i];
}

PStateRecord* CCpuEngine::FindStateByFid(int fid, int* index)
{
    const int i = ::FindStateByFid(m_pStates, fid);
    if (i < 0)
        return nullptr;
    if (index != nullptr)
        *index = i;
    return m_pStates[i];
}

PStateRecord* CCpuEngine::FindNearestEnabledState(uint32_t targetKhz, int* index)
{
    const int i = ::FindNearestEnabledState(m_pStates, m_stateEnabled, targetKhz);
    if (index != nullptr)
        *index = i;
    return m_pStates.empty() ? nullptr : m_pStates[i];
}
