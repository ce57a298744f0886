// The governor step of a worker: the manual state held on the core, or the load-driven choice of P-state
// (decided by DecideSpeed, applied here), and the clock-modulation level shown with it; and the engine's
// writes of a core's state, which are recorded only when they were made and reported when they fail.
#include <algorithm>
#include <cstdio>

#include "engine/core/CpuEngine.h"
#include "engine/core/PinnedToCore.h"
#include "driver/DeviceProtocol.h"
#include "engine/cpu/CpuCodes.h"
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
    else if (DynamicStep(core))
        TellOfCoresOffTable();  // under no lock: it prints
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
    // Sent every tick, whether or not the core already runs the state: the voltage tests rely on it. A
    // write that failed is sent again at the next tick. One that landed ends what was reported of the core,
    // so that a later failure of the same state is told again.
    const bool written =
        SetFidVid(core, static_cast<uint32_t>(m_manualFid), static_cast<uint32_t>(m_manualVid)) != FALSE;
    ScopedLock readings(m_readingsLock);
    if (written) {
        m_coreSetVid[core] = m_manualVid;
        m_coreSetFid[core] = m_manualFid;
        m_coreOffTable[core] = CoreOffTable{};
    }
    m_coreDutyPercent[core] = 100.0f;
    m_coreThrottleLevel[core] = kThrottleLevelManual;
}

bool CCpuEngine::DynamicStep(unsigned core)
{
    // The step decides and writes under the core's lock: a setter, which holds every core lock, never
    // changes an entry between the step's reading of its FID/VID and the write, so no write of a VID from
    // before an edit can follow the edit's own write.
    ScopedLock coreLock(m_coreLock[core]);
    if (m_manualMode == 1 || !GovernsThisCore(m_governorOn, m_transitionsOn, m_perCoreControl, core, m_coreCount) ||
        m_pStates.empty())
        return false;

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

    const GovernorDecision decision = DecideSpeed(in, m_tunables, m_pStates, m_stateEnabled);
    int index = -1;
    if (decision.outcome == GovernorOutcome::Up || decision.outcome == GovernorOutcome::Down)
        index = decision.index;
    else if (m_coreWriteDue[core] >= 0 && decision.outcome != GovernorOutcome::Invalid)
        // A write that failed (the governor's own, a restore's or an edit's) is made again: the entry it
        // meant, with the FID/VID the table holds for it now.
        index = m_coreWriteDue[core];
    else if (m_coreWriteDue[core] == kWriteStateOfRatio && decision.outcome != GovernorOutcome::Invalid)
        // Management has just started: the cores get the table's FID/VID of the state they keep, not the
        // firmware's or a voltage edited since they moved there.
        index = StateIndexForFid(m_pStates, in.currentFid, m_busClockKhz);
    if (index < 0 || static_cast<size_t>(index) >= m_pStates.size())
        return false;
    const int fid = m_pStates[index]->fid;
    const int vid = m_pStates[index]->vid;

    bool written = true;
    bool news = false;
    if (m_perCoreControl == 1) {
        written = SetCoreState(core, index, fid, vid, &news);
    } else {
        for (unsigned c = 0; c < m_coreCount; ++c) {
            PinnedToCore pinned(c);
            written = SetCoreState(c, index, fid, vid, &news) && written;
        }
    }
    // A write that failed is made again at the next step.
    m_coreWriteDue[core] = written ? kNoWriteDue : index;
    return news;
}

bool CCpuEngine::SetCoreState(unsigned core, int stateIndex, int fid, int vid, bool* news)
{
    for (int t = 0; t < kCoreWriteTries; ++t)
        if (SetFidVid(core, static_cast<uint32_t>(fid), static_cast<uint32_t>(vid))) {
            RecordCoreWrite(core, stateIndex, fid, vid);
            return true;
        }
    if (ReportCoreOffTable(core, fid, vid))
        *news = true;
    return false;
}

