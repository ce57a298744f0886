// Firmware tables and processor limits of any shape through normalisation, the table build, the debug log
// and a governor step: nothing may read out of bounds, overflow or divide by zero.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/cpu/CpuCodes.h"
#include "engine/cpu/DebugLog.h"
#include "engine/cpu/Governor.h"
#include "engine/cpu/PStateTable.h"

namespace {
// Hands out the fuzzer's bytes in order and zeros once they run out, so an input of any length,
// even an empty one, fills every field below.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Lowest byte first: 01 02 00 00 gives 0x0201.
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= static_cast<uint32_t>(Byte()) << (8 * i);
        return w;
    }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

private:
    // Borrowed from the fuzzer and only valid during the call.
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const uint32_t bus = BusClockKhzForCode(in.Byte());
    const int lowestFid = in.Byte();
    const int highestFid = in.Byte();
    const int maxVid = in.Byte() & 0x3F;
    const int currentVid = in.Byte() & 0x3F;
    const int candidate = in.Byte() & 0x3F;
    const uint8_t flags = in.Byte();
    const int count = static_cast<int8_t>(in.Byte());   // negative and large counts too

    std::vector<AcpiPssState> states(16);
    for (AcpiPssState& s : states) {
        s.BmLatency = in.Word();
        s.Control = in.Word();
        s.Frequency = in.Word();
        s.Latency = in.Word();
        s.Power = in.Word();
        s.Status = in.Word();
    }
    ProcessorPssInfo info;
    info.Count = count;
    info.State = (flags & 4) ? nullptr : states.data();
    // Caps the count before anything walks the states, since the vector holds 16 and a larger
    // count would make the harness itself cause an overread. Negative counts stay as they are.
    if (AcpiStateCount(&info) > 16)
        info.Count = 16;

    const VidScale scale = {25, (flags & 8) ? 1650 : 1425};
    // Bits 0 and 1 of the flags also go into the table inputs, so normalisation and build work
    // with the same settings.
    const FidSearchClock clock = {bus, bus >> 1, (flags & 1) != 0, (flags & 2) != 0};
    NormaliseAcpiStates(&info, lowestFid, highestFid, maxVid, clock);
    // Runs after the normalisation, which may change the VIDs it reads.
    const int minVid = LowestVid(currentVid, candidate, &info, scale);

    PStateTableInputs t = {bus, bus >> 1, lowestFid, highestFid, minVid, maxVid,
                           static_cast<uint8_t>(flags & 1), static_cast<uint8_t>((flags >> 1) & 1), scale, &info};
    std::vector<PStateRecord> records;
    std::vector<FidChoice> fids;
    // A refused range has no records, and records[0] below relies on a successful build.
    if (BuildPStateRecords(t, &records, &fids)) {
        // The configuration refuses a stored VID outside 6 bits: the table never holds one.
        for (const PStateRecord& r : records)
            if (r.vid < 0 || r.vid > kVidMask)
                __builtin_trap();
        std::vector<PStateRecord*> table;
        for (PStateRecord& r : records)
            table.push_back(&r);
        uint8_t enabled[kStateEnabledSlots];
        std::memset(enabled, in.Byte() & 1, sizeof enabled);
        GovernorInputs g;
        uint32_t rawLoad = in.Word();
        // Copying the raw bits also yields NaN, infinities and denormals as loads.
        std::memcpy(&g.load, &rawLoad, sizeof g.load);
        g.currentFid = in.Byte();
        g.currentKhz = FidToKhz(bus, g.currentFid);
        g.nowTicks = static_cast<int64_t>(in.Word());
        // May lie after nowTicks, which makes the elapsed time negative; ticksPerMs may be 0.
        g.lastChangeTicks = static_cast<int64_t>(in.Word());
        g.ticksPerMs = in.Byte();
        g.maxFrequencyKhz = FidToKhz(bus, highestFid);
        g.lowestStateKhz = static_cast<uint32_t>(records[0].frequencyKhz);
        GovernorTunables tune;
        // Signed, so that U - 5 and D + 5 can reach 0 or go negative, as with 5 and -5.
        tune.increaseThreshold = static_cast<int8_t>(in.Byte());
        tune.decreaseThreshold = static_cast<int8_t>(in.Byte());
        tune.increaseTimeMs = in.Byte();
        tune.decreaseTimeMs = in.Byte();
        tune.upDownPolicy = in.Byte() % 3;
        const GovernorDecision d = DecideSpeed(g, tune, table, enabled);
        // -1 is a valid answer meaning no move; only an index past the end traps.
        if (d.index >= static_cast<int>(table.size()))
            __builtin_trap();
    }
    // Formatted even when the build was refused, so the log also meets limits that give no table.
    DebugLogData log = {2, bus, bus >> 1, 1, 1, &info, lowestFid, highestFid, minVid, maxVid, scale};
    (void)FormatDebugLog(log);
    return 0;
}
