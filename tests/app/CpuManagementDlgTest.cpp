// The performance scaling policy editor in a sheet of this process, on the virtual laptop with a real
// engine, policy manager and configuration store: its edits are stored as shown and reach the governor
// while their side is in force, sides without the Custom policy stay read-only, and what was stored is
// there again after the configuration was saved and loaded at the next start.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "app/CVelthorncascadeApp.h"
#include "app/profiles/CCpuManagementDlg.h"
#include "controls/sheets/CWhitePropertySheet.h"
#include "controls/SharedFonts.h"
#include "engine/config/ConfigStore.h"
#include "engine/config/EngineConfigAdapter.h"
#include "engine/config/PolicyConfigAdapter.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/HostWindow.h"
#include "tests/common/PollUntil.h"
#include "tests/config/ConfigFakes.h"
#include "tests/config/TestKey.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/engine/EngineOnLaptop.h"

namespace {

constexpr uint32_t kLowestFid = 6;  // the mobile Core 2 Duo's lowest ratio
// Only stops a hang: the governor gets there in a few seconds on a quiet machine.
constexpr DWORD kGovernorBoundMs = kPollBoundMs;
// Between the Custom policy's decrease and increase thresholds at first start (40 and 60): it holds the
// ratio until the increase threshold comes down to it, and is then high enough for the next ratio.
constexpr int kMiddleLoad = 55;
constexpr int kHighPerformancePolicy = 2;

// One start of the program as far as the editor goes: the laptop on AC, its engine, the policy manager and
// the configuration store, reachable through the application object as the pages reach them.
class Start {
public:
    Start(CVelthorncascadeApp& app, const std::wstring& key) : m_app(app), laptop("core2duo-mobile")
    {
        laptop.control.SetPowerSource(kPowerOnAc);
        if (!laptop.opened)
            return;
        engine = &laptop.Start();
        manager = std::make_unique<CPolicyManager>(engine, true);
        engineConfig = std::make_unique<CEngineConfigAdapter>(engine);
        policyConfig = std::make_unique<CPolicyConfigAdapter>(manager.get());
        store = std::make_unique<CConfigStore>(key);
        store->Attach({engineConfig.get(), policyConfig.get(), nullptr, &prompts, {}});
        store->OpenSession();
        app.m_pCpuEngine = engine;
        app.m_pPolicyManager = manager.get();
    }
    ~Start()
    {
        m_app.m_pPolicyManager = nullptr;
        m_app.m_pCpuEngine = nullptr;
        store.reset();
        manager.reset();  // before the engine it uses
    }
    bool Ready() const { return engine != nullptr; }

    SpeedPolicy& Custom() { return *manager->m_speedPolicies[kCustomSpeedPolicy]; }
    void SetAllLoads(int percent)
    {
        for (uint32_t core = 0; core < 2; ++core)
            laptop.control.SetCoreLoad(core, percent);
    }
    bool EveryCore(const std::function<bool(uint32_t fid)>& runs)
    {
        const VirtualLaptopState state = laptop.State();
        for (uint32_t core = 0; core < state.coreCount; ++core)
            if (!runs(state.cores[core].fid))
                return false;
        return state.coreCount > 0;
    }

private:
    CVelthorncascadeApp& m_app;

public:
    EngineOnLaptop laptop;
    CCpuEngine* engine = nullptr;
    std::unique_ptr<CPolicyManager> manager;
    std::unique_ptr<CEngineConfigAdapter> engineConfig;
    std::unique_ptr<CPolicyConfigAdapter> policyConfig;
    ScriptedPrompts prompts;
    std::unique_ptr<CConfigStore> store;
};

class HostedEditor {
public:
    HostedEditor(const AppServices& services, int profileIndex) : page(services)
    {
        page.SetProfileIndex(profileIndex);
        sheet.AddPage(&page);
        created = sheet.Create(&host, WS_CHILD | WS_VISIBLE | DS_CONTROL) != FALSE && page.m_hWnd != nullptr;
        if (created) {
            CRect sheetRect;
            sheet.GetWindowRect(&sheetRect);
            RECT frame{0, 0, sheetRect.Width(), sheetRect.Height()};
            ::AdjustWindowRectEx(&frame, host.GetStyle(), FALSE, host.GetExStyle());
            host.SetWindowPos(nullptr, 20, 20, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER);
            sheet.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ::SetForegroundWindow(host.m_hWnd);
            Settle();
        }
    }
    ~HostedEditor()
    {
        sheet.DestroyWindow();
        host.DestroyWindow();
    }

