// An engine started on a fake machine for the life of a test; the ACPI table (the application's to free)
// is freed after the engine.
#ifndef TARNWICK_TESTS_ENGINE_ENGINEONFAKE_H
#define TARNWICK_TESTS_ENGINE_ENGINEONFAKE_H

#include <memory>
#include <vector>

#include "engine/AcpiWmi.h"
#include "engine/CpuEngine.h"
#include "tests/engine/FakeLaptop.h"

class EngineOnFake {
public:
    EngineOnFake(const FakeCpuSpec& cpu, std::vector<std::vector<AcpiStateSpec>> acpi, DWORD processors = 2)
    {
        ConfigureCpu(machine, cpu);
        machine.processorCount = processors;
        machine.times.assign(processors, ProcessorTimes{});
        machine.acpi = [acpi] { return MakeAcpiTable(acpi); };
    }
    ~EngineOnFake() { Stop(); }

    CCpuEngine& Start()
    {
        engine.reset(new CCpuEngine());
        engine->m_acpiRetryDelayMs = 10;
        engine->Initialize();
        return *engine;
    }

    void Stop()
    {
        if (!engine)
            return;
        AcpiPssTable* acpi = engine->m_pAcpi;
        engine.reset();
        FreeAcpiPssTable(acpi);
    }

    FakeMachine machine;
    ScopedMachine scope{&machine};
    std::unique_ptr<CCpuEngine> engine;
};

#endif
