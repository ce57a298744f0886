// The engine object: construction, start-up in order, the power-source thread, the locks and the end.
#include "engine/core/CpuEngine.h"

#include <algorithm>
#include <iterator>

#include "engine/machine/AcpiWmi.h"
#include "driver/DeviceProtocol.h"
#include "engine/machine/DriverClient.h"
#include "engine/cpu/EngineTexts.h"
#include "engine/core/FatalError.h"
#include "engine/machine/Machine.h"
#include "platform/wait/SentMessageWait.h"
#include "platform/system/SystemLibrary.h"

namespace {

constexpr int kAcpiReadTries = 7;
constexpr LONG kPowerSourceFirstMs = 10;
constexpr LONG kPowerSourcePeriodMs = 50;
constexpr int kStartupSamplePeriodMs = 100;
// What the governor runs until the first profile is applied: up at 50 %, down below 50 %, 200 ms apart.
constexpr GovernorTunables kStartupTunables = {200, 200, 50, 50, 0, UpDownPolicy_Ideal};
constexpr float kThrottleLoadScale = 500.0f;
constexpr int kStressLimitBelowTjMax = 5;

// Relative due time for SetWaitableTimer, in 100 ns units.
LARGE_INTEGER DueInMs(LONG ms)
{
    LARGE_INTEGER due;
    due.QuadPart = ms > 0 ? -static_cast<LONGLONG>(ms) * 10000 : -1;
    return due;
}

}  // namespace

CCpuEngine::CCpuEngine()
{
    // The fields that do not start at zero; the others start from their initialisers.
    std::fill(std::begin(m_stateEnabled), std::end(m_stateEnabled), 1);
    std::fill(std::begin(m_throttleLevelEnabled), std::end(m_throttleLevelEnabled), 1);
    std::fill(std::begin(m_coreDutyPercent), std::end(m_coreDutyPercent), 100.0f);
    std::fill(std::begin(m_coreThrottleLevel), std::end(m_coreThrottleLevel), kThrottleLevelOff);
    std::fill(std::begin(m_coreSetVid), std::end(m_coreSetVid), -1);
    std::fill(std::begin(m_coreSetFid), std::end(m_coreSetFid), -1);
    std::fill(std::begin(m_coreWriteDue), std::end(m_coreWriteDue), kNoWriteDue);
    // Every slot's locks exist from the start, so that the destructor and the setters never meet an
    // uninitialised one, whatever start-up reached.
    for (unsigned c = 0; c < kMaxCores; ++c) {
        InitializeCriticalSection(&m_coreLock[c]);
        InitializeCriticalSection(&m_queueLock[c]);
    }
    InitializeCriticalSection(&m_readingsLock);
    InitializeCriticalSection(&m_lock);
}

CCpuEngine::~CCpuEngine()
{
    // Nothing is sent any more; then every thread is told to stop and awaited. A thread still running
    // after the usual 200 ms is waited for all the same: the locks and tables below must outlive it.
    m_hNotifyWnd = nullptr;
    if (m_hPowerStop != nullptr)
        SetEvent(m_hPowerStop);
    for (unsigned c = 0; c < kMaxCores; ++c)
        if (m_hCoreStop[c] != nullptr)
            SetEvent(m_hCoreStop[c]);
    if (m_hPowerThread != nullptr) {
        // A worker or the power-source thread may be inside SendMessageW to a window of this thread.
        WaitDispatchingSentMessages(m_hPowerThread, INFINITE);
        CloseHandle(m_hPowerThread);
    }
    for (unsigned c = 0; c < kMaxCores; ++c) {
        if (m_hCoreThread[c] != nullptr) {
            WaitDispatchingSentMessages(m_hCoreThread[c], INFINITE);
            CloseHandle(m_hCoreThread[c]);
        }
    }
    for (HANDLE h : {m_hPowerTimer, m_hPowerStop})
        if (h != nullptr)
            CloseHandle(h);
    for (unsigned c = 0; c < kMaxCores; ++c) {
        for (HANDLE h : {m_hCoreTimer[c], m_hCoreStop[c]})
            if (h != nullptr)
                CloseHandle(h);
        for (CoreChangeRequest* r : m_requestQueue[c])
            delete r;
        m_requestQueue[c].clear();
    }

    DeleteCriticalSection(&m_readingsLock);
    for (unsigned c = 0; c < kMaxCores; ++c) {
        DeleteCriticalSection(&m_queueLock[c]);
        DeleteCriticalSection(&m_coreLock[c]);
    }
    DeleteCriticalSection(&m_lock);
    FreeTables();
    if (m_hNtdll != nullptr)
        FreeLibrary(m_hNtdll);
    // The ACPI table belongs to the application, which frees it separately.
}

