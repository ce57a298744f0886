#include "engine/config/PowerSchemeGuard.h"

#include <objbase.h>
#include <powrprof.h>

#include <atomic>
#include <cstring>
#include <deque>

#include "engine/config/ConfigStore.h"
#include "engine/config/Registry.h"
#include "platform/sync/ScopedLock.h"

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

// What a caller asks of the guard's thread.
enum RequestKind { kPinRequest, kStartRequest, kStopRequest, kMarkRequest, kQuitRequest };

struct Request {
    int kind;
    HANDLE done;  // set once carried out, when someone waits for it (owned by the request); else null
};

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
        asked = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        powerLock = CreateMutexW(nullptr, FALSE, nullptr);
        InitializeCriticalSection(&requestLock);
    }

    ~Core()
    {
        for (const Request& r : requests)
            if (r.done != nullptr)
                CloseHandle(r.done);
        DeleteCriticalSection(&requestLock);
        for (HANDLE h : {timer, asked, powerLock})
            if (h != nullptr)
                CloseHandle(h);
    }

    // Puts a request in line; with `done`, an event set once it is carried out (false when that could not
    // be made).
    bool Queue(int kind, HANDLE* done)
    {
        HANDLE event = nullptr;
        if (done != nullptr) {
            event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            if (event == nullptr ||
                !DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), done, SYNCHRONIZE, FALSE, 0)) {
                if (event != nullptr)
                    CloseHandle(event);
                return false;
            }
        }
        {
            ScopedLock hold(requestLock);
            requests.push_back(Request{kind, event});
        }
        SetEvent(asked);
        return true;
    }

    // Carries out every request in line, in order; false once one asked the thread to end.
    bool CarryOutRequests()
    {
        for (;;) {
            Request r{};
            {
                ScopedLock hold(requestLock);
                if (requests.empty())
                    return true;
                r = requests.front();
                requests.pop_front();
            }
            CarryOut(r.kind);
            if (r.done != nullptr) {
                SetEvent(r.done);
                CloseHandle(r.done);
            }
            if (r.kind == kQuitRequest)
                return false;
        }
    }

    void CarryOut(int kind)
    {
        switch (kind) {
        case kPinRequest:
            Enforce(INFINITE);
            break;
        case kStartRequest:
            if (ended.load())
                break;
            // A restart writes the saved values back first; the first tick pins again.
            if (ticking)
                RestoreWithin(INFINITE);
            StartTicks();
            break;
        case kStopRequest:
            ticking = false;
            CancelWaitableTimer(timer);
            RestoreWithin(INFINITE);
            break;
        case kQuitRequest:
            ticking = false;
            CancelWaitableTimer(timer);
            break;
        default:
            break;
        }
    }

    void StartTicks()
    {
        CancelWaitableTimer(timer);
        LARGE_INTEGER due;
        due.QuadPart = kFirstTickDue;
        SetWaitableTimer(timer, &due, kTickPeriodMs, nullptr, nullptr, FALSE);
        ticking = true;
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
    // Set when a request is put in line.
    HANDLE asked = nullptr;
    // The requests not yet carried out, oldest first, under requestLock (never held across a call).
    std::deque<Request> requests;
    CRITICAL_SECTION requestLock;
    // The guard's thread only: its ticks pin.
    bool ticking = false;
    // A mutex, so that a wait for it can be bounded; held across the power calls and the saved values'
    // registry writes.
    HANDLE powerLock = nullptr;
    // Set by End, never cleared.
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
    // The thread ends after that write-back; one that still hangs in a power call keeps the shared state
    // alive until it ends. Only the handle goes.
    Ask(kQuitRequest, nullptr);
    m_thread.Reset();
    DeleteCriticalSection(&m_stateLock);
}

bool CPowerSchemeGuard::CanEnforce() const { return m_core->CanEnforce(); }

const std::wstring& CPowerSchemeGuard::SubstitutionsPath() const { return m_core->substitutionsPath; }

bool CPowerSchemeGuard::Ask(int kind, ScopedHandle* done)
{
    HANDLE event = nullptr;
    bool handed = true;
    {
        ScopedLock hold(m_stateLock);
        if (!m_thread.Valid()) {
            auto* ref = new std::shared_ptr<Core>(m_core);
            m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, ref, 0, nullptr));
            if (!m_thread.Valid()) {
                delete ref;
                handed = false;
            }
        }
        // Put in line under the state lock, so that requests of two threads keep the order of their asking.
        if (handed && !m_core->Queue(kind, done != nullptr ? &event : nullptr))
            handed = false;
    }
    if (!handed) {
        // No thread to hand it to: a stop's write-back is still made, here; a start cannot be.
        if (kind == kStopRequest)
            m_core->RestoreWithin(INFINITE);
        return false;
    }
    if (done != nullptr)
        done->Reset(event);
    return true;
}

void CPowerSchemeGuard::Enforce()
{
    if (!m_core->CanEnforce() || m_core->ended.load())
        return;
    Ask(kPinRequest, nullptr);
}

void CPowerSchemeGuard::RestoreOriginals() { m_core->RestoreWithin(INFINITE); }

void CPowerSchemeGuard::End()
{
    // Under the state lock, as Start asks: a start is either refused or in line before the end's stop.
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
        // The requests come first, so a stop wins over a tick that is due at the same time.
        const HANDLE handles[2] = {core->asked, core->timer};
        for (;;) {
            const DWORD result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            if (result == WAIT_OBJECT_0) {
                if (!core->CarryOutRequests())
                    break;
                continue;
            }
            if (result != WAIT_OBJECT_0 + 1)
                break;  // abandoned or failed
            // A tick that came after the stop (the timer was already set) does nothing.
            if (!core->ticking)
                continue;
            // A direct restore of another thread under way makes this tick's pin needless: it never waits.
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

bool CPowerSchemeGuard::Start()
{
    ScopedLock hold(m_stateLock);
    if (m_core->ended.load() || !Ask(kStartRequest, nullptr))
        return false;
    m_running.store(true);
    return true;
}

void CPowerSchemeGuard::Stop()
{
    m_running.store(false);
    Ask(kStopRequest, nullptr);
}

bool CPowerSchemeGuard::StopWithin(DWORD waitMs)
{
    const ScopedHandle done = BeginStop();
    return !done.Valid() || WaitForSingleObject(done.Get(), waitMs) == WAIT_OBJECT_0;
}

ScopedHandle CPowerSchemeGuard::BeginStop()
{
    m_running.store(false);
    ScopedHandle done;
    Ask(kStopRequest, &done);
    return done;
}

bool CPowerSchemeGuard::WaitForRequests(DWORD waitMs)
{
    ScopedHandle done;
    if (!Ask(kMarkRequest, &done))
        return true;  // nothing can be in line without a thread
    return WaitForSingleObject(done.Get(), waitMs) == WAIT_OBJECT_0;
}
