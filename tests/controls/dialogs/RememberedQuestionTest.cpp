// The remembered answers of the question dialog, over a store that counts its reads and writes.
#include "controls/dialogs/RememberedQuestion.h"

#include <gtest/gtest.h>

#include "tests/controls/dialogs/FakeRememberedAnswers.h"

namespace {

constexpr const wchar_t* kKey = L"ReriZar_UnlockVoltageQuestion";
// Must differ from every value the cases store, and from the -1 that the fake store returns for a
// missing name. It marks an absent value both before and after the run.
constexpr int kNothing = -100;  // no value stored under the key

}  // namespace

// Each row plays one question as the dialog would: ask the store first, and only without a stored
// answer apply the clicks on the box and pass on the user's answer.
TEST(RememberedQuestion, AskingAnsweringAndRemembering)
{
    const struct {
        const char* what;
        const wchar_t* valueName;  // empty: the caller gives no question key
        int32_t stored;            // kNothing: no value
        const char* box;           // the box's clicks before answering: 't' ticks, 'u' unticks
        // In the rows that are answered at once this is the opposite command, so a result taken
        // from the user instead of the store would fail.
        int answer;                // the user's answer when the dialog shows
        bool shown;
        int result;
        int32_t storedAfter;
        int writes;
    } cases[] = {
        {"no value name: nothing read or stored", L"", 0, "t", kQuestionSecond, true, kQuestionSecond, 0, 0},
        {"nothing stored: asked, box left alone", kKey, kNothing, "", kQuestionFirst, true, kQuestionFirst, kNothing, 0},
        {"box ticked, first command stores 0", kKey, kNothing, "t", kQuestionFirst, true, kQuestionFirst, 0, 1},
        {"box ticked, second command stores 1", kKey, kNothing, "t", kQuestionSecond, true, kQuestionSecond, 1, 1},
        {"box ticked and unticked stores nothing", kKey, kNothing, "tu", kQuestionSecond, true, kQuestionSecond,
         kNothing, 0},
        {"box ticked, closed: never stored", kKey, kNothing, "t", kQuestionClosed, true, kQuestionClosed, kNothing, 0},
        {"stored 0 answers at once", kKey, 0, "", kQuestionSecond, false, kQuestionFirst, 0, 0},
        {"stored 1 answers at once", kKey, 1, "", kQuestionFirst, false, kQuestionSecond, 1, 0},
        {"a stored 7 is no answer: asked again", kKey, 7, "", kQuestionFirst, true, kQuestionFirst, 7, 0},
        {"a stored 7 is replaced when the box is ticked", kKey, 7, "t", kQuestionFirst, true, kQuestionFirst, 0, 1},
        {"a stored 2 (closed) is no answer", kKey, 2, "", kQuestionSecond, true, kQuestionSecond, 2, 0},
    };
    for (const auto& c : cases) {
        FakeRememberedAnswers store;
        // Leaving the key out, rather than storing a marker, makes the store report -1 as it does
        // for a question never answered.
        if (c.stored != kNothing)
            store.values[kKey] = c.stored;
        RememberedQuestion question(&store, c.valueName);

        int result = question.StoredAnswer();
        // -1 means that there is no usable answer and the dialog has to be shown. A stored 7 or 2
        // ends up here too.
        const bool shown = result == -1;
        if (shown) {
            // The last click decides: "tu" ends unticked and stores nothing. With a stored 7 and
            // "t", the first command then replaces the 7 by 0 in one write.
            for (const char* click = c.box; *click; ++click)
                question.SetBoxTicked(*click == 't');
            result = question.Answer(c.answer);
        }
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        // Uses find because the index operator would insert a 0 for a missing key, which looks
        // like a stored first command.
        auto value = store.values.find(kKey);
        EXPECT_EQ(value == store.values.end() ? kNothing : value->second, c.storedAfter) << c.what;
        EXPECT_EQ(store.writes, c.writes) << c.what;
        if (c.valueName[0] == L'\0')
            EXPECT_EQ(store.reads, 0) << c.what;
    }
}

TEST(RememberedQuestion, AnAnswerStoredOnceIsUsedTheNextTimeWithoutAsking)
{
    FakeRememberedAnswers store;
    RememberedQuestion first(&store, kKey);
    ASSERT_EQ(first.StoredAnswer(), -1);
    first.SetBoxTicked(true);
    EXPECT_EQ(first.Answer(kQuestionSecond), kQuestionSecond);

    // A new question object over the same store: its own box was never ticked, so the answer can
    // only come from the value that the first one wrote.
    RememberedQuestion next(&store, kKey);
    EXPECT_EQ(next.StoredAnswer(), kQuestionSecond);
    EXPECT_EQ(store.writes, 1);
}

// A null store is allowed: the question is always asked, and the user's answer passes through
// unchanged even with the box ticked.
TEST(RememberedQuestion, WithoutAStoreNothingIsRemembered)
{
    RememberedQuestion question(nullptr, kKey);
    EXPECT_FALSE(question.Remembers());
    EXPECT_EQ(question.StoredAnswer(), -1);
    question.SetBoxTicked(true);
    EXPECT_EQ(question.Answer(kQuestionFirst), kQuestionFirst);
}
