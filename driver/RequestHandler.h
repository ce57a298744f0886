/* Kestramil's request handling, kept free of kernel headers so that it also builds natively (tests,
 * fuzzing) and serves the virtual laptop's simulated processor. The kernel glue (or a simulation) supplies
 * the few operations below; everything the driver decides is made here. */
#ifndef TARNWICK_DRIVER_REQUESTHANDLER_H
#define TARNWICK_DRIVER_REQUESTHANDLER_H

#include <stdint.h>

#include "engine/DeviceProtocol.h"

#ifdef __cplusplus
extern "C" {
#endif

/* NTSTATUS values the handling returns. */
#define KM_STATUS_SUCCESS                0x00000000
#define KM_STATUS_UNSUCCESSFUL           ((int32_t)0xC0000001)
#define KM_STATUS_NOT_IMPLEMENTED        ((int32_t)0xC0000002)
#define KM_STATUS_INVALID_PARAMETER      ((int32_t)0xC000000D)
#define KM_STATUS_BUFFER_TOO_SMALL       ((int32_t)0xC0000023)
#define KM_STATUS_ACCESS_DENIED          ((int32_t)0xC0000022)

/* What the handling needs of the processor it runs on. Every MSR access reports a fault as 0. */
typedef struct KmOps {
    void* context;
    int (*readMsr)(void* context, uint32_t msr, uint64_t* value);     /* 1 ok, 0 fault */
    int (*writeMsr)(void* context, uint32_t msr, uint64_t value);     /* 1 ok, 0 fault */
    uint32_t (*currentProcessor)(void* context);
    void (*moveToProcessor)(void* context, uint32_t processor);       /* affinity 1 << processor */
    uint8_t (*raiseIrqlToHigh)(void* context);                        /* returns the previous IRQL */
    void (*lowerIrql)(void* context, uint8_t previous);
    void (*waitAfterModulation)(void* context, uint32_t processor);  /* the 10 ms timer wait */
    uint32_t (*activeProcessorCount)(void* context);
} KmOps;

/* One device-control request: the system buffer serves as request (inLength bytes) and as reply
 * (outLength bytes). Fills *information with the bytes returned and returns the NTSTATUS. */
int32_t KmHandleDeviceControl(const KmOps* ops, uint32_t code, void* buffer, uint32_t inLength,
                              uint32_t outLength, int32_t openCount, uint32_t* information);

#ifdef __cplusplus
}
#endif

#endif
