// A simulated multi-core processor behind the request handling's operations: one MSR bank per core,
// registers missing from a bank fault as a nonexistent MSR would, chosen writes fault as reserved bits
// would, and a journal of every operation with the IRQL and the core it ran at.
#ifndef TARNWICK_TESTS_DRIVER_SIMULATEDPROCESSOR_H
#define TARNWICK_TESTS_DRIVER_SIMULATEDPROCESSOR_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/RequestHandler.h"

class SimulatedProcessor {
public:
    struct Access {
        char kind;  // 'r' read, 'w' write, 'm' move, 'W' wait
        uint32_t msrOrProcessor;
        uint64_t value;
        uint32_t processor;  // the core the thread ran on
        uint8_t irql;
    };

    explicit SimulatedProcessor(uint32_t processors = 4) : banks(processors), count(processors) {}

    std::vector<std::map<uint32_t, uint64_t>> banks;  // per core
    std::set<uint32_t> faultingWrites;                 // registers whose writes fault on every core
    uint32_t count;                                    // what activeProcessorCount reports
    uint32_t current = 0;                              // the core the thread runs on
    bool moveFails = false;                            // the affinity change does not take
    uint8_t irql = 0;                                  // PASSIVE_LEVEL
    int raises = 0;
    int lowers = 0;
    bool lowerMismatch = false;  // a lower that did not restore what the matching raise returned
    std::vector<uint8_t> irqlStack;
    std::vector<Access> journal;

    // Fills every core's bank with the registers the program uses.
    void PopulateAll(uint64_t base = 0)
    {
        const uint32_t msrs[] = {MSR_IA32_PLATFORM_ID,  MSR_FSB_FREQ,      MSR_PLATFORM_INFO_CE,
                                 MSR_EE,                MSR_IA32_PERF_STATUS, MSR_IA32_PERF_CTL,
                                 MSR_IA32_CLOCK_MODULATION, MSR_IA32_THERM_STATUS, MSR_IA32_MISC_ENABLE};
        for (size_t core = 0; core < banks.size(); ++core)
            for (uint32_t m : msrs)
                banks[core][m] = base + (uint64_t(core) << 56) + m;
    }

    bool IrqlBalanced() const { return irql == 0 && raises == lowers && !lowerMismatch && irqlStack.empty(); }

    size_t Count(char kind) const
    {
        size_t n = 0;
        for (const Access& a : journal)
            n += a.kind == kind;
        return n;
    }

    KmOps Ops()
    {
        KmOps ops;
        ops.context = this;
        ops.readMsr = [](void* c, uint32_t msr, uint64_t* value) -> int {
            auto* s = static_cast<SimulatedProcessor*>(c);
            s->journal.push_back({'r', msr, 0, s->current, s->irql});
            auto& bank = s->banks.at(s->current);
            auto it = bank.find(msr);
            if (it == bank.end())
                return 0;
            *value = it->second;
            return 1;
        };
        ops.writeMsr = [](void* c, uint32_t msr, uint64_t value) -> int {
            auto* s = static_cast<SimulatedProcessor*>(c);
            s->journal.push_back({'w', msr, value, s->current, s->irql});
            auto& bank = s->banks.at(s->current);
            if (s->faultingWrites.count(msr) != 0 || bank.find(msr) == bank.end())
                return 0;
            bank[msr] = value;
            return 1;
        };
        ops.currentProcessor = [](void* c) -> uint32_t { return static_cast<SimulatedProcessor*>(c)->current; };
        ops.moveToProcessor = [](void* c, uint32_t processor) {
            auto* s = static_cast<SimulatedProcessor*>(c);
            s->journal.push_back({'m', processor, 0, s->current, s->irql});
            if (!s->moveFails && processor < s->banks.size())
                s->current = processor;
        };
        ops.raiseIrqlToHigh = [](void* c) -> uint8_t {
            auto* s = static_cast<SimulatedProcessor*>(c);
            const uint8_t previous = s->irql;
            s->irqlStack.push_back(previous);
            s->irql = KM_HIGH_LEVEL;
            ++s->raises;
            return previous;
        };
        ops.lowerIrql = [](void* c, uint8_t previous) {
            auto* s = static_cast<SimulatedProcessor*>(c);
            if (s->irqlStack.empty() || s->irqlStack.back() != previous)
                s->lowerMismatch = true;
            if (!s->irqlStack.empty())
                s->irqlStack.pop_back();
            s->irql = previous;
            ++s->lowers;
        };
        ops.waitAfterModulation = [](void* c, uint32_t processor) {
            auto* s = static_cast<SimulatedProcessor*>(c);
            s->journal.push_back({'W', processor, 0, s->current, s->irql});
        };
        ops.activeProcessorCount = [](void* c) -> uint32_t { return static_cast<SimulatedProcessor*>(c)->count; };
        return ops;
    }
};

#endif
