#include "engine/config/PowerSchemeGuard.h"

#include <objbase.h>
#include <powrprof.h>

#include <atomic>
#include <cstring>

#include "engine/config/ConfigStore.h"
#include "engine/config/Registry.h"
#include "platform/sync/ScopedLock.h"
#include "platform/wait/BoundedCall.h"

namespace {

constexpr DWORD kPinnedPercent = 100;
// A subgroup has a handful of settings; the walk stops here whatever the enumeration says.
constexpr ULONG kMaxSettingsWalked = 1024;
constexpr LONGLONG kFirstTickDue = -100000;  // 10 ms, relative, in 100 ns units
constexpr LONG kTickPeriodMs = 3000;

struct SavedSetting {
    const wchar_t* name;
    const GUID* setting;
    bool ac;
};

// The order of the saved values, and the order in which RestoreOriginals writes them back.
constexpr SavedSetting kSavedSettings[] = {
    {kMaxStateAcValue, &GUID_PROCESSOR_THROTTLE_MAXIMUM, true},
    {kMaxStateDcValue, &GUID_PROCESSOR_THROTTLE_MAXIMUM, false},
    {kMinStateAcValue, &GUID_PROCESSOR_THROTTLE_MINIMUM, true},
    {kMinStateDcValue, &GUID_PROCESSOR_THROTTLE_MINIMUM, false},
};

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

struct CPowerSchemeGuard::Core {
    Core(const std::wstring& keyPath, int isVistaOrLater)
        : keyPath(keyPath), substitutionsPath(keyPath + L"\\" + kSubstitutionsKeyName), isVistaOrLater(isVistaOrLater)
    {
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        if (isVistaOrLater != 0 && Machine().BindPowerScheme(&functions)) {
            // Bound only when every function is there: a missing export must never be called.
            bound = functions.PowerGetActiveScheme != nullptr && functions.PowerEnumerate != nullptr &&
                    functions.PowerReadACValue != nullptr && functions.PowerReadDCValue != nullptr &&
                    functions.PowerWriteACValueIndex != nullptr && functions.PowerWriteDCValueIndex != nullptr &&
                    functions.PowerSetActiveScheme != nullptr;
        }
        timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
        stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        powerLock = CreateMutexW(nullptr, FALSE, nullptr);
    }

    ~Core()
    {
        for (HANDLE h : {timer, stopEvent, powerLock})
            if (h != nullptr)
                CloseHandle(h);
    }

