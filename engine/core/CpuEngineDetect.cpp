// Processor detection: who made the processor, which model it is, and whether Enhanced SpeedStep is there
// and switched on.
#include "engine/core/CpuEngine.h"
#include "engine/core/PinnedToCore.h"
#include "driver/DeviceProtocol.h"
#include "engine/machine/DriverClient.h"
#include "engine/cpu/EngineTexts.h"
#include "engine/core/FatalError.h"
#include "engine/machine/Machine.h"

void QueryCpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx)
{
    uint32_t regs[4] = {0, 0, 0, 0};
    Machine().Cpuid(leaf, 0, regs);
    *eax = regs[0];
    *ebx = regs[1];
    *ecx = regs[2];
    *edx = regs[3];
}

namespace {

CpuidRegs Cpuid(uint32_t leaf)
{
    CpuidRegs r;
    QueryCpuid(leaf, &r.eax, &r.ebx, &r.ecx, &r.edx);
    return r;
}

}  // namespace

// Each check returns at the first failure, so the fields set up to that point stay filled and the
// later ones keep their earlier values: a NoEist verdict still leaves the model row set, but not
// the IDA flag.
CpuVerdict CCpuEngine::IdentifyCpu()
{
    const CpuidRegs leaf0 = Cpuid(0);
    const CpuidRegs leaf1 = Cpuid(1);
    m_cpuSignature = leaf1.eax;
    // Comes before the first MSR read, because the registers read below are Intel's own.
    if (!IsGenuineIntel(leaf0))
        return CpuVerdict::NotSupported;
    const uint32_t highestLeaf = leaf0.eax;

    m_cpuType = CpuTypeOf(m_cpuSignature);
    const uint64_t platformId = ReadMsr64(MSR_IA32_PLATFORM_ID);
    m_isMobile = (platformId & kPlatformIdMobileBit) ? 1 : 0;
    m_perCoreControl = HasPerCoreControl(m_cpuSignature) ? 1 : 0;

    // A leaf above the highest one reported returns no meaningful data, so zeroed registers stand
    // in for it, here and for leaf 6 below.
    const CpuidRegs leaf4 = highestLeaf >= 4 ? Cpuid(4) : CpuidRegs{0, 0, 0, 0};
    m_coreCount = ClampCoreCount(CoreCountFromCpuid(highestLeaf, leaf1, leaf4), Machine().ProcessorCount());

    // MSR 0xEE separates the low-TJmax variants of mobile processors; other processors need not have it.
    bool eeBit30 = false;
    if (m_isMobile && SignatureHasSupportedRow(m_cpuSignature))
        eeBit30 = (ReadMsr64(MSR_EE) & kMsrEeLowTjMaxBit) != 0;
    const ModelSearch search = SearchModelTable(m_cpuSignature, m_isMobile != 0, eeBit30);
    if (search.refused)
        return CpuVerdict::NotSupported;
    m_pModelEntry = search.row;

    if (!HasEnhancedSpeedStep(leaf1))
        return CpuVerdict::NoEist;

    // IA32_MISC_ENABLE is per core: the read, the write and the re-read must all reach the same one.
    uint64_t miscEnable;
    {
        PinnedToCore pinned(0);
        miscEnable = ReadMsr64(MSR_IA32_MISC_ENABLE);
        if (!EistEnabledIn(miscEnable)) {
            // The other bits are kept and the result is split into halves: 0x400840089 with bit 16
            // added is 0x400850089, written as low 0x00850089 and high 0x4.
            const uint64_t wanted = miscEnable | kMiscEnableSpeedStepBit;
            WriteMsr(MSR_IA32_MISC_ENABLE, static_cast<uint32_t>(wanted), static_cast<uint32_t>(wanted >> 32));
            Sleep(10);
            // The verdict rests on what the register reads back after the wait, not on the result
            // of the write.
            if (!EistEnabledIn(ReadMsr64(MSR_IA32_MISC_ENABLE)))
                return CpuVerdict::EistDisabled;
        }
        // Read afresh so that the IDA flag is worked out from the register as it stands after any
        // write above.
        miscEnable = ReadMsr64(MSR_IA32_MISC_ENABLE);
    }
    m_idaFlag = IdaFlagFrom(miscEnable, highestLeaf, highestLeaf >= 6 ? Cpuid(6) : CpuidRegs{0, 0, 0, 0});
    return CpuVerdict::Supported;
}

// The row is returned only for a Supported verdict, which IdentifyCpu reaches after storing it.
const CpuModelEntry* CCpuEngine::DetectCpu()
{
    const CpuVerdict verdict = IdentifyCpu();
    if (verdict != CpuVerdict::Supported)
        FatalError(FatalTextFor(verdict));
    return m_pModelEntry;
}
