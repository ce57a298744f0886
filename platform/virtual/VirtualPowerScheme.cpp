/*
 * Imitates the Windows power scheme functions in memory, so that callers bound to them read and
 * change power settings without touching the system's own. BindVirtualPowerSchemes fills a
 * function table; each function in it counts its call, locks the one shared store, fills it with
 * default schemes on first use and looks up scheme, subgroup and setting by GUID. The store also
 * counts activations and can hold writes at a pair of events, which lets a caller observe or delay
 * what the code under it does.
 */
#include "platform/virtual/VirtualPowerScheme.h"

#include <powrprof.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// One value for mains and one for battery, sharing a range that includes both ends.
struct Setting {
    GUID id;
    DWORD ac;
    DWORD dc;
    DWORD minimum;
    DWORD maximum;
};

struct Subgroup {
    GUID id;
    std::vector<Setting> settings;
};

struct Scheme {
    GUID id;
    std::vector<Subgroup> subgroups;
};

// The lock guards the schemes, the active GUID and the activation count. The call counter and the
// two event handles are atomic because they are used without it.
struct Store {
    std::mutex lock;
    std::vector<Scheme> schemes;
    GUID active;
    uint32_t activations = 0;
    std::atomic<uint32_t> calls{0};
    // The hold of the writes: both set, or both null.
    std::atomic<HANDLE> writeEntered{nullptr};
    std::atomic<HANDLE> writeRelease{nullptr};
};

Store& TheStore()
{
    // Built on the first call, with thread-safe initialization by the language, so it does not
    // depend on the order in which globals are constructed.
    static Store store;
    return store;
}

// The maximum comes before the minimum, each with mains before battery: 100, 80, 5, 5 allows the
// processor up to 100 % on mains and 80 % on battery, with a floor of 5 % on both.
Scheme MakeScheme(const GUID& id, DWORD maxAc, DWORD maxDc, DWORD minAc, DWORD minDc)
{
    return Scheme{id,
                  {Subgroup{GUID_PROCESSOR_SETTINGS_SUBGROUP,
                            {Setting{GUID_PROCESSOR_THROTTLE_MAXIMUM, maxAc, maxDc, 0, 100},
                             Setting{GUID_PROCESSOR_THROTTLE_MINIMUM, minAc, minDc, 0, 100},
                             Setting{GUID_SYSTEM_COOLING_POLICY, 1, 0, 0, 1}}},
                   Subgroup{GUID_DISK_SUBGROUP, {Setting{GUID_DISK_POWERDOWN_TIMEOUT, 1200, 600, 0, 0xFFFFFFFFu}}}}};
}

// The caller must hold the lock. The call counter is left alone, because the first use arrives
// here after its own call was counted and clearing it would lose that call.
void ResetLocked(Store& s)
{
    // Balanced, High performance and Power saver.
    s.schemes = {MakeScheme(GUID_TYPICAL_POWER_SAVINGS, 100, 100, 5, 5),
                 MakeScheme(GUID_MIN_POWER_SAVINGS, 100, 100, 100, 5),
                 MakeScheme(GUID_MAX_POWER_SAVINGS, 100, 80, 5, 5)};
    s.active = GUID_TYPICAL_POWER_SAVINGS;
    s.activations = 0;
}

// The store, made ready on first use.
Store& Ready()
{
    // Must run under the lock. An empty list serves as the sign of a store not yet filled, which
    // works because nothing here removes schemes.
    Store& s = TheStore();
    if (s.schemes.empty())
        ResetLocked(s);
    return s;
}

// A null GUID matches nothing, so the searches below need no null checks of their own.
bool Same(const GUID* a, const GUID& b)
{
    return a != nullptr && std::memcmp(a, &b, sizeof b) == 0;
}

// The pointer leads into the store's vector and is good only while the lock is held, since a reset
// replaces the schemes.
Scheme* FindScheme(Store& s, const GUID* id)
{
    for (Scheme& scheme : s.schemes)
        if (Same(id, scheme.id))
            return &scheme;
    return nullptr;
}

Subgroup* FindSubgroup(Scheme* scheme, const GUID* id)
{
    if (scheme != nullptr)
        for (Subgroup& g : scheme->subgroups)
            if (Same(id, g.id))
                return &g;
    return nullptr;
}

