// The one CPU control engine of the process: processor identity and limits, the ACPI states, the P-state
// table, per-core readings and settings, one power-source thread and one worker per core, and their locks.
//
// Lock order (take in this order, release in reverse; never take an earlier lock while holding a later):
//   m_lock  ->  m_coreLock[0], m_coreLock[1], ... (ascending)  ->  m_readingsLock
// m_queueLock[c] is a leaf: nothing else is taken while it is held except m_readingsLock.
// Setters, the debug log and the IDA switches take m_lock and every core lock. A worker takes its own core
// lock (never m_lock, never another core's lock), m_readingsLock and its own queue lock. No thread sends a
// window message while it holds any of them.
#ifndef TARNWICK_ENGINE_CORE_CPUENGINE_H
#define TARNWICK_ENGINE_CORE_CPUENGINE_H

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <deque>
#include <vector>

#include "engine/cpu/AcpiPss.h"
#include "engine/cpu/CoreLoad.h"
#include "engine/cpu/CpuDetection.h"
#include "engine/core/CpuManagementSettings.h"
#include "engine/core/ICpuEngine.h"
#include "engine/cpu/CpuModelTable.h"
#include "engine/cpu/Governor.h"
#include "engine/cpu/PStateTable.h"

class CCpuEngine;

// CPUID with a leaf and sub-leaf 0, through the machine's seam.
void QueryCpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx);

using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG infoClass, void* buffer, ULONG length, ULONG* returned);

struct CoreThreadArgs {
    int core;
    CCpuEngine* engine;
};

// A change a core's worker carries out on its own core at its next tick.
struct CoreChangeRequest {
    int type;   // kRequestSetVid, kRequestSetFid or kRequestSetFidVid
    int vid;
    int fid;
    int core;
};

constexpr int kRequestSetVid = 0x1000;
constexpr int kRequestSetFid = 0x1001;
constexpr int kRequestSetFidVid = 0x1002;

// The governor's write due at a core's next step, beside an entry's index: none, or the entry of the ratio
// the core runs.
constexpr int kNoWriteDue = -2;
constexpr int kWriteStateOfRatio = -1;

// What the windows use is declared, and described, in ICpuEngine.
class CCpuEngine : public ICpuEngine {
public:
    CCpuEngine();
    ~CCpuEngine() override;
    CCpuEngine(const CCpuEngine&) = delete;
    CCpuEngine& operator=(const CCpuEngine&) = delete;

    // Identifies the processor, reads the ACPI states, builds the table and starts the threads. Does not
    // return when the process must end.
    void Initialize();

    // ---- Detection -------------------------------------------------------------------------------------
    // Fills the identity fields and returns the matched model row; ends the process on a refused processor.
    const CpuModelEntry* DetectCpu();
    // The same checks and fields, with the verdict returned instead of acted on.
    CpuVerdict IdentifyCpu();

    // ---- Codes -----------------------------------------------------------------------------------------
    float VidToVolts(int vid) const override;
    VidScale Scale() const;
    int NearestFidForFrequency(int lowestFid, int highestFid, int64_t targetKhz) const;

    // ---- ACPI states (first record only) ---------------------------------------------------------------
    int FindMinAcpiVid();
    int FindMaxAcpiVid();
    int IsAcpiState(int fid, int superLfm);
    const ProcessorPssInfo* FirstAcpiRecord() const;

    // ---- P-state table ---------------------------------------------------------------------------------
    // Reads the limits on core 0 and the highest ratio on every core, sets the ratio flags and normalises
    // the ACPI states (start-up step; the thread is pinned to core 0 while it runs).
    void ReadLimits();
    void BuildVidTables();
    // False when the table would be empty (highest ratio below the lowest); nothing is built then.
    bool BuildPStateTable();
    int ChooseVidForMultiplier(int fid);
    void SetStateVid(int vidTableIndex, int stateIndex, int selector) override;
    void SetStateMultiplier(int stateIndex, float multiplier) override;
    void EnableState(int stateIndex) override;
    void DisableState(int stateIndex) override;
    void ResetTimeInState() override;
    PStateRecord* FindStateByMultiplier(float multiplier, int superLfm);
    PStateRecord* FindStateByFid(int fid, int* index);
    PStateRecord* FindNearestEnabledState(uint32_t targetKhz, int* index);

