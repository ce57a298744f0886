// Keeps Windows' own processor power management from pulling the processor down or capping it while the
// program governs the P-states: pins the minimum and maximum processor state of the active power scheme to
// 100 percent (AC and battery) and re-checks every 3 seconds. Every value it changes is saved first under
// the product key's "PowerPolicySubstitutions" sub-key and written back when the guard stops and when the
// program ends, also values left behind by a run that crashed. Before Windows Vista, or without the
// power-scheme functions, it touches nothing.
//
// Every pin, start, stop and write-back is a request that the guard's one thread carries out in the order
// asked, between its ticks: the caller goes on at once, so no caller (the window's thread above all) ever
// waits for a power call, which may hang. A request made while a power call hangs waits in line behind it
// and is carried out once the call returns. The pins and write-backs are serialised by the guard's power
// lock, the one lock held across a power call, and the registry is written only through the guard's own
// helper. Requests come from one thread at a time, except that the end of the log-on may stop the guard
// while another thread asks for something: the requests' line and the running flag are under locks that are
// never held across a power call or a wait.
#ifndef TARNWICK_ENGINE_CONFIG_POWERSCHEMEGUARD_H
#define TARNWICK_ENGINE_CONFIG_POWERSCHEMEGUARD_H

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/ScopedHandle.h"
#include "engine/machine/Machine.h"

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

    // Asks for one pin of the active scheme (saved, then set to 100 where it is not). Nothing after End, or
    // without the power-scheme functions.
    void Enforce();
    // Asks for the guard's ticks to begin (a restart writes the saved values back first and pins again at the
    // first tick); false after End, or when the guard's thread could not be made.
    bool Start();
    // The end of the log-on: from now on Start and Enforce are refused, a pin or start asked before it and
    // not yet carried out is dropped, and a pin under way when it comes is written back by the guard's thread
    // once done. Waits for nothing.
    void End();
    // Asks for the ticks to end and for the saved values to go back, whether or not the guard ran: a pin
    // may have been made without its ticks.
    void Stop();
    // Stop, then waits at most waitMs for it (and everything asked before it) to be carried out: true when
    // done; false while a power call hangs, and then the values go back as soon as it returns.
    bool StopWithin(DWORD waitMs);
    // Stop without the wait: an event set once the stop's write-back is done, for a caller that does other
    // work meanwhile and waits for it within its own bound.
    ScopedHandle BeginStop();
    // Waits at most waitMs until every request asked so far has been carried out; true when they have.
    bool WaitForRequests(DWORD waitMs);
    // Writes every saved value back to its scheme, deletes it and re-activates the active scheme.
    void RestoreOriginals();
    // Saves a setting's value before the guard changes it; 1 when saved.
    int SaveOriginalValue(const GUID& scheme, const wchar_t* name, DWORD value);

    // Asked to run: Start was the last of Start and Stop.
    bool IsRunning() const { return m_running.load(); }
    // How many ticks the guard thread has handled since this object was made (a tick that cannot
    // enforce counts too).
    unsigned long TicksHandled() const;
    // Windows Vista or later with all seven power-scheme functions bound.
    bool CanEnforce() const;
    const std::wstring& SubstitutionsPath() const;

    // How long the destructor waits for the guard's last stop.
    static constexpr DWORD kStopWaitMs = 4000;

    // The state the guard thread shares with the object; it outlives the object while a request that did
    // not end in time still runs.
    struct Core;

private:
    static DWORD WINAPI ThreadProc(LPVOID param);
    // Hands a request to the guard's thread, made first when there is none; the event set once it is
    // carried out (null when none could be made: then it was carried out here). False when no thread
    // could be made.
    bool Ask(int kind, ScopedHandle* done);

    std::shared_ptr<Core> m_core;
    // The state lock: guards m_thread, the order in which requests are put in line, and End against Start's
    // check of it; never held across a power call or a wait.
    mutable CRITICAL_SECTION m_stateLock;
    std::atomic<bool> m_running{false};
    ScopedHandle m_thread;
};

#endif
