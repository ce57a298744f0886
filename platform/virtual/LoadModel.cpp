/*
 * Accumulates idle, kernel and user time for each core; both ways of advancing end in Account,
 * which adds to the running totals and derives the load from that one interval alone.
 */
#include "platform/virtual/LoadModel.h"

CLoadModel::CLoadModel()
{
    for (int c = 0; c < kMaxVirtualCores; ++c) {
        m_times[c] = {0, 0, 0};
        m_lastLoad[c] = 0.0;
    }
}

void CLoadModel::Account(uint32_t core, uint64_t idle, uint64_t kernelBusy, uint64_t user)
{
    if (core >= static_cast<uint32_t>(kMaxVirtualCores))
        return;
    CoreTimes& t = m_times[core];
    t.idle += idle;
    t.kernel += idle + kernelBusy;
    t.user += user;
    const uint64_t total = idle + kernelBusy + user;
    // An empty interval keeps the previous load and avoids a division by zero.
    if (total > 0)
        m_lastLoad[core] = static_cast<double>(kernelBusy + user) / static_cast<double>(total);
}

void CLoadModel::AdvanceAtLoad(uint32_t core, uint64_t interval100ns, uint32_t loadPercent)
{
    if (loadPercent > 100)
        loadPercent = 100;
    // Hundreds and remainder are scaled apart so the product cannot overflow: 1050 at 33 percent
    // gives 330 + 16 = 346.
    const uint64_t busy = interval100ns / 100 * loadPercent + interval100ns % 100 * loadPercent / 100;
    Account(core, interval100ns - busy, 0, busy);
}

void CLoadModel::AdvanceBy(uint32_t core, uint64_t idle, uint64_t kernelBusy, uint64_t user)
{
    Account(core, idle, kernelBusy, user);
}
