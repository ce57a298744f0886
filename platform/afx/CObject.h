// The roots of the framework's class tree. No run-time class information: the program asks for none.
#ifndef TARNWICK_AFX_COBJECT_H
#define TARNWICK_AFX_COBJECT_H

class CObject {
public:
    virtual ~CObject() = default;
};

class CCmdTarget : public CObject {
};

#endif
