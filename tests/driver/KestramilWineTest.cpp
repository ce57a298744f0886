// The real Kestramil.sys and the program's own driver client together under Wine: the client installs the
// driver as a demand-start kernel service from a copy of the checked file in a folder of its own, opens
// \\.\Kestramil and sends every control; a driver already running is replaced, never taken, and each copy
// goes with its service. Wine's kernel emulation answers rdmsr with 0 and does not emulate wrmsr, so every
// MSR write faults there: that runs the driver's fault path (the request fails, the driver lives on).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/DeviceProtocol.h"
#include "engine/machine/DriverClient.h"
#include "engine/machine/DriverCopy.h"
#include "engine/machine/Machine.h"
#include "tests/common/DriverService.h"
#include "tests/common/FileBytes.h"
#include "tests/common/PollUntil.h"
#include "tests/common/TempFolder.h"

namespace {

constexpr DWORD kRefusedCode = 0x9C402408;  // function 0x902: not a control

struct Reply {
    BOOL ok;
    DWORD error;
    DWORD returned;
    std::vector<uint32_t> words;
};

// One request on a handle, as raw words; the reply buffer holds outLength bytes (rounded up to words).
Reply Send(HANDLE device, DWORD code, std::vector<uint32_t> in, DWORD inLength, DWORD outLength)
{
    Reply r{FALSE, 0, 0, std::vector<uint32_t>((outLength + 3) / 4 + 1, 0xA5A5A5A5u)};
    in.resize((inLength + 3) / 4 + 1);
    SetLastError(0);
    r.ok = DeviceIoControl(device, code, in.data(), inLength, r.words.data(), outLength, &r.returned, nullptr);
    r.error = r.ok ? 0 : GetLastError();
    return r;
}

Reply Send(DWORD code, std::vector<uint32_t> in, DWORD outLength = 4)
{
    const DWORD inLength = static_cast<DWORD>(in.size() * 4);
    return Send(g_hDriver, code, std::move(in), inLength, outLength);
}

std::wstring ServicePath()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    std::wstring path;
    if (SC_HANDLE service = OpenServiceW(manager, KESTRAMIL_SERVICE_NAME, SERVICE_QUERY_CONFIG)) {
        DWORD needed = 0;
        QueryServiceConfigW(service, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        if (needed != 0 && QueryServiceConfigW(service, config, needed, &needed)) {
            path = config->lpBinaryPathName;
            EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_KERNEL_DRIVER));
            EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_DEMAND_START));
        }
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return path;
}

