// The texts with which the engine ends the process, in one place. The caption of every one is
// kFatalCaption.
#ifndef TARNWICK_ENGINE_CPU_ENGINETEXTS_H
#define TARNWICK_ENGINE_CPU_ENGINETEXTS_H

#include "engine/cpu/CpuDetection.h"

extern const wchar_t kFatalCaption[];
extern const wchar_t kTextUnsupportedCpu[];
extern const wchar_t kTextNoEnhancedSpeedStep[];
extern const wchar_t kTextEnhancedSpeedStepDisabled[];
extern const wchar_t kTextNtdllMissing[];
extern const wchar_t kTextNoAcpiTable[];
extern const wchar_t kTextNoPStateTable[];

// The message for a refusing verdict; null for Supported.
const wchar_t* FatalTextFor(CpuVerdict verdict);

#endif