    void EngageIda();
    void DisengageIda();

    // ---- Sampling --------------------------------------------------------------------------------------
    void SampleCoreLoad(unsigned core);
    float GetCoreLoad(unsigned core) override;
    void ResetLoadHistory() override;

    // ---- Governor --------------------------------------------------------------------------------------
    void UpdateDynamicSpeed(unsigned core);
    int ChooseThrottleLevel(unsigned core, float load);
    void ApplyFidVidRequest(const CoreChangeRequest& request);

    // ---- Settings --------------------------------------------------------------------------------------
    void ApplySettings(const CpuManagementSettings& settings);
    // A copy of the governor's tunables in force, taken under m_lock.
    GovernorTunables Tunables() const;
    void SetManualState(int vid, int fid) override;
    void EndSession() override;
    bool SessionEnded() override;
    void StartGovernor() override;
    void StopGovernor() override;
    void EndManualState() override;
    std::vector<int> RunningStateIndices() override;
    bool SetTableStates(const std::vector<int>& stateIndexPerCore) override;
    std::vector<CoreOffTable> CoresOffTable() const override;
    void EnableThrottling();
    void DisableThrottling();
    uint8_t IsGovernorOn() override;
    // Writes the debug log into an open file (switched to binary, so the "\r\n" ends stay as written),
    // then closes it. Returns 1 when all of it was written, 0 when a write, the flush or the close failed
    // or there was no file.
    int WriteDebugLog(FILE* file);
    // As WriteDebugLog writes it.
    std::string DebugLogText() override;

    // ---- Accessors -------------------------------------------------------------------------------------
    // Each copies under the lock that guards what it returns (start-up values need none once Initialize has
    // returned). The windows reach those ICpuEngine declares; the engine's collaborators in engine/ all.
    CoreSnapshot Readings(unsigned core) const override;
    // The fewest worker ticks any core has counted, under m_readingsLock.
    uint64_t FewestCoreTicks() const;
    // The worker ticks each core has counted, in core order, under m_readingsLock.
    std::vector<uint64_t> CoreTicks() const;
    // True when every core reports the state asked for (with IDA the highest ratio reads back accelerated).
    bool AllCoresRun(int fid, int vid) const;

    // Identity and start-up limits.
    unsigned CpuSignature() const { return m_cpuSignature; }
    int CpuType() const { return m_cpuType; }
    bool IsMobile() const { return m_isMobile != 0; }
    bool PerCoreControl() const { return m_perCoreControl != 0; }
    bool IdaPresent() const { return m_idaFlag != 0; }
    bool SuperLfm() const { return m_superLfm != 0; }
    bool FractionalRatios() const { return m_fractionalRatios != 0; }
    unsigned BusClockKhz() const { return m_busClockKhz; }
    unsigned HalfBusClockKhz() const { return m_halfBusClockKhz; }
    unsigned LowestStateKhz() const { return m_lowestStateKhz; }
    float ThrottleLoadScale() const { return m_throttleLoadScale; }
    unsigned CoreCount() const override { return m_coreCount; }
    unsigned MaxFrequencyKhz() const override { return m_maxFrequencyKhz; }
    int CoreMinFid(unsigned core) const { return core < kMaxCores ? m_coreMinFid[core] : 0; }
    int CoreMinVid(unsigned core) const override { return core < kMaxCores ? m_coreMinVid[core] : 0; }
    int CoreMaxVid(unsigned core) const override { return core < kMaxCores ? m_coreMaxVid[core] : 0; }
    int CoreMaxFid(unsigned core) const override { return core < kMaxCores ? m_coreMaxFid[core] : 0; }
    const CpuModelEntry* ModelEntry() const { return m_pModelEntry; }
    const AcpiPssTable* AcpiTable() const override { return m_pAcpi; }
    // The same table for its owner, who frees it once the engine is gone (the engine never frees it).
    AcpiPssTable* AcpiTableToFree() const { return m_pAcpi; }
    const std::vector<VidChoice*>& VidTable() const override { return m_vidTable; }
    const std::vector<VidChoice*>& UnlockedVidTable() const override { return m_unlockedVidTable; }
    const std::vector<FidChoice*>& FidTable() const override { return m_fidTable; }