void CCpuEngine::FreeTables()
{
    for (PStateRecord* r : m_pStates)
        delete r;
    for (PStateRecord* r : m_defaultPStates)
        delete r;
    for (VidChoice* v : m_vidTable)
        delete v;
    for (VidChoice* v : m_unlockedVidTable)
        delete v;
    for (FidChoice* f : m_fidTable)
        delete f;
    m_pStates.clear();
    m_defaultPStates.clear();
    m_vidTable.clear();
    m_unlockedVidTable.clear();
    m_fidTable.clear();
}

CCpuEngine::AllLocks::AllLocks(CCpuEngine& engine) : m_engine(engine)
{
    EnterCriticalSection(&m_engine.m_lock);
    for (unsigned c = 0; c < m_engine.m_coreCount; ++c)
        EnterCriticalSection(&m_engine.m_coreLock[c]);
}

CCpuEngine::AllLocks::~AllLocks()
{
    for (unsigned c = 0; c < m_engine.m_coreCount; ++c)
        LeaveCriticalSection(&m_engine.m_coreLock[c]);
    LeaveCriticalSection(&m_engine.m_lock);
}

CCpuEngine::ReadingsLock::ReadingsLock(const CCpuEngine& engine) : m_engine(engine)
{
    EnterCriticalSection(&m_engine.m_readingsLock);
}

CCpuEngine::ReadingsLock::~ReadingsLock()
{
    LeaveCriticalSection(&m_engine.m_readingsLock);
}

float CCpuEngine::VidToVolts(int vid) const
{
    return Scale().Volts(vid);
}

VidScale CCpuEngine::Scale() const
{
    return VidScaleFor(m_cpuType, m_isMobile, m_pModelEntry);
}

int CCpuEngine::NearestFidForFrequency(int lowestFid, int highestFid, int64_t targetKhz) const
{
    const FidSearchClock clock = {m_busClockKhz, m_halfBusClockKhz, m_fractionalRatios != 0, m_superLfm != 0};
    return ::NearestFidForFrequency(clock, lowestFid, highestFid, targetKhz);
}

void CCpuEngine::ReadAcpiTable()
{
    for (int attempt = 0; attempt < kAcpiReadTries && m_pAcpi == nullptr; ++attempt) {
        if (attempt > 0)
            Sleep(m_acpiRetryDelayMs);
        AcpiPssTable* table = Machine().ReadAcpiPStates();
        // A table without a first processor record says nothing; it counts as a failed read.
        if (table != nullptr && (table->processors.empty() || table->processors[0] == nullptr)) {
            FreeAcpiPssTable(table);
            table = nullptr;
        }
        m_pAcpi = table;
    }
    if (m_pAcpi == nullptr)
        FatalError(kTextNoAcpiTable);
}

void CCpuEngine::Initialize()
{
    m_hNtdll = LoadSystemLibrary(L"ntdll.dll");
    if (m_hNtdll != nullptr)
        m_pfnNtQuerySystemInformation = reinterpret_cast<NtQuerySystemInformationFn>(
            reinterpret_cast<void*>(GetProcAddress(m_hNtdll, "NtQuerySystemInformation")));
    if (m_hNtdll == nullptr || m_pfnNtQuerySystemInformation == nullptr)
        FatalError(kTextNtdllMissing);

    m_pModelEntry = DetectCpu();
    ReadAcpiTable();

    const unsigned processors = Machine().ProcessorCount();
    if (m_coreCount == 0)
        m_coreCount = ClampCoreCount(processors, processors);
    if (m_coreCount == 0)
        m_coreCount = 1;
    m_coreCountF = static_cast<float>(m_coreCount);
    // One record per processor the system reports, so that the query fits on machines with more than 32.
    m_processorTimes.assign(std::max<size_t>(kMaxCores, processors), ProcessorTimes{});

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    m_countsPerSecond = frequency.QuadPart;
    m_ticksPerMs = m_countsPerSecond / 1000;

    m_busClockKhz = ReadBusClockKhz();
    m_halfBusClockKhz = m_busClockKhz >> 1;

    ReadLimits();
    const VidScale scale = Scale();
    for (unsigned c = 0; c < m_coreCount; ++c) {
        m_coreFid[c] = m_startFid;
        m_coreVid[c] = m_startVid;
        m_coreMultiplier[c] = FidToMultiplier(m_startFid);
        m_coreVoltage[c] = scale.Volts(m_startVid);
        m_coreFrequencyKhz[c] = FidToKhz(m_busClockKhz, m_startFid);
        m_coreDutyPercent[c] = 100.0f;
        m_coreThrottleLevel[c] = kThrottleLevelOff;
        m_coreRequestedLevel[c] = 0;
        m_coreStateIndex[c] = 0;
    }
    m_throttleLoadScale = kThrottleLoadScale;

    BuildVidTables();
    if (!BuildPStateTable())
        FatalError(kTextNoPStateTable);
    m_maxFrequencyKhz = FidToKhz(m_busClockKhz, m_coreMaxFid[0]);
    m_lowestStateKhz = static_cast<unsigned>(m_pStates[0]->frequencyKhz);

    const int tjMax = EffectiveTjMax(m_customTjMaxOn, m_customTjMax, m_pModelEntry);
    m_stressTempLimit = tjMax - kStressLimitBelowTjMax;
    m_stopAtTempLimit = 1;

    StartPowerSourceThread();

    m_samplePeriodMs = kStartupSamplePeriodMs;
    m_tunables = kStartupTunables;

    for (unsigned c = 0; c < m_coreCount; ++c)
        StartCoreWorker(c);
}

