#include "engine/session/VoltageTestSession.h"

#include <shlobj.h>

#include <algorithm>
#include <chrono>

#include "engine/config/ConfigBlob.h"
#include "engine/config/ConfigStore.h"
#include "engine/cpu/CpuCodes.h"
#include "engine/core/CpuEngine.h"
#include "engine/config/PowerSchemeGuard.h"
#include "platform/sync/ScopedLock.h"
#include "engine/machine/Machine.h"
#include "platform/wait/SentMessageWait.h"
#include "platform/wait/WaitBudget.h"
#include "engine/stress/StressLaunch.h"
#include "engine/session/VoltageLogTexts.h"

// The session's ties to the engine, the guard, the stress test, the configuration store, its events and its
// log, in the shapes the search and the configuration store ask for.
class CVoltageTestSession::Plumbing final : public IVoltageEngineOps,
                                            public IVoltageGuardOps,
                                            public IStressRunner,
                                            public IResumeRecordSink,
                                            public IWorkerWaits,
                                            public IVoltageLogSink,
                                            public IVoltageTestState {
public:
    explicit Plumbing(CVoltageTestSession& session) : s(session)
    {
        LARGE_INTEGER f;
        m_qpcFrequency = QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 1;
    }

    // ---- IVoltageEngineOps
    void StopGovernor() override
    {
        if (s.m_pEngine != nullptr)
            s.m_pEngine->StopGovernor();
    }
    void StartGovernor() override
    {
        if (s.m_pEngine != nullptr)
            s.m_pEngine->StartGovernor();
    }
    void EndManualState() override
    {
        if (s.m_pEngine != nullptr)
            s.m_pEngine->EndManualState();
    }
    void ReturnToStatesBeforeRun() override
    {
        if (s.m_pEngine != nullptr)
            s.m_pEngine->SetTableStates(m_statesBeforeRun);
    }
    std::vector<int> StatesBeforeRun() const { return m_statesBeforeRun; }
    // Noted on the user-interface thread before the worker starts; only read while the run lasts.
    void NoteStatesBeforeRun()
    {
        m_statesBeforeRun.clear();
        if (s.m_pEngine != nullptr)
            m_statesBeforeRun = s.m_pEngine->RunningStateIndices();
    }
    bool IsGovernorOn() override { return s.m_pEngine != nullptr && s.m_pEngine->IsGovernorOn() != 0; }
    void SetManualState(int vid, int fid) override
    {
        if (s.m_pEngine != nullptr)
            s.m_pEngine->SetManualState(vid, fid);
    }
    bool RunsState(int vid, int fid) override
    {
        // With IDA the highest ratio reads back accelerated: that is the state the processor runs whenever
        // the highest ratio is asked for, under management as during the test.
        return s.m_pEngine != nullptr && s.m_pEngine->AllCoresRun(fid, vid);
    }
    std::vector<uint64_t> CoreTicks() override
    {
        return s.m_pEngine != nullptr ? s.m_pEngine->CoreTicks() : std::vector<uint64_t>();
    }
    int CoreCount() override
    {
        return s.m_pEngine != nullptr ? static_cast<int>(std::min<unsigned>(s.m_pEngine->CoreCount(), kMaxCores)) : 0;
    }
    int CoreTemperature(int core) override
    {
        if (s.m_pEngine == nullptr || core < 0)
            return 0;
        return s.m_pEngine->Readings(static_cast<unsigned>(core)).temperature;
    }

    // ---- IVoltageGuardOps
    // Under no lock of the session: a power call may hang. After the end of the log-on the guard refuses
    // Enforce and Start itself.
    bool IsRunning() override { return s.m_pGuard != nullptr && s.m_pGuard->IsRunning(); }
    void Enforce() override
    {
        if (s.m_pGuard != nullptr && s.m_pGuard->CanEnforce())
            s.m_pGuard->Enforce();
    }
    void Start() override
    {
        if (s.m_pGuard != nullptr)
            s.m_pGuard->Start();
    }
    void Stop() override
    {
        if (s.m_pGuard != nullptr)
            s.m_pGuard->Stop();
    }

    // ---- IStressRunner
    bool Start(int workers, int minutes) override
    {
        std::lock_guard<std::timed_mutex> hold(s.m_endLock);
        if (s.m_sessionEnded.load())
            return false;
        const bool started = StartStressTest(static_cast<uint32_t>(std::max(1, workers)), minutes,
                                             &CVoltageTestSession::OnStressResult, &s) == 0;
        // An end that came meanwhile gave up waiting for this start once its bound was spent, and has
        // stopped what ran then: what this start began is stopped here.
        if (started && s.m_sessionEnded.load()) {
            ::StopStressTest(false);
            return false;
        }
        return started;
    }
    bool IsActive() override { return StressWorkersRunning(); }
    uint64_t RunningMs() override { return StressTestRunningMs(); }
    void StopAndWait() override { ::StopStressTest(false); }

    // ---- IResumeRecordSink
    void Save(int entryUnderTest, int vidIndex, int testNumber) override
    {
        // Checked and written under the end's lock: no record comes after the end of the log-on deleted it.
        std::lock_guard<std::timed_mutex> hold(s.m_endLock);
        if (s.m_pConfig == nullptr || s.m_sessionEnded.load())
            return;
        const size_t length =
            s.m_pConfig->BuildVoltageTestData(*this, nullptr, 0, entryUnderTest, vidIndex, testNumber);
        if (length == 0)
            return;
        std::vector<uint8_t> bytes(length);
        if (s.m_pConfig->BuildVoltageTestData(*this, bytes.data(), bytes.size(), entryUnderTest, vidIndex,
                                              testNumber) == length)
            s.m_pConfig->SaveVoltageTestData(bytes.data(), bytes.size());
        // An end that came meanwhile gave up waiting for this write once its bound was spent, and may have
        // deleted the record before it: the record goes again.
        if (s.m_sessionEnded.load())
            s.m_pConfig->DeleteVoltageTestData();
    }

    // ---- IWorkerWaits
    void ResetResults() override
    {
        ResetEvent(s.m_passEvent);
        ResetEvent(s.m_failEvent);
    }
    WaitOutcome WaitAny(uint32_t ms) override
    {
        const HANDLE events[3] = {s.m_passEvent, s.m_failEvent, s.m_cancelEvent};
        switch (WaitForMultipleObjects(3, events, FALSE, ms)) {
        case WAIT_OBJECT_0: return WaitOutcome::Passed;
        case WAIT_OBJECT_0 + 1: return WaitOutcome::Failed;
        case WAIT_OBJECT_0 + 2: return WaitOutcome::Cancelled;
        case WAIT_TIMEOUT: return WaitOutcome::TimedOut;
        default: return WaitOutcome::Error;
        }
    }
    WaitOutcome Pause(uint32_t ms) override
    {
        switch (WaitForSingleObject(s.m_cancelEvent, ms)) {
        case WAIT_OBJECT_0: return WaitOutcome::Cancelled;
        case WAIT_TIMEOUT: return WaitOutcome::TimedOut;
        default: return WaitOutcome::Error;
        }
    }
    bool WaitFail(uint32_t ms) override { return WaitForSingleObject(s.m_failEvent, ms) == WAIT_OBJECT_0; }
    bool StopRequested() override { return s.m_stopRequested.load(); }
    uint64_t NowMs() override
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<uint64_t>(now.QuadPart / m_qpcFrequency * 1000 +
                                     now.QuadPart % m_qpcFrequency * 1000 / m_qpcFrequency);
    }
    uint32_t TimeScale() override { return Machine().TimeScale(); }

    // ---- IVoltageLogSink
    void Line(const std::wstring& text) override { s.WriteLog(text); }
    void Notify(int code, int a, int b, float x) override { s.NotifyUi(code, nullptr, a, b, x); }

    // ---- IVoltageTestState
    size_t EntryCount() const override { return s.m_entries.size(); }
    void StoreInto(VoltageTestBlob* blob) const override
    {
        blob->minutesPerVoltage = s.m_minutesPerVoltage;
        blob->entries.clear();
        for (const VoltageTestEntry& e : s.m_entries) {
            VoltageTestBlobEntry b;
            b.stateIndex = e.stateIndex;
            b.unlockedVids = e.unlockedVids ? 1 : 0;
            b.startVidIndex = e.startVidIndex;
            b.stableVidIndex = e.stableVidIndex;
            b.firstMaxTemperatureMilli = TemperatureToStored(e.firstMaxTemperature);
            b.bestMaxTemperatureMilli = TemperatureToStored(e.bestMaxTemperature);
            b.done = e.done ? 1 : 0;
            blob->entries.push_back(b);
        }
    }
    void Resume(const VoltageTestBlob& blob) override
    {
        s.m_resume = 1;
        s.m_resumeEntry = blob.entryUnderTest;
        s.m_resumeVidIndex = blob.vidIndexUnderTest;
        s.m_resumeTestNumber = blob.testNumber;
        s.m_minutesPerVoltage = blob.minutesPerVoltage;
        // The record was checked to hold one entry per entry of this session; never more are read.
        const size_t n = std::min(blob.entries.size(), s.m_entries.size());
        for (size_t i = 0; i < n; ++i) {
            const VoltageTestBlobEntry& b = blob.entries[i];
            VoltageTestEntry& e = s.m_entries[i];
            e.stateIndex = b.stateIndex;
            e.unlockedVids = b.unlockedVids != 0;
            e.startVidIndex = b.startVidIndex;
            e.stableVidIndex = b.stableVidIndex;
            e.firstMaxTemperature = StoredToTemperature(b.firstMaxTemperatureMilli);
            e.bestMaxTemperature = StoredToTemperature(b.bestMaxTemperatureMilli);
            e.done = b.done != 0;
        }
        s.m_resumePending.store(true);
        s.m_logReloaded = false;
    }

