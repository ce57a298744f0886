// Thread affinity on the virtual laptop's processors. Each thread has a virtual mask over the laptop's
// cores (all of them until it is pinned); the processor a thread "runs on" is the lowest core of its mask.
// The real thread is pinned as well, core by core onto the host's processors modulo their number, so that
// a four-core laptop works on a two-core host.
#ifndef TARNWICK_PLATFORM_VIRTUAL_VIRTUALAFFINITY_H
#define TARNWICK_PLATFORM_VIRTUAL_VIRTUALAFFINITY_H

#include <windows.h>

#include <cstdint>
#include <map>
#include <vector>

class CVirtualAffinity {
public:
    explicit CVirtualAffinity(uint32_t coreCount);
    ~CVirtualAffinity();
    CVirtualAffinity(const CVirtualAffinity&) = delete;
    CVirtualAffinity& operator=(const CVirtualAffinity&) = delete;

    // As SetThreadAffinityMask over the virtual cores: the previous mask, or 0 (ERROR_INVALID_PARAMETER)
    // for an empty mask or one naming a core the laptop does not have.
    DWORD_PTR Set(HANDLE thread, DWORD_PTR mask);

    DWORD_PTR CurrentMask();
    // The core the calling thread runs on: the lowest core of its mask.
    uint32_t CurrentProcessor();
    // Pins the calling thread to one core.
    void MoveCurrentThreadTo(uint32_t core);

    // The host processor a virtual core stands on.
    uint32_t HostProcessorOf(uint32_t core) const;
    uint32_t HostProcessorCount() const { return static_cast<uint32_t>(m_hostProcessors.size()); }

private:
    struct Entry {
        DWORD_PTR mask;
        uint64_t created;  // creation time: a later thread with the same id is a different thread
    };

    bool ThreadIdentity(HANDLE thread, DWORD* id, uint64_t* created);
    void PinReal(HANDLE thread, DWORD_PTR mask);

    uint32_t m_coreCount;
    DWORD_PTR m_allCores;
    std::vector<uint32_t> m_hostProcessors;  // host processor numbers the process may use
    CRITICAL_SECTION m_lock;
    std::map<DWORD, Entry> m_masks;
};

#endif
