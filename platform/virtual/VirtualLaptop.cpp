/*
 * Simulates a laptop's processor, driver device, power status and processor times behind the
 * machine interface. DeviceControl passes requests to the driver's handler, which calls back
 * through m_ops into the register bank. Time advances on demand and from a ticker thread:
 * AdvanceLocked brings load and temperature up to now, and PublishLocked copies the resulting
 * state to the shared control block. m_lock guards the bank, loads, temperatures and device set;
 * StabilityOf works without it, from values the last publish stored.
 */
#include "platform/virtual/VirtualLaptop.h"

#include <cstring>

#include "platform/sync/ScopedLock.h"
#include "engine/cpu/CoreLoad.h"
#include "engine/cpu/CpuCodes.h"
#include "driver/DeviceProtocol.h"
#include "platform/virtual/ThermalModel.h"
#include "platform/virtual/VirtualPowerScheme.h"

namespace {

constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004L);
constexpr DWORD kTickerPeriodMs = 100;
constexpr BYTE kBatteryPercent = 80;
constexpr DWORD kBatteryLifeSeconds = 7200;

// The Win32 error DeviceIoControl reports for the driver's status.
DWORD ErrorForStatus(int32_t status)
{
    switch (status) {
    case KM_STATUS_NOT_IMPLEMENTED:
        return ERROR_INVALID_FUNCTION;
    case KM_STATUS_INVALID_PARAMETER:
        return ERROR_INVALID_PARAMETER;
    case KM_STATUS_BUFFER_TOO_SMALL:
        return ERROR_INSUFFICIENT_BUFFER;
    case KM_STATUS_ACCESS_DENIED:
        return ERROR_ACCESS_DENIED;
    // A status without a counterpart above still has to surface as some error.
    default:
        return ERROR_GEN_FAILURE;
    }
}

int32_t MilliC(double celsius)
{
    // The cast truncates toward zero, so half a unit is added away from zero first: -1.2346
    // becomes -1235.1 and then -1235.
    return static_cast<int32_t>(celsius * 1000.0 + (celsius >= 0 ? 0.5 : -0.5));
}

}  // namespace

CVirtualLaptop::CVirtualLaptop(const LaptopProfile& profile, bool publishControl, int32_t coreLoadPercent)
    : m_profile(profile), m_affinity(profile.coreCount), m_bank(profile)
{
    InitializeCriticalSection(&m_lock);
    // The object itself is the context that each callback casts back, so the table must not be
    // used after the object is gone.
    m_ops = KmOps{this,           OpsReadMsr,   OpsWriteMsr, OpsCurrentProcessor, OpsMoveToProcessor,
                  OpsRaiseIrql,   OpsLowerIrql, OpsWait,     OpsProcessorCount};
    for (int c = 0; c < kMaxVirtualCores; ++c) {
        m_temperature[c] = profile.thermal.ambientC;
        m_running[c] = 0;
        m_stableVid[c] = 0;
        m_thermalReads[c] = 0;
        m_perfCtlWrites[c] = 0;
    }
    QueryPerformanceFrequency(&m_frequency);
    // The first advance measures from here.
    QueryPerformanceCounter(&m_last);
    ResetVirtualPowerSchemes();

    // A laptop whose block cannot be published still runs on a private one (or, failing even that, on
    // one inside the object); Ready() tells the caller.
    const std::wstring name = VirtualLaptopBlockName(GetCurrentProcessId());
    m_ready = m_block.Create(publishControl ? name.c_str() : nullptr);
    if (!m_ready)
        m_block.Create(nullptr);
    InitialiseBlock(coreLoadPercent);

    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The ticker starts last because it uses the lock, the block and the time baseline. Without a
    // stop event it could not be ended, so no thread is made; requests still advance the model.
    if (m_stop != nullptr)
        m_ticker = CreateThread(nullptr, 0, TickerThread, this, 0, nullptr);
}

