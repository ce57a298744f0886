// Choosing the machine at start-up: TARNWICK_VIRTUAL_LAPTOP selects a profile, in a test executable and
// in Tarnwick.exe; without it the real machine serves and nothing of the virtual laptop exists.
#include <gtest/gtest.h>

#include <string>

#include "app/AppTexts.h"
#include "engine/machine/AcpiWmi.h"
#include "driver/DeviceProtocol.h"
#include "platform/virtual/VirtualLaptopStartup.h"
#include "platform/virtual/LaptopProfileModel.h"
#include "resources/resource.h"
#include "tests/common/AcceptedAgreements.h"
#include "tests/common/PollUntil.h"
#include "tests/virtual/VirtualLaptopTestSupport.h"

namespace {

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

bool HasControlBlock(DWORD processId)
{
    CSharedLaptopBlock block;
    return block.Open(processId);
}

// What the program's seams give on the laptop installed from the environment, as an exit code: 0 when
// every seam gives the mobile Core 2 Duo's values, else the number of the first seam that does not.
int CheckSeamsOfTheMobileCore2Duo()
{
    std::wstring error;
    if (!InstallVirtualLaptopFromEnvironment(&error))
        return 10;
    if (InstalledVirtualLaptop() == nullptr || &Machine() != InstalledVirtualLaptop())
        return 11;
    uint32_t r[4];
    Machine().Cpuid(1, 0, r);
    if (r[0] != 0x6FD)
        return 12;
    if (OpenDriver() != DriverOpen::Opened || (ReadMsr64(MSR_IA32_PERF_STATUS) & 0xFFFF) != 0x0C29 || ReadBusClockKhz() != 166667)
        return 13;
    AcpiPssTable* table = Machine().ReadAcpiPStates();
    const bool acpi = table != nullptr && AcpiStateCount(table->processors[0]) == 4 &&
                      table->processors[0]->State[0].Control == 0x0C29;
    FreeAcpiPssTable(table);
    if (!acpi)
        return 14;
    SYSTEM_POWER_STATUS power;
    if (!Machine().GetPowerStatus(&power) || power.ACLineStatus != 1)
        return 15;
    CVirtualLaptopControl control;
    if (!control.Open(GetCurrentProcessId()))
        return 16;
    control.SetPowerSource(kPowerOnBattery);
    if (!Machine().GetPowerStatus(&power) || power.ACLineStatus != 0)
        return 17;
    std::wstring again;
    if (!InstallVirtualLaptopFromEnvironment(&again) || &Machine() != InstalledVirtualLaptop())
        return 18;  // a second call changes nothing
    return 0;
}

// The main window's "Exit" (its notification-area menu): the program ends in order.
constexpr WPARAM kTrayExitCommand = 32776;
constexpr int kMainWindowLogo = IDC_LOGO;  // the logo band: only the main window has it

struct ChildResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::wstring messageText;  // the text of the message box the child showed, if any
};

struct FindMessageBox {
    DWORD processId;
    HWND found;        // a visible dialog of the process other than the main window: a message box
    HWND mainWindow;   // the main window (it has the logo band)
};

BOOL CALLBACK FindDialogOfProcess(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<FindMessageBox*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (pid != search->processId || std::wstring(className) != L"#32770")
        return TRUE;
    // The refusal's message box has the main window's caption; only the main window has the logo band.
    if (GetDlgItem(window, kMainWindowLogo) != nullptr)
        search->mainWindow = window;
    else if (IsWindowVisible(window) && search->found == nullptr)
        search->found = window;
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM context)
{
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (std::wstring(className) == L"Static") {
        wchar_t text[1024] = {};
        SendMessageW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
        reinterpret_cast<std::wstring*>(context)->append(text);
    }
    return TRUE;
}

// Starts Tarnwick.exe with TARNWICK_VIRTUAL_LAPTOP set to a value; reads and answers a message box it
// shows; returns how it ended.
ChildResult RunTarnwick(const wchar_t* profile)
{
    ChildResult result;
    SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, profile);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring command = L"\"" + ExecutableFolder() + L"Tarnwick.exe\"";
    const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, nullptr);
    if (!started)
        return result;
    PollUntil([&] {
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT)
            return true;
        FindMessageBox search = {pi.dwProcessId, nullptr, nullptr};
        EnumWindows(FindDialogOfProcess, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr && result.messageText.empty()) {
            // The box may still be filling in its controls: answer it once its text is there.
            EnumChildWindows(search.found, CollectStaticText, reinterpret_cast<LPARAM>(&result.messageText));
            if (!result.messageText.empty())
                PostMessageW(search.found, WM_COMMAND, IDOK, 0);
        } else if (search.found == nullptr && search.mainWindow != nullptr) {
            // The running main window (its pages have texts of their own): ended through its menu's Exit.
            PostMessageW(search.mainWindow, WM_COMMAND, kTrayExitCommand, 0);
        }
        return false;
    }, 60000, 50);
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(pi.hProcess, 0xDEAD);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

}  // namespace

