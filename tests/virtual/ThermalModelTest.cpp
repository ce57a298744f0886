/*
 * Checks the thermal model as a chain: frequency, voltage and load give a core's power, power
 * gives the steady temperature, and each time step moves the current temperature exponentially
 * towards it.
 */
#include "platform/virtual/ThermalModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// In order: 45 C at zero power, 2 C per watt, a time constant of 3 s, 1.5 W idle, and 6 W per GHz
// and volt squared at full load.
const ThermalParams kParams = {45.0, 2.0, 3.0, 1.5, 6.0};
}

TEST(ThermalModel, PowerIsIdlePlusFrequencyTimesVoltageSquaredTimesLoad)
{
    EXPECT_DOUBLE_EQ(CorePowerW(kParams, 2.0, 1.2, 0.0, 1.0), 1.5);
    EXPECT_DOUBLE_EQ(CorePowerW(kParams, 2.0, 1.2, 1.0, 1.0), 1.5 + 6.0 * 2.0 * 1.44);
    // The idle 1.5 W is taken off first, since only the rest scales: half the frequency halves it,
    // half the voltage quarters it.
    EXPECT_DOUBLE_EQ(CorePowerW(kParams, 1.0, 1.2, 1.0, 1.0) - 1.5, (CorePowerW(kParams, 2.0, 1.2, 1.0, 1.0) - 1.5) / 2);
    EXPECT_DOUBLE_EQ(CorePowerW(kParams, 2.0, 0.6, 1.0, 1.0) - 1.5, (CorePowerW(kParams, 2.0, 1.2, 1.0, 1.0) - 1.5) / 4);
    EXPECT_DOUBLE_EQ(CorePowerW(kParams, 2.0, 1.2, 0.5, 0.5) - 1.5, (CorePowerW(kParams, 2.0, 1.2, 1.0, 1.0) - 1.5) / 4);
    EXPECT_DOUBLE_EQ(CorePowerW(kParams, 2.0, 1.2, 3.0, 1.0), CorePowerW(kParams, 2.0, 1.2, 1.0, 1.0)) << "load is capped";
}

TEST(ThermalModel, TemperatureRisesUnderLoadAndFallsWhenIdleWithinBounds)
{
    // Busy is about 19.5 W, so the steady temperature is near 45 + 39 = 84 C.
    const double busy = CorePowerW(kParams, 2.0, 1.225, 1.0, 1.0);
    const double idle = CorePowerW(kParams, 1.0, 1.025, 0.0, 1.0);
    const double hot = SteadyTemperatureC(kParams, busy);
    const double cool = SteadyTemperatureC(kParams, idle);
    EXPECT_DOUBLE_EQ(cool, 45.0 + 1.5 * 2.0);

    double t = cool;
    double previous = t;
    for (int tick = 0; tick < 300; ++tick) {  // 30 s in 100 ms ticks
        t = StepTemperatureC(kParams, t, busy, 0.1);
        ASSERT_GT(t, previous);
        ASSERT_LE(t, hot);
        previous = t;
    }
    EXPECT_NEAR(t, hot, 0.01) << "ten time constants";
    for (int tick = 0; tick < 300; ++tick) {
        t = StepTemperatureC(kParams, t, idle, 0.1);
        ASSERT_LT(t, previous);
        ASSERT_GE(t, cool);
        previous = t;
    }
    EXPECT_NEAR(t, cool, 0.01);
}

TEST(ThermalModel, OneTimeConstantCoversSixtyThreePercentAndStepsCompose)
{
    // The steady value is 45 + 20 * 2 = 85 C, so one time constant moves 50 C to about 72.1 C. Two
    // half steps must agree, or the temperature would depend on the tick length. Zero or negative
    // time changes nothing.
    const double t1 = StepTemperatureC(kParams, 50.0, 20.0, 3.0);
    EXPECT_NEAR((t1 - 50.0) / (SteadyTemperatureC(kParams, 20.0) - 50.0), 1.0 - std::exp(-1.0), 1e-12);
    const double half = StepTemperatureC(kParams, StepTemperatureC(kParams, 50.0, 20.0, 1.5), 20.0, 1.5);
    EXPECT_NEAR(half, t1, 1e-9);
    EXPECT_DOUBLE_EQ(StepTemperatureC(kParams, 50.0, 20.0, 0.0), 50.0);
    EXPECT_DOUBLE_EQ(StepTemperatureC(kParams, 50.0, 20.0, -1.0), 50.0);
}
