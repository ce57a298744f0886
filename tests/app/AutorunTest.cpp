// The autostart entry in this process under Wine: the Run value, the log-on task (whose log-on trigger this
// Wine does not implement), the location check with descriptors presented by the test, and start-up's
// reading of the entry into the configuration store.
#include <gtest/gtest.h>

#include <windows.h>
#include <taskschd.h>

#include <string>
#include <vector>

#include "app/FilePaths.h"
#include "app/autorun/Autorun.h"
#include "app/autorun/AutorunRules.h"
#include "app/autorun/ProgramLocation.h"
#include "engine/config/ConfigStore.h"
#include "engine/machine/ComObjects.h"
#include "tests/common/PollUntil.h"
#include "tests/common/TempFolder.h"
#include "tests/common/TestLocation.h"
#include "tests/common/UnixShell.h"
#include "tests/config/TestKey.h"

namespace {

// Owned by Administrators; only Administrators and SYSTEM may write; Users read and run.
const wchar_t kProtectedSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
// The same, but Users may also change files and add new ones.
const wchar_t kWritableSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)";

// Gives empty text both when the key can't be opened and when the value can't be read, so a
// comparison with an expected path fails in either case. If the key can't be opened, type keeps
// what the caller put there.
std::wstring RunValue(DWORD* type)
{
    HKEY key = nullptr;
    std::wstring text;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return text;
    wchar_t data[1024] = {};
    // One wchar_t less than the buffer is offered, so the last element keeps its zero and the text
    // ends even if the stored data has no terminator. A value too long for the buffer makes the
    // query fail and reads as empty.
    DWORD size = sizeof data - sizeof(wchar_t);
    if (::RegQueryValueExW(key, kRunValueName, nullptr, type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS)
        text = data;
    ::RegCloseKey(key);
    return text;
}

// Opens the Run key without creating it, so a missing key gives false. The path is stored as
// given, without quotes, which also makes it differ from what this program writes.
bool WriteRunValue(const std::wstring& path)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // The registry counts bytes and expects the terminator to be included: the 34 characters of
    // D:\Other Installation\Tarnwick.exe become (34 + 1) * 2 = 70 bytes.
    const bool written = ::RegSetValueExW(key, kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                          static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return written;
}

// A task named as the autostart task, made the way this Wine can make one (no trigger), standing for one
// that an earlier autostart left.
bool RegisterTaskOfTheSameName()
{
    // The result is kept because only a successful call, S_FALSE included, may be balanced by
    // CoUninitialize. A failure does not end the function, since COM may already run on this
    // thread in another mode.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    bool registered = false;
    {
        // The inner block ends the life of every COM reference before CoUninitialize runs;
        // releasing an interface after that could call into an unloaded library.
        ComRef<ITaskService> service;
        ComRef<ITaskFolder> root;
        ComRef<ITaskDefinition> definition;
        ComRef<IActionCollection> actions;
        ComRef<IAction> action;
        ComRef<IExecAction> exec;
        ComRef<IRegisteredTask> task;
        Variant none;
        Bstr folder(kTaskFolder), name(kTaskName), program(L"C:\\windows\\notepad.exe");
        // The chain stops at the first failure, so each call uses only interfaces that an earlier
        // one delivered. TASK_CREATE_OR_UPDATE lets it succeed whether or not a task of this name
        // is there.
        registered =
            SUCCEEDED(::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                         reinterpret_cast<void**>(service.Out()))) &&
            SUCCEEDED(service->Connect(none.v, none.v, none.v, none.v)) &&
            SUCCEEDED(service->GetFolder(folder.Get(), root.Out())) &&
            SUCCEEDED(service->NewTask(0, definition.Out())) && SUCCEEDED(definition->get_Actions(actions.Out())) &&
            SUCCEEDED(actions->Create(TASK_ACTION_EXEC, action.Out())) &&
            SUCCEEDED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.Out()))) &&
            SUCCEEDED(exec->put_Path(program.Get())) &&
            SUCCEEDED(root->RegisterTaskDefinition(name.Get(), definition.Get(), TASK_CREATE_OR_UPDATE, none.v, none.v,
                                                   TASK_LOGON_INTERACTIVE_TOKEN, none.v, task.Out()));
    }
    if (SUCCEEDED(init))
        ::CoUninitialize();
    return registered;
}