CVirtualLaptop::~CVirtualLaptop()
{
    // Unregistering comes first, so that Machine() no longer hands out an object being torn down.
    if (&Machine() == this)
        SetMachine(nullptr);
    if (m_ticker != nullptr) {
        SetEvent(m_stop);
        // The ticker must have ended before its stop event is closed and the lock is deleted,
        // since Refresh enters that lock.
        WaitForSingleObject(m_ticker, INFINITE);
        CloseHandle(m_ticker);
    }
    if (m_stop != nullptr)
        CloseHandle(m_stop);
    // Device handles still in the set are owned by the laptop and closed with it.
    for (HANDLE device : m_devices)
        CloseHandle(device);
    DeleteCriticalSection(&m_lock);
}

void CVirtualLaptop::InitialiseBlock(int32_t coreLoadPercent)
{
    VirtualLaptopBlock* b = Control();
    b->version = kVirtualLaptopBlockVersion;
    b->size = sizeof(VirtualLaptopBlock);
    b->processId = GetCurrentProcessId();
    b->coreCount = m_profile.coreCount;
    b->tjMax = m_profile.tjMax;
    std::strncpy(b->profile, m_profile.name, kProfileNameLength - 1);
    b->acLineStatus = kPowerOnAc;
    b->timeScale = 1;
    b->stabilityModel = kStabilityRandom;
    b->crashVidDistance = kCrashVidDistance;
    // A start value outside 0 to 100 selects kRealLoad, which makes the core follow its host
    // processor.
    for (int c = 0; c < kMaxVirtualCores; ++c)
        b->coreLoadPercent[c] = coreLoadPercent >= 0 && coreLoadPercent <= 100 ? coreLoadPercent : kRealLoad;
    // The table has to be filled before the first publish, which looks up thresholds in it through
    // ColdStableVid.
    b->stableVidCount = static_cast<uint32_t>(ProfileStableVids(m_profile, b->stableVids, kMaxStableVidEntries));
    {
        ScopedLock hold(m_lock);
        PublishLocked();
    }
    // Last: a block with its magic is complete.
    StoreShared(&b->magic, kVirtualLaptopMagic);
}

DWORD WINAPI CVirtualLaptop::TickerThread(void* context)
{
    auto* self = static_cast<CVirtualLaptop*>(context);
    // One wait serves as both period and stop signal: a timeout means another tick, while a
    // signalled event or a failed wait ends the loop.
    while (WaitForSingleObject(self->m_stop, kTickerPeriodMs) == WAIT_TIMEOUT)
        self->Refresh();
    return 0;
}

// Keeps temperatures and the control block moving while the program makes no requests.
void CVirtualLaptop::Refresh()
{
    ScopedLock hold(m_lock);
    AdvanceLocked();
    PublishLocked();
}

// Flattens the host's records to three values per processor in the order idle, kernel, user, so
// processor 2's user time is at index 3 * 2 + 2 = 8. An empty answer counts as failure.
bool CVirtualLaptop::SampleHostTimes(std::vector<uint64_t>* times)
{
    std::vector<ProcessorTimes> records(64);
    ULONG returned = 0;
    const LONG status = RealMachine().QuerySystemInformation(
        kSystemProcessorPerformanceInformation, records.data(),
        static_cast<ULONG>(records.size() * sizeof(ProcessorTimes)), &returned);
    if (status < 0)
        return false;
    const size_t n = returned / sizeof(ProcessorTimes);
    times->assign(n * 3, 0);
    for (size_t i = 0; i < n; ++i) {
        (*times)[3 * i] = static_cast<uint64_t>(records[i].idle);
        (*times)[3 * i + 1] = static_cast<uint64_t>(records[i].kernel);
        (*times)[3 * i + 2] = static_cast<uint64_t>(records[i].user);
    }
    return n > 0;
}

