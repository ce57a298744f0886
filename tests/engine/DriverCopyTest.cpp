// The copy of the checked driver that the service names, under Wine: made new in a folder of its own with
// exactly the bytes given, recorded in a key only administrators may change, held against writers until
// released, removed unless a service took it, and removed later only when a path names one of the copies
// (or, once no service names it, by the sweep for leftovers, which takes recorded copies only), never
// through a link; the record goes with the copy.
#include "engine/machine/DriverCopy.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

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
