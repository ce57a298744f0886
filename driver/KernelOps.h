/* The operations the request handling needs, served by the Windows kernel: MSR access through the
 * fault-safe stubs, the current processor, thread affinity, IRQL, one timer per processor and the active
 * processor count. */
#ifndef TARNWICK_DRIVER_KERNELOPS_H
#define TARNWICK_DRIVER_KERNELOPS_H

#include "driver/RequestHandler.h"

/* Counts the active processors and initialises their timers; called once from DriverEntry, before the
 * device exists. */
void KmInitializeKernelOps(void);

/* The kernel's operations for KmHandleDeviceControl. */
const KmOps* KmKernelOps(void);

#endif