    HWND Item(int id) const { return ::GetDlgItem(page.m_hWnd, id); }
    std::wstring Text(int id) const
    {
        wchar_t text[64] = {};
        ::GetDlgItemTextW(page.m_hWnd, id, text, 64);
        return text;
    }
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
    // Types into an edit as the user does: the focus comes, the text changes, the focus leaves.
    void Type(int id, const wchar_t* text, bool leave = true)
    {
        ::SetFocus(Item(id));
        ::SetWindowTextW(Item(id), text);
        if (leave)
            ::SetFocus(Item(IDC_POLICY_COPY_FROM));
        Settle();
    }
    // One click on an arrow of a spin control.
    void Arrow(int spinId, bool up)
    {
        HWND spin = Item(spinId);
        RECT r{};
        ::GetClientRect(spin, &r);
        const LPARAM at = MAKELPARAM((r.right - r.left) / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
        ::SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(spin, WM_LBUTTONUP, 0, at);
        Settle();
    }
    void Choose(int comboId, int index)
    {
        ::SendMessageW(Item(comboId), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(Item(comboId)));
        Settle();
    }
    void Click(int id)
    {
        ::SendMessageW(Item(id), BM_CLICK, 0, 0);
        Settle();
    }
    int Selection(int comboId) const { return static_cast<int>(::SendMessageW(Item(comboId), CB_GETCURSEL, 0, 0)); }
    // The four numbers of a side as shown, in the order of the page: increase time, decrease time, increase
    // threshold, decrease threshold.
    std::wstring Numbers(PowerSide side) const
    {
        const bool ac = side == PowerSide::Ac;
        const int ids[] = {ac ? IDC_POLICY_INCREASE_TIME_AC : IDC_POLICY_INCREASE_TIME_BATTERY,
                           ac ? IDC_POLICY_DECREASE_TIME_AC : IDC_POLICY_DECREASE_TIME_BATTERY,
                           ac ? IDC_POLICY_INCREASE_THRESHOLD_AC : IDC_POLICY_INCREASE_THRESHOLD_BATTERY,
                           ac ? IDC_POLICY_DECREASE_THRESHOLD_AC : IDC_POLICY_DECREASE_THRESHOLD_BATTERY};
        std::wstring shown;
        for (int id : ids)
            shown += (shown.empty() ? L"" : L" ") + Text(id);
        return shown;
    }
    // Every control of a side enabled (true), or every one disabled (false); anything else fails.
    bool SideEditable(PowerSide side, bool* mixed) const
    {
        const bool ac = side == PowerSide::Ac;
        const int ids[] = {
            ac ? IDC_POLICY_INCREASE_TIME_AC : IDC_POLICY_INCREASE_TIME_BATTERY,
            ac ? IDC_POLICY_INCREASE_TIME_AC_SPIN : IDC_POLICY_INCREASE_TIME_BATTERY_SPIN,
            ac ? IDC_POLICY_DECREASE_TIME_AC : IDC_POLICY_DECREASE_TIME_BATTERY,
            ac ? IDC_POLICY_DECREASE_TIME_AC_SPIN : IDC_POLICY_DECREASE_TIME_BATTERY_SPIN,
            ac ? IDC_POLICY_INCREASE_THRESHOLD_AC : IDC_POLICY_INCREASE_THRESHOLD_BATTERY,
            ac ? IDC_POLICY_INCREASE_THRESHOLD_AC_SPIN : IDC_POLICY_INCREASE_THRESHOLD_BATTERY_SPIN,
            ac ? IDC_POLICY_DECREASE_THRESHOLD_AC : IDC_POLICY_DECREASE_THRESHOLD_BATTERY,
            ac ? IDC_POLICY_DECREASE_THRESHOLD_AC_SPIN : IDC_POLICY_DECREASE_THRESHOLD_BATTERY_SPIN,
            ac ? IDC_POLICY_SCALE_AC : IDC_POLICY_SCALE_BATTERY,
            ac ? IDC_POLICY_UPDOWN_AC : IDC_POLICY_UPDOWN_BATTERY};
        int enabled = 0;
        for (int id : ids)
            enabled += Enabled(id) ? 1 : 0;
        *mixed = enabled != 0 && enabled != static_cast<int>(std::size(ids));
        return enabled != 0;
    }
    void Settle() const
    {
        // Three rounds of the thread's messages: the third check ends it, never the bound.
        int idle = 0;
        PollUntil([&] { return ++idle > 2; }, kPollBoundMs, 5);
    }

    HostDialog host{L"Profile", RGB(255, 255, 255)};  // white, as a profile page holding its sub-pages
    CWhitePropertySheet sheet;
    CCpuManagementDlg page;
    bool created = false;
};

std::wstring Numbers(const GovernorTunables& p)
{
    return std::to_wstring(p.increaseTimeMs) + L" " + std::to_wstring(p.decreaseTimeMs) + L" " +
           std::to_wstring(p.increaseThreshold) + L" " + std::to_wstring(p.decreaseThreshold);
}

class PolicyEditorTest : public ::testing::Test {
protected:
    void SetUp() override { CreateAppFonts(::GetDesktopWindow()); }

