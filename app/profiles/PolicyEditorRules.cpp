/*
 * Turns typed values and arrow steps into values within the policy limits, and decides which side
 * may be edited and when a stored change is applied at once. A step function adds one step to the
 * shown value and passes the sum to the function that limits typed values, so both kinds of input
 * end under the same limits. ReappliesAfterStore combines the side checks.
 */
#include "app/profiles/PolicyEditorRules.h"

#include <algorithm>

#include "engine/cpu/UpDownPolicy.h"
#include "engine/policy/SpeedPolicies.h"

int StepDirection(int delta)
{
    // Only the sign counts: a delta of -3 gives -1, a single step down.
    return delta > 0 ? 1 : (delta < 0 ? -1 : 0);
}

int PolicyTimeOf(long long milliseconds)
{
    // Round down first: a negative value rounds towards the lower bound, which the clamp then takes.
    const long long steps = milliseconds >= 0 ? milliseconds / kPolicyTimeStepMs : -1;
    // 1234 gives 24 steps, so 1200; 49 gives 0 steps, which the clamp raises to 50. Clamping in
    // long long first keeps the cast to int in range.
    return static_cast<int>(std::clamp<long long>(steps * kPolicyTimeStepMs, kLowestPolicyTimeMs, kHighestPolicyTimeMs));
}

int PolicyTimeAfterStep(int shownMs, int delta)
{
    // Widened before adding, so that a shown value near the limit of int cannot overflow. A shown
    // 120 stepped up gives 170, rounded down to 150.
    return PolicyTimeOf(static_cast<long long>(shownMs) + StepDirection(delta) * kPolicyTimeStepMs);
}

int IncreaseThresholdOf(long long percent, int decreaseThreshold)
{
    const long long capped = std::min<long long>(percent, kHighestPolicyThreshold);
    // The lower limit is applied last and so wins: 30 typed against a decrease threshold of 40
    // gives 40.
    return static_cast<int>(std::max<long long>(capped, decreaseThreshold));
}

int DecreaseThresholdOf(long long percent, int increaseThreshold)
{
    const long long capped = std::min<long long>(percent, increaseThreshold);
    return static_cast<int>(std::max<long long>(capped, kLowestPolicyThreshold));
}

int IncreaseThresholdAfterStep(int shown, int delta, int decreaseThreshold)
{
    return IncreaseThresholdOf(static_cast<long long>(shown) + StepDirection(delta), decreaseThreshold);
}

int DecreaseThresholdAfterStep(int shown, int delta, int increaseThreshold)
{
    return DecreaseThresholdOf(static_cast<long long>(shown) + StepDirection(delta), increaseThreshold);
}

int UpDownPolicyOfEntry(int entry, int stored)
{
    return IsUpDownPolicy(entry) ? entry : stored;
}

int ShownSpeedPolicy(int profileSpeedPolicyIndex)
{
    return SpeedPolicyInForce(profileSpeedPolicyIndex);
}

bool IsSideEditable(int profileSpeedPolicyIndex)
{
    return ShownSpeedPolicy(profileSpeedPolicyIndex) == kCustomSpeedPolicy;
}

namespace {

bool RunsOn(PowerSide side, const PolicyEditorSituation& situation)
{
    return situation.onBattery == (side == PowerSide::Battery);
}

}  // namespace

bool IsSideInForce(PowerSide side, const PolicyEditorSituation& situation)
{
    return IsSideActive(side, situation.onBattery ? 1 : 0, situation.batteryProfileChoice, situation.acProfileChoice,
                        situation.pageProfile);
}

bool ReappliesAfterStore(PowerSide side, const PolicyEditorSituation& situation, int chosenProfilePolicy)
{
    // With page profile 2 and profile 3 chosen for battery, a battery-side change still reapplies
    // on battery power if profile 3 runs the Custom policy there.
    return IsSideInForce(side, situation) || (RunsOn(side, situation) && IsSideEditable(chosenProfilePolicy));
}
