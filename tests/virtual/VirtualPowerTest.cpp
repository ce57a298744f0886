// The power source through GetSystemPowerStatus's seam, switched from this process and from another one,
// and the in-memory power schemes behind the PowrProf functions.
#include <gtest/gtest.h>

#include <windows.h>

#include <powrprof.h>

#include <string>

#include "platform/virtual/VirtualPowerScheme.h"
#include "tests/common/PollUntil.h"
#include "tests/virtual/VirtualLaptopTestSupport.h"

namespace {

// Returns 1 on AC, 0 on battery and 255 when the source is unknown, as Windows defines
// ACLineStatus.
BYTE LineStatus()
{
    SYSTEM_POWER_STATUS s;
    EXPECT_TRUE(Machine().GetPowerStatus(&s));
    return s.ACLineStatus;
}

// Runs VirtualLaptopCtl (beside this test) with arguments; its exit code, and its output in *output.
DWORD RunControlTool(const std::wstring& arguments, std::string* output)
{
    // Makes the pipe's handles inheritable, which the child needs in order to write to its end.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return 0xFFFFFFFF;
    // The read end stays private to this process; an inherited copy would keep the pipe readable
    // from the child's side.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    // Errors go into the same pipe, so a failed check can print what the tool complained about.
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    // The path is quoted because the folder may contain spaces. The string is a local, writable
    // one since CreateProcessW may modify the command line it is given.
    std::wstring command = L"\"" + ExecutableFolder() + L"VirtualLaptopCtl.exe\" " + arguments;
    const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // This has to come before the reading: while this process holds a write end, ReadFile would
    // not report the end of the output when the tool exits, and the loop would hang.
    CloseHandle(writeEnd);
    // This value remains when the tool could not be started, so it cannot pass for success.
    DWORD code = 0xFFFFFFFF;
    if (started) {
        char buffer[4096];
        DWORD n = 0;
        // The output is drained before the wait for the exit, because a tool blocked on a full
        // pipe would never end. Text is appended, so a caller that wants one run's output alone
        // clears the string first.
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
            output->append(buffer, n);
        // The wait is bounded. A tool still running after it yields STILL_ACTIVE (259) as its
        // code, not zero.
        WaitForSingleObject(pi.hProcess, kPollBoundMs);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    return code;
}


}  // namespace

TEST(VirtualPowerSource, TheSwitchIsSeenThroughTheSeam)
{
    ScopedLaptop on("core2duo-mobile");
    EXPECT_EQ(LineStatus(), 1) << "on AC at first";
    on.control.SetPowerSource(kPowerOnBattery);
    SYSTEM_POWER_STATUS s;
    ASSERT_TRUE(Machine().GetPowerStatus(&s));
    EXPECT_EQ(s.ACLineStatus, 0);
    // Bit 8 of BatteryFlag means charging. It is tested alone here, while the unknown state below
    // sets the whole byte to 255.
    EXPECT_EQ(s.BatteryFlag & 8, 0) << "not charging";
    EXPECT_EQ(s.BatteryLifePercent, 80);
    on.control.SetPowerSource(kPowerUnknown);
    ASSERT_TRUE(Machine().GetPowerStatus(&s));
    EXPECT_EQ(s.ACLineStatus, 255);
    EXPECT_EQ(s.BatteryFlag, 255);
    EXPECT_FALSE(Machine().GetPowerStatus(nullptr));
}

TEST(VirtualPowerSource, AnotherProcessSwitchesItThroughTheControlBlock)
{
    // The second argument publishes the laptop, so that the tool, a separate process, can find it
    // by this process's id.
    ScopedLaptop on("core2duo-mobile", true);
    ASSERT_TRUE(on.laptop.Ready());
    const std::wstring pid = std::to_wstring(GetCurrentProcessId());
    std::string output;
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" power battery", &output), 0u) << output;
    EXPECT_EQ(LineStatus(), 0);
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" power ac", &output), 0u) << output;
    EXPECT_EQ(LineStatus(), 1);
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" load 1 40", &output), 0u) << output;
    // RunControlTool returns after the tool has ended, so its write to the shared block can be
    // read directly.
    EXPECT_EQ(on.control.Block()->coreLoadPercent[1], 40);
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" time-scale 8", &output), 0u) << output;
    EXPECT_EQ(on.control.Block()->timeScale, 8u);

    // Earlier runs have appended their text; clearing it makes the searches below see this state
    // report only.
    output.clear();
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" state", &output), 0u) << output;
    EXPECT_NE(output.find("profile core2duo-mobile"), std::string::npos) << output;
    EXPECT_NE(output.find("core 1: FID 0x0C"), std::string::npos) << output;
    EXPECT_NE(output.find("0x0C:0x21"), std::string::npos) << "the hidden thresholds: " << output;

    // A ratio's threshold set from outside, uneven against its neighbours, is what the laptop now holds.
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" stable-vid 0x0b 0x26", &output), 0u) << output;
    output.clear();
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" state", &output), 0u) << output;
    // By the profile's line, ratio 11 would need 17 + 13.3, rounded up to 31 (0x1F). The new 0x26
    // even exceeds ratio 12's 0x21, which shows that a set threshold is neither smoothed nor
    // reordered.
    EXPECT_NE(output.find("0x0B:0x26 0x0C:0x21"), std::string::npos) << output;
    // The tool reads these numbers as hexadecimal without a prefix: 0d is 13, one above the
    // highest ratio, and 40 is 64, one above the largest VID. Both runs append to the output,
    // which still holds the state report for the check of the defaults.
    EXPECT_NE(RunControlTool(L"--pid " + pid + L" stable-vid 0d 20", &output), 0u) << "no ratio 13";
    EXPECT_NE(RunControlTool(L"--pid " + pid + L" stable-vid 0c 40", &output), 0u) << "VIDs have six bits";

    // How the processor fails below its thresholds: the strict model and a nearer crash, shown by "state".
    EXPECT_NE(output.find("stability random, crash 4 VID steps below"), std::string::npos) << "the defaults: " << output;
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" stability strict", &output), 0u) << output;
    EXPECT_EQ(on.control.Block()->stabilityModel, kStabilityStrict);
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" crash-distance 2", &output), 0u) << output;
    EXPECT_EQ(on.control.Block()->crashVidDistance, 2u);
    output.clear();
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" state", &output), 0u) << output;
    EXPECT_NE(output.find("stability strict, crash 2 VID steps below"), std::string::npos) << output;
    EXPECT_NE(output.find("thermal reads 0"), std::string::npos) << "nothing read the thermal status yet: " << output;
    ASSERT_EQ(RunControlTool(L"--pid " + pid + L" stability random", &output), 0u) << output;
    EXPECT_EQ(on.control.Block()->stabilityModel, kStabilityRandom);
    EXPECT_NE(RunControlTool(L"--pid " + pid + L" stability sometimes", &output), 0u);
    EXPECT_NE(RunControlTool(L"--pid " + pid + L" crash-distance 5", &output), 0u) << "at most four steps";
    EXPECT_NE(RunControlTool(L"--pid " + pid + L" crash-distance 0", &output), 0u);
    // The 2 was set before the refused 5 and 0, so it shows that both were rejected before
    // anything was stored.
    EXPECT_EQ(on.control.Block()->crashVidDistance, 2u) << "a refused distance changes nothing";

    // Cores count from 0, so a laptop with two cores ends at core 1.
    EXPECT_NE(RunControlTool(L"--pid " + pid + L" load 2 40", &output), 0u) << "no core 2";
    EXPECT_NE(RunControlTool(L"--pid " + pid + L" power sideways", &output), 0u);
    EXPECT_NE(RunControlTool(L"--pid 4 state", &output), 0u) << "no laptop there";
}

