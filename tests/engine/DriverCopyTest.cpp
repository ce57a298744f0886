// The copy of the checked driver that the service names, under Wine: made new in a folder of its own that
// only SYSTEM and Administrators may enter, with exactly the bytes given, recorded with the folder's identity
// in a key only administrators may change, held against writers and against being put aside, removed unless
// a service took it, and removed later only when it is the very folder recorded (by a service's path, or by
// the sweep for leftovers), never through a link; the record goes with the copy. A folder made at a recorded
// name is someone else's, and so is a folder a record of an earlier version names: both are left alone.
#include "engine/machine/DriverCopy.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "driver/DeviceProtocol.h"
#include "engine/config/ProductKey.h"
#include "engine/machine/DriverCopyRecord.h"
#include "tests/common/FileBytes.h"
#include "tests/common/FileLink.h"
#include "tests/common/PollUntil.h"
#include "tests/common/TempFolder.h"

namespace {

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<uint8_t> SomeImage()
{
    std::vector<uint8_t> image(70000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

bool Recorded(const std::wstring& folder)
{
    const std::vector<std::wstring> names = RecordedDriverCopies();
    const std::wstring name = folder.substr(folder.rfind(L'\\') + 1);
    return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

// The accounts that an entry of the record key's access list lets change the key, as SID strings.
std::vector<std::wstring> KeyChangers()
{
    constexpr ACCESS_MASK kChanging = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC |
                                      WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    std::vector<std::wstring> changers;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str(), 0, READ_CONTROL, &key) != ERROR_SUCCESS)
        return {L"(no key)"};
    DWORD size = 0;
    ::RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> descriptor(size);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (size == 0 ||
        ::RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS ||
        !::GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted) || !present || dacl == nullptr)
        changers.push_back(L"(everyone: no access list)");
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry))
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (allowed->Mask & kChanging) == 0)
            continue;
        wchar_t* sid = nullptr;
        if (::ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &sid)) {
            changers.push_back(sid);
            ::LocalFree(sid);
        }
    }
    ::RegCloseKey(key);
    std::sort(changers.begin(), changers.end());
    return changers;
}

// The record key as someone else could have made it: everyone may change it, and it names a folder.
bool MakeKeyOthersMayChange(const std::wstring& folderName)
{
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;CI;KA;;;WD)", SDDL_REVISION_1,
                                                                &security.lpSecurityDescriptor, nullptr))
        return false;
    // Set through the key's handle as well: Wine makes every key with its default security.
    HKEY key = nullptr;
    const bool made = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str(), 0, nullptr,
                                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &security, &key,
                                        nullptr) == ERROR_SUCCESS &&
                      ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security.lpSecurityDescriptor) ==
                          ERROR_SUCCESS;
    ::LocalFree(security.lpSecurityDescriptor);
    if (!made) {
        if (key != nullptr)
            ::RegCloseKey(key);
        return false;
    }
    const DWORD one = 1;
    const bool written = ::RegSetValueExW(key, folderName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                          sizeof one) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return written;
}

