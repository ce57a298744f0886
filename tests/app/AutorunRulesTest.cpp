// The autostart entry's location rule, its task delay and the COM security answer, natively.
#include <gtest/gtest.h>

#include "app/autorun/AutorunRules.h"
#include "app/autorun/ProgramLocationRule.h"

namespace {

const char kUsers[] = "S-1-5-32-545";
const char kAuthenticatedUsers[] = "S-1-5-11";
const char kEveryone[] = "S-1-1-0";
const char kCreatorOwner[] = "S-1-3-0";
const char kSomeUser[] = "S-1-5-21-0-0-0-1000";
constexpr uint32_t kFullControl = 0x001F01FF;
constexpr uint32_t kReadAndExecute = 0x001200A9;
constexpr uint32_t kModify = 0x001301BF;
constexpr uint32_t kWriteAttributes = 0x00000100;

AccessEntry Allow(const char* trustee, uint32_t mask, bool inheritOnly = false)
{
    AccessEntry entry;
    entry.trustee = trustee;
    entry.mask = mask;
    entry.inheritOnly = inheritOnly;
    return entry;
}

AccessEntry Deny(const char* trustee, uint32_t mask)
{
    AccessEntry entry = Allow(trustee, mask);
    entry.deny = true;
    return entry;
}

// A folder as an installer leaves it under Program Files.
ObjectSecurity ProgramFilesFolder()
{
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
    auto with = [](std::vector<AccessEntry> extra, const char* owner = kAdministratorsSid) {
        ObjectSecurity s = ProgramFilesFolder();
        s.owner = owner;
        s.entries.insert(s.entries.end(), extra.begin(), extra.end());
        return s;
    };
    ObjectSecurity unreadable = ProgramFilesFolder();
    unreadable.readable = false;
    ObjectSecurity noList = ProgramFilesFolder();
    noList.hasAccessList = false;
    ObjectSecurity emptyList = ProgramFilesFolder();
    emptyList.entries.clear();
    ObjectSecurity unknownKind = with({Allow("", kWriteRights)});
    ObjectSecurity wine;  // what Wine reports for every file and folder
    wine.readable = wine.hasAccessList = true;
    wine.owner = kSomeUser;
    wine.entries = {Allow(kLocalSystemSid, kFullControl), Allow(kSomeUser, kFullControl), Allow(kEveryone, kReadAndExecute)};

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

TEST(ProgramLocationRule, TheFileAndItsFolderMustBothBeProtected)
{
    ObjectSecurity open = ProgramFilesFolder();
    open.entries.push_back(Allow(kUsers, kModify));
    EXPECT_TRUE(IsProtectedProgramLocation(ProgramFilesFolder(), ProgramFilesFolder()));
    EXPECT_FALSE(IsProtectedProgramLocation(open, ProgramFilesFolder())) << "a writable program file";
    EXPECT_FALSE(IsProtectedProgramLocation(ProgramFilesFolder(), open)) << "a folder where files can be added";
}

TEST(AutorunRules, TheTaskDelayIsADurationInSeconds)
{
    EXPECT_EQ(FormatTaskDelay(10), L"PT10S");
    EXPECT_EQ(FormatTaskDelay(0), L"PT0S");
    EXPECT_EQ(FormatTaskDelay(300), L"PT300S");
}

TEST(AutorunRules, ComSecuritySetEarlierInTheProcessServesTheTaskScheduler)
{
    EXPECT_TRUE(ComSecurityUsable(0));           // S_OK
    EXPECT_TRUE(ComSecurityUsable(kRpcTooLate));  // set before: the settings in force serve
    EXPECT_FALSE(ComSecurityUsable(static_cast<int32_t>(0x80070005)));  // E_ACCESSDENIED
    EXPECT_FALSE(ComSecurityUsable(static_cast<int32_t>(0x80004001)));  // E_NOTIMPL
}
