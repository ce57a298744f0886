// The autostart entry's location rule over the whole chain, its task delay and the COM security answer, natively.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "app/autorun/AutorunRules.h"
#include "app/autorun/ProgramLocationRule.h"

namespace {

// None of these is Administrators, SYSTEM or TrustedInstaller, the three that the rule lets own or
// change an object.
const char kUsers[] = "S-1-5-32-545";
const char kAuthenticatedUsers[] = "S-1-5-11";
const char kEveryone[] = "S-1-1-0";
const char kCreatorOwner[] = "S-1-3-0";
const char kSomeUser[] = "S-1-5-21-0-0-0-1000";
constexpr uint32_t kFullControl = 0x001F01FF;
constexpr uint32_t kReadAndExecute = 0x001200A9;
// Modify includes writing, appending and deleting (0x00010000), but neither changing the
// permissions nor taking ownership.
constexpr uint32_t kModify = 0x001301BF;
constexpr uint32_t kWriteAttributes = 0x00000100;

// With inheritOnly set, the entry does not apply to the object that carries it, only to what is
// created below it.
AccessEntry Allow(const char* trustee, uint32_t mask, bool inheritOnly = false)
{
    AccessEntry entry;
    entry.trustee = trustee;
    entry.mask = mask;
    entry.inheritOnly = inheritOnly;
    return entry;
}

// Differs from Allow only in the deny flag, so a case can set a grant and a denial of the same
// rights against each other.
AccessEntry Deny(const char* trustee, uint32_t mask)
{
    AccessEntry entry = Allow(trustee, mask);
    entry.deny = true;
    return entry;
}

// A folder as an installer leaves it under Program Files.
ObjectSecurity ProgramFilesFolder()
{
    // The protected starting point that the other descriptors are copied from, each with a change
    // or two. Users may only read, and the full rights of the creator are inherit only, so they
    // give nobody a right to the folder itself.
    ObjectSecurity s;
    s.readable = true;
    s.hasAccessList = true;
    s.owner = kTrustedInstallerSid;
    s.entries = {Allow(kTrustedInstallerSid, kFullControl), Allow(kLocalSystemSid, kFullControl),
                 Allow(kAdministratorsSid, kFullControl), Allow(kUsers, kReadAndExecute),
                 Allow(kCreatorOwner, kGenericAllRight, true)};
    return s;
}

}  // namespace

