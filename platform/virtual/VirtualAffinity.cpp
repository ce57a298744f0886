/*
 * Keeps a table of virtual masks keyed by thread id and mirrors each mask onto real host
 * processors. Set records the mask under m_lock and then pins the real thread; the calling
 * thread's lookups read the same table. Creation times are stored beside the ids because Windows
 * reuses the id of an ended thread.
 */
#include "platform/virtual/VirtualAffinity.h"

#include "platform/sync/ScopedLock.h"

namespace {

uint64_t CreationTimeOf(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return 0;
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// GetThreadId is not on every Windows the program runs on: bound at run time; without it only the calling
// thread is known.
DWORD ThreadIdOf(HANDLE thread)
{
    // GetCurrentThread returns a constant pseudo-handle, so this comparison recognises the caller
    // without the run-time import.
    if (thread == GetCurrentThread())
        return GetCurrentThreadId();
    using GetThreadIdFn = DWORD(WINAPI*)(HANDLE);
    static const GetThreadIdFn getThreadId = reinterpret_cast<GetThreadIdFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadId")));
    return getThreadId != nullptr ? getThreadId(thread) : 0;
}

uint32_t LowestCore(DWORD_PTR mask)
{
    uint32_t core = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++core;
    }
    return core;
}

}  // namespace

// Four cores give the mask (1 << 4) - 1 = 0xF. The count must stay below the bit width of
// DWORD_PTR, where the shift would be undefined.
CVirtualAffinity::CVirtualAffinity(uint32_t coreCount)
    : m_coreCount(coreCount), m_allCores((static_cast<DWORD_PTR>(1) << coreCount) - 1)
{
    InitializeCriticalSection(&m_lock);
    DWORD_PTR process = 0, system = 0;
    // If the query fails the list stays empty: PinReal then does nothing and HostProcessorOf
    // answers 0.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (uint32_t i = 0; i < sizeof(DWORD_PTR) * 8; ++i)
            if (process & (static_cast<DWORD_PTR>(1) << i))
                m_hostProcessors.push_back(i);
}

CVirtualAffinity::~CVirtualAffinity()
{
    DeleteCriticalSection(&m_lock);
}

uint32_t CVirtualAffinity::HostProcessorOf(uint32_t core) const
{
    if (m_hostProcessors.empty())
        return 0;
    // With host processors 0 and 2 available, core 3 takes index 3 % 2 = 1 and stands on host
    // processor 2.
    return m_hostProcessors[core % m_hostProcessors.size()];
}

bool CVirtualAffinity::ThreadIdentity(HANDLE thread, DWORD* id, uint64_t* created)
{
    *id = ThreadIdOf(thread);
    if (*id == 0)
        return false;
    *created = CreationTimeOf(thread);
    return true;
}

void CVirtualAffinity::PinReal(HANDLE thread, DWORD_PTR mask)
{
    if (m_hostProcessors.empty())
        return;
    // Several cores may fold onto one host processor: on hosts 0 and 1, virtual mask 0101 becomes
    // real mask 01.
    DWORD_PTR real = 0;
    for (uint32_t core = 0; core < m_coreCount; ++core)
        if (mask & (static_cast<DWORD_PTR>(1) << core))
            real |= static_cast<DWORD_PTR>(1) << HostProcessorOf(core);
    SetThreadAffinityMask(thread, real);  // a failure leaves the real thread unpinned, which is harmless
}

DWORD_PTR CVirtualAffinity::Set(HANDLE thread, DWORD_PTR mask)
{
    if (mask == 0 || (mask & ~m_allCores) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD id = 0;
    uint64_t created = 0;
    if (!ThreadIdentity(thread, &id, &created)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A thread without a matching entry has been free to use all cores, so that is its previous
    // mask.
    DWORD_PTR previous = m_allCores;
    {
        ScopedLock hold(m_lock);
        auto it = m_masks.find(id);
        if (it != m_masks.end() && it->second.created == created)
            previous = it->second.mask;
        // This also replaces an entry left by an ended thread with the same id.
        m_masks[id] = Entry{mask, created};
    }
    // Pinning needs no lock, as PinReal reads only members fixed at construction.
    PinReal(thread, mask);
    return previous;
}

DWORD_PTR CVirtualAffinity::CurrentMask()
{
    // The creation time of the calling thread never changes: look it up once per thread.
    thread_local uint64_t created = CreationTimeOf(GetCurrentThread());
    const DWORD id = GetCurrentThreadId();
    DWORD_PTR mask = m_allCores;
    ScopedLock hold(m_lock);
    auto it = m_masks.find(id);
    if (it != m_masks.end()) {
        if (it->second.created == created)
            mask = it->second.mask;
        else
            m_masks.erase(it);  // left by an ended thread whose id came round again
    }
    return mask;
}

uint32_t CVirtualAffinity::CurrentProcessor()
{
    return LowestCore(CurrentMask());
}

void CVirtualAffinity::MoveCurrentThreadTo(uint32_t core)
{
    // A core the laptop lacks is ignored and the thread keeps its mask.
    if (core < m_coreCount)
        Set(GetCurrentThread(), static_cast<DWORD_PTR>(1) << core);
}
