// The power-scheme guard's decisions against an in-memory scheme store: values saved once and restored
// once, the scheme re-activated, schemes switched while it runs, a restart, leftovers of a crashed run,
// systems without the power-scheme functions, and requests asked while a power call hangs: they return at
// once and are carried out in the order asked once the call returns.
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

    // One pin, carried out.
    static void Pin(CPowerSchemeGuard& guard)
    {
        guard.Enforce();
        ASSERT_TRUE(guard.WaitForRequests(kPollBoundMs));
    }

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

    ASSERT_NO_FATAL_FAILURE(Pin(guard));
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
    ASSERT_NO_FATAL_FAILURE(Pin(guard));
    EXPECT_EQ(Saved(kSchemeA), expected);
    EXPECT_EQ(S().writes, writes);
    EXPECT_EQ(S().activations, 1);

    // Someone lowers a pinned value: it is saved again (the new original) and pinned again.
    {
        std::lock_guard<std::mutex> hold(S().lock);
        Find(&kSchemeA)->maxAc = 50;
    }
    ASSERT_NO_FATAL_FAILURE(Pin(guard));
    EXPECT_EQ(S().activations, 2);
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

    ASSERT_TRUE(guard.StopWithin(kPollBoundMs));
    EXPECT_FALSE(guard.IsRunning());
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
    EXPECT_EQ(Get(kSchemeB).minAc, 5u);
    EXPECT_EQ(Get(kSchemeB).minDc, 5u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
    EXPECT_TRUE(Saved(kSchemeB).empty());

    // A second Stop finds nothing saved: nothing is written again.
    const int writes = S().writes;
    ASSERT_TRUE(guard.StopWithin(kPollBoundMs));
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
    ASSERT_TRUE(guard.StopWithin(kPollBoundMs));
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
        ASSERT_NO_FATAL_FAILURE(Pin(guard));  // all 100: nothing saved over the crashed run's originals
        EXPECT_EQ(S().activations, 0);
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
    ASSERT_NO_FATAL_FAILURE(Pin(unreadable));
    EXPECT_EQ(S().writes, 0);
    EXPECT_EQ(S().activations, 0);
    S().failReads = false;

    // A product key path whose last part is too long for the registry: nothing can be saved, so nothing
    // is pinned.
    CPowerSchemeGuard unsavable(key.Path() + L"\\" + std::wstring(300, L'x'), 1);
    ASSERT_NO_FATAL_FAILURE(Pin(unsavable));
    EXPECT_EQ(S().writes, 0);
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
}