    size_t PStateCount() const override { return m_pStates.size(); }
    std::vector<PStateRecord> PStates() const override;
    PStateRecord PState(size_t index) const override;
    std::vector<PStateRecord> DefaultPStates() const override;

    TemperatureSettings Temperatures() const override;
    int TjMax() const override;
    void SetStressTempLimit(int celsius) override;
    void SetStopAtTempLimit(bool stop) override;
    void SetCustomTjMaxOn(bool on) override;
    void SetCustomTjMax(int celsius) override;
    bool ThrottlingOn() const;
    // The governor's switches, read under m_lock.
    bool ManualMode() const;
    bool TransitionsOn() const;
    // Whether the governor may choose the table entry (false outside the table).
    bool StateEnabled(size_t index) const;
    // The workers' sampling period in milliseconds, under m_lock.
    int SamplePeriodMs() const;
    bool OnBattery() const override { return m_onBattery.load() == 1; }
    void SetNotifyWindow(HWND window) override;
    HWND NotifyWindow() const { return m_hNotifyWnd.load(); }

    // Queues a change for a core's worker, which carries it out on its own core at its next tick (a core
    // outside the processor queues nothing).
    void QueueRequest(const CoreChangeRequest& request);
    // The changes still queued for a core.
    size_t QueuedRequests(unsigned core) const;

    // The engine's threads, which it owns: the power-source thread, then each core's worker (null until
    // started). For waiting on them and measuring their time.
    std::vector<HANDLE> Threads() const;

    // Start-up's wait between tries of the ACPI read (5 s on a real machine; tests shorten it).
    void SetAcpiRetryDelay(DWORD ms) { m_acpiRetryDelayMs = ms; }

    // Holds m_lock and every core lock, taken in the lock order, for the lifetime of a scope: what the
    // setters and the configuration's loader hold while they change the fields marked [all] below.
    class AllLocks {
    public:
        explicit AllLocks(CCpuEngine& engine);
        ~AllLocks();
        AllLocks(const AllLocks&) = delete;
        AllLocks& operator=(const AllLocks&) = delete;

    private:
        CCpuEngine& m_engine;
    };

    // Holds m_readingsLock for the lifetime of a scope: no worker samples or changes a reading meanwhile.
    class ReadingsLock {
    public:
        explicit ReadingsLock(const CCpuEngine& engine);
        ~ReadingsLock();
        ReadingsLock(const ReadingsLock&) = delete;
        ReadingsLock& operator=(const ReadingsLock&) = delete;

    private:
        const CCpuEngine& m_engine;
    };

private:
    // The configuration's loader and saver, which holds AllLocks while it changes the [all] fields.
    friend class CEngineConfigAdapter;