// A reader that presents one descriptor for every path and records the paths it was asked for.
ObjectSecurityReader Presenting(const wchar_t* sddl, std::vector<std::wstring>* asked = nullptr)
{
    // Both pointers are captured as they are: the descriptor text and the list must outlive every
    // check made through this reader.
    return [sddl, asked](const std::wstring& path) {
        if (asked != nullptr)
            asked->push_back(path);
        return ObjectSecurityFromSddl(sddl);
    };
}

// The Run value, the task, the reader and the environment variable outlive a single test, so each
// test starts and ends by resetting them. The default reader shows every path as protected; a test
// that needs another answer sets its own.
class Autorun : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveEntries();
        SetObjectSecurityReader(Presenting(kProtectedSddl));
    }
    void TearDown() override
    {
        // Google Test runs this after a failed ASSERT as well, so a test that stops halfway leaves
        // no entry for the next one.
        RemoveEntries();
        SetObjectSecurityReader(nullptr);
        ::SetEnvironmentVariableW(kTestLocationSddlVariable, nullptr);
    }
    static void RemoveEntries()
    {
        // Results are ignored here, because a missing value or task is the usual state.
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            ::RegDeleteValueW(key, kRunValueName);
            ::RegCloseKey(key);
        }
        DeleteAutorunTask();
    }

    const std::wstring program = OwnProgramPath();
};

}  // namespace

TEST_F(Autorun, TheRunValueNamesThisProgramFileAndAnyRunValueCountsAsOn)
{
    std::vector<std::wstring> asked;
    SetObjectSecurityReader(Presenting(kProtectedSddl, &asked));
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(SetAutorunValue(), 1);
    // The expected reads in order. For C:\Apps\Tarnwick\Tarnwick.exe: the program, Kestramil.sys
    // beside it, C:\Apps\Tarnwick, C:\Apps and C:\. The loop ends at the path with a trailing
    // backslash, the drive root. The comparison also fails on a path read twice or in another
    // order.
    std::vector<std::wstring> chain = {program, FolderOfPath(program) + L"\\Kestramil.sys", FolderOfPath(program)};
    for (std::wstring folder = FolderOfPath(program); folder.back() != L'\\';) {
        folder = FolderOfPath(folder);
        chain.push_back(folder);
    }
    EXPECT_EQ(asked, chain) << "both files, their folder and every folder above it";
    DWORD type = 0;
    EXPECT_EQ(RunValue(&type), RunValueData(program)) << "the program in quotes, started as at log-on";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(IsAutorunValueSet(), 1);
    EXPECT_EQ(IsAutorunRegistered(false), 1);

    EXPECT_EQ(DeleteAutorunValue(), 1);
    EXPECT_EQ(IsAutorunValueSet(), 0);
    EXPECT_EQ(DeleteAutorunValue(), 1) << "a missing value is as good as a deleted one";

    ASSERT_TRUE(WriteRunValue(L"D:\\Other Installation\\Tarnwick.exe"));
    EXPECT_EQ(IsAutorunValueSet(), 1) << "another installation's value counts too";
    EXPECT_EQ(TurnAutorunOn(false, 10), AutorunChange::Done);
    EXPECT_EQ(RunValue(&type), RunValueData(program)) << "and is replaced by this program's";
    EXPECT_EQ(TurnAutorunOff(false), AutorunChange::Done);
    EXPECT_EQ(IsAutorunValueSet(), 0);
}

