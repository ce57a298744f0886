#include "app/VoltageTestSessionLink.h"

// The voltage-test session (engine/VoltageTestSession.h, library tw_voltage_session) is not part of the
// build yet. Until it is, start-up runs without one: no crashed voltage test is offered for resuming and
// there is nothing to stop. Wiring it means filling in these five functions:
//   create:   new CVoltageTestSession(config, engine), and, when InstalledVirtualLaptop() is not null,
//             SetTimeScaleWord(&laptop->Control()->timeScale);
//   state:    &session->ConfigState();
//   guard:    session->SetPowerSchemeGuard(guard);
//   stop:     session->Stop(nullptr);
//   delete:   delete session;
// and linking tw_voltage_session into tw_app.

CVoltageTestSession* CreateVoltageTestSession(CConfigStore*, CCpuEngine*)
{
    return nullptr;
}

IVoltageTestState* VoltageTestStateOf(CVoltageTestSession*)
{
    return nullptr;
}

void GiveGuardToSession(CVoltageTestSession*, CPowerSchemeGuard*)
{
}

void StopVoltageTestSession(CVoltageTestSession*)
{
}

void DeleteVoltageTestSession(CVoltageTestSession*)
{
}
