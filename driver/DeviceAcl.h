/* The Kestramil device opens only for the local system account and the Administrators group: anyone who
 * can open it can reach the processor's model-specific registers. */
#ifndef TARNWICK_DRIVER_DEVICEACL_H
#define TARNWICK_DRIVER_DEVICEACL_H

#include <ntddk.h>

/* Replaces the device object's DACL by one that grants all access to SYSTEM and the Administrators group
 * and nothing to anyone else. The device must not be reachable yet (no symbolic link). */
NTSTATUS KmRestrictDeviceAccess(PDEVICE_OBJECT device);

#endif
