// The Profiles page on the virtual laptop, from outside: reached from the Overview's "Manually configure"
// link, its battery choice kept while on AC and applied when the laptop goes on battery, and the choices
// kept across a restart.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/CVelthorncascadeDlg.h"
#include "engine/config/ConfigBlob.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "resources/resource.h"
#include "tests/e2e/E2eHarness.h"

using namespace e2e;

namespace {

constexpr size_t kMobileCore2DuoPStates = 7;
constexpr uint32_t kLowestFid = 6;
constexpr uint32_t kHighestFid = 12;
constexpr DWORD kGovernorBoundMs = 15000;
constexpr DWORD kUngovernedWatchMs = 3000;
// Between "Balanced" (up at 50 %) and "High Performance" (up at 40 %): only the latter goes up.
constexpr int kMiddleLoad = 45;
constexpr int kHighPerformance = 3;
constexpr int kPowerSaver = 1;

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

class ProfilesPage : public ::testing::Test {
protected:
    void SetUp() override { DeleteProductKey(); }
    void TearDown() override
    {
        run.Kill();
        DeleteProductKey();
    }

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
    void Click(int id)
    {
        HWND button = Control(id);
        ASSERT_NE(button, nullptr) << "control " << id;
        ASSERT_TRUE(Send(button, BM_CLICK, 0, 0));
        Settle(window);
    }
    // Chooses an entry of a drop-down list as the user would: the selection, then its notification.
    void Choose(int comboId, int index)
    {
        HWND combo = Control(comboId);
        ASSERT_NE(combo, nullptr) << "combo " << comboId;
        ASSERT_TRUE(Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
        ASSERT_TRUE(Send(::GetParent(combo), WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo)));
        Settle(window);
    }
    int Selection(int comboId)
    {
        LRESULT index = -1;
        Send(Control(comboId), CB_GETCURSEL, 0, 0, &index);
        return static_cast<int>(index);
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
    bool StoredBlob(ConfigurationBlob* blob)
    {
        const std::vector<uint8_t> saved = ReadProductValue(L"ConfigurationData");
        ConfigBlobLimits limits;
        limits.pStateCount = kMobileCore2DuoPStates;
        return ReadConfigurationBlob(saved.data(), saved.size(), limits, blob) == BlobStatus::Ok;
    }

    ProgramRun run;
    HWND window = nullptr;
    std::unique_ptr<CVirtualLaptopControl> laptop;
};

}  // namespace

TEST_F(ProfilesPage, TheBatteryChoiceWaitsForTheBatteryAndSurvivesARestart)
{
    ASSERT_TRUE(Start());
    laptop->SetPowerSource(kPowerOnAc);
    SetAllLoads(0);
    Click(IDC_SWITCH_MANAGEMENT);
    ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "idle: the lowest ratio";

    Click(IDC_CONFIGURE_PROFILES);
    HWND page = ::GetParent(Control(IDC_BATTERY_PROFILE));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(::IsWindowVisible(page)) << "the Overview's link shows the Profiles page";
    EXPECT_EQ(Selection(IDC_BATTERY_PROFILE), 2) << "Balanced at the first start";
    EXPECT_EQ(Selection(IDC_AC_PROFILE), 2);
    EXPECT_FALSE(::IsWindowVisible(Control(IDC_PROFILES_EDIT_PER_APP))) << "no per-application page yet";
    const std::string shot = SaveScreenshot("profiles-page");
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());

    SetAllLoads(kMiddleLoad);
    EXPECT_FALSE(PollUntil([&] { return !EveryCoreRuns(kLowestFid); }, kUngovernedWatchMs))
        << "Balanced on AC does not go up at this load";
    Choose(IDC_BATTERY_PROFILE, kHighPerformance);
    EXPECT_FALSE(PollUntil([&] { return !EveryCoreRuns(kLowestFid); }, kUngovernedWatchMs))
        << "a battery choice changes nothing while on AC";
    laptop->SetPowerSource(kPowerOnBattery);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid); }, kGovernorBoundMs))
        << "on battery the chosen High Performance goes up at this load";

    Choose(IDC_AC_PROFILE, kPowerSaver);
    Click(IDC_ALLOW_PER_APP);
    ExitCleanly();
    ConfigurationBlob blob;
    ASSERT_TRUE(StoredBlob(&blob));
    EXPECT_EQ(blob.batteryProfile, kHighPerformance);
    EXPECT_EQ(blob.acProfile, kPowerSaver);
    EXPECT_EQ(blob.perAppEnabled, 1);

    ASSERT_TRUE(Start());
    Click(IDC_CONFIGURE_PROFILES);
    EXPECT_EQ(Selection(IDC_BATTERY_PROFILE), kHighPerformance);
    EXPECT_EQ(Selection(IDC_AC_PROFILE), kPowerSaver);
    LRESULT check = 0;
    ASSERT_TRUE(Send(Control(IDC_ALLOW_PER_APP), BM_GETCHECK, 0, 0, &check));
    EXPECT_EQ(check, BST_CHECKED);
    ExitCleanly();
}
