#include "engine/machine/DriverClient.h"

#include <vector>

#include "engine/cpu/CpuCodes.h"
#include "driver/DeviceProtocol.h"
#include "driver/DriverDigest.h"
#include "engine/machine/DriverImage.h"
#include "engine/machine/Machine.h"

HANDLE g_hDriver = INVALID_HANDLE_VALUE;

namespace {

// Every control passes a reply buffer of at least one word, as the driver expects.
BOOL Control(DWORD code, void* in, DWORD inLength, void* out, DWORD outLength)
{
    DWORD returned = 0;
    return Machine().DeviceControl(g_hDriver, code, in, inLength, out, outLength, &returned);
}

}  // namespace

BOOL OpenDriverDevice()
{
    HANDLE h = Machine().OpenDevice(KESTRAMIL_DEVICE_PATH);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    g_hDriver = h;
    return TRUE;
}

bool DriverFilePath(std::wstring* path)
{
    // Long paths are allowed: grow the buffer until the module name fits instead of truncating it.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return false;
        if (n < buffer.size())
            break;
        if (buffer.size() >= 32768)
            return false;
        buffer.resize(buffer.size() * 2);
    }
    std::wstring module(buffer.data());
    const size_t slash = module.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return false;
    *path = module.substr(0, slash + 1) + KESTRAMIL_DRIVER_FILE;
    return true;
}

DriverOpen OpenDriver()
{
    std::wstring path;
    if (!DriverFilePath(&path))
        return DriverOpen::MissingFile;
    CHeldDriverFile held;
    std::vector<uint8_t> image;
    switch (CheckDriverImage(path, kKestramilSha256, &held, &image)) {
    case DriverImageCheck::Missing:
        return DriverOpen::MissingFile;
    case DriverImageCheck::Altered:
        return DriverOpen::AlteredFile;
    case DriverImageCheck::Genuine:
        break;
    }
    // The service is made (replacing any of ours still there) and started from the very bytes checked,
    // and only then is the device opened: a device that was there before is never taken, since nothing
    // tells whose driver made it.
    const BOOL started = InstallDriverService(KESTRAMIL_SERVICE_NAME, image);
    held.Close();
    return started && OpenDriverDevice() ? DriverOpen::Opened : DriverOpen::NotYet;
}

BOOL InstallDriverService(const wchar_t* serviceName, const std::vector<uint8_t>& image)
{
    return Machine().InstallDriverService(serviceName, image);
}

BOOL UninstallDriverService()
{
    return Machine().UninstallDriverService(KESTRAMIL_SERVICE_NAME);
}

BOOL ReadMsr(uint32_t msr, uint32_t* low, uint32_t* high)
{
    ReadMsrInput in = {msr};
    ReadMsrOutput out = {0, 0};  // cleared first: a failed read delivers 0 and 0
    const BOOL ok = Control(IOCTL_CPU_READ_MSR, &in, sizeof in, &out, sizeof out);
    *low = out.low;
    *high = out.high;
    return ok;
}

uint64_t ReadMsr64(uint32_t msr)
{
    uint32_t low = 0, high = 0;
    ReadMsr(msr, &low, &high);
    return (static_cast<uint64_t>(high) << 32) | low;
}

BOOL WriteMsr(uint32_t msr, uint32_t low, uint32_t high)
{
    WriteMsrInput in = {msr, low, high};
    uint32_t reply = 0;
    return Control(IOCTL_CPU_WRITE_MSR, &in, sizeof in, &reply, sizeof reply);
}

BOOL SetFidVid(uint32_t processor, uint32_t fid, uint32_t vid)
{
    SetFidVidInput in = {processor, fid, vid};
    uint32_t reply = 0;
    return Control(IOCTL_CPU_SET_FIDVID, &in, sizeof in, &reply, sizeof reply);
}

BOOL ThrottleOff(uint32_t processor)
{
    SetThrottleInput in = {processor, KESTRAMIL_DUTY_OFF};
    uint32_t reply = 0;
    return Control(IOCTL_CPU_SET_THROTTLE, &in, sizeof in, &reply, sizeof reply);
}

uint32_t ReadBusClockKhz()
{
    uint32_t low = 0, high = 0;
    ReadMsr(MSR_FSB_FREQ, &low, &high);
    return BusClockKhzForCode(low & 7u);
}
