// The first-run agreements of start-up over the configuration store and the two dialogs.
#ifndef TARNWICK_APP_FIRSTRUN_CFIRSTRUNPROMPTS_H
#define TARNWICK_APP_FIRSTRUN_CFIRSTRUNPROMPTS_H

#include "app/firstrun/FirstRunAgreements.h"

class CConfigStore;

class CFirstRunPrompts : public IFirstRunAgreements {
public:
    explicit CFirstRunPrompts(CConfigStore& store) : m_store(store) {}

    bool IsEulaAccepted() override;
    bool IsNoticeAccepted() override;
    bool AskEula() override;
    bool AskNotice() override;
    void StoreEulaAccepted() override;
    void StoreNoticeAccepted() override;

private:
    CConfigStore& m_store;
};

#endif
