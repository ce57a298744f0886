// An engine on a virtual laptop of one profile, in this process, for the life of a test. The laptop's
// control block is private to the process; its device is opened as the program opens the driver's. Its
// cores idle from the first moment, whatever the host does: a test that wants another load sets it, so that
// nothing the engine reads or decides follows the host.
#ifndef TARNWICK_TESTS_ENGINE_ENGINEONLAPTOP_H
#define TARNWICK_TESTS_ENGINE_ENGINEONLAPTOP_H

#include <memory>

#include "tests/engine/EngineInstance.h"
#include "engine/machine/DriverClient.h"
#include "platform/virtual/VirtualLaptop.h"
#include "platform/virtual/VirtualLaptopControl.h"

class EngineOnLaptop : public EngineInstance {
public:
    explicit EngineOnLaptop(const char* profile) : laptop(*FindLaptopProfile(profile), false, 0), control(laptop.Control())
    {
        SetMachine(&laptop);
        opened = OpenDriverDevice() != FALSE;
    }
    ~EngineOnLaptop()
    {
        Stop();
        g_hDriver = INVALID_HANDLE_VALUE;
        SetMachine(nullptr);
    }

    // What the laptop publishes now; a zeroed state when it could not be read.
    VirtualLaptopState State()
    {
        VirtualLaptopState s{};
        control.ReadState(&s);
        return s;
    }

    CVirtualLaptop laptop;
    CVirtualLaptopControl control;
    bool opened = false;
};

#endif