// The folders of a copy's name in the copies' base.
std::vector<std::wstring> CopyFolders()
{
    std::wstring base;
    std::vector<std::wstring> found;
    if (!DriverCopyBase(&base))
        return {L"(no base)"};
    WIN32_FIND_DATAW data;
    HANDLE search = ::FindFirstFileW((base + L"\\Tarnwick-Kestramil-*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        found.push_back(base + L"\\" + data.cFileName);
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
    return found;
}

// One entry of an access list, as the tests write it.
struct Entry {
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
    const wchar_t* sid;
};

// A self-relative security descriptor with that owner and access list (none: no list at all).
std::vector<uint8_t> Descriptor(const wchar_t* owner, bool hasList, const std::vector<Entry>& entries)
{
    std::vector<uint8_t> acl(1024);
    auto* list = reinterpret_cast<PACL>(acl.data());
    if (!::InitializeAcl(list, static_cast<DWORD>(acl.size()), ACL_REVISION))
        return {};
    for (const Entry& e : entries) {
        PSID sid = nullptr;
        if (!::ConvertStringSidToSidW(e.sid, &sid))
            return {};
        // Every kind written here has the allowed entry's layout: header, mask, SID.
        const DWORD sidBytes = ::GetLengthSid(sid);
        std::vector<uint8_t> ace(sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + sidBytes);
        auto* header = reinterpret_cast<ACE_HEADER*>(ace.data());
        header->AceType = e.type;
        header->AceFlags = e.flags;
        header->AceSize = static_cast<WORD>(ace.size());
        std::memcpy(ace.data() + sizeof(ACE_HEADER), &e.mask, sizeof e.mask);
        std::memcpy(ace.data() + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK), sid, sidBytes);
        ::LocalFree(sid);
        if (!::AddAce(list, ACL_REVISION, MAXDWORD, ace.data(), static_cast<DWORD>(ace.size())))
            return {};
    }
    PSID ownerSid = nullptr;
    if (!::ConvertStringSidToSidW(owner, &ownerSid))
        return {};
    SECURITY_DESCRIPTOR absolute;
    std::vector<uint8_t> bytes;
    if (::InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION) &&
        ::SetSecurityDescriptorOwner(&absolute, ownerSid, FALSE) &&
        ::SetSecurityDescriptorDacl(&absolute, TRUE, hasList ? list : nullptr, FALSE)) {
        DWORD size = 0;
        ::MakeSelfRelativeSD(&absolute, nullptr, &size);
        bytes.resize(size);
        if (size == 0 || !::MakeSelfRelativeSD(&absolute, bytes.data(), &size))
            bytes.clear();
    }
    ::LocalFree(ownerSid);
    return bytes;
}

// The entries of a file's or folder's access list, as "type flags mask SID" lines in their order. (Wine
// reads a list back without its protection from what the folder above gives.)
std::vector<std::wstring> AccessList(const std::wstring& path)
{
    DWORD size = 0;
    ::GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<uint8_t> descriptor(size);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (size == 0 || !::GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size) ||
        !::GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted) || !present || dacl == nullptr)
        return {L"(no access list)"};
    std::vector<std::wstring> lines;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry))
            return {L"(unreadable entry)"};
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        wchar_t* sid = nullptr;
        ::ConvertSidToStringSidW(const_cast<DWORD*>(&ace->SidStart), &sid);
        wchar_t line[200];
        swprintf(line, 200, L"%u %02x %08lx %ls", ace->Header.AceType, ace->Header.AceFlags,
                 static_cast<unsigned long>(ace->Mask), sid != nullptr ? sid : L"?");
        ::LocalFree(sid);
        lines.push_back(line);
    }
    return lines;
}

// A folder of a copy's name that someone else made at a recorded name, after the copy's own folder had
// gone: made beside it first (so that it is a folder of its own, whatever the file system reuses), then
// given the name. It holds a Kestramil.sys of its own.
bool PlantAtRecordedName(const std::wstring& folder)
{
    const std::wstring made = folder + L"-planted";
    return ::CreateDirectoryW(made.c_str(), nullptr) &&
           WriteFileBytes(made + L"\\Kestramil.sys", std::vector<char>(16, 'p')) &&
           ::DeleteFileW((folder + L"\\Kestramil.sys").c_str()) && ::RemoveDirectoryW(folder.c_str()) &&
           ::MoveFileW(made.c_str(), folder.c_str());
}

void RemovePlanted(const std::wstring& folder)
{
    ::DeleteFileW((folder + L"\\Kestramil.sys").c_str());
    ::RemoveDirectoryW(folder.c_str());
}

// A copy as a run that ended before it removed its service leaves it: made, recorded, kept.
std::wstring LeftCopy()
{
    std::wstring base;
    CDriverCopy copy;
    if (!DriverCopyBase(&base) || !copy.Make(SomeImage()))
        return L"(no copy)";
    copy.Release();
    copy.Keep();
    return DriverCopyFolderOf(base, copy.Path());
}

