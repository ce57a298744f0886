// The engine's own P-state table and what it is built from: the limits the processor reports in
// IA32_PERF_STATUS (0x198) and MSR 0xCE, the ratio flags, the firmware's ACPI states after normalisation,
// the VID choices, and the lookups the governor and the pages use. Pure: CCpuEngine reads the processor,
// calls these and owns the results.
#ifndef TARNWICK_ENGINE_CPU_PSTATETABLE_H
#define TARNWICK_ENGINE_CPU_PSTATETABLE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cpu/AcpiPss.h"
#include "engine/cpu/CpuCodes.h"
#include "engine/cpu/CpuModelTable.h"

// The VID-to-volts rule of a processor, in half-millivolts.
struct VidScale {
    int stepHalfMv;
    int baseHalfMv;
    float Volts(int vid) const { return VidToVoltsWith(vid, stepHalfMv, baseHalfMv); }
};

// Type 1: 12.5 mV steps from 0.7125 V (0.825 V on desktop parts); otherwise the matched row's scale, or
// 12.5 mV from 0.7125 V when no row matched.
VidScale VidScaleFor(int cpuType, uint8_t isMobile, const CpuModelEntry* row);

struct PStateRecord {
    uint8_t available = 1;
    uint8_t inAcpiTable = 0;
    int frequencyKhz = 0;
    int vid = 0;
    int fid = 0;
    float multiplier = 0.0f;
    float voltage = 0.0f;
    uint8_t superLfm = 0;
    // Summed by every core's worker while the user interface reads it; atomic so that the 32-bit build
    // never sees half of an update.
    std::atomic<uint64_t> timeInStateMs{0};

    PStateRecord() = default;
    PStateRecord(const PStateRecord& other) { *this = other; }
    PStateRecord& operator=(const PStateRecord& other);
};

struct VidChoice {
    int vid;
    float volts;
};

// The rows of a VID table: held by pointer in the engine's tables, by value in the voltage search's copies.
inline const VidChoice* VidRow(const VidChoice* row) { return row; }
inline const VidChoice* VidRow(const VidChoice& row) { return &row; }

// The index of the first row of a VID table with this VID, -1 when the table has none.
template <typename Row>
int FindVidIndex(const std::vector<Row>& table, int vid)
{
    for (size_t i = 0; i < table.size(); ++i) {
        const VidChoice* row = VidRow(table[i]);
        if (row != nullptr && row->vid == vid)
            return static_cast<int>(i);
    }
    return -1;
}

struct FidChoice {
    int fid;
    float multiplier;
};

static_assert(std::atomic<uint64_t>::is_always_lock_free, "time in state is read without a lock on every build");

constexpr int kStateEnabledSlots = 128;

// ---- Limits ---------------------------------------------------------------------------------------------

struct PerfStatusFields {
    int currentFid;        // 0x198 bits 15:8
    int currentVid;        // 0x198 bits 5:0
    int firstHighestFid;   // 0x198 bits 44:40 with bit 46 as the half ratio
    int lowVidCandidate;   // 0xCE bits 53:48
    int maxVid;            // 0xCE bits 37:32
};

PerfStatusFields DecodePerfStatusFields(uint64_t perfStatus, uint64_t msrCe);

// FID byte of the highest ratio in one IA32_PERF_STATUS value: bits 44:40, bit 46 as 0x40.
int HighestFidOf(uint64_t perfStatus);

// One read of IA32_PERF_STATUS during the highest-ratio measurement.
struct PerfStatusRead {
    bool ok;
    uint64_t value;
};

// The highest ratio is the smallest that any successful read reports (turbo can only raise it); reads that
// failed deliver 0 and say nothing about the ratio, so they are left out. With no successful read, the
// fallback stands.
int MeasuredHighestFid(const std::vector<PerfStatusRead>& reads, int fallback);

struct RatioFlags {
    uint8_t superLfm;
    uint8_t fractionalRatios;
};

// Super LFM on a matched mobile row with a bus above 199 MHz, or when an ACPI state carries it; half ratios
// when an ACPI state carries them or the processor is of type 2.
RatioFlags DetectRatioFlags(const CpuModelEntry* row, uint32_t busClockKhz, int cpuType,
                            const ProcessorPssInfo* acpi);

