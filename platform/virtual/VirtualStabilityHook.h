// The virtual laptop's side of the stress kit's fault hook: each iteration of a stress worker is judged
// against what its core runs now. Below the core's stable VID the iteration's transform data is corrupted
// now and then; far below it the process ends at once with kMachineCrashExitCode, as a machine that
// crashes takes every program with it.
#ifndef TARNWICK_PLATFORM_VIRTUAL_VIRTUALSTABILITYHOOK_H
#define TARNWICK_PLATFORM_VIRTUAL_VIRTUALSTABILITYHOOK_H

#include <cstddef>
#include <cstdint>

class CVirtualLaptop;

// The hook; context is the CVirtualLaptop, workerIndex the core the worker runs on.
void VirtualLaptopFaultHook(void* context, uint32_t workerIndex, double* data, size_t count);

// Hands the hook for that laptop to the stress kit; false when the kit is not part of this build.
bool InstallVirtualLaptopFaultHook(CVirtualLaptop* laptop);

#endif
