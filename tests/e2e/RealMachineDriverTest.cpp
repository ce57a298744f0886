// Tarnwick.exe on the real-machine path under Wine (no virtual laptop), started from a folder of its own
// as a user would unpack it: a Kestramil.sys that is not the genuine one, or none, is refused before
// anything is loaded; the genuine one is loaded, and the start-up then ends with the fatal error its
// detection gives on this host under Wine (tests/common/HostProcessor.h: the same one at every run, whoever
// made the host's processor). After every one of these ends, and after a run that left its service behind
// as a crash would, no driver service is left. A folder on the program's path that is a link, re-pointed
// the moment the program opens its driver, never gets another driver loaded, and no service or copy of the
// driver is left afterwards. Folders of a driver copy's name that Tarnwick did not make are never touched,
// also when each is re-pointed at another folder the moment it is opened, or made at the name of a recorded
// copy whose own folder has gone, and a copy that an ended run left behind goes at the next start, its
// record with it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppTexts.h"
#include "driver/DeviceProtocol.h"
#include "engine/cpu/EngineTexts.h"
#include "engine/machine/DriverCopy.h"
#include "engine/machine/DriverCopyRecord.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/DriverService.h"
#include "tests/common/MessageBoxWatcher.h"
#include "tests/common/FileBytes.h"
#include "tests/common/HostProcessor.h"
#include "tests/common/PollUntil.h"
#include "tests/common/UnixShell.h"
#include "tests/common/UnixShellJob.h"

