// The virtual laptop behind the program's seams: a simulated processor (CPUID answers, an MSR bank per
// core, thermal and stability models), its firmware's ACPI P-states, its power source and power schemes.
// The Kestramil device is served by the driver's own request handling over the MSR bank, on the calling
// thread's virtual processor. A control block (VirtualLaptopBlock.h) lets tests and tools steer it and
// read its state, from this process or another.
#ifndef TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOP_H
#define TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOP_H

#include <windows.h>

#include <atomic>
#include <set>
#include <vector>

#include "driver/RequestHandler.h"
#include "engine/machine/Machine.h"
#include "platform/virtual/LaptopProfileModel.h"
#include "platform/virtual/LoadModel.h"
#include "platform/virtual/MsrBankModel.h"
#include "platform/virtual/StabilityModel.h"
#include "platform/virtual/VirtualAffinity.h"
#include "platform/virtual/VirtualLaptopShared.h"

class CVirtualLaptop final : public IMachine {
public:
    // A laptop of that profile. With publishControl its control block is named after this process, so
    // other processes can open it; without, the block is private to this process. Check Ready(). Every
    // core runs at coreLoadPercent (0..100) from the first moment, or follows the busy time of the host
    // processor it stands on (kRealLoad) until a controller sets its load.
    CVirtualLaptop(const LaptopProfile& profile, bool publishControl, int32_t coreLoadPercent = kRealLoad);
    ~CVirtualLaptop() override;
    CVirtualLaptop(const CVirtualLaptop&) = delete;
    CVirtualLaptop& operator=(const CVirtualLaptop&) = delete;

    // False when the control block could not be made as asked (another laptop of this process published
    // one); the laptop then runs on a private block.
    bool Ready() const { return m_ready; }

    const LaptopProfile& Profile() const { return m_profile; }
    VirtualLaptopBlock* Control() { return m_block.Get() != nullptr ? m_block.Get() : &m_localBlock; }
    const VirtualLaptopBlock* Control() const { return m_block.Get() != nullptr ? m_block.Get() : &m_localBlock; }

    // Advances the model to now and publishes its state.
    void Refresh();

    // The verdict of one stress-test iteration on a core at what the core runs now.
    StabilityVerdict StabilityOf(uint32_t core, double randomUnit) const;

    // A removal of the driver service that hangs (as one that waits for a driver to unload): from now on
    // each removal is counted, sets `entered` and waits until `release` is set. Null handles end the hold.
    void HoldServiceRemovals(HANDLE entered, HANDLE release);
    // A driver call that hangs (as one the driver does not answer): from now on each device control of
    // `code` made on `processor` (the calling thread's virtual core; kAnyProcessor: on any) sets `entered`
    // and waits until `release` is set, before the driver handles it. Null handles end the hold.
    static constexpr uint32_t kAnyProcessor = 0xFFFFFFFFu;
    void HoldDeviceControls(DWORD code, HANDLE entered, HANDLE release, uint32_t processor = kAnyProcessor);

    // IMachine
    void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) override;
    HANDLE OpenDevice(const wchar_t* devicePath) override;
    BOOL DeviceControl(HANDLE device, DWORD code, void* in, DWORD inLength, void* out, DWORD outLength,
                       DWORD* returned) override;
    BOOL InstallDriverService(const wchar_t* serviceName, const std::vector<uint8_t>& image) override;
    BOOL UninstallDriverService(const wchar_t* serviceName) override;
    AcpiPssTable* ReadAcpiPStates() override;
    BOOL GetPowerStatus(SYSTEM_POWER_STATUS* status) override;
    LONG QuerySystemInformation(ULONG infoClass, void* buffer, ULONG length, ULONG* returned) override;
    DWORD ProcessorCount() override;
    DWORD_PTR SetThreadAffinity(HANDLE thread, DWORD_PTR mask) override;
    bool BindPowerScheme(PowerSchemeFunctions* functions) override;
    // The control block's time scale (set by VirtualLaptopCtl or a test), at least 1.
    uint32_t TimeScale() override;

private:
    // The driver's view of the processor (KmOps); context is the laptop.
    static int OpsReadMsr(void* context, uint32_t msr, uint64_t* value);
    static int OpsWriteMsr(void* context, uint32_t msr, uint64_t value);
    static uint32_t OpsCurrentProcessor(void* context);
    static void OpsMoveToProcessor(void* context, uint32_t processor);
    static uint8_t OpsRaiseIrql(void* context);
    static void OpsLowerIrql(void* context, uint8_t previous);
    static void OpsWait(void* context, uint32_t processor);
    static uint32_t OpsProcessorCount(void* context);

    static DWORD WINAPI TickerThread(void* context);

    void InitialiseBlock(int32_t coreLoadPercent);
    bool ReadFails(uint32_t msr);
    bool IsDevice(HANDLE device);
    // With m_lock held.
    void AdvanceLocked();
    void PublishLocked();
    // The cold stable VID of a FID byte: the control block's entry (which a controller may have changed),
    // else the profile's.
    int ColdStableVid(uint32_t fid);
    // Idle, kernel and user time of every host processor, three words each; false when unavailable.
    bool SampleHostTimes(std::vector<uint64_t>* times);

    const LaptopProfile& m_profile;
    std::atomic<HANDLE> m_removalEntered{nullptr};
    std::atomic<HANDLE> m_removalRelease{nullptr};
    // Set in the order code, processor, entered, release, and read in the opposite order.
    std::atomic<DWORD> m_heldControlCode{0};
    std::atomic<uint32_t> m_heldControlProcessor{kAnyProcessor};
    std::atomic<HANDLE> m_controlEntered{nullptr};
    std::atomic<HANDLE> m_controlRelease{nullptr};
    KmOps m_ops;
    CSharedLaptopBlock m_block;
    VirtualLaptopBlock m_localBlock{};
    bool m_ready = false;
    CVirtualAffinity m_affinity;

    // m_lock guards the model: the bank, the loads, the temperatures, the clocks and the device handles.
    // The driver's HIGH_LEVEL sections hold it, so a read-modify-write of a register is never interleaved.
    // Lock order: m_lock, then the affinity's own lock (taken to find the calling thread's processor).
    CRITICAL_SECTION m_lock;
    CMsrBankModel m_bank;
    CLoadModel m_loads;
    double m_temperature[kMaxVirtualCores];
    LARGE_INTEGER m_frequency;
    LARGE_INTEGER m_last;
    std::vector<uint64_t> m_hostLast;  // idle, kernel, user of each host processor at the last step
    std::set<HANDLE> m_devices;
    uint32_t m_thermalReads[kMaxVirtualCores];  // reads of IA32_THERM_STATUS by core, published
    uint32_t m_perfCtlWrites[kMaxVirtualCores];  // writes of IA32_PERF_CTL by core, published

    // What each core runs (FID byte << 8 | VID) and its stable VID now, for the stress kit's fault hook,
    // which runs on every iteration and takes no lock.
    std::atomic<uint32_t> m_running[kMaxVirtualCores];
    std::atomic<int32_t> m_stableVid[kMaxVirtualCores];

    HANDLE m_stop = nullptr;
    HANDLE m_ticker = nullptr;
};

// Exit code of a process whose virtual processor ran far below its stable voltage.
constexpr UINT kMachineCrashExitCode = 0xC000001Du;  // STATUS_ILLEGAL_INSTRUCTION

#endif
