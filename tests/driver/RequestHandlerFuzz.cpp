// Fuzzes the request handling with (code, output length, request bytes) over a simulated processor. The
// buffer is exactly as long as the request declares, so AddressSanitizer stops any access past it; the
// checks below stop any reply longer than its buffer, any unbalanced IRQL, and any write that changes a
// register or bits the program never changes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/RequestHandler.h"
#include "tests/driver/SimulatedProcessor.h"

namespace {

const uint32_t kCodes[] = {IOCTL_CPU_READ_MSR,       IOCTL_CPU_WRITE_MSR,           IOCTL_CPU_SET_FIDVID,
                           IOCTL_CPU_GET_OPEN_COUNT, IOCTL_CPU_SET_FIDVID_THROTTLE, IOCTL_CPU_SET_THROTTLE};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Byte 0: the control (a known one mostly, any code sometimes); byte 1: reply length; byte 2: which
    // registers fault and how many processors there are. The rest is the request.
    uint32_t code = kCodes[data[0] % 6];
    if (data[0] >= 0xF0 && size >= 7) {
        std::memcpy(&code, data + 3, 4);
        data += 4;
        size -= 4;
    }
    const uint32_t outLength = data[1] % 40;
    const uint8_t flags = data[2];
    data += 3;
    size -= 3;
    const uint32_t inLength = static_cast<uint32_t>(size);

    SimulatedProcessor sim(1 + (flags & 3));
    sim.PopulateAll(0x00000001A5A50000ull);
    if (flags & 0x04)
        sim.faultingWrites.insert(MSR_IA32_PERF_CTL);
    if (flags & 0x08)
        sim.faultingWrites.insert(MSR_IA32_CLOCK_MODULATION);
    if (flags & 0x10)
        sim.banks[0].erase(MSR_IA32_MISC_ENABLE);
    if (flags & 0x20)
        sim.moveFails = true;
    const auto before = sim.banks;

    std::vector<uint8_t> buffer(inLength > outLength ? inLength : outLength);
    if (inLength != 0)
        std::memcpy(buffer.data(), data, inLength);
    const KmOps ops = sim.Ops();
    uint32_t information = 0xFFFFFFFFu;
    const int32_t status = KmHandleDeviceControl(&ops, code, buffer.empty() ? nullptr : buffer.data(), inLength,
                                                 outLength, 1, &information);

    Check(information <= outLength);
    Check(status == KM_STATUS_SUCCESS || information == 0);
    Check(sim.IrqlBalanced());
    for (const auto& a : sim.journal) {
        if (a.kind == 'w') {
            Check(a.irql == KM_HIGH_LEVEL);
            Check(a.msrOrProcessor == MSR_IA32_PERF_CTL || a.msrOrProcessor == MSR_IA32_CLOCK_MODULATION ||
                  a.msrOrProcessor == MSR_IA32_MISC_ENABLE);
        }
        if (a.kind == 'm' || a.kind == 'W')
            Check(a.msrOrProcessor < sim.count);
        if (a.kind == 'W')
            Check(a.irql == 0);
    }
    // What may change: PERF_CTL bits 15:0 and 32, clock modulation bits 4:1, MISC_ENABLE bit 16.
    for (size_t core = 0; core < sim.banks.size(); ++core) {
        for (const auto& [msr, value] : sim.banks[core]) {
            const auto old = before[core].find(msr);
            Check(old != before[core].end());
            uint64_t changeable = 0;
            if (msr == MSR_IA32_PERF_CTL)
                changeable = 0xFFFFull | (1ull << 32);
            else if (msr == MSR_IA32_CLOCK_MODULATION)
                changeable = 0x1Eull;
            else if (msr == MSR_IA32_MISC_ENABLE)
                changeable = 1ull << 16;
            Check(((value ^ old->second) & ~changeable) == 0);
        }
    }
    return 0;
}
