// Remembered answers kept in memory, counting the writes: the configuration store as the question dialog
// sees it, for the tests and the control gallery.
#ifndef TARNWICK_TESTS_CONTROLS_FAKEREMEMBEREDANSWERS_H
#define TARNWICK_TESTS_CONTROLS_FAKEREMEMBEREDANSWERS_H

#include <map>
#include <string>

#include "controls/dialogs/RememberedQuestion.h"

class FakeRememberedAnswers : public IRememberedAnswers {
public:
    int32_t GetInt(const wchar_t* name) override
    {
        ++reads;
        auto found = values.find(name);
        return found == values.end() ? -1 : found->second;
    }
    int SetInt(const wchar_t* name, int32_t value) override
    {
        ++writes;
        values[name] = value;
        return 1;
    }

    std::map<std::wstring, int32_t> values;
    int reads = 0;
    int writes = 0;
};

#endif
