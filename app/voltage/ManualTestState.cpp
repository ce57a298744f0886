/*
 * Collects worker reports in two flags, derives the verdict from them on demand, and copies it
 * into the lasting result only when a stop ends.
 */
#include "app/voltage/ManualTestState.h"

bool CManualTestState::Begin()
{
    if (m_phase != ManualTestPhase::Idle)
        return false;
    m_phase = ManualTestPhase::Running;
    // m_passed is left alone, so Passed() still gives the earlier result during the new test.
    m_passSeen = false;
    m_failSeen = false;
    return true;
}

ManualTestVerdict CManualTestState::Report(int code)
{
    if (m_phase != ManualTestPhase::Idle) {
        if (code == 0)
            m_passSeen = true;
        else if (code == 1 || code == 3)
            m_failSeen = true;
    }
    return Verdict();
}

bool CManualTestState::RequestStop()
{
    if (m_phase != ManualTestPhase::Running)
        return false;
    m_phase = ManualTestPhase::Stopping;
    return true;
}

void CManualTestState::EndStop()
{
    // The flags outlive the test; without this return, a repeated call after Untestable could turn
    // its 0 back into 1.
    if (m_phase == ManualTestPhase::Idle)
        return;
    m_phase = ManualTestPhase::Idle;
    switch (Verdict()) {
    case ManualTestVerdict::Passed: m_passed = 1; break;
    case ManualTestVerdict::Failed: m_passed = 0; break;
    case ManualTestVerdict::None: break;
    }
}

void CManualTestState::Untestable()
{
    if (m_phase == ManualTestPhase::Idle)
        m_passed = 0;
}

ManualTestVerdict CManualTestState::Verdict() const
{
    // Checked first, so reports 0, 3, 0 give Failed.
    if (m_failSeen)
        return ManualTestVerdict::Failed;
    return m_passSeen ? ManualTestVerdict::Passed : ManualTestVerdict::None;
}
