/*
 * Builds the engine's P-state table from MSR values, the processor model row and the ACPI states,
 * and searches it afterwards. The VID scale, ratio flags and lowest FID come first, because
 * NormaliseAcpiStates and BuildPStateRecords take values of that kind as inputs.
 * BuildPStateRecords then makes one record per ratio, with voltages taken from the ACPI states
 * where they allow less than the maximum. The Find functions work on a list of pointers to such
 * records and answer with an index. No state is kept here between calls.
 */
#include "engine/cpu/PStateTable.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr int kCoreVidStep = 25;           // half-millivolts: 12.5 mV per VID step
constexpr int kCoreVidBase = 1425;         // 0.7125 V at VID 0
constexpr int kDesktopType1VidBase = 1650; // 0.825 V at VID 0 on type-1 desktop processors
constexpr int kLowestRatio = 6;
constexpr uint32_t kSuperLfmMinBusKhz = 199000;
constexpr int kMaxVidCode = 63;
}  // namespace

// A type-1 processor takes the fixed scale even when a model row matched; the row counts only for
// other types. Units are half-millivolts: with step 25 and base 1425, VID 32 is 1425 + 32 * 25 =
// 2225, or 1.1125 V.
VidScale VidScaleFor(int cpuType, uint8_t isMobile, const CpuModelEntry* row)
{
    if (cpuType == 1)
        return {kCoreVidStep, isMobile ? kCoreVidBase : kDesktopType1VidBase};
    if (row != nullptr)
        return {row->vidStep, row->vidBase};
    return {kCoreVidStep, kCoreVidBase};
}

// Written out by hand because timeInStateMs is copied through load and store. A field added to the
// record must be added here too, or assignment will silently drop it. Only the time is copied
// atomically, not the record as a whole.
PStateRecord& PStateRecord::operator=(const PStateRecord& other)
{
    available = other.available;
    inAcpiTable = other.inAcpiTable;
    frequencyKhz = other.frequencyKhz;
    vid = other.vid;
    fid = other.fid;
    multiplier = other.multiplier;
    voltage = other.voltage;
    superLfm = other.superLfm;
    timeInStateMs.store(other.timeInStateMs.load());
    return *this;
}

PerfStatusFields DecodePerfStatusFields(uint64_t perfStatus, uint64_t msrCe)
{
    PerfStatusFields f;
    // The current FID is bits 15:8 and the VID bits 5:0, so low bits of 0x0A23 give FID 0x0A and
    // VID 0x23.
    f.currentFid = static_cast<int>((perfStatus >> 8) & 0xFF);
    f.currentVid = static_cast<int>(perfStatus & 0x3F);
    f.firstHighestFid = HighestFidOf(perfStatus);
    f.lowVidCandidate = static_cast<int>((msrCe >> 48) & 0x3F);
    f.maxVid = static_cast<int>((msrCe >> 32) & 0x3F);
    return f;
}

int HighestFidOf(uint64_t perfStatus)
{
    // Bits 44:40 become the low five bits and bit 46 moves to bit 6 of the FID byte: 9 with bit 46
    // set gives 0x49. Bit 7 is never set here.
    return static_cast<int>(((perfStatus >> 40) & 0x1F) | (((perfStatus >> 46) & 1) << 6));
}

int MeasuredHighestFid(const std::vector<PerfStatusRead>& reads, int fallback)
{
    bool any = false;
    unsigned lowest = 0;
    for (const PerfStatusRead& r : reads) {
        if (!r.ok)
            continue;
        const unsigned fid = static_cast<unsigned>(HighestFidOf(r.value));
        // The first good read is taken whatever its value, because lowest starts at 0 and nothing
        // could be below that. Failed reads are skipped, and the fallback is used only when none
        // succeeded.
        if (!any || fid < lowest)
            lowest = fid;
        any = true;
    }
    return any ? static_cast<int>(lowest) : fallback;
}

RatioFlags DetectRatioFlags(const CpuModelEntry* row, uint32_t busClockKhz, int cpuType,
                            const ProcessorPssInfo* acpi)
{
    // Flags are only ever set, so one source is enough: the model row with a fast bus, a single
    // ACPI state with the bit, or the processor type.
    RatioFlags flags = {0, 0};
    if (row != nullptr && row->mobile == 1 && busClockKhz > kSuperLfmMinBusKhz)
        flags.superLfm = 1;
    const int count = AcpiStateCount(acpi);
    for (int i = 0; i < count; ++i) {
        const int fid = AcpiFid(acpi->State[i]);
        if (fid & kFidSuperLfm)
            flags.superLfm = 1;
        if (fid & kFidHalfRatio)
            flags.fractionalRatios = 1;
    }
    if (cpuType == 2)
        flags.fractionalRatios = 1;
    return flags;
}

int LowestFidFor(const CpuModelEntry* row, uint8_t superLfm)
{
    int fid = kLowestRatio;
    if (row != nullptr && row->minFid < kLowestRatio)
        fid = row->minFid;
    // The flag is added on top of the ratio, so ratio 6 becomes 0x86. Code that compares FID bytes
    // must expect this bit.
    return superLfm ? (fid | kFidSuperLfm) : fid;
}

