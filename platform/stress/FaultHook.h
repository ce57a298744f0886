// The stress kit's fault hook: how a simulated unstable processor corrupts the kit's arithmetic. The kit
// calls the hook once per squaring iteration of a worker, after the forward transform and before the
// pointwise squaring, with that worker's transform data; a hook may change the data (or do nothing).
#ifndef TARNWICK_PLATFORM_STRESS_FAULTHOOK_H
#define TARNWICK_PLATFORM_STRESS_FAULTHOOK_H

#include <cstddef>
#include <cstdint>

// workerIndex is the index of the worker, which is also the index of the core it runs on. data holds the
// transform's count / 2 complex points as (real, imaginary) pairs; writing them back changes the squaring.
using StressFaultHook = void (*)(void* context, uint32_t workerIndex, double* data, size_t count);

// Installs (or, with null, removes) the process's fault hook. Set before workers start.
void SetStressFaultHook(StressFaultHook hook, void* context);

#endif
