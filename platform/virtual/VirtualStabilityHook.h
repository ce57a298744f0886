// The virtual laptop's side of the stress kit's fault hook: each iteration of a stress worker is judged
// against what its core runs now. Below the core's stable VID the iteration's transform data is corrupted
// now and then; far below it the process ends at once with kMachineCrashExitCode, as a machine that
// crashes takes every program with it. Under a time scale each iteration counts for that many.
#ifndef TARNWICK_PLATFORM_VIRTUAL_VIRTUALSTABILITYHOOK_H
#define TARNWICK_PLATFORM_VIRTUAL_VIRTUALSTABILITYHOOK_H

#include <cstddef>
#include <cstdint>

class CVirtualLaptop;

// The hook; context is the CVirtualLaptop, workerIndex the core the worker runs on.
void VirtualLaptopFaultHook(void* context, uint32_t workerIndex, double* data, size_t count);

// Hands the hook for that laptop to the stress kit (set before stress workers start). The laptop must
// outlive the hook: remove it with SetStressFaultHook(nullptr, nullptr) before destroying the laptop.
void InstallVirtualLaptopFaultHook(CVirtualLaptop* laptop);

// The random model's draws from now on come from this seed (each worker's from the seed and its index),
// so that a run can be repeated; 0 goes back to seeds from each thread and the clock. Set it while no
// stress worker runs.
void SeedVirtualStability(uint64_t seed);

#endif
