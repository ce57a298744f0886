// The remembered answers of the question dialog: a question asked under a value name may have its
// answer stored in the program's configuration, and then it is not asked again. The owner of the
// configuration hands the dialog an IRememberedAnswers; RememberedQuestion holds the rules. Pure code.
#ifndef TARNWICK_CONTROLS_REMEMBEREDQUESTION_H
#define TARNWICK_CONTROLS_REMEMBEREDQUESTION_H

#include <cstdint>
#include <string>

// Reading and writing one remembered answer by its value name.
class IRememberedAnswers {
public:
    virtual ~IRememberedAnswers() = default;
    // The stored value, or -1 when there is none or it cannot be read.
    virtual int32_t GetInt(const wchar_t* name) = 0;
    // Stores the value at once; 1 on success, 0 on failure.
    virtual int SetInt(const wchar_t* name, int32_t value) = 0;
};

// The answers of a two-choice question.
constexpr int kQuestionFirst = 0;   // the first command
constexpr int kQuestionSecond = 1;  // the second command
constexpr int kQuestionClosed = 2;  // Esc or the close box; never remembered

class RememberedQuestion {
public:
    // Nothing is read or stored without a store or without a value name.
    RememberedQuestion(IRememberedAnswers* store, std::wstring valueName);

    bool Remembers() const { return m_store != nullptr && !m_valueName.empty(); }
    // The stored answer that makes asking needless (kQuestionFirst or kQuestionSecond), or -1 to ask.
    // Only those two values are answers: anything else stored (a damaged value, or one this program
    // never writes) asks again.
    int StoredAnswer() const;
    // The "Do not show this message again" box.
    void SetBoxTicked(bool ticked) { m_boxTicked = ticked; }
    // The user's answer: the first or second command is stored when the box is ticked (a store that
    // fails to write is not reported); closing is never stored. Returns the answer.
    int Answer(int answer);

private:
    IRememberedAnswers* m_store;
    std::wstring m_valueName;
    bool m_boxTicked = false;
};

#endif