// Writes the record's value as an earlier version wrote it: the folder's name alone.
bool RecordByNameOnly(const std::wstring& folder)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const DWORD one = 1;
    const std::wstring name = folder.substr(folder.rfind(L'\\') + 1);
    const bool written = ::RegSetValueExW(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&one),
                                          sizeof one) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return written;
}

}  // namespace

TEST(DriverCopy, ACopyHoldsExactlyTheBytesInANewFolderAndGoesUnlessAServiceKeepsIt)
{
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    const std::vector<uint8_t> image = SomeImage();
    std::wstring dropped;
    std::wstring kept;
    {
        CDriverCopy first;
        CDriverCopy second;
        ASSERT_TRUE(first.Make(image));
        ASSERT_TRUE(second.Make(image));
        dropped = first.Path();
        kept = second.Path();
        EXPECT_NE(dropped, kept) << "every copy has a folder of its own";
        EXPECT_FALSE(DriverCopyFolderOf(base, dropped).empty()) << "the path names a copy";
        const std::vector<char> bytes = ReadFileBytes(dropped);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), image);
        HANDLE writer = ::CreateFileW(dropped.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "no writer while it is held";
        if (writer != INVALID_HANDLE_VALUE)
            ::CloseHandle(writer);
        first.Release();
        second.Release();
        second.Keep();
    }
    EXPECT_FALSE(Exists(dropped)) << "a copy no service took is removed";
    EXPECT_FALSE(Exists(DriverCopyFolderOf(base, dropped)));
    EXPECT_TRUE(Exists(kept)) << "a kept copy stays with its service";
    EXPECT_TRUE(RemoveDriverCopy(kept));
    EXPECT_FALSE(Exists(kept));
    EXPECT_FALSE(Exists(DriverCopyFolderOf(base, kept)));
    EXPECT_FALSE(CDriverCopy().Make(std::vector<uint8_t>())) << "no copy of nothing";
}

TEST(DriverCopy, OnlyAPathThatNamesACopyIsEverRemoved)
{
    const std::wstring base = L"C:\\windows\\Temp";
    const std::wstring copy = base + L"\\" + DriverCopyFolderName(0x0123456789ABCDEFull);
    EXPECT_EQ(copy, base + L"\\Tarnwick-Kestramil-0123456789abcdef");
    struct Case {
        const char* what;
        std::wstring path;
        std::wstring folder;  // empty: not a copy
    };
    const Case cases[] = {
        {"a copy", copy + L"\\Kestramil.sys", copy},
        {"a copy in other letter cases", L"C:\\WINDOWS\\temp\\TARNWICK-KESTRAMIL-0123456789ABCDEF\\kestramil.SYS",
         L"C:\\WINDOWS\\temp\\TARNWICK-KESTRAMIL-0123456789ABCDEF"},
        {"a copy as the kernel writes it", L"\\??\\" + copy + L"\\Kestramil.sys", copy},
        {"the file beside the program", L"C:\\Program Files\\Tarnwick\\Kestramil.sys", L""},
        {"another file in a copy's folder", copy + L"\\other.sys", L""},
        {"a folder one level further down", copy + L"\\sub\\Kestramil.sys", L""},
        {"a name one digit short", copy.substr(0, copy.size() - 1) + L"\\Kestramil.sys", L""},
        {"a name with a letter that is no digit", base + L"\\Tarnwick-Kestramil-0123456789abcdeg\\Kestramil.sys", L""},
        {"a path going up", base + L"\\..\\Tarnwick-Kestramil-0123456789abcdef\\Kestramil.sys", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DriverCopyFolderOf(base, c.path), c.folder);
    }
}

