// The workers: one per core, pinned to it, waking every 100 ms to measure the core, govern, count the time
// in state and carry out queued requests.
#include "engine/core/CpuEngine.h"
#include "platform/sync/ScopedLock.h"
#include "driver/DeviceProtocol.h"
#include "engine/machine/DriverClient.h"
#include "engine/machine/Machine.h"

namespace {
// The worker timers are armed once at start with this period; time in state counts in it.
constexpr uint64_t kWorkerPeriodMs = 100;
constexpr unsigned kWindowSamples = 3;

int64_t PerformanceCounterNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}
}  // namespace

DWORD WINAPI CCpuEngine::CoreWorkerThread(LPVOID param)
{
    CoreThreadArgs* args = static_cast<CoreThreadArgs*>(param);
    CCpuEngine* engine = args->engine;
    const unsigned core = static_cast<unsigned>(args->core);
    const HANDLE waits[2] = {engine->m_hCoreTimer[core], engine->m_hCoreStop[core]};
    for (;;) {
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r != WAIT_OBJECT_0)
            break;
        engine->WorkerTick(core);
    }
    delete args;
    return 0;
}

void CCpuEngine::WorkerTick(unsigned core)
{
    bool manual;
    {
        ScopedLock coreLock(m_coreLock[core]);
        manual = m_manualMode == 1;
    }
    if (manual)
        UpdateDynamicSpeed(core);

    SampleCoreLoad(core);
    ReadCoreRegisters(core);

    bool governing;
    {
        ScopedLock coreLock(m_coreLock[core]);
        governing = m_governorOn == 1;
    }
    if (governing)
        UpdateDynamicSpeed(core);

    CountTimeInState(core);
    DrainRequests(core);
}

void CCpuEngine::ReadCoreRegisters(unsigned core)
{
    const int64_t now = PerformanceCounterNow();
    const uint64_t perfStatus = ReadMsr64(MSR_IA32_PERF_STATUS);
    uint32_t thermLow = 0, thermHigh = 0;
    ReadMsr(MSR_IA32_THERM_STATUS, &thermLow, &thermHigh);
    const CoreReadings r = DecodeCoreReadings(perfStatus, m_busClockKhz, Scale());
    // The custom TJmax is read afresh every tick, so a change takes effect at the next one.
    const int tjMax = EffectiveTjMax(m_customTjMaxOn, m_customTjMax, m_pModelEntry);

    ScopedLock readings(m_readingsLock);
    m_coreNow[core] = now;
    m_coreFid[core] = r.fid;
    m_coreVid[core] = r.vid;
    m_coreMultiplier[core] = r.multiplier;
    m_coreFrequencyKhz[core] = r.frequencyKhz;
    m_coreVoltage[core] = r.voltage;
    m_coreTemperature[core] = CoreTemperature(thermLow, tjMax);
}

void CCpuEngine::SampleCoreLoad(unsigned core)
{
    if (core >= kMaxCores)
        return;
    ScopedLock readings(m_readingsLock);
    const ULONG length = static_cast<ULONG>(m_processorTimes.size() * sizeof(ProcessorTimes));
    ULONG returned = 0;
    const LONG status =
        Machine().QuerySystemInformation(kSystemProcessorPerformanceInformation, m_processorTimes.data(), length,
                                         &returned);
    // A failed query, or one that does not reach this core's record, leaves the loads as they were.
    if (status >= 0 && returned >= (core + 1) * sizeof(ProcessorTimes)) {
        const LoadSnapshot now = SnapshotOf(m_processorTimes[core]);
        m_coreSampleLoad[core] = LoadBetween(m_tickSnapshot[core], now);
        m_tickSnapshot[core] = now;
        if (m_sampleCount[core] % kWindowSamples == 0) {
            m_coreWindowLoad[core] = LoadBetween(m_windowSnapshot[core], now);
            m_windowSnapshot[core] = now;
        }
        ++m_sampleCount[core];
    }
}

float CCpuEngine::GetCoreLoad(unsigned core)
{
    ScopedLock readings(m_readingsLock);
    return core < m_coreCount ? m_coreWindowLoad[core] : 0.0f;
}

void CCpuEngine::ResetLoadHistory()
{
    ScopedLock readings(m_readingsLock);
    for (unsigned c = 0; c < kMaxCores; ++c) {
        m_tickSnapshot[c] = LoadSnapshot{};
        m_windowSnapshot[c] = LoadSnapshot{};
        m_coreSampleLoad[c] = 0.0f;
        m_coreWindowLoad[c] = 0.0f;
    }
}

void CCpuEngine::CountTimeInState(unsigned core)
{
    // Under the core lock: a setter never edits the table in the middle of the lookup.
    ScopedLock coreLock(m_coreLock[core]);
    const int fid = m_coreFid[core];
    if (PStateRecord* r = FindStateByMultiplier(m_coreMultiplier[core], (fid >> 7) & 1))
        r->timeInStateMs.fetch_add(kWorkerPeriodMs);
}

void CCpuEngine::DrainRequests(unsigned core)
{
    ScopedLock queue(m_queueLock[core]);
    while (!m_requestQueue[core].empty()) {
        CoreChangeRequest* request = m_requestQueue[core].front();
        m_requestQueue[core].pop_front();
        ApplyFidVidRequest(*request);
        delete request;
    }
}

void CCpuEngine::ApplyFidVidRequest(const CoreChangeRequest& request)
{
    const unsigned core = static_cast<unsigned>(request.core);
    uint32_t low = 0, high = 0;
    // Read-modify-write of IA32_PERF_CTL: a failed read would write zeros into the other field.
    if (!ReadMsr(MSR_IA32_PERF_CTL, &low, &high))
        return;
    const uint32_t withVid = (low & ~0xFFu) | (static_cast<uint32_t>(request.vid) & 0xFF);
    const uint32_t withFid = (low & ~0xFF00u) | ((static_cast<uint32_t>(request.fid) & 0xFF) << 8);
    switch (request.type) {
    case kRequestSetVid:
        WriteMsr(MSR_IA32_PERF_CTL, withVid, high);
        return;
    case kRequestSetFid:
        WriteMsr(MSR_IA32_PERF_CTL, withFid, high);
        break;
    case kRequestSetFidVid: {
        const uint32_t both = (withFid & ~0xFFu) | (withVid & 0xFF);
        // Raise the voltage before the frequency, lower the frequency before the voltage.
        const bool vidFirst = core < kMaxCores && request.vid > m_coreVid[core];
        WriteMsr(MSR_IA32_PERF_CTL, vidFirst ? withVid : withFid, high);
        Sleep(10);
        WriteMsr(MSR_IA32_PERF_CTL, both, high);
        break;
    }
    default:
        return;
    }
    if (core < kMaxCores) {
        const int64_t now = PerformanceCounterNow();
        ScopedLock readings(m_readingsLock);
        m_coreLastChange[core] = now;
    }
}