private:
    CVoltageTestSession& s;
    int64_t m_qpcFrequency = 1;
    std::vector<int> m_statesBeforeRun;
};

CVoltageTestSession::CVoltageTestSession(CConfigStore* config, CCpuEngine* engine, std::wstring documentsFolder)
    : m_pConfig(config), m_pEngine(engine), m_documentsFolder(std::move(documentsFolder))
{
    m_passEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_failEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_cancelEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    if (engine != nullptr) {
        for (const VidChoice* v : engine->VidTable())
            m_tables.vids.push_back({v->vid, v->volts});
        for (const VidChoice* v : engine->UnlockedVidTable())
            m_tables.unlockedVids.push_back({v->vid, v->volts});
        for (const PStateRecord& p : engine->DefaultPStates()) {
            VoltageSearchState state;
            state.multiplier = p.multiplier;
            state.mhz = SnapFrequencyMHz(static_cast<uint32_t>(p.frequencyKhz));
            state.fid = p.fid;
            state.vid = p.vid;
            m_tables.states.push_back(state);
        }
        // One entry per available state, in table order, starting at the factory VID.
        const std::vector<PStateRecord> live = engine->PStates();
        const size_t states = std::min(live.size(), m_tables.states.size());
        for (size_t i = 0; i < states; ++i) {
            if (live[i].available == 0)
                continue;
            VoltageTestEntry e;
            e.stateIndex = static_cast<int>(i);
            e.startVidIndex = FindVidIndex(m_tables.states[i].vid);
            m_entries.push_back(e);
        }
    }
    m_totalTests.store(PlannedTests(m_entries));

    m_plumbing.reset(new Plumbing(*this));
    m_gate.reset(new CStressGate(*m_plumbing, *m_plumbing, *m_plumbing));
}

