/*
 * Converts between FID bytes, VIDs, multipliers, frequencies and volts, and picks the FID byte
 * nearest a frequency. FidRatioTenths gives ratios as whole numbers, so that ReportsAskedState and
 * the end test of NearestFidForFrequency compare them exactly. The search walks multipliers
 * upwards and encodes each better one with MultiplierToFid. The functions keep no state; the two
 * lookup tables are constant.
 */
#include "engine/cpu/CpuCodes.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// 25 fixed values below 1 GHz, then 1000 + 200k/3 MHz rounded down (1000 + 66 2/3 k) for k = 0..68.
constexpr std::array<uint32_t, kNominalFrequencyCount> MakeNominalFrequencies()
{
    constexpr uint32_t belowOneGhz[] = {8,   10,  16,  20,  25,  33,  40,  50,  66,  133, 150, 166, 200,
                                        233, 250, 266, 300, 333, 400, 533, 666, 700, 800, 866, 933};
    std::array<uint32_t, kNominalFrequencyCount> table{};
    size_t i = 0;
    for (uint32_t mhz : belowOneGhz)
        table[i++] = mhz;
    // Multiplying before dividing keeps the rounding from adding up: k = 1 gives 1066, k = 2 gives
    // 1133 and the last entry is 5533.
    for (uint32_t k = 0; i < table.size(); ++k)
        table[i++] = 1000u + (200u * k) / 3u;
    return table;
}

constexpr uint32_t kBusClockKhz[8] = {266667, 133333, 200000, 166667, 333333, 100000, 400000, 133333};

}  // namespace

const std::array<uint32_t, kNominalFrequencyCount> g_nominalFrequenciesMHz = MakeNominalFrequencies();

float FidToMultiplier(int fid)
{
    float m = static_cast<float>(fid & kFidRatioMask);
    if (fid & kFidHalfRatio)
        m += 0.5f;
    return m;
}

int FidRatioTenths(int fid)
{
    return (fid & kFidRatioMask) * 10 + ((fid & kFidHalfRatio) ? 5 : 0);
}

bool ReportsAskedState(int reportedFid, int reportedVid, int askedFid, int askedVid, int highestFid, bool ida)
{
    // A Super LFM state runs at half the bus clock: the same ratio without it is another state.
    if ((reportedVid & kVidMask) != (askedVid & kVidMask) || (reportedFid & kFidSuperLfm) != (askedFid & kFidSuperLfm))
        return false;
    const int asked = FidRatioTenths(askedFid);
    const int reported = FidRatioTenths(reportedFid);
    if (reported == asked)
        return true;
    // Only the highest ratio may read back higher. With a highest ratio of 10, asking for 10 and
    // reading 11 passes under IDA, while asking for 9 and reading 10 fails.
    return ida && (askedFid & kFidSuperLfm) == 0 && asked == FidRatioTenths(highestFid) && reported > asked;
}

int FidToMultiplierTenths(int fid)
{
    // The zero sorts a Super LFM state below every normal ratio, although its ratio bits may equal
    // those of a normal state.
    return (fid & kFidSuperLfm) ? 0 : FidRatioTenths(fid);
}

int MultiplierToFid(float multiplier, int superLfm)
{
    const float whole = std::floor(multiplier);
    int fid = static_cast<int>(whole);
    if (multiplier - whole > 0.3f)
        fid += kFidHalfRatio;
    if (superLfm)
        fid += kFidSuperLfm;
    return fid;
}

uint32_t FidToKhz(uint32_t busClockKhz, int fid)
{
    // On a 200000 kHz bus, 0x86 gives 6 * 100000 = 600000 kHz, and 0x49 gives 9 * 200000 + 100000
    // = 1900000 kHz.
    const uint32_t bus = (fid & kFidSuperLfm) ? busClockKhz >> 1 : busClockKhz;
    uint32_t khz = bus * static_cast<uint32_t>(fid & kFidRatioMask);
    if (fid & kFidHalfRatio)
        khz += bus >> 1;
    return khz;
}

uint32_t BusClockKhzForCode(uint32_t code)
{
    return kBusClockKhz[code & 7u];
}

uint32_t SnapFrequencyMHz(uint32_t khz)
{
    // Rounds up by the remainder, since adding 999 first could overflow near the top of the range.
    const uint32_t x = khz / 1000u + (khz % 1000u != 0 ? 1u : 0u);
    for (uint32_t e : g_nominalFrequenciesMHz) {
        // Signed, because the nominal value may lie below x: 2394 MHz is 6 short of 2400 and
        // becomes 2400.
        const int64_t d = static_cast<int64_t>(e) - static_cast<int64_t>(x);
        if (d >= -9 && d <= 9)
            return e;
    }
    return x;
}

float VidToVoltsWith(int vid, int stepHalfMv, int baseHalfMv)
{
    // Halved only after the sum, so an odd total loses half a millivolt once: step 25, base 1400
    // and VID 1 give 1425, hence 712 mV.
    const int millivolts = ((vid & kVidMask) * stepHalfMv + baseHalfMv) >> 1;
    return static_cast<float>(millivolts) * 0.001f;
}

int NearestFidForFrequency(const FidSearchClock& clock, int lowestFid, int highestFid, int64_t targetKhz)
{
    const float step = clock.fractionalRatios ? 0.5f : 1.0f;
    const int endTenths = FidRatioTenths(highestFid);
    const float first = FidToMultiplier(lowestFid & ~kFidSuperLfm);

    int64_t best = 2000000000;
    int answer = 0;
    bool superLfmKept = false;

    // The Super LFM candidate goes first, and the strict comparison in the loop lets it win a tie.
    // Its flag is held apart in superLfmKept and added at the end, unless a normal ratio proved
    // nearer.
    if (clock.superLfm) {
        const int64_t f = static_cast<int64_t>(static_cast<double>(clock.halfBusClockKhz) * first);
        if (std::llabs(targetKhz - f) <= 1999999999) {
            best = std::llabs(targetKhz - f);
            answer = MultiplierToFid(first, 1) & ~kFidSuperLfm;
            superLfmKept = true;
        }
    }
    // The end is tested in rounded tenths, so the highest ratio itself is still tried. An empty
    // range without a Super LFM candidate returns 0.
    for (float m = first; static_cast<int>(std::lround(m * 10.0f)) <= endTenths; m += step) {
        const int64_t f = static_cast<int64_t>(static_cast<double>(clock.busClockKhz) * m);
        const int64_t d = std::llabs(targetKhz - f);
        if (d < best) {
            best = d;
            answer = MultiplierToFid(m, 0);
            superLfmKept = false;
        }
    }
    return superLfmKept ? (answer | kFidSuperLfm) : answer;
}
