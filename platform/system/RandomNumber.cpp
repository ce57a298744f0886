/*
 * Fills the caller's 64-bit number with random bytes from RtlGenRandom.
 */
#include "platform/system/RandomNumber.h"

#include <windows.h>
#include <ntsecapi.h>

bool RandomNumber(uint64_t* number)
{
    return ::RtlGenRandom(number, sizeof *number) != FALSE;
}