    // ---- Members ---------------------------------------------------------------------------------------
    // Beside each field, what guards it:
    //   [start-up]  written by Initialize (and detection) before any engine thread runs; read-only afterwards
    //   [all]       written under AllLocks; read under m_lock, or under the reading worker's own core lock
    //   [readings]  m_readingsLock
    //   [queue]     the core's m_queueLock
    //   atomics need no lock.
    const CpuModelEntry* m_pModelEntry = nullptr;                       // [start-up]
    int m_cpuType = 0;                                                  // [start-up]
    unsigned m_cpuSignature = 0;                                        // [start-up]
    uint8_t m_isMobile = 0;                                             // [start-up]
    unsigned m_coreCount = 0;                                           // [start-up]
    float m_coreCountF = 0.0f;                                          // [start-up]
    uint8_t m_perCoreControl = 0;                                       // [start-up]
    int m_stressTempLimit = 0;                                          // [all]
    uint8_t m_stopAtTempLimit = 0;                                      // [all]
    uint8_t m_governorOn = 0;                                           // [all]
    uint8_t m_manualMode = 0;                                           // [all]
    std::atomic<uint8_t> m_sessionEnded{0};  // set by EndSession before it takes the locks, never cleared
    uint8_t m_transitionsOn = 1;                                        // [all]
    uint8_t m_throttlingOn = 0;                                         // [all]
    uint8_t m_stateEnabled[kStateEnabledSlots];                         // [all], all 1 at first
    uint8_t m_idaFlag = 0;                                              // [start-up]
    unsigned m_lowestStateKhz = 0;                                      // [start-up]
    unsigned m_maxFrequencyKhz = 0;                                     // [start-up]
    unsigned m_busClockKhz = 0;                                         // [start-up]
    unsigned m_halfBusClockKhz = 0;                                     // [start-up]
    unsigned m_coreFrequencyKhz[kMaxCores] = {};                        // [readings]
    float m_coreDutyPercent[kMaxCores];                                 // [readings], all 100 at first
    int m_coreThrottleLevel[kMaxCores];                                 // [readings], all off at first
    int m_coreRequestedLevel[kMaxCores] = {};                           // [readings]
    float m_throttleLoadScale = 0.0f;                                   // [start-up]
    int m_coreMinFid[kMaxCores] = {};                                   // [start-up]
    int m_coreFid[kMaxCores] = {};                                      // [readings]
    int m_coreStateIndex[kMaxCores] = {};                               // [readings]
    int m_coreMaxFid[kMaxCores] = {};                                   // [start-up]
    int m_coreMinVid[kMaxCores] = {};                                   // [start-up]
    int m_coreVid[kMaxCores] = {};                                      // [readings]
    int m_coreSetVid[kMaxCores];                                        // [readings], all -1 at first
    int m_coreSetFid[kMaxCores];                                        // [readings], all -1 at first
    float m_coreVoltage[kMaxCores] = {};                                // [readings]
    int m_coreMaxVid[kMaxCores] = {};                                   // [start-up]
    uint8_t m_fractionalRatios = 0;                                     // [start-up]
    uint8_t m_superLfm = 0;                                             // [start-up]
    // [all]; the workers read both afresh every tick without a lock, so a change takes effect at the next.
    uint8_t m_customTjMaxOn = 0;
    int m_customTjMax = kDefaultTjMax;
    int m_coreTemperature[kMaxCores] = {};  // [readings]
    // Load bookkeeping [readings]: the per-tick and the three-tick snapshots, the sample count.
    LoadSnapshot m_tickSnapshot[kMaxCores];
    uint64_t m_sampleCount[kMaxCores] = {};
    float m_coreSampleLoad[kMaxCores] = {};
    AcpiPssTable* m_pAcpi = nullptr;  // [start-up]
    // The tables are built at start-up and never resized; the records' fields are [all] (their time in
    // state is atomic).
    std::vector<PStateRecord*> m_pStates;
    std::vector<PStateRecord*> m_defaultPStates;
    mutable CRITICAL_SECTION m_lock;
    int m_samplePeriodMs = 0;                       // [all]; the workers' timers keep the period of start-up
    GovernorTunables m_tunables;                    // [all]; read through Tunables() outside the workers
    int64_t m_coreLastChange[kMaxCores] = {};       // [readings]
    // [all], or the core's own worker under its core lock: a write the governing worker of the core makes
    // at its next step even when it keeps the ratio. kWriteStateOfRatio when management starts (the entry
    // of the ratio the core runs); the entry meant while a write of the governor fails and after a checked
    // write of a restore or an edit failed; kNoWriteDue otherwise.
    int m_coreWriteDue[kMaxCores];
    CoreOffTable m_coreOffTable[kMaxCores] = {};    // [readings]: core -1 when the core runs what it was given
    mutable CRITICAL_SECTION m_readingsLock;
    HANDLE m_hPowerThread = nullptr;                // [start-up]
    HANDLE m_hCoreThread[kMaxCores] = {};           // [start-up]
    mutable CRITICAL_SECTION m_queueLock[kMaxCores];
    std::deque<CoreChangeRequest*> m_requestQueue[kMaxCores];  // [queue]
    std::vector<VidChoice*> m_vidTable;             // [start-up]
    std::vector<VidChoice*> m_unlockedVidTable;     // [start-up]
    std::vector<FidChoice*> m_fidTable;             // [start-up]
    std::atomic<int> m_onBattery{0};
    std::atomic<HWND> m_hNotifyWnd{nullptr};
    std::atomic<bool> m_offTableUntold{false};      // a telling no window has had yet (none was registered)
    DWORD m_acpiRetryDelayMs = 5000;                                    // [start-up]
    HMODULE m_hNtdll = nullptr;                                         // [start-up]
    NtQuerySystemInformationFn m_pfnNtQuerySystemInformation = nullptr;  // [start-up]
    uint8_t m_throttleLevelEnabled[kThrottleLevels];                    // [all], all 1 at first
    int m_manualFid = 0;                                                // [all]
    int m_manualVid = 0;                                                // [all]
    float m_coreMultiplier[kMaxCores] = {};                             // [readings]
    LoadSnapshot m_windowSnapshot[kMaxCores];
    float m_coreWindowLoad[kMaxCores] = {};
    CRITICAL_SECTION m_coreLock[kMaxCores];
    HANDLE m_hPowerTimer = nullptr;                 // [start-up]
    HANDLE m_hPowerStop = nullptr;                  // [start-up]
    HANDLE m_hCoreTimer[kMaxCores] = {};            // [start-up]
    HANDLE m_hCoreStop[kMaxCores] = {};             // [start-up]
    // [readings]: at least 32 records, one per processor.
    std::vector<ProcessorTimes> m_processorTimes = std::vector<ProcessorTimes>(kMaxCores);
    int64_t m_countsPerSecond = 0;                  // [start-up]
    int64_t m_ticksPerMs = 0;                       // [start-up]
    int64_t m_coreNow[kMaxCores] = {};              // [readings]
    // Current FID byte and VID as read on core 0 at start-up; every core's readings start from them.
    int m_startFid = 0;  // [start-up]
    int m_startVid = 0;  // [start-up]

