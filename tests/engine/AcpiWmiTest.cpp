#include "engine/machine/AcpiWmi.h"

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine/FakeWbem.h"

namespace {

FakeWbemObject* State(LONG mhz, LONG control, LONG power)
{
    FakeWbemObject* s = new FakeWbemObject();
    s->SetI4(L"Frequency", mhz)->SetI4(L"Control", control)->SetI4(L"Power", power);
    s->SetI4(L"BmLatency", 10)->SetI4(L"Latency", 11)->SetI4(L"Status", control);
    return s;
}

// A Pss object with that Count and those states (null entries allowed); takes the states' references.
FakeWbemObject* Pss(LONG count, const std::vector<FakeWbemObject*>& states)
{
    FakeWbemObject* pss = new FakeWbemObject();
    pss->SetI4(L"Count", count);
    std::vector<IUnknown*> elements(states.begin(), states.end());
    pss->SetObjects(L"State", elements);
    for (FakeWbemObject* s : states)
        if (s != nullptr)
            s->Release();
    return pss;
}

FakeWbemObject* Processor(bool active, BYTE apicId, LONG ntNumber, FakeWbemObject* pss)
{
    FakeWbemObject* p = new FakeWbemObject();
    p->SetBool(L"Active", active)->SetUI1(L"ApicId", apicId)->SetI4(L"NtNumber", ntNumber);
    if (pss != nullptr) {
        p->SetObject(L"Pss", pss);
        pss->Release();
    }
    return p;
}

// Reads one processor object and frees it; the caller frees the record.
ProcessorPssInfo* ReadOne(FakeWbemObject* processor)
{
    ProcessorPssInfo* info = ReadProcessorRecord(processor);
    processor->Release();
    return info;
}

void FreeRecord(ProcessorPssInfo* info)
{
    delete[] info->State;
    delete info;
}

}  // namespace

TEST(AcpiWmi, TwoRecordsInWmiOrder)
{
    {
        FakeWbemEnum objects({Processor(true, 0, 0, Pss(2, {State(2000, 0x0C2A, 35000), State(1000, 0x0618, 14000)})),
                              Processor(false, 1, 1, Pss(1, {State(1667, 0x0A24, 27000)}))});
        AcpiPssTable* table = ReadProcessorRecords(&objects);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->processors.size(), 2u);
        const ProcessorPssInfo* first = table->processors[0];
        EXPECT_EQ(first->Active, 1);
        EXPECT_EQ(first->ApicId, 0);
        ASSERT_EQ(first->Count, 2);
        ASSERT_NE(first->State, nullptr);
        EXPECT_EQ(first->State[0].Frequency, 2000u);
        EXPECT_EQ(first->State[0].Control, 0x0C2Au);
        EXPECT_EQ(first->State[0].Power, 35000u);
        EXPECT_EQ(first->State[0].BmLatency, 10u);
        EXPECT_EQ(first->State[0].Latency, 11u);
        EXPECT_EQ(first->State[0].Status, 0x0C2Au);
        EXPECT_EQ(first->State[1].Control, 0x0618u);
        const ProcessorPssInfo* second = table->processors[1];
        EXPECT_EQ(second->Active, 0);
        EXPECT_EQ(second->ApicId, 1);
        EXPECT_EQ(second->NtNumber, 1);
        EXPECT_EQ(AcpiStateCount(second), 1);
        EXPECT_EQ(objects.calls, 3) << "read until no object is returned";
        FreeAcpiPssTable(table);
    }
    EXPECT_EQ(FakeWbemObject::Alive(), 0) << "every object the reader took was released";
}

TEST(AcpiWmi, NoRecordIsAFailedRead)
{
    FakeWbemEnum objects({});
    EXPECT_EQ(ReadProcessorRecords(&objects), nullptr);
}

