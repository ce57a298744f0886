/*
 * The constructor disables the owner and CloseModal hands it back, so every construction needs its
 * CloseModal call.
 */
#include "platform/afx/dialogs/AfxModalOwner.h"

#include "platform/afx/core/CWnd.h"

AfxModalOwner::AfxModalOwner(HWND parent) : m_owner(CWnd::GetSafeOwner(parent))
{
    // An owner that an outer run already disabled leaves m_disabled false, so CloseModal does not
    // enable it early.
    if (m_owner && ::IsWindowEnabled(m_owner)) {
        ::EnableWindow(m_owner, FALSE);
        m_disabled = true;
    }
}

void AfxModalOwner::CloseModal(CWnd& window)
{
    if (window.m_hWnd)
        ::SetWindowPos(window.m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    // The owner is enabled before this window goes, so that activation returns to it.
    if (m_disabled)
        ::EnableWindow(m_owner, TRUE);
    if (m_owner && ::GetActiveWindow() == window.m_hWnd)
        ::SetActiveWindow(m_owner);
    if (window.m_hWnd)
        window.DestroyWindow();
}
