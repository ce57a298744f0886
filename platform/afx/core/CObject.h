// The roots of the framework's class tree. No run-time class information: the program asks for none.
#ifndef TARNWICK_AFX_COBJECT_H
#define TARNWICK_AFX_COBJECT_H

#include <windows.h>

class CObject {
public:
    virtual ~CObject() = default;
};

class CCmdUI;

// A window or other object that commands reach. The command-update pass (CCmdUI) asks it about each
// item of a menu before the menu opens: OnUpdateCmdUI sets the item's state (TRUE when it did), and
// HasCommandHandler tells whether a command is handled at all (one that is not is disabled).
class CCmdTarget : public CObject {
public:
    virtual BOOL OnUpdateCmdUI(CCmdUI*) { return FALSE; }
    virtual BOOL HasCommandHandler(UINT) { return FALSE; }
};

#endif