TEST(VirtualStartup, WithoutTheVariableTheRealMachineServes)
{
    for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L""}) {
        SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, value);
        std::wstring error;
        EXPECT_TRUE(InstallVirtualLaptopFromEnvironment(&error));
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(InstalledVirtualLaptop(), nullptr);
        EXPECT_EQ(&Machine(), &RealMachine());
        EXPECT_FALSE(HasControlBlock(GetCurrentProcessId())) << "no control block was made";
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        EXPECT_EQ(Machine().ProcessorCount(), info.dwNumberOfProcessors);
    }
    SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, nullptr);
}

TEST(VirtualStartup, AnUnknownProfileIsAClearErrorAndInstallsNothing)
{
    SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, L"core3quad");
    std::wstring error;
    EXPECT_FALSE(InstallVirtualLaptopFromEnvironment(&error));
    SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, nullptr);
    EXPECT_NE(error.find(L"\"core3quad\""), std::wstring::npos) << "names the value";
    EXPECT_NE(error.find(L"core2duo-mobile, core2duo-mobile-ee, penryn-slfm"), std::wstring::npos) << "lists the profiles";
    EXPECT_EQ(InstalledVirtualLaptop(), nullptr);
    EXPECT_EQ(&Machine(), &RealMachine());
    EXPECT_FALSE(HasControlBlock(GetCurrentProcessId()));
}

TEST(VirtualStartup, TheNamedProfileServesEverySeam)
{
    // Installed for the rest of a process: the check runs in a child process of its own.
    EXPECT_EXIT(
        {
            SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, L"core2duo-mobile");
            ExitProcess(static_cast<UINT>(CheckSeamsOfTheMobileCore2Duo()));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(VirtualStartup, TheStabilityVariableChoosesTheModel)
{
    // Each start installs a laptop for the rest of its process: each runs in a child process of its own.
    struct Case {
        const wchar_t* value;
        uint32_t model;
    };
    for (const Case& c : {Case{nullptr, kStabilityRandom}, Case{L"random", kStabilityRandom},
                          Case{L"strict", kStabilityStrict}}) {
        EXPECT_EXIT(
            {
                SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, L"core2duo-mobile");
                SetEnvironmentVariableW(TARNWICK_VIRTUAL_STABILITY_VARIABLE, c.value);
                std::wstring error;
                if (!InstallVirtualLaptopFromEnvironment(&error) || InstalledVirtualLaptop() == nullptr)
                    ExitProcess(10);
                const VirtualLaptopBlock* b = InstalledVirtualLaptop()->Control();
                ExitProcess(b->stabilityModel == c.model && b->crashVidDistance == kCrashVidDistance ? 0 : 11);
            },
            ::testing::ExitedWithCode(0), "")
            << (c.value != nullptr ? "with " : "without the variable") << (c.value != nullptr ? Narrow(c.value) : "");
    }

    // Anything else is refused before a laptop is made.
    SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, L"core2duo-mobile");
    SetEnvironmentVariableW(TARNWICK_VIRTUAL_STABILITY_VARIABLE, L"sometimes");
    std::wstring error;
    EXPECT_FALSE(InstallVirtualLaptopFromEnvironment(&error));
    SetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, nullptr);
    SetEnvironmentVariableW(TARNWICK_VIRTUAL_STABILITY_VARIABLE, nullptr);
    EXPECT_NE(error.find(L"TARNWICK_VIRTUAL_STABILITY"), std::wstring::npos) << "names the variable";
    EXPECT_NE(error.find(L"\"strict\""), std::wstring::npos) << "and what it takes";
    EXPECT_EQ(InstalledVirtualLaptop(), nullptr);
    EXPECT_FALSE(HasControlBlock(GetCurrentProcessId()));
}

TEST(VirtualStartup, TarnwickRunsOnTheNamedProfileAndRefusesAnUnknownOne)
{
    // As a user leaves the machine who accepted the agreement and the notice on this processor: no
    // configuration of an earlier run (another processor, a crash) asks anything, and no first-run
    // document stands before the main window.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Brakmoorwell LLC\\Tarnwick");
    ASSERT_TRUE(StoreAcceptedAgreements(FindLaptopProfile("core2duo-mobile")->signature));
    ChildResult good = RunTarnwick(L"core2duo-mobile");
    EXPECT_EQ(good.exitCode, 0u);
    EXPECT_TRUE(good.messageText.empty());

    ChildResult bad = RunTarnwick(L"no-such-laptop");
    EXPECT_EQ(bad.exitCode, 1u);
    EXPECT_NE(bad.messageText.find(L"\"no-such-laptop\""), std::wstring::npos) << "the message names the value";
    EXPECT_NE(bad.messageText.find(L"nehalem-percore"), std::wstring::npos) << "and lists the profiles";
}
