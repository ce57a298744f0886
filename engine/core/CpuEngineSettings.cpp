// The locked setters through which the rest of the program changes the engine, and the debug log.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <string>

#include "engine/core/CpuEngine.h"
#include "platform/sync/ScopedLock.h"
#include "engine/cpu/DebugLog.h"

void CCpuEngine::ApplySettings(const CpuManagementSettings& s)
{
    AllLocks hold(*this);
    m_transitionsOn = s.transitionsOn;
    m_throttlingOn = s.throttlingOn;
    const size_t states = std::min<size_t>(m_pStates.size(), kStateEnabledSlots);
    for (size_t i = 0; i < states; ++i)
        m_stateEnabled[i] = s.stateEnabled[i];
    for (int i = 0; i < kThrottleLevels; ++i)
        m_throttleLevelEnabled[i] = s.throttleLevelEnabled[i];
    // The sampling period is recorded only: the worker timers keep the period they were armed with.
    m_samplePeriodMs = s.samplePeriodMs;
    m_tunables = s.tunables;
}

GovernorTunables CCpuEngine::Tunables() const
{
    ScopedLock hold(m_lock);
    return m_tunables;
}

void CCpuEngine::SetManualState(int vid, int fid)
{
    AllLocks hold(*this);
    if (m_sessionEnded)
        return;
    m_governorOn = 0;
    m_manualMode = 1;
    m_manualVid = vid;
    m_manualFid = fid;
    ScopedLock readings(m_readingsLock);
    for (unsigned c = 0; c < m_coreCount; ++c) {
        m_coreSetVid[c] = vid;
        m_coreSetFid[c] = fid;
    }
}

void CCpuEngine::EndSession()
{
    // Told at once, before the locks, which a worker holds across a driver call: SessionEnded answers
    // without them. Set again under every lock, as SetManualState and StartGovernor check it: a thread that
    // still runs (a voltage run's worker that did not stop) sets no state after this, and a governor or
    // manual state set before it are ended here.
    m_sessionEnded.store(1);
    AllLocks hold(*this);
    m_governorOn = 0;
    m_manualMode = 0;
}

bool CCpuEngine::SessionEnded() { return m_sessionEnded.load() != 0; }

void CCpuEngine::StartGovernor()
{
    AllLocks hold(*this);
    if (m_sessionEnded)
        return;
    m_manualMode = 0;
    m_governorOn = 1;
    // The first step writes the state it chooses even when the ratio stays: until then the cores run the
    // firmware's pair, or one set before management started.
    for (unsigned c = 0; c < m_coreCount; ++c)
        m_coreWriteDue[c] = kWriteStateOfRatio;
}

void CCpuEngine::StopGovernor()
{
    AllLocks hold(*this);
    m_governorOn = 0;
}

void CCpuEngine::EndManualState()
{
    AllLocks hold(*this);
    m_manualMode = 0;
}

std::vector<int> CCpuEngine::RunningStateIndices()
{
    std::vector<int> indices;
    AllLocks hold(*this);
    ScopedLock readings(m_readingsLock);
    for (unsigned c = 0; c < m_coreCount; ++c)
        indices.push_back(StateIndexForFid(m_pStates, m_coreFid[c], m_busClockKhz));
    return indices;
}

bool CCpuEngine::SetTableStates(const std::vector<int>& stateIndexPerCore)
{
    bool all = true;
    bool news = false;
    {
        // Written under every lock, as the edits of the table are: no governor step runs in between, and
        // with the manual mode ended no worker holds a state of its own any more.
        AllLocks hold(*this);
        m_manualMode = 0;
        for (unsigned c = 0; c < m_coreCount && c < stateIndexPerCore.size(); ++c) {
            const int i = stateIndexPerCore[c];
            if (i >= 0 && static_cast<size_t>(i) < m_pStates.size())
                all = WriteCoreChecked(c, i, m_pStates[i]->fid, m_pStates[i]->vid, &news) && all;
        }
    }
    if (news)
        TellOfCoresOffTable();
    return all;
}

std::vector<CoreOffTable> CCpuEngine::CoresOffTable() const
{
    std::vector<CoreOffTable> off;
    ScopedLock readings(m_readingsLock);
    for (unsigned c = 0; c < m_coreCount; ++c)
        if (m_coreOffTable[c].core >= 0)
            off.push_back(m_coreOffTable[c]);
    return off;
}

void CCpuEngine::EnableThrottling()
{
    AllLocks hold(*this);
    m_throttlingOn = 1;
}

void CCpuEngine::DisableThrottling()
{
    AllLocks hold(*this);
    m_throttlingOn = 0;
}

uint8_t CCpuEngine::IsGovernorOn()
{
    AllLocks hold(*this);
    return m_governorOn;
}

std::string CCpuEngine::DebugLogText()
{
    std::string text;
    {
        AllLocks hold(*this);
        DebugLogData d;
        d.coreCount = m_coreCount;
        d.busClockKhz = m_busClockKhz;
        d.halfBusClockKhz = m_halfBusClockKhz;
        d.superLfm = m_superLfm;
        d.fractionalRatios = m_fractionalRatios;
        d.acpi = FirstAcpiRecord();
        d.minFid = m_coreMinFid[0];
        d.maxFid = m_coreMaxFid[0];
        d.minVid = m_coreMinVid[0];
        d.maxVid = m_coreMaxVid[0];
        d.scale = Scale();
        d.offTable = CoresOffTable();
        text = FormatDebugLog(d);
    }
    return text;
}

int CCpuEngine::WriteDebugLog(FILE* file)
{
    if (file == nullptr)
        return 0;
    const std::string text = DebugLogText();
    // Every step is checked, the close too (it writes what is still buffered), so a full disk or a
    // stream that cannot be written is never taken for a saved log.
    _setmode(_fileno(file), _O_BINARY);
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = fflush(file) == 0;
    const bool closed = fclose(file) == 0;
    return written && flushed && closed ? 1 : 0;
}
