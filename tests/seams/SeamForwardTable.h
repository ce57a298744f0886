// Included once by a seam after defining SEAM_FORWARDS as the name of its list of forwarded exports: defines
// the pointer behind each forwarded export (the assembler thunks jump through it) and kForwards, the table
// that ResolveForwards fills them from.
#ifndef SEAM_FORWARDS
#error "SEAM_FORWARDS names the seam's list of forwarded exports"
#endif

#include "tests/seams/SeamForward.h"

extern "C" {
#define FORWARD(name) void* seam_real_##name = nullptr;
#include SEAM_FORWARDS
#undef FORWARD
}

namespace {

#define FORWARD(name) {#name, &seam_real_##name},
const SeamForward kForwards[] = {
#include SEAM_FORWARDS
};
#undef FORWARD

}  // namespace
