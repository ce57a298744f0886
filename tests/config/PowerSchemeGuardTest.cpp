// The power-scheme guard's decisions against an in-memory scheme store: values saved once and restored
// once, the scheme re-activated, schemes switched while it runs, a restart, leftovers of a crashed run,
// systems without the power-scheme functions, and a power call that hangs while the guard stops.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <map>
#include <string>
#include <thread>

#include "engine/config/PowerSchemeGuard.h"
#include "engine/config/Registry.h"
#include "tests/common/PollUntil.h"
#include "tests/config/FakePowerSchemes.h"
#include "tests/config/TestKey.h"

namespace {

using namespace fakeschemes;

std::wstring GuidText(const GUID& g)
{
    wchar_t text[40];
    StringFromGUID2(g, text, 40);
    return text;
}

class PowerSchemeGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        S().activated = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        S().entered = nullptr;
    }
    void TearDown() override
    {
        CloseHandle(S().activated);
        S().activated = nullptr;
    }

    std::wstring SchemeKey(const GUID& scheme) const
    {
        return key.Path() + L"\\PowerPolicySubstitutions\\" + GuidText(scheme);
    }

    // The saved values of a scheme: name -> value (missing names absent).
    std::map<std::wstring, int32_t> Saved(const GUID& scheme) const
    {
        std::map<std::wstring, int32_t> saved;
        CRegistry r;
        r.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!r.SetKey(SchemeKey(scheme), 0))
            return saved;
        for (const wchar_t* name : {kMaxStateAcValue, kMaxStateDcValue, kMinStateAcValue, kMinStateDcValue}) {
            if (r.ValueExists(name))
                saved[name] = r.ReadInt(name, -1);
        }
        return saved;
    }

    void SaveRaw(const std::wstring& subKey, const wchar_t* name, int32_t value)
    {
        CRegistry r;
        r.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_EQ(r.SetKey(key.Path() + L"\\PowerPolicySubstitutions\\" + subKey, 1), 1);
        ASSERT_EQ(r.WriteInt(name, value), 1);
    }

    bool WaitActivated() { return WaitForSingleObject(S().activated, kPollBoundMs) == WAIT_OBJECT_0; }

    TestKey key;
    SchemeMachine machine;
    ScopedMachine installed{&machine};
};

}  // namespace

