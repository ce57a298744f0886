// The engine as the windows see it: what the main window, the sheet's pages, the power monitor and the
// voltage test's windows read and change, and nothing else. Each read copies under the lock that guards
// what it returns (the start-up values need none once start-up is over); each setter takes every lock it
// needs. CCpuEngine implements it; in app/ only the application object, which makes the engine, knows it.
#ifndef TARNWICK_ENGINE_CORE_ICPUENGINE_H
#define TARNWICK_ENGINE_CORE_ICPUENGINE_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cpu/AcpiPss.h"
#include "engine/cpu/CpuModelTable.h"
#include "engine/cpu/DebugLog.h"
#include "engine/cpu/PStateTable.h"

// Sent by the power-source thread to the registered window: wParam 0, lParam 1 on AC power, otherwise the
// raw ACLineStatus (0, or 255 when Windows cannot tell).
constexpr UINT WM_POWERSOURCECHANGED = WM_USER + 0x88;

// Posted to the registered window when a step, a restore or an edit has left a core that does not run the
// FID/VID the engine wrote to it, after the write was tried again: wParam the number of such cores, lParam
// 0. CoresOffTable() names them, as the debug log does.
constexpr UINT WM_COREOFFTABLE = WM_USER + 0x89;

// How often one write of a core's state (a restore's, an edit's or a governor step's) is tried before the
// core is reported.
constexpr int kCoreWriteTries = 3;


class ICpuEngine {
public:
    virtual ~ICpuEngine() = default;

    // One core's readings as its worker last took them.
    struct CoreSnapshot {
        unsigned frequencyKhz = 0;
        float dutyPercent = 100.0f;
        int fid = 0;
        int vid = 0;
        float voltage = 0.0f;
        float multiplier = 0.0f;
        int temperature = 0;
        int throttleLevel = 0;     // the clock-modulation level in force
        int requestedLevel = 0;    // the level the governor asked for
        int stateIndex = 0;        // the table entry last set
        int setFid = -1;           // the FID and VID last written (-1: none yet)
        int setVid = -1;
        int64_t lastChange = 0;    // when the state last changed (performance counter; 0: never)
        float sampleLoad = 0.0f;   // the load of the last three ticks, in percent
        uint64_t samples = 0;      // worker ticks counted
    };

    // The temperature settings, read under m_lock and set under AllLocks.
    struct TemperatureSettings {
        bool customTjMaxOn = false;
        int customTjMax = kDefaultTjMax;
        int stressTempLimit = 0;
        bool stopAtTempLimit = false;
    };

    // ---- Identity and start-up limits --------------------------------------------------------------
    virtual unsigned CoreCount() const = 0;
    virtual unsigned MaxFrequencyKhz() const = 0;
    // A core's limits as read at start-up (a core outside the processor reads as 0).
    virtual int CoreMinVid(unsigned core) const = 0;
    virtual int CoreMaxVid(unsigned core) const = 0;
    virtual int CoreMaxFid(unsigned core) const = 0;
    // The firmware's ACPI states, read at start-up (null when there were none).
    virtual const AcpiPssTable* AcpiTable() const = 0;
    // The VID choices of the locked and the unlocked lists, and the ratio choices, built at start-up.
    virtual const std::vector<VidChoice*>& VidTable() const = 0;
    virtual const std::vector<VidChoice*>& UnlockedVidTable() const = 0;
    virtual const std::vector<FidChoice*>& FidTable() const = 0;
    virtual float VidToVolts(int vid) const = 0;