TEST_F(PowerSchemeGuardTest, BeforeVistaOrWithoutEveryFunctionNothingIsTouched)
{
    {
        CPowerSchemeGuard guard(key.Path(), 0);
        EXPECT_FALSE(guard.CanEnforce());
        ASSERT_NO_FATAL_FAILURE(Pin(guard));
        ASSERT_TRUE(guard.Start());  // the thread exists and ticks, doing nothing
        ASSERT_TRUE(PollUntil([&] { return guard.TicksHandled() >= 1; }, kPollBoundMs)) << "the first tick";
        EXPECT_EQ(WaitForSingleObject(S().activated, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_TRUE(guard.StopWithin(kPollBoundMs));
        guard.RestoreOriginals();
    }
    EXPECT_EQ(machine.binds, 0);
    EXPECT_EQ(S().calls, 0);

    SaveRaw(GuidText(kSchemeA), kMinStateAcValue, 5);
    machine.missingSetActive = true;
    {
        CPowerSchemeGuard guard(key.Path(), 1);
        EXPECT_FALSE(guard.CanEnforce());
        ASSERT_NO_FATAL_FAILURE(Pin(guard));
    }
    EXPECT_EQ(machine.binds, 1);
    EXPECT_EQ(S().calls, 0);
    EXPECT_EQ(Saved(kSchemeA).at(kMinStateAcValue), 5);  // kept for a run that can write it back
}

namespace {

// Releases a power call held by the fake store once `Returned` is called, or at the bound: `late` tells that
// the bound came first (the caller did not return while the call hung).
class HungCallReleaser {
public:
    HungCallReleaser()
    {
        S().entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        S().release = m_release;
        m_thread = std::thread([this] {
            if (WaitForSingleObject(m_returned, kPollBoundMs) != WAIT_OBJECT_0)
                late.store(true);
        });
    }
    ~HungCallReleaser()
    {
        Returned();
        Release();
        CloseHandle(m_returned);
        CloseHandle(m_release);
        CloseHandle(S().entered);
        S().entered = nullptr;
    }
    // The caller has returned: the call may go on now.
    void Returned()
    {
        SetEvent(m_returned);
        if (m_thread.joinable())
            m_thread.join();
    }
    void Release()
    {
        S().release = nullptr;
        SetEvent(m_release);
    }
    bool Entered() const { return WaitForSingleObject(S().entered, kPollBoundMs) == WAIT_OBJECT_0; }
    bool StillHung() const { return WaitForSingleObject(m_release, 0) == WAIT_TIMEOUT; }
    std::atomic<bool> late{false};

private:
    HANDLE m_returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread m_thread;
};

}  // namespace

// While the guard's tick hangs in a power call, a stop, a pin and a start asked meanwhile return at once;
// once the call returns they are carried out in the order asked: the stop writes the tick's pin back, the
// pin pins again, and the ticks go on.
TEST_F(PowerSchemeGuardTest, RequestsAskedWhileAPowerCallHangsReturnAtOnceAndRunInOrderAfterwards)
{
    CPowerSchemeGuard guard(key.Path(), 1);
    HungCallReleaser hung;
    ASSERT_TRUE(guard.Start());
    ASSERT_TRUE(hung.Entered()) << "the tick hangs in a read";

    guard.Stop();
    EXPECT_FALSE(guard.IsRunning());
    guard.Enforce();
    EXPECT_TRUE(guard.Start());
    EXPECT_FALSE(guard.WaitForRequests(0)) << "nothing is carried out while the call hangs";
    hung.Returned();
    EXPECT_FALSE(hung.late.load()) << "a request waited for the hung call";
    EXPECT_TRUE(hung.StillHung());
    EXPECT_TRUE(guard.IsRunning());
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u) << "nothing pinned yet";

    const int activations = S().activations.load();
    const unsigned long ticks = guard.TicksHandled();
    hung.Release();
    ASSERT_TRUE(guard.WaitForRequests(kPollBoundMs));
    // The tick's pin, the stop's write-back, then the pin asked after it; the start's ticks follow.
    EXPECT_EQ(S().activations.load(), activations + 3);
    EXPECT_EQ(Get(kSchemeA).maxDc, 100u) << "the pin asked after the stop";
    EXPECT_TRUE(PollUntil([&] { return guard.TicksHandled() >= ticks + 2; }, kPollBoundMs)) << "the start ticks";
    ASSERT_TRUE(guard.StopWithin(kPollBoundMs));
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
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

// A pin made without the guard's ticks (the run's worker pins before it starts them) is written back by a
// stop all the same.
TEST_F(PowerSchemeGuardTest, AStopWithoutAThreadWritesAPinBack)
{
    CPowerSchemeGuard guard(key.Path(), 1);
    ASSERT_NO_FATAL_FAILURE(Pin(guard));
    ASSERT_EQ(Get(kSchemeA).maxDc, 100u);
    EXPECT_TRUE(guard.StopWithin(kPollBoundMs));
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u);
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
}

// The end of the log-on while a pin hangs in a power call: Enforce, End and a bounded stop return while the
// call still hangs, Start and Enforce are refused from then on, and the pin, once its call returns, is
// written back by the guard's thread and by the stop.
TEST_F(PowerSchemeGuardTest, TheEndWaitsForNoHungPowerCallAndRefusesStartAndEnforce)
{
    CPowerSchemeGuard guard(key.Path(), 1);
    {
        HungCallReleaser hung;
        guard.Enforce();
        ASSERT_TRUE(hung.Entered()) << "the pin hangs in a read";
        guard.End();
        EXPECT_FALSE(guard.StopWithin(0));
        EXPECT_FALSE(guard.Start()) << "no start after the end";
        hung.Returned();
        EXPECT_FALSE(hung.late.load()) << "the caller waited for the hung call";
        EXPECT_TRUE(hung.StillHung());
        EXPECT_FALSE(guard.IsRunning());

        // Released, the pin activates the scheme and, the end having come upon it, writes its values back and
        // activates it again; the stop's own write-back, in line behind it, activates it a third time.
        const int activations = S().activations.load();
        hung.Release();
        ASSERT_TRUE(guard.WaitForRequests(kPollBoundMs));
        EXPECT_EQ(S().activations.load(), activations + 3);
    }
    EXPECT_EQ(Get(kSchemeA).maxDc, 80u) << "the pin the end came upon went back";
    EXPECT_EQ(Get(kSchemeA).minAc, 5u);
    EXPECT_TRUE(Saved(kSchemeA).empty());
    const int calls = S().calls;
    ASSERT_NO_FATAL_FAILURE(Pin(guard));
    EXPECT_EQ(S().calls, calls) << "no power call after the end";
}
