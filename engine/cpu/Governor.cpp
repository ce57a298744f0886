#include "engine/cpu/Governor.h"

#include <cmath>
#include <cstdint>

#include "engine/cpu/CpuCodes.h"

const float g_dutyPercent[kThrottleLevels] = {0.0f, 12.5f, 25.0f, 37.5f, 50.0f, 62.5f, 75.0f, 87.5f, 100.0f};

namespace {

constexpr GovernorDecision kHold = {GovernorOutcome::Hold, -1};

// A target frequency from a double that may be out of range: only a finite value is converted, and it is
// kept between 0 and the table's top.
bool TargetKhz(double value, uint32_t topKhz, int64_t* target)
{
    if (!std::isfinite(value))
        return false;
    value = std::trunc(value);
    if (value < 0.0)
        value = 0.0;
    if (value > static_cast<double>(topKhz))
        value = static_cast<double>(topKhz);
    *target = static_cast<int64_t>(value);
    return true;
}

int64_t ElapsedMs(const GovernorInputs& in)
{
    // Without a usable counter rate nothing can be too soon; the first change after start is allowed too.
    if (in.ticksPerMs <= 0)
        return INT64_MAX;
    return (in.nowTicks - in.lastChangeTicks) / in.ticksPerMs;
}

GovernorDecision Up(const GovernorInputs& in, const GovernorTunables& t, const std::vector<PStateRecord*>& table,
                    const uint8_t* stateEnabled)
{
    const double L = in.load;
    const double cur = in.currentKhz;
    const double threshold = static_cast<double>(t.decreaseThreshold) + 5.0;
    int k;
    double p;
    if (UpDownPolicyRowOf(t.upDownPolicy).oneStateAtATime) {
        const int e = FindStateByFid(table, in.currentFid);
        if (e < 0 || e + 1 >= static_cast<int>(table.size()) || table[e]->available != 1)
            return {GovernorOutcome::NoCandidate, -1};
        k = e + 1;
        p = L * table[k]->frequencyKhz / cur;
    } else {
        if (threshold <= 0.0)
            return {GovernorOutcome::Invalid, -1};
        int64_t target;
        if (!TargetKhz(cur * L / threshold, in.maxFrequencyKhz, &target))
            return {GovernorOutcome::Invalid, -1};
        k = FindNearestEnabledState(table, stateEnabled, target);
        const double nKhz = table[k]->frequencyKhz;
        if (nKhz <= 0.0)
            return {GovernorOutcome::Invalid, -1};
        if (target == static_cast<int64_t>(in.currentKhz) && k + 1 < static_cast<int>(table.size())) {
            // Already at the fitting entry: go one further when the load would still be high there.
            p = L * table[k + 1]->frequencyKhz / nKhz;
            if (p > threshold)
                ++k;
        } else {
            p = L * nKhz / cur;
        }
    }
    if (p > threshold && FidToMultiplierTenths(table[k]->fid) > FidToMultiplierTenths(in.currentFid))
        return {GovernorOutcome::Up, k};
    return kHold;
}

GovernorDecision Down(const GovernorInputs& in, const GovernorTunables& t, const std::vector<PStateRecord*>& table,
                      const uint8_t* stateEnabled)
{
    const double L = in.load;
    const double cur = in.currentKhz;
    const double threshold = static_cast<double>(t.increaseThreshold) - 5.0;
    int k;
    if (UpDownPolicyRowOf(t.upDownPolicy).oneStateAtATime) {
        const int e = FindStateByFid(table, in.currentFid);
        if (e <= 0 || table[e]->available != 1)
            return {GovernorOutcome::NoCandidate, -1};
        k = e - 1;
    } else {
        int64_t target = in.lowestStateKhz;
        if (L > 1.0) {
            if (threshold <= 0.0)
                return {GovernorOutcome::Invalid, -1};
            if (!TargetKhz(cur * L / threshold, in.maxFrequencyKhz, &target))
                return {GovernorOutcome::Invalid, -1};
        }
        if (target < static_cast<int64_t>(in.lowestStateKhz))
            target = in.lowestStateKhz;
        k = FindNearestEnabledState(table, stateEnabled, target);
    }
    const double nKhz = table[k]->frequencyKhz;
    if (nKhz <= 0.0)
        return {GovernorOutcome::Invalid, -1};
    const double p = L * cur / nKhz;
    if (p < threshold && FidToMultiplierTenths(table[k]->fid) < FidToMultiplierTenths(in.currentFid))
        return {GovernorOutcome::Down, k};
    return kHold;
}

bool IsUsable(const std::vector<PStateRecord*>& table, const uint8_t* stateEnabled, int index)
{
    return index >= 0 && index < static_cast<int>(table.size()) && index < kStateEnabledSlots &&
           table[index]->available == 1 && stateEnabled[index] == 1;
}

}  // namespace

