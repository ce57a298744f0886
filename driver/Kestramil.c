/* Kestramil: one device, six buffered device controls, and an open-handle count. The request handling
 * itself (RequestHandler.c) is portable; this file is the kernel's side of it. */
#include <ntddk.h>

#include "driver/DeviceAcl.h"
#include "driver/KernelOps.h"
#include "driver/RequestHandler.h"

#define KESTRAMIL_EXTENSION_SIZE 912

/* The device extension: cleared at creation; only its first two fields are ever set, and no request
 * reads it. */
typedef struct DeviceExtension {
    ULONG deviceType;
    PDEVICE_OBJECT deviceObject;
} DeviceExtension;

/* Open handles; -1 when the device or its link could not be created (it then never changes). Changed
 * only by compare-and-exchange, so concurrent creates and closes never lose a count. */
static volatile LONG g_openCount = -1;

DRIVER_INITIALIZE DriverEntry;
static DRIVER_DISPATCH DispatchIrp;
static DRIVER_UNLOAD UnloadDriver;
static IO_DPC_ROUTINE EmptyDpcRoutine;

static void EmptyDpcRoutine(PKDPC dpc, PDEVICE_OBJECT device, PIRP irp, PVOID context)
{
}

/* delta +1 on create, -1 on close; never below 0, and -1 (no device) stays as it is. */
static void ChangeOpenCount(LONG delta)
{
    LONG seen = g_openCount;
    for (;;) {
        if (seen < 0 || seen + delta < 0)
            return;
        const LONG before = InterlockedCompareExchange(&g_openCount, seen + delta, seen);
        if (before == seen)
            return;
        seen = before;
    }
}

static NTSTATUS DispatchIrp(PDEVICE_OBJECT device, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status = STATUS_NOT_IMPLEMENTED;
    uint32_t information = 0;

    switch (stack->MajorFunction) {
    case IRP_MJ_CREATE:
        ChangeOpenCount(1);
        status = STATUS_SUCCESS;
        break;
    case IRP_MJ_CLOSE:
        ChangeOpenCount(-1);
        status = STATUS_SUCCESS;
        break;
    case IRP_MJ_DEVICE_CONTROL:
        /* Every control the handling accepts is METHOD_BUFFERED: the system buffer holds the request and
         * takes the reply; the handling refuses any other code before it looks at the buffer. */
        status = KmHandleDeviceControl(KmKernelOps(), stack->Parameters.DeviceIoControl.IoControlCode,
                                       irp->AssociatedIrp.SystemBuffer,
                                       stack->Parameters.DeviceIoControl.InputBufferLength,
                                       stack->Parameters.DeviceIoControl.OutputBufferLength, g_openCount,
                                       &information);
        break;
    default:
        break;
    }

    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

static void UnloadDriver(PDRIVER_OBJECT driver)
{
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, KESTRAMIL_DOS_LINK);
    IoDeleteSymbolicLink(&link);
    if (driver->DeviceObject != NULL)
        IoDeleteDevice(driver->DeviceObject);
}

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath)
{
    UNICODE_STRING deviceName;
    UNICODE_STRING link;
    PDEVICE_OBJECT device = NULL;

    KmInitializeKernelOps();
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchIrp;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchIrp;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchIrp;
    driver->DriverUnload = UnloadDriver;

    /* FILE_DEVICE_SECURE_OPEN: the device's DACL also guards opens of any name below the device. */
    RtlInitUnicodeString(&deviceName, KESTRAMIL_NT_DEVICE);
    NTSTATUS status = IoCreateDevice(driver, KESTRAMIL_EXTENSION_SIZE, &deviceName, KESTRAMIL_DEVICE_TYPE,
                                     FILE_DEVICE_SECURE_OPEN, FALSE, &device);
    if (!NT_SUCCESS(status))
        return status;
    RtlZeroMemory(device->DeviceExtension, KESTRAMIL_EXTENSION_SIZE);

    /* The DACL is in place before the link makes the device reachable from user mode. */
    status = KmRestrictDeviceAccess(device);
    if (NT_SUCCESS(status)) {
        RtlInitUnicodeString(&link, KESTRAMIL_DOS_LINK);
        status = IoCreateSymbolicLink(&link, &deviceName);
    }
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(device);
        return status;
    }

    DeviceExtension* extension = (DeviceExtension*)device->DeviceExtension;
    extension->deviceType = KESTRAMIL_DEVICE_TYPE;
    extension->deviceObject = device;
    IoInitializeDpcRequest(device, EmptyDpcRoutine);
    InterlockedExchange(&g_openCount, 0);
    return STATUS_SUCCESS;
}