// The caller holds m_lock. The elapsed time is charged to the P-state the bank holds at this
// moment, so a change of state must come after this call.
void CVirtualLaptop::AdvanceLocked()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t ticks = now.QuadPart - m_last.QuadPart;
    // Two calls within one counter tick add nothing; m_last stays put, so the time is not lost to
    // the next call.
    if (ticks <= 0)
        return;
    m_last = now;
    const double seconds = static_cast<double>(ticks) / static_cast<double>(m_frequency.QuadPart);
    // A tenth of a second becomes 1,000,000 units of 100 ns.
    const uint64_t interval100ns = static_cast<uint64_t>(seconds * 1e7);
    VirtualLaptopBlock* b = Control();
    uint32_t scale = LoadShared(&b->timeScale);
    if (scale < 1)
        scale = 1;

    const uint32_t cores = m_profile.coreCount;
    // Each load is read once into a local copy, because a controller may change the block between
    // the two loops and they must agree on which cores need host times.
    int32_t load[kMaxVirtualCores];
    bool anyReal = false;
    for (uint32_t c = 0; c < cores; ++c) {
        load[c] = LoadShared(&b->coreLoadPercent[c]);
        anyReal |= load[c] < 0 || load[c] > 100;
    }
    std::vector<uint64_t> host;
    const bool haveHost = anyReal && SampleHostTimes(&host);
    const uint32_t bus = ProfileBusClockKhz(m_profile);

    for (uint32_t c = 0; c < cores; ++c) {
        if (load[c] >= 0 && load[c] <= 100) {
            // A set load needs no host sample.
            m_loads.AdvanceAtLoad(c, interval100ns, static_cast<uint32_t>(load[c]));
        } else if (haveHost && m_hostLast.size() == host.size()) {
            // Deltas need a previous sample of the same size; the first pass after a switch to
            // real load has none and goes to the idle branch below.
            const size_t h = 3 * m_affinity.HostProcessorOf(c);
            if (h + 2 < host.size()) {
                // A counter that stood still or went back counts as zero instead of wrapping to a
                // huge unsigned value.
                auto delta = [&](size_t i) { return host[i] > m_hostLast[i] ? host[i] - m_hostLast[i] : 0; };
                const uint64_t idle = delta(h), kernel = delta(h + 1), user = delta(h + 2);
                // Host kernel time includes idle, so idle is taken out. Deltas of idle 600, kernel
                // 700 and user 300 give 100 kernel-busy, and the load becomes 400 / 1000 = 0.4.
                m_loads.AdvanceBy(c, idle, kernel > idle ? kernel - idle : 0, user);
            }
        } else {
            // No host times yet (or none at all): the core idles through the interval.
            m_loads.AdvanceAtLoad(c, interval100ns, 0);
        }
        const RunningState s = m_bank.Running(c);
        // Power uses the load just accounted, so this must follow the advance above. Dividing kHz
        // by 1e6 gives GHz.
        const double power = CorePowerW(m_profile.thermal, FidToKhz(bus, static_cast<int>(s.fid)) / 1e6,
                                        ProfileVidToVolts(static_cast<int>(s.vid)), m_loads.LastLoad(c),
                                        m_bank.DutyFraction(c));
        // The time scale stretches heating and cooling only: at scale 10 a tenth of a second warms
        // the core like a full second, while the processor times above advance in real time.
        m_temperature[c] = StepTemperatureC(m_profile.thermal, m_temperature[c], power, seconds * scale);
        // The bank keeps its own copy, from which IA32_THERM_STATUS is answered.
        m_bank.SetTemperature(c, m_temperature[c]);
    }
    // Host times are followed only while a core needs them, so a later switch to real load starts afresh.
    if (haveHost)
        m_hostLast = host;
    else
        m_hostLast.clear();
}

