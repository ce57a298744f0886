// Every place where the application object touches the voltage-test session, in one file: creating it in
// start-up's order, handing it the guard and the virtual laptop's time scale, the part of it the
// configuration store restores a crashed run into, stopping a run before the engine goes, and deleting it
// at process exit.
#ifndef TARNWICK_APP_VOLTAGETESTSESSIONLINK_H
#define TARNWICK_APP_VOLTAGETESTSESSIONLINK_H

class CConfigStore;
class CCpuEngine;
class CPowerSchemeGuard;
class CVoltageTestSession;
class IVoltageTestState;

CVoltageTestSession* CreateVoltageTestSession(CConfigStore* config, CCpuEngine* engine);
// The state the configuration store saves and restores; null without a session.
IVoltageTestState* VoltageTestStateOf(CVoltageTestSession* session);
void GiveGuardToSession(CVoltageTestSession* session, CPowerSchemeGuard* guard);
// Ends a run in progress while the engine still exists.
void StopVoltageTestSession(CVoltageTestSession* session);
void DeleteVoltageTestSession(CVoltageTestSession* session);

#endif
