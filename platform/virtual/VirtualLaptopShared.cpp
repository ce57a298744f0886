/*
 * Carries a virtual laptop's controls and state between processes through a named shared memory
 * block. The laptop's side creates the block; another process opens it by process id and accepts
 * it only if magic, version and size match. Controls are single 32-bit words read and written one
 * at a time. The published state spans many words, so its writer brackets each update with
 * BeginPublish and EndPublish, which keep a sequence number odd meanwhile, and ReadLaptopState
 * retries until it finds the same even number before and after its copy.
 */
#include "platform/virtual/VirtualLaptopShared.h"

#include <cstring>

#include "engine/core/ScopedHandle.h"

std::wstring VirtualLaptopBlockName(DWORD processId)
{
    return TARNWICK_VIRTUAL_LAPTOP_BLOCK_PREFIX + std::to_wstring(processId);
}

// Both members stay null until Create or Open has fully succeeded, so an object that failed to
// open has nothing to undo.
CSharedLaptopBlock::~CSharedLaptopBlock()
{
    if (m_block != nullptr)
        UnmapViewOfFile(m_block);
    if (m_mapping != nullptr)
        CloseHandle(m_mapping);
}

bool CSharedLaptopBlock::Create(const wchar_t* name)
{
    ScopedHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(VirtualLaptopBlock), name));
    // For a name in use CreateFileMappingW still returns a valid handle, to the existing block,
    // and only the last error tells. Nothing that could change the last error may come between the
    // two.
    if (!mapping.Valid() || GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    void* view = MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(VirtualLaptopBlock));
    if (view == nullptr)
        return false;
    // Ownership passes to this object only now, once no step can fail any more; until then the
    // ScopedHandle holds the mapping.
    m_mapping = mapping.Release();
    m_block = static_cast<VirtualLaptopBlock*>(view);  // a new mapping reads as zeros
    return true;
}

bool CSharedLaptopBlock::Open(DWORD processId)
{
    const std::wstring name = VirtualLaptopBlockName(processId);
    ScopedHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping.Valid())
        return false;
    auto* block = static_cast<VirtualLaptopBlock*>(
        MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(VirtualLaptopBlock)));
    if (block == nullptr)
        return false;
    // The laptop writes the magic last, after the identity; a block without it is not (yet) usable.
    if (LoadShared(&block->magic) != kVirtualLaptopMagic || block->version != kVirtualLaptopBlockVersion ||
        block->size != sizeof(VirtualLaptopBlock)) {
        // The ScopedHandle covers the mapping handle but not the view, so the view has to be
        // released by hand.
        UnmapViewOfFile(block);
        return false;
    }
    m_mapping = mapping.Release();
    m_block = block;
    return true;
}

int32_t LoadShared(const int32_t* word)
{
    // An aligned 32-bit read cannot be torn, and volatile makes each call read memory again, which
    // loops waiting for a change rely on.
    return *reinterpret_cast<const volatile LONG*>(word);
}

uint32_t LoadShared(const uint32_t* word)
{
    return static_cast<uint32_t>(*reinterpret_cast<const volatile LONG*>(word));
}

void StoreShared(int32_t* word, int32_t value)
{
    InterlockedExchange(reinterpret_cast<volatile LONG*>(word), value);
}

void StoreShared(uint32_t* word, uint32_t value)
{
    InterlockedExchange(reinterpret_cast<volatile LONG*>(word), static_cast<LONG>(value));
}

// Takes the count down by compare and exchange, so it cannot pass below 0. If two callers both
// read 1, one swaps in 0 and gets true; the other's exchange fails, it reads 0 and returns false.
bool TakeOneShared(uint32_t* counter)
{
    auto* word = reinterpret_cast<volatile LONG*>(counter);
    for (;;) {
        const LONG n = *word;
        if (n == 0)
            return false;
        if (InterlockedCompareExchange(word, n - 1, n) == n)
            return true;
    }
}

namespace {

constexpr int kQuickReadTries = 1000;
constexpr int kReadTries = kQuickReadTries + 2000;

}  // namespace

// When the result is false, the state may hold a partial or mixed copy and must not be used.
bool ReadLaptopState(const VirtualLaptopBlock* block, VirtualLaptopState* state)
{
    // A writer taken off its processor in the middle of publishing keeps the sequence odd until it runs
    // again, which on a busy machine can take far longer than a thousand yields: after the first tries the
    // reader sleeps between tries, for about two seconds in all.
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        const uint32_t before = LoadShared(&block->sequence);
        if ((before & 1u) == 0) {
            MemoryBarrier();
            state->deviceOpenCount = block->deviceOpenCount;
            state->coreCount = block->coreCount;
            std::memcpy(state->cores, const_cast<const VirtualCoreState*>(block->cores), sizeof state->cores);
            state->stableVidCount = block->stableVidCount;
            // Keeps loops over the copied array within its bounds. The core count gets no such
            // limit, so a caller must bound it.
            if (state->stableVidCount > static_cast<uint32_t>(kMaxStableVidEntries))
                state->stableVidCount = kMaxStableVidEntries;
            std::memcpy(state->stableVids, block->stableVids, sizeof state->stableVids);
            state->driverServiceRemovals = LoadShared(&block->driverServiceRemovals);
            MemoryBarrier();
            // If the number was 6 before the copy and is 7 or 8 now, a write overlapped it and the
            // copy is thrown away.
            if (LoadShared(&block->sequence) == before)
                return true;
        }
        if (attempt < kQuickReadTries)
            SwitchToThread();
        else
            Sleep(1);
    }
    return false;
}

// Makes the sequence odd, and EndPublish makes it even again, so the calls must come in pairs from
// one writer at a time. A second writer starting inside the first would turn 7 into 8, and readers
// would take a half-written state for a finished one.
void BeginPublish(VirtualLaptopBlock* block)
{
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&block->sequence));
}

void EndPublish(VirtualLaptopBlock* block)
{
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&block->sequence));
}