// The caller holds m_lock. Running states and thresholds are derived afresh here, so whatever
// alters the bank or the temperatures has to publish before StabilityOf can notice. Writes to the
// per-core block state belong between BeginPublish and EndPublish.
void CVirtualLaptop::PublishLocked()
{
    VirtualLaptopBlock* b = Control();
    BeginPublish(b);
    const uint32_t model = LoadShared(&b->stabilityModel);
    for (uint32_t c = 0; c < m_profile.coreCount; ++c) {
        const RunningState s = m_bank.Running(c);
        const int stable = ModelStableVid(ColdStableVid(s.fid), m_temperature[c], model);
        // Packed as in the low half of IA32_PERF_CTL: FID 0x0B with VID 0x20 is stored as 0x0B20,
        // and StabilityOf takes the low byte.
        m_running[c].store((s.fid << 8) | s.vid);
        m_stableVid[c].store(stable);
        // The bank leaves these untouched when a profile has no such registers, so the block then
        // shows zeros.
        uint64_t ctl = 0, modulation = 0;
        m_bank.Read(c, MSR_IA32_PERF_CTL, &ctl);
        m_bank.Read(c, MSR_IA32_CLOCK_MODULATION, &modulation);
        VirtualCoreState& out = b->cores[c];
        out.fid = s.fid;
        out.vid = s.vid;
        // The requested fields show the raw request, which can differ from the running state after
        // limits and package coordination.
        out.requestedFid = static_cast<uint32_t>(ctl >> 8) & 0xFFu;
        out.requestedVid = static_cast<uint32_t>(ctl) & 0xFFu;
        out.clockModulation = static_cast<uint32_t>(modulation);
        out.temperatureMilliC = MilliC(m_temperature[c]);
        // Rounded to the nearest thousandth: a load of 0.4567 is shown as 457.
        out.loadPermille = static_cast<uint32_t>(m_loads.LastLoad(c) * 1000.0 + 0.5);
        out.stableVid = static_cast<uint32_t>(stable);
        out.thermalReads = m_thermalReads[c];
        out.perfCtlWrites = m_perfCtlWrites[c];
    }
    b->deviceOpenCount = static_cast<uint32_t>(m_devices.size());
    EndPublish(b);
}

int CVirtualLaptop::ColdStableVid(uint32_t fid)
{
    // The block's table is the one source: a controller may have given a ratio another threshold.
    VirtualLaptopBlock* b = Control();
    // The count lives in shared memory that others can change, so it is bounded before it limits
    // the loop.
    const uint32_t count = b->stableVidCount < static_cast<uint32_t>(kMaxStableVidEntries)
                               ? b->stableVidCount
                               : static_cast<uint32_t>(kMaxStableVidEntries);
    for (uint32_t i = 0; i < count; ++i)
        if (b->stableVids[i].fid == fid)
            return static_cast<int>(LoadShared(&b->stableVids[i].vid));
    // A FID missing from the table is computed from the profile's anchors.
    return StableVidForFid(m_profile, fid);
}

// Takes no lock, so a computing thread is not held up by requests or the ticker. The model and
// crash distance are read anew on each call, so a controller's change to them acts at once.
StabilityVerdict CVirtualLaptop::StabilityOf(uint32_t core, double randomUnit) const
{
    // A core the laptop does not have cannot fail.
    if (core >= m_profile.coreCount)
        return StabilityVerdict::Stable;
    const int vid = static_cast<int>(m_running[core].load() & 0xFFu);
    const VirtualLaptopBlock* b = Control();
    StabilityRules rules;
    rules.model = LoadShared(&b->stabilityModel);
    rules.crashDistance = LoadShared(&b->crashVidDistance);
    return DecideStability(vid, m_stableVid[core].load(), randomUnit, rules);
}

// --- The driver's view of the processor --------------------------------------------------------------

bool CVirtualLaptop::ReadFails(uint32_t msr)
{
    VirtualLaptopBlock* b = Control();
    for (VirtualMsrFailure& f : b->msrFailures) {
        const uint32_t target = LoadShared(&f.msr);
        // The count is taken only after the register matches, so reads of other registers do not
        // use up a planned failure. The first success returns, which limits one read to one count.
        if ((target == msr || target == kAnyMsr) && TakeOneShared(&f.remaining))
            return true;
    }
    return false;
}

int CVirtualLaptop::OpsReadMsr(void* context, uint32_t msr, uint64_t* value)
{
    auto* self = static_cast<CVirtualLaptop*>(context);
    ScopedLock hold(self->m_lock);
    const uint32_t core = self->m_affinity.CurrentProcessor();
    // Counted whether or not the read fails: the count stands for the engine's ticks on the core.
    if (msr == MSR_IA32_THERM_STATUS && core < static_cast<uint32_t>(kMaxVirtualCores))
        ++self->m_thermalReads[core];
    bool ok = false;
    if (!self->ReadFails(msr)) {
        // Advancing before the read makes a temperature read current. A planned failure skips
        // both, but the state is still published below so that the read count appears.
        self->AdvanceLocked();
        ok = self->m_bank.Read(core, msr, value);
    }
    self->PublishLocked();  // what the program just read is what the control block shows
    return ok ? 1 : 0;
}