    static DWORD WINAPI PowerSourceThread(LPVOID param);
    static DWORD WINAPI CoreWorkerThread(LPVOID param);

    void ReadAcpiTable();
    void StartPowerSourceThread();
    void StartCoreWorker(unsigned core);
    void WorkerTick(unsigned core);
    void ReadCoreRegisters(unsigned core);
    void CountTimeInState(unsigned core);
    void DrainRequests(unsigned core);
    void ManualStep(unsigned core);
    // True when the step reported a core anew (its worker tells of the cores once the step is done).
    bool DynamicStep(unsigned core);
    // The governor's write of a core's state, tried up to kCoreWriteTries times: recorded as the core's only
    // when the driver wrote it, else reported (ReportCoreOffTable; *news set when that was news).
    bool SetCoreState(unsigned core, int stateIndex, int fid, int vid, bool* news);
    // A write whose caller holds every lock (a restore, an edit of the entry the core runs): sent, read back
    // from the core's IA32_PERF_CTL and sent again until the core asks for the pair, at most kCoreWriteTries
    // times; recorded only when it does, else reported and left to the governor's next step (the core's
    // m_coreWriteDue, or the governing core's in package control), *news set when the report was news. The
    // calling thread's affinity is kept.
    bool WriteCoreChecked(unsigned core, int stateIndex, int fid, int vid, bool* news);
    // The cores whose last write was of that FID byte, under m_readingsLock.
    std::vector<unsigned> CoresLastGiven(int fid) const;
    // Records a confirmed write of a core (its FID/VID, entry and time) and clears what was reported of it.
    void RecordCoreWrite(unsigned core, int stateIndex, int fid, int vid);
    // A core that does not run the FID/VID it was given: what it runs is read and kept (CoresOffTable, the
    // debug log) until a write of the core succeeds. True when that is news: the core was not reported, or
    // reported with another FID/VID.
    bool ReportCoreOffTable(unsigned core, int fid, int vid);
    // By a step, a restore or an edit that reported a core anew, once it has tried every core it writes, under
    // no engine lock (it prints): one WM_COREOFFTABLE to the notify window, or to the next one registered
    // when there is none. Only the writer that reported tells, so no telling falls in the middle of another
    // writer's cores.
    void TellOfCoresOffTable();
    // The edits' work under AllLocks, true when a core was reported anew; the callers tell of the cores
    // afterwards.
    bool SetStateVidLocked(int vidTableIndex, int stateIndex, int selector);
    bool SetStateMultiplierLocked(int stateIndex, float multiplier);
    // The WM_COREOFFTABLE not yet posted, to the window, when cores are still reported.
    void PostUntoldCoresOffTable(HWND window);
    void PowerSourceTick();
    void SetIdaDisengaged(bool disengaged);
    void FreeTables();
};

#endif