void CCpuEngine::StartPowerSourceThread()
{
    m_hPowerTimer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    m_hPowerStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_hPowerTimer == nullptr || m_hPowerStop == nullptr)
        return;
    const LARGE_INTEGER due = DueInMs(kPowerSourceFirstMs);
    SetWaitableTimer(m_hPowerTimer, &due, kPowerSourcePeriodMs, nullptr, nullptr, FALSE);
    m_hPowerThread = CreateThread(nullptr, 0, PowerSourceThread, this, 0, nullptr);
}

void CCpuEngine::StartCoreWorker(unsigned core)
{
    m_hCoreTimer[core] = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    m_hCoreStop[core] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // A worker without its timer or stop event could never be stopped; such a core is not sampled.
    if (m_hCoreTimer[core] == nullptr || m_hCoreStop[core] == nullptr)
        return;
    const LARGE_INTEGER due = DueInMs(0);
    SetWaitableTimer(m_hCoreTimer[core], &due, m_samplePeriodMs, nullptr, nullptr, FALSE);
    CoreThreadArgs* args = new CoreThreadArgs{static_cast<int>(core), this};
    SampleCoreLoad(core);
    HANDLE thread = CreateThread(nullptr, 0, CoreWorkerThread, args, CREATE_SUSPENDED, nullptr);
    if (thread == nullptr) {
        delete args;
        return;
    }
    Machine().SetThreadAffinity(thread, static_cast<DWORD_PTR>(1) << core);
    m_hCoreThread[core] = thread;
    ResumeThread(thread);
}

DWORD WINAPI CCpuEngine::PowerSourceThread(LPVOID param)
{
    CCpuEngine* engine = static_cast<CCpuEngine*>(param);
    const HANDLE waits[2] = {engine->m_hPowerTimer, engine->m_hPowerStop};
    for (;;) {
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r != WAIT_OBJECT_0)
            return 0;
        engine->PowerSourceTick();
    }
}

void CCpuEngine::PowerSourceTick()
{
    SYSTEM_POWER_STATUS status;
    if (!Machine().GetPowerStatus(&status))
        status.ACLineStatus = 0;
    LPARAM notify = -1;
    if (status.ACLineStatus == 1) {
        if (m_onBattery == 1) {
            m_onBattery = 0;
            notify = 1;
        }
    } else if (m_onBattery == 0) {
        m_onBattery = 1;
        notify = status.ACLineStatus;
    }
    // The flag changes whether or not a window listens; a change before the window exists is not sent later.
    const HWND window = m_hNotifyWnd;
    if (notify >= 0 && window != nullptr)
        SendMessageW(window, WM_POWERSOURCECHANGED, 0, notify);
}

void CCpuEngine::SetIdaDisengaged(bool disengaged)
{
    if (!m_idaFlag)
        return;
    AllLocks hold(*this);
    HANDLE self = GetCurrentThread();
    const DWORD_PTR previous = Machine().SetThreadAffinity(self, 1);
    Sleep(0);
    for (unsigned c = 0; c < m_coreCount; ++c) {
        Machine().SetThreadAffinity(self, static_cast<DWORD_PTR>(1) << c);
        Sleep(0);
        uint32_t low = 0, high = 0;
        // A failed read would write back a zeroed IA32_PERF_CTL: leave such a core as it is.
        if (!ReadMsr(MSR_IA32_PERF_CTL, &low, &high))
            continue;
        high = disengaged ? (high | 1u) : (high & ~1u);
        WriteMsr(MSR_IA32_PERF_CTL, low, high);
    }
    if (previous != 0)
        Machine().SetThreadAffinity(self, previous);
    Sleep(0);
}

void CCpuEngine::EngageIda()
{
    SetIdaDisengaged(false);
}

void CCpuEngine::DisengageIda()
{
    SetIdaDisengaged(true);
}
