/*
 * Asks the session whether its worker still runs and, if so, shows a message box and tells the
 * caller to stop.
 */
#include "app/voltage/VoltageRunGate.h"

#include "app/AppTexts.h"
#include "controls/dialogs/ShowTaskMessageBox.h"
#include "engine/session/VoltageTestSession.h"

const wchar_t* const kRunStillEndingText =
    L"The voltage test is still stopping. Try again once it has stopped.";

bool RefuseWhileRunEnds(const AppServices& services)
{
    // Without a session there is no run to wait for, so the caller may go on.
    if (services.voltageTest == nullptr || !services.voltageTest->IsWorkerRunning())
        return false;
    ShowTaskMessageBox(kRunStillEndingText, kMainWindowTitle, MB_OK | MB_ICONINFORMATION);
    return true;
}