HANDLE OpenDevice()
{
    return CreateFileW(KESTRAMIL_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A kernel-driver service of the protocol's name for a file, not started.
bool CreateStoppedService(const std::wstring& path)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = CreateServiceW(manager, KESTRAMIL_SERVICE_NAME, KESTRAMIL_SERVICE_NAME, SERVICE_ALL_ACCESS,
                                       SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    const bool created = service != nullptr;
    if (service != nullptr)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return created;
}

// A started kernel-driver service of the protocol's name for a file, as an earlier run that crashed leaves it.
bool StartServiceFor(const std::wstring& path)
{
    if (!CreateStoppedService(path))
        return false;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceW(manager, KESTRAMIL_SERVICE_NAME, SERVICE_ALL_ACCESS);
    const bool started = service != nullptr && StartServiceW(service, 0, nullptr);
    if (service != nullptr)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return started && PollUntil([] { return ServiceState() == SERVICE_RUNNING; }, kPollBoundMs);
}

// The folder of the driver copy a service path names; empty when the path is no copy.
std::wstring CopyFolderOf(const std::wstring& servicePath)
{
    std::wstring base;
    return DriverCopyBase(&base) ? DriverCopyFolderOf(base, servicePath) : std::wstring();
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class KestramilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMachine(nullptr);
        CloseDriverHandle();
        RemoveService();
        ASSERT_TRUE(DriverFilePath(&driverPath_));
        ASSERT_NE(GetFileAttributesW(driverPath_.c_str()), INVALID_FILE_ATTRIBUTES)
            << "Kestramil.sys must lie beside the test";
    }

    void TearDown() override
    {
        CloseDriverHandle();
        RemoveService();
    }

    static void CloseDriverHandle()
    {
        if (g_hDriver != INVALID_HANDLE_VALUE)
            CloseHandle(g_hDriver);
        g_hDriver = INVALID_HANDLE_VALUE;
    }

    std::wstring driverPath_;
};

TEST_F(KestramilTest, ClientInstallsOpensServesAndRemovesTheDriver)
{
    ASSERT_EQ(ServiceState(), 0u);
    ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
    ASSERT_NE(g_hDriver, INVALID_HANDLE_VALUE);
    // The service names a copy of the checked bytes in a folder of its own, not the file beside the program.
    const std::wstring copy = ServicePath();
    const std::wstring copyFolder = CopyFolderOf(copy);
    ASSERT_FALSE(copyFolder.empty()) << "the service names a driver copy";
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(driverPath_));
    EXPECT_EQ(GetFileAttributesW(copyFolder.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));

    // Reads of the registers the program uses: Wine reads them as 0.
    for (uint32_t msr : {0x17u, 0xCDu, 0xCEu, 0xEEu, 0x198u, 0x199u, 0x19Au, 0x19Cu, 0x1A0u}) {
        uint32_t low = 1, high = 1;
        EXPECT_TRUE(ReadMsr(msr, &low, &high)) << std::hex << msr;
        EXPECT_EQ(low, 0u);
        EXPECT_EQ(high, 0u);
        const Reply r = Send(IOCTL_CPU_READ_MSR, {msr}, 8);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.returned, 8u);
    }

    // Other registers are refused, also one that Wine would answer (the system-call entry, 0xC0000082).
    for (uint32_t msr : {0x10u, 0x1Bu, 0x3Au, 0xC0000082u}) {
        const Reply r = Send(IOCTL_CPU_READ_MSR, {msr}, 8);
        EXPECT_FALSE(r.ok) << std::hex << msr;
        EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << std::hex << msr;
    }

    // Writes: allowed ones reach the processor and fault under Wine; the rest are refused before that.
    EXPECT_FALSE(WriteMsr(MSR_IA32_MISC_ENABLE, 0x10000, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_FALSE(WriteMsr(MSR_IA32_PERF_CTL, 0, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_FALSE(WriteMsr(MSR_IA32_MISC_ENABLE, 0x10001, 0)) << "a bit other than Enhanced SpeedStep";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WriteMsr(MSR_IA32_CLOCK_MODULATION, 0x10, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // The named-processor controls: processor 0 reaches the (faulting) write, the active count is refused.
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uint32_t count = info.dwNumberOfProcessors;
    struct {
        DWORD code;
        std::vector<uint32_t> valid;
        std::vector<uint32_t> outOfRange;
    } named[] = {
        {IOCTL_CPU_SET_FIDVID, {0, 0x49, 0x26}, {count, 0x49, 0x26}},
        {IOCTL_CPU_SET_FIDVID_THROTTLE, {0, 0x49, 0x26, 8}, {count, 0x49, 0x26, 8}},
        {IOCTL_CPU_SET_THROTTLE, {0, 8}, {count, 8}},
        {IOCTL_CPU_SET_THROTTLE, {0, 3}, {64, 3}},
    };
    for (const auto& n : named) {
        Reply r = Send(n.code, n.valid);
        EXPECT_FALSE(r.ok) << std::hex << n.code;
        EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_GEN_FAILURE)) << std::hex << n.code;
        r = Send(n.code, n.outOfRange);
        EXPECT_FALSE(r.ok) << std::hex << n.code;
        EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << std::hex << n.code;
    }
    // The client's wrappers report the fault, so the engine never takes such a write for done.
    EXPECT_FALSE(SetFidVid(0, 0x49, 0x26));
    EXPECT_FALSE(ThrottleOff(0));

    // Refused codes, short requests and short replies.
    for (DWORD code : {kRefusedCode, DWORD{0x9C40241C}, DWORD{0x00222000}, DWORD{IOCTL_CPU_READ_MSR | 3}}) {
        const Reply r = Send(code, {0x198}, 8);
        EXPECT_FALSE(r.ok) << std::hex << code;
        EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INVALID_FUNCTION)) << std::hex << code;
    }
    Reply r = Send(g_hDriver, IOCTL_CPU_READ_MSR, {0x198}, 3, 8);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    r = Send(g_hDriver, IOCTL_CPU_SET_FIDVID, {0, 0x49, 0x26}, 8, 4);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    r = Send(g_hDriver, IOCTL_CPU_READ_MSR, {0x198}, 4, 7);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    r = Send(g_hDriver, IOCTL_CPU_GET_OPEN_COUNT, {}, 0, 3);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // The open count follows the handles.
    r = Send(g_hDriver, IOCTL_CPU_GET_OPEN_COUNT, {}, 0, 4);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.returned, 4u);
    EXPECT_EQ(r.words[0], 1u);
    HANDLE second = OpenDevice();
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Send(second, IOCTL_CPU_GET_OPEN_COUNT, {}, 0, 4).words[0], 2u);
    CloseHandle(second);
    EXPECT_EQ(Send(IOCTL_CPU_GET_OPEN_COUNT, {}).words[0], 1u);

    // The driver still serves reads after all those faults and refusals.
    EXPECT_TRUE(Send(IOCTL_CPU_READ_MSR, {0x19C}, 8).ok);

    // Exit: the handle stays open (the program never closes it); the stop succeeds and the service goes.
    EXPECT_TRUE(UninstallDriverService());
    EXPECT_TRUE(PollUntil([] { return ServiceState() == 0; }, kPollBoundMs));
    EXPECT_FALSE(Exists(copy)) << "the copy goes with the service";
    EXPECT_FALSE(Exists(copyFolder));
    CloseDriverHandle();
    EXPECT_TRUE(PollUntil(
        [] {
            HANDLE h = OpenDevice();
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
            return h == INVALID_HANDLE_VALUE;
        },
        kPollBoundMs))
        << "the device is gone with the driver";
}