GovernorDecision DecideSpeed(const GovernorInputs& in, const GovernorTunables& t,
                             const std::vector<PStateRecord*>& table, const uint8_t* stateEnabled)
{
    // A load that is no number, an unknown current frequency or an empty table gives nothing to decide on.
    if (!std::isfinite(in.load) || in.currentKhz == 0 || table.empty())
        return {GovernorOutcome::Invalid, -1};
    // A core in a state that is switched off (in the table, or by the profile in force) leaves it at once
    // for the nearest state it may use, whatever the load and however recent its last change: the load
    // rules alone would keep it there under a steady load (at the top under full load, for one).
    const int current = FindStateByFid(table, in.currentFid);
    if (current >= 0 && !IsUsable(table, stateEnabled, current)) {
        const int k = FindNearestEnabledState(table, stateEnabled, in.currentKhz);
        if (k != current && IsUsable(table, stateEnabled, k))
            return {FidToMultiplierTenths(table[k]->fid) > FidToMultiplierTenths(in.currentFid) ? GovernorOutcome::Up
                                                                                               : GovernorOutcome::Down,
                    k};
    }
    const float L = in.load;
    const int64_t elapsed = ElapsedMs(in);
    if (L >= static_cast<float>(t.increaseThreshold) && in.currentKhz < in.maxFrequencyKhz) {
        if (elapsed < t.increaseTimeMs)
            return {GovernorOutcome::TooSoon, -1};
        return Up(in, t, table, stateEnabled);
    }
    if (L < static_cast<float>(t.decreaseThreshold) && in.currentKhz > in.lowestStateKhz) {
        if (elapsed < t.decreaseTimeMs)
            return {GovernorOutcome::TooSoon, -1};
        return Down(in, t, table, stateEnabled);
    }
    return kHold;
}

bool GovernsThisCore(uint8_t governorOn, uint8_t transitionsOn, uint8_t perCoreControl, unsigned core,
                     unsigned coreCount)
{
    if (governorOn != 1 || transitionsOn != 1)
        return false;
    return perCoreControl == 1 || core + 1 == coreCount;
}

int FirstAvailableState(const std::vector<PStateRecord*>& table)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i]->available == 1)
            return static_cast<int>(i);
    return 0;
}

bool ChooseThrottleLevel(int stateIndex, int firstAvailableIndex, float load, float loadScale, ThrottleShown* shown)
{
    if (stateIndex == firstAvailableIndex && load <= 15.0f && loadScale > 0.0f) {
        const double raw = std::ceil(static_cast<double>(load) * 10.0 / loadScale) + 1.0;
        int level = kThrottleLevelOff;
        if (std::isfinite(raw) && raw < kThrottleLevelOff)
            level = raw < 1.0 ? 1 : static_cast<int>(raw);
        if (level == shown->level)
            return false;
        shown->level = level;
        shown->requested = level == kThrottleLevelOff ? 0 : level;
        shown->duty = g_dutyPercent[level];
        return true;
    }
    if (shown->level == kThrottleLevelOff) {
        shown->requested = 0;
        return false;
    }
    // Leaving modulation shows full duty again.
    shown->level = kThrottleLevelOff;
    shown->requested = 0;
    shown->duty = g_dutyPercent[kThrottleLevelOff];
    return true;
}
