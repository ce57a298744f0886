// A machine for engine tests: records device requests and answers MSR reads from a map (one bank for all
// cores), CPUID from a table, processor times, a process list, the power status and thread affinity.
// Safe to use from the engine's threads; tests change it while threads run through With().
#ifndef TARNWICK_TESTS_COMMON_FAKEMACHINE_H
#define TARNWICK_TESTS_COMMON_FAKEMACHINE_H

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/cpu/CoreLoad.h"
#include "driver/DeviceProtocol.h"
#include "engine/machine/Machine.h"
#include "tests/common/ProcessSnapshotBuilder.h"

class FakeMachine : public IMachine {
public:
    struct Request {
        DWORD code;
        std::vector<uint32_t> words;
        DWORD outLength;
        unsigned core = 0;   // the processor the calling thread was pinned to
        DWORD thread = 0;    // the calling thread
    };

    std::vector<Request> requests;
    bool recordRequests = true;
    std::map<uint32_t, uint64_t> msrs;   // the bank of every core, unless perCoreMsrs
    bool perCoreMsrs = false;            // then each core has its own bank, first filled from msrs
    std::map<unsigned, std::map<uint32_t, uint64_t>> coreMsrs;
    std::set<uint32_t> failingMsrs;      // reads of these fail
    std::map<uint32_t, int> msrReadsToFail;   // the next n reads of an MSR fail
    std::set<uint32_t> lockedMsrs;       // writes to these are ignored
    bool perfStatusFollowsFidVid = false;   // IOCTL_CPU_SET_FIDVID rewrites the core's 0x198 and 0x199
    int opensToFail = 0;
    int opens = 0;
    bool failReads = false;
    std::vector<std::wstring> installs;           // the service names installed, in order
    std::vector<std::vector<uint8_t>> installedImages;  // the driver bytes each install was given
    int opensBeforeFirstInstall = -1;             // the device opens tried before the first install
    bool failServiceStart = false;                // an install reports that its service did not start
    int uninstalls = 0;
    std::map<uint32_t, std::array<uint32_t, 4>> cpuid;
    std::function<AcpiPssTable*()> acpi;
    int acpiReads = 0;
    DWORD processorCount = 2;
    BYTE acLineStatus = 1;
    bool powerStatusFails = false;
    std::vector<ProcessorTimes> times;   // served as SystemProcessorPerformanceInformation
    int timeQueries = 0;
    // When set, every query first advances each processor's times by one step, busy for this percentage.
    std::vector<double> loads;
    int powerQueries = 0;
    // Served as SystemProcessInformation when set; processQueries counts those queries.
    struct Process {
        uint32_t pid;
        uint64_t createTime, userTime, kernelTime;
        std::u16string imageName;
    };
    bool serveProcesses = false;
    std::vector<Process> processes;
    int processQueries = 0;