TEST_F(PowerSchemeGuardTest, FirstEnforceSavesAndPinsOnlyValuesBelowOneHundredThenRestoreWritesThemBack)
{
    CPowerSchemeGuard guard(key.Path(), 1);
    ASSERT_TRUE(guard.CanEnforce());
    EXPECT_EQ(guard.SubstitutionsPath(), key.Path() + L"\\PowerPolicySubstitutions");

    EXPECT_EQ(guard.Enforce(), 1);
    const std::map<std::wstring, int32_t> expected = {
        {kMaxStateDcValue, 80}, {kMinStateAcValue, 5}, {kMinStateDcValue, 5}};
    EXPECT_EQ(Saved(kSchemeA), expected);
    const Scheme pinned = Get(kSchemeA);
    EXPECT_EQ(pinned.maxAc, 100u);
    EXPECT_EQ(pinned.maxDc, 100u);
    EXPECT_EQ(pinned.minAc, 100u);
    EXPECT_EQ(pinned.minDc, 100u);
    EXPECT_EQ(S().activations, 1);

    // Everything at 100: nothing saved again, nothing written, no re-activation.
    const int writes = S().writes;
    EXPECT_EQ(guard.Enforce(), 0);
    EXPECT_EQ(Saved(kSchemeA), expected);
    EXPECT_EQ(S().writes, writes);
    EXPECT_EQ(S().activations, 1);

    // Someone lowers a pinned value: it is saved again (the new original) and pinned again.
    {
        std::lock_guard<std::mutex> hold(S().lock);
        Find(&kSchemeA)->maxAc = 50;
    }
    EXPECT_EQ(guard.Enforce(), 1);
    EXPECT_EQ(Saved(kSchemeA).at(kMaxStateAcValue), 50);

    guard.RestoreOriginals();
    const Scheme restored = Get(kSchemeA);
    EXPECT_EQ(restored.maxAc, 50u);
    EXPECT_EQ(restored.maxDc, 80u);
    EXPECT_EQ(restored.minAc, 5u);
    EXPECT_EQ(restored.minDc, 5u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
    EXPECT_EQ(S().activations, 3);

    // Restored once: a second restore finds nothing to write.
    const int writesBefore = S().writes;
    guard.RestoreOriginals();
    EXPECT_EQ(S().writes, writesBefore);
}

TEST_F(PowerSchemeGuardTest, ThreadPinsEverySchemeMadeActiveAndStopRestoresThemAll)
{
    CPowerSchemeGuard guard(key.Path(), 1);
    ASSERT_TRUE(guard.Start());
    EXPECT_TRUE(guard.IsRunning());
    ASSERT_TRUE(WaitActivated());  // the first tick, 10 ms after the start
    EXPECT_EQ(Get(kSchemeA).minAc, 100u);

    // The user switches schemes; the next tick (3 s later) pins that one too.
    {
        std::lock_guard<std::mutex> hold(S().lock);
        S().active = kSchemeB;
    }
    ASSERT_TRUE(WaitActivated());
    EXPECT_EQ(Get(kSchemeB).minAc, 100u);
    EXPECT_EQ(Saved(kSchemeB).size(), 2u);

    guard.Stop();
    EXPECT_FALSE(guard.IsRunning());
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
    EXPECT_EQ(Get(kSchemeB).minAc, 5u);
    EXPECT_EQ(Get(kSchemeB).minDc, 5u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
    EXPECT_TRUE(Saved(kSchemeB).empty());

    // A stopped guard is left alone by a second Stop: nothing is restored again.
    const int writes = S().writes;
    guard.Stop();
    EXPECT_EQ(S().writes, writes);
}

TEST_F(PowerSchemeGuardTest, RestartRestoresAndPinsAgainFromTheTrueOriginals)
{
    CPowerSchemeGuard guard(key.Path(), 1);
    ASSERT_TRUE(guard.Start());
    ASSERT_TRUE(WaitActivated());
    ASSERT_TRUE(guard.Start());
    ASSERT_TRUE(WaitActivated());  // the restore's re-activation
    ASSERT_TRUE(WaitActivated());  // the new thread's first tick
    EXPECT_EQ(Get(kSchemeA).maxDc, 100u);
    // The values saved by the new thread are the scheme's own, not the guard's 100.
    const std::map<std::wstring, int32_t> expected = {
        {kMaxStateDcValue, 80}, {kMinStateAcValue, 5}, {kMinStateDcValue, 5}};
    EXPECT_EQ(Saved(kSchemeA), expected);
    guard.Stop();
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);
}

TEST_F(PowerSchemeGuardTest, ValuesLeftByACrashedRunAreKeptAndRestoredAtExit)
{
    {
        std::lock_guard<std::mutex> hold(S().lock);
        Scheme* a = Find(&kSchemeA);
        a->maxDc = a->minAc = a->minDc = 100;  // still pinned by the crashed run
    }
    SaveRaw(GuidText(kSchemeA), kMaxStateDcValue, 80);
    SaveRaw(GuidText(kSchemeA), kMinStateAcValue, 5);
    {
        CPowerSchemeGuard guard(key.Path(), 1);
        EXPECT_EQ(guard.Enforce(), 0);  // all 100: nothing saved over the crashed run's originals
        EXPECT_EQ(Saved(kSchemeA).at(kMaxStateDcValue), 80);
    }  // exit
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
    EXPECT_EQ(Get(kSchemeA).minDc, 100u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
}

TEST_F(PowerSchemeGuardTest, RestoreDropsWhatCannotBePutBackWithoutWritingIt)
{
    SaveRaw(L"not-a-scheme", kMaxStateAcValue, 40);
    SaveRaw(GuidText(kSchemeB), kMaxStateAcValue, 250);  // no percentage
    SaveRaw(GuidText(kSchemeB), kMinStateDcValue, 20);
    CRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_EQ(r.SetKey(SchemeKey(kSchemeB), 0), 1);
    const uint8_t eight[8] = {};
    ASSERT_EQ(r.WriteBinary(kMaxStateDcValue, eight, sizeof eight), 1);  // not 4 bytes: left as it is

    CPowerSchemeGuard guard(key.Path(), 1);
    guard.RestoreOriginals();
    EXPECT_EQ(S().writes, 1);
    EXPECT_EQ(Get(kSchemeB).minDc, 20u);
    EXPECT_EQ(Get(kSchemeB).maxAc, 100u);
    EXPECT_FALSE(r.ValueExists(kMaxStateAcValue));
    EXPECT_FALSE(r.ValueExists(kMinStateDcValue));
    EXPECT_TRUE(r.ValueExists(kMaxStateDcValue));
    ASSERT_EQ(r.SetKey(key.Path() + L"\\PowerPolicySubstitutions\\not-a-scheme", 0), 1);
    EXPECT_FALSE(r.ValueExists(kMaxStateAcValue));
}

TEST_F(PowerSchemeGuardTest, UnreadableOrUnsavableValuesAreNeverChanged)
{
    S().failReads = true;
    CPowerSchemeGuard unreadable(key.Path(), 1);
    EXPECT_EQ(unreadable.Enforce(), 0);
    EXPECT_EQ(S().writes, 0);
    EXPECT_EQ(S().activations, 0);
    S().failReads = false;

    // A product key path whose last part is too long for the registry: nothing can be saved, so nothing
    // is pinned.
    CPowerSchemeGuard unsavable(key.Path() + L"\\" + std::wstring(300, L'x'), 1);
    EXPECT_EQ(unsavable.Enforce(), 0);
    EXPECT_EQ(S().writes, 0);
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
}

TEST_F(PowerSchemeGuardTest, BeforeVistaOrWithoutEveryFunctionNothingIsTouched)
{
    {
        CPowerSchemeGuard guard(key.Path(), 0);
        EXPECT_FALSE(guard.CanEnforce());
        EXPECT_EQ(guard.Enforce(), 0);
        ASSERT_TRUE(guard.Start());  // the thread exists and ticks, doing nothing
        ASSERT_TRUE(PollUntil([&] { return guard.TicksHandled() >= 1; }, kPollBoundMs)) << "the first tick";
        EXPECT_EQ(WaitForSingleObject(S().activated, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        guard.Stop();
        guard.RestoreOriginals();
    }
    EXPECT_EQ(machine.binds, 0);
    EXPECT_EQ(S().calls, 0);

    SaveRaw(GuidText(kSchemeA), kMinStateAcValue, 5);
    machine.missingSetActive = true;
    {
        CPowerSchemeGuard guard(key.Path(), 1);
        EXPECT_FALSE(guard.CanEnforce());
        EXPECT_EQ(guard.Enforce(), 0);
    }
    EXPECT_EQ(machine.binds, 1);
    EXPECT_EQ(S().calls, 0);
    EXPECT_EQ(Saved(kSchemeA).at(kMinStateAcValue), 5);  // kept for a run that can write it back
}

TEST_F(PowerSchemeGuardTest, StopDuringAHangingPowerCallNeverStartsASecondThread)
{
    S().entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    S().release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CPowerSchemeGuard guard(key.Path(), 1);
    ASSERT_TRUE(guard.Start());
    ASSERT_EQ(WaitForSingleObject(S().entered, kPollBoundMs), WAIT_OBJECT_0);  // the tick hangs in a read

    guard.Stop();  // gives up after its wait; the thread is not killed
    EXPECT_FALSE(guard.IsRunning());
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);  // nothing pinned yet

    const HANDLE release = S().release;
    S().release = nullptr;
    SetEvent(release);
    // Start waits for the old thread to end first (its tick counted by then); the new thread is seen by
    // its own ticks, counted from when the old one ended.
    ASSERT_TRUE(guard.Start());
    const unsigned long ticksAfterOldEnded = guard.TicksHandled();
    EXPECT_TRUE(PollUntil([&] { return guard.TicksHandled() > ticksAfterOldEnded; }, kPollBoundMs))
        << "the new thread ticks";
    guard.Stop();
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
    CloseHandle(release);
    CloseHandle(S().entered);
    S().entered = nullptr;
}

// A Stop that gave up while the guard's tick hung in a power call still writes the values back: once the
// call has returned and the thread has ended (after the tick's own pin), with no further stop.
TEST_F(PowerSchemeGuardTest, AStopThatGaveUpWritesTheSavedValuesBackOnceTheCallReturns)
{
    S().entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    S().release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CPowerSchemeGuard guard(key.Path(), 1);
    ASSERT_TRUE(guard.Start());
    ASSERT_EQ(WaitForSingleObject(S().entered, kPollBoundMs), WAIT_OBJECT_0);  // the tick hangs in a read
    EXPECT_FALSE(guard.StopWithin(0)) << "the call still hangs";
    ASSERT_FALSE(guard.IsRunning());

    // The released tick finishes: it saves Scheme A's values below 100, pins them and activates the scheme;
    // then the stop's write-back activates it once more.
    const int activations = S().activations.load();
    const HANDLE release = S().release;
    S().release = nullptr;
    SetEvent(release);
    ASSERT_TRUE(PollUntil([&] { return S().activations.load() >= activations + 2; }, kPollBoundMs));
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
    CloseHandle(release);
    CloseHandle(S().entered);
    S().entered = nullptr;
}

// A pin made without the guard's thread (the run's worker pins before it starts the thread) is written back
// by a stop all the same.
TEST_F(PowerSchemeGuardTest, AStopWithoutAThreadWritesAPinBack)
{
    CPowerSchemeGuard guard(key.Path(), 1);
    ASSERT_EQ(guard.Enforce(), 1);
    ASSERT_EQ(Get(kSchemeA).maxDc, 100u);
    EXPECT_TRUE(guard.StopWithin(kPollBoundMs));
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
}

// The end of the log-on while another thread's pin hangs in a power call: End and a bounded stop return
// while the call still hangs (they take no lock that is held across it), Start and Enforce are refused
// from then on, and the pin, once its call returns, is written back by its own thread and by the stop.
TEST_F(PowerSchemeGuardTest, TheEndWaitsForNoHungPowerCallAndRefusesStartAndEnforce)
{
    S().entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    S().release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = S().release;
    CPowerSchemeGuard guard(key.Path(), 1);
    HANDLE pinned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread caller([&] {
        guard.Enforce();
        SetEvent(pinned);
    });
    ASSERT_EQ(WaitForSingleObject(S().entered, kPollBoundMs), WAIT_OBJECT_0) << "the pin hangs in a read";
    // Should the end wait for the hung call, the releaser ends the call after the generous bound, and the
    // check below sees the pin done.
    std::thread releaser([&] {
        if (WaitForSingleObject(pinned, kPollBoundMs) != WAIT_OBJECT_0)
            SetEvent(release);
    });

    guard.End();
    guard.StopWithin(0);
    EXPECT_FALSE(guard.Start()) << "no start after the end";
    EXPECT_EQ(WaitForSingleObject(pinned, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the end and the stop returned while the power call still hung";
    EXPECT_FALSE(guard.IsRunning());

    // Released, the pin activates the scheme and, the end having come upon it, writes its values back and
    // activates it again; the stop's own write-back, waiting behind it, activates it a third time.
    const int activations = S().activations.load();
    S().release = nullptr;
    SetEvent(release);
    caller.join();
    releaser.join();
    ASSERT_TRUE(PollUntil([&] { return S().activations.load() >= activations + 3; }, kPollBoundMs));
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u) << "the pin the end came upon went back";
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
    const int calls = S().calls;
    EXPECT_EQ(guard.Enforce(), 0);
    EXPECT_EQ(S().calls, calls) << "no power call after the end";
    CloseHandle(pinned);
    CloseHandle(release);
    CloseHandle(S().entered);
    S().entered = nullptr;
}