TEST(DriverCopy, AFolderOfACopysNameThatIsALinkIsNeverRemovedThrough)
{
    // Anyone may add a folder to the Windows folder's Temp: one of a copy's name that leads elsewhere is left
    // alone, and so is the file it leads to.
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    TempFolder elsewhere(L"tarnwick-copy-target");
    ASSERT_TRUE(elsewhere.Made());
    const std::wstring target = elsewhere.File(L"Kestramil.sys");
    ASSERT_TRUE(WriteFileBytes(target, std::vector<char>(16, 'k')));
    const std::wstring link = base + L"\\" + DriverCopyFolderName(0xFEEDFACE00000001ull);
    ASSERT_TRUE(MakeSymbolicLink(link, elsewhere.Path()));
    ASSERT_TRUE(Exists(link + L"\\Kestramil.sys"));

    EXPECT_FALSE(RemoveDriverCopy(link + L"\\Kestramil.sys")) << "a link is refused";
    EXPECT_TRUE(Exists(target)) << "the file the link leads to is still there";
    ASSERT_TRUE(RemoveSymbolicLink(link));
}

TEST(DriverCopy, TheSweepTakesOnlyTheCopiesThisProgramRecordedAndTheirRecordsGoWithThem)
{
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    // A copy that a service took, left behind as a run that was ended before it removed the service leaves
    // it: recorded from the moment its folder was made.
    std::wstring leftover;
    {
        CDriverCopy copy;
        ASSERT_TRUE(copy.Make(SomeImage()));
        leftover = DriverCopyFolderOf(base, copy.Path());
        EXPECT_TRUE(Recorded(leftover)) << "recorded before any service can name it";
        copy.Release();
        copy.Keep();
    }
    ASSERT_TRUE(Exists(leftover + L"\\Kestramil.sys"));
    EXPECT_TRUE(Recorded(leftover)) << "the record stays with the copy";

    // Folders of a copy's name that someone else made: a plain one holding a Kestramil.sys, and a link to a
    // folder of theirs holding one.
    TempFolder elsewhere(L"tarnwick-copy-victim");
    ASSERT_TRUE(elsewhere.Made());
    const std::wstring victim = elsewhere.File(L"Kestramil.sys");
    ASSERT_TRUE(WriteFileBytes(victim, std::vector<char>(16, 'v')));
    const std::wstring planted = base + L"\\" + DriverCopyFolderName(0xFEEDFACE00000002ull);
    const std::wstring plantedLink = base + L"\\" + DriverCopyFolderName(0xFEEDFACE00000003ull);
    ASSERT_TRUE(::CreateDirectoryW(planted.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(planted + L"\\Kestramil.sys", std::vector<char>(16, 'p')));
    ASSERT_TRUE(MakeSymbolicLink(plantedLink, elsewhere.Path()));

    RemoveLeftoverDriverCopies();
    EXPECT_FALSE(Exists(leftover)) << "the recorded copy is removed";
    EXPECT_FALSE(Recorded(leftover)) << "and its record with it";
    EXPECT_TRUE(Exists(planted + L"\\Kestramil.sys")) << "a folder this program did not make is left alone";
    EXPECT_TRUE(Exists(plantedLink)) << "so is a link of a copy's name";
    EXPECT_TRUE(Exists(victim)) << "and what it leads to";

    ::DeleteFileW((planted + L"\\Kestramil.sys").c_str());
    ::RemoveDirectoryW(planted.c_str());
    ASSERT_TRUE(RemoveSymbolicLink(plantedLink));
}

TEST(DriverCopy, TheRecordIsKeptWhereOnlyAdministratorsMayChangeItAndNoOtherKeyIsTrusted)
{
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    std::wstring folder;
    {
        CDriverCopy copy;
        ASSERT_TRUE(copy.Make(SomeImage()));
        folder = DriverCopyFolderOf(base, copy.Path());
        EXPECT_TRUE(Recorded(folder));
        EXPECT_EQ(KeyChangers(), std::vector<std::wstring>({L"S-1-5-18", L"S-1-5-32-544"}))
            << "the record's key lets SYSTEM and Administrators change it, nobody else";
        copy.Release();
    }
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(Recorded(folder)) << "a copy that goes takes its record along";

    // A record key that others may change (made by someone else before the program's first start) is not
    // trusted: no copy is recorded in it, and the folders it names are left alone.
    ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str()), ERROR_SUCCESS);
    const std::wstring planted = base + L"\\" + DriverCopyFolderName(0xFEEDFACE00000004ull);
    ASSERT_TRUE(::CreateDirectoryW(planted.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(planted + L"\\Kestramil.sys", std::vector<char>(16, 'p')));
    ASSERT_TRUE(MakeKeyOthersMayChange(DriverCopyFolderName(0xFEEDFACE00000004ull)));
    EXPECT_EQ(RecordedDriverCopies(), std::vector<std::wstring>()) << "an open key's values are no record";
    RemoveLeftoverDriverCopies();
    EXPECT_TRUE(Exists(planted + L"\\Kestramil.sys")) << "the folder it names is left alone";
    const std::vector<std::wstring> before = CopyFolders();
    {
        CDriverCopy copy;
        EXPECT_FALSE(copy.Make(SomeImage())) << "no copy that could not be recorded safely";
    }
    EXPECT_EQ(CopyFolders(), before) << "and nothing of it is left";

    ::DeleteFileW((planted + L"\\Kestramil.sys").c_str());
    ::RemoveDirectoryW(planted.c_str());
    EXPECT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str()), ERROR_SUCCESS);
}

