// Thread priority and processor affinity of the torture workers. On Windows a worker runs below normal
// priority on its own processor; a stop raises every registered worker so that it ends quickly. Elsewhere
// (the native test build) these do nothing.
#ifndef TARNWICK_PLATFORM_STRESS_STRESSWORKERPRIORITY_H
#define TARNWICK_PLATFORM_STRESS_STRESSWORKERPRIORITY_H

#include <cstdint>

namespace stresskit {

void SetStressWorkerPriority(uint32_t workerNumber, uint32_t workerCount);
void ForgetStressWorker(uint32_t workerNumber);
void RaiseStressWorkersForStop();

}  // namespace stresskit

#endif