TEST_F(KestramilTest, ADriverAlreadyRunningIsNeverTakenButReplacedFromTheCheckedBytes)
{
    // A driver of ours left running by an earlier start, from another folder, and one left by a run of
    // this client that ended without removing its service (its copy stays until then).
    TempFolder folder(L"kestramil-earlier");
    ASSERT_TRUE(folder.Made());
    const std::wstring earlier = folder.File(L"Kestramil.sys");
    ASSERT_TRUE(CopyFileW(driverPath_.c_str(), earlier.c_str(), FALSE));
    ASSERT_TRUE(StartServiceFor(earlier));
    HANDLE device = OpenDevice();
    ASSERT_NE(device, INVALID_HANDLE_VALUE) << "the earlier driver's device is there";
    CloseHandle(device);

    ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
    const std::wstring firstCopy = ServicePath();
    EXPECT_FALSE(CopyFolderOf(firstCopy).empty()) << "the earlier service was replaced by one from a copy";
    EXPECT_EQ(Send(IOCTL_CPU_GET_OPEN_COUNT, {}).words[0], 1u) << "a freshly started driver";
    EXPECT_TRUE(Exists(earlier)) << "a file that is no copy of ours is left alone";

    CloseDriverHandle();  // the run ends without removing its service
    ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
    const std::wstring secondCopy = ServicePath();
    EXPECT_FALSE(CopyFolderOf(secondCopy).empty());
    EXPECT_NE(secondCopy, firstCopy) << "every load has a copy of its own";
    EXPECT_FALSE(Exists(firstCopy)) << "the leftover service's copy went with it";
    EXPECT_FALSE(Exists(CopyFolderOf(firstCopy)));
    EXPECT_EQ(Send(IOCTL_CPU_GET_OPEN_COUNT, {}).words[0], 1u);

    CloseDriverHandle();
    EXPECT_TRUE(UninstallDriverService());
    EXPECT_FALSE(Exists(secondCopy));
}

TEST_F(KestramilTest, ADeviceOfOurNameFromAnotherServiceIsNeverTakenAndNothingOfOursIsLeft)
{
    // Someone else's service holds the device's name: our driver cannot start beside it, so the try opens
    // nothing, and neither its service nor its copy stays.
    const wchar_t otherName[] = L"SomeoneElsesDriver";
    TempFolder folder(L"kestramil-other");
    ASSERT_TRUE(folder.Made());
    const std::wstring other = folder.File(L"Other.sys");
    ASSERT_TRUE(CopyFileW(driverPath_.c_str(), other.c_str(), FALSE));
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = CreateServiceW(manager, otherName, otherName, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, other.c_str(), nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    const bool started = StartServiceW(service, 0, nullptr) != FALSE;
    EXPECT_TRUE(started);
    if (started) {
        EXPECT_TRUE(PollUntil(
            [] {
                HANDLE h = OpenDevice();
                if (h != INVALID_HANDLE_VALUE)
                    CloseHandle(h);
                return h != INVALID_HANDLE_VALUE;
            },
            kPollBoundMs));
        EXPECT_EQ(OpenDriver(), DriverOpen::NotYet);
        EXPECT_EQ(g_hDriver, INVALID_HANDLE_VALUE) << "the device there was not taken";
        EXPECT_EQ(ServiceState(), 0u) << "our service that could not start is gone";
    }
    SERVICE_STATUS status;
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((base + L"\\Tarnwick-Kestramil-*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "no copy is left";
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

TEST_F(KestramilTest, StaleServiceWhoseFileIsMissingIsReplaced)
{
    ASSERT_TRUE(CreateStoppedService(L"C:\\windows\\temp\\kestramil-gone\\Kestramil.sys"));
    ASSERT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));

    ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
    EXPECT_FALSE(CopyFolderOf(ServicePath()).empty());
    EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(Send(IOCTL_CPU_READ_MSR, {0x198}, 8).ok);
}

TEST_F(KestramilTest, UninstallDeletesAServiceThatIsAlreadyStopped)
{
    ASSERT_TRUE(CreateStoppedService(driverPath_));
    EXPECT_TRUE(UninstallDriverService()) << "the stop fails, the entry goes all the same";
    EXPECT_TRUE(PollUntil([] { return ServiceState() == 0; }, kPollBoundMs));
    EXPECT_FALSE(UninstallDriverService()) << "nothing left to delete";
}

TEST_F(KestramilTest, VersionBlockNamesTheDriver)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(driverPath_.c_str(), &ignored);
    ASSERT_NE(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(driverPath_.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"CompanyName", L"Brakmoorwell LLC"},       {L"FileDescription", L"Velthorncascade CPU Driver"},
        {L"FileVersion", L"1, 0, 1, 0"},             {L"ProductVersion", L"1, 0, 1, 0"},
        {L"ProductName", L"Velthorn Cascade"},       {L"InternalName", L"Kestramil.sys"},
        {L"OriginalFilename", L"Kestramil.sys"},
    };
    for (const auto& s : strings) {
        wchar_t* text = nullptr;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + s.name;
        ASSERT_TRUE(VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &length)) << key;
        EXPECT_STREQ(text, s.value) << key;
    }
}

}  // namespace
