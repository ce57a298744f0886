// The Kestramil driver service as the Service Control Manager of the test's prefix sees it: its state, and
// its removal before and after a test, so that a failed or crashed run leaves nothing for the next.
#ifndef TARNWICK_TESTS_COMMON_DRIVERSERVICE_H
#define TARNWICK_TESTS_COMMON_DRIVERSERVICE_H

#include <windows.h>

#include "driver/DeviceProtocol.h"
#include "tests/common/PollUntil.h"

// The SERVICE_* state of the driver service (SERVICE_STOPPED for one that exists and is stopped), 0 when
// there is no such service.
inline DWORD ServiceState()
{
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr)
        return 0;
    DWORD state = 0;
    if (SC_HANDLE service = ::OpenServiceW(manager, KESTRAMIL_SERVICE_NAME, SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS status;
        if (::QueryServiceStatus(service, &status))
            state = status.dwCurrentState;
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
    return state;
}

// Stops and deletes the driver service whatever state it is in, and waits (bounded) until it is gone.
inline void RemoveService()
{
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr)
        return;
    if (SC_HANDLE service = ::OpenServiceW(manager, KESTRAMIL_SERVICE_NAME, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS status;
        ::ControlService(service, SERVICE_CONTROL_STOP, &status);
        ::DeleteService(service);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
    PollUntil([] { return ServiceState() == 0; });
}

#endif
