/* Kestramil's request handling, kept free of kernel headers so that it also builds natively (tests,
 * fuzzing) and serves the virtual laptop's simulated processor. The kernel glue (or a simulation) supplies
 * the few operations below; everything the driver decides is made here.
 *
 * What the handling enforces, whatever the caller sends:
 *   - a request whose input is shorter than its record, or whose reply buffer is shorter than its reply,
 *     is refused before the buffer is touched;
 *   - MSR reads reach only the registers the program reads, MSR writes only the bits the program changes
 *     (the Enhanced SpeedStep enable bit of IA32_MISC_ENABLE; the FID/VID target and the IDA disengage bit
 *     of IA32_PERF_CTL); any other write is refused and nothing is written;
 *   - a named processor at or beyond the active count is refused; FID bytes and VIDs are masked to their
 *     fields;
 *   - every read-modify-write of an MSR runs at HIGH_LEVEL on the processor it is meant for, and the IRQL is
 *     lowered again on every path, faults included. */
#ifndef TARNWICK_DRIVER_REQUESTHANDLER_H
#define TARNWICK_DRIVER_REQUESTHANDLER_H

#include <stdint.h>

#include "driver/DeviceProtocol.h"

#ifdef __cplusplus
extern "C" {
#endif

/* NTSTATUS values the handling returns. */
#define KM_STATUS_SUCCESS                0x00000000
#define KM_STATUS_UNSUCCESSFUL           ((int32_t)0xC0000001) /* an MSR access faulted */
#define KM_STATUS_NOT_IMPLEMENTED        ((int32_t)0xC0000002) /* not one of the six controls */
#define KM_STATUS_INVALID_PARAMETER      ((int32_t)0xC000000D) /* short request, processor out of range */
#define KM_STATUS_BUFFER_TOO_SMALL       ((int32_t)0xC0000023) /* reply buffer shorter than the reply */
#define KM_STATUS_ACCESS_DENIED          ((int32_t)0xC0000022) /* MSR or bits the program never touches */

/* Fields the handling masks or lets change. */
#define KM_FID_BYTE_MASK            0xDFu       /* bits 4:0 ratio, bit 6 half ratio, bit 7 Super LFM */
#define KM_VID_MASK                 0x3Fu       /* 6-bit voltage code */
#define KM_PERF_CTL_TARGET          0xFFFFull   /* bits 15:8 FID byte, bits 7:0 VID */
#define KM_PERF_CTL_IDA_DISENGAGE   (1ull << 32)
#define KM_MISC_ENABLE_EIST         (1ull << 16) /* Enhanced SpeedStep enable */
#define KM_CLOCK_MODULATION_ENABLE  (1ull << 4)  /* on-demand clock modulation on */
#define KM_CLOCK_MODULATION_DUTY    0x0Eull      /* bits 3:1, the duty cycle in eighths */

/* Affinity masks are 64 bits wide: processors 0..63, one kernel timer each. */
#define KM_MAX_PROCESSORS 64u

/* IRQL the read-modify-write sections run at. */
#define KM_HIGH_LEVEL 15u

/* What the handling needs of the processor it runs on.
 *   readMsr / writeMsr   act on the processor the thread runs on now; 1 when done, 0 when the access
 *                        faulted (the value is then left alone).
 *   currentProcessor     the processor the thread runs on; after moveToProcessor it must report the
 *                        new one (the handling checks that at HIGH_LEVEL before it writes).
 *   moveToProcessor      sets the thread's affinity to 1 << processor and leaves it so.
 *   raiseIrqlToHigh      raises to HIGH_LEVEL and returns the previous IRQL for lowerIrql.
 *   waitAfterModulation  the 10 ms wait on that processor's timer after a clock-modulation write
 *                        (called at the caller's IRQL, never at HIGH_LEVEL).
 *   activeProcessorCount number of active processors; processors 0..count-1 may be named. */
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
 * (outLength bytes); a null buffer counts as empty. Fills *information with the bytes returned (0 on every
 * failure) and returns the NTSTATUS. openCount is what IOCTL_CPU_GET_OPEN_COUNT replies. */
int32_t KmHandleDeviceControl(const KmOps* ops, uint32_t code, void* buffer, uint32_t inLength,
                              uint32_t outLength, int32_t openCount, uint32_t* information);

/* 1 when IOCTL_CPU_READ_MSR may read the register. */
int KmIsReadableMsr(uint32_t msr);

/* Bits of the register that IOCTL_CPU_WRITE_MSR may change from what it reads back; 0 when the register
 * may not be written at all. */
uint64_t KmWritableMsrBits(uint32_t msr);

#ifdef __cplusplus
}
#endif

#endif