// 6, or the row's lowest FID when it is below 6; with the Super LFM bit when the processor has Super LFM.
int LowestFidFor(const CpuModelEntry* row, uint8_t superLfm);

// Normalises the first ACPI record in place: FID bytes below 6 move to the ratio nearest their frequency,
// VIDs above the highest VID come down to it (for ratios the processor reaches), and frequencies listed
// below what their ratio runs at are raised to it.
void NormaliseAcpiStates(ProcessorPssInfo* acpi, int lowestFid, int highestFid, int maxVid,
                         const FidSearchClock& clock);

// ---- ACPI lookups ---------------------------------------------------------------------------------------

inline int AcpiFid(const AcpiPssState& s) { return static_cast<int>((s.Control >> 8) & 0xFF); }
inline int AcpiVid(const AcpiPssState& s) { return static_cast<int>(s.Control & 0xFF); }

struct AcpiVidPick {
    int vid;       // 0 when the record has no states
    float volts;   // the state's voltage; the caller's sentinel when there are none
    bool found;
};

// The state with the lowest (highest) voltage, its 6-bit VID; the first of equals.
AcpiVidPick FindMinAcpiVid(const ProcessorPssInfo* acpi, const VidScale& scale);
AcpiVidPick FindMaxAcpiVid(const ProcessorPssInfo* acpi, const VidScale& scale);

// 1 when a state has exactly that FID byte and its Super LFM bit equals the flag.
int IsAcpiState(const ProcessorPssInfo* acpi, int fid, int superLfm);

// The lowest VID: the lower-voltage of the current VID and the 0xCE candidate (the candidate on a tie),
// lowered to the lowest-voltage ACPI state's VID when that is below it. A record without states gives
// nothing to lower it to.
int LowestVid(int currentVid, int lowVidCandidate, const ProcessorPssInfo* acpi, const VidScale& scale);

// Default VID of a ratio: the 6-bit VID of the lowest-voltage ACPI state that runs at least as fast (same
// Super LFM bit), else the highest VID; among equal voltages the later state.
int ChooseVidForMultiplier(const ProcessorPssInfo* acpi, int fid, int maxVid, const VidScale& scale);

// ---- The table ------------------------------------------------------------------------------------------

struct PStateTableInputs {
    uint32_t busClockKhz;
    uint32_t halfBusClockKhz;
    int lowestFid;
    int highestFid;
    int minVid;
    int maxVid;
    uint8_t fractionalRatios;
    uint8_t superLfm;
    VidScale scale;
    const ProcessorPssInfo* acpi;   // the normalised first record, or null
};

// One entry per ratio from the lowest to the highest (half steps with half ratios), ascending, preceded by
// the Super LFM entry when the processor has one; {FID, multiplier} per normal entry. False, with nothing
// built, when the highest ratio lies below the lowest: there would be no state to govern.
bool BuildPStateRecords(const PStateTableInputs& in, std::vector<PStateRecord>* records,
                        std::vector<FidChoice>* fids);

// The locked VID choices (lowest to highest VID of the processor; empty when the lowest exceeds the
// highest) and the unlocked ones (0 to 63).
void BuildVidChoices(int minVid, int maxVid, const VidScale& scale, std::vector<VidChoice>* locked,
                     std::vector<VidChoice>* unlocked);

// Index of the first record of that Super LFM flag whose multiplier is exactly the value; -1 when none.
int FindStateByMultiplier(const std::vector<PStateRecord*>& states, float multiplier, int superLfm);

// Index of the first record with that FID byte; -1 when none.
int FindStateByFid(const std::vector<PStateRecord*>& states, int fid);

// Index of the entry a core runs by the FID byte it reports (bit 5 aside): the record with that FID byte,
// else the record nearest its frequency, so that a ratio above the table's top (the accelerated ratio of
// IDA) is the top entry; -1 for an empty table.
int StateIndexForFid(const std::vector<PStateRecord*>& states, int fid, uint32_t busClockKhz);

// Index of the available, profile-enabled record nearest a frequency (first of equals); 0 when none
// qualifies or the table is empty.
int FindNearestEnabledState(const std::vector<PStateRecord*>& states, const uint8_t* stateEnabled,
                            int64_t targetKhz);

#endif