// Only SYSTEM and Administrators may enter the copy's folder, and the list is its own, not the one of the
// Temp folder above it, where every user may make files.
TEST(DriverCopy, OnlySystemAndAdministratorsMayEnterTheCopysFolder)
{
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    CDriverCopy copy;
    ASSERT_TRUE(copy.Make(SomeImage()));
    // The list a folder gets that is made with full control for SYSTEM and Administrators alone, passed on
    // to what is made inside (Wine reads Administrators back as the account the tests run as).
    TempFolder reference(L"tarnwick-admin-only");
    ASSERT_TRUE(reference.Made());
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr));
    const std::wstring adminOnly = reference.File(L"admin-only");
    ASSERT_TRUE(::CreateDirectoryW(adminOnly.c_str(), &security));
    ::LocalFree(security.lpSecurityDescriptor);
    const std::vector<std::wstring> expected = AccessList(adminOnly);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[0], L"0 03 001f01ff S-1-5-18");

    const std::vector<std::wstring> list = AccessList(DriverCopyFolderOf(base, copy.Path()));
    EXPECT_EQ(list, expected) << "full control for SYSTEM and Administrators, passed on to what is made inside, "
                                 "nobody else (nothing taken over from the Temp folder)";
    for (const wchar_t* others : {L"S-1-1-0", L"S-1-5-11", L"S-1-5-32-545", L"S-1-3-0"})
        for (const std::wstring& entry : list)
            EXPECT_EQ(entry.find(others), std::wstring::npos) << "no entry for " << std::string(others, others + wcslen(others));
    ::RemoveDirectoryW(adminOnly.c_str());
    copy.Release();
}

