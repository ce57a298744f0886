// The squaring arithmetic for processors with AVX2 and FMA (this file is compiled with both enabled; it
// runs only where the processor reports them).
#define KERNEL_NAMESPACE avx2
#define KERNEL_LABEL "avx2-fma"
#include "platform/stress/FftKernels.inc"

namespace stresskit {

const FftKernels* Avx2Kernels() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool usable = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return usable ? &avx2::kKernels : nullptr;
#else
    return nullptr;
#endif
}

}  // namespace stresskit