CVoltageTestSession::~CVoltageTestSession()
{
    StopAndWait();
    m_log.Close();
    m_gate.reset();
    m_plumbing.reset();
    for (HANDLE h : {m_passEvent, m_failEvent, m_cancelEvent})
        if (h != nullptr)
            CloseHandle(h);
}

void CVoltageTestSession::SetPowerSchemeGuard(CPowerSchemeGuard* guard) { m_pGuard = guard; }
uint32_t CVoltageTestSession::TimeScale() const { return Machine().TimeScale(); }
void CVoltageTestSession::SetStopDialog(IStopDialog* dialog) { m_stopDialog = dialog; }
void CVoltageTestSession::SetUiCallback(SessionUiCallback callback, void* context)
{
    m_notifier.Set(callback, context);
}
void CVoltageTestSession::ClearUiCallback() { m_notifier.Clear(); }

IVoltageTestState& CVoltageTestSession::ConfigState() { return *m_plumbing; }

bool CVoltageTestSession::OpenLogFile(HWND owner)
{
    if (m_sessionEnded.load())
        return false;
    m_log.Close();
    std::wstring folder = m_documentsFolder;
    if (folder.empty()) {
        wchar_t path[MAX_PATH];
        if (SUCCEEDED(SHGetFolderPathW(owner, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)))
            folder = path;
    }
    m_logPath = folder.empty() ? std::wstring() : folder + L"\\" + kVoltageLogFileName;
    // The earlier lines of a crashed run are read in once, by the first open after the resume.
    const bool reload = m_resumePending.load() && !m_logReloaded;
    const bool opened = m_log.Open(m_logPath, m_resume != 0, reload);
    if (opened && reload) {
        m_logReloaded = true;
        const std::wstring text = m_log.Text();
        NotifyUi(kUiLogChanged, text.c_str(), 0, 0, 0.0f);
    }
    return opened;
}

