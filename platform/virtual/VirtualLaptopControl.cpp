/*
 * Steers a running virtual laptop from outside by writing single 32-bit words into its control
 * block, which the laptop picks up at its next step. Open must succeed first, since the setters
 * use the block pointer it leaves without testing it. Setters that can refuse a value check it
 * before storing, so a false return leaves the block as it was.
 */
#include "platform/virtual/VirtualLaptopControl.h"

#include "engine/cpu/CpuCodes.h"

bool CVirtualLaptopControl::Open(DWORD processId)
{
    // A second call after a success stops here, before m_opened is touched, so m_block keeps
    // pointing at the first laptop's block.
    if (m_block != nullptr || !m_opened.Open(processId))
        return false;
    m_block = m_opened.Get();
    return true;
}

void CVirtualLaptopControl::SetPowerSource(int32_t acLineStatus)
{
    StoreShared(&m_block->acLineStatus, acLineStatus);
}

bool CVirtualLaptopControl::SetCoreLoad(uint32_t core, int32_t percent)
{
    // coreCount is read from shared memory, so the array's own bound is checked too.
    if (core >= m_block->coreCount || core >= static_cast<uint32_t>(kMaxVirtualCores))
        return false;
    if (percent != kRealLoad && (percent < 0 || percent > 100))
        return false;
    StoreShared(&m_block->coreLoadPercent[core], percent);
    return true;
}

bool CVirtualLaptopControl::FailMsrReads(uint32_t msr, uint32_t count)
{
    // A slot whose failures are used up is free; a slot of the same register gets the new count.
    VirtualMsrFailure* slot = nullptr;
    for (VirtualMsrFailure& f : m_block->msrFailures) {
        if (LoadShared(&f.remaining) != 0 && LoadShared(&f.msr) == msr) {
            StoreShared(&f.remaining, count);
            return true;
        }
        // The free slot is only remembered: with slot 0 free and slot 3 active for this register,
        // the search must still reach slot 3, or the register would get two entries.
        if (slot == nullptr && LoadShared(&f.remaining) == 0)
            slot = &f;
    }
    if (slot == nullptr)
        return false;
    // The register goes in while remaining is still 0, so the new count never applies to the
    // slot's previous register.
    StoreShared(&slot->msr, msr);
    StoreShared(&slot->remaining, count);
    return true;
}

void CVirtualLaptopControl::FailDeviceOpens(uint32_t count)
{
    StoreShared(&m_block->failDeviceOpens, count);
}

void CVirtualLaptopControl::SetTimeScale(uint32_t scale)
{
    StoreShared(&m_block->timeScale, scale == 0 ? 1u : scale);
}

bool CVirtualLaptopControl::SetStableVid(uint32_t fid, uint32_t vid)
{
    if (vid > static_cast<uint32_t>(kVidMask))
        return false;
    const uint32_t count = m_block->stableVidCount;
    for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(kMaxStableVidEntries); ++i)
        if (m_block->stableVids[i].fid == fid) {
            StoreShared(&m_block->stableVids[i].vid, vid);
            return true;
        }
    return false;
}

bool CVirtualLaptopControl::SetStabilityModel(uint32_t model)
{
    if (model != kStabilityRandom && model != kStabilityStrict)
        return false;
    StoreShared(&m_block->stabilityModel, model);
    return true;
}

bool CVirtualLaptopControl::SetCrashVidDistance(uint32_t distance)
{
    // At 0 the crash zone would begin at the stable VID itself.
    if (distance < 1 || distance > static_cast<uint32_t>(kCrashVidDistance))
        return false;
    StoreShared(&m_block->crashVidDistance, distance);
    return true;
}

bool CVirtualLaptopControl::ReadState(VirtualLaptopState* state) const
{
    return ReadLaptopState(m_block, state);
}