void NormaliseAcpiStates(ProcessorPssInfo* acpi, int lowestFid, int highestFid, int maxVid,
                         const FidSearchClock& clock)
{
    const int count = AcpiStateCount(acpi);
    for (int i = 0; i < count; ++i) {
        AcpiPssState& s = acpi->State[i];
        // Taken before Control is rewritten, so the later tests and m still judge the firmware's
        // own FID byte, even when the state gets a new one.
        const unsigned f = static_cast<unsigned>(AcpiFid(s));
        const float m = FidToMultiplier(static_cast<int>(f));
        if (f < static_cast<unsigned>(kLowestRatio)) {
            const int64_t targetKhz = static_cast<int64_t>(s.Frequency) * 1000;
            const unsigned fid =
                static_cast<unsigned>(NearestFidForFrequency(clock, lowestFid, highestFid, targetKhz)) & 0xFF;
            // Only bits 15:8 change and the VID byte stays: Control 0x0523 with a found FID of 8
            // becomes 0x0823.
            s.Control = (s.Control & ~0xFF00u) | (fid << 8);
        }
        // Firmware may set bits 7:6 of the byte; the VID is its low 6 bits.
        if (static_cast<unsigned>(AcpiVid(s) & kVidMask) > static_cast<unsigned>(maxVid) &&
            f <= static_cast<unsigned>(highestFid))
            s.Control = (s.Control & ~0xFFu) | (static_cast<unsigned>(maxVid) & 0xFF);
        // Super LFM states run at half the bus clock, so the full-bus product would overstate
        // them. For the others the frequency is only raised, never lowered.
        if ((f & kFidSuperLfm) == 0) {
            const double khz = std::ceil(static_cast<double>(m) * clock.busClockKhz);
            const uint32_t k = SnapFrequencyMHz(static_cast<uint32_t>(khz));
            if (k > s.Frequency)
                s.Frequency = k;
        }
    }
}

AcpiVidPick FindMinAcpiVid(const ProcessorPssInfo* acpi, const VidScale& scale)
{
    AcpiVidPick pick = {0, 0.0f, false};
    const int count = AcpiStateCount(acpi);
    for (int i = 0; i < count; ++i) {
        // Firmware may set bits 7:6 of the byte; the VID is its low 6 bits.
        const int vid = AcpiVid(acpi->State[i]) & kVidMask;
        const float v = scale.Volts(vid);
        // The comparison is by voltage and strict, so the first of several equal states wins.
        // Without states found stays false, and the VID of 0 is then no answer.
        if (!pick.found || v < pick.volts)
            pick = {vid, v, true};
    }
    return pick;
}

AcpiVidPick FindMaxAcpiVid(const ProcessorPssInfo* acpi, const VidScale& scale)
{
    AcpiVidPick pick = {0, 0.0f, false};
    const int count = AcpiStateCount(acpi);
    for (int i = 0; i < count; ++i) {
        const int vid = AcpiVid(acpi->State[i]) & kVidMask;
        const float v = scale.Volts(vid);
        if (!pick.found || v > pick.volts)
            pick = {vid, v, true};
    }
    return pick;
}

int IsAcpiState(const ProcessorPssInfo* acpi, int fid, int superLfm)
{
    const int count = AcpiStateCount(acpi);
    for (int i = 0; i < count; ++i) {
        const int f = AcpiFid(acpi->State[i]);
        // The second test makes the caller's flag agree with bit 7 of fid; if they disagree, no
        // state matches.
        if (f == fid && ((f >> 7) & 1) == (superLfm ? 1 : 0))
            return 1;
    }
    return 0;
}

int LowestVid(int currentVid, int lowVidCandidate, const ProcessorPssInfo* acpi, const VidScale& scale)
{
    int vid = scale.Volts(currentVid) < scale.Volts(lowVidCandidate) ? currentVid : lowVidCandidate;
    const AcpiVidPick lowest = FindMinAcpiVid(acpi, scale);
    // Testing found is essential: an empty ACPI list yields VID 0, which would otherwise win as
    // the lowest.
    if (lowest.found && lowest.vid < vid)
        vid = lowest.vid;
    return vid;
}

int ChooseVidForMultiplier(const ProcessorPssInfo* acpi, int fid, int maxVid, const VidScale& scale)
{
    const float m = FidToMultiplier(fid);
    int answer = maxVid;
    float best = scale.Volts(maxVid);
    const int count = AcpiStateCount(acpi);
    for (int i = 0; i < count; ++i) {
        const int f = AcpiFid(acpi->State[i]);
        const int vid = AcpiVid(acpi->State[i]) & kVidMask;
        // A voltage listed for an equal or higher ratio is taken to suffice for this one, so the
        // lowest such voltage wins. With x9 at VID 0x28, x8 at 0x20 and a maxVid of 0x2A, x8 gets
        // 0x20, x9 gets 0x28 and x10 keeps 0x2A.
        if (FidToMultiplier(f) >= m && (f & kFidSuperLfm) == (fid & kFidSuperLfm) && scale.Volts(vid) <= best) {
            answer = vid;
            best = scale.Volts(vid);
        }
    }
    return answer;
}

