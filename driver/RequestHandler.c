/* Kestramil's six device controls: decoding, checks, and the MSR and clock-modulation logic. Every check
 * runs before the buffer is read; the reply is written only when the request succeeded. */
#include "driver/RequestHandler.h"

#include <stddef.h>

/* Registers the program reads: platform ID, bus clock, limits, 0xEE, P-state status and target, clock
 * modulation, thermal status and IA32_MISC_ENABLE. */
static const uint32_t kReadableMsrs[] = {
    MSR_IA32_PLATFORM_ID, MSR_FSB_FREQ,          MSR_PLATFORM_INFO_CE,      MSR_EE,
    MSR_IA32_PERF_STATUS, MSR_IA32_PERF_CTL,     MSR_IA32_CLOCK_MODULATION, MSR_IA32_THERM_STATUS,
    MSR_IA32_MISC_ENABLE,
};

/* Registers IOCTL_CPU_WRITE_MSR may write, and the bits that may differ from what they read back: the
 * program switches Enhanced SpeedStep on, and sets or clears the IDA disengage bit on each core. The
 * FID/VID target is writable too (masked to its fields), as IOCTL_CPU_SET_FIDVID writes it anyway. */
typedef struct KmWritableMsr {
    uint32_t msr;
    uint64_t changeable;
} KmWritableMsr;

static const KmWritableMsr kWritableMsrs[] = {
    {MSR_IA32_MISC_ENABLE, KM_MISC_ENABLE_EIST},
    {MSR_IA32_PERF_CTL, ((uint64_t)KM_FID_BYTE_MASK << 8) | KM_VID_MASK | KM_PERF_CTL_IDA_DISENGAGE},
};

/* IA32_CLOCK_MODULATION duty field (bits 3:1) for levels 0..7: level << 1. */
static const uint8_t g_throttleDutyBits[8] = {0, 2, 4, 6, 8, 10, 12, 14};

int KmIsReadableMsr(uint32_t msr)
{
    for (size_t i = 0; i < sizeof kReadableMsrs / sizeof kReadableMsrs[0]; ++i)
        if (kReadableMsrs[i] == msr)
            return 1;
    return 0;
}

uint64_t KmWritableMsrBits(uint32_t msr)
{
    for (size_t i = 0; i < sizeof kWritableMsrs / sizeof kWritableMsrs[0]; ++i)
        if (kWritableMsrs[i].msr == msr)
            return kWritableMsrs[i].changeable;
    return 0;
}