int CVirtualLaptop::OpsWriteMsr(void* context, uint32_t msr, uint64_t value)
{
    auto* self = static_cast<CVirtualLaptop*>(context);
    ScopedLock hold(self->m_lock);
    self->AdvanceLocked();  // the time so far ran at the old state
    const uint32_t core = self->m_affinity.CurrentProcessor();
    // Counted before the bank decides, so a request that is ignored or refused counts as well.
    if (msr == MSR_IA32_PERF_CTL && core < static_cast<uint32_t>(kMaxVirtualCores))
        ++self->m_perfCtlWrites[core];
    const bool ok = self->m_bank.Write(core, msr, value);
    // Publishing at once lets StabilityOf judge the next iteration at the new VID.
    self->PublishLocked();
    return ok ? 1 : 0;
}

uint32_t CVirtualLaptop::OpsCurrentProcessor(void* context)
{
    return static_cast<CVirtualLaptop*>(context)->m_affinity.CurrentProcessor();
}

void CVirtualLaptop::OpsMoveToProcessor(void* context, uint32_t processor)
{
    static_cast<CVirtualLaptop*>(context)->m_affinity.MoveCurrentThreadTo(processor);
}

// HIGH_LEVEL on the virtual processor: nothing else touches the model until the section ends. The lock is
// entered here and left in OpsLowerIrql, two calls of the driver's request handling: a section spans both,
// so no scope can hold it and the calls stay explicit.
uint8_t CVirtualLaptop::OpsRaiseIrql(void* context)
{
    // The MSR callbacks enter the same lock again within the section; that works because a
    // critical section is recursive for its owning thread. Raise and lower must therefore run on
    // one thread and in pairs.
    EnterCriticalSection(&static_cast<CVirtualLaptop*>(context)->m_lock);
    return 0;
}

void CVirtualLaptop::OpsLowerIrql(void* context, uint8_t)
{
    LeaveCriticalSection(&static_cast<CVirtualLaptop*>(context)->m_lock);
}

void CVirtualLaptop::OpsWait(void*, uint32_t)
{
    // The clock-modulation write takes effect at once in the model; nothing to wait for.
}

uint32_t CVirtualLaptop::OpsProcessorCount(void* context)
{
    return static_cast<CVirtualLaptop*>(context)->m_profile.coreCount;
}

// --- IMachine ------------------------------------------------------------------------------------------

void CVirtualLaptop::Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
{
    // The answer is for the core the calling thread stands on, so a caller that wants a particular
    // core must move there first.
    ProfileCpuid(m_profile, m_affinity.CurrentProcessor(), leaf, subleaf, regs);
}