// The copy's folder is held from its making until the copy's object goes (after the service has started
// from it): a program cannot put it aside, nor replace the file in it, meanwhile.
TEST(DriverCopy, TheCopysFolderCannotBePutAsideWhileItIsHeld)
{
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    std::wstring folder;
    {
        CDriverCopy copy;
        ASSERT_TRUE(copy.Make(SomeImage()));
        folder = DriverCopyFolderOf(base, copy.Path());
        copy.Release();  // the service has started: the file may go again, the folder stays held
        EXPECT_FALSE(::MoveFileW(folder.c_str(), (folder + L"-aside").c_str())) << "not put aside";
        EXPECT_TRUE(Exists(copy.Path()));
        HANDLE opened = ::CreateFileW(folder.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        EXPECT_EQ(opened, INVALID_HANDLE_VALUE) << "nobody else may open it to delete or rename it";
        if (opened != INVALID_HANDLE_VALUE)
            ::CloseHandle(opened);
        copy.Keep();
    }
    EXPECT_TRUE(::MoveFileW(folder.c_str(), (folder + L"-aside").c_str())) << "no longer held";
    EXPECT_TRUE(::MoveFileW((folder + L"-aside").c_str(), folder.c_str()));
    EXPECT_TRUE(RemoveDriverCopy(folder + L"\\Kestramil.sys"));
    EXPECT_FALSE(Exists(folder));
}

// A recorded name is no proof: once the copy's own folder has gone (a clean-up of Temp, a crash between the
// two), anyone may make a folder at that name. Neither a service's path nor the sweep removes it, and its
// record is forgotten. A record an earlier version wrote (the name alone) proves nothing either: its folder
// stays, whatever it is, and the record goes. A folder a service names that is not recorded stays too.
TEST(DriverCopy, AFolderAtARecordedNameIsRemovedOnlyWhenItIsTheFolderThatWasMade)
{
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    enum class Way { ServicePath, Sweep };
    enum class Left { OtherFolder, RecordByNameOnly, NotRecorded };
    const struct {
        const char* what;
        Left left;
        Way way;
    } cases[] = {
        {"another folder at a recorded name, named by a service", Left::OtherFolder, Way::ServicePath},
        {"another folder at a recorded name, found by the sweep", Left::OtherFolder, Way::Sweep},
        {"a copy recorded by name alone, named by a service", Left::RecordByNameOnly, Way::ServicePath},
        {"a copy recorded by name alone, found by the sweep", Left::RecordByNameOnly, Way::Sweep},
        {"a folder not recorded, named by a service", Left::NotRecorded, Way::ServicePath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring folder = LeftCopy();
        ASSERT_TRUE(Recorded(folder));
        if (c.left == Left::OtherFolder) {
            ASSERT_TRUE(PlantAtRecordedName(folder));
        } else if (c.left == Left::RecordByNameOnly) {
            ASSERT_TRUE(RecordByNameOnly(folder));
        } else {
            ForgetDriverCopy(folder.substr(base.size() + 1));
        }
        const std::vector<char> before = ReadFileBytes(folder + L"\\Kestramil.sys");
        ASSERT_FALSE(before.empty());

        if (c.way == Way::ServicePath) {
            EXPECT_FALSE(RemoveDriverCopy(folder + L"\\Kestramil.sys")) << "something is left";
        } else {
            RemoveLeftoverDriverCopies();
        }
        EXPECT_EQ(ReadFileBytes(folder + L"\\Kestramil.sys"), before) << "the folder keeps its file";
        EXPECT_FALSE(Recorded(folder)) << "and the record that named it is forgotten";
        RemovePlanted(folder);
    }
}

// The record's key is opened once, and never through a registry link at its name: a link to a key that only
// administrators may change, naming a folder with the folder's own identity, is no record. Nothing is swept
// from it, and no copy is made (nothing could be recorded).
TEST(DriverCopy, ARegistryLinkAtTheRecordsNameIsNeverFollowed)
{
    std::wstring base;
    ASSERT_TRUE(DriverCopyBase(&base));
    // A folder of a copy's name with its Kestramil.sys, recorded in a key elsewhere with its very identity.
    const std::wstring name = DriverCopyFolderName(0xFEEDFACE00000005ull);
    const std::wstring planted = base + L"\\" + name;
    ASSERT_TRUE(::CreateDirectoryW(planted.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(planted + L"\\Kestramil.sys", std::vector<char>(16, 'p')));
    HANDLE folder = ::CreateFileW(planted.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    FileIdentity identity;
    ASSERT_TRUE(IdentityOf(folder, &identity));
    ::CloseHandle(folder);
    const DWORD words[3] = {identity.volume, identity.indexHigh, identity.indexLow};

    const std::wstring targetPath = ProductKeyPath() + L" Link Target";
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)", SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr));
    HKEY target = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, targetPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &target, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetKeySecurity(target, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  security.lpSecurityDescriptor),
              ERROR_SUCCESS);
    ::LocalFree(security.lpSecurityDescriptor);
    EXPECT_EQ(::RegSetValueExW(target, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(words), sizeof words),
              ERROR_SUCCESS);
    ::RegCloseKey(target);

    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str());
    HKEY link = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE | REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_CREATE_LINK,
                                nullptr, &link, nullptr),
              ERROR_SUCCESS);
    const std::wstring leadsTo = L"\\Registry\\Machine\\" + targetPath;
    ASSERT_EQ(::RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(leadsTo.data()),
                               static_cast<DWORD>(leadsTo.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ::RegCloseKey(link);
    HKEY through = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str(), 0, KEY_QUERY_VALUE, &through),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegQueryValueExW(through, name.c_str(), nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS)
        << "the link leads to the key with the record";
    ::RegCloseKey(through);

    EXPECT_EQ(RecordedDriverCopies(), std::vector<std::wstring>()) << "a link is no record";
    RemoveLeftoverDriverCopies();
    EXPECT_FALSE(RemoveDriverCopy(planted + L"\\Kestramil.sys"));
    EXPECT_TRUE(Exists(planted + L"\\Kestramil.sys")) << "the folder it names keeps its file";
    const std::vector<std::wstring> before = CopyFolders();
    {
        CDriverCopy copy;
        EXPECT_FALSE(copy.Make(SomeImage())) << "no copy that could not be recorded safely";
    }
    EXPECT_EQ(CopyFolders(), before) << "and nothing of it is left";

    // The link goes itself (opened as the link), then the key it led to.
    HKEY opened = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str(), REG_OPTION_OPEN_LINK,
                              DELETE | KEY_ALL_ACCESS, &opened),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegDeleteKeyW(opened, L""), ERROR_SUCCESS);
    ::RegCloseKey(opened);
    EXPECT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, targetPath.c_str()), ERROR_SUCCESS);
    RemovePlanted(planted);
}

