// The question dialog's remembered answers kept in the configuration store: the "ReriZar_..." values
// under the product key, written at once.
#ifndef TARNWICK_APP_CCONFIGSTOREANSWERS_H
#define TARNWICK_APP_CCONFIGSTOREANSWERS_H

#include "controls/dialogs/RememberedQuestion.h"
#include "engine/config/ConfigStore.h"

class CConfigStoreAnswers : public IRememberedAnswers {
public:
    explicit CConfigStoreAnswers(CConfigStore& store) : m_store(store) {}

    int32_t GetInt(const wchar_t* name) override { return m_store.GetInt(name); }
    int SetInt(const wchar_t* name, int32_t value) override { return m_store.SetInt(name, value); }

private:
    CConfigStore& m_store;
};

#endif