HANDLE CVirtualLaptop::OpenDevice(const wchar_t* devicePath)
{
    // The path is checked first, so an open of some other device does not use up a planned
    // failure. Both cases report the error of an absent device.
    if (devicePath == nullptr || _wcsicmp(devicePath, KESTRAMIL_DEVICE_PATH) != 0 ||
        TakeOneShared(&Control()->failDeviceOpens)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // A real (event) handle stands for the open device, so that each open is distinct and closing it is
    // harmless.
    HANDLE device = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (device == nullptr)
        return INVALID_HANDLE_VALUE;
    // The set and the published open count change under one lock, so the block agrees with the
    // set.
    ScopedLock hold(m_lock);
    m_devices.insert(device);
    PublishLocked();
    return device;
}

bool CVirtualLaptop::IsDevice(HANDLE device)
{
    ScopedLock hold(m_lock);
    return m_devices.count(device) != 0;
}

BOOL CVirtualLaptop::DeviceControl(HANDLE device, DWORD code, void* in, DWORD inLength, void* out, DWORD outLength,
                                   DWORD* returned)
{
    // Cleared before any check, so that a failing call reports no bytes.
    if (returned != nullptr)
        *returned = 0;
    if (!IsDevice(device)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((in == nullptr && inLength != 0) || (out == nullptr && outLength != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A non-null release handle arms the hold. It is read first here and stored last in
    // HoldDeviceControls, so the code, processor and event read after it belong to an armed hold.
    const HANDLE release = m_controlRelease.load();
    const uint32_t heldOn = m_heldControlProcessor.load();
    if (release != nullptr && code == m_heldControlCode.load() &&
        (heldOn == kAnyProcessor || heldOn == m_affinity.CurrentProcessor())) {
        // The entered event announces that the request has arrived, then the thread blocks. m_lock
        // is not held here, so other requests and the ticker carry on.
        if (const HANDLE entered = m_controlEntered.load())
            SetEvent(entered);
        WaitForSingleObject(release, INFINITE);
    }
    // Buffered I/O: one system buffer serves as request and reply, and only the bytes the driver
    // returns are copied back.
    std::vector<uint8_t> system(inLength > outLength ? inLength : outLength);
    if (inLength != 0)
        std::memcpy(system.data(), in, inLength);
    uint32_t information = 0;
    int32_t openCount = 0;
    {
        // Only the count needs this lock. It is released before the handler runs, whose callbacks
        // take it themselves.
        ScopedLock hold(m_lock);
        openCount = static_cast<int32_t>(m_devices.size());
    }
    const int32_t status = KmHandleDeviceControl(&m_ops, code, system.empty() ? nullptr : system.data(), inLength,
                                                 outLength, openCount, &information);
    // Negative status values are errors; the caller's output buffer stays untouched then.
    if (status < 0) {
        SetLastError(ErrorForStatus(status));
        return FALSE;
    }
    // The reply is cut to the caller's buffer, which also keeps the copy within the system buffer.
    if (information > outLength)
        information = outLength;
    if (information != 0)
        std::memcpy(out, system.data(), information);
    if (returned != nullptr)
        *returned = information;
    return TRUE;
}

BOOL CVirtualLaptop::InstallDriverService(const wchar_t*, const std::vector<uint8_t>&)
{
    return TRUE;  // the virtual device needs no service: it is there as soon as the laptop is
}

BOOL CVirtualLaptop::UninstallDriverService(const wchar_t*)
{
    // The removal is counted before any hold, so whoever waits for the entered event already sees
    // it in the block. The increment is atomic because the block is shared.
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&Control()->driverServiceRemovals));
    const HANDLE release = m_removalRelease.load();
    if (release != nullptr) {
        if (const HANDLE entered = m_removalEntered.load())
            SetEvent(entered);
        WaitForSingleObject(release, INFINITE);
    }
    return TRUE;
}

void CVirtualLaptop::HoldDeviceControls(DWORD code, HANDLE entered, HANDLE release, uint32_t processor)
{
    // Disarming first lets a request that arrives during the change pass, instead of meeting a mix
    // of old and new settings. The release handle goes in last and arms the hold; a null one
    // leaves it off.
    m_controlRelease.store(nullptr);
    m_heldControlCode.store(code);
    m_heldControlProcessor.store(processor);
    m_controlEntered.store(entered);
    m_controlRelease.store(release);
}

void CVirtualLaptop::HoldServiceRemovals(HANDLE entered, HANDLE release)
{
    m_removalEntered.store(entered);
    // Stored after the entered event for the same reason: a removal that sees the release handle
    // finds its event in place.
    m_removalRelease.store(release);
}

AcpiPssTable* CVirtualLaptop::ReadAcpiPStates()
{
    if (!m_profile.hasAcpi || m_profile.acpiCount < 1)
        return nullptr;  // as the WMI reader: no processor record is a failed read
    // The table, its processor records and their state arrays are separate heap allocations handed
    // to the caller.
    auto* table = new AcpiPssTable;
    for (uint32_t c = 0; c < m_profile.coreCount; ++c) {
        auto* info = new ProcessorPssInfo;
        info->Active = 1;
        info->ApicId = static_cast<int>(c);
        info->NtNumber = static_cast<int>(c);
        info->Count = m_profile.acpiCount;
        info->State = new AcpiPssState[m_profile.acpiCount];
        for (int i = 0; i < m_profile.acpiCount; ++i) {
            const VirtualAcpiState& s = m_profile.acpi[i];
            // Same layout as the low 16 bits of IA32_PERF_CTL: FID 0x0B and VID 0x20 give 0x0B20.
            const uint32_t control = (static_cast<uint32_t>(s.fid) << 8) | s.vid;
            info->State[i] = AcpiPssState{10, control, s.frequencyMhz, 10, s.powerMw, control};
        }
        table->processors.push_back(info);
    }
    return table;
}

BOOL CVirtualLaptop::GetPowerStatus(SYSTEM_POWER_STATUS* status)
{
    if (status == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(status, 0, sizeof *status);
    // Read once, so the line status and the battery fields below describe the same moment even if
    // a controller switches the supply meanwhile.
    const int32_t line = LoadShared(&Control()->acLineStatus);
    status->ACLineStatus = static_cast<BYTE>(line);
    // All bits set is how Windows marks a battery time as unknown.
    status->BatteryFullLifeTime = static_cast<DWORD>(-1);
    if (line == kPowerOnAc) {
        status->BatteryFlag = 1 | 8;  // high, charging
        status->BatteryLifePercent = kBatteryPercent;
        status->BatteryLifeTime = static_cast<DWORD>(-1);
    } else if (line == kPowerOnBattery) {
        status->BatteryFlag = 1;
        status->BatteryLifePercent = kBatteryPercent;
        status->BatteryLifeTime = kBatteryLifeSeconds;
    } else {
        status->BatteryFlag = 255;  // unknown
        status->BatteryLifePercent = 255;
        status->BatteryLifeTime = static_cast<DWORD>(-1);
    }
    return TRUE;
}

LONG CVirtualLaptop::QuerySystemInformation(ULONG infoClass, void* buffer, ULONG length, ULONG* returned)
{
    // Only the per-processor times are virtual; other classes are answered by the real machine.
    if (infoClass != kSystemProcessorPerformanceInformation)
        return RealMachine().QuerySystemInformation(infoClass, buffer, length, returned);
    const ULONG needed = m_profile.coreCount * sizeof(ProcessorTimes);
    // A buffer too small for one record fails, with the full size reported so the caller can
    // allocate and retry.
    if (buffer == nullptr || length < sizeof(ProcessorTimes)) {
        if (returned != nullptr)
            *returned = needed;
        return kStatusInfoLengthMismatch;
    }
    // A larger buffer that is still short gets whole records without an error: room for two on a
    // four-core laptop yields cores 0 and 1.
    const uint32_t n = length / sizeof(ProcessorTimes) < m_profile.coreCount
                           ? length / sizeof(ProcessorTimes)
                           : m_profile.coreCount;
    auto* records = static_cast<uint8_t*>(buffer);
    {
        ScopedLock hold(m_lock);
        // Brings the times up to the moment of the query, so that two queries differ by the time
        // between them.
        AdvanceLocked();
        for (uint32_t c = 0; c < n; ++c) {
            const CoreTimes t = m_loads.Times(c);
            ProcessorTimes r{};
            r.idle = static_cast<int64_t>(t.idle);
            r.kernel = static_cast<int64_t>(t.kernel);
            r.user = static_cast<int64_t>(t.user);
            // Copied bytewise, as the caller's buffer need not be aligned for the record type.
            std::memcpy(records + c * sizeof r, &r, sizeof r);
        }
        PublishLocked();
    }
    if (returned != nullptr)
        *returned = n * sizeof(ProcessorTimes);
    return 0;
}

DWORD CVirtualLaptop::ProcessorCount()
{
    return m_profile.coreCount;
}

DWORD_PTR CVirtualLaptop::SetThreadAffinity(HANDLE thread, DWORD_PTR mask)
{
    return m_affinity.Set(thread, mask);
}

bool CVirtualLaptop::BindPowerScheme(PowerSchemeFunctions* functions)
{
    BindVirtualPowerSchemes(functions);
    return true;
}

uint32_t CVirtualLaptop::TimeScale()
{
    const uint32_t scale = LoadShared(&Control()->timeScale);
    // The same lower bound as in AdvanceLocked: a zero in the block means real time.
    return scale < 1 ? 1 : scale;
}
