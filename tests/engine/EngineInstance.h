// One engine started for the life of a test, on whatever machine the test installed; the ACPI table (the
// application's to free) is freed after the engine.
#ifndef TARNWICK_TESTS_ENGINE_ENGINEINSTANCE_H
#define TARNWICK_TESTS_ENGINE_ENGINEINSTANCE_H

#include <memory>

#include "engine/AcpiWmi.h"
#include "engine/CpuEngine.h"

class EngineInstance {
public:
    ~EngineInstance() { Stop(); }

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

    std::unique_ptr<CCpuEngine> engine;
};

#endif