// The record's key is trusted only when nobody but SYSTEM and Administrators may change it. Each case below
// turns on one check alone.
TEST(DriverCopy, TheRecordsKeyIsTrustedOnlyWhenNobodyElseMayChangeIt)
{
    const wchar_t* const system = L"S-1-5-18";
    const wchar_t* const administrators = L"S-1-5-32-544";
    const wchar_t* const users = L"S-1-5-32-545";
    const wchar_t* const everyone = L"S-1-1-0";
    const std::vector<Entry> administration = {{ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE, KEY_ALL_ACCESS, system},
                                               {ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE, KEY_ALL_ACCESS,
                                                administrators}};
    const auto with = [&](Entry e, bool first = false) {
        std::vector<Entry> list = administration;
        list.insert(first ? list.begin() : list.end(), e);
        return list;
    };
    const struct {
        const char* what;
        const wchar_t* owner;
        bool hasList;
        std::vector<Entry> entries;
        bool trusted;
    } cases[] = {
        {"Administrators own it, only SYSTEM and Administrators may change it", administrators, true, administration,
         true},
        {"a foreign owner with a list for administrators only", users, true, administration, false},
        {"Administrators own it, Everyone may write to it", administrators, true,
         with({ACCESS_ALLOWED_ACE_TYPE, 0, KEY_WRITE, everyone}), false},
        {"an entry for Everyone only for the keys below it", administrators, true,
         with({ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE, KEY_ALL_ACCESS, everyone}), true},
        {"an entry that denies Everyone", administrators, true,
         with({ACCESS_DENIED_ACE_TYPE, 0, KEY_ALL_ACCESS, everyone}, true), true},
        {"no list at all: everyone may do anything", administrators, false, {}, false},
        {"an entry of another kind (allowed under a condition)", administrators, true,
         with({ACCESS_ALLOWED_CALLBACK_ACE_TYPE, 0, KEY_READ, everyone}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> descriptor = Descriptor(c.owner, c.hasList, c.entries);
        ASSERT_FALSE(descriptor.empty());
        EXPECT_EQ(OnlyAdministrationMayChange(descriptor), c.trusted);
    }
}
