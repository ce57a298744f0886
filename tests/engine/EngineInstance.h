// One engine started for the life of a test, on whatever machine the test installed; the ACPI table (the
// application's to free) is freed after the engine.
#ifndef TARNWICK_TESTS_ENGINE_ENGINEINSTANCE_H
#define TARNWICK_TESTS_ENGINE_ENGINEINSTANCE_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/machine/AcpiWmi.h"
#include "engine/core/CpuEngine.h"

// The time the workers have counted in every entry of the table, summed.
inline uint64_t TotalTimeInState(const CCpuEngine& e)
{
    uint64_t total = 0;
    for (const PStateRecord& r : e.PStates())
        total += r.timeInStateMs.load();
    return total;
}

class EngineInstance {
public:
    ~EngineInstance() { Stop(); }

    CCpuEngine& Start()
    {
        engine.reset(new CCpuEngine());
        engine->SetAcpiRetryDelay(10);
        engine->Initialize();
        return *engine;
    }

    void Stop()
    {
        if (!engine)
            return;
        AcpiPssTable* acpi = engine->AcpiTableToFree();
        engine.reset();
        FreeAcpiPssTable(acpi);
    }

    // The debug log as the engine writes it into a file opened with the given mode, read back byte for byte;
    // empty when the log could not be written.
    std::string DebugLogText(const char* mode)
    {
        char dir[MAX_PATH], path[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        GetTempFileNameA(dir, "twl", 0, path);
        std::string text;
        if (engine->WriteDebugLog(std::fopen(path, mode)) == 1) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            text = content.str();
        }
        DeleteFileA(path);
        return text;
    }

    std::unique_ptr<CCpuEngine> engine;
};

#endif
