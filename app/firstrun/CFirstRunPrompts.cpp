/*
 * Passes the acceptance questions and updates straight to the configuration store, and runs each
 * dialog modally on the stack, reading the answer from its m_accepted flag rather than from what
 * DoModal returns.
 */
#include "app/firstrun/CFirstRunPrompts.h"

#include "app/firstrun/CEulaDlg.h"
#include "app/firstrun/CImportantNoticeDlg.h"
#include "engine/config/ConfigStore.h"

bool CFirstRunPrompts::IsEulaAccepted() { return m_store.IsEulaAccepted(); }
bool CFirstRunPrompts::IsNoticeAccepted() { return m_store.IsNoticeAccepted(); }
void CFirstRunPrompts::StoreEulaAccepted() { m_store.SetEulaAccepted(); }
void CFirstRunPrompts::StoreNoticeAccepted() { m_store.SetNoticeAccepted(); }

bool CFirstRunPrompts::AskEula()
{
    CEulaDlg dialog;
    dialog.DoModal();
    return dialog.m_accepted == 1;
}

bool CFirstRunPrompts::AskNotice()
{
    CImportantNoticeDlg dialog;
    dialog.DoModal();
    return dialog.m_accepted == 1;
}
