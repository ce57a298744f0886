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
#include <deque>
#include <vector>

#include "engine/cpu/AcpiPss.h"
#include "engine/cpu/CoreLoad.h"
#include "engine/cpu/CpuDetection.h"
#include "engine/core/CpuManagementSettings.h"
#include "engine/cpu/CpuModelTable.h"
#include "engine/cpu/Governor.h"
#include "engine/cpu/PStateTable.h"

// Sent by the power-source thread to the registered window: wParam 0, lParam 1 on AC power, otherwise the
// raw ACLineStatus (0, or 255 when Windows cannot tell).
constexpr UINT WM_POWERSOURCECHANGED = WM_USER + 0x88;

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

class CCpuEngine {
public:
    CCpuEngine();
    ~CCpuEngine();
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
    float VidToVolts(int vid) const;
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
    void SetStateVid(int vidTableIndex, int stateIndex, int selector);
    void SetStateMultiplier(int stateIndex, float multiplier);
    void EnableState(int stateIndex);
    void DisableState(int stateIndex);
    void ResetTimeInState();
    PStateRecord* FindStateByMultiplier(float multiplier, int superLfm);
    PStateRecord* FindStateByFid(int fid, int* index);
    PStateRecord* FindNearestEnabledState(uint32_t targetKhz, int* index);

    void EngageIda();
    void DisengageIda();

    // ---- Sampling --------------------------------------------------------------------------------------
    void SampleCoreLoad(unsigned core);
    float GetCoreLoad(unsigned core);
    void ResetLoadHistory();

    // ---- Governor --------------------------------------------------------------------------------------
    void UpdateDynamicSpeed(unsigned core);
    int ChooseThrottleLevel(unsigned core, float load);
    void ApplyFidVidRequest(const CoreChangeRequest& request);

    // ---- Settings --------------------------------------------------------------------------------------
    void ApplySettings(const CpuManagementSettings& settings);
    void SetManualState(int vid, int fid);
    void StartGovernor();
    void StopGovernor();
    void EndManualState();
    // The index of the table entry each core runs, by the FID byte it last reported (one per core).
    std::vector<int> RunningStateIndices();
    // Ends the manual state, leaving the governor as it is, and sets each core to the FID/VID that the
    // table holds for the entry given for it (an index outside the table leaves that core as it is).
    void SetTableStates(const std::vector<int>& stateIndexPerCore);
    void EnableThrottling();
    void DisableThrottling();
    uint8_t IsGovernorOn();
    // Writes the debug log into an open file (switched to binary, so the "\r\n" ends stay as written),
    // then closes it. Returns 1.
    int WriteDebugLog(FILE* file);

    // ---- Members ---------------------------------------------------------------------------------------
    const CpuModelEntry* m_pModelEntry;
    int m_cpuType;
    unsigned m_cpuSignature;
    uint8_t m_isMobile;
    HMODULE m_hNtdll;
    NtQuerySystemInformationFn m_pfnNtQuerySystemInformation;
    unsigned m_coreCount;
    float m_coreCountF;
    uint8_t m_perCoreControl;
    int m_stressTempLimit;
    uint8_t m_stopAtTempLimit;
    uint8_t m_governorOn;
    uint8_t m_manualMode;
    uint8_t m_transitionsOn;
    uint8_t m_throttlingOn;
    uint8_t m_stateEnabled[kStateEnabledSlots];
    uint8_t m_throttleLevelEnabled[kThrottleLevels];
    uint8_t m_idaFlag;
    int m_manualFid;
    int m_manualVid;
    unsigned m_lowestStateKhz;
    unsigned m_maxFrequencyKhz;
    unsigned m_busClockKhz;
    unsigned m_halfBusClockKhz;
    unsigned m_coreFrequencyKhz[kMaxCores];
    float m_coreDutyPercent[kMaxCores];
    int m_coreThrottleLevel[kMaxCores];
    int m_coreRequestedLevel[kMaxCores];
    float m_throttleLoadScale;
    int m_coreMinFid[kMaxCores];
    int m_coreFid[kMaxCores];
    int m_coreStateIndex[kMaxCores];
    int m_coreMaxFid[kMaxCores];
    int m_coreMinVid[kMaxCores];
    int m_coreVid[kMaxCores];
    int m_coreSetVid[kMaxCores];
    int m_coreSetFid[kMaxCores];
    float m_coreVoltage[kMaxCores];
    float m_coreMultiplier[kMaxCores];
    int m_coreMaxVid[kMaxCores];
    uint8_t m_fractionalRatios;
    uint8_t m_superLfm;
    uint8_t m_customTjMaxOn;
    int m_customTjMax;
    int m_coreTemperature[kMaxCores];
    // Load bookkeeping (under m_readingsLock): the per-tick and the three-tick snapshots, the sample count.
    LoadSnapshot m_tickSnapshot[kMaxCores];
    LoadSnapshot m_windowSnapshot[kMaxCores];
    uint64_t m_sampleCount[kMaxCores];
    float m_coreSampleLoad[kMaxCores];
    float m_coreWindowLoad[kMaxCores];
    AcpiPssTable* m_pAcpi;
    std::vector<PStateRecord*> m_pStates;
    std::vector<PStateRecord*> m_defaultPStates;
    CRITICAL_SECTION m_coreLock[kMaxCores];
    CRITICAL_SECTION m_lock;
    int m_samplePeriodMs;
    int m_increaseTimeMs;
    int m_decreaseTimeMs;
    int m_increaseThreshold;
    int m_decreaseThreshold;
    uint8_t m_scaleBySpeed;
    int m_upDownPolicy;
    int64_t m_coreLastChange[kMaxCores];
    HANDLE m_hPowerTimer;
    HANDLE m_hPowerStop;
    HANDLE m_hCoreTimer[kMaxCores];
    HANDLE m_hCoreStop[kMaxCores];
    CRITICAL_SECTION m_readingsLock;
    std::vector<ProcessorTimes> m_processorTimes;   // at least 32 records, one per processor
    HANDLE m_hPowerThread;
    HANDLE m_hCoreThread[kMaxCores];
    int64_t m_countsPerSecond;
    int64_t m_ticksPerMs;
    int64_t m_coreNow[kMaxCores];
    CRITICAL_SECTION m_queueLock[kMaxCores];
    std::deque<CoreChangeRequest*> m_requestQueue[kMaxCores];
    std::vector<VidChoice*> m_vidTable;
    std::vector<VidChoice*> m_unlockedVidTable;
    std::vector<FidChoice*> m_fidTable;
    std::atomic<int> m_onBattery;
    std::atomic<HWND> m_hNotifyWnd;

    // Start-up's wait between tries of the ACPI read (5 s on a real machine; tests shorten it).
    DWORD m_acpiRetryDelayMs;
    // Current FID byte and VID as read on core 0 at start-up; every core's readings start from them.
    int m_startFid;
    int m_startVid;

private:
    static DWORD WINAPI PowerSourceThread(LPVOID param);
    static DWORD WINAPI CoreWorkerThread(LPVOID param);

    void LockAll();
    void UnlockAll();
    void ReadAcpiTable();
    void StartPowerSourceThread();
    void StartCoreWorker(unsigned core);
    void WorkerTick(unsigned core);
    void ReadCoreRegisters(unsigned core);
    void CountTimeInState(unsigned core);
    void DrainRequests(unsigned core);
    void ManualStep(unsigned core);
    void DynamicStep(unsigned core);
    void SetCoreState(unsigned core, int stateIndex, int fid, int vid);
    void PowerSourceTick();
    void SetIdaDisengaged(bool disengaged);
    void FreeTables();
};

#endif
