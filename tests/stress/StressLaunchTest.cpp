// The stress-test launch under Wine: workers per core, the stop protocol, a launch over a running one,
// and the failures that must never read as a pass. Most cases run a scripted torture routine through the
// launch seams; the stop cases also run the real torture loop.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "engine/stress/StressLaunch.h"
#include "engine/stress/TortureTest.h"
#include "platform/stress/FaultHook.h"
#include "platform/stress/StressWords.h"
#include "tests/common/PollUntil.h"

namespace {

// What the scripted workers did, in order, and what the callbacks received.
struct Journal {
    std::mutex lock;
    std::vector<int> events;  // +(launch * 100 + worker) at a worker's start, -(...) at its end
    std::set<DWORD> threads;
    std::vector<int> reports;
    HANDLE reportEvent = nullptr;
    std::atomic<int> finishResult{-1};  // >= 0: scripted workers end with it
};
Journal* g_journal = nullptr;

void Record(void* context, int code) {
    std::lock_guard<std::mutex> lock(g_journal->lock);
    g_journal->reports.push_back(code);
    SetEvent(g_journal->reportEvent);
}

// A worker that runs until a stop (ends with 1, no report) or until the test lets it finish.
int ScriptedTorture(int, uint32_t workerNumber, int, uint32_t, int, int, StressResultCallback callback,
                    void* context) {
    const int tag = static_cast<int>(reinterpret_cast<intptr_t>(context)) * 100 + static_cast<int>(workerNumber);
    {
        std::lock_guard<std::mutex> lock(g_journal->lock);
        g_journal->events.push_back(tag);
        g_journal->threads.insert(GetCurrentThreadId());
    }
    int result = 0;
    for (;;) {
        if (StressStopCheck(workerNumber)) {
            result = kTortureStopped;
            break;
        }
        if (g_journal->finishResult.load() >= 0) {
            result = g_journal->finishResult.load();
            break;
        }
        Sleep(2);
    }
    {
        std::lock_guard<std::mutex> lock(g_journal->lock);
        g_journal->events.push_back(-tag);
    }
    if (result == kTortureTimeUp) {
        callback(context, kStressReportPassed);
    } else if (result > kTortureStopped) {
        callback(context, kStressReportFailed);
    }
    return result;
}

// The allocator seam counts every allocation it is asked for; once the budget is spent, it and every later
// one fail, so a retry shows as one more allocation and never slips through.
std::atomic<int> g_allocations{0};
std::atomic<int> g_allocationBudget{-1};  // < 0: every allocation succeeds
void* CountedAllocate(size_t bytes) {
    const int made = g_allocations.fetch_add(1);
    const int budget = g_allocationBudget.load();
    if (budget >= 0 && made >= budget) {
        return nullptr;
    }
    return std::malloc(bytes);
}

// The ids of this process's threads.
std::set<DWORD> ProcessThreads() {
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "no snapshot of the threads";
        return ids;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ids.insert(entry.th32ThreadID);
        }
    }
    CloseHandle(snapshot);
    return ids;
}

// Until every thread of this process that is not among `before` has ended (a thread exists from the moment
// its maker's CreateThread returns); false when one still runs at the bound.
bool WaitForThreadsMadeSince(const std::set<DWORD>& before) {
    bool ended = true;
    for (DWORD id : ProcessThreads()) {
        if (before.count(id) != 0) {
            continue;
        }
        HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
        if (thread == nullptr) {
            continue;  // already gone
        }
        ended = WaitForSingleObject(thread, kPollBoundMs) == WAIT_OBJECT_0 && ended;
        CloseHandle(thread);
    }
    return ended;
}

// Until every worker of the launch has ended.
bool WaitForNoWorker() {
    return PollUntil([] { return g_stressWorkersActive.load() == 0; });
}

void* Tag(int launch) { return reinterpret_cast<void*>(static_cast<intptr_t>(launch)); }

