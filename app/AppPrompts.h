// How the configuration store's messages and questions reach the user: messages through the program's
// message box, questions through the program's question dialog (COurTaskDlg). Texts come from the string
// table by the numbers the store names.
#ifndef TARNWICK_APP_APPPROMPTS_H
#define TARNWICK_APP_APPPROMPTS_H

#include "engine/config/ConfigParticipants.h"
#include "platform/afx/afx.h"

class CAppPrompts : public IConfigPrompts {
public:
    void ShowMessage(const ConfigMessage& message) override;
    // The store's questions remember no answer and hide "Do not show this message again". Returns
    // kAnswerFirst, kAnswerSecond, or kAnswerClosed (also when the dialog could not be shown).
    int Ask(const ConfigQuestion& question) override;
};

// A question of the pages whose answer the user may have remembered: "Do not show this message again"
// stores the first or second answer under answerKey, and later calls return it without asking. Returns
// kAnswerFirst, kAnswerSecond, or kAnswerClosed (closed, or the dialog could not be shown).
int AskRemembered(const ConfigQuestion& question, const wchar_t* answerKey);

// A string-table text; empty when the id has none.
CString LoadAppString(int id);

#endif