bool BuildPStateRecords(const PStateTableInputs& in, std::vector<PStateRecord>* records,
                        std::vector<FidChoice>* fids)
{
    records->clear();
    fids->clear();
    const int startTenths = FidRatioTenths(in.lowestFid);
    const int endTenths = FidRatioTenths(in.highestFid);
    if (endTenths < startTenths)
        return false;
    const int stepTenths = in.fractionalRatios ? 5 : 10;
    const float m0 = FidToMultiplier(in.lowestFid);

    if (in.superLfm) {
        PStateRecord r;
        r.multiplier = m0;
        // The Super LFM entry runs its first ratio at half the bus clock.
        r.frequencyKhz = static_cast<int>(static_cast<double>(in.halfBusClockKhz) * m0);
        r.vid = in.minVid;
        r.voltage = in.scale.Volts(in.minVid);
        r.fid = MultiplierToFid(m0, 1);
        r.superLfm = 1;
        r.available = 1;
        r.inAcpiTable = static_cast<uint8_t>(IsAcpiState(in.acpi, r.fid, 1));
        // Goes in first, ahead of the full-bus entry of the same ratio, and gets no FidChoice. The
        // governor's one-state steps take index + 1 as the faster state, so the order must stay
        // ascending.
        records->push_back(r);
    }
    // Counting in whole tenths avoids float drift. From 60 to 95, steps of 5 give eight records up
    // to 9.5; steps of 10 give four and end at 9.0.
    for (int tenths = startTenths; tenths <= endTenths; tenths += stepTenths) {
        const float m = static_cast<float>(tenths) / 10.0f;
        PStateRecord r;
        r.multiplier = m;
        r.fid = MultiplierToFid(m, 0);
        r.frequencyKhz = static_cast<int>(static_cast<double>(in.busClockKhz) * m);
        r.vid = ChooseVidForMultiplier(in.acpi, r.fid, in.maxVid, in.scale);
        r.voltage = in.scale.Volts(r.vid);
        r.available = 1;
        r.inAcpiTable = static_cast<uint8_t>(IsAcpiState(in.acpi, r.fid, 0));
        r.superLfm = 0;
        records->push_back(r);
        fids->push_back({r.fid, m});
    }
    return true;
}

void BuildVidChoices(int minVid, int maxVid, const VidScale& scale, std::vector<VidChoice>* locked,
                     std::vector<VidChoice>* unlocked)
{
    locked->clear();
    unlocked->clear();
    // Both ends are included; a minVid above maxVid leaves the locked list empty.
    for (int vid = minVid; vid <= maxVid; ++vid)
        locked->push_back({vid, scale.Volts(vid)});
    for (int vid = 0; vid <= kMaxVidCode; ++vid)
        unlocked->push_back({vid, scale.Volts(vid)});
}

int FindStateByMultiplier(const std::vector<PStateRecord*>& states, float multiplier, int superLfm)
{
    // Exact float comparison works because whole and half ratios have exact binary forms. The flag
    // is needed since the Super LFM entry shares its multiplier with a normal one.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i]->superLfm == (superLfm ? 1 : 0) && states[i]->multiplier == multiplier)
            return static_cast<int>(i);
    return -1;
}

int FindStateByFid(const std::vector<PStateRecord*>& states, int fid)
{
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i]->fid == fid)
            return static_cast<int>(i);
    return -1;
}

int StateIndexForFid(const std::vector<PStateRecord*>& states, int fid, uint32_t busClockKhz)
{
    constexpr int kFidBits = kFidRatioMask | kFidHalfRatio | kFidSuperLfm;
    // Other bits are masked off first, as FindStateByFid compares the whole byte. Failing that,
    // the entry nearest in frequency is returned, available or not, and -1 only for an empty
    // table.
    const int exact = FindStateByFid(states, fid & kFidBits);
    if (exact >= 0)
        return exact;
    const int64_t khz = FidToKhz(busClockKhz, fid & kFidBits);
    int best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        const int64_t d = std::llabs(static_cast<int64_t>(states[i]->frequencyKhz) - khz);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

int FindNearestEnabledState(const std::vector<PStateRecord*>& states, const uint8_t* stateEnabled,
                            int64_t targetKhz)
{
    int best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        // Entries beyond the flag array count as disabled, which also keeps the read inside it.
        const bool enabled = i < static_cast<size_t>(kStateEnabledSlots) ? stateEnabled[i] == 1 : false;
        if (states[i]->available != 1 || !enabled)
            continue;
        const int64_t d = std::llabs(static_cast<int64_t>(states[i]->frequencyKhz) - targetKhz);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    // Index 0 also stands for nothing found, so the caller must check that entry, as DecideSpeed
    // does when leaving a disabled state, and must not index an empty table with it.
    return best < 0 ? 0 : best;
}
