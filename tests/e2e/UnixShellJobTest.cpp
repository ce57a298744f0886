// The test kit's background Unix job: a job whose commands still run when its owner goes is ended with
// every process it started, so that nothing a test started outlives it, whichever way the test ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/common/FileBytes.h"
#include "tests/common/PollUntil.h"
#include "tests/common/TempFolder.h"
#include "tests/common/UnixShell.h"
#include "tests/common/UnixShellJob.h"

namespace {

// "alive" or "gone" for a Unix process (a zombie counts as gone), read by a shell; empty when unread.
std::string ProcessState(const TempFolder& folder, const std::string& pid)
{
    const std::wstring answer = folder.File(L"state");
    ::DeleteFileW(answer.c_str());
    const std::string unixAnswer = UnixPath(answer);
    const std::string script = "case $(cut -d' ' -f3 /proc/" + pid + "/stat 2>/dev/null) in ''|Z) s=gone;; " +
                               "*) s=alive;; esac; echo $s >'" + unixAnswer + ".part' && mv '" + unixAnswer +
                               ".part' '" + unixAnswer + "'";
    if (!StartUnixShell(script) || !PollUntil([&] { return !ReadFileText(answer).empty(); }))
        return std::string();
    const std::string text = ReadFileText(answer);
    return text.substr(0, text.find('\n'));
}

}  // namespace

TEST(UnixShellJob, AJobThatStillRunsEndsWithItsOwnerAndEverythingItStarted)
{
    TempFolder folder(L"TarnwickJob");
    ASSERT_TRUE(folder.Made());
    const std::string unixFolder = UnixPath(folder.Path());
    ASSERT_FALSE(unixFolder.empty());
    ASSERT_TRUE(WriteFileBytes(folder.File(L"watched"), std::string("x")));
    std::string child;
    {
        // A watcher that waits for an open that never comes, started by the job's shell in the background.
        UnixShellJob job(folder.Path(), L"watcher",
                         "inotifywait -e open '" + unixFolder + "/watched' 2>/dev/null & echo $! >'" + unixFolder +
                             "/child.part' && mv '" + unixFolder + "/child.part' '" + unixFolder +
                             "/child'; wait $!");
        ASSERT_TRUE(job.Started());
        ASSERT_TRUE(PollUntil([&] { return !ReadFileText(folder.File(L"child")).empty(); }));
        const std::string text = ReadFileText(folder.File(L"child"));
        child = text.substr(0, text.find('\n'));
        EXPECT_EQ("alive", ProcessState(folder, child)) << "the watcher runs while its owner does";
    }
    EXPECT_EQ("gone", ProcessState(folder, child)) << "the watcher ended with its owner";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(folder.File(L"watcher.pid").c_str()))
        << "the job's files went with it";
}

TEST(UnixShellJob, AJobThatIgnoresTheRequestToEndIsKilled)
{
    TempFolder folder(L"TarnwickJob");
    ASSERT_TRUE(folder.Made());
    const std::string unixFolder = UnixPath(folder.Path());
    ASSERT_FALSE(unixFolder.empty());
    std::string child;
    {
        UnixShellJob job(folder.Path(), L"deaf",
                         "trap '' TERM; sleep 3600 & echo $! >'" + unixFolder + "/child.part' && mv '" + unixFolder +
                             "/child.part' '" + unixFolder + "/child'; wait $!");
        ASSERT_TRUE(job.Started());
        ASSERT_TRUE(PollUntil([&] { return !ReadFileText(folder.File(L"child")).empty(); }));
        const std::string text = ReadFileText(folder.File(L"child"));
        child = text.substr(0, text.find('\n'));
        EXPECT_TRUE(job.Stop()) << "every process of the job is gone";
    }
    EXPECT_EQ("gone", ProcessState(folder, child)) << "a process that ignores TERM is killed";
}

TEST(UnixShellJob, APidFileLeftByAKilledRunNamesNoGroupOfTheJob)
{
    TempFolder folder(L"TarnwickJob");
    ASSERT_TRUE(folder.Made());
    const std::string unixFolder = UnixPath(folder.Path());
    ASSERT_FALSE(unixFolder.empty());
    // Another program's group: a job of its own, whose group id its shell tells.
    UnixShellJob bystander(folder.Path(), L"bystander",
                           "echo $$ >'" + unixFolder + "/group.part' && mv '" + unixFolder + "/group.part' '" +
                               unixFolder + "/group'; sleep 3600");
    ASSERT_TRUE(bystander.Started());
    ASSERT_TRUE(PollUntil([&] { return !ReadFileText(folder.File(L"group")).empty(); }));
    const std::string text = ReadFileText(folder.File(L"group"));
    const std::string group = text.substr(0, text.find('\n'));
    // The pid file of a job of the same name whose run was killed, naming that group as its own.
    ASSERT_TRUE(WriteFileBytes(folder.File(L"watcher.pid"), group + " 1\n"));
    std::string own;
    {
        UnixShellJob job(folder.Path(), L"watcher",
                         "echo $$ >'" + unixFolder + "/own.part' && mv '" + unixFolder + "/own.part' '" + unixFolder +
                             "/own'; sleep 3600");
        ASSERT_TRUE(job.Started());
        ASSERT_TRUE(PollUntil([&] { return !ReadFileText(folder.File(L"own")).empty(); }));
        const std::string ownText = ReadFileText(folder.File(L"own"));
        own = ownText.substr(0, ownText.find('\n'));
    }
    EXPECT_EQ("alive", ProcessState(folder, group)) << "the other program's group was not signalled";
    EXPECT_EQ("gone", ProcessState(folder, own)) << "the job's own group ended with it";
}

// Not a test of its own: the world that scripts/check-world-ends.sh ends, run on request only. A Unix job
// runs beside it, and it waits until its entry is ended.
TEST(DISABLED_HeldWorld, WaitsUntilItsEntryIsEnded)
{
    TempFolder folder(L"TarnwickHeld");
    ASSERT_TRUE(folder.Made());
    UnixShellJob job(folder.Path(), L"sleeper", "sleep 3600");
    ASSERT_TRUE(job.Started());
    std::printf("world held\n");
    std::fflush(stdout);
    ::Sleep(INFINITE);
}
