// The governor step of a worker: the manual state held on the core, or the load-driven choice of P-state
// (decided by DecideSpeed, applied here), and the clock-modulation level shown with it.
#include <algorithm>

#include "engine/core/CpuEngine.h"
#include "platform/sync/ScopedLock.h"
#include "engine/machine/DriverClient.h"
#include "engine/machine/Machine.h"

void CCpuEngine::UpdateDynamicSpeed(unsigned core)
{
    if (core >= m_coreCount)
        return;
    bool manual;
    {
        ScopedLock coreLock(m_coreLock[core]);
        manual = m_manualMode == 1;
    }
    if (manual)
        ManualStep(core);
    else
        DynamicStep(core);
}

void CCpuEngine::ManualStep(unsigned core)
{
    ScopedLock coreLock(m_coreLock[core]);
    if (m_manualMode != 1)
        return;
    if (m_coreThrottleLevel[core] < kThrottleLevelOff) {
        {
            ScopedLock readings(m_readingsLock);
            m_coreThrottleLevel[core] = kThrottleLevelOff;
            m_coreRequestedLevel[core] = 0;
        }
        ThrottleOff(core);
    }
    // Sent every tick, whether or not the core already runs the state: the voltage tests rely on it.
    SetFidVid(core, static_cast<uint32_t>(m_manualFid), static_cast<uint32_t>(m_manualVid));
    ScopedLock readings(m_readingsLock);
    m_coreSetVid[core] = m_manualVid;
    m_coreSetFid[core] = m_manualFid;
    m_coreDutyPercent[core] = 100.0f;
    m_coreThrottleLevel[core] = kThrottleLevelManual;
}

void CCpuEngine::DynamicStep(unsigned core)
{
    GovernorDecision decision{};
    int fid = 0, vid = 0;
    bool perCore = false;
    unsigned cores = 0;
    {
        ScopedLock coreLock(m_coreLock[core]);
        if (m_manualMode == 1 || !GovernsThisCore(m_governorOn, m_transitionsOn, m_perCoreControl, core, m_coreCount) ||
            m_pStates.empty())
            return;

        GovernorInputs in;
        float load;
        {
            ScopedLock readings(m_readingsLock);
            load = m_coreSampleLoad[core];
            if (m_perCoreControl != 1)
                for (unsigned c = 0; c < m_coreCount; ++c)
                    load = std::max(load, m_coreSampleLoad[c]);
            in.currentKhz = m_coreFrequencyKhz[core];
            in.currentFid = m_coreFid[core];
            in.nowTicks = m_coreNow[core];
            in.lastChangeTicks = m_coreLastChange[core];
        }
        in.load = load;
        in.ticksPerMs = m_ticksPerMs;
        in.maxFrequencyKhz = m_maxFrequencyKhz;
        in.lowestStateKhz = m_lowestStateKhz;

        if (m_throttlingOn == 1) {
            if (m_perCoreControl == 1) {
                ChooseThrottleLevel(core, load);
            } else {
                ChooseThrottleLevel(0, load);
                ScopedLock readings(m_readingsLock);
                for (unsigned c = 1; c < m_coreCount; ++c) {
                    m_coreRequestedLevel[c] = m_coreRequestedLevel[0];
                    m_coreThrottleLevel[c] = m_coreThrottleLevel[0];
                    m_coreDutyPercent[c] = m_coreDutyPercent[0];
                }
            }
        }

        decision = DecideSpeed(in, m_tunables, m_pStates, m_stateEnabled);
        if (decision.outcome != GovernorOutcome::Up && decision.outcome != GovernorOutcome::Down)
            return;
        fid = m_pStates[decision.index]->fid;
        vid = m_pStates[decision.index]->vid;
        perCore = m_perCoreControl == 1;
        cores = m_coreCount;
    }

    // The driver requests go out after the lock is released.
    if (perCore) {
        SetCoreState(core, decision.index, fid, vid);
        return;
    }
    HANDLE self = GetCurrentThread();
    for (unsigned c = 0; c < cores; ++c) {
        const DWORD_PTR previous = Machine().SetThreadAffinity(self, static_cast<DWORD_PTR>(1) << c);
        SetCoreState(c, decision.index, fid, vid);
        if (previous != 0)
            Machine().SetThreadAffinity(self, previous);
    }
}

void CCpuEngine::SetCoreState(unsigned core, int stateIndex, int fid, int vid)
{
    SetFidVid(core, static_cast<uint32_t>(fid), static_cast<uint32_t>(vid));
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    ScopedLock readings(m_readingsLock);
    m_coreSetFid[core] = fid;
    m_coreSetVid[core] = vid;
    m_coreLastChange[core] = now.QuadPart;
    m_coreStateIndex[core] = stateIndex;
}

int CCpuEngine::ChooseThrottleLevel(unsigned core, float load)
{
    if (core >= kMaxCores)
        return 0;
    ScopedLock readings(m_readingsLock);
    ThrottleShown shown = {m_coreThrottleLevel[core], m_coreRequestedLevel[core], m_coreDutyPercent[core]};
    const bool changed = ::ChooseThrottleLevel(m_coreStateIndex[core], FirstAvailableState(m_pStates), load,
                                               m_throttleLoadScale, &shown);
    m_coreThrottleLevel[core] = shown.level;
    m_coreRequestedLevel[core] = shown.requested;
    m_coreDutyPercent[core] = shown.duty;
    return changed ? 1 : 0;
}
