// Choosing the machine at start-up: when TARNWICK_VIRTUAL_LAPTOP names a profile, the virtual laptop of
// that profile serves the program's seams for the rest of the process, its control block is published
// under this process's id (with the settings of the variables below) and its fault hook is handed to the
// stress kit. Without the variable (or with an
// empty value) nothing of the virtual laptop is touched and the real machine serves.
#ifndef TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOPSTARTUP_H
#define TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOPSTARTUP_H

#include <string>

class CVirtualLaptop;

#define TARNWICK_VIRTUAL_LAPTOP_VARIABLE L"TARNWICK_VIRTUAL_LAPTOP"
// A decimal count of the device's first opens that fail, set in the control block before the program opens
// the device: the driver's opens at start-up come before any other process could reach the block.
#define TARNWICK_VIRTUAL_FAIL_OPENS_VARIABLE L"TARNWICK_VIRTUAL_FAIL_OPENS"
// "strict": below a ratio's stable VID every squaring of the stress test goes wrong, from the first one on
// (the control block's stability model, set before any stress test can run); missing, empty or "random":
// now and then.
#define TARNWICK_VIRTUAL_STABILITY_VARIABLE L"TARNWICK_VIRTUAL_STABILITY"

// Call once, at start-up, before any thread uses the seams. True when the program may go on (on the real
// machine or on the virtual laptop); false with a message for the user when the variable names no profile
// or the laptop cannot be set up (or TARNWICK_VIRTUAL_STABILITY names no stability model).
bool InstallVirtualLaptopFromEnvironment(std::wstring* error);

// The laptop installed at start-up, or null.
CVirtualLaptop* InstalledVirtualLaptop();

#endif