// Binds the scheme functions and takes them through one sequence: find the active scheme, list its
// processor settings, read and write values, then activate another scheme. The GUID found first is
// the scheme that the later reads and writes address.
TEST(VirtualPowerScheme, TheSevenFunctionsWorkOnTheStore)
{
    ScopedLaptop on("core2duo-mobile");
    PowerSchemeFunctions f = {};
    ASSERT_TRUE(Machine().BindPowerScheme(&f));

    GUID* active = nullptr;
    ASSERT_EQ(f.PowerGetActiveScheme(nullptr, &active), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(active, nullptr);
    // PowerGetActiveScheme hands over memory that the caller must release with LocalFree. The GUID
    // is copied first because it is needed until the end of the test.
    const GUID balanced = *active;
    EXPECT_EQ(balanced.Data1, 0x381b4222u);
    LocalFree(active);

    // The processor subgroup lists three settings, then no more.
    int settings = 0;
    // The loop has no bound of its own: it ends at the first result other than success, and that
    // result must be the regular end of the list.
    for (ULONG i = 0;; ++i) {
        GUID setting;
        DWORD size = sizeof setting;
        const DWORD r = f.PowerEnumerate(nullptr, &balanced, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                                         ACCESS_INDIVIDUAL_SETTING, i, reinterpret_cast<UCHAR*>(&setting), &size);
        if (r != ERROR_SUCCESS) {
            EXPECT_EQ(r, static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
            break;
        }
        ++settings;
    }
    EXPECT_EQ(settings, 3);
    DWORD size = 0;
    // A null buffer asks only for the size: the call succeeds and writes the needed bytes to size.
    EXPECT_EQ(f.PowerEnumerate(nullptr, nullptr, nullptr, 16, 0, nullptr, &size), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(size, sizeof(GUID)) << "the size a scheme's GUID needs";

    DWORD value = 0;
    ULONG type = 0;
    // The size is both input and output, the room offered and then the room needed, so it is set
    // again before each read.
    size = sizeof value;
    ASSERT_EQ(f.PowerReadACValue(nullptr, &balanced, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                                 &GUID_PROCESSOR_THROTTLE_MINIMUM, &type, reinterpret_cast<UCHAR*>(&value), &size),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<ULONG>(REG_DWORD));
    EXPECT_EQ(value, 5u);
    // Two bytes cannot hold a DWORD: the read fails and reports the 4 bytes needed. The null type
    // pointer shows that the type is optional.
    size = 2;
    EXPECT_EQ(f.PowerReadDCValue(nullptr, &balanced, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                                 &GUID_PROCESSOR_THROTTLE_MINIMUM, nullptr, reinterpret_cast<UCHAR*>(&value), &size),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 4u);

    // The 80 is written and read back on the battery side, the DC value, which is stored under the
    // same setting GUID as the AC value.
    ASSERT_EQ(f.PowerWriteDCValueIndex(nullptr, &balanced, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                                       &GUID_PROCESSOR_THROTTLE_MAXIMUM, 80),
              static_cast<DWORD>(ERROR_SUCCESS));
    size = sizeof value;
    ASSERT_EQ(f.PowerReadDCValue(nullptr, &balanced, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                                 &GUID_PROCESSOR_THROTTLE_MAXIMUM, nullptr, reinterpret_cast<UCHAR*>(&value), &size),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 80u);
    // The setting is a percentage, so 101 is the first value out of range.
    EXPECT_EQ(f.PowerWriteACValueIndex(nullptr, &balanced, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                                       &GUID_PROCESSOR_THROTTLE_MAXIMUM, 101),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A subgroup's GUID in the place of a setting is not found, even though the GUID itself is
    // known.
    EXPECT_EQ(f.PowerWriteACValueIndex(nullptr, &balanced, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                                       &GUID_PROCESSOR_SETTINGS_SUBGROUP, 1),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The count is compared with its value before the call, so the test does not depend on
    // activations made earlier.
    const uint32_t activations = VirtualPowerSchemeActivations();
    ASSERT_EQ(f.PowerSetActiveScheme(nullptr, &GUID_MIN_POWER_SAVINGS), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(VirtualPowerSchemeActivations(), activations + 1);
    ASSERT_EQ(f.PowerGetActiveScheme(nullptr, &active), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(active->Data1, GUID_MIN_POWER_SAVINGS.Data1);
    LocalFree(active);
    // A setting's GUID names no scheme, so it cannot be activated.
    EXPECT_EQ(f.PowerSetActiveScheme(nullptr, &GUID_PROCESSOR_THROTTLE_MAXIMUM),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
