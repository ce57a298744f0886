/*
 * Derives a voltage threshold for any FID from two profile anchors, raises it for warmth and
 * judges a running VID against it. The usual path is a cold threshold, then ModelStableVid for the
 * temperature and model, then DecideStability for one iteration. NextRandomBits and RandomUnit can
 * supply the draw that DecideStability takes.
 */
#include "platform/virtual/StabilityModel.h"

#include <cmath>

#include "engine/cpu/CpuCodes.h"

namespace {

int ClampVid(int64_t vid)
{
    return vid < 0 ? 0 : (vid > kVidMask ? kVidMask : static_cast<int>(vid));
}

}  // namespace

int StableVidForFid(const LaptopProfile& profile, uint32_t fid)
{
    const uint32_t bus = ProfileBusClockKhz(profile);
    const int64_t lowKhz = FidToKhz(bus, profile.minFid);
    const int64_t highKhz = FidToKhz(bus, profile.maxFid);
    const int64_t khz = FidToKhz(bus, static_cast<int>(fid));
    const int64_t lowVid = profile.stableVidAtMinRatio;
    const int64_t highVid = profile.stableVidAtMaxRatio;
    // With a single clock there is no slope and the division below would be by zero, so the low
    // anchor applies.
    if (highKhz == lowKhz)
        return ClampVid(lowVid);
    // Rounded up: a VID between two steps is not yet stable.
    const int64_t num = (khz - lowKhz) * (highVid - lowVid);
    const int64_t den = highKhz - lowKhz;
    int64_t step = num / den;
    // Integer division truncates toward zero, which already rounds a negative quotient up, so only
    // positive ones are bumped. With anchors 20 and 30, a clock a third of the way up gives 10/3,
    // truncated to 3, raised to 4: VID 24.
    if (num % den != 0 && (num > 0) == (den > 0))
        ++step;
    return ClampVid(lowVid + step);
}

int StableVidAt(const LaptopProfile& profile, uint32_t fid, double temperatureC)
{
    return WarmStableVid(StableVidForFid(profile, fid), temperatureC);
}

int WarmStableVid(int coldVid, double temperatureC)
{
    int64_t vid = coldVid;
    // Only whole steps count: 69 degrees adds nothing, 70 adds one VID and 85 adds two.
    if (temperatureC > kWarmFromC)
        vid += static_cast<int64_t>(std::floor((temperatureC - kWarmFromC) / kWarmDegreesPerVid));
    return ClampVid(vid);
}

int ModelStableVid(int coldVid, double temperatureC, uint32_t model)
{
    return model == kStabilityStrict ? ClampVid(coldVid) : WarmStableVid(coldVid, temperatureC);
}

StabilityVerdict DecideStability(int vid, int stableVid, double randomUnit, const StabilityRules& rules)
{
    const int below = stableVid - vid;
    if (below <= 0)
        return StabilityVerdict::Stable;
    // Falling back to kCrashVidDistance for other values also keeps the index into
    // kCorruptionChance below its size, as larger distances have already returned Crash.
    const bool knownDistance = rules.crashDistance >= 1 && rules.crashDistance <= kCrashVidDistance;
    if (below >= (knownDistance ? static_cast<int>(rules.crashDistance) : kCrashVidDistance))
        return StabilityVerdict::Crash;
    if (rules.model == kStabilityStrict)
        return StabilityVerdict::Corrupt;
    return randomUnit < kCorruptionChance[below] ? StabilityVerdict::Corrupt : StabilityVerdict::Stable;
}

double ScaledRandomUnit(double randomUnit, uint32_t scale)
{
    if (scale <= 1)
        return randomUnit;
    // Inverts 1 - (1 - p)^scale, so one draw can be compared with the per-squaring chance: at
    // scale 2 a draw of 0.19 becomes 1 - sqrt(0.81) = 0.1.
    return 1.0 - std::pow(1.0 - randomUnit, 1.0 / static_cast<double>(scale));
}

// Entries beyond capacity are dropped, and the result counts those written, not those that exist.
int ProfileStableVids(const LaptopProfile& profile, StableVidEntry* out, int capacity)
{
    int n = 0;
    auto add = [&](uint32_t fid) {
        if (n < capacity)
            out[n++] = {fid, static_cast<uint32_t>(StableVidForFid(profile, fid))};
    };
    // Tenths keep half ratios integral: 6 to 7.5 is walked as 60, 65, 70, 75.
    const int step = profile.halfRatios ? 5 : 10;
    const int low = FidRatioTenths(profile.minFid);
    const int high = FidRatioTenths(profile.maxFid);
    // Super LFM states that run below the lowest full-clock ratio.
    const uint32_t bus = ProfileBusClockKhz(profile);
    const uint32_t lowestKhz = FidToKhz(bus, profile.minFid);
    if (profile.superLfm)
        for (int t = low; t <= high; t += step) {
            const int fid = MultiplierToFid(static_cast<float>(t) / 10.0f, 1);
            // Faster Super LFM states are left out, since appending them ahead of the normal
            // ratios would break the ascending order.
            if (FidToKhz(bus, fid) < lowestKhz)
                add(static_cast<uint32_t>(fid));
        }
    for (int t = low; t <= high; t += step)
        add(static_cast<uint32_t>(MultiplierToFid(static_cast<float>(t) / 10.0f, 0)));
    if (profile.idaFid != 0)
        add(profile.idaFid);
    return n;
}

void CorruptTransformData(double* data, size_t count, uint64_t randomBits)
{
    if (data == nullptr || count == 0)
        return;
    double& x = data[randomBits % count];
    // The added 1 makes a zero element change too: 0 becomes 0.25 and 2 becomes 2.75.
    x += (std::fabs(x) + 1.0) * 0.25;
}

uint64_t NextRandomBits(uint64_t* state)
{
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double RandomUnit(uint64_t bits)
{
    // The top 53 bits fit a double exactly, and dividing by 2^53 keeps the result below 1.
    return static_cast<double>(bits >> 11) * (1.0 / 9007199254740992.0);
}
