// A Unix shell script that runs beside a test in the background (a watcher that acts the moment the program
// does something) and never outlives it. The job runs in a process group of its own; its owner ends that
// group when it goes, so a test that ends early, passed or failed, leaves nothing running. A test process
// that is killed ends no owner: the job then ends by itself once the Wine world's process it watches is
// gone, and the end of the test's entry ends it with the rest of the entry's world (scripts/wine-group.sh).
#ifndef TARNWICK_TESTS_COMMON_UNIXSHELLJOB_H
#define TARNWICK_TESTS_COMMON_UNIXSHELLJOB_H

#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/common/FileBytes.h"
#include "tests/common/PollUntil.h"
#include "tests/common/UnixShell.h"

class UnixShellJob {
public:
    // Starts the script (which may hold any quote; its commands must stay in its process group, so no
    // `timeout` or `setsid` in it). The job's own files, <name>.*, go into folder, a folder of the test.
    UnixShellJob(const std::wstring& folder, const std::wstring& name, const std::string& script)
        : m_files(folder + L"\\" + name)
    {
        const std::string files = UnixPath(m_files);
        const std::string anchor = WineWorldProcess();
        if (files.empty() || anchor.empty())
            return;
        // A job of an earlier run that was killed may have left its files: its pid file would name a group
        // that is long gone, or by now another program's.
        RemoveFiles();
        // `exec setsid`: the shell Wine starts is no group leader, so it becomes the leader of a new group
        // and session in place, and its id is the group's. Its pid file holds the id and the shell's start
        // time, which tell the group from a later one that got the same id. The job's commands run in a
        // subshell; the loop ends the group when the Wine world's process is gone (checked every second, a
        // bound for leftovers, not a wait of the test).
        const std::string runner = "( " + script + "\n) &\njob=$!\necho $$ $(cut -d' ' -f22 /proc/$$/stat) >'" +
                                   files + ".pid.part' && mv '" + files + ".pid.part' '" + files + ".pid'\n" +
                                   "while kill -0 $job 2>/dev/null; do\n" +
                                   "  kill -0 " + anchor + " 2>/dev/null || kill -KILL -$$\n" +
                                   "  sleep 1\n" +
                                   "done\n";
        if (!WriteFileBytes(m_files + L".sh", runner))
            return;
        if (!StartUnixShell("exec setsid /bin/sh '" + files + ".sh'"))
            return;
        PollUntil([&] { return !ReadFileText(m_files + L".pid").empty(); });
        const std::string pid = ReadFileText(m_files + L".pid");
        const size_t space = pid.find(' ');
        if (space == std::string::npos)
            return;
        m_started = pid.substr(space + 1, pid.find_first_not_of("0123456789", space + 1) - space - 1);
        if (!m_started.empty())
            m_group = std::strtol(pid.c_str(), nullptr, 10);
    }
    ~UnixShellJob() { Stop(); }
    UnixShellJob(const UnixShellJob&) = delete;
    UnixShellJob& operator=(const UnixShellJob&) = delete;

    // The job's process group runs (or has run and ended by itself).
    bool Started() const { return m_group > 0; }

    // Ends every process of the job's group that still runs, asked first (TERM), killed after 10 s; true
    // once none is left (at once when the job has ended by itself). Its group is signalled only while its
    // leader is the job's shell or gone (an id stays taken while its group has a process). The job's files go.
    bool Stop()
    {
        if (m_group <= 0)
            return true;
        const std::string g = std::to_string(m_group);
        const std::wstring stopped = m_files + L".stopped";
        const std::string script =
            "ours() { s=$(cut -d' ' -f22 /proc/" + g + "/stat 2>/dev/null); [ ! -e /proc/" + g + " ] || [ x$s = x" +
            m_started + " ]; }; now() { read t rest </proc/uptime; echo ${t%.*}; }; wait_gone() { end=$(($(now) + " +
            "$1)); while kill -0 -" + g + " 2>/dev/null && [ $(now) -lt $end ]; do sleep 0.1; done; }; ours && " +
            "kill -TERM -" + g + " 2>/dev/null; wait_gone 10; ours && kill -KILL -" + g + " 2>/dev/null; " +
            "wait_gone 5; kill -0 -" + g + " 2>/dev/null || touch '" + UnixPath(stopped) + "'";
        // The script's own waits are measured by the clock (15 s at most); the bound leaves room for a busy
        // machine's slow start of the shell.
        const bool gone = StartUnixShell(script) &&
                          PollUntil([&] { return ::GetFileAttributesW(stopped.c_str()) != INVALID_FILE_ATTRIBUTES; },
                                    4 * kPollBoundMs);
        RemoveFiles();
        m_group = 0;
        return gone;
    }

private:
    // A process of the test's Wine world, as a Unix process id: the one that opens this process's Unix
    // files (under this Wine the wineserver, which the entry's end stops; else this process itself).
    static std::string WineWorldProcess()
    {
        const std::string stat = ReadFileText(L"Z:\\proc\\self\\stat");
        const size_t digits = stat.find_first_not_of("0123456789");
        return digits == 0 || digits == std::string::npos ? std::string() : stat.substr(0, digits);
    }

    void RemoveFiles() const
    {
        for (const wchar_t* suffix : {L".sh", L".pid", L".pid.part", L".stopped"})
            ::DeleteFileW((m_files + suffix).c_str());
    }

    std::wstring m_files;     // the job's files, without their suffixes
    long m_group = 0;         // the job's process group, 0 when it did not start or was stopped
    std::string m_started;    // its leader's start time (in clock ticks since boot)
};

#endif