class StressLaunch : public testing::Test {
protected:
    void SetUp() override {
        journal_.reportEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        g_journal = &journal_;
        g_allocations = 0;
        g_allocationBudget = -1;
        InitStressEngine();
        SetStressLaunchSeams({CountedAllocate, ScriptedTorture});
    }
    void TearDown() override {
        StopStressTest(false);
        SetStressLaunchSeams({nullptr, nullptr});
        g_journal = nullptr;
        CloseHandle(journal_.reportEvent);
    }
    size_t StartedWorkers() {
        std::lock_guard<std::mutex> lock(journal_.lock);
        size_t n = 0;
        for (int e : journal_.events) {
            n += e >= 0 ? 1 : 0;
        }
        return n;
    }
    bool WaitForStarted(size_t n) {
        return PollUntil([&] { return StartedWorkers() >= n; });
    }
    std::vector<int> Reports() {
        std::lock_guard<std::mutex> lock(journal_.lock);
        return journal_.reports;
    }

    Journal journal_;
};

}  // namespace

TEST_F(StressLaunch, OneWorkerPerCoreEachReportsItsPass) {
    ASSERT_EQ(0, StartStressTest(4, 1, Record, Tag(1)));
    EXPECT_EQ(4, g_stressWorkersActive.load());
    ASSERT_TRUE(WaitForStarted(4));
    EXPECT_EQ(4u, journal_.threads.size());
    journal_.finishResult = kTortureTimeUp;
    ASSERT_TRUE(WaitForNoWorker());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Reports());
    EXPECT_EQ(0, g_stressWorkersStopping.load());
}

TEST_F(StressLaunch, WithOneCoreOnlyTheLauncherThreadWorks) {
    ASSERT_EQ(0, StartStressTest(1, 1, Record, Tag(1)));
    ASSERT_TRUE(WaitForStarted(1));
    journal_.finishResult = kTortureTimeUp;
    ASSERT_TRUE(WaitForNoWorker());
    EXPECT_EQ(1u, journal_.threads.size());
    EXPECT_EQ(1u, journal_.events.size() / 2);
    EXPECT_EQ(std::vector<int>{0}, Reports());
}

TEST_F(StressLaunch, StopWithoutLaunchAsksNothingToStop) {
    StopStressTest(false);
    EXPECT_EQ(0, g_stressWorkersStopping.load()) << "no stop was raised";
    EXPECT_EQ(0, g_stressWorkersActive.load());
    // A launch after it is not stopped by it: its workers run to their end and report.
    ASSERT_EQ(0, StartStressTest(2, 1, Record, Tag(1)));
    ASSERT_TRUE(WaitForStarted(2));
    journal_.finishResult = kTortureTimeUp;
    ASSERT_TRUE(WaitForNoWorker());
    EXPECT_EQ((std::vector<int>{0, 0}), Reports());
}

TEST_F(StressLaunch, StopRightAfterStartIsNotLostAndReportsNothing) {
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(0, StartStressTest(2, 1, Record, Tag(1)));
        StopStressTest(false);
        EXPECT_EQ(0, g_stressWorkersActive.load());
        EXPECT_EQ(0, g_stressWorkersStopping.load());
    }
    // A stop returns once every launch registered before it has finished (its launcher is past its end), so
    // no worker can begin or report after it: nothing is left to wait for.
    EXPECT_FALSE(StressWorkersRunning());
    EXPECT_TRUE(Reports().empty());
    std::lock_guard<std::mutex> lock(journal_.lock);
    EXPECT_EQ(0u, journal_.events.size() % 2);  // every worker that began has ended
}

TEST_F(StressLaunch, NewLaunchStopsTheRunningOneBeforeItsWorkersStart) {
    ASSERT_EQ(0, StartStressTest(3, 1, Record, Tag(1)));
    ASSERT_TRUE(WaitForStarted(3));
    ASSERT_EQ(0, StartStressTest(2, 1, Record, Tag(2)));
    ASSERT_TRUE(WaitForStarted(5));
    {
        std::lock_guard<std::mutex> lock(journal_.lock);
        // Every event of launch 1 (starts and ends) comes before the first start of launch 2.
        size_t firstOfTwo = journal_.events.size();
        for (size_t i = 0; i < journal_.events.size(); ++i) {
            if (journal_.events[i] >= 200) {
                firstOfTwo = std::min(firstOfTwo, i);
            }
        }
        int endedOfOne = 0;
        for (size_t i = 0; i < firstOfTwo; ++i) {
            endedOfOne += journal_.events[i] < 0 && journal_.events[i] > -200 ? 1 : 0;
        }
        EXPECT_EQ(3, endedOfOne);
    }
    EXPECT_EQ(2, g_stressWorkersActive.load());
    journal_.finishResult = kTortureTimeUp;
    ASSERT_TRUE(WaitForNoWorker());
    EXPECT_EQ((std::vector<int>{0, 0}), Reports());  // the stopped launch reported nothing
}