bool CVoltageTestSession::StartWorker()
{
    if (m_sessionEnded.load())
        return false;
    if (m_hWorker != nullptr) {
        if (WaitForSingleObject(m_hWorker, 0) == WAIT_TIMEOUT)
            return false;
        CloseHandle(m_hWorker);
        m_hWorker = nullptr;
    }
    ResetEvent(m_passEvent);
    ResetEvent(m_failEvent);
    ResetEvent(m_cancelEvent);
    m_stopRequested.store(false);
    m_managementWasOn = m_plumbing->IsGovernorOn() ? 1 : 0;
    m_plumbing->NoteStatesBeforeRun();
    m_restorePending.store(true);
    m_hWorker = CreateThread(nullptr, 0, &CVoltageTestSession::WorkerThread, this, 0, &m_workerId);
    if (m_hWorker == nullptr) {
        m_restorePending.store(false);
        m_workerId = 0;
        return false;
    }
    return true;
}

DWORD WINAPI CVoltageTestSession::WorkerThread(LPVOID session)
{
    static_cast<CVoltageTestSession*>(session)->RunWorker();
    return 0;
}

void CVoltageTestSession::RunWorker()
{
    VoltageRunSettings settings;
    settings.minutesPerVoltage = m_minutesPerVoltage;
    settings.cooldownSeconds = m_cooldownSeconds;
    settings.logPath = m_logPath;
    // Only the first run after a resume re-enters the crashed run; later runs in this process go on from
    // the entries as the earlier run left them.
    settings.resume = m_resumePending.exchange(false);
    settings.resumeEntry = m_resumeEntry;
    settings.resumeVidIndex = m_resumeVidIndex;
    settings.resumeTestNumber = m_resumeTestNumber;

    Plumbing& p = *m_plumbing;
    CVoltageSearch search(VoltageSearchEnv{m_entries, m_tables, settings, m_totalTests, p, *m_gate, p, p, p, p,
                                           m_temperatures});
    search.Run();
    RestoreOnce();
    // A run that was stopped is over, also when the Stop gave up waiting for this worker: its record goes
    // with it, so the next start offers no resume of a run the user stopped.
    if (m_stopRequested.load() && m_pConfig != nullptr)
        m_pConfig->DeleteVoltageTestData();
}

void CVoltageTestSession::RestoreOnce()
{
    if (m_restorePending.exchange(false))
        RestoreManagement(*m_plumbing, *m_plumbing, m_managementWasOn != 0);
}

bool CVoltageTestSession::IsWorkerRunning() const
{
    return m_hWorker != nullptr && WaitForSingleObject(m_hWorker, 0) == WAIT_TIMEOUT;
}

bool CVoltageTestSession::Stop(HWND parent)
{
    // A message handled while this waits may lead here again; the outer call finishes the work.
    if (m_inStop)
        return false;
    m_inStop = true;
    if (parent != nullptr) {
        EnableWindow(parent, FALSE);
        if (m_stopDialog != nullptr)
            m_stopDialog->Show(parent);
    }

    bool ended = true;
    if (m_hWorker != nullptr) {
        m_stopRequested.store(true);
        SetEvent(m_cancelEvent);
        // The worker may be sending this thread a message (its callback): handle those while waiting.
        if (WaitDispatchingSentMessages(m_hWorker, m_stopWaitMs) == WAIT_OBJECT_0) {
            CloseHandle(m_hWorker);
            m_hWorker = nullptr;
            m_workerId = 0;
        } else {
            ended = false;
        }
    }
    if (ended)
        StopStressTest();

    if (parent != nullptr) {
        if (m_stopDialog != nullptr)
            m_stopDialog->Close();
        EnableWindow(parent, TRUE);
    }
    // A resumed run that has ended is over: a later run in this process is a fresh one (the wizard shows
    // its intro page again and the log starts afresh). Not before the resumed run has been started.
    if (ended && !m_resumePending.load())
        m_resume = 0;
    // Management comes back once the worker has ended: by the worker itself at its end, or here for a
    // run whose worker never started its search. Restoring while the worker still runs would let it set a
    // test state afterwards that nothing ends, and drive the power-scheme guard from two threads.
    if (ended)
        RestoreOnce();
    // The record goes only with the worker: while it may still test, a crash must find the record. A
    // later Stop, or the destructor, deletes it once the worker has ended.
    if (ended && m_pConfig != nullptr)
        m_pConfig->DeleteVoltageTestData();
    m_inStop = false;
    if (!ended && m_stopGaveUp != nullptr)
        SetEvent(m_stopGaveUp);
    return ended;
}

