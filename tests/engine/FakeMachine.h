// A machine for engine tests: records device requests and answers MSR reads from a map.
#ifndef TARNWICK_TESTS_ENGINE_FAKEMACHINE_H
#define TARNWICK_TESTS_ENGINE_FAKEMACHINE_H

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/DeviceProtocol.h"
#include "engine/Machine.h"

// Answers the engine's calls to the machine from memory, so a test can set values beforehand and
// read back what was asked. A device request is logged first, then a register read or write is
// served from one map, so a later read sees an earlier write. Counters and lists keep the opens,
// installs and uninstalls; the remaining calls give fixed answers.
class FakeMachine : public IMachine {
public:
    struct Request {
        DWORD code;
        std::vector<uint32_t> words;
        DWORD outLength;
    };

    std::vector<Request> requests;
    std::map<uint32_t, uint64_t> msrs;
    // Number of coming opens that fail. With 2, the first two return INVALID_HANDLE_VALUE, the
    // third succeeds, and opens ends at 3.
    int opensToFail = 0;
    int opens = 0;
    bool failReads = false;
    std::vector<std::wstring> installs;
    int uninstalls = 0;

    void Cpuid(uint32_t, uint32_t, uint32_t regs[4]) override { regs[0] = regs[1] = regs[2] = regs[3] = 0; }

    HANDLE OpenDevice(const wchar_t* path) override
    {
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
        Request r{code, std::vector<uint32_t>(inLength / 4), outLength};
        std::memcpy(r.words.data(), in, r.words.size() * 4);
        // Logged before the outcome is decided, so a read that fails still appears in the log.
        requests.push_back(r);
        *returned = 0;
        if (code == IOCTL_CPU_READ_MSR) {
            if (failReads || outLength < 8)
                return FALSE;
            // A register not in the map reads as 0, and the read adds it.
            const uint64_t v = msrs[r.words[0]];
            const uint32_t words[2] = {static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
            std::memcpy(out, words, 8);
            *returned = 8;
        } else if (code == IOCTL_CPU_WRITE_MSR) {
            // The words are register, low half, high half: {r, 5, 1} stores 0x100000005.
            msrs[r.words[0]] = (static_cast<uint64_t>(r.words[2]) << 32) | r.words[1];
        }
        return TRUE;
    }

    BOOL InstallDriverService(const wchar_t* name, const wchar_t* path) override
    {
        installs.push_back(std::wstring(name) + L"|" + path);
        return TRUE;
    }
    BOOL UninstallDriverService(const wchar_t*) override
    {
        ++uninstalls;
        return TRUE;
    }
    AcpiPssTable* ReadAcpiPStates() override { return nullptr; }
    BOOL GetPowerStatus(SYSTEM_POWER_STATUS* status) override
    {
        std::memset(status, 0, sizeof *status);
        status->ACLineStatus = 1;
        return TRUE;
    }
    LONG QuerySystemInformation(ULONG, void*, ULONG, ULONG*) override { return static_cast<LONG>(0xC0000001L); }
    DWORD ProcessorCount() override { return 2; }
    DWORD_PTR SetThreadAffinity(HANDLE, DWORD_PTR) override { return 1; }
    bool BindPowerScheme(PowerSchemeFunctions*) override { return false; }
};

// Installs a fake machine for the life of a test.
class ScopedMachine {
public:
    explicit ScopedMachine(IMachine* m) { SetMachine(m); }
    // Sets null, not the machine installed before, so an inner scope does not give the outer one
    // back.
    ~ScopedMachine() { SetMachine(nullptr); }
};

#endif