namespace {

// Waits for a box to come and the program to end: they only stop a hang.
constexpr DWORD kMessageTimeoutMs = kPollBoundMs;
constexpr DWORD kExitTimeoutMs = kPollBoundMs;
constexpr DWORD kCleanExit = 0;
constexpr DWORD kFatalExit = static_cast<DWORD>(-1);

// A driver service for a file, as a run that crashed leaves it: started, or (start false) as one whose
// driver has stopped.
bool LeftoverService(const std::wstring& driver, bool start = true)
{
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = ::CreateServiceW(manager, KESTRAMIL_SERVICE_NAME, KESTRAMIL_SERVICE_NAME, SERVICE_ALL_ACCESS,
                                         SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                         driver.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    const bool made = service != nullptr && (!start || ::StartServiceW(service, 0, nullptr));
    if (service != nullptr)
        ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
    return made && (!start || PollUntil([] { return ServiceState() == SERVICE_RUNNING; }, kPollBoundMs));
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The driver copies left in the folder where the program makes them.
std::vector<std::wstring> DriverCopiesLeft()
{
    wchar_t windows[MAX_PATH] = {};
    ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring base = std::wstring(windows) + L"\\Temp\\";
    std::vector<std::wstring> left;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((base + L"Tarnwick-Kestramil-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return left;
    do
        left.push_back(base + found.cFileName);
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return left;
}

enum class DriverFile { Genuine, Tampered, Missing };

// A folder the user could write (a download folder), holding Tarnwick.exe and a driver file.
class RealMachineDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveService();
        wchar_t temp[MAX_PATH];
        ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
        folder = std::wstring(temp) + L"tarnwick-downloads";
        leftoverFolder = std::wstring(temp) + L"tarnwick-earlier-run";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        ::CreateDirectoryW(leftoverFolder.c_str(), nullptr);
        const std::wstring bin = ExecutableDirectory() + L"..\\..\\bin\\";
        genuine = ReadFileBytes(bin + L"Kestramil.sys");
        ASSERT_FALSE(genuine.empty());
        ASSERT_TRUE(::CopyFileW((bin + L"Tarnwick.exe").c_str(), Program().c_str(), FALSE));
    }
    void TearDown() override
    {
        run.Kill();
        RemoveService();
        for (const std::wstring& f : {folder, leftoverFolder}) {
            ::DeleteFileW((f + L"\\Kestramil.sys").c_str());
            ::DeleteFileW((f + L"\\Tarnwick.exe").c_str());
            ::RemoveDirectoryW(f.c_str());
        }
    }

    std::wstring Program() const { return folder + L"\\Tarnwick.exe"; }
    std::wstring Driver() const { return folder + L"\\Kestramil.sys"; }

    void PutDriver(DriverFile kind)
    {
        ::DeleteFileW(Driver().c_str());
        std::vector<char> bytes = genuine;
        bytes[bytes.size() / 2] ^= 0x20;  // one bit: the size and the headers stay as they were
        if (kind != DriverFile::Missing) {
            ASSERT_TRUE(WriteFileBytes(Driver(), kind == DriverFile::Genuine ? genuine : bytes));
        }
    }

    // Starts the copy on the real machine and waits for its message box: its text, and the exit code
    // after it was answered.
    std::wstring RunUntilMessage(const wchar_t* caption, DWORD* exitCode)
    {
        MessageBoxSeen box;
        if (!run.Start(Program(), L"", {{L"TARNWICK_VIRTUAL_LAPTOP", L""}})) {
            ADD_FAILURE() << "the copy did not start";
            return std::wstring();
        }
        if (!WaitForMessageBox(run.Id(), run.Handle(), caption, kMessageTimeoutMs, &box)) {
            ADD_FAILURE() << "no message box";
            return std::wstring();
        }
        EXPECT_EQ(ServiceState(), 0u) << "no service while the message is shown";
        EXPECT_TRUE(PressFirstButton(box.window));
        EXPECT_TRUE(run.WaitForExit(kExitTimeoutMs, exitCode));
        return box.text;
    }

    std::wstring folder;
    std::wstring leftoverFolder;
    std::vector<char> genuine;
    ChildProcess run;
};

}  // namespace

TEST_F(RealMachineDriver, AFileThatIsNotTheGenuineDriverIsRefusedByNameAndNothingIsLoaded)
{
    struct Case {
        const char* what;
        DriverFile file;
        const wchar_t* says;
    };
    const Case cases[] = {
        {"a tampered driver", DriverFile::Tampered, L" is not the driver that came with this copy of Tarnwick."},
        {"no driver", DriverFile::Missing, L" is missing or cannot be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutDriver(c.file);
        DWORD code = 0xDEAD;
        const std::wstring text = RunUntilMessage(kDriverLoadErrorCaption, &code);
        EXPECT_EQ(text, DriverFileRefusedText(c.file == DriverFile::Missing, Driver()));
        EXPECT_NE(text.find(Driver() + c.says), std::wstring::npos) << "the message names the file";
        EXPECT_EQ(code, kCleanExit) << "an orderly end";
        EXPECT_EQ(ServiceState(), 0u) << "no service was made";
    }
}

TEST_F(RealMachineDriver, TheGenuineDriverIsLoadedAndGoesWithTheFatalEndOnThisProcessor)
{
    PutDriver(DriverFile::Genuine);
    DWORD code = 0;
    const std::wstring text = RunUntilMessage(kFatalCaption, &code);
    EXPECT_EQ(text, FatalTextFor(RealMachineVerdictOnThisHost()));
    EXPECT_EQ(code, kFatalExit);
    EXPECT_EQ(ServiceState(), 0u);
    EXPECT_EQ(DriverCopiesLeft(), std::vector<std::wstring>()) << "the copy went with the service";
    EXPECT_EQ(RecordedDriverCopies(), std::vector<std::wstring>()) << "and its record with it";
}

TEST_F(RealMachineDriver, AServiceLeftByACrashedRunIsRemovedAtTheNextStart)
{
    // The earlier run's driver still runs, from the folder it was started from.
    const std::wstring earlier = leftoverFolder + L"\\Kestramil.sys";
    ASSERT_TRUE(WriteFileBytes(earlier, genuine));
    struct Case {
        const char* what;
        DriverFile file;
        const wchar_t* caption;
        DWORD code;
    };
    const Case cases[] = {
        {"then a refused driver file", DriverFile::Tampered, kDriverLoadErrorCaption, kCleanExit},
        {"then the genuine one and the fatal end", DriverFile::Genuine, kFatalCaption, kFatalExit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LeftoverService(earlier));
        PutDriver(c.file);
        DWORD code = 0xDEAD;
        const std::wstring text = RunUntilMessage(c.caption, &code);
        EXPECT_EQ(text, c.file == DriverFile::Genuine ? FatalTextFor(RealMachineVerdictOnThisHost())
                                                      : DriverFileRefusedText(false, Driver()));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(ServiceState(), 0u) << "the earlier run's service is gone too";
    }
}

namespace {

// The genuine driver with its device renamed ("Kestramil" becomes "Kestramix" wherever it is written in
// UTF-16): a driver of another content that still loads, and shows by its device which one was loaded.
std::vector<char> DriverWithRenamedDevice(std::vector<char> bytes)
{
    const char from[] = {'K', 0, 'e', 0, 's', 0, 't', 0, 'r', 0, 'a', 0, 'm', 0, 'i', 0, 'l', 0};
    for (size_t i = 0; i + sizeof from <= bytes.size(); ++i)
        if (std::equal(from, from + sizeof from, bytes.begin() + static_cast<std::ptrdiff_t>(i)))
            bytes[i + sizeof from - 2] = 'x';
    return bytes;
}

const wchar_t kRenamedDevicePath[] = L"\\\\.\\Kestramix";

bool DeviceOpens(const wchar_t* path)
{
    HANDLE device = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(device);
    return true;
}

}  // namespace

TEST_F(RealMachineDriver, AFolderLinkRePointedWhileTheDriverIsCheckedNeverGetsAnotherDriverLoaded)
{
    // The program runs from a folder that is a link (a Unix one: Wine follows it as Windows follows a
    // junction) to a folder with the genuine driver. The moment the program opens that driver, a watcher
    // re-points the link to a folder with the same program and a driver whose device has another name.
    const std::wstring genuineFolder = folder + L"\\genuine";
    const std::wstring alteredFolder = folder + L"\\altered";
    const std::wstring linked = folder + L"\\linked";
    const std::wstring swapped = folder + L"\\swapped";
    const std::wstring watching = folder + L"\\watching";
    for (const std::wstring& f : {genuineFolder, alteredFolder}) {
        ASSERT_TRUE(::CreateDirectoryW(f.c_str(), nullptr));
        ASSERT_TRUE(::CopyFileW(Program().c_str(), (f + L"\\Tarnwick.exe").c_str(), FALSE));
    }
    ASSERT_TRUE(WriteFileBytes(genuineFolder + L"\\Kestramil.sys", genuine));
    ASSERT_TRUE(WriteFileBytes(alteredFolder + L"\\Kestramil.sys", DriverWithRenamedDevice(genuine)));
    const std::string unixFolder = UnixPath(folder);
    ASSERT_FALSE(unixFolder.empty());
    const std::string link = "'" + unixFolder + "/linked'";
    ASSERT_TRUE(StartUnixShell("ln -sfn genuine " + link));
    ASSERT_TRUE(PollUntil([&] { return Exists(linked + L"\\Kestramil.sys"); }, kPollBoundMs));

    // The watcher: one inotify wait for the first open of the genuine driver, then the link is replaced in
    // one rename. It reports that it is watching, and that it has swapped, through files; it ends with the
    // test, however the test ends.
    UnixShellJob watcher(folder, L"watcher",
                         "inotifywait -e open '" + unixFolder + "/genuine/Kestramil.sys' 2>'" + unixFolder +
                             "/watching' && ln -sfn altered " + link + ".new && mv -T " + link + ".new " + link +
                             " && touch '" + unixFolder + "/swapped'");
    ASSERT_TRUE(watcher.Started());
    ASSERT_TRUE(PollUntil(
        [&] {
            const std::vector<char> text = ReadFileBytes(watching);
            return std::string(text.begin(), text.end()).find("Watches established") != std::string::npos;
        },
        kPollBoundMs))
        << "inotifywait (inotify-tools) is watching";

    // The other driver's device is looked for all through the run.
    std::atomic<bool> running{true};
    std::atomic<bool> otherDeviceSeen{false};
    std::thread lookout([&] {
        while (running) {
            if (DeviceOpens(kRenamedDevicePath))
                otherDeviceSeen = true;
            ::Sleep(1);
        }
    });
    MessageBoxSeen box;
    const bool started = run.Start(linked + L"\\Tarnwick.exe", L"", {{L"TARNWICK_VIRTUAL_LAPTOP", L""}});
    // The genuine driver is loaded, and this machine's processor ends the start with its fatal error.
    const bool fatal = started && WaitForMessageBox(run.Id(), run.Handle(), kFatalCaption, kMessageTimeoutMs, &box);
    if (fatal) {
        EXPECT_TRUE(PressFirstButton(box.window));
        DWORD code = 0;
        EXPECT_TRUE(run.WaitForExit(kExitTimeoutMs, &code));
        EXPECT_EQ(code, kFatalExit);
    }
    running = false;
    lookout.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(fatal) << "the driver that was checked is the one that was loaded";
    EXPECT_TRUE(Exists(swapped)) << "the link was re-pointed when the driver was opened";
    EXPECT_FALSE(otherDeviceSeen) << "the other driver was never loaded";
    EXPECT_EQ(ServiceState(), 0u) << "no service is left";
    EXPECT_EQ(DriverCopiesLeft(), std::vector<std::wstring>()) << "no copy of the driver is left";

    run.Kill();
    // The link goes first, so that removing the folders never follows it.
    ASSERT_TRUE(StartUnixShell("rm -f " + link + " " + link + ".new"));
    ASSERT_TRUE(PollUntil([&] { return !Exists(linked); }, kPollBoundMs));
    for (const std::wstring& f : {genuineFolder, alteredFolder}) {
        ::DeleteFileW((f + L"\\Kestramil.sys").c_str());
        ::DeleteFileW((f + L"\\Tarnwick.exe").c_str());
        ::RemoveDirectoryW(f.c_str());
    }
    ::DeleteFileW(swapped.c_str());
    ::DeleteFileW(watching.c_str());
}

namespace {

constexpr int kPlantedFolders = 40;

// Folders of a driver copy's name that Tarnwick did not make, as any user may make them in the Windows
// folder's Temp, each watched by a watcher of its own that replaces it with a link to the victim folder the
// moment a program opens it (as an opportunistic lock lets one do on Windows). The victim folder holds a
// Kestramil.sys of its own. Beside them, one plain folder of a copy's name holding a Kestramil.sys.
class PlantedCopyFolders {
public:
    explicit PlantedCopyFolders(const std::wstring& work) : m_work(work)
    {
        DriverCopyBase(&m_base);
        for (int i = 0; i < kPlantedFolders; ++i)
            m_folders.push_back(m_base + L"\\" + DriverCopyFolderName(0x5EED000000000000ull + i));
        m_plain = m_base + L"\\" + DriverCopyFolderName(0x5EED0000000000FFull);
    }
    ~PlantedCopyFolders() { Remove(); }

    std::wstring Victim() const { return m_work + L"\\victim\\Kestramil.sys"; }
    std::wstring PlainFile() const { return m_plain + L"\\Kestramil.sys"; }

    bool Plant()
    {
        if (m_base.empty() || !::CreateDirectoryW(m_work.c_str(), nullptr) ||
            !::CreateDirectoryW((m_work + L"\\victim").c_str(), nullptr) ||
            !WriteFileBytes(Victim(), std::vector<char>(16, 'v')) || !::CreateDirectoryW(m_plain.c_str(), nullptr) ||
            !WriteFileBytes(PlainFile(), std::vector<char>(16, 'p')))
            return false;
        std::string script = "cd '" + UnixPath(m_work) + "' || exit 1\n";
        for (int i = 0; i < kPlantedFolders; ++i) {
            const std::string d = "'" + UnixPath(m_folders[i]) + "'";
            const std::string n = std::to_string(i);
            script += "mkdir " + d + " && (inotifywait -e open " + d +
                      " >/dev/null 2>>watching && touch opened-" + n + " && mv -T " + d + " " + d +
                      ".away 2>/dev/null && ln -sfn \"$PWD/victim\" " + d + ") &\n";
        }
        script += "wait\n";  // the job lasts as long as its watchers
        m_planted = true;
        m_watchers.reset(new UnixShellJob(m_work, L"watchers", script));
        if (!m_watchers->Started())
            return false;
        return PollUntil(
            [&] {
                const std::vector<char> text = ReadFileBytes(m_work + L"\\watching");
                const std::string said(text.begin(), text.end());
                int watching = 0;
                for (size_t at = said.find("Watches established"); at != std::string::npos;
                     at = said.find("Watches established", at + 1))
                    ++watching;
                return watching == kPlantedFolders;
            },
            kPollBoundMs);
    }

    // The planted folders that a program opened (their watcher saw it and re-pointed the folder, unless the
    // program had removed it first).
    int Opened() const
    {
        int opened = 0;
        for (int i = 0; i < kPlantedFolders; ++i)
            opened += Exists(m_work + L"\\opened-" + std::to_wstring(i)) ? 1 : 0;
        return opened;
    }

private:
    // Ends every watcher, then removes the links (never following them) and the folders.
    void Remove()
    {
        if (m_watchers)
            m_watchers->Stop();
        if (m_planted) {
            StartUnixShell("rm -rf '" + UnixPath(m_base) + "'/Tarnwick-Kestramil-5eed* '" + UnixPath(m_work) + "'");
            PollUntil([&] { return !Exists(m_work) && !Exists(m_folders[0]) && !Exists(m_plain); }, kPollBoundMs);
        }
        m_planted = false;
    }

    std::wstring m_work;
    std::wstring m_base;
    std::vector<std::wstring> m_folders;
    std::wstring m_plain;
    bool m_planted = false;
    std::unique_ptr<UnixShellJob> m_watchers;
};

// A copy that an ended run left, whose folder then went (a clean-up of Temp) while its record stayed; anyone
// may read the name (a leftover service names it) and make a folder of their own there, holding a
// Kestramil.sys of theirs. The folder is made beside it first, so that it is a folder of its own whatever
// the file system reuses. The path of that file; empty when it could not be planted.
std::wstring PlantAtARecordedName()
{
    std::wstring base;
    std::wstring file;
    {
        CDriverCopy copy;  // held until it goes
        if (!DriverCopyBase(&base) || !copy.Make(std::vector<uint8_t>(64, 0x6B)))
            return std::wstring();
        copy.Release();
        copy.Keep();
        file = copy.Path();
    }
    const std::wstring folder = DriverCopyFolderOf(base, file);
    const std::wstring made = folder + L"-planted";
    if (!::CreateDirectoryW(made.c_str(), nullptr) ||
        !WriteFileBytes(made + L"\\Kestramil.sys", std::vector<char>(16, 'p')) || !::DeleteFileW(file.c_str()) ||
        !::RemoveDirectoryW(folder.c_str()) || !::MoveFileW(made.c_str(), folder.c_str()))
        return std::wstring();
    return file;
}

void RemovePlantedFile(const std::wstring& file)
{
    const std::wstring folder = file.substr(0, file.rfind(L'\\'));
    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(folder.c_str());
    ForgetDriverCopy(folder.substr(folder.rfind(L'\\') + 1));
}

}  // namespace

TEST_F(RealMachineDriver, FoldersOfACopysNameThatTarnwickDidNotMakeAreNeverTouchedAtStartExitOrFatalEnd)
{
    struct Case {
        const char* what;
        DriverFile file;
        const wchar_t* caption;
        DWORD code;
    };
    const Case cases[] = {
        {"a start that ends in order (a refused driver file)", DriverFile::Tampered, kDriverLoadErrorCaption,
         kCleanExit},
        {"a start that loads the driver and ends with the fatal error", DriverFile::Genuine, kFatalCaption, kFatalExit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlantedCopyFolders planted(folder + L"\\planted");
        ASSERT_TRUE(planted.Plant()) << "inotifywait (inotify-tools) watches every planted folder";
        // A folder made at a recorded name, which a service that an ended run left names too: the start
        // removes that service and sweeps, and the end (in order, or fatal) removes the service and sweeps.
        const std::wstring atRecordedName = PlantAtARecordedName();
        ASSERT_FALSE(atRecordedName.empty());
        ASSERT_TRUE(LeftoverService(atRecordedName, false));
        PutDriver(c.file);
        DWORD code = 0xDEAD;
        RunUntilMessage(c.caption, &code);
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(Exists(planted.Victim())) << "the victim folder's file was never deleted";
        EXPECT_EQ(planted.Opened(), 0) << "no planted folder was even opened";
        EXPECT_TRUE(Exists(planted.PlainFile())) << "a plain folder of a copy's name that Tarnwick did not make stays";
        EXPECT_TRUE(Exists(atRecordedName)) << "a folder made at a recorded name keeps its file";
        EXPECT_EQ(ServiceState(), 0u);
        RemovePlantedFile(atRecordedName);
    }
}

TEST_F(RealMachineDriver, ACopyThatAnEndedRunLeftIsRemovedAtTheNextStartAndItsRecordWithIt)
{
    // A run ended before it removed its copy leaves the copy and its record; no service names it any more.
    std::wstring leftover;
    {
        CDriverCopy copy;
        ASSERT_TRUE(copy.Make(std::vector<uint8_t>(genuine.begin(), genuine.end())));
        copy.Release();
        copy.Keep();
        leftover = copy.Path();
    }
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    const std::wstring folder = DriverCopyFolderOf(base, leftover);
    const std::wstring name = folder.substr(base.size() + 1);
    const auto recorded = [&] {
        const std::vector<std::wstring> names = RecordedDriverCopies();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    ASSERT_TRUE(Exists(leftover));
    ASSERT_TRUE(recorded());

    PutDriver(DriverFile::Tampered);  // a start that loads nothing still removes what earlier runs left
    DWORD code = 0xDEAD;
    RunUntilMessage(kDriverLoadErrorCaption, &code);
    EXPECT_EQ(code, kCleanExit);
    EXPECT_FALSE(Exists(folder)) << "the leftover copy is gone, its folder too";
    EXPECT_FALSE(recorded()) << "and its record";
}
