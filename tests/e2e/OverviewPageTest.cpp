// The configuration window on the virtual laptop, from outside: the tree and the Overview page, CPU
// management off at the first start, switched on (the virtual processor's ratio follows its load) and off
// again (the Windows power-scheme values go back), and the choice kept across a restart.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/CVelthorncascadeDlg.h"
#include "engine/config/ConfigBlob.h"
#include "engine/config/PowerSchemeGuard.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "resources/resource.h"
#include "tests/e2e/E2eHarness.h"

using namespace e2e;

namespace {

constexpr size_t kMobileCore2DuoPStates = 7;
// The mobile Core 2 Duo's lowest and highest ratios (FID bytes).
constexpr uint32_t kLowestFid = 6;
constexpr uint32_t kHighestFid = 12;
// The governor moves one P-state per 200 ms at most under "Balanced": all the way in well under this.
constexpr DWORD kGovernorBoundMs = 15000;
// How long a processor left to itself is watched for a change that a running governor would make in its
// first fifth of a second.
constexpr DWORD kUngovernedWatchMs = 3000;
constexpr int kNavigationTreeId = 101;

std::wstring ProgramString(UINT id)
{
    wchar_t text[256] = {};
    ::LoadStringW(::GetModuleHandleW(nullptr), id, text, 256);
    return text;
}

bool PollUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (done())
            return true;
        if (::GetTickCount64() >= deadline)
            return false;
        ::Sleep(50);
    }
}

// True when some pixel of the window's rectangle on the screen has this colour.
bool ShowsColour(HWND window, COLORREF colour)
{
    const RECT rect = ScreenRect(window);
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
            if (ScreenPixel(x, y) == colour)
                return true;
    return false;
}

// Windows power-scheme values the guard saved before pinning them (under one sub-key per scheme), and
// has not written back yet.
size_t SavedWindowsValues()
{
    HKEY key = nullptr;
    const std::wstring path = ProductKey() + L"\\" + kSubstitutionsKeyName;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    size_t values = 0;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (::RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY scheme = nullptr;
        if (::RegOpenKeyExW(key, name, 0, KEY_READ, &scheme) != ERROR_SUCCESS)
            continue;
        DWORD count = 0;
        ::RegQueryInfoKeyW(scheme, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                           nullptr, nullptr);
        values += count;
        ::RegCloseKey(scheme);
    }
    ::RegCloseKey(key);
    return values;
}

class OverviewPage : public ::testing::Test {
protected:
    void SetUp() override { DeleteProductKey(); }
    void TearDown() override
    {
        run.Kill();
        DeleteProductKey();
    }

    // Starts the program, waits for the shown main window and opens its virtual laptop.
    bool Start()
    {
        laptop = std::make_unique<CVirtualLaptopControl>();
        if (!run.Start()) {
            ADD_FAILURE() << "Tarnwick.exe did not start";
            return false;
        }
        window = run.WaitForMainWindow();
        if (window == nullptr || !WaitForVisibility(window, true)) {
            ADD_FAILURE() << "no main window";
            return false;
        }
        Settle(window);
        if (!laptop->Open(run.Id())) {
            ADD_FAILURE() << "no virtual laptop";
            return false;
        }
        return true;
    }
    void ExitCleanly()
    {
        ASSERT_TRUE(Command(window, ID_TRAY_EXIT));
        DWORD code = 0xDEAD;
        ASSERT_TRUE(run.WaitForExit(&code)) << "ends after Exit";
        EXPECT_EQ(code, 0u);
    }
    HWND Control(int id) { return FindDescendant(window, id); }
    std::wstring Text(int id) { return TextOf(Control(id)); }
    // Clicks a link of the Overview page as the mouse would (the page gets BN_CLICKED) and waits until
    // the program has handled it.
    void Click(int id)
    {
        HWND link = Control(id);
        ASSERT_NE(link, nullptr) << "control " << id;
        ASSERT_TRUE(Send(link, BM_CLICK, 0, 0));
        Settle(window);
    }
    void SetAllLoads(int percent)
    {
        for (uint32_t core = 0; core < 2; ++core)
            laptop->SetCoreLoad(core, percent);
    }
    bool EveryCoreRuns(uint32_t fid)
    {
        VirtualLaptopState state{};
        if (!laptop->ReadState(&state))
            return false;
        for (uint32_t core = 0; core < state.coreCount; ++core)
            if (state.cores[core].fid != fid)
                return false;
        return state.coreCount > 0;
    }
    uint32_t FirstCoreFid()
    {
        VirtualLaptopState state{};
        return laptop->ReadState(&state) ? state.cores[0].fid : 0;
    }
    // The stored configuration's CPU management switch; -1 when it cannot be read.
    int StoredManagementSwitch()
    {
        const std::vector<uint8_t> saved = ReadProductValue(L"ConfigurationData");
        ConfigBlobLimits limits;
        limits.pStateCount = kMobileCore2DuoPStates;
        ConfigurationBlob blob;
        if (ReadConfigurationBlob(saved.data(), saved.size(), limits, &blob) != BlobStatus::Ok)
            return -1;
        return blob.cpuManagementEnabled;
    }
    void ExpectManagementShown(bool on)
    {
        EXPECT_EQ(Text(IDC_OVERVIEW_STATUS), ProgramString(on ? IDS_MANAGING : IDS_NOT_MANAGING));
        EXPECT_EQ(Text(IDC_MANAGEMENT_VALUE), ProgramString(on ? IDS_ON : IDS_OFF));
        EXPECT_EQ(Text(IDC_SWITCH_MANAGEMENT), ProgramString(on ? IDS_DISABLE_MANAGEMENT : IDS_ENABLE_MANAGEMENT));
        if (on)
            EXPECT_FALSE(ShowsColour(Control(IDC_MANAGEMENT_VALUE), RGB(255, 0, 0))) << "\"On\" is black";
        else
            EXPECT_TRUE(ShowsColour(Control(IDC_MANAGEMENT_VALUE), RGB(255, 0, 0))) << "\"Off\" is red";
    }

