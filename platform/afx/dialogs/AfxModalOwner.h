// The owner of a modal window (a dialog's, a property sheet's) for the length of one DoModal: disabled while
// the window runs, and given back its activation when the window ends.
#ifndef TARNWICK_AFX_AFXMODALOWNER_H
#define TARNWICK_AFX_AFXMODALOWNER_H

#include <windows.h>

class CWnd;

class AfxModalOwner {
public:
    // The owner that a modal window of parent gets (CWnd::GetSafeOwner), disabled unless it already was.
    explicit AfxModalOwner(HWND parent);
    AfxModalOwner(const AfxModalOwner&) = delete;
    AfxModalOwner& operator=(const AfxModalOwner&) = delete;

    HWND Handle() const { return m_owner; }

    // After the modal loop: hides the window, enables the owner again and gives it the activation the
    // window had, then destroys the window (when it still has one).
    void CloseModal(CWnd& window);

private:
    HWND m_owner;
    bool m_disabled = false;
};

#endif
