// The test kit's background Unix job: a job whose commands still run when its owner goes is ended with
// every process it started, so that nothing a test started outlives it, whichever way the test ended.
#include <gtest/gtest.h>

#include <windows.h>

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
