// The device protocol between Tarnwick and its Kestramil driver: six buffered device controls whose
// request and reply buffers are arrays of little-endian 32-bit words. The program and the driver both
// include this header, so it holds only fixed-width types and no Windows header.
#ifndef TARNWICK_DRIVER_DEVICEPROTOCOL_H
#define TARNWICK_DRIVER_DEVICEPROTOCOL_H

#include <stdint.h>

#define KESTRAMIL_DEVICE_TYPE 0x9C40u

// (device type << 16) | (function << 2); METHOD_BUFFERED (0) and FILE_ANY_ACCESS (0).
#define KESTRAMIL_CTL_CODE(function) ((KESTRAMIL_DEVICE_TYPE << 16) | ((uint32_t)(function) << 2))

#define IOCTL_CPU_READ_MSR            KESTRAMIL_CTL_CODE(0x900) /* 0x9C402400 */
#define IOCTL_CPU_WRITE_MSR           KESTRAMIL_CTL_CODE(0x901) /* 0x9C402404 */
#define IOCTL_CPU_SET_FIDVID          KESTRAMIL_CTL_CODE(0x903) /* 0x9C40240C */
#define IOCTL_CPU_GET_OPEN_COUNT      KESTRAMIL_CTL_CODE(0x904) /* 0x9C402410 */
#define IOCTL_CPU_SET_FIDVID_THROTTLE KESTRAMIL_CTL_CODE(0x905) /* 0x9C402414 */
#define IOCTL_CPU_SET_THROTTLE        KESTRAMIL_CTL_CODE(0x906) /* 0x9C402418 */

// Request and reply records, words in this order.
typedef struct ReadMsrInput { uint32_t msr; } ReadMsrInput;
typedef struct ReadMsrOutput { uint32_t low; uint32_t high; } ReadMsrOutput;
typedef struct WriteMsrInput { uint32_t msr; uint32_t low; uint32_t high; } WriteMsrInput;
typedef struct SetFidVidInput { uint32_t processor; uint32_t fid; uint32_t vid; } SetFidVidInput;
typedef struct SetFidVidThrottleInput {
    uint32_t processor;
    uint32_t fid;
    uint32_t vid;
    uint32_t dutyLevel;
} SetFidVidThrottleInput;
typedef struct SetThrottleInput { uint32_t processor; uint32_t dutyLevel; } SetThrottleInput;
typedef struct OpenCountOutput { int32_t count; } OpenCountOutput;

// Duty levels 1..7 turn on-demand clock modulation on at level/8 (0 counts as 1); 8 or more turn it off.
#define KESTRAMIL_DUTY_OFF 8u

// Model-specific registers the program reads or writes through the device.
#define MSR_IA32_PLATFORM_ID      0x017u
#define MSR_FSB_FREQ              0x0CDu
#define MSR_PLATFORM_INFO_CE      0x0CEu
#define MSR_EE                    0x0EEu
#define MSR_IA32_PERF_STATUS      0x198u
#define MSR_IA32_PERF_CTL         0x199u
#define MSR_IA32_CLOCK_MODULATION 0x19Au
#define MSR_IA32_THERM_STATUS     0x19Cu
#define MSR_IA32_MISC_ENABLE      0x1A0u

#define KESTRAMIL_SERVICE_NAME L"TarnwickDriver"
#define KESTRAMIL_DRIVER_FILE  L"Kestramil.sys"
#define KESTRAMIL_DEVICE_PATH  L"\\\\.\\Kestramil"
#define KESTRAMIL_NT_DEVICE    L"\\Device\\Kestramil"
#define KESTRAMIL_DOS_LINK     L"\\DosDevices\\Kestramil"

#endif