void CVoltageTestSession::StopAndWait()
{
    if (m_hWorker == nullptr || Stop(nullptr))
        return;
    // The worker touches this object and the engine until it ends; it always ends, so it is waited for
    // here. It has restored management itself at its end.
    WaitDispatchingSentMessages(m_hWorker, INFINITE);
    CloseHandle(m_hWorker);
    m_hWorker = nullptr;
    m_workerId = 0;
    m_gate->StopIfRunning();
    if (m_pConfig != nullptr)
        m_pConfig->DeleteVoltageTestData();
}

std::vector<int> CVoltageTestSession::EndSession()
{
    m_sessionEnded.store(true);
    if (m_hWorker == nullptr)
        return {};
    m_stopRequested.store(true);
    SetEvent(m_cancelEvent);
    // A worker that has not restored yet does not restore after the end's own restore of the cores.
    m_restorePending.store(false);
    return m_plumbing->StatesBeforeRun();
}

bool CVoltageTestSession::EndForLogOff(DWORD waitMs)
{
    const WaitBudget budget(waitMs);
    EndSession();
    // A record write or a stress start that began before the end finishes before what follows; one that
    // hangs is waited for only within the bound, and undoes its own work once it returns.
    if (m_endLock.try_lock_for(std::chrono::milliseconds(budget.LeftMs())))
        m_endLock.unlock();
    // The stress workers are asked to stop, also when the worker that started them does not come to it.
    StopStressTestWithin(budget.LeftMs());
    // A Stop that is waiting (this may run in a message it handles) owns the handle; it is only waited on.
    bool ended = true;
    if (m_hWorker != nullptr)
        ended = WaitDispatchingSentMessages(m_hWorker, budget.LeftMs()) == WAIT_OBJECT_0;
    return ended;
}

bool CVoltageTestSession::CoresHold(int vid, int fid)
{
    // The state was asked for before the check, which counts the cores' ticks from now.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (never == nullptr)
        return false;
    const auto pause = [never](uint32_t ms) {
        switch (WaitDispatchingSentMessages(never, ms)) {
        case WAIT_TIMEOUT: return WaitOutcome::TimedOut;
        default: return WaitOutcome::Error;
        }
    };
    const WaitOutcome held = AwaitHeldState(*m_plumbing, pause, vid, fid);
    CloseHandle(never);
    return held == WaitOutcome::Passed;
}

void CVoltageTestSession::StopStressTest() { m_gate->StopIfRunning(); }

void CVoltageTestSession::OnStressResult(void* context, int code)
{
    CVoltageTestSession* session = static_cast<CVoltageTestSession*>(context);
    if (session == nullptr)
        return;
    if (code == 0)
        SetEvent(session->m_passEvent);
    else if (code == 1 || code == 3)
        SetEvent(session->m_failEvent);
}

void CVoltageTestSession::NotifyUi(int code, const wchar_t* text, int a, int b, float x)
{
    m_notifier.Notify(code, text, a, b, x);
}

void CVoltageTestSession::WriteLog(const std::wstring& text)
{
    const std::wstring copy = m_log.WriteLine(text);
    NotifyUi(kUiLogChanged, copy.c_str(), 0, 0, 0.0f);
}

void CVoltageTestSession::WriteLogSeparator() { WriteLog(LogSeparatorText()); }

void CVoltageTestSession::UpdateTemperatureRange()
{
    const int cores = m_plumbing->CoreCount();
    for (int c = 0; c < cores; ++c)
        m_temperatures.Update(m_plumbing->CoreTemperature(c));
}

bool CVoltageTestSession::AllEntriesDone() const
{
    return std::all_of(m_entries.begin(), m_entries.end(), [](const VoltageTestEntry& e) { return e.done; });
}

int CVoltageTestSession::FindVidIndex(int vid) const
{
    return ::FindVidIndex(m_tables.vids, vid);
}
