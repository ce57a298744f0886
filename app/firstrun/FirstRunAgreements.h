// The first-run agreements at start-up: the end-user agreement, then the important notice, each shown
// only until it has been accepted and each acceptance stored as soon as it is given. The notice is shown
// even when the agreement was just declined, so that the user reads both before the program ends. Pure
// decision over a small interface, so that every order of answers is tested natively.
#ifndef TARNWICK_APP_FIRSTRUN_FIRSTRUNAGREEMENTS_H
#define TARNWICK_APP_FIRSTRUN_FIRSTRUNAGREEMENTS_H

// What the decision reads, shows and stores (the configuration store and the two dialogs).
class IFirstRunAgreements {
public:
    virtual ~IFirstRunAgreements() = default;
    virtual bool IsEulaAccepted() = 0;
    virtual bool IsNoticeAccepted() = 0;
    // Runs the dialog; true when the user accepted.
    virtual bool AskEula() = 0;
    virtual bool AskNotice() = 0;
    virtual void StoreEulaAccepted() = 0;
    virtual void StoreNoticeAccepted() = 0;
};

// True when neither document was declined, so the main window may run.
bool ConfirmAgreements(IFirstRunAgreements& agreements);

#endif