bool CCpuEngine::WriteCoreChecked(unsigned core, int stateIndex, int fid, int vid, bool* news)
{
    // Pinned to the core for the read-back; the driver's own move to the core leaves it there too.
    PinnedToCore pinned(core);
    // The request is what is checked, IA32_PERF_CTL bits 15:8 and 7:0 as the driver writes them: what a core
    // runs (IA32_PERF_STATUS) may differ by design, the package running its cores' highest request and a
    // processor holding a ratio below its own lowest at that lowest.
    const uint32_t mask = (static_cast<uint32_t>(kFidFieldMask) << 8) | static_cast<uint32_t>(kVidMask);
    const uint32_t wanted = ((static_cast<uint32_t>(fid) << 8) | static_cast<uint32_t>(vid)) & mask;
    bool confirmed = false;
    for (int t = 0; t < kCoreWriteTries && !confirmed; ++t) {
        uint32_t low = 0, high = 0;
        confirmed = SetFidVid(core, static_cast<uint32_t>(fid), static_cast<uint32_t>(vid)) &&
                    ReadMsr(MSR_IA32_PERF_CTL, &low, &high) && (low & mask) == wanted;
    }
    if (confirmed) {
        RecordCoreWrite(core, stateIndex, fid, vid);
    } else {
        if (ReportCoreOffTable(core, fid, vid))
            *news = true;
        // The governor's next step makes the write again, as after a failed write of its own (in package
        // control the governing worker, the last core's, writes every core).
        m_coreWriteDue[m_perCoreControl == 1 ? core : m_coreCount - 1] = stateIndex;
    }
    return confirmed;
}

void CCpuEngine::RecordCoreWrite(unsigned core, int stateIndex, int fid, int vid)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    ScopedLock readings(m_readingsLock);
    m_coreSetFid[core] = fid;
    m_coreSetVid[core] = vid;
    m_coreLastChange[core] = now.QuadPart;
    m_coreStateIndex[core] = stateIndex;
    m_coreOffTable[core] = CoreOffTable{};
}

bool CCpuEngine::ReportCoreOffTable(unsigned core, int fid, int vid)
{
    CoreOffTable o;
    o.core = static_cast<int>(core);
    o.fid = fid;
    o.vid = vid;
    {
        PinnedToCore pinned(core);
        uint32_t low = 0, high = 0;
        if (ReadMsr(MSR_IA32_PERF_STATUS, &low, &high)) {
            o.runningFid = static_cast<int>((low >> 8) & 0xFFu);
            o.runningVid = static_cast<int>(low & kVidMask);
        }
    }
    ScopedLock readings(m_readingsLock);
    const CoreOffTable& known = m_coreOffTable[core];
    const bool news = known.core != o.core || known.fid != fid || known.vid != vid;
    m_coreOffTable[core] = o;
    return news;
}

void CCpuEngine::TellOfCoresOffTable()
{
    const std::vector<CoreOffTable> off = CoresOffTable();
    for (const CoreOffTable& o : off)
        std::printf("%s\n", DescribeCoreOffTable(o).c_str());
    if (off.empty())
        return;
    // Kept until a window takes it: marked before the window is read, and SetNotifyWindow marks its window
    // before it looks at the mark, so a window registered meanwhile is told by one of the two, once.
    m_offTableUntold = true;
    PostUntoldCoresOffTable(m_hNotifyWnd);
}

void CCpuEngine::SetNotifyWindow(HWND window)
{
    m_hNotifyWnd = window;
    PostUntoldCoresOffTable(window);
}

void CCpuEngine::PostUntoldCoresOffTable(HWND window)
{
    if (window == nullptr || !m_offTableUntold.exchange(false))
        return;
    // Posted, not sent: the caller may hold the engine's locks, and the window answers when it can. A core
    // written since the report is no longer named; the window reads the cores when it shows them.
    const size_t cores = CoresOffTable().size();
    if (cores != 0)
        PostMessageW(window, WM_COREOFFTABLE, cores, 0);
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
