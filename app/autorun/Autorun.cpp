/*
 * Turns autostart on and off and tells whether it is on, using a Run value or a scheduled task as
 * the caller's vistaOrLater flag says. Turning it on has a fixed order: read this process's own
 * path, judge its location, and only then write. SetAutorunValue and CreateAutorunTask go through
 * TurnAutorunOn too, so they cannot skip the location check.
 */
#include "app/autorun/Autorun.h"

#include <windows.h>

#include "app/autorun/AutorunRules.h"
#include "app/autorun/AutorunTask.h"
#include "app/autorun/ProgramLocation.h"
#include "engine/config/Registry.h"

namespace {

// The Run key, opened (never created) on a helper of its own.
bool OpenRunKey(CRegistry* registry)
{
    registry->SetRootKey(HKEY_LOCAL_MACHINE);
    return registry->SetKey(kRunKeyPath, 0) != 0;
}

int WriteRunValue(const std::wstring& programPath)
{
    CRegistry registry;
    return OpenRunKey(&registry) ? registry.WriteString(kRunValueName, RunValueData(programPath)) : 0;
}

}  // namespace

AutorunChange TurnAutorunOn(bool vistaOrLater, int startupDelaySec, LocationVerdict* verdict)
{
    const std::wstring programPath = OwnProgramPath();
    if (programPath.empty())
        return AutorunChange::Failed;
    const LocationVerdict location = JudgeProgramLocation(programPath);
    if (verdict != nullptr)
        *verdict = location;
    // The verdict is handed out before this test, so a refused caller can read the reason; an
    // empty path returns earlier and leaves it untouched.
    if (location != LocationVerdict::Protected)
        return AutorunChange::UnprotectedLocation;
    // The two ways report success differently: the task functions answer 0, the Run value
    // functions 1.
    const bool made = vistaOrLater ? RegisterLogonTask(programPath, startupDelaySec) == 0
                                   : WriteRunValue(programPath) == 1;
    return made ? AutorunChange::Done : AutorunChange::Failed;
}

AutorunChange TurnAutorunOff(bool vistaOrLater)
{
    const bool removed = vistaOrLater ? DeleteAutorunTask() == 0 : DeleteAutorunValue() == 1;
    return removed ? AutorunChange::Done : AutorunChange::Failed;
}

int IsAutorunRegistered(bool vistaOrLater)
{
    return vistaOrLater ? IsAutorunTaskRegistered() : IsAutorunValueSet();
}

int SetAutorunValue()
{
    return TurnAutorunOn(false, 0) == AutorunChange::Done ? 1 : 0;
}

int IsAutorunValueSet()
{
    CRegistry registry;
    return OpenRunKey(&registry) && registry.ValueExists(kRunValueName) ? 1 : 0;
}

int DeleteAutorunValue()
{
    CRegistry registry;
    if (!OpenRunKey(&registry))
        return 0;
    // The result of the delete is not looked at; the check after it decides, so a value that was
    // absent from the start also gives 1.
    registry.DeleteValue(kRunValueName);
    return registry.ValueExists(kRunValueName) ? 0 : 1;
}

int CreateAutorunTask(int startupDelaySec)
{
    return TurnAutorunOn(true, startupDelaySec) == AutorunChange::Done ? 0 : 1;
}
