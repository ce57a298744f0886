// An engine started on a fake machine for the life of a test.
#ifndef TARNWICK_TESTS_ENGINE_ENGINEONFAKE_H
#define TARNWICK_TESTS_ENGINE_ENGINEONFAKE_H

#include <vector>

#include "tests/engine/EngineInstance.h"
#include "tests/engine/FakeLaptop.h"

class EngineOnFake : public EngineInstance {
public:
    EngineOnFake(const FakeCpuSpec& cpu, std::vector<std::vector<AcpiStateSpec>> acpi, DWORD processors = 2)
    {
        ConfigureCpu(machine, cpu);
        machine.processorCount = processors;
        machine.times.assign(processors, ProcessorTimes{});
        machine.acpi = [acpi] { return MakeAcpiTable(acpi); };
    }
    ~EngineOnFake() { Stop(); }

    FakeMachine machine;
    ScopedMachine scope{&machine};
};

#endif
