// The program's own keys, relative to HKEY_LOCAL_MACHINE.
#ifndef TARNWICK_ENGINE_CONFIG_PRODUCTKEY_H
#define TARNWICK_ENGINE_CONFIG_PRODUCTKEY_H

#include <string>

// The configuration: "SOFTWARE\<maker>\<product>". A start that finds it missing is a first run.
std::wstring ProductKeyPath();

// The driver copies the program made (DriverCopyRecord.h): beside the product key, not in it, so that
// loading the driver never makes a first run look like a later one.
std::wstring DriverCopiesKeyPath();

#endif
