/*
 * Replaces the reader of object security with one that answers every path from an environment
 * variable's text.
 */
#include "tests/common/TestLocation.h"

#include <windows.h>

#include <string>
#include <vector>

#include "app/autorun/ProgramLocation.h"

const wchar_t kTestLocationSddlVariable[] = L"TARNWICK_TEST_LOCATION_SDDL";

bool UseTestLocationFromEnvironment()
{
    const DWORD size = ::GetEnvironmentVariableW(kTestLocationSddlVariable, nullptr, 0);
    // The size counts the terminator: 0 is an unset variable, 1 an empty one.
    if (size <= 1)
        return false;
    std::vector<wchar_t> text(size);
    ::GetEnvironmentVariableW(kTestLocationSddlVariable, text.data(), size);
    const std::wstring sddl(text.data());
    SetObjectSecurityReader([sddl](const std::wstring&) { return ObjectSecurityFromSddl(sddl.c_str()); });
    return true;
}
