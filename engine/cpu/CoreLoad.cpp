/*
 * Turns raw processor times and status registers into a core's load, temperature and operating
 * point. Load takes two steps: SnapshotOf splits idle from busy kernel time at one moment, and
 * LoadBetween compares two such snapshots. Nothing is kept between calls, so the caller must hold
 * the earlier snapshot.
 */
#include "engine/cpu/CoreLoad.h"

#include <cmath>

#include "engine/cpu/CpuCodes.h"

namespace {
int64_t Advance(int64_t previous, int64_t current)
{
    // Computed without overflow even for damaged values at the ends of the range.
    if (current <= previous)
        return 0;
    const uint64_t d = static_cast<uint64_t>(current) - static_cast<uint64_t>(previous);
    // The cap at a quarter of the range lets LoadBetween add two advances without signed overflow.
    return d > static_cast<uint64_t>(INT64_MAX / 4) ? INT64_MAX / 4 : static_cast<int64_t>(d);
}
}  // namespace

LoadSnapshot SnapshotOf(const ProcessorTimes& times)
{
    LoadSnapshot s;
    s.idle = times.idle;
    s.kernelBusy = static_cast<int64_t>(static_cast<uint64_t>(times.kernel) - static_cast<uint64_t>(times.idle));
    s.user = times.user;
    return s;
}

float LoadBetween(const LoadSnapshot& previous, const LoadSnapshot& current)
{
    const int64_t idle = Advance(previous.idle, current.idle);
    const int64_t busy = Advance(previous.kernelBusy, current.kernelBusy) + Advance(previous.user, current.user);
    // Returning here also keeps the division below from being 0/0 when no counter moved. Otherwise
    // advances of 75 idle and 25 busy give 25 percent.
    if (busy <= 0)
        return 0.0f;
    const double load = 100.0 - static_cast<double>(idle) * 100.0 / (static_cast<double>(idle) + busy);
    if (!(load > 0.0))
        return 0.0f;
    return load > 100.0 ? 100.0f : static_cast<float>(load);
}

int EffectiveTjMax(uint8_t customTjMaxOn, int customTjMax, const CpuModelEntry* row)
{
    return customTjMaxOn == 1 ? customTjMax : ModelTjMax(row);
}

int CoreTemperature(uint32_t thermStatusLow, int tjMax)
{
    // The readout counts degrees below TJmax: 40 with a TJmax of 105 means 65.
    return tjMax - static_cast<int>((thermStatusLow >> 16) & 0x7F);
}

CoreReadings DecodeCoreReadings(uint64_t perfStatus, uint32_t busClockKhz, const VidScale& scale)
{
    CoreReadings r;
    r.fid = static_cast<int>((perfStatus >> 8) & 0xFF);
    r.vid = static_cast<int>(perfStatus & 0x3F);
    r.multiplier = FidToMultiplier(r.fid);
    r.frequencyKhz = FidToKhz(busClockKhz, r.fid);
    r.voltage = scale.Volts(r.vid);
    return r;
}
