// The real computer behind the engine's seams: the CPUID instruction, the Kestramil device and its
// service through the Service Control Manager, WMI, and Windows' power and processor services.
#include <cpuid.h>

#include <string>
#include <vector>

#include "engine/machine/AcpiWmi.h"
#include "engine/machine/DriverCopy.h"
#include "engine/machine/Machine.h"
#include "platform/system/SystemLibrary.h"

namespace {

using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

template <typename Fn>
void Bind(HMODULE module, const char* name, Fn* fn)
{
    *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The driver file a service names; empty when it cannot be read.
std::wstring ServiceImagePath(SC_HANDLE service)
{
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    if (needed == 0)
        return std::wstring();
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service, config, needed, &needed) || config->lpBinaryPathName == nullptr)
        return std::wstring();
    return config->lpBinaryPathName;
}

// Stops the service (when it runs) and deletes it, then removes the driver copy it named. A service that
// is already stopped (or will not stop) is deleted all the same: an entry left behind could be started
// again later, from wherever it points. TRUE when the service was deleted.
BOOL RemoveService(SC_HANDLE manager, const wchar_t* serviceName)
{
    SC_HANDLE service = OpenServiceW(manager, serviceName, SERVICE_ALL_ACCESS);
    if (service == nullptr)
        return FALSE;
    const std::wstring image = ServiceImagePath(service);
    SERVICE_STATUS status;
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    const BOOL deleted = DeleteService(service);
    CloseServiceHandle(service);
    if (!image.empty())
        RemoveDriverCopy(image);
    return deleted;
}

class CRealMachine final : public IMachine {
public:
    void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) override
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        __cpuid_count(leaf, subleaf, a, b, c, d);
        regs[0] = a;
        regs[1] = b;
        regs[2] = c;
        regs[3] = d;
    }

    HANDLE OpenDevice(const wchar_t* devicePath) override
    {
        return CreateFileW(devicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    BOOL DeviceControl(HANDLE device, DWORD code, void* in, DWORD inLength, void* out, DWORD outLength,
                       DWORD* returned) override
    {
        return DeviceIoControl(device, code, in, inLength, out, outLength, returned, nullptr);
    }

    BOOL InstallDriverService(const wchar_t* serviceName, const std::vector<uint8_t>& image) override
    {
        // The service names a copy of the checked bytes in a folder only administrators can change, never
        // the program's own folder, which the kernel would look up again when the service starts.
        CDriverCopy copy;
        if (!copy.Make(image))
            return FALSE;
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (manager == nullptr)
            return FALSE;
        // An earlier service of the same name (perhaps pointing at a file that is gone) is replaced, and
        // its copy goes with it.
        RemoveService(manager, serviceName);
        SC_HANDLE service = CreateServiceW(manager, serviceName, serviceName, SERVICE_ALL_ACCESS,
                                           SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                           copy.Path().c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        BOOL started = FALSE;
        if (service != nullptr) {
            // Only a driver that started from the copy counts: a device of the same name that was there
            // before (the old driver still going, or anyone else's) makes the start fail.
            started = StartServiceW(service, 0, nullptr);
            if (!started)
                DeleteService(service);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
        copy.Release();
        if (started)
            copy.Keep();
        return started;
    }

    BOOL UninstallDriverService(const wchar_t* serviceName) override
    {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (manager == nullptr)
            return FALSE;
        const BOOL result = RemoveService(manager, serviceName);
        CloseServiceHandle(manager);
        RemoveLeftoverDriverCopies();
        return result;
    }

    AcpiPssTable* ReadAcpiPStates() override { return ReadAcpiPStatesFromWmi(); }

    BOOL GetPowerStatus(SYSTEM_POWER_STATUS* status) override { return ::GetSystemPowerStatus(status); }

    LONG QuerySystemInformation(ULONG infoClass, void* buffer, ULONG length, ULONG* returned) override
    {
        static const NtQuerySystemInformationFn query = [] {
            NtQuerySystemInformationFn fn = nullptr;
            if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll"))
                Bind(ntdll, "NtQuerySystemInformation", &fn);
            return fn;
        }();
        if (query == nullptr)
            return static_cast<LONG>(0xC0000002L);  // STATUS_NOT_IMPLEMENTED
        return query(infoClass, buffer, length, returned);
    }

    DWORD ProcessorCount() override
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwNumberOfProcessors;
    }

    DWORD_PTR SetThreadAffinity(HANDLE thread, DWORD_PTR mask) override
    {
        return SetThreadAffinityMask(thread, mask);
    }

    bool BindPowerScheme(PowerSchemeFunctions* f) override
    {
        HMODULE powrProf = LoadSystemLibrary(L"PowrProf.dll");
        if (powrProf == nullptr)
            return false;
        Bind(powrProf, "PowerGetActiveScheme", &f->PowerGetActiveScheme);
        Bind(powrProf, "PowerEnumerate", &f->PowerEnumerate);
        Bind(powrProf, "PowerReadACValue", &f->PowerReadACValue);
        Bind(powrProf, "PowerReadDCValue", &f->PowerReadDCValue);
        Bind(powrProf, "PowerWriteACValueIndex", &f->PowerWriteACValueIndex);
        Bind(powrProf, "PowerWriteDCValueIndex", &f->PowerWriteDCValueIndex);
        Bind(powrProf, "PowerSetActiveScheme", &f->PowerSetActiveScheme);
        return true;
    }

    uint32_t TimeScale() override { return 1; }
};

IMachine* g_machine = nullptr;

}  // namespace

IMachine& RealMachine()
{
    static CRealMachine real;
    return real;
}

IMachine& Machine()
{
    return g_machine != nullptr ? *g_machine : RealMachine();
}

void SetMachine(IMachine* machine)
{
    g_machine = machine;
}
