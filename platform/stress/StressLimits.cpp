#include "platform/stress/StressLimits.h"

#include <cmath>

namespace stresskit {

namespace {

// Measured on this kit's transform: at these word sizes the largest round-off over a few hundred
// squarings of full-size values stays near 0.2 (and rises about twofold per half bit more).
constexpr double kBitsAt128K = 19.6;
constexpr double kBitsLostPerDoubling = 0.27;
constexpr double kMostBitsPerWord = 21.0;

}  // namespace

uint32_t StressMaxExponent(uint32_t lengthWords) {
    const double doublings = std::log2(static_cast<double>(lengthWords) / 131072.0);
    double bitsPerWord = kBitsAt128K - kBitsLostPerDoubling * doublings;
    if (bitsPerWord > kMostBitsPerWord) {
        bitsPerWord = kMostBitsPerWord;
    }
    return static_cast<uint32_t>(bitsPerWord * lengthWords);
}

}  // namespace stresskit
