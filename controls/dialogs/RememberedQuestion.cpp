/*
 * Decides from the store whether a question must be asked, and writes a new answer back; no value
 * is kept here, so each StoredAnswer call reads what the store holds at that moment.
 */
#include "controls/dialogs/RememberedQuestion.h"

#include <utility>

RememberedQuestion::RememberedQuestion(IRememberedAnswers* store, std::wstring valueName)
    : m_store(store), m_valueName(std::move(valueName))
{
}

int RememberedQuestion::StoredAnswer() const
{
    if (!Remembers())
        return -1;
    const int32_t stored = m_store->GetInt(m_valueName.c_str());
    return stored == kQuestionFirst || stored == kQuestionSecond ? stored : -1;
}

int RememberedQuestion::Answer(int answer)
{
    if (Remembers() && m_boxTicked && (answer == kQuestionFirst || answer == kQuestionSecond))
        m_store->SetInt(m_valueName.c_str(), answer);
    return answer;
}