Setting* FindSetting(Store& s, const GUID* scheme, const GUID* subgroup, const GUID* setting)
{
    // A miss at any level comes back as null and passes through the next search, so the caller
    // cannot tell which GUID was unknown.
    if (Subgroup* g = FindSubgroup(FindScheme(s, scheme), subgroup))
        for (Setting& v : g->settings)
            if (Same(setting, v.id))
                return &v;
    return nullptr;
}

// Hands out a GUID the way PowerEnumerate does: the size when there is no buffer or it is short.
DWORD GiveGuid(const GUID& id, UCHAR* buffer, DWORD* size)
{
    const DWORD needed = sizeof(GUID);
    // The incoming size is read only when there is a buffer; asking for the size with a null
    // buffer may leave it unset.
    if (buffer == nullptr) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, &id, needed);
    *size = needed;
    return ERROR_SUCCESS;
}

DWORD WINAPI GetActiveScheme(HKEY, GUID** active)
{
    // Counted before the arguments are checked, here and in the other functions, so refused calls
    // count too.
    ++TheStore().calls;
    if (active == nullptr)
        return ERROR_INVALID_PARAMETER;
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    // The real function returns memory that its caller releases with LocalFree, so the copy has to
    // come from LocalAlloc.
    auto* copy = static_cast<GUID*>(LocalAlloc(LMEM_FIXED, sizeof(GUID)));
    if (copy == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    *copy = Ready().active;
    *active = copy;
    return ERROR_SUCCESS;
}

DWORD WINAPI Enumerate(HKEY, const GUID* scheme, const GUID* subgroup, int access, ULONG index, UCHAR* buffer,
                       DWORD* size)
{
    ++TheStore().calls;
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    Ready();
    switch (access) {
    case ACCESS_SCHEME:
        // Callers raise the index until this code ends the list: with three schemes, 0 to 2 give a
        // GUID and 3 ends it.
        if (index >= s.schemes.size())
            return ERROR_NO_MORE_ITEMS;
        return GiveGuid(s.schemes[index].id, buffer, size);
    case ACCESS_SUBGROUP: {
        Scheme* found = FindScheme(s, scheme);
        // A missing scheme argument and an unknown scheme are told apart: the first is a bad call,
        // the second a failed lookup.
        if (found == nullptr)
            return scheme == nullptr ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND;
        if (index >= found->subgroups.size())
            return ERROR_NO_MORE_ITEMS;
        return GiveGuid(found->subgroups[index].id, buffer, size);
    }
    case ACCESS_INDIVIDUAL_SETTING: {
        if (scheme == nullptr || subgroup == nullptr)
            return ERROR_INVALID_PARAMETER;
        Subgroup* found = FindSubgroup(FindScheme(s, scheme), subgroup);
        if (found == nullptr)
            return ERROR_FILE_NOT_FOUND;
        if (index >= found->settings.size())
            return ERROR_NO_MORE_ITEMS;
        return GiveGuid(found->settings[index].id, buffer, size);
    }
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// Shared by the mains and battery readers. The type is optional and is filled in even when only
// the size is asked for.
DWORD ReadValue(bool ac, const GUID* scheme, const GUID* subgroup, const GUID* setting, ULONG* type,
                UCHAR* buffer, DWORD* size)
{
    ++TheStore().calls;
    if (scheme == nullptr || subgroup == nullptr || setting == nullptr || size == nullptr)
        return ERROR_INVALID_PARAMETER;
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    Ready();
    const Setting* v = FindSetting(s, scheme, subgroup, setting);
    if (v == nullptr)
        return ERROR_FILE_NOT_FOUND;
    if (type != nullptr)
        *type = REG_DWORD;
    const DWORD value = ac ? v->ac : v->dc;
    // Follows the same size protocol as GiveGuid, for a 4-byte value: a null buffer succeeds with
    // the size, a short one fails with it.
    if (buffer == nullptr) {
        *size = sizeof value;
        return ERROR_SUCCESS;
    }
    if (*size < sizeof value) {
        *size = sizeof value;
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, &value, sizeof value);
    *size = sizeof value;
    return ERROR_SUCCESS;
}

DWORD WINAPI ReadAc(HKEY, const GUID* scheme, const GUID* subgroup, const GUID* setting, ULONG* type, UCHAR* buffer,
                    DWORD* size)
{
    return ReadValue(true, scheme, subgroup, setting, type, buffer, size);
}

DWORD WINAPI ReadDc(HKEY, const GUID* scheme, const GUID* subgroup, const GUID* setting, ULONG* type, UCHAR* buffer,
                    DWORD* size)
{
    return ReadValue(false, scheme, subgroup, setting, type, buffer, size);
}

DWORD WriteValue(bool ac, const GUID* scheme, const GUID* subgroup, const GUID* setting, DWORD value)
{
    ++TheStore().calls;
    // The hold comes before the lock is taken, so a write parked here does not block reads,
    // activations or a reset from other threads. It applies to writes with bad arguments as well.
    const HANDLE release = TheStore().writeRelease.load();
    if (release != nullptr) {
        // Signalled before the wait, so whoever set the hold knows that a write has arrived before
        // letting it go on.
        if (const HANDLE entered = TheStore().writeEntered.load())
            SetEvent(entered);
        WaitForSingleObject(release, INFINITE);
    }
    if (scheme == nullptr || subgroup == nullptr || setting == nullptr)
        return ERROR_INVALID_PARAMETER;
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    Ready();
    Setting* v = FindSetting(s, scheme, subgroup, setting);
    if (v == nullptr)
        return ERROR_FILE_NOT_FOUND;
    // A value outside the range is refused, not clamped: the cooling policy takes 0 or 1, and 2
    // leaves the old value in place.
    if (value < v->minimum || value > v->maximum)
        return ERROR_INVALID_PARAMETER;
    (ac ? v->ac : v->dc) = value;
    return ERROR_SUCCESS;
}

DWORD WINAPI WriteAc(HKEY, const GUID* scheme, const GUID* subgroup, const GUID* setting, DWORD value)
{
    return WriteValue(true, scheme, subgroup, setting, value);
}

DWORD WINAPI WriteDc(HKEY, const GUID* scheme, const GUID* subgroup, const GUID* setting, DWORD value)
{
    return WriteValue(false, scheme, subgroup, setting, value);
}

DWORD WINAPI SetActive(HKEY, const GUID* scheme)
{
    ++TheStore().calls;
    if (scheme == nullptr)
        return ERROR_INVALID_PARAMETER;
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    Ready();
    if (FindScheme(s, scheme) == nullptr)
        return ERROR_FILE_NOT_FOUND;
    s.active = *scheme;
    // Counts every successful activation, including one of the scheme that is already active;
    // writing a value does not count.
    ++s.activations;
    return ERROR_SUCCESS;
}

}  // namespace

// Restores the default schemes and clears both counters. A hold on writes stays in force.
void ResetVirtualPowerSchemes()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    ResetLocked(s);
    s.calls.store(0);
}

void BindVirtualPowerSchemes(PowerSchemeFunctions* f)
{
    // The table entries take these functions directly, so their signatures and calling convention
    // must match the types declared there.
    f->PowerGetActiveScheme = GetActiveScheme;
    f->PowerEnumerate = Enumerate;
    f->PowerReadACValue = ReadAc;
    f->PowerReadDCValue = ReadDc;
    f->PowerWriteACValueIndex = WriteAc;
    f->PowerWriteDCValueIndex = WriteDc;
    f->PowerSetActiveScheme = SetActive;
}

uint32_t VirtualPowerSchemeActivations()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.activations;
}

uint32_t VirtualPowerSchemeCalls()
{
    return TheStore().calls.load();
}

void HoldVirtualPowerSchemeWrites(HANDLE entered, HANDLE release)
{
    Store& s = TheStore();
    // The order matters: WriteValue looks at release first, so a writer that sees a new release
    // event also finds the entered event set. When both are cleared, a writer may still see the
    // old release with a null entered, which it checks for. Clearing does not wake a write already
    // waiting; its release event must be signalled, and both handles must stay open until then.
    s.writeEntered.store(entered);
    s.writeRelease.store(release);
}
