// The largest exponent each transform length may test: chosen so that the largest round-off of a healthy
// squaring stays far below the 0.45 at which the torture loop reports an error.
#ifndef TARNWICK_PLATFORM_STRESS_STRESSLIMITS_H
#define TARNWICK_PLATFORM_STRESS_STRESSLIMITS_H

#include <cstdint>

namespace stresskit {

// lengthWords must be a supported length (see StressFft::IsSupportedLength).
uint32_t StressMaxExponent(uint32_t lengthWords);

}  // namespace stresskit

#endif