TEST_F(StressLaunch, NoMemoryForTheRecordStartsNothing) {
    g_allocationBudget = 0;
    const std::set<DWORD> threadsBefore = ProcessThreads();
    EXPECT_EQ(2, StartStressTest(2, 1, Record, Tag(1)));
    // Whatever the start left running has ended, and the launch layer counts no worker: only then is what
    // it did read.
    ASSERT_TRUE(WaitForThreadsMadeSince(threadsBefore)) << "a thread the failed start made still runs";
    ASSERT_TRUE(WaitForNoWorker());
    EXPECT_EQ(1, g_allocations.load()) << "one allocation was tried, the record's";
    EXPECT_EQ(0u, StartedWorkers());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(StressLaunch, MissingWorkerIsReportedAsFailedNeverAsPass) {
    g_allocationBudget = 2;  // the record and the first copy; the second copy fails
    ASSERT_EQ(0, StartStressTest(3, 1, Record, Tag(1)));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal_.reportEvent, kPollBoundMs));
    ASSERT_TRUE(WaitForNoWorker());
    EXPECT_EQ(std::vector<int>{1}, Reports());
    EXPECT_EQ(3, g_allocations.load()) << "the copy that failed was not tried again";
    std::lock_guard<std::mutex> lock(journal_.lock);
    // Only the worker whose copy was made may have begun (and was stopped): never the launcher's own one
    // without its fellow, nor one without a copy.
    for (int e : journal_.events) {
        EXPECT_EQ(101, e < 0 ? -e : e);
    }
    EXPECT_EQ(0u, journal_.events.size() % 2);
}

TEST_F(StressLaunch, WorkerCountTheKitCannotRunIsReportedAsFailed) {
    for (uint32_t count : {0u, 33u}) {
        journal_.reports.clear();
        ASSERT_EQ(0, StartStressTest(count, 1, Record, Tag(1)));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal_.reportEvent, kPollBoundMs));
        ASSERT_TRUE(WaitForNoWorker());
        EXPECT_EQ(std::vector<int>{1}, Reports());
        EXPECT_EQ(0u, StartedWorkers());
    }
}

TEST_F(StressLaunch, LauncherStartedDirectlyRegistersItself) {
    StressLaunchRecord* record = AllocateStressLaunchRecord(2, 1, Record, Tag(1));
    ASSERT_NE(nullptr, record);
    g_stressLaunchType = kStressLaunchTorture;
    for (int i = 0; i < kStressMaxWorkers; ++i) {
        g_stressWorkerEnabled[i] = i < 2 ? 1 : 0;
    }
    HANDLE thread = CreateThread(nullptr, 0, StressLauncherThread, record, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_TRUE(WaitForStarted(2));
    EXPECT_EQ(2, g_stressWorkersActive.load());
    StopStressTest(false);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kPollBoundMs));
    CloseHandle(thread);
    EXPECT_TRUE(Reports().empty());
}

// The real torture loop: a stop ends every worker (it returns once they have ended) and nothing is
// reported. How long a stop takes is the stress benchmark's to measure.
TEST_F(StressLaunch, RealTortureStopsWithoutReport) {
    SetStressLaunchSeams({nullptr, nullptr});
    // The kit's fault hook counts the squarings: the stop comes once both workers have set up their
    // transforms and squared a while.
    static std::atomic<int> squarings[2];
    for (std::atomic<int>& n : squarings)
        n = 0;
    SetStressFaultHook([](void*, uint32_t worker, double*, size_t) { if (worker < 2) ++squarings[worker]; }, nullptr);
    ASSERT_EQ(0, StartStressTest(2, 1, Record, Tag(1)));
    EXPECT_TRUE(PollUntil([] { return squarings[0] >= 3 && squarings[1] >= 3; }, kPollBoundMs)) << "both workers square";
    StopStressTest(false);
    SetStressFaultHook(nullptr, nullptr);
    EXPECT_EQ(0, g_stressWorkersActive.load());
    EXPECT_EQ(0, g_stressWorkersStopping.load());
    // The stop has returned: every worker has ended, so a report would have come already.
    EXPECT_TRUE(Reports().empty());
}
