/* MSR access that survives a fault: a nonexistent register or reserved bits raise a general-protection
 * fault, which the stubs' own exception scope turns into a 0 result instead of a bug check. */
#ifndef TARNWICK_DRIVER_SAFEMSR_H
#define TARNWICK_DRIVER_SAFEMSR_H

#include <stdint.h>

/* 1 with *value filled when the read succeeded, 0 when it faulted (*value untouched). */
int KmSafeReadMsr(uint32_t msr, uint64_t* value);

/* 1 when the write succeeded, 0 when it faulted. */
int KmSafeWriteMsr(uint32_t msr, uint64_t value);

#endif
