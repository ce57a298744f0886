// What the windows read of the engine, each copied under the lock that guards it, and the temperature
// settings' setters.
#include <algorithm>

#include "engine/core/CpuEngine.h"
#include "engine/cpu/CoreLoad.h"
#include "engine/cpu/CpuCodes.h"
#include "platform/sync/ScopedLock.h"

// Copies engine state out by value, so what a caller receives stays as it was while the workers go
// on. Per-core measurements are read under m_readingsLock, the tables, settings and mode flags
// under m_lock, and each request queue under its core's own lock. The temperature setters take
// AllLocks, as the table edits do. Requests go the other way: QueueRequest leaves a copy that the
// core's worker applies on a later tick.
CCpuEngine::CoreSnapshot CCpuEngine::Readings(unsigned core) const
{
    CoreSnapshot r;
    if (core >= kMaxCores) {
        r.dutyPercent = 0.0f;
        return r;
    }
    // ReadCoreRegisters stores its values in one hold of this lock, so ratio, VID and temperature
    // here belong to the same pass. The load is stored earlier in the tick, in a separate hold,
    // and can be one tick newer than they are.
    ScopedLock readings(m_readingsLock);
    r.frequencyKhz = m_coreFrequencyKhz[core];
    r.dutyPercent = m_coreDutyPercent[core];
    r.fid = m_coreFid[core];
    r.vid = m_coreVid[core];
    r.voltage = m_coreVoltage[core];
    r.multiplier = m_coreMultiplier[core];
    r.temperature = m_coreTemperature[core];
    r.throttleLevel = m_coreThrottleLevel[core];
    r.requestedLevel = m_coreRequestedLevel[core];
    r.stateIndex = m_coreStateIndex[core];
    r.setFid = m_coreSetFid[core];
    r.setVid = m_coreSetVid[core];
    r.lastChange = m_coreLastChange[core];
    r.sampleLoad = m_coreSampleLoad[core];
    r.samples = m_sampleCount[core];
    return r;
}

uint64_t CCpuEngine::FewestCoreTicks() const
{
    const unsigned cores = std::min<unsigned>(m_coreCount, kMaxCores);
    ScopedLock readings(m_readingsLock);
    // Counts of 12, 9 and 11 give 9. A failed load query does not advance a count, so one core
    // whose queries fail holds the result back.
    uint64_t fewest = cores > 0 ? m_sampleCount[0] : 0;
    for (unsigned c = 1; c < cores; ++c)
        fewest = std::min(fewest, m_sampleCount[c]);
    return fewest;
}

std::vector<uint64_t> CCpuEngine::CoreTicks() const
{
    const unsigned cores = std::min<unsigned>(m_coreCount, kMaxCores);
    ScopedLock readings(m_readingsLock);
    return std::vector<uint64_t>(m_sampleCount, m_sampleCount + cores);
}

bool CCpuEngine::AllCoresRun(int fid, int vid) const
{
    const bool ida = m_idaFlag != 0;
    const int highestFid = m_coreMaxFid[0];
    const unsigned cores = std::min<unsigned>(m_coreCount, kMaxCores);
    ScopedLock readings(m_readingsLock);
    // With no cores the answer is false, not an empty success. The readings compared are those of
    // each core's last tick, so a state just written may not show yet.
    bool all = cores > 0;
    for (unsigned c = 0; c < cores; ++c)
        all = all && ReportsAskedState(m_coreFid[c], m_coreVid[c], fid, vid, highestFid, ida);
    return all;
}

namespace {

// Copies the records themselves, not the pointers. The caller must hold m_lock so that the table
// is not edited meanwhile.
std::vector<PStateRecord> CopyOf(const std::vector<PStateRecord*>& table)
{
    std::vector<PStateRecord> copy;
    copy.reserve(table.size());
    for (const PStateRecord* record : table)
        copy.push_back(*record);
    return copy;
}

}  // namespace

std::vector<PStateRecord> CCpuEngine::PStates() const
{
    ScopedLock hold(m_lock);
    return CopyOf(m_pStates);
}

PStateRecord CCpuEngine::PState(size_t index) const
{
    ScopedLock hold(m_lock);
    // An index past the table throws std::out_of_range.
    return *m_pStates.at(index);
}

std::vector<PStateRecord> CCpuEngine::DefaultPStates() const
{
    ScopedLock hold(m_lock);
    return CopyOf(m_defaultPStates);
}

CCpuEngine::TemperatureSettings CCpuEngine::Temperatures() const
{
    ScopedLock hold(m_lock);
    TemperatureSettings t;
    t.customTjMaxOn = m_customTjMaxOn == 1;
    t.customTjMax = m_customTjMax;
    t.stressTempLimit = m_stressTempLimit;
    t.stopAtTempLimit = m_stopAtTempLimit == 1;
    return t;
}

int CCpuEngine::TjMax() const
{
    ScopedLock hold(m_lock);
    return EffectiveTjMax(m_customTjMaxOn, m_customTjMax, m_pModelEntry);
}

void CCpuEngine::SetStressTempLimit(int celsius)
{
    AllLocks hold(*this);
    m_stressTempLimit = celsius;
}

void CCpuEngine::SetStopAtTempLimit(bool stop)
{
    AllLocks hold(*this);
    m_stopAtTempLimit = stop ? 1 : 0;
}

void CCpuEngine::SetCustomTjMaxOn(bool on)
{
    AllLocks hold(*this);
    m_customTjMaxOn = on ? 1 : 0;
}

// The value is stored even while the custom setting is off. Setting it before
// SetCustomTjMaxOn(true) keeps a tick between the two calls from using the old value.
void CCpuEngine::SetCustomTjMax(int celsius)
{
    AllLocks hold(*this);
    m_customTjMax = celsius;
}

bool CCpuEngine::ThrottlingOn() const
{
    ScopedLock hold(m_lock);
    return m_throttlingOn != 0;
}

bool CCpuEngine::ManualMode() const
{
    ScopedLock hold(m_lock);
    return m_manualMode != 0;
}

bool CCpuEngine::TransitionsOn() const
{
    ScopedLock hold(m_lock);
    return m_transitionsOn != 0;
}

bool CCpuEngine::StateEnabled(size_t index) const
{
    ScopedLock hold(m_lock);
    return index < kStateEnabledSlots && m_stateEnabled[index] != 0;
}

int CCpuEngine::SamplePeriodMs() const
{
    ScopedLock hold(m_lock);
    return m_samplePeriodMs;
}

void CCpuEngine::QueueRequest(const CoreChangeRequest& request)
{
    if (request.core < 0 || static_cast<unsigned>(request.core) >= std::min<unsigned>(m_coreCount, kMaxCores))
        return;
    // DrainRequests holds this lock while it applies requests, including a 10 ms sleep between
    // paired writes, so this call can wait that long or more.
    ScopedLock queue(m_queueLock[request.core]);
    m_requestQueue[request.core].push_back(new CoreChangeRequest(request));
}

size_t CCpuEngine::QueuedRequests(unsigned core) const
{
    if (core >= kMaxCores)
        return 0;
    ScopedLock queue(m_queueLock[core]);
    // Because draining keeps the lock throughout, zero means that earlier requests have been dealt
    // with, not merely taken off the queue.
    return m_requestQueue[core].size();
}

std::vector<HANDLE> CCpuEngine::Threads() const
{
    // The power thread comes first, so core c's handle is at index c + 1.
    std::vector<HANDLE> threads = {m_hPowerThread};
    for (unsigned c = 0; c < std::min<unsigned>(m_coreCount, kMaxCores); ++c)
        threads.push_back(m_hCoreThread[c]);
    return threads;
}
