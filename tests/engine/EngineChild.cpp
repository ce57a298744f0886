// A helper the engine tests start as a child process: it installs a machine, runs the engine's start-up
// (or only its detection) and reports on its standard output; the engine's fatal conditions end it with a
// message box, which the parent test reads and answers.
//
//   engine_child --machine=env|real|fake:<profile> --run=detect|initialize [--log=<path>]
//
// "env" chooses the machine as the program does: the virtual laptop that TARNWICK_VIRTUAL_LAPTOP names,
// else the real one.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/CpuEngine.h"
#include "engine/machine/DriverClient.h"
#include "platform/virtual/VirtualLaptopStartup.h"
#include "tests/engine/FakeLaptop.h"

namespace {

// Processors the virtual laptop has no profile for.
bool ConfigureProfile(const std::string& name, FakeMachine* m)
{
    FakeCpuSpec cpu;
    if (name == "core2duo") {
    } else if (name == "no-ratio") {
        cpu.maxFid = 5;   // highest ratio below the lowest: no table
    } else {
        return false;
    }
    ConfigureCpu(*m, cpu);
    m->acpi = [] { return MakeAcpiTable({Core2DuoAcpiStates()}); };
    m->times.assign(2, ProcessorTimes{});
    return true;
}

std::string Option(int argc, char** argv, const char* name)
{
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).compare(0, prefix.size(), prefix) == 0)
            return std::string(argv[i]).substr(prefix.size());
    return std::string();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string machine = Option(argc, argv, "machine");
    const std::string run = Option(argc, argv, "run");
    static FakeMachine fake;
    if (machine.compare(0, 5, "fake:") == 0) {
        if (!ConfigureProfile(machine.substr(5), &fake)) {
            std::printf("unknown profile\n");
            return 2;
        }
        SetMachine(&fake);
    } else if (machine == "env") {
        std::wstring error;
        if (!InstallVirtualLaptopFromEnvironment(&error)) {
            std::printf("no such virtual laptop\n");
            return 2;
        }
        if (InstalledVirtualLaptop() != nullptr && !OpenDriverDevice()) {
            std::printf("the virtual device did not open\n");
            return 2;
        }
    } else if (machine != "real") {
        std::printf("unknown machine\n");
        return 2;
    }

    std::unique_ptr<CCpuEngine> engine(new CCpuEngine());
    engine->SetAcpiRetryDelay(10);
    if (run == "detect") {
        const CpuModelEntry* row = engine->DetectCpu();
        std::printf("detected %X row %s\n", engine->CpuSignature(), row != nullptr ? "yes" : "no");
    } else if (run == "initialize") {
        engine->Initialize();
        std::printf("initialized %u cores, %u states\n", engine->CoreCount(),
                    static_cast<unsigned>(engine->PStateCount()));
        const std::string log = Option(argc, argv, "log");
        if (!log.empty())
            engine->WriteDebugLog(std::fopen(log.c_str(), "wb"));
    } else {
        std::printf("unknown run\n");
        return 2;
    }
    std::fflush(stdout);
    engine.reset();
    SetMachine(nullptr);
    return 0;
}
