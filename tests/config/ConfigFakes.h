// Stand-ins for the objects the configuration store loads into and saves from, and a user that answers
// its questions from a script and remembers what it was shown.
#ifndef TARNWICK_TESTS_CONFIG_CONFIGFAKES_H
#define TARNWICK_TESTS_CONFIG_CONFIGFAKES_H

#include <deque>
#include <vector>

#include "engine/config/ConfigParticipants.h"

// Three in-memory doubles whose public fields a test sets before a run and reads afterwards. The
// engine double copies P-states and temperature limits to and from a configuration blob and counts
// its loads and TJmax calls. The voltage-test double fills a blob from its fields, but on a resume
// only sets a flag and keeps the blob it was given. The prompts double hands out queued answers in
// order and logs the ids, so a test can tell what was loaded, shown and asked.
class FakeConfigEngine : public IConfigEngine {
public:
    explicit FakeConfigEngine(size_t pStates = 4)
    {
        for (size_t i = 0; i < pStates; ++i)
            states.push_back({static_cast<int32_t>(6 + i), static_cast<int32_t>(0x18 + i), 1});
    }

    uint32_t CpuSignature() const override { return signature; }
    size_t PStateCount() const override { return states.size(); }
    size_t VidTableSize() const override { return vidTableSize; }
    size_t UnlockedVidTableSize() const override { return 64; }
    void StoreInto(ConfigurationBlob* blob) const override
    {
        blob->pStates = states;
        blob->stopAtTempLimit = stopAtTempLimit;
        blob->stressTempLimit = stressTempLimit;
    }
    void LoadFrom(const ConfigurationBlob& blob) override
    {
        ++loads;
        states = blob.pStates;
        stopAtTempLimit = blob.stopAtTempLimit;
        stressTempLimit = blob.stressTempLimit;
    }
    void SetCustomTjMax(uint8_t on, int32_t degrees) override
    {
        ++tjMaxCalls;
        customTjMaxOn = on;
        customTjMax = degrees;
    }

    // The table's FID bytes as built: those of the states it starts with.
    ConfigMachineFacts MachineFacts() const override
    {
        ConfigMachineFacts facts;
        // The number of rows follows the current states, but each FID comes from the row index.
        // Four rows give 6, 7, 8, 9 even after a test or a load has changed states[1].
        for (size_t i = 0; i < states.size(); ++i)
            facts.rowFids.push_back(static_cast<int32_t>(6 + i));
        facts.tjMax = tjMax;
        return facts;
    }

    uint32_t signature = 0x10676;
    int32_t tjMax = 100;
    size_t vidTableSize = 24;
    std::vector<ConfigPStateEntry> states;
    uint8_t stopAtTempLimit = 1;
    int32_t stressTempLimit = 95;
    uint8_t customTjMaxOn = 0;
    int32_t customTjMax = 105;
    int loads = 0;
    int tjMaxCalls = 0;
};

class FakeVoltageTestState : public IVoltageTestState {
public:
    size_t EntryCount() const override { return entries.size(); }
    void StoreInto(VoltageTestBlob* blob) const override
    {
        blob->minutesPerVoltage = minutes;
        blob->entries = entries;
    }
    void Resume(const VoltageTestBlob& blob) override
    {
        resumed = true;
        resumedFrom = blob;
    }

    int32_t minutes = 10;
    std::vector<VoltageTestBlobEntry> entries = {{0, 0, 12, 10, 71500, 69000, 1}, {2, 0, 15, -1, 0, 0, 0}};
    bool resumed = false;
    VoltageTestBlob resumedFrom;
};

class ScriptedPrompts : public IConfigPrompts {
public:
    void ShowMessage(const ConfigMessage& message) override { shown.push_back(message.textId); }
    int Ask(const ConfigQuestion& question) override
    {
        asked.push_back(question.instructionId);
        // The question is logged before this check, so one without a scripted answer still appears
        // in asked. It gets the answer of a closed window, because front() on an empty deque is
        // undefined.
        if (answers.empty())
            return kAnswerClosed;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<int> answers;
    std::vector<int> shown;  // text ids
    std::vector<int> asked;  // main-instruction ids: 141 crash, 206 voltage test
};

#endif
