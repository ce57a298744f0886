// The virtual laptop's power schemes: an in-memory store behind the seven PowrProf functions the
// power-scheme guard binds (PowerGetActiveScheme, PowerEnumerate, PowerReadACValue, PowerReadDCValue,
// PowerWriteACValueIndex, PowerWriteDCValueIndex, PowerSetActiveScheme), with the same contracts:
// Windows error codes, the active scheme's GUID in LocalAlloc'd memory that the caller frees with
// LocalFree, buffer sizes reported when a buffer is missing or short.
//
// The store holds the three Windows 7 schemes (Balanced active) with the processor subgroup's maximum and
// minimum processor state and system cooling policy, and the disk subgroup's idle time-out.
#ifndef TARNWICK_PLATFORM_VIRTUAL_VIRTUALPOWERSCHEME_H
#define TARNWICK_PLATFORM_VIRTUAL_VIRTUALPOWERSCHEME_H

#include <windows.h>

#include <cstdint>

#include "engine/machine/Machine.h"

// Puts every scheme back to its initial values and makes Balanced active.
void ResetVirtualPowerSchemes();

// Fills the seven function pointers with the store's functions.
void BindVirtualPowerSchemes(PowerSchemeFunctions* functions);

// How often a scheme was made active since the last reset.
uint32_t VirtualPowerSchemeActivations();

// How often any of the seven functions was called since the last reset.
uint32_t VirtualPowerSchemeCalls();

// A power call that hangs: from now on every write of a value (PowerWriteACValueIndex,
// PowerWriteDCValueIndex) sets `entered` and waits until `release` is set, before it touches the store.
// Null handles end the hold for the writes that come after.
void HoldVirtualPowerSchemeWrites(HANDLE entered, HANDLE release);

#endif
