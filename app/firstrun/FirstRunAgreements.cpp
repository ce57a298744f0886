/*
 * Settles the two agreements independently, with one flag collecting a decline: a declined
 * agreement followed by an accepted notice returns false, yet the notice's acceptance is stored.
 */
#include "app/firstrun/FirstRunAgreements.h"

bool ConfirmAgreements(IFirstRunAgreements& agreements)
{
    bool declined = false;
    if (!agreements.IsEulaAccepted()) {
        if (agreements.AskEula())
            agreements.StoreEulaAccepted();
        else
            declined = true;
    }
    if (!agreements.IsNoticeAccepted()) {
        if (agreements.AskNotice())
            agreements.StoreNoticeAccepted();
        else
            declined = true;
    }
    return !declined;
}
