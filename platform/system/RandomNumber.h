// Numbers no one can foresee, for the names of what the program makes where others could make a name
// first (a temporary file beside a saved one, the driver copy's folder).
#ifndef TARNWICK_PLATFORM_SYSTEM_RANDOMNUMBER_H
#define TARNWICK_PLATFORM_SYSTEM_RANDOMNUMBER_H

#include <cstdint>

// 64 bits from the system's random source; false when it gave none.
bool RandomNumber(uint64_t* number);

#endif
