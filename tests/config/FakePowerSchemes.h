// A small in-memory power-scheme store behind the seven power-scheme functions, with the Windows contracts
// the guard relies on (the active scheme in LocalAlloc'd memory, error codes, values 0 to 100), plus
// switches for the failures the guard must survive. Installed through a machine whose BindPowerScheme
// hands these functions out.
#ifndef TARNWICK_TESTS_CONFIG_FAKEPOWERSCHEMES_H
#define TARNWICK_TESTS_CONFIG_FAKEPOWERSCHEMES_H

#include <windows.h>

#include <powrprof.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "tests/common/FakeMachine.h"

namespace fakeschemes {

// The store's two schemes.
inline const GUID& kSchemeA = GUID_TYPICAL_POWER_SAVINGS;
inline const GUID& kSchemeB = GUID_MAX_POWER_SAVINGS;

struct Scheme {
    GUID id;
    DWORD maxAc, maxDc, minAc, minDc;
};

struct Store {
    std::mutex lock;
    std::vector<Scheme> schemes;
    GUID active = kSchemeA;
    std::atomic<int> activations{0};
    std::atomic<int> calls{0};
    std::atomic<int> writes{0};
    bool failReads = false;
    HANDLE activated = nullptr;  // set at every activation
    HANDLE entered = nullptr;    // set when a read begins
    HANDLE release = nullptr;    // when set (non-null), reads wait for it: a power call that hangs
};

inline Store& S()
{
    static Store store;
    return store;
}

inline bool Same(const GUID* a, const GUID& b) { return a != nullptr && std::memcmp(a, &b, sizeof b) == 0; }

inline Scheme* Find(const GUID* id)
{
    for (Scheme& s : S().schemes)
        if (Same(id, s.id))
            return &s;
    return nullptr;
}

inline DWORD* Field(Scheme* s, const GUID* setting, bool ac)
{
    if (Same(setting, GUID_PROCESSOR_THROTTLE_MAXIMUM))
        return ac ? &s->maxAc : &s->maxDc;
    if (Same(setting, GUID_PROCESSOR_THROTTLE_MINIMUM))
        return ac ? &s->minAc : &s->minDc;
    return nullptr;
}

inline DWORD WINAPI GetActive(HKEY, GUID** active)
{
    ++S().calls;
    std::lock_guard<std::mutex> hold(S().lock);
    *active = static_cast<GUID*>(LocalAlloc(LMEM_FIXED, sizeof(GUID)));
    **active = S().active;
    return ERROR_SUCCESS;
}

inline DWORD WINAPI Enumerate(HKEY, const GUID* scheme, const GUID* subgroup, int access, ULONG index, UCHAR* buffer,
                              DWORD* size)
{
    ++S().calls;
    if (access != ACCESS_INDIVIDUAL_SETTING || !Same(subgroup, GUID_PROCESSOR_SETTINGS_SUBGROUP))
        return ERROR_INVALID_PARAMETER;
    const GUID settings[] = {GUID_SYSTEM_COOLING_POLICY, GUID_PROCESSOR_THROTTLE_MAXIMUM,
                             GUID_PROCESSOR_THROTTLE_MINIMUM};
    if (index >= 3)
        return ERROR_NO_MORE_ITEMS;
    if (*size < sizeof(GUID))
        return ERROR_MORE_DATA;
    std::memcpy(buffer, &settings[index], sizeof(GUID));
    *size = sizeof(GUID);
    return ERROR_SUCCESS;
}

inline DWORD Read(bool ac, const GUID* scheme, const GUID* setting, UCHAR* buffer, DWORD* size)
{
    ++S().calls;
    if (S().entered != nullptr)
        SetEvent(S().entered);
    if (S().release != nullptr)
        WaitForSingleObject(S().release, INFINITE);
    std::lock_guard<std::mutex> hold(S().lock);
    Scheme* s = Find(scheme);
    if (S().failReads || s == nullptr || Field(s, setting, ac) == nullptr)
        return ERROR_FILE_NOT_FOUND;
    std::memcpy(buffer, Field(s, setting, ac), sizeof(DWORD));
    *size = sizeof(DWORD);
    return ERROR_SUCCESS;
}

inline DWORD WINAPI ReadAc(HKEY, const GUID* scheme, const GUID*, const GUID* setting, ULONG*, UCHAR* buffer,
                           DWORD* size)
{
    return Read(true, scheme, setting, buffer, size);
}

inline DWORD WINAPI ReadDc(HKEY, const GUID* scheme, const GUID*, const GUID* setting, ULONG*, UCHAR* buffer,
                           DWORD* size)
{
    return Read(false, scheme, setting, buffer, size);
}

inline DWORD Write(bool ac, const GUID* scheme, const GUID* setting, DWORD value)
{
    ++S().calls;
    ++S().writes;
    std::lock_guard<std::mutex> hold(S().lock);
    Scheme* s = Find(scheme);
    if (s == nullptr || Field(s, setting, ac) == nullptr || value > 100)
        return ERROR_INVALID_PARAMETER;
    *Field(s, setting, ac) = value;
    return ERROR_SUCCESS;
}

inline DWORD WINAPI WriteAc(HKEY, const GUID* scheme, const GUID*, const GUID* setting, DWORD value)
{
    return Write(true, scheme, setting, value);
}

inline DWORD WINAPI WriteDc(HKEY, const GUID* scheme, const GUID*, const GUID* setting, DWORD value)
{
    return Write(false, scheme, setting, value);
}

inline DWORD WINAPI SetActive(HKEY, const GUID* scheme)
{
    ++S().calls;
    {
        std::lock_guard<std::mutex> hold(S().lock);
        if (Find(scheme) == nullptr)
            return ERROR_FILE_NOT_FOUND;
        S().active = *scheme;
    }
    ++S().activations;
    if (S().activated != nullptr)
        SetEvent(S().activated);
    return ERROR_SUCCESS;
}

// Two schemes: A as in the guard's worked example (AC max 100, AC min 5, DC max 80, DC min 5), B with
// everything at 100 except its minimums (5); A active.
inline void Reset()
{
    Store& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.schemes = {{kSchemeA, 100, 80, 5, 5}, {kSchemeB, 100, 100, 5, 5}};
    s.active = kSchemeA;
    s.activations = 0;
    s.calls = 0;
    s.writes = 0;
    s.failReads = false;
    s.release = nullptr;
}

inline Scheme Get(const GUID& id)
{
    std::lock_guard<std::mutex> hold(S().lock);
    return *Find(&id);
}

}  // namespace fakeschemes

// A machine that hands out the fake store's functions, optionally with one of them missing.
class SchemeMachine : public FakeMachine {
public:
    bool BindPowerScheme(PowerSchemeFunctions* f) override
    {
        ++binds;
        f->PowerGetActiveScheme = fakeschemes::GetActive;
        f->PowerEnumerate = fakeschemes::Enumerate;
        f->PowerReadACValue = fakeschemes::ReadAc;
        f->PowerReadDCValue = fakeschemes::ReadDc;
        f->PowerWriteACValueIndex = fakeschemes::WriteAc;
        f->PowerWriteDCValueIndex = fakeschemes::WriteDc;
        f->PowerSetActiveScheme = missingSetActive ? nullptr : fakeschemes::SetActive;
        return true;
    }
    int binds = 0;
    bool missingSetActive = false;
};

#endif