    // The power lock, waited for at most waitMs: a power call of another thread may hang, and whoever may
    // not hang with it (the end of the log-on, the guard's own thread) gives up instead.
    bool LockPower(DWORD waitMs)
    {
        const DWORD result = WaitForSingleObject(powerLock, waitMs);
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    void UnlockPower() { ReleaseMutex(powerLock); }

    bool CanEnforce() const { return isVistaOrLater != 0 && bound; }

    // The guard thread's ticks handled so far, whatever each did.
    std::atomic<unsigned long> ticks{0};

    int SaveOriginal(const GUID& scheme, const wchar_t* name, DWORD value)
    {
        wchar_t text[40];
        if (StringFromGUID2(scheme, text, 40) == 0)
            return 0;
        if (!registry.SetKey(substitutionsPath + L"\\" + text, 1))
            return 0;
        return registry.WriteInt(name, static_cast<int32_t>(value));
    }

    // Saves and pins one value; true when it was saved (and 100 written).
    bool Pin(const GUID& scheme, const SavedSetting& s)
    {
        DWORD value = 0;
        DWORD size = sizeof value;
        ULONG type = 0;
        const auto read = s.ac ? functions.PowerReadACValue : functions.PowerReadDCValue;
        if (read(nullptr, &scheme, &GUID_PROCESSOR_SETTINGS_SUBGROUP, s.setting, &type,
                 reinterpret_cast<UCHAR*>(&value), &size) != ERROR_SUCCESS ||
            size != sizeof value)
            return false;  // a value that cannot be read is left alone
        if (value == kPinnedPercent)
            return false;  // the original saved earlier stays
        // A value whose old value cannot be saved is never changed: the guard never pins what it could not
        // restore.
        if (!SaveOriginal(scheme, s.name, value))
            return false;
        const auto write = s.ac ? functions.PowerWriteACValueIndex : functions.PowerWriteDCValueIndex;
        write(nullptr, &scheme, &GUID_PROCESSOR_SETTINGS_SUBGROUP, s.setting, kPinnedPercent);
        return true;
    }

    // With the power lock: nothing after the end of the log-on, and a pin that the end came upon goes back
    // at once.
    int Enforce(DWORD lockWaitMs)
    {
        if (!CanEnforce() || ended.load() || !LockPower(lockWaitMs))
            return 0;
        int changed = 0;
        if (!ended.load()) {
            changed = PinLocked();
            if (ended.load())
                RestoreLocked();
        }
        UnlockPower();
        return changed;
    }

    // False when another thread's power call did not end within waitMs.
    bool RestoreWithin(DWORD waitMs)
    {
        // Without the functions nothing can be written back, so the saved values stay for a run that can.
        if (!CanEnforce())
            return true;
        if (!LockPower(waitMs))
            return false;
        RestoreLocked();
        UnlockPower();
        return true;
    }

    int PinLocked()
    {
        GUID* active = nullptr;
        if (functions.PowerGetActiveScheme(nullptr, &active) != ERROR_SUCCESS || active == nullptr)
            return 0;
        const GUID scheme = *active;
        LocalFree(active);

        int changed = 0;
        for (ULONG index = 0; index < kMaxSettingsWalked; ++index) {
            GUID setting{};
            DWORD size = sizeof setting;
            if (functions.PowerEnumerate(nullptr, &scheme, &GUID_PROCESSOR_SETTINGS_SUBGROUP, ACCESS_INDIVIDUAL_SETTING,
                                         index, reinterpret_cast<UCHAR*>(&setting), &size) != ERROR_SUCCESS)
                break;
            if (size != sizeof setting)
                continue;
            for (const SavedSetting& s : kSavedSettings) {
                if (SameGuid(setting, *s.setting) && Pin(scheme, s))
                    changed = 1;
            }
        }
        if (changed)
            functions.PowerSetActiveScheme(nullptr, &scheme);
        return changed;
    }

    void RestoreLocked()
    {
        HKEY substitutions = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, substitutionsPath.c_str(), 0, KEY_ALL_ACCESS, &substitutions) ==
            ERROR_SUCCESS) {
            wchar_t name[256];
            for (DWORD index = 0;; ++index) {
                DWORD length = 256;
                if (RegEnumKeyExW(substitutions, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                    ERROR_SUCCESS)
                    break;
                GUID scheme{};
                const bool isGuid = IIDFromString(name, &scheme) == S_OK;
                if (!registry.SetKey(substitutionsPath + L"\\" + name, 0))
                    continue;
                for (const SavedSetting& s : kSavedSettings) {
                    uint8_t bytes[4] = {};
                    DWORD size = 0;
                    if (!registry.ReadBinary(s.name, bytes, sizeof bytes, &size) || size != sizeof bytes)
                        continue;
                    const DWORD value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
                                        (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
                    // A name that is no scheme or a value that is no percentage cannot be put back; it is
                    // dropped like a value whose write-back failed.
                    if (isGuid && value <= kPinnedPercent) {
                        const auto write = s.ac ? functions.PowerWriteACValueIndex : functions.PowerWriteDCValueIndex;
                        write(nullptr, &scheme, &GUID_PROCESSOR_SETTINGS_SUBGROUP, s.setting, value);
                    }
                    registry.DeleteValue(s.name);
                }
            }
            RegCloseKey(substitutions);
        }
        GUID* active = nullptr;
        if (functions.PowerGetActiveScheme(nullptr, &active) == ERROR_SUCCESS && active != nullptr) {
            functions.PowerSetActiveScheme(nullptr, active);
            LocalFree(active);
        }
    }

    const std::wstring keyPath;
    const std::wstring substitutionsPath;
    const int isVistaOrLater;
    CRegistry registry;  // the guard's own helper, used only under the power lock
    PowerSchemeFunctions functions{};
    bool bound = false;
    HANDLE timer = nullptr;
    HANDLE stopEvent = nullptr;
    // A mutex, so that a wait for it can be bounded; held across the power calls and the saved values'
    // registry writes.
    HANDLE powerLock = nullptr;
    // Set by End under the guard's state lock, never cleared.
    std::atomic<bool> ended{false};
};

CPowerSchemeGuard::CPowerSchemeGuard(const CConfigStore& store, int isVistaOrLater)
    : CPowerSchemeGuard(store.GetKeyPath(), isVistaOrLater)
{
}

CPowerSchemeGuard::CPowerSchemeGuard(const std::wstring& keyPath, int isVistaOrLater)
    : m_core(std::make_shared<Core>(keyPath, isVistaOrLater))
{
    InitializeCriticalSection(&m_stateLock);
}

CPowerSchemeGuard::~CPowerSchemeGuard()
{
    // This also restores values saved by an earlier run that crashed while its guard was on.
    StopWithin(kStopWaitMs);
    // A thread that still has not ended keeps the shared state alive until it does; only the handle goes
    // (with m_thread).
    m_thread.Reset();
    DeleteCriticalSection(&m_stateLock);
}

bool CPowerSchemeGuard::CanEnforce() const { return m_core->CanEnforce(); }

const std::wstring& CPowerSchemeGuard::SubstitutionsPath() const { return m_core->substitutionsPath; }

int CPowerSchemeGuard::Enforce()
{
    if (!m_core->CanEnforce() || m_core->ended.load())
        return 0;
    // The pin waits for the power lock (another thread's power call may hang) and makes power calls itself:
    // on a thread of its own, so that the caller, often the window's thread, waits for it only within the
    // bound. What is sent to that thread meanwhile (the end of the log-on among them) is handled once the
    // caller's step is done, as it was when the pin ran on it.
    const std::shared_ptr<Core> core = m_core;
    const auto changed = std::make_shared<std::atomic<int>>(0);
    CBoundedCall pin([core, changed] { changed->store(core->Enforce(INFINITE)); });
    return pin.WaitWithin(kStopWaitMs, CBoundedCall::SentMessages::Held) ? changed->load() : kEnforceGaveUp;
}

void CPowerSchemeGuard::RestoreOriginals() { m_core->RestoreWithin(INFINITE); }

void CPowerSchemeGuard::End()
{
    ScopedLock hold(m_stateLock);
    m_core->ended.store(true);
}

int CPowerSchemeGuard::SaveOriginalValue(const GUID& scheme, const wchar_t* name, DWORD value)
{
    if (!m_core->LockPower(INFINITE))
        return 0;
    const int saved = m_core->SaveOriginal(scheme, name, value);
    m_core->UnlockPower();
    return saved;
}

DWORD WINAPI CPowerSchemeGuard::ThreadProc(LPVOID param)
{
    std::shared_ptr<Core>* ref = static_cast<std::shared_ptr<Core>*>(param);
    {
        const std::shared_ptr<Core> core = *ref;
        delete ref;
        // The stop event comes first, so a stop wins over a tick that is due at the same time.
        const HANDLE handles[2] = {core->stopEvent, core->timer};
        for (;;) {
            const DWORD result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            if (result != WAIT_OBJECT_0 + 1)
                break;  // stopped, abandoned or failed
            // A pin of another thread under way (or hanging) makes this tick's needless: it never waits.
            core->Enforce(0);
            ++core->ticks;
        }
    }
    return 0;
}

unsigned long CPowerSchemeGuard::TicksHandled() const
{
    return m_core->ticks.load();
}

HANDLE CPowerSchemeGuard::CopyOfThread(DWORD* id) const
{
    ScopedLock hold(m_stateLock);
    HANDLE copy = nullptr;
    *id = m_threadId;
    if (m_thread.Valid() &&
        !DuplicateHandle(GetCurrentProcess(), m_thread.Get(), GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
        copy = nullptr;
    return copy;
}

bool CPowerSchemeGuard::ReapOldThread(DWORD waitMs)
{
    DWORD id = 0;
    const ScopedHandle thread(CopyOfThread(&id));
    if (!thread.Valid()) {
        ScopedLock hold(m_stateLock);
        return !m_thread.Valid();
    }
    if (WaitForSingleObject(thread.Get(), waitMs) != WAIT_OBJECT_0)
        return false;
    ScopedLock hold(m_stateLock);
    if (m_threadId == id) {
        m_thread.Reset();
        m_threadId = 0;
    }
    return true;
}

bool CPowerSchemeGuard::Start()
{
    if (m_core->ended.load())
        return false;
    if (m_running.load())
        Stop();
    // Never a second thread: one left by a Stop that timed out must have ended first.
    if (!ReapOldThread(kStopWaitMs))
        return false;
    Core& core = *m_core;
    // Under the state lock, as End sets the end: a thread made here is one the end's stop finds.
    ScopedLock hold(m_stateLock);
    if (core.ended.load() || m_thread.Valid())
        return false;
    ResetEvent(core.stopEvent);
    CancelWaitableTimer(core.timer);
    LARGE_INTEGER due;
    due.QuadPart = kFirstTickDue;
    SetWaitableTimer(core.timer, &due, kTickPeriodMs, nullptr, nullptr, FALSE);
    auto* ref = new std::shared_ptr<Core>(m_core);
    DWORD id = 0;
    m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, ref, 0, &id));
    if (!m_thread.Valid()) {
        delete ref;
        CancelWaitableTimer(core.timer);
        return false;
    }
    m_threadId = id;
    m_running.store(true);
    return true;
}

void CPowerSchemeGuard::Stop() { StopWithin(kStopWaitMs); }

bool CPowerSchemeGuard::StopWithin(DWORD waitMs)
{
    // As Enforce: what is sent to the caller meanwhile is handled once its step is done.
    const std::unique_ptr<CBoundedCall> stop = BeginStop();
    const bool done = stop->WaitWithin(waitMs, CBoundedCall::SentMessages::Held);
    // A thread that has ended is forgotten; one that still runs keeps its handle, so that no second thread
    // starts before it has ended (Start resets the stop event for the next one).
    ReapOldThread(0);
    return done;
}

std::unique_ptr<CBoundedCall> CPowerSchemeGuard::BeginStop()
{
    Core& core = *m_core;
    {
        ScopedLock hold(m_stateLock);
        if (m_running.load()) {
            SetEvent(core.stopEvent);
            m_running.store(false);
        }
    }
    CancelWaitableTimer(core.timer);
    // Also a thread left by an earlier stop that gave up. The wait for its end and the write-back run on a
    // thread of their own, since either may hang in a power call. The saved values go back once the guard's
    // thread has ended (no tick of it pins after them), and always, whether or not a thread ran: a pin may
    // have been made without one (the run's worker pins before it starts the thread).
    DWORD id = 0;
    const HANDLE thread = CopyOfThread(&id);
    const std::shared_ptr<Core> shared = m_core;
    return std::unique_ptr<CBoundedCall>(new CBoundedCall([shared, thread] {
        if (thread != nullptr) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        shared->RestoreWithin(INFINITE);
    }));
}