    TestKey key;
    CVelthorncascadeApp app{nullptr, key.Path()};
};

}  // namespace

TEST_F(PolicyEditorTest, EditsOfTheCustomPolicyInForceAreStoredAsShownReachTheGovernorAndSurviveARestart)
{
    {
        Start first(app, key.Path());
        ASSERT_TRUE(first.Ready()) << "no engine on the virtual laptop";
        CPolicyManager& m = *first.manager;
        CCpuEngine& engine = *first.engine;
        ASSERT_TRUE(PollUntil([&] { return !engine.OnBattery(); })) << "on AC";
        // The Custom profile chosen for AC, with the Custom policy for AC (as the speed management page
        // chooses it); on battery it keeps "Balanced".
        m.m_acProfile = kCustomProfile;
        m.m_profiles[kCustomProfile]->acSpeedPolicy = kCustomSpeedPolicy;
        m.ApplyProfile(kPowerSourceAc);
        engine.StartGovernor();
        first.SetAllLoads(0);
        ASSERT_TRUE(PollUntil([&] { return first.EveryCore([](uint32_t fid) { return fid == kLowestFid; }); },
                              kGovernorBoundMs))
            << "idle: the lowest ratio";

        HostedEditor editor(app.Services(), kCustomProfile);
        ASSERT_TRUE(editor.created);
        bool mixed = false;
        EXPECT_TRUE(editor.SideEditable(PowerSide::Ac, &mixed)) << "the AC side uses Custom";
        EXPECT_FALSE(mixed);
        EXPECT_FALSE(editor.SideEditable(PowerSide::Battery, &mixed)) << "the battery side uses Balanced";
        EXPECT_FALSE(mixed);
        EXPECT_EQ(editor.Numbers(PowerSide::Ac), L"300 200 60 40");
        EXPECT_EQ(editor.Numbers(PowerSide::Battery), L"200 200 50 40");
        EXPECT_TRUE(editor.Enabled(IDC_POLICY_COPY));
        EXPECT_EQ(editor.Selection(IDC_POLICY_COPY_FROM), 1) << "Balanced offered for copying";
        EXPECT_EQ(editor.Selection(IDC_POLICY_UPDOWN_AC), 0);

        RECT area{};
        ::GetWindowRect(editor.host.m_hWnd, &area);
        ::RedrawWindow(editor.host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        editor.Settle();
        const std::string shot = e2e::SaveScreenshot("performance-scaling-policy-page", editor.host.m_hWnd, &area);
        EXPECT_FALSE(shot.empty());
        std::printf("screenshot: %s\n", shot.c_str());

        // The increase threshold typed lower: stored, shown and applied at once, and the ratio goes up at a
        // load that held it before.
        first.SetAllLoads(kMiddleLoad);
        EXPECT_TRUE(HoldsForTicks(first.laptop.control,
                                  [&] { return !first.EveryCore([](uint32_t fid) { return fid > kLowestFid; }); }))
            << "Custom goes up only at 60 %";
        editor.Type(IDC_POLICY_INCREASE_THRESHOLD_AC, L"50");
        EXPECT_EQ(first.Custom().ac.increaseThreshold, 50);
        EXPECT_EQ(engine.Tunables().increaseThreshold, 50) << "the profile in force was applied again";
        EXPECT_TRUE(PollUntil([&] { return first.EveryCore([](uint32_t fid) { return fid > kLowestFid; }); },
                              kGovernorBoundMs))
            << "the ratio rises at 55 %";

        // A time is stored when its edit loses the focus, as a multiple of 50 within 50..3000.
        editor.Type(IDC_POLICY_INCREASE_TIME_AC, L"75", false);
        EXPECT_EQ(first.Custom().ac.increaseTimeMs, 300) << "nothing stored while the focus stays";
        editor.Type(IDC_POLICY_INCREASE_TIME_AC, L"75");
        EXPECT_EQ(editor.Text(IDC_POLICY_INCREASE_TIME_AC), L"50");
        EXPECT_EQ(first.Custom().ac.increaseTimeMs, 50);
        EXPECT_EQ(engine.Tunables().increaseTimeMs, 50);
        editor.Type(IDC_POLICY_DECREASE_TIME_AC, L"");
        EXPECT_EQ(editor.Text(IDC_POLICY_DECREASE_TIME_AC), L"200") << "no number: the stored value again";

        // Arrow steps store and apply too.
        editor.Arrow(IDC_POLICY_DECREASE_TIME_AC_SPIN, true);
        EXPECT_EQ(editor.Text(IDC_POLICY_DECREASE_TIME_AC), L"250");
        EXPECT_EQ(first.Custom().ac.decreaseTimeMs, 250);
        EXPECT_EQ(engine.Tunables().decreaseTimeMs, 250);
        editor.Arrow(IDC_POLICY_DECREASE_THRESHOLD_AC_SPIN, false);
        EXPECT_EQ(editor.Text(IDC_POLICY_DECREASE_THRESHOLD_AC), L"39");
        EXPECT_EQ(first.Custom().ac.decreaseThreshold, 39);
        EXPECT_EQ(engine.Tunables().decreaseThreshold, 39);
        editor.Click(IDC_POLICY_SCALE_AC);
        EXPECT_EQ(first.Custom().ac.scaleBySpeed, 1);
        EXPECT_EQ(engine.Tunables().scaleBySpeed, 1);
        editor.Choose(IDC_POLICY_UPDOWN_AC, UpDownPolicy_SinglePState);
        EXPECT_EQ(first.Custom().ac.upDownPolicy, UpDownPolicy_SinglePState);
        EXPECT_EQ(engine.Tunables().upDownPolicy, UpDownPolicy_SinglePState);
        EXPECT_EQ(Numbers(first.Custom().battery), L"300 200 60 40") << "the battery side untouched";

        // Copy stores what it shows into the Custom side only; the battery side keeps showing Balanced.
        editor.Choose(IDC_POLICY_COPY_FROM, kHighPerformancePolicy);
        editor.Click(IDC_POLICY_COPY);
        EXPECT_EQ(editor.Numbers(PowerSide::Ac), L"200 300 40 20");
        EXPECT_EQ(Numbers(first.Custom().ac), L"200 300 40 20");
        EXPECT_EQ(Numbers(engine.Tunables()), L"200 300 40 20");
        EXPECT_EQ(first.Custom().ac.scaleBySpeed, 0);
        EXPECT_EQ(editor.Selection(IDC_POLICY_UPDOWN_AC), 0);
        EXPECT_EQ(engine.Tunables().upDownPolicy, UpDownPolicy_Ideal);
        EXPECT_EQ(editor.Numbers(PowerSide::Battery), L"200 200 50 40");
        EXPECT_EQ(Numbers(first.Custom().battery), L"300 200 60 40");
        EXPECT_EQ(Numbers(m.m_speedPolicies[kHighPerformancePolicy]->ac), L"200 300 40 20") << "the source kept";

        editor.Type(IDC_POLICY_INCREASE_THRESHOLD_AC, L"45");
        first.store->CloseSession(0);
    }

    // The next start loads what was stored; the editor shows it.
    Start second(app, key.Path());
    ASSERT_TRUE(second.Ready());
    EXPECT_EQ(second.store->LastStart(), StartKind::CleanStart);
    EXPECT_EQ(second.manager->m_acProfile, kCustomProfile);
    EXPECT_EQ(second.manager->m_profiles[kCustomProfile]->acSpeedPolicy, kCustomSpeedPolicy);
    EXPECT_EQ(Numbers(second.Custom().ac), L"200 300 45 20");
    HostedEditor editor(app.Services(), kCustomProfile);
    ASSERT_TRUE(editor.created);
    EXPECT_EQ(editor.Numbers(PowerSide::Ac), L"200 300 45 20");
    EXPECT_EQ(editor.Numbers(PowerSide::Battery), L"200 200 50 40");
}

TEST_F(PolicyEditorTest, SidesWithoutCustomAreReadOnlyAndOnlyTheSideTheEngineRunsIsApplied)
{
    Start start(app, key.Path());
    ASSERT_TRUE(start.Ready()) << "no engine on the virtual laptop";
    CPolicyManager& m = *start.manager;
    CCpuEngine& engine = *start.engine;
    ASSERT_TRUE(PollUntil([&] { return !engine.OnBattery(); })) << "on AC";
    ASSERT_EQ(m.m_acProfile, kBalancedProfile);

    {
        // Both sides built in: everything read-only, nothing to copy into.
        HostedEditor editor(app.Services(), kBalancedProfile);
        ASSERT_TRUE(editor.created);
        bool mixed = false;
        EXPECT_FALSE(editor.SideEditable(PowerSide::Ac, &mixed));
        EXPECT_FALSE(mixed);
        EXPECT_FALSE(editor.SideEditable(PowerSide::Battery, &mixed));
        EXPECT_FALSE(mixed);
        EXPECT_FALSE(editor.Enabled(IDC_POLICY_COPY));
        EXPECT_FALSE(editor.Enabled(IDC_POLICY_COPY_FROM));
        EXPECT_EQ(editor.Numbers(PowerSide::Ac), L"200 200 50 40");
    }

    // Profile 1 names no policy for AC (damaged) and Custom on battery: the AC side shows Balanced, which
    // the engine would run, read-only; a copy reaches only the battery side, and no policy but Custom changes.
    m.m_profiles[1]->acSpeedPolicy = 7;
    m.m_profiles[1]->batterySpeedPolicy = kCustomSpeedPolicy;
    {
        HostedEditor editor(app.Services(), 1);
        ASSERT_TRUE(editor.created);
        bool mixed = false;
        EXPECT_FALSE(editor.SideEditable(PowerSide::Ac, &mixed));
        EXPECT_TRUE(editor.SideEditable(PowerSide::Battery, &mixed));
        EXPECT_EQ(editor.Numbers(PowerSide::Ac), L"200 200 50 40");
        editor.Choose(IDC_POLICY_COPY_FROM, kHighPerformancePolicy);
        editor.Click(IDC_POLICY_COPY);
        EXPECT_EQ(Numbers(start.Custom().battery), L"200 300 40 20");
        EXPECT_EQ(editor.Numbers(PowerSide::Battery), L"200 300 40 20");
        EXPECT_EQ(Numbers(start.Custom().ac), L"300 200 60 40");
        EXPECT_EQ(Numbers(m.m_speedPolicies[1]->ac), L"200 200 50 40") << "Balanced is never written";
        EXPECT_EQ(m.m_speedPolicies.size(), static_cast<size_t>(kSpeedPolicyCount));
        EXPECT_EQ(editor.Numbers(PowerSide::Ac), L"200 200 50 40");

        // On AC a battery edit is stored but not applied: the engine keeps Balanced's AC numbers.
        editor.Type(IDC_POLICY_INCREASE_THRESHOLD_BATTERY, L"70");
        EXPECT_EQ(start.Custom().battery.increaseThreshold, 70);
        EXPECT_EQ(Numbers(engine.Tunables()), L"200 200 50 40");
    }

    // Another profile in force on AC that shares the Custom policy: an edit on this page reaches the engine
    // through it.
    m.m_acProfile = 3;
    m.m_profiles[3]->acSpeedPolicy = kCustomSpeedPolicy;
    m.m_profiles[kCustomProfile]->acSpeedPolicy = kCustomSpeedPolicy;
    m.ApplyProfile(kPowerSourceAc);
    ASSERT_EQ(engine.Tunables().increaseThreshold, 60);
    HostedEditor editor(app.Services(), kCustomProfile);
    ASSERT_TRUE(editor.created);
    editor.Type(IDC_POLICY_INCREASE_THRESHOLD_AC, L"55");
    EXPECT_EQ(engine.Tunables().increaseThreshold, 55);
}
