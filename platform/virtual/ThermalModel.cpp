/*
 * Computes a core's power, the temperature that power leads to, and the exponential approach
 * toward it over a time step.
 */
#include "platform/virtual/ThermalModel.h"

#include <cmath>

namespace {
double Clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}
}  // namespace

double CorePowerW(const ThermalParams& params, double frequencyGhz, double volts, double load, double duty)
{
    return params.idlePowerW + params.dynamicWPerGhzV2 * frequencyGhz * volts * volts * Clamp01(load) * Clamp01(duty);
}

double SteadyTemperatureC(const ThermalParams& params, double powerW)
{
    return params.ambientC + powerW * params.resistanceCPerW;
}

double StepTemperatureC(const ThermalParams& params, double temperatureC, double powerW, double dtSeconds)
{
    if (!(dtSeconds > 0.0))
        return temperatureC;
    const double target = SteadyTemperatureC(params, powerW);
    // The exponential cannot overshoot, however long the step. After one time constant about 37
    // percent of the gap remains: 40 heading for 60 reaches 52.6.
    return target + (temperatureC - target) * std::exp(-dtSeconds / params.timeConstantS);
}
