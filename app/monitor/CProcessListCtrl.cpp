/*
 * Picks the policy manager's row batches out of the list's messages and leaves the rest to the
 * base.
 */
#include "app/monitor/CProcessListCtrl.h"

#include "engine/policy/PolicyManager.h"

LRESULT CProcessListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == CPolicyManager::RowBatchMessage())
        return CPolicyManager::ApplyRowBatch(lParam);
    return CListCtrlEx::WindowProc(msg, wParam, lParam);
}
