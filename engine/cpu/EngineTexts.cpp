/*
 * Holds the wording of the engine's fatal messages and picks the one that fits a processor
 * verdict. FatalTextFor covers the three verdicts that refuse a processor; the ntdll, ACPI and
 * P-state table messages belong to no verdict and are reached by name. The header must stay
 * included: in C++ a namespace-scope const is local to its file unless an extern declaration comes
 * first.
 */
#include "engine/cpu/EngineTexts.h"

const wchar_t kFatalCaption[] = L"Fatal Error";

const wchar_t kTextUnsupportedCpu[] =
    L"Tarnwick currently supports only Intel(R) Core 2(TM) or newer CPUs. This error is not-recoverable, and "
    L"therefore this application will terminate.";

const wchar_t kTextNoEnhancedSpeedStep[] =
    L"Your CPU does not support Enhanced SpeedStep(TM). Velthorncascade requires Enhanced SpeedStep in order to "
    L"function. This error is not-recoverable, and therefore this application will terminate.";

const wchar_t kTextEnhancedSpeedStepDisabled[] =
    L"It appears that Enhanced SpeedStep(TM), also known as EIST, is disabled on your computer. Velthorncascade "
    L"requires EIST in order to function. You could enable EIST in your computer's BIOS";

const wchar_t kTextNtdllMissing[] = L"Error loading ntdll.dll";

const wchar_t kTextNoAcpiTable[] =
    L"Tarnwick is not able to retrieve CPU power information from ACPI tables. Make sure Windows Management "
    L"Instrumentation (WMI) Service is running, and that your computer has an ACPI BIOS";

// A processor that reports its highest ratio below its lowest (or no highest ratio at all) leaves no P-state
// to govern; the engine stops here rather than index an empty table.
const wchar_t kTextNoPStateTable[] =
    L"Tarnwick could not build its table of P-states: the processor reports a highest bus ratio below its "
    L"lowest. This error is not-recoverable, and therefore this application will terminate.";

const wchar_t* FatalTextFor(CpuVerdict verdict)
{
    // There is no default label, so compilers that check enum switches can warn about a new
    // verdict without a case. Supported ends at the null below, so callers must test the result
    // before showing it.
    switch (verdict) {
    case CpuVerdict::NotSupported:
        return kTextUnsupportedCpu;
    case CpuVerdict::NoEist:
        return kTextNoEnhancedSpeedStep;
    case CpuVerdict::EistDisabled:
        return kTextEnhancedSpeedStepDisabled;
    case CpuVerdict::Supported:
        break;
    }
    return nullptr;
}
