// The test build of Tarnwick.exe: the program as it ships (its own main file and resources), with one
// static more that lets a test present the security of the program's location through the environment
// (tests/common/TestLocation.h). The tests' Wine prefix cannot protect a folder, so the autostart scenarios
// run this build; the program that ships reads the file system only.
#include "tests/common/TestLocation.h"

namespace {

const bool g_testLocationPresented = UseTestLocationFromEnvironment();

}  // namespace
