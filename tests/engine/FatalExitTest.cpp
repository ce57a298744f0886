// The engine's fatal conditions, each in a child process: the message box (no owner, caption "Fatal
// Error") carries the exact text, the process waits for it, and ends with exit code -1 once it is answered.
#include <cpuid.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/EngineTexts.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/MessageBoxWatcher.h"

namespace {

constexpr DWORD kBoxTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 20000;

std::wstring ChildExe()
{
    return ExecutableDirectory() + L"engine_child.exe";
}

struct FatalCase {
    const char* name;
    const wchar_t* arguments;
    const wchar_t* text;
};

void ExpectFatal(const FatalCase& c)
{
    SCOPED_TRACE(c.name);
    ChildProcess child;
    ASSERT_TRUE(child.Start(ChildExe(), c.arguments, {{L"TARNWICK_VIRTUAL_LAPTOP", L""}}));
    MessageBoxSeen box;
    ASSERT_TRUE(WaitForMessageBox(child.Id(), child.Handle(), kFatalCaption, kBoxTimeoutMs, &box))
        << "no \"Fatal Error\" box appeared";
    EXPECT_EQ(box.text, c.text);
    EXPECT_TRUE(child.Running()) << "the process waits for the box to be answered";
    ASSERT_TRUE(PressFirstButton(box.window));
    DWORD code = 0;
    ASSERT_TRUE(child.WaitForExit(kExitTimeoutMs, &code)) << "the process did not end after the box";
    EXPECT_EQ(code, 0xFFFFFFFFu);
}

bool HostIsIntel()
{
    unsigned a, b, c, d;
    __cpuid(0, a, b, c, d);
    return b == 0x756E6547u && d == 0x49656E69u && c == 0x6C65746Eu;
}

}  // namespace

TEST(FatalExit, RefusedProcessorsAndMissingTables)
{
    const FatalCase cases[] = {
        {"another vendor", L"--machine=fake:other-vendor --run=initialize", kTextUnsupportedCpu},
        {"a class-5 signature", L"--machine=fake:old-class --run=initialize", kTextUnsupportedCpu},
        {"no Enhanced SpeedStep", L"--machine=fake:no-eist --run=initialize", kTextNoEnhancedSpeedStep},
        {"SpeedStep off and locked", L"--machine=fake:eist-off-locked --run=initialize",
         kTextEnhancedSpeedStepDisabled},
        {"no ACPI table after every try", L"--machine=fake:no-acpi --run=initialize", kTextNoAcpiTable},
        {"no ratio to build a table from", L"--machine=fake:no-ratio --run=initialize", kTextNoPStateTable},
    };
    for (const FatalCase& c : cases)
        ExpectFatal(c);
}

TEST(FatalExit, RealMachineOnThisHost)
{
    if (HostIsIntel())
        GTEST_SKIP() << "the real path refuses only processors of other makers";
    ExpectFatal({"the real machine", L"--machine=real --run=detect", kTextUnsupportedCpu});
}

TEST(FatalExit, SupportedProcessorsStartWithoutAMessage)
{
    for (const wchar_t* arguments : {L"--machine=fake:core2duo --run=initialize",
                                     L"--machine=fake:eist-off-settable --run=initialize"}) {
        ChildProcess child;
        ASSERT_TRUE(child.Start(ChildExe(), arguments, {{L"TARNWICK_VIRTUAL_LAPTOP", L""}}));
        DWORD code = 1;
        ASSERT_TRUE(child.WaitForExit(kExitTimeoutMs, &code));
        EXPECT_EQ(code, 0u) << std::string(arguments, arguments + wcslen(arguments));
    }
}
