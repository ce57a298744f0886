// The kit's side of the fault hook: the squaring reads the installed hook through this.
#ifndef TARNWICK_PLATFORM_STRESS_FAULTHOOKACCESS_H
#define TARNWICK_PLATFORM_STRESS_FAULTHOOKACCESS_H

#include "platform/stress/FaultHook.h"

namespace stresskit {

struct FaultHookBinding {
    StressFaultHook hook;
    void* context;
};

// The hook and context installed now (both null when none is).
FaultHookBinding CurrentFaultHook();

}  // namespace stresskit

#endif