TEST(AcpiWmi, CountsAndArraysThatDisagree)
{
    struct Case {
        const char* what;
        LONG count;
        int states;
        int expectedCount;     // as the record keeps it
        int expectedStates;    // AcpiStateCount
    };
    const Case cases[] = {
        {"Count 0", 0, 1, 0, 0},
        {"Count 300", 300, 2, 300, 0},
        {"Count -1", -1, 1, -1, 0},
        {"Count 256", 256, 1, 256, 0},
        {"Count 4, State array of 2", 4, 2, 2, 2},
        {"Count 1, State array of 3", 1, 3, 1, 1},
        {"Count 255, State array of 2", 255, 2, 2, 2},
        {"Count 2, empty State array", 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<FakeWbemObject*> states;
        for (int i = 0; i < c.states; ++i)
            states.push_back(State(1000 + 100 * i, 0x0600 + i, 1));
        ProcessorPssInfo* info = ReadOne(Processor(true, 0, 0, Pss(c.count, states)));
        EXPECT_EQ(info->Count, c.expectedCount) << c.what;
        EXPECT_EQ(AcpiStateCount(info), c.expectedStates) << c.what;
        if (c.expectedStates == 0) {
            EXPECT_EQ(info->State, nullptr) << c.what;
        } else {
            for (int i = 0; i < c.expectedStates; ++i)
                EXPECT_EQ(info->State[i].Frequency, static_cast<uint32_t>(1000 + 100 * i)) << c.what;
        }
        FreeRecord(info);
    }
    EXPECT_EQ(FakeWbemObject::Alive(), 0);
}

TEST(AcpiWmi, PartsThatCannotBeReadStayZero)
{
    // No Pss at all.
    ProcessorPssInfo* info = ReadOne(Processor(true, 3, 4, nullptr));
    EXPECT_EQ(info->ApicId, 3);
    EXPECT_EQ(info->Count, 0);
    EXPECT_EQ(info->State, nullptr);
    FreeRecord(info);

    // A state without Power, an empty element, a value as text (how WMI hands over 64-bit numbers).
    FakeWbemObject* partial = new FakeWbemObject();
    partial->SetI4(L"Frequency", 1333)->SetString(L"Control", L"2078");
    info = ReadOne(Processor(true, 0, 0, Pss(3, {partial, nullptr, State(1000, 0x0618, 14000)})));
    ASSERT_EQ(AcpiStateCount(info), 3);
    EXPECT_EQ(info->State[0].Frequency, 1333u);
    EXPECT_EQ(info->State[0].Control, 2078u);
    EXPECT_EQ(info->State[0].Power, 0u);
    EXPECT_EQ(info->State[1].Frequency, 0u) << "an element that is no object gives a zeroed state";
    EXPECT_EQ(info->State[2].Control, 0x0618u);
    FreeRecord(info);

    // "State" that is not an array of objects, and a Count that is no number.
    FakeWbemObject* pss = new FakeWbemObject();
    pss->SetI4(L"Count", 2)->SetI4(L"State", 7);
    info = ReadOne(Processor(true, 0, 0, pss));
    EXPECT_EQ(AcpiStateCount(info), 0);
    EXPECT_EQ(info->Count, 0);
    FreeRecord(info);
    pss = new FakeWbemObject();
    pss->SetString(L"Count", L"two");
    info = ReadOne(Processor(true, 0, 0, pss));
    EXPECT_EQ(info->Count, 0);
    FreeRecord(info);
    EXPECT_EQ(FakeWbemObject::Alive(), 0);
}

namespace {
// Runs f with the process's standard output going to a file, and returns what was written.
template <typename F>
std::string CaptureStdout(F f)
{
    char path[MAX_PATH];
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "twm", 0, path);
    fflush(stdout);
    const int saved = _dup(1);
    const int file = _open(path, _O_WRONLY | _O_TRUNC | _O_BINARY);
    _dup2(file, 1);
    f();
    fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    _close(file);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    DeleteFileA(path);
    return text.str();
}
}  // namespace

// Wine's ROOT\WMI answers the query with no object: the real reader returns null, every time, and leaves
// the thread's COM state as it found it.
TEST(AcpiWmi, RealReaderUnderWine)
{
    AcpiPssTable* first = nullptr;
    AcpiPssTable* second = nullptr;
    const std::string output = CaptureStdout([&] {
        first = ReadAcpiPStatesFromWmi();
        // Security is set by now. Windows answers a second CoInitializeSecurity with RPC_E_TOO_LATE, which
        // must not stop the read; Wine answers S_OK again, so here both calls simply connect.
        second = ReadAcpiPStatesFromWmi();
    });
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    size_t connected = 0;
    for (size_t at = output.find("Connected to ROOT\\WMI namespace"); at != std::string::npos;
         at = output.find("Connected to ROOT\\WMI namespace", at + 1))
        ++connected;
    EXPECT_EQ(connected, 2u) << output;
    EXPECT_EQ(output.find("Failed to initialize security"), std::string::npos) << output;

    // The reader's own initialisation was undone: this thread is free to choose its apartment.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // In a single-threaded apartment the reader cannot join the multithreaded one; it must not undo the
    // caller's initialisation either.
    EXPECT_EQ(ReadAcpiPStatesFromWmi(), nullptr);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE) << "still initialised by this test";
    CoUninitialize();
    CoUninitialize();
}
