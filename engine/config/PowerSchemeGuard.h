// Keeps Windows' own processor power management from pulling the processor down or capping it while the
// program governs the P-states: pins the minimum and maximum processor state of the active power scheme to
// 100 percent (AC and battery) and re-checks every 3 seconds. Every value it changes is saved first under
// the product key's "PowerPolicySubstitutions" sub-key and written back when the guard stops and when the
// program ends, also values left behind by a run that crashed. Before Windows Vista, or without the
// power-scheme functions, it touches nothing.
//
// Enforce and Stop make their power calls on threads of their own, waited for within a bound, so that no
// caller hangs with a power call; the pins and write-backs are serialised by the guard's power lock, the one
// lock held across a power call (a call that may hang), and the registry is written only through the
// guard's own helper. Start and Stop are called from one thread at a time, except
// that the end of the log-on may stop the guard while another thread is inside one of them: the thread's
// handle and the running flag are the state lock's, which is never held across a power call or a wait. There
// is never more than one guard thread.
#ifndef TARNWICK_ENGINE_CONFIG_POWERSCHEMEGUARD_H
#define TARNWICK_ENGINE_CONFIG_POWERSCHEMEGUARD_H

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/ScopedHandle.h"
#include "engine/machine/Machine.h"
#include "platform/wait/BoundedCall.h"

class CConfigStore;

// Saved-value names, in the order RestoreOriginals writes them back.
inline constexpr const wchar_t* kMaxStateAcValue = L"MaxProcessorPowerState_AC";
inline constexpr const wchar_t* kMaxStateDcValue = L"MaxProcessorPowerState_DC";
inline constexpr const wchar_t* kMinStateAcValue = L"MinProcessorPowerState_AC";
inline constexpr const wchar_t* kMinStateDcValue = L"MinProcessorPowerState_DC";
inline constexpr const wchar_t* kSubstitutionsKeyName = L"PowerPolicySubstitutions";

class CPowerSchemeGuard {
public:
    // Takes the key path from the store, binds the power-scheme functions on Windows Vista and later and
    // creates the timer, stop event and lock. No thread is started.
    CPowerSchemeGuard(const CConfigStore& store, int isVistaOrLater);
    CPowerSchemeGuard(const std::wstring& keyPath, int isVistaOrLater);
    ~CPowerSchemeGuard();
    CPowerSchemeGuard(const CPowerSchemeGuard&) = delete;
    CPowerSchemeGuard& operator=(const CPowerSchemeGuard&) = delete;

    // 1 when it changed a value in the active scheme, 0 when not. The pin runs on a thread of its own and is
    // waited for at most kStopWaitMs: kEnforceGaveUp when it has not ended by then (a power call hangs; it
    // goes on and ends by itself).
    // After End it pins nothing.
    int Enforce();
    static constexpr int kEnforceGaveUp = -1;
    // (Re)starts the guard thread; false when it could not (a previous thread has still not ended, or the
    // thread could not be created) or the log-on has ended.
    bool Start();
    // The end of the log-on: from now on Start and Enforce refuse, and a pin under way when it comes is
    // written back by its own thread once done. Waits for nothing (the state lock only).
    void End();
    // Stops the thread and writes the saved values back (StopWithin(kStopWaitMs)).
    void Stop();
    // Stops the thread, also one left by an earlier stop that gave up, and once it has ended writes the saved
    // values back, whether or not a thread ran. Both on a thread of its own, waited for at most waitMs: true
    // when they are done; false when a power call hangs, and then the values go back as soon as it returns.
    bool StopWithin(DWORD waitMs);
    // StopWithin without the wait: the call the caller waits on, while it does other work meanwhile.
    std::unique_ptr<CBoundedCall> BeginStop();
    // Writes every saved value back to its scheme, deletes it and re-activates the active scheme.
    void RestoreOriginals();
    // Saves a setting's value before the guard changes it; 1 when saved.
    int SaveOriginalValue(const GUID& scheme, const wchar_t* name, DWORD value);

    bool IsRunning() const { return m_running.load(); }
    // How many ticks the guard thread has handled since this object was made (a tick that cannot
    // enforce counts too).
    unsigned long TicksHandled() const;
    // Windows Vista or later with all seven power-scheme functions bound.
    bool CanEnforce() const;
    const std::wstring& SubstitutionsPath() const;

    // How long Stop waits for the thread to end.
    static constexpr DWORD kStopWaitMs = 4000;

    // The state the guard thread shares with the object; it outlives the object while a thread that did
    // not end in time still runs.
    struct Core;

private:
    static DWORD WINAPI ThreadProc(LPVOID param);
    // Waits at most waitMs for a thread left over from a Stop that timed out (or started meanwhile); once it
    // has ended, forgets it and true; false while it runs.
    bool ReapOldThread(DWORD waitMs);
    // A handle of the guard thread to wait on (null when there is none), and its id.
    HANDLE CopyOfThread(DWORD* id) const;

    std::shared_ptr<Core> m_core;
    // The state lock: guards m_thread and the changes of m_running; never held across a power call or a wait.
    mutable CRITICAL_SECTION m_stateLock;
    std::atomic<bool> m_running{false};
    ScopedHandle m_thread;
    DWORD m_threadId = 0;
};

#endif
