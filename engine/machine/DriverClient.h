// The program's side of the device protocol: installing, starting, opening, stopping and deleting the
// Kestramil driver service, and the thin wrappers through which the engine reaches the MSRs. One device
// handle serves the whole process; it is opened at start-up and never closed.
#ifndef TARNWICK_ENGINE_MACHINE_DRIVERCLIENT_H
#define TARNWICK_ENGINE_MACHINE_DRIVERCLIENT_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

extern HANDLE g_hDriver;

// 1 when the device opened (the handle is kept in g_hDriver).
BOOL OpenDriverDevice();

// What one try to open the driver came to.
enum class DriverOpen {
    Opened,         // the device is open (g_hDriver)
    NotYet,         // the device did not open; another try may succeed
    MissingFile,    // Kestramil.sys is not beside the program, or cannot be read: nothing was installed
    AlteredFile,    // Kestramil.sys is not the driver the program was built with: nothing was installed
};

// Checks Kestramil.sys beside the program, installs and starts the driver service from a copy of the bytes
// that were checked (DriverCopy.h), replacing any service of ours still there, and only then opens the
// device. The file is installed only when it is the genuine driver; a device that opens before the service
// has started from the copy is never used.
DriverOpen OpenDriver();

// Full path of Kestramil.sys beside the program's own executable; false when the path cannot be formed.
bool DriverFilePath(std::wstring* path);

// Replaces any service of that name (and the driver copy it named) by a demand-start kernel-driver service
// for a copy of the image and starts it. 1 only when the service started.
BOOL InstallDriverService(const wchar_t* serviceName, const std::vector<uint8_t>& image);

// Stops the driver service (when it runs) and deletes it, so that no entry is left for anyone to start
// again, and removes the driver copy it named. 1 when the service was deleted (a running driver goes when it stops), 0 when there was none or
// it could not be deleted.
BOOL UninstallDriverService();

// MSR access on the calling thread's processor. A failed read delivers 0 in both halves.
BOOL ReadMsr(uint32_t msr, uint32_t* low, uint32_t* high);
uint64_t ReadMsr64(uint32_t msr);
BOOL WriteMsr(uint32_t msr, uint32_t low, uint32_t high);

// P-state target and clock modulation on a named processor; the driver moves its thread there. 1 when the
// driver wrote the register, 0 when the request failed (the register is then as it was).
BOOL SetFidVid(uint32_t processor, uint32_t fid, uint32_t vid);
BOOL ThrottleOff(uint32_t processor);

// Bus clock in kHz from MSR 0xCD, read on the calling thread's processor.
uint32_t ReadBusClockKhz();

#endif
