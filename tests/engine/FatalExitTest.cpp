// The engine's fatal conditions, each in a child process: the message box (no owner, caption "Fatal
// Error") carries the exact text, the process waits for it, and ends with exit code -1 once it is answered.
#include <gtest/gtest.h>

#include <string>

#include "engine/cpu/EngineTexts.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/HostProcessor.h"
#include "tests/common/MessageBoxWatcher.h"

namespace {

// A child starts, detects and builds its table in about a second; on a host busy with other Wine worlds one
// took more than 20 s. The bounds only end a run that hangs.
constexpr DWORD kBoxTimeoutMs = 120000;
constexpr DWORD kExitTimeoutMs = 120000;

std::wstring ChildExe()
{
    return ExecutableDirectory() + L"engine_child.exe";
}

struct FatalCase {
    const char* name;
    const wchar_t* arguments;
    const wchar_t* text;
    const wchar_t* laptop;   // TARNWICK_VIRTUAL_LAPTOP for the child; empty: not set
};

void ExpectFatal(const FatalCase& c)
{
    SCOPED_TRACE(c.name);
    ChildProcess child;
    ASSERT_TRUE(child.Start(ChildExe(), c.arguments, {{L"TARNWICK_VIRTUAL_LAPTOP", c.laptop}}));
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

}  // namespace

// A processor that reports its highest ratio below the lowest (no virtual profile does): no table to govern.
TEST(FatalExit, NoRatioToBuildATableFrom)
{
    ExpectFatal({"no ratio", L"--machine=fake:no-ratio --run=initialize", kTextNoPStateTable, L""});
}

// The virtual laptop's refusal profiles, chosen through TARNWICK_VIRTUAL_LAPTOP as the program chooses.
TEST(FatalExit, VirtualLaptopRefusals)
{
    const wchar_t* run = L"--machine=env --run=initialize";
    const FatalCase cases[] = {
        {"another vendor", run, kTextUnsupportedCpu, L"other-vendor"},
        {"a class-5 signature", run, kTextUnsupportedCpu, L"old-class"},
        {"no Enhanced SpeedStep", run, kTextNoEnhancedSpeedStep, L"no-eist"},
        {"SpeedStep off and locked", run, kTextEnhancedSpeedStepDisabled, L"eist-off-locked"},
        {"no ACPI table after every try", run, kTextNoAcpiTable, L"no-acpi"},
    };
    for (const FatalCase& c : cases)
        ExpectFatal(c);
}

// Without TARNWICK_VIRTUAL_LAPTOP the program's own choice takes the real machine: under Wine it ends with the
// message its detection gives on this host (tests/common/HostProcessor.h), whoever made the host's processor.
TEST(FatalExit, RealMachineOnThisHost)
{
    ExpectFatal({"the real machine", L"--machine=env --run=initialize", FatalTextFor(RealMachineVerdictOnThisHost()),
                 L""});
}

TEST(FatalExit, SupportedProcessorsStartWithoutAMessage)
{
    for (const wchar_t* laptop : {L"core2duo-mobile", L"eist-off-settable", L"penryn-slfm"}) {
        ChildProcess child;
        ASSERT_TRUE(
            child.Start(ChildExe(), L"--machine=env --run=initialize", {{L"TARNWICK_VIRTUAL_LAPTOP", laptop}}));
        DWORD code = 1;
        ASSERT_TRUE(child.WaitForExit(kExitTimeoutMs, &code));
        EXPECT_EQ(code, 0u) << std::string(laptop, laptop + wcslen(laptop));
    }
}
