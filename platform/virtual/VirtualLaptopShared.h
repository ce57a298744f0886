// Creating, opening and reading the virtual laptop's control block across processes: the block's name,
// interlocked access to its 32-bit controls, and consistent copies of its published state.
#ifndef TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOPSHARED_H
#define TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOPSHARED_H

#include <windows.h>

#include <string>

#include "platform/virtual/VirtualLaptopBlock.h"

// "Local\TarnwickVirtualLaptop-<process id>".
std::wstring VirtualLaptopBlockName(DWORD processId);

// A mapped control block; unmapped and closed on destruction.
class CSharedLaptopBlock {
public:
    CSharedLaptopBlock() = default;
    ~CSharedLaptopBlock();
    CSharedLaptopBlock(const CSharedLaptopBlock&) = delete;
    CSharedLaptopBlock& operator=(const CSharedLaptopBlock&) = delete;

    // Creates the block under a name (null: a block no other process can open). Fails when a block of
    // that name exists already.
    bool Create(const wchar_t* name);
    // Opens the block of a process running on the virtual laptop; false when there is none or it is not
    // a block of this layout.
    bool Open(DWORD processId);

    VirtualLaptopBlock* Get() const { return m_block; }

private:
    HANDLE m_mapping = nullptr;
    VirtualLaptopBlock* m_block = nullptr;
};

// Interlocked access to one 32-bit word of the block.
int32_t LoadShared(const int32_t* word);
uint32_t LoadShared(const uint32_t* word);
void StoreShared(int32_t* word, int32_t value);
void StoreShared(uint32_t* word, uint32_t value);
// Takes one from a counter that is above 0; true when it did.
bool TakeOneShared(uint32_t* counter);

// The published state of the block, consistent across all its fields.
struct VirtualLaptopState {
    uint32_t deviceOpenCount;
    uint32_t coreCount;
    VirtualCoreState cores[kMaxVirtualCores];
    uint32_t stableVidCount;
    StableVidEntry stableVids[kMaxStableVidEntries];
    uint32_t driverServiceRemovals;
};

// Copies the published state; false when the laptop kept writing through every try.
bool ReadLaptopState(const VirtualLaptopBlock* block, VirtualLaptopState* state);

// Brackets the laptop's writes of the published state.
void BeginPublish(VirtualLaptopBlock* block);
void EndPublish(VirtualLaptopBlock* block);

#endif
