// The squaring arithmetic for every x86 processor the program runs on (SSE2).
#define KERNEL_NAMESPACE generic
#define KERNEL_LABEL "sse2"
#include "platform/stress/FftKernels.inc"

namespace stresskit {

const FftKernels& GenericKernels() { return generic::kKernels; }

}  // namespace stresskit
