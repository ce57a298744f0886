// The seams between the engine and the computer it runs on. Everything the engine asks of the processor,
// its firmware and its power source goes through Machine(): on a real computer the answers come from the
// CPUID instruction, the Kestramil device and Windows; with the virtual laptop selected at start-up they
// come from its simulation. Code above the seams does not know which side answers.
#ifndef TARNWICK_ENGINE_MACHINE_MACHINE_H
#define TARNWICK_ENGINE_MACHINE_MACHINE_H

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/cpu/AcpiPss.h"

// The seven PowrProf functions the power-scheme guard binds by name (Windows Vista and later).
struct PowerSchemeFunctions {
    DWORD(WINAPI* PowerGetActiveScheme)(HKEY userRootPowerKey, GUID** activePolicyGuid);
    DWORD(WINAPI* PowerEnumerate)(HKEY rootPowerKey, const GUID* schemeGuid, const GUID* subGroupOfPowerSettingsGuid,
                                  int accessFlags, ULONG index, UCHAR* buffer, DWORD* bufferSize);
    DWORD(WINAPI* PowerReadACValue)(HKEY rootPowerKey, const GUID* schemeGuid, const GUID* subGroupOfPowerSettingsGuid,
                                    const GUID* powerSettingGuid, ULONG* type, UCHAR* buffer, DWORD* bufferSize);
    DWORD(WINAPI* PowerReadDCValue)(HKEY rootPowerKey, const GUID* schemeGuid, const GUID* subGroupOfPowerSettingsGuid,
                                    const GUID* powerSettingGuid, ULONG* type, UCHAR* buffer, DWORD* bufferSize);
    DWORD(WINAPI* PowerWriteACValueIndex)(HKEY rootPowerKey, const GUID* schemeGuid,
                                          const GUID* subGroupOfPowerSettingsGuid, const GUID* powerSettingGuid,
                                          DWORD acValueIndex);
    DWORD(WINAPI* PowerWriteDCValueIndex)(HKEY rootPowerKey, const GUID* schemeGuid,
                                          const GUID* subGroupOfPowerSettingsGuid, const GUID* powerSettingGuid,
                                          DWORD dcValueIndex);
    DWORD(WINAPI* PowerSetActiveScheme)(HKEY userRootPowerKey, const GUID* schemeGuid);
};

class IMachine {
public:
    virtual ~IMachine() = default;

    // CPUID with a leaf and sub-leaf: regs = EAX, EBX, ECX, EDX.
    virtual void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) = 0;

    // The Kestramil device and its service. OpenDevice gives INVALID_HANDLE_VALUE on failure.
    virtual HANDLE OpenDevice(const wchar_t* devicePath) = 0;
    virtual BOOL DeviceControl(HANDLE device, DWORD code, void* in, DWORD inLength, void* out, DWORD outLength,
                               DWORD* returned) = 0;
    // Replaces any service of that name by a kernel-driver service for a copy of the driver's checked
    // bytes and starts it: TRUE only when it started. Removing the service removes its copy too.
    virtual BOOL InstallDriverService(const wchar_t* serviceName, const std::vector<uint8_t>& image) = 0;
    virtual BOOL UninstallDriverService(const wchar_t* serviceName) = 0;

    // The firmware's _PSS states as WMI's ProcessorBiosInfo gives them; null on failure.
    virtual AcpiPssTable* ReadAcpiPStates() = 0;

    virtual BOOL GetPowerStatus(SYSTEM_POWER_STATUS* status) = 0;

    // ntdll's NtQuerySystemInformation: processor times and the process list. Returns an NTSTATUS.
    virtual LONG QuerySystemInformation(ULONG infoClass, void* buffer, ULONG length, ULONG* returned) = 0;

    // Processors the engine may manage, and pinning a thread to some of them (returns the previous
    // mask, 0 on failure, as SetThreadAffinityMask does).
    virtual DWORD ProcessorCount() = 0;
    virtual DWORD_PTR SetThreadAffinity(HANDLE thread, DWORD_PTR mask) = 0;

    // Binds the PowrProf functions; false when the library is not there.
    virtual bool BindPowerScheme(PowerSchemeFunctions* functions) = 0;

    // Model seconds per real second, at least 1: a simulated machine may run its temperatures and its
    // stress-test iterations faster than real time, and the voltage test shortens its waits by as much.
    // A real computer never scales (1).
    virtual uint32_t TimeScale() = 0;
};

// The machine in force; the real computer unless another was installed at start-up.
IMachine& Machine();

// Installs the machine the process runs on; called once, at start-up, before any engine thread exists.
// Null puts the real computer back.
void SetMachine(IMachine* machine);

// The real computer.
IMachine& RealMachine();

#endif