// A task and a foreign Run value exist beforehand, so a refusal that came only after a deletion or
// a write would show as a missing or changed entry.
TEST_F(Autorun, AnUnprotectedLocationIsRefusedBeforeAnythingIsMadeOrReplaced)
{
    ASSERT_TRUE(RegisterTaskOfTheSameName());
    ASSERT_TRUE(WriteRunValue(L"D:\\Other Installation\\Tarnwick.exe"));
    // The file descriptor is presented for the program file alone; the folder descriptor serves
    // every other path, including the driver file and the folders above.
    struct Case {
        const char* what;
        const wchar_t* file;
        const wchar_t* folder;
    };
    const Case cases[] = {
        {"a writable program file", kWritableSddl, kProtectedSddl},
        {"a writable folder", kProtectedSddl, kWritableSddl},
        {"a descriptor that cannot be read", L"not a descriptor", kProtectedSddl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring programPath = program;
        // The case is captured by reference, which holds because the array outlives the loop. The
        // path is a local copy, so the reader doesn't depend on the fixture object.
        SetObjectSecurityReader([&c, programPath](const std::wstring& path) {
            return ObjectSecurityFromSddl(path == programPath ? c.file : c.folder);
        });
        EXPECT_EQ(TurnAutorunOn(true, 10), AutorunChange::UnprotectedLocation);
        // The return values run opposite ways: the task functions give 0 for success and 1 for
        // failure, while the value functions give 1 for success and 0 for a refusal.
        EXPECT_EQ(CreateAutorunTask(10), 1);
        EXPECT_EQ(IsAutorunTaskRegistered(), 1) << "the task there was left alone";
        EXPECT_EQ(TurnAutorunOn(false, 10), AutorunChange::UnprotectedLocation);
        EXPECT_EQ(SetAutorunValue(), 0);
        DWORD type = 0;
        EXPECT_EQ(RunValue(&type), L"D:\\Other Installation\\Tarnwick.exe") << "the value there was left alone";
    }
}

TEST_F(Autorun, OnThisWineTheLogOnTaskFailsAndLeavesNoTask)
{
    ASSERT_TRUE(RegisterTaskOfTheSameName()) << "an older autostart task";
    EXPECT_EQ(IsAutorunTaskRegistered(), 1);
    EXPECT_EQ(IsAutorunRegistered(true), 1);

    // The location passes here, unlike in the refusal test, so the attempt gets as far as removing
    // the older task before it fails.
    EXPECT_EQ(CreateAutorunTask(10), 1) << "Wine refuses the run level and the log-on trigger";
    EXPECT_EQ(IsAutorunTaskRegistered(), 0) << "the older task was replaced, and by nothing half-made";
    // Failed, not UnprotectedLocation: the two results keep a scheduler error apart from a refused
    // place.
    EXPECT_EQ(TurnAutorunOn(true, 10), AutorunChange::Failed);
    EXPECT_EQ(IsAutorunTaskRegistered(), 0);

    ASSERT_TRUE(RegisterTaskOfTheSameName());
    EXPECT_EQ(DeleteAutorunTask(), 0);
    EXPECT_EQ(IsAutorunTaskRegistered(), 0);
    EXPECT_EQ(DeleteAutorunTask(), 0) << "nothing to delete is no failure";
    EXPECT_EQ(TurnAutorunOff(true), AutorunChange::Done);
}

TEST_F(Autorun, StartUpReadsTheEntryOfItsWindowsVersionIntoTheConfiguration)
{
    struct Case {
        const char* what;
        bool vistaOrLater;
        // A plain function pointer, so an entry here must be a function or a lambda without
        // captures.
        bool (*make)();
    };
    const Case cases[] = {
        {"before Vista: the Run value", false, [] { return SetAutorunValue() == 1; }},
        {"Vista and later: the log-on task", true, RegisterTaskOfTheSameName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEntries();
        // Absent comes first, because the entry made in the second round is not removed until the
        // next case begins.
        for (bool present : {false, true}) {
            if (present) {
                ASSERT_TRUE(c.make());
            }
            TestKey key;
            CConfigStore store(key.Path());
            ConfigParticipants participants;
            const bool vistaOrLater = c.vistaOrLater;
            participants.autorunRegistered = [vistaOrLater] { return IsAutorunRegistered(vistaOrLater); };
            store.Attach(participants);
            // Set to the opposite of the expected answer, so a start that left the field alone
            // would fail in both rounds.
            store.m_autorun = present ? 0 : 1;  // whatever it held, the start reads the system
            store.OpenSession();
            EXPECT_EQ(store.m_autorun, present ? 1 : 0);
        }
    }
}

TEST_F(Autorun, WineReportsTheProgramsFolderAsTheUsersOwnSoTheRealCheckRefuses)
{
    SetObjectSecurityReader(nullptr);
    const ObjectSecurity folder = ReadObjectSecurity(FolderOfPath(program));
    const ObjectSecurity file = ReadObjectSecurity(program);
    // Readability is checked first because an unreadable descriptor is refused too; this way the
    // refusal below rests on the owner and rights.
    EXPECT_TRUE(folder.readable);
    EXPECT_TRUE(file.readable);
    EXPECT_FALSE(OnlyTrustedMayWrite(folder)) << "owned by and fully open to the user";
    EXPECT_EQ(TurnAutorunOn(false, 10), AutorunChange::UnprotectedLocation);
    EXPECT_EQ(IsAutorunValueSet(), 0);
}

TEST_F(Autorun, ATestPresentsTheLocationThroughTheEnvironment)
{
    SetObjectSecurityReader(nullptr);
    ::SetEnvironmentVariableW(kTestLocationSddlVariable, nullptr);
    EXPECT_FALSE(UseTestLocationFromEnvironment()) << "unset: the file system serves";

    struct Case {
        const wchar_t* sddl;
        bool protectedPlace;
    };
    const Case cases[] = {{kProtectedSddl, true}, {kWritableSddl, false}, {L"not a descriptor", false}};
    for (const Case& c : cases) {
        ::SetEnvironmentVariableW(kTestLocationSddlVariable, c.sddl);
        // True even for text that is no descriptor: the variable being set is enough, and the bad
        // text shows up as an unprotected location in the next check.
        EXPECT_TRUE(UseTestLocationFromEnvironment());
        EXPECT_EQ(IsProgramLocationProtected(program), c.protectedPlace);
    }
}

TEST_F(Autorun, ALinkOnTheWayIsRefusedWhateverTheSecurityThatItsTargetShows)
{
    // Any user may make a junction (Wine: a Unix link) such as C:\Apps, let an administrator turn autostart
    // on from it, and re-point it later: the target's security says nothing of the link's. Every place
    // below is presented as protected; only the links make the difference.
    TempFolder place(L"tarnwick-autorun-links");
    ASSERT_TRUE(place.Made());
    const std::wstring real = place.File(L"real");
    ASSERT_TRUE(::CreateDirectoryW(real.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((real + L"\\Tarnwick").c_str(), nullptr));
    const std::string unixPlace = UnixPath(place.Path());
    ASSERT_FALSE(unixPlace.empty());
    // The link targets are relative to the folder holding the links, so apps\Tarnwick and tarnwick
    // both lead to real\Tarnwick.
    ASSERT_TRUE(StartUnixShell("ln -s real '" + unixPlace + "/apps' && ln -s real/Tarnwick '" + unixPlace +
                               "/tarnwick'"));
    const auto exists = [](const std::wstring& path) {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    // The shell makes this link second, and only if the first succeeded, so seeing it means that
    // both are there.
    ASSERT_TRUE(PollUntil([&] { return exists(place.File(L"tarnwick")); }));
    struct Case {
        const char* what;
        std::wstring program;
        LocationVerdict verdict;
    };
    // No Tarnwick.exe is created in these folders, so the verdicts come from the path and its
    // folders, not from a program file being present.
    const Case cases[] = {
        {"no link on the way", real + L"\\Tarnwick\\Tarnwick.exe", LocationVerdict::Protected},
        {"the program's folder is a link", place.File(L"tarnwick") + L"\\Tarnwick.exe",
         LocationVerdict::LinkOnTheWay},
        {"a folder above it is a link", place.File(L"apps") + L"\\Tarnwick\\Tarnwick.exe",
         LocationVerdict::LinkOnTheWay},
        {"a share", L"\\\\server\\share\\Tarnwick\\Tarnwick.exe", LocationVerdict::NotLocalDisk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JudgeProgramLocation(c.program), c.verdict);
        EXPECT_EQ(IsProgramLocationProtected(c.program), c.verdict == LocationVerdict::Protected);
    }
    // The links go before the folder, so that removing it never follows them.
    ASSERT_TRUE(StartUnixShell("rm -f '" + unixPlace + "/apps' '" + unixPlace + "/tarnwick'"));
    // Waits until both links are gone, because the temporary folder is cleaned up when this test's
    // scope ends.
    ASSERT_TRUE(PollUntil([&] { return !exists(place.File(L"apps")) && !exists(place.File(L"tarnwick")); }));
}
