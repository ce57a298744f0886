// The test build of Tarnwick.exe: the program as it ships (its own main file and resources), with two
// statics more. One lets a test present the security of the program's location through the environment
// (tests/common/TestLocation.h): the tests' Wine prefix cannot protect a folder, so the autostart scenarios
// run this build; the program that ships reads the file system only. The other sets up the virtual laptop
// that TARNWICK_VIRTUAL_LAPTOP names before the program starts, also for a start with "/logon", which the
// program that ships runs on the real computer whatever its environment says (a name that is no profile is
// left to the program's own start-up, which reports it).
#include "platform/virtual/VirtualLaptopStartup.h"
#include "tests/common/TestLocation.h"

namespace {

const bool g_testLocationPresented = UseTestLocationFromEnvironment();
const bool g_virtualLaptopInstalled = InstallVirtualLaptopFromEnvironment(nullptr);

}  // namespace
