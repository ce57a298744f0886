// The virtual cores' processor times, as NtQuerySystemInformation reports them per processor: idle,
// kernel (which includes idle) and user time in 100 ns units. A core's times advance either at a load that
// a test set or by the busy time of the host processor it stands on. Pure.
#ifndef TARNWICK_PLATFORM_VIRTUAL_LOADMODEL_H
#define TARNWICK_PLATFORM_VIRTUAL_LOADMODEL_H

#include <cstdint>

#include "platform/virtual/LaptopProfileModel.h"

struct CoreTimes {
    uint64_t idle;
    uint64_t kernel;  // kernel-mode time including idle time
    uint64_t user;
};

class CLoadModel {
public:
    CLoadModel();

    // Advances a core by an interval at a set load in percent (0..100): the busy share counts as user time.
    void AdvanceAtLoad(uint32_t core, uint64_t interval100ns, uint32_t loadPercent);

    // Advances a core by what a host processor spent in the same interval.
    void AdvanceBy(uint32_t core, uint64_t idle, uint64_t kernelBusy, uint64_t user);

    CoreTimes Times(uint32_t core) const { return m_times[core]; }

    // Busy share (0..1) of the core's last advance that covered any time; 0 before the first.
    double LastLoad(uint32_t core) const { return m_lastLoad[core]; }

private:
    void Account(uint32_t core, uint64_t idle, uint64_t kernelBusy, uint64_t user);

    CoreTimes m_times[kMaxVirtualCores];
    double m_lastLoad[kMaxVirtualCores];
};

#endif