    // ---- Readings ------------------------------------------------------------------------------------
    // One core's readings, copied under m_readingsLock (a core outside the processor reads as zeros).
    virtual CoreSnapshot Readings(unsigned core) const = 0;
    // A core's load in percent over its worker's last three ticks, under m_readingsLock.
    virtual float GetCoreLoad(unsigned core) = 0;
    // Starts the load measurement afresh, so that a gap (a resume, a change of user) does not count.
    virtual void ResetLoadHistory() = 0;
    virtual bool OnBattery() const = 0;
    // The window the power-source thread sends WM_POWERSOURCECHANGED to and the engine posts
    // WM_COREOFFTABLE to (null: none). A report of cores made while none was registered is posted to the
    // window that registers next, so a warning from before the main window existed is not lost.
    virtual void SetNotifyWindow(HWND window) = 0;
    // The debug log's text, as it is saved to a file.
    virtual std::string DebugLogText() = 0;

    // ---- P-state table -------------------------------------------------------------------------------
    // The P-state tables, copied under m_lock (their size is fixed at start-up).
    virtual size_t PStateCount() const = 0;
    virtual std::vector<PStateRecord> PStates() const = 0;
    // One entry of the table, copied under m_lock; index below PStateCount().
    virtual PStateRecord PState(size_t index) const = 0;
    // The table as start-up built it, before any change.
    virtual std::vector<PStateRecord> DefaultPStates() const = 0;
    // Gives an entry the VID of a row of the unlocked list (selector 1) or the factory one (otherwise); a
    // core the engine last gave the entry gets it at once (checked, as SetTableStates checks) unless a
    // manual state holds the cores. After EndSession it changes nothing: the cores keep what the end of
    // the log-on's restore wrote.
    virtual void SetStateVid(int vidTableIndex, int stateIndex, int selector) = 0;
    // Changes the ratio of the Super LFM entry, and of the cores the engine last gave it, as SetStateVid
    // does; other entries keep theirs.
    virtual void SetStateMultiplier(int stateIndex, float multiplier) = 0;
    // Whether the governor may choose an entry.
    virtual void EnableState(int stateIndex) = 0;
    virtual void DisableState(int stateIndex) = 0;
    virtual void ResetTimeInState() = 0;

    // ---- Governor ------------------------------------------------------------------------------------
    // 1 while the governor runs.
    virtual uint8_t IsGovernorOn() = 0;
    virtual void StartGovernor() = 0;
    virtual void StopGovernor() = 0;
    // Stops the governor and holds every core at one VID/FID until EndManualState or StartGovernor.
    virtual void SetManualState(int vid, int fid) = 0;
    // The end of the log-on: stops the governor and ends the manual state for good. Afterwards
    // StartGovernor and SetManualState change nothing; SetTableStates still writes the table's states.
    virtual void EndSession() = 0;
    virtual bool SessionEnded() = 0;
    virtual void EndManualState() = 0;
    // The index of the table entry each core runs, by the FID byte it last reported (one per core).
    virtual std::vector<int> RunningStateIndices() = 0;
    // Ends the manual state, leaving the governor as it is, and sets each core to the FID/VID that the
    // table holds for the entry given for it (an index outside the table leaves that core as it is). Each
    // write is read back from the core and tried again up to kCoreWriteTries times; a core that still does
    // not ask for its pair is reported (WM_COREOFFTABLE, CoresOffTable, the debug log). True when every
    // core given an entry asks for its pair.
    virtual bool SetTableStates(const std::vector<int>& stateIndexPerCore) = 0;
    // The cores that do not run what the engine last tried to write to them, in core order; empty when
    // every core runs what it was given.
    virtual std::vector<CoreOffTable> CoresOffTable() const = 0;

    // ---- Temperatures --------------------------------------------------------------------------------
    virtual TemperatureSettings Temperatures() const = 0;
    // The Tj max the temperatures are read against: the custom one when it is on, else the model's.
    virtual int TjMax() const = 0;
    virtual void SetStressTempLimit(int celsius) = 0;
    virtual void SetStopAtTempLimit(bool stop) = 0;
    virtual void SetCustomTjMaxOn(bool on) = 0;
    virtual void SetCustomTjMax(int celsius) = 0;
};

#endif
