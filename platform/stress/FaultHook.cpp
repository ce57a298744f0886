#include "platform/stress/FaultHook.h"

#include <mutex>

#include "platform/stress/FaultHookAccess.h"

namespace {

// The hook and its context change together; workers read them once per squaring.
std::mutex g_hookLock;
stresskit::FaultHookBinding g_hook = {nullptr, nullptr};

}  // namespace

void SetStressFaultHook(StressFaultHook hook, void* context) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_hook = {hook, hook ? context : nullptr};
}

namespace stresskit {

FaultHookBinding CurrentFaultHook() {
    std::lock_guard<std::mutex> lock(g_hookLock);
    return g_hook;
}

}  // namespace stresskit
