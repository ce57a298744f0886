// The colours of the per-core temperature lines of both voltage tests' graphs (COLORREF values): core i
// takes entry i mod 12.
#ifndef TARNWICK_APP_VOLTAGE_CORECOLORS_H
#define TARNWICK_APP_VOLTAGE_CORECOLORS_H

#include <cstdint>

constexpr int kCoreColorCount = 12;
constexpr uint32_t g_coreColors[kCoreColorCount] = {0xFFFFFF, 0x00D8FF, 0x00FFFF, 0xFF2600, 0x808080, 0xFF9400,
                                                    0x00FF00, 0x6E00FF, 0x7F1300, 0xDC00FF, 0x006AFF, 0x37007F};

inline uint32_t CoreColor(unsigned core) { return g_coreColors[core % kCoreColorCount]; }

#endif