TEST(ProgramLocationRule, OnlyAdministratorsSystemAndTrustedInstallerMayOwnOrChangeTheObject)
{
    struct Case {
        const char* what;
        ObjectSecurity security;
        bool protectedPlace;
    };
    // Appends entries after those of the starting point and replaces the owner, by default with
    // Administrators; with({}) is therefore the plain folder under a different owner.
    auto with = [](std::vector<AccessEntry> extra, const char* owner = kAdministratorsSid) {
        ObjectSecurity s = ProgramFilesFolder();
        s.owner = owner;
        s.entries.insert(s.entries.end(), extra.begin(), extra.end());
        return s;
    };
    // These descriptors keep the trusted owner, so each result comes from the one thing changed.
    // In Windows a missing access list grants everything to everyone while an empty one grants
    // nothing, so noList must fail and emptyList must pass.
    ObjectSecurity unreadable = ProgramFilesFolder();
    unreadable.readable = false;
    ObjectSecurity noList = ProgramFilesFolder();
    noList.hasAccessList = false;
    ObjectSecurity emptyList = ProgramFilesFolder();
    emptyList.entries.clear();
    ObjectSecurity unknownKind = with({Allow("", kWriteRights)});
    ObjectSecurity wine;  // what Wine reports for every file and folder
    // Fails on two counts: the owner is an ordinary user, and the same user is granted full
    // control.
    wine.readable = wine.hasAccessList = true;
    wine.owner = kSomeUser;
    wine.entries = {Allow(kLocalSystemSid, kFullControl), Allow(kSomeUser, kFullControl), Allow(kEveryone, kReadAndExecute)};

    // Grants are judged one by one, without working out effective access: a denial alone leaves
    // the object protected, but a denial followed by the same grant still fails. Rights that
    // change neither contents nor permissions, such as writing attributes, do not count.
    const Case cases[] = {
        {"Program Files", ProgramFilesFolder(), true},
        {"owned by Administrators", with({}), true},
        {"owned by SYSTEM", with({}, kLocalSystemSid), true},
        {"owned by a user, who may change the permissions", with({}, kSomeUser), false},
        {"Users may write data", with({Allow(kUsers, kFileWriteData)}), false},
        {"Users may add files or folders", with({Allow(kUsers, kFileAppendData)}), false},
        {"Authenticated Users may modify", with({Allow(kAuthenticatedUsers, kModify)}), false},
        {"Users may delete children", with({Allow(kUsers, kFileDeleteChild)}), false},
        {"Everyone may delete", with({Allow(kEveryone, kDeleteRight)}), false},
        {"Everyone may change the permissions", with({Allow(kEveryone, kWriteDacRight)}), false},
        {"Everyone may take ownership", with({Allow(kEveryone, kWriteOwnerRight)}), false},
        {"a user has generic write", with({Allow(kSomeUser, kGenericWriteRight)}), false},
        {"a user has generic all", with({Allow(kSomeUser, kGenericAllRight)}), false},
        {"a user has full control", with({Allow(kSomeUser, kFullControl)}), false},
        {"a user may only change attributes", with({Allow(kSomeUser, kWriteAttributes)}), true},
        {"Users' write applies only to what is created below", with({Allow(kUsers, kModify, true)}), true},
        {"a deny entry does not count as a grant", with({Deny(kUsers, kModify)}), true},
        {"a deny entry does not take a grant back", with({Deny(kUsers, kModify), Allow(kUsers, kModify)}), false},
        {"an entry of an unknown kind", unknownKind, false},
        {"no access list lets everyone in", noList, false},
        {"an empty list lets no one in", emptyList, true},
        {"an unreadable descriptor", unreadable, false},
        {"Wine's report", wine, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnlyTrustedMayWrite(c.security), c.protectedPlace) << c.what;
}

TEST(ProgramLocationRule, TheChainRunsFromBothFilesThroughTheirFolderUpToTheRoot)
{
    // The parents are the folders above the program's own folder, nearest first and ending at the
    // root; they are empty when the program lies in the root itself.
    struct Case {
        const wchar_t* program;
        std::vector<std::wstring> parents;
    };
    // A share's chain ends at \\server\share, because a server name alone is no folder that could
    // be asked.
    const Case cases[] = {
        {L"C:\\Program Files\\Tarnwick\\Tarnwick.exe", {L"C:\\Program Files", L"C:\\"}},
        {L"C:\\Tarnwick.exe", {}},
        {L"D:\\a\\b\\c\\Tarnwick.exe", {L"D:\\a\\b", L"D:\\a", L"D:\\"}},
        {L"\\\\server\\share\\tools\\Tarnwick.exe", {L"\\\\server\\share"}},
    };
    for (const Case& c : cases) {
        const ProgramLocationChain chain = LocationChainOf(c.program, L"Kestramil.sys");
        const std::wstring program(c.program);
        const std::wstring folder = program.substr(0, program.rfind(L'\\'));
        // Cutting C:\Tarnwick.exe at its last backslash leaves "C:", which names the current
        // folder of that drive and not its root, so the backslash is put back. A length of 2 can
        // only be such a drive.
        const std::wstring expectedFolder = folder.size() == 2 ? folder + L"\\" : folder;
        EXPECT_EQ(chain.folder, expectedFolder);
        const std::wstring besides = expectedFolder.back() == L'\\' ? expectedFolder : expectedFolder + L"\\";
        // The order matters: the program comes first and the driver second, both in the same
        // folder.
        EXPECT_EQ(chain.files, (std::vector<std::wstring>{program, besides + L"Kestramil.sys"}));
        EXPECT_EQ(chain.parents, c.parents);
    }
    EXPECT_TRUE(LocationChainOf(L"Tarnwick.exe", L"Kestramil.sys").files.empty()) << "no folder: nothing to check";
}

TEST(ProgramLocationRule, EveryLinkOfTheChainMustBeProtected)
{
    // C:\ as Windows leaves it: every signed-in user may add folders to it (this folder only) and gets
    // modify rights on what they add (inherit only).
    ObjectSecurity driveRoot = ProgramFilesFolder();
    driveRoot.owner = kLocalSystemSid;
    // The same right fails an object judged by itself in the first test. Here it must pass,
    // because a folder above the program is held to a looser rule: adding something new beside the
    // chain does not change the chain.
    driveRoot.entries.push_back(Allow(kAuthenticatedUsers, kFileAppendData));
    driveRoot.entries.push_back(Allow(kAuthenticatedUsers, kModify, true));
    // Both descriptors let Users write and append, but kModify also lets them delete. That sets
    // them apart on a parent: addFiles is accepted there and writable is not, while the program's
    // own folder accepts neither.
    ObjectSecurity writable = ProgramFilesFolder();
    writable.entries.push_back(Allow(kUsers, kModify));
    ObjectSecurity addFiles = ProgramFilesFolder();
    addFiles.entries.push_back(Allow(kUsers, kFileWriteData | kFileAppendData));
    ObjectSecurity userOwned = ProgramFilesFolder();
    userOwned.owner = kSomeUser;

    const std::wstring program = L"C:\\Program Files\\Tarnwick\\Tarnwick.exe";
    const std::wstring driver = L"C:\\Program Files\\Tarnwick\\Kestramil.sys";
    const std::wstring folder = L"C:\\Program Files\\Tarnwick";
    const std::wstring programFiles = L"C:\\Program Files";
    const std::wstring root = L"C:\\";
    // Each case swaps the descriptor of one link and leaves the others protected, so a failing
    // verdict can come only from that link.
    struct Case {
        const char* what;
        std::wstring path;  // the one link that differs from a protected installation; empty: none
        ObjectSecurity security;
        bool protectedPlace;
    };
    const Case cases[] = {
        {"an installation under Program Files, below C:\\ as Windows leaves it", L"", {}, true},
        {"a program file users may change", program, writable, false},
        {"a driver file users may change", driver, writable, false},
        {"a driver file owned by a user", driver, userOwned, false},
        {"a driver file whose descriptor cannot be read", driver, ObjectSecurity(), false},
        {"a folder where users may add files", folder, addFiles, false},
        {"a parent where users may delete or rename a child", programFiles, writable, false},
        {"a parent owned by a user", programFiles, userOwned, false},
        {"a parent where users may change the permissions",
         programFiles,
         [] {
             ObjectSecurity s = ProgramFilesFolder();
             s.entries.push_back(Allow(kEveryone, kWriteDacRight));
             return s;
         }(),
         false},
        {"a parent where users may only add folders", programFiles, addFiles, true},
        {"the root where users may delete children", root, writable, false},
        {"the root unreadable", root, ObjectSecurity(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> asked;
        // The disk counts as fixed and no element as a link, so the descriptors alone decide the
        // verdict.
        const LocationVerdict verdict = JudgeLocation(
            LocationChainOf(program, L"Kestramil.sys"), true, [](const std::wstring&) { return false; },
            [&](const std::wstring& path) {
                // Records each path in the order asked, to show afterwards that no link was passed
                // over.
                asked.push_back(path);
                if (path == c.path)
                    return c.security;
                // Unless the case replaces it, the root gets the usual rights of a Windows drive,
                // so every protected case also shows that those are accepted.
                return path == root ? driveRoot : ProgramFilesFolder();
            });
        EXPECT_EQ(verdict, c.protectedPlace ? LocationVerdict::Protected : LocationVerdict::OthersMayChange);
        // The full list is required only for a protected verdict, where skipping a link would hide
        // a danger. After a failing link the walk may stop, so the test leaves open how far it
        // went.
        if (c.protectedPlace) {
            EXPECT_EQ(asked, (std::vector<std::wstring>{program, driver, folder, programFiles, root}))
                << "every link was read";
        }
    }
}

TEST(ProgramLocationRule, NoLinkAnywhereOnTheWayAndAFixedLocalDiskComeBeforeAnySecurity)
{
    // Every descriptor is a protected installation's: only the volume and the links decide.
    const std::wstring program = L"C:\\Apps\\Tarnwick\\Tarnwick.exe";
    struct Case {
        const char* what;
        bool fixedLocalDisk;
        std::wstring link;  // the one element that is a link; empty: none
        LocationVerdict verdict;
    };
    // The order of the checks shows in the share with a link on it: the disk is judged first, so
    // the verdict is NotLocalDisk and not LinkOnTheWay.
    const Case cases[] = {
        {"a fixed local disk without links", true, L"", LocationVerdict::Protected},
        {"a removable disk or a share", false, L"", LocationVerdict::NotLocalDisk},
        {"a share with a link on it", false, L"C:\\Apps", LocationVerdict::NotLocalDisk},
        {"the program file is a link", true, program, LocationVerdict::LinkOnTheWay},
        {"the driver is a link", true, L"C:\\Apps\\Tarnwick\\Kestramil.sys", LocationVerdict::LinkOnTheWay},
        {"the program's folder is a junction", true, L"C:\\Apps\\Tarnwick", LocationVerdict::LinkOnTheWay},
        {"a folder above is a junction", true, L"C:\\Apps", LocationVerdict::LinkOnTheWay},
        {"the drive's root is never asked (Wine reports its Z: root as a link)", true, L"C:\\",
         LocationVerdict::Protected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> linksAsked;
        const LocationVerdict verdict = JudgeLocation(
            LocationChainOf(program, L"Kestramil.sys"), c.fixedLocalDisk,
            [&](const std::wstring& path) {
                linksAsked.push_back(path);
                return path == c.link;
            },
            [](const std::wstring&) { return ProgramFilesFolder(); });
        EXPECT_EQ(verdict, c.verdict);
        if (c.verdict == LocationVerdict::Protected) {
            // Four paths, where the security walk reads five: the drive's root is missing here.
            EXPECT_EQ(linksAsked, (std::vector<std::wstring>{program, L"C:\\Apps\\Tarnwick\\Kestramil.sys",
                                                             L"C:\\Apps\\Tarnwick", L"C:\\Apps"}))
                << "every element but the drive's root was looked at";
        }
    }
}

TEST(AutorunRules, TheTaskDelayIsADurationInSeconds)
{
    // The form is an ISO 8601 duration. Larger values are not turned into minutes: 300 stays
    // PT300S and does not become PT5M.
    EXPECT_EQ(FormatTaskDelay(10), L"PT10S");
    EXPECT_EQ(FormatTaskDelay(0), L"PT0S");
    EXPECT_EQ(FormatTaskDelay(300), L"PT300S");
}

TEST(AutorunRules, ComSecuritySetEarlierInTheProcessServesTheTaskScheduler)
{
    EXPECT_TRUE(ComSecurityUsable(0));           // S_OK
    // This is a failure code by its sign, like the two below, so testing for failure alone would
    // reject it; it has to be accepted by name.
    EXPECT_TRUE(ComSecurityUsable(kRpcTooLate));  // set before: the settings in force serve
    EXPECT_FALSE(ComSecurityUsable(static_cast<int32_t>(0x80070005)));  // E_ACCESSDENIED
    EXPECT_FALSE(ComSecurityUsable(static_cast<int32_t>(0x80004001)));  // E_NOTIMPL
}

TEST(AutorunRules, TheLogOnEntryStartsTheProgramWithItsArgument)
{
    // The path contains a space, so it needs the quotes to stay one argument; /logon stands
    // outside them as a second one, which IsLogonStart looks for at the next start.
    EXPECT_EQ(RunValueData(L"C:\\Program Files\\Tarnwick\\Tarnwick.exe"),
              L"\"C:\\Program Files\\Tarnwick\\Tarnwick.exe\" /logon");
    struct Case {
        const wchar_t* arguments;
        bool logon;
    };
    // The argument must match as a whole word, in upper or lower case and at any position: "/x
    // /logon" counts, while "/logonx" and "logon" without its slash do not.
    const Case cases[] = {
        {L"/logon", true},     {L"/LOGON", true}, {L"  /logon  ", true}, {L"/x /logon", true},
        {L"", false},          {L"/logonx", false}, {L"logon", false},  {L"/log on", false},
    };
    // The arguments are plain ASCII, so copying each wide character into a char keeps them
    // readable in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(IsLogonStart(c.arguments), c.logon) << std::string(c.arguments, c.arguments + wcslen(c.arguments));
}
