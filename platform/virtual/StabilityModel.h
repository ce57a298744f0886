// Whether the virtual processor computes correctly at a VID: each ratio has a hidden lowest stable VID
// (higher when the core is warm, except under the strict model); below it the arithmetic goes wrong (now
// and then, more often the further below, or at every squaring under the strict model), and far below it
// the machine crashes. Pure functions; the randomness comes from the caller.
#ifndef TARNWICK_PLATFORM_VIRTUAL_STABILITYMODEL_H
#define TARNWICK_PLATFORM_VIRTUAL_STABILITYMODEL_H

#include <cstddef>
#include <cstdint>

#include "platform/virtual/LaptopProfileModel.h"

// VID steps below the stable VID from which the machine crashes.
constexpr int kCrashVidDistance = 4;

// Chance per squaring iteration that the arithmetic goes wrong, by VID steps below the stable VID
// (index 0: at or above it).
constexpr double kCorruptionChance[kCrashVidDistance] = {0.0, 1e-4, 1e-3, 1e-2};

// Warmth: from this temperature on, every further step of degrees needs one VID more.
constexpr double kWarmFromC = 60.0;
constexpr double kWarmDegreesPerVid = 10.0;

// The cold lowest stable VID of a FID byte: linear in the core frequency between the profile's two
// anchors (lowest and highest ratio), rounded up, within 0..63.
int StableVidForFid(const LaptopProfile& profile, uint32_t fid);

// The same at a temperature.
int StableVidAt(const LaptopProfile& profile, uint32_t fid, double temperatureC);

// A cold stable VID raised for a core at that temperature, within 0..63.
int WarmStableVid(int coldVid, double temperatureC);

enum class StabilityVerdict { Stable, Corrupt, Crash };

// How the arithmetic goes wrong below the stable VID. Random: now and then, by kCorruptionChance, as a
// person exploring meets it, with thresholds that rise as the core warms. Strict: at every squaring, the
// first one included, so that however few squarings a shortened stress test manages it finds the
// instability; and each threshold stays at its cold value. A core's temperature follows the host's load
// in model time, which a time scale stretches from real time: on a busy host the scheduler's pauses
// alone would warm the cores and move the thresholds a search is expected to find.
constexpr uint32_t kStabilityRandom = 0;
constexpr uint32_t kStabilityStrict = 1;

// The stable VID a core has at that temperature under the model: warm under the random model, cold under
// the strict one.
int ModelStableVid(int coldVid, double temperatureC, uint32_t model);

struct StabilityRules {
    uint32_t model = kStabilityRandom;
    // VID steps below the stable VID from which the machine crashes: 1 to kCrashVidDistance; any other
    // value counts as kCrashVidDistance.
    uint32_t crashDistance = kCrashVidDistance;
};

// One iteration at vid against the stable VID; randomUnit is uniform in [0, 1) (the strict model does not
// look at it).
StabilityVerdict DecideStability(int vid, int stableVid, double randomUnit, const StabilityRules& rules = {});

// A uniform draw for one squaring that stands for `scale` squarings (the time scale shortens stress runs):
// it falls below a per-squaring chance p with probability 1 - (1 - p)^scale. Scale 0 counts as 1.
double ScaledRandomUnit(double randomUnit, uint32_t scale);

// One hidden threshold of the profile, for the control interface.
struct StableVidEntry {
    uint32_t fid;
    uint32_t vid;
};

// Every FID byte the profile's processor can run (Super LFM states, whole and half ratios, the
// accelerated ratio) with its cold stable VID, in ascending frequency; returns the number written.
int ProfileStableVids(const LaptopProfile& profile, StableVidEntry* out, int capacity);

// What a miscomputed iteration does to the transform data: one element, chosen by randomBits, is
// disturbed by a quarter of its magnitude plus a quarter.
void CorruptTransformData(double* data, size_t count, uint64_t randomBits);

// splitmix64: the next pseudo-random 64 bits of a state.
uint64_t NextRandomBits(uint64_t* state);

// A uniform double in [0, 1) from 64 random bits.
double RandomUnit(uint64_t bits);

#endif
