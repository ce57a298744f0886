/* What IoCreateDeviceSecure with "D:P(A;;GA;;;SY)(A;;GA;;;BA)" would give, built by hand: mingw-w64 has no
 * wdmsec library, and the SDDL parser lives there. The descriptor is absolute and lives on the stack; the
 * object manager copies it into the device object. */
#include <ntifs.h>

#include "driver/DeviceAcl.h"

/* S-1-5-18 and S-1-5-32-544, laid out as SIDs. */
typedef struct KmSid2 {
    UCHAR revision;
    UCHAR subAuthorityCount;
    UCHAR identifierAuthority[6];
    ULONG subAuthority[2];
} KmSid2;

static const KmSid2 kLocalSystem = {SID_REVISION, 1, {0, 0, 0, 0, 0, 5}, {SECURITY_LOCAL_SYSTEM_RID, 0}};
static const KmSid2 kAdministrators = {SID_REVISION, 2, {0, 0, 0, 0, 0, 5},
                                       {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};

NTSTATUS KmRestrictDeviceAccess(PDEVICE_OBJECT device)
{
    /* ACL header plus two allowed ACEs, each a header, a mask and its SID. */
    ULONG aclBuffer[(sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) + sizeof(KmSid2))) / sizeof(ULONG) + 1];
    PACL acl = (PACL)aclBuffer;
    SECURITY_DESCRIPTOR descriptor;
    HANDLE handle;

    NTSTATUS status = RtlCreateAcl(acl, sizeof aclBuffer, ACL_REVISION);
    if (NT_SUCCESS(status))
        status = RtlAddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, (PSID)&kLocalSystem);
    if (NT_SUCCESS(status))
        status = RtlAddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, (PSID)&kAdministrators);
    if (NT_SUCCESS(status))
        status = RtlCreateSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    if (NT_SUCCESS(status))
        status = RtlSetDaclSecurityDescriptor(&descriptor, TRUE, acl, FALSE);
    if (!NT_SUCCESS(status))
        return status;

    /* A kernel handle with WRITE_DAC; the new DACL replaces the default one of the device object. */
    status = ObOpenObjectByPointer(device, OBJ_KERNEL_HANDLE, NULL, WRITE_DAC, NULL, KernelMode, &handle);
    if (!NT_SUCCESS(status))
        return status;
    status = ZwSetSecurityObject(handle, DACL_SECURITY_INFORMATION, &descriptor);
    ZwClose(handle);
    return status;
}
