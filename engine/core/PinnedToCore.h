// Pins the calling thread to one core for the life of the object (the model-specific registers it reads or
// writes are that core's) and puts the previous mask back after.
#ifndef TARNWICK_ENGINE_CORE_PINNEDTOCORE_H
#define TARNWICK_ENGINE_CORE_PINNEDTOCORE_H

#include <windows.h>

#include "engine/machine/Machine.h"

class PinnedToCore {
public:
    explicit PinnedToCore(unsigned core)
        : m_previous(Machine().SetThreadAffinity(GetCurrentThread(), static_cast<DWORD_PTR>(1) << core))
    {
    }
    ~PinnedToCore()
    {
        if (m_previous != 0)
            Machine().SetThreadAffinity(GetCurrentThread(), m_previous);
    }
    PinnedToCore(const PinnedToCore&) = delete;
    PinnedToCore& operator=(const PinnedToCore&) = delete;

private:
    DWORD_PTR m_previous;
};

#endif