/* The buffer's words are little-endian and need not be aligned (a simulation may pass any buffer). */
static uint32_t LoadWord(const void* buffer, uint32_t index)
{
    const uint8_t* b = (const uint8_t*)buffer + index * 4u;
    return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

static void StoreWord(void* buffer, uint32_t index, uint32_t value)
{
    uint8_t* b = (uint8_t*)buffer + index * 4u;
    b[0] = (uint8_t)value;
    b[1] = (uint8_t)(value >> 8);
    b[2] = (uint8_t)(value >> 16);
    b[3] = (uint8_t)(value >> 24);
}

/* Request and reply sizes of each control; the reply of the controls that return nothing is empty, so
 * any reply buffer serves them. */
typedef struct KmControl {
    uint32_t code;
    uint32_t inSize;
    uint32_t outSize;
} KmControl;

static const KmControl kControls[] = {
    {IOCTL_CPU_READ_MSR, sizeof(ReadMsrInput), sizeof(ReadMsrOutput)},
    {IOCTL_CPU_WRITE_MSR, sizeof(WriteMsrInput), 0},
    {IOCTL_CPU_SET_FIDVID, sizeof(SetFidVidInput), 0},
    {IOCTL_CPU_GET_OPEN_COUNT, 0, sizeof(OpenCountOutput)},
    {IOCTL_CPU_SET_FIDVID_THROTTLE, sizeof(SetFidVidThrottleInput), 0},
    {IOCTL_CPU_SET_THROTTLE, sizeof(SetThrottleInput), 0},
};

static const KmControl* FindControl(uint32_t code)
{
    for (size_t i = 0; i < sizeof kControls / sizeof kControls[0]; ++i)
        if (kControls[i].code == code)
            return &kControls[i];
    return NULL;
}

static int32_t HandleReadMsr(const KmOps* ops, void* buffer, uint32_t* information)
{
    const uint32_t msr = LoadWord(buffer, 0);
    if (!KmIsReadableMsr(msr))
        return KM_STATUS_ACCESS_DENIED;
    uint64_t value = 0;
    if (!ops->readMsr(ops->context, msr, &value))
        return KM_STATUS_UNSUCCESSFUL;
    StoreWord(buffer, 0, (uint32_t)value);
    StoreWord(buffer, 1, (uint32_t)(value >> 32));
    *information = sizeof(ReadMsrOutput);
    return KM_STATUS_SUCCESS;
}

/* The new value may differ from the register's current value only in its changeable bits. The read, the
 * comparison and the write run at HIGH_LEVEL, so nothing changes the register in between on this
 * processor. */
static int32_t HandleWriteMsr(const KmOps* ops, const void* buffer)
{
    const uint32_t msr = LoadWord(buffer, 0);
    const uint64_t value = (uint64_t)LoadWord(buffer, 1) | ((uint64_t)LoadWord(buffer, 2) << 32);
    const uint64_t changeable = KmWritableMsrBits(msr);
    if (changeable == 0)
        return KM_STATUS_ACCESS_DENIED;

    int32_t status = KM_STATUS_SUCCESS;
    const uint8_t previous = ops->raiseIrqlToHigh(ops->context);
    uint64_t current = 0;
    if (!ops->readMsr(ops->context, msr, &current))
        status = KM_STATUS_UNSUCCESSFUL;
    else if (((value ^ current) & ~changeable) != 0)
        status = KM_STATUS_ACCESS_DENIED;
    else if (!ops->writeMsr(ops->context, msr, value))
        status = KM_STATUS_UNSUCCESSFUL;
    ops->lowerIrql(ops->context, previous);
    return status;
}

static uint32_t ProcessorLimit(const KmOps* ops)
{
    const uint32_t count = ops->activeProcessorCount(ops->context);
    return count < KM_MAX_PROCESSORS ? count : KM_MAX_PROCESSORS;
}

/* Moves the thread to the processor unless it already runs there (its affinity then stays as it is), and
 * raises IRQL. The thread may have failed to move: that is checked at HIGH_LEVEL, where it cannot move any
 * more, so that nothing is ever written to the wrong processor. On success the caller lowers the IRQL. */
static int32_t EnterProcessor(const KmOps* ops, uint32_t processor, uint8_t* previous)
{
    if (ops->currentProcessor(ops->context) != processor)
        ops->moveToProcessor(ops->context, processor);
    *previous = ops->raiseIrqlToHigh(ops->context);
    if (ops->currentProcessor(ops->context) != processor) {
        ops->lowerIrql(ops->context, *previous);
        return KM_STATUS_UNSUCCESSFUL;
    }
    return KM_STATUS_SUCCESS;
}

/* IA32_PERF_CTL: bits 15:8 the FID byte, bits 7:0 the VID, bits 63:16 as read. */
static int SetPerformanceTarget(const KmOps* ops, uint32_t fid, uint32_t vid)
{
    uint64_t value = 0;
    if (!ops->readMsr(ops->context, MSR_IA32_PERF_CTL, &value))
        return 0;
    value = (value & ~KM_PERF_CTL_TARGET) | ((uint64_t)(fid & KM_FID_BYTE_MASK) << 8) | (vid & KM_VID_MASK);
    return ops->writeMsr(ops->context, MSR_IA32_PERF_CTL, value);
}

/* IA32_CLOCK_MODULATION: level 8 or more switches on-demand modulation off (bits 4:1 cleared); levels
 * 1..7 set a duty cycle of level/8 and switch it on, level 0 counting as 1. Other bits stay as read. */
static int SetClockModulation(const KmOps* ops, uint32_t level)
{
    uint64_t value = 0;
    if (!ops->readMsr(ops->context, MSR_IA32_CLOCK_MODULATION, &value))
        return 0;
    if (level >= KESTRAMIL_DUTY_OFF) {
        value &= ~(KM_CLOCK_MODULATION_ENABLE | KM_CLOCK_MODULATION_DUTY);
    } else {
        if (level < 1)
            level = 1;
        value = (value & ~KM_CLOCK_MODULATION_DUTY) | g_throttleDutyBits[level] | KM_CLOCK_MODULATION_ENABLE;
    }
    return ops->writeMsr(ops->context, MSR_IA32_CLOCK_MODULATION, value);
}

/* The named-processor controls: both read-modify-writes run in one HIGH_LEVEL section on the named
 * processor; the wait follows at the caller's IRQL, and only after a clock-modulation write that
 * succeeded. */
static int32_t ApplyOnProcessor(const KmOps* ops, uint32_t processor, int setsTarget, uint32_t fid, uint32_t vid,
                                int modulates, uint32_t level)
{
    if (processor >= ProcessorLimit(ops))
        return KM_STATUS_INVALID_PARAMETER;

    uint8_t previous = 0;
    const int32_t status = EnterProcessor(ops, processor, &previous);
    if (status != KM_STATUS_SUCCESS)
        return status;
    int ok = 1;
    if (setsTarget)
        ok = SetPerformanceTarget(ops, fid, vid);
    if (ok && modulates)
        ok = SetClockModulation(ops, level);
    ops->lowerIrql(ops->context, previous);
    if (!ok)
        return KM_STATUS_UNSUCCESSFUL;
    if (modulates)
        ops->waitAfterModulation(ops->context, processor);
    return KM_STATUS_SUCCESS;
}

static int32_t HandleSetFidVid(const KmOps* ops, const void* buffer)
{
    return ApplyOnProcessor(ops, LoadWord(buffer, 0), 1, LoadWord(buffer, 1), LoadWord(buffer, 2), 0, 0);
}

/* The P-state target is set at HIGH_LEVEL here too: a concurrent IA32_PERF_CTL write on the processor
 * (the IDA disengage bit) could otherwise be lost between the read and the write. */
static int32_t HandleSetFidVidThrottle(const KmOps* ops, const void* buffer)
{
    return ApplyOnProcessor(ops, LoadWord(buffer, 0), 1, LoadWord(buffer, 1), LoadWord(buffer, 2), 1,
                            LoadWord(buffer, 3));
}

static int32_t HandleSetThrottle(const KmOps* ops, const void* buffer)
{
    return ApplyOnProcessor(ops, LoadWord(buffer, 0), 0, 0, 0, 1, LoadWord(buffer, 1));
}

int32_t KmHandleDeviceControl(const KmOps* ops, uint32_t code, void* buffer, uint32_t inLength,
                              uint32_t outLength, int32_t openCount, uint32_t* information)
{
    *information = 0;
    const KmControl* control = FindControl(code);
    if (control == NULL)
        return KM_STATUS_NOT_IMPLEMENTED;
    if (buffer == NULL)
        inLength = outLength = 0;
    if (inLength < control->inSize)
        return KM_STATUS_INVALID_PARAMETER;
    if (outLength < control->outSize)
        return KM_STATUS_BUFFER_TOO_SMALL;

    switch (code) {
    case IOCTL_CPU_READ_MSR:
        return HandleReadMsr(ops, buffer, information);
    case IOCTL_CPU_WRITE_MSR:
        return HandleWriteMsr(ops, buffer);
    case IOCTL_CPU_SET_FIDVID:
        return HandleSetFidVid(ops, buffer);
    case IOCTL_CPU_GET_OPEN_COUNT:
        StoreWord(buffer, 0, (uint32_t)openCount);
        *information = sizeof(OpenCountOutput);
        return KM_STATUS_SUCCESS;
    case IOCTL_CPU_SET_FIDVID_THROTTLE:
        return HandleSetFidVidThrottle(ops, buffer);
    default:
        return HandleSetThrottle(ops, buffer);
    }
}