    // A copy of the requests so far, taken under the lock.
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return requests;
    }

    // Runs f with the machine's lock held, for changes while engine threads use it.
    template <typename F>
    void With(F f)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        f();
    }

    uint64_t& Msr(unsigned core, uint32_t msr)
    {
        if (!perCoreMsrs)
            return msrs[msr];
        std::map<uint32_t, uint64_t>& bank = coreMsrs[core];
        if (bank.find(msr) == bank.end())
            bank[msr] = msrs.count(msr) ? msrs[msr] : 0;
        return bank[msr];
    }

    // The processor the calling thread is pinned to: the lowest bit of its mask, 0 when never pinned.
    unsigned CurrentCore()
    {
        const auto it = m_affinity.find(GetCurrentThreadId());
        if (it == m_affinity.end() || it->second == 0)
            return 0;
        unsigned core = 0;
        while (((it->second >> core) & 1) == 0)
            ++core;
        return core;
    }

    DWORD_PTR AffinityOf(DWORD threadId)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_affinity.find(threadId);
        return it == m_affinity.end() ? AllProcessors() : it->second;
    }

    void Cpuid(uint32_t leaf, uint32_t, uint32_t regs[4]) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = cpuid.find(leaf);
        for (int i = 0; i < 4; ++i)
            regs[i] = it == cpuid.end() ? 0 : it->second[i];
    }

    HANDLE OpenDevice(const wchar_t*) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++opens;
        if (opensToFail > 0) {
            --opensToFail;
            return INVALID_HANDLE_VALUE;
        }
        return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x4B45));
    }

    BOOL DeviceControl(HANDLE, DWORD code, void* in, DWORD inLength, void* out, DWORD outLength,
                       DWORD* returned) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Request r{code, std::vector<uint32_t>(inLength / 4), outLength, CurrentCore(), GetCurrentThreadId()};
        std::memcpy(r.words.data(), in, r.words.size() * 4);
        if (recordRequests)
            requests.push_back(r);
        *returned = 0;
        if (code == IOCTL_CPU_READ_MSR) {
            const uint32_t msr = r.words[0];
            if (failReads || outLength < 8 || failingMsrs.count(msr))
                return FALSE;
            auto pending = msrReadsToFail.find(msr);
            if (pending != msrReadsToFail.end() && pending->second > 0) {
                --pending->second;
                return FALSE;
            }
            const uint64_t v = Msr(r.core, msr);
            const uint32_t words[2] = {static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
            std::memcpy(out, words, 8);
            *returned = 8;
        } else if (code == IOCTL_CPU_WRITE_MSR) {
            if (!lockedMsrs.count(r.words[0]))
                Msr(r.core, r.words[0]) = (static_cast<uint64_t>(r.words[2]) << 32) | r.words[1];
        } else if (code == IOCTL_CPU_SET_FIDVID && perfStatusFollowsFidVid) {
            const unsigned core = r.words[0];
            const uint64_t value = ((r.words[1] & 0xFFu) << 8) | (r.words[2] & 0xFFu);
            uint64_t& status = Msr(core, MSR_IA32_PERF_STATUS);
            status = (status & ~0xFFFFull) | value;
            uint64_t& control = Msr(core, MSR_IA32_PERF_CTL);
            control = (control & ~0xFFFFull) | value;
        }
        return TRUE;
    }

    BOOL InstallDriverService(const wchar_t* name, const std::vector<uint8_t>& image) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (installs.empty())
            opensBeforeFirstInstall = opens;
        installs.push_back(name);
        installedImages.push_back(image);
        return failServiceStart ? FALSE : TRUE;
    }
    BOOL UninstallDriverService(const wchar_t*) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++uninstalls;
        return TRUE;
    }
    AcpiPssTable* ReadAcpiPStates() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++acpiReads;
        return acpi ? acpi() : nullptr;
    }
    BOOL GetPowerStatus(SYSTEM_POWER_STATUS* status) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::memset(status, 0, sizeof *status);
        ++powerQueries;
        if (powerStatusFails)
            return FALSE;
        status->ACLineStatus = acLineStatus;
        return TRUE;
    }
    LONG QuerySystemInformation(ULONG infoClass, void* buffer, ULONG length, ULONG* returned) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (infoClass == kSystemProcessInformationClass && serveProcesses)
            return ProcessInformation(buffer, length, returned);
        ++timeQueries;
        for (size_t i = 0; i < loads.size() && i < times.size(); ++i) {
            const int64_t step = 100000;   // 10 ms in 100 ns units
            const int64_t busy = static_cast<int64_t>(step * loads[i] / 100.0);
            times[i].idle += step - busy;
            times[i].kernel += step - busy + busy / 2;
            times[i].user += busy - busy / 2;
        }
        const ULONG needed = static_cast<ULONG>(times.size() * sizeof(ProcessorTimes));
        if (infoClass != kSystemProcessorPerformanceInformation || times.empty())
            return static_cast<LONG>(0xC0000001L);
        if (length < needed)
            return static_cast<LONG>(0xC0000004L);  // STATUS_INFO_LENGTH_MISMATCH
        std::memcpy(buffer, times.data(), needed);
        if (returned != nullptr)
            *returned = needed;
        return 0;
    }
    DWORD ProcessorCount() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return processorCount;
    }
    DWORD_PTR SetThreadAffinity(HANDLE thread, DWORD_PTR mask) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // As Windows does: a mask naming processors the system does not have is refused.
        if (mask == 0 || (mask & ~AllProcessors()) != 0)
            return 0;
        const DWORD id = thread == GetCurrentThread() ? GetCurrentThreadId() : GetThreadId(thread);
        const auto it = m_affinity.find(id);
        const DWORD_PTR previous = it == m_affinity.end() ? AllProcessors() : it->second;
        m_affinity[id] = mask;
        return previous;
    }
    bool BindPowerScheme(PowerSchemeFunctions*) override { return false; }
    uint32_t TimeScale() override { return 1; }

private:
    static constexpr ULONG kSystemProcessInformationClass = 5;

    LONG ProcessInformation(void* buffer, ULONG length, ULONG* returned)
    {
        ++processQueries;
        SnapshotBuilder builder(sizeof(void*));
        for (const Process& p : processes)
            builder.Add(p.pid, p.createTime, p.userTime, p.kernelTime, p.imageName);
        const std::vector<uint8_t> bytes = builder.Build(reinterpret_cast<uintptr_t>(buffer));
        if (returned != nullptr)
            *returned = static_cast<ULONG>(bytes.size());
        if (buffer == nullptr || length < bytes.size())
            return static_cast<LONG>(0xC0000004L);  // STATUS_INFO_LENGTH_MISMATCH
        std::memcpy(buffer, bytes.data(), bytes.size());
        return 0;
    }

    DWORD_PTR AllProcessors() const
    {
        return processorCount >= sizeof(DWORD_PTR) * 8 ? ~static_cast<DWORD_PTR>(0)
                                                        : (static_cast<DWORD_PTR>(1) << processorCount) - 1;
    }

    std::mutex m_mutex;
    std::map<DWORD, DWORD_PTR> m_affinity;
};

// Installs a fake machine for the life of a test.
class ScopedMachine {
public:
    explicit ScopedMachine(IMachine* m) { SetMachine(m); }
    ~ScopedMachine() { SetMachine(nullptr); }
};

#endif