    ProgramRun run;
    HWND window = nullptr;
    std::unique_ptr<CVirtualLaptopControl> laptop;
};

}  // namespace

TEST_F(OverviewPage, AtTheFirstStartManagementIsOffTheProfileAppliedAndNothingGoverns)
{
    ASSERT_TRUE(Start());
    HWND tree = Control(kNavigationTreeId);
    ASSERT_NE(tree, nullptr) << "the navigation tree";
    LRESULT items = 0;
    ASSERT_TRUE(Send(tree, TVM_GETCOUNT, 0, 0, &items));
    EXPECT_EQ(items, 5) << "About, Overview, the category \"Profiles\", the per-application page and Settings";
    EXPECT_EQ(ScreenRect(tree).right - ScreenRect(tree).left, 160 - 2) << "navigation width 160";
    ExpectManagementShown(false);
    for (int value : {IDC_UNDERVOLT_VALUE, IDC_THROTTLING_VALUE, IDC_PER_APP_VALUE})
        EXPECT_EQ(Text(value), ProgramString(IDS_OFF)) << value;
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_SWITCH_THROTTLING))) << "nothing enables clock modulation";
    for (int shown : {IDC_CONFIGURE_PROFILES, IDC_EDIT_PER_APP, IDC_RUN_VOLTAGE_WIZARD, IDC_LAUNCH_POWER_MONITOR})
        EXPECT_TRUE(::IsWindowVisible(Control(shown))) << "leads to its window or page: " << shown;
    for (int absent : {IDC_RESTORE_DEFAULTS})
        EXPECT_FALSE(::IsWindowVisible(Control(absent))) << "no target yet: " << absent;
    const std::string shot = SaveScreenshot("overview-page");
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());

    // Nothing governs: the idle processor stays at the ratio the loaded profile left.
    EXPECT_EQ(SavedWindowsValues(), 0u) << "the power-scheme guard never ran";
    SetAllLoads(0);
    const uint32_t fid = FirstCoreFid();
    EXPECT_FALSE(PollUntil([&] { return FirstCoreFid() != fid; }, kUngovernedWatchMs))
        << "the ratio stayed at " << fid;
    ExitCleanly();
    EXPECT_EQ(StoredManagementSwitch(), 0);
}

TEST_F(OverviewPage, SwitchingManagementOnGovernsTheProcessorAndOffRestoresTheWindowsValues)
{
    ASSERT_TRUE(Start());
    SetAllLoads(0);
    Click(IDC_SWITCH_MANAGEMENT);
    ExpectManagementShown(true);
    EXPECT_GT(SavedWindowsValues(), 0u) << "the guard saved the Windows values it pinned";
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "idle: the lowest ratio";
    SetAllLoads(100);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid); }, kGovernorBoundMs)) << "busy: the highest ratio";
    const std::string shot = SaveScreenshot("overview-page-managing");
    EXPECT_FALSE(shot.empty());

    Click(IDC_SWITCH_MANAGEMENT);
    ExpectManagementShown(false);
    EXPECT_EQ(SavedWindowsValues(), 0u) << "the Windows values went back";
    SetAllLoads(0);
    EXPECT_FALSE(PollUntil([&] { return !EveryCoreRuns(kHighestFid); }, kUngovernedWatchMs))
        << "no governor moves the idle processor down any more";
    ExitCleanly();
    EXPECT_EQ(StoredManagementSwitch(), 0);
}

TEST_F(OverviewPage, ManagementSwitchedOnIsResumedAtTheNextStart)
{
    ASSERT_TRUE(Start());
    Click(IDC_SWITCH_MANAGEMENT);
    ExpectManagementShown(true);
    ExitCleanly();
    EXPECT_EQ(StoredManagementSwitch(), 1);
    EXPECT_EQ(SavedWindowsValues(), 0u) << "the end of the program restored the Windows values";

    ASSERT_TRUE(Start());
    ExpectManagementShown(true);
    EXPECT_GT(SavedWindowsValues(), 0u) << "the guard runs again";
    SetAllLoads(0);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "governed from the start";
    ExitCleanly();
    EXPECT_EQ(StoredManagementSwitch(), 1);
}
