// How the virtual processor's cores heat and cool: each core draws idle power plus dynamic power
// (frequency × voltage² × load), and its temperature approaches the steady state of that power with a
// first-order time constant. Pure functions with an explicit time step.
#ifndef TARNWICK_PLATFORM_VIRTUAL_THERMALMODEL_H
#define TARNWICK_PLATFORM_VIRTUAL_THERMALMODEL_H

#include "platform/virtual/LaptopProfileModel.h"

// Power a core draws in watts; load and duty are fractions from 0 to 1 (duty is clock modulation's
// share of the clock).
double CorePowerW(const ThermalParams& params, double frequencyGhz, double volts, double load, double duty);

// Temperature the core settles at while it draws that power.
double SteadyTemperatureC(const ThermalParams& params, double powerW);

// Temperature after dtSeconds at constant power, starting from temperatureC (exact for constant power).
double StepTemperatureC(const ThermalParams& params, double temperatureC, double powerW, double dtSeconds);

#endif
