// The registry helper against Wine's registry, under a key of the test's own that is deleted afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/config/Registry.h"
#include "tests/config/TestKey.h"

namespace {

// Each test starts with the helper standing on a key of its own. WriteRaw and TypeOf go past the
// helper to the system calls, so a test can plant values of a chosen type and size and see which
// type the helper really stored.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root comes first because CreateKey resolves its path under it. CreateKey also makes
        // the new key the current path, which the value operations of the tests rely on.
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_EQ(registry.CreateKey(key.Path()), 1);
    }

    void WriteRaw(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY h;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.Path().c_str(), 0, KEY_SET_VALUE, &h), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(h);
    }

    // Passes no data buffer, so only the type is asked for and the size of the value does not
    // matter.
    DWORD TypeOf(const wchar_t* name)
    {
        HKEY h;
        DWORD type = 0;
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.Path().c_str(), 0, KEY_READ, &h);
        RegQueryValueExW(h, name, nullptr, &type, nullptr, nullptr);
        RegCloseKey(h);
        return type;
    }

    TestKey key;
    CRegistry registry;
};

}  // namespace

TEST_F(RegistryTest, IntegersAreFourByteBinaryValues)
{
    EXPECT_EQ(registry.CurrentPath(), key.Path());
    EXPECT_EQ(registry.WriteInt(L"Number", -2), 1);
    EXPECT_EQ(TypeOf(L"Number"), static_cast<DWORD>(REG_BINARY));
    // Larger than the value on purpose: the size of 4 reported below must come from the value, not
    // from the buffer.
    uint8_t bytes[8] = {};
    DWORD size = 0;
    EXPECT_EQ(registry.ReadBinary(L"Number", bytes, sizeof bytes, &size), 1);
    EXPECT_EQ(size, 4u);
    // -2 is stored as FE FF FF FF, lowest byte first, so the first and last bytes show both the
    // byte order and the sign.
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(registry.ReadInt(L"Number", 7), -2);
    // ReadBool hands back the stored integer as it is, without reducing it to 0 or 1.
    EXPECT_EQ(registry.ReadBool(L"Number", 7), -2);
}

TEST_F(RegistryTest, ReadIntGivesTheDefaultUnlessAValueOfAtMostFourBytesReads)
{
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const DWORD dword = 0x12345678;
    const uint8_t two[2] = {0x34, 0x12};
    WriteRaw(L"Eight", REG_BINARY, eight, sizeof eight);
    WriteRaw(L"Dword", REG_DWORD, &dword, sizeof dword);
    WriteRaw(L"Two", REG_BINARY, two, sizeof two);

    EXPECT_EQ(registry.ReadInt(L"Missing", -1), -1);
    EXPECT_EQ(registry.ReadInt(L"Eight", -1), -1);
    // The size decides, not the type: a REG_DWORD reads like the four-byte binary values WriteInt
    // makes, while the eight bytes above give the default.
    EXPECT_EQ(registry.ReadInt(L"Dword", -1), 0x12345678);
    // The bytes 34 12 give 0x1234 with the upper half zero; had the default -1 shown through
    // there, the result would be 0xFFFF1234.
    EXPECT_EQ(registry.ReadInt(L"Two", -1), 0x1234);  // no byte of the integer left unset

    // A key that can no longer be opened.
    ASSERT_EQ(registry.SetKey(key.Path() + L"\\Gone", 1), 1);
    // Deleted behind the helper's back, so its current path now names a missing key. "Dword" still
    // exists in the parent, and the results below show that the helper neither falls back to it
    // nor makes the key again to write.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, (key.Path() + L"\\Gone").c_str()), ERROR_SUCCESS);
    EXPECT_EQ(registry.ReadInt(L"Dword", 99), 99);
    EXPECT_EQ(registry.ValueExists(L"Dword"), 0);
    EXPECT_EQ(registry.WriteInt(L"Dword", 1), 0);
}

TEST_F(RegistryTest, StringsOfTwoHundredFiftyFiveCharactersOrMoreAreRefused)
{
    // 254 characters are the longest text accepted; with the terminator they fill 255 places, the
    // size checked below.
    EXPECT_EQ(registry.WriteString(L"Text", std::wstring(254, L'x')), 1);
    EXPECT_EQ(TypeOf(L"Text"), static_cast<DWORD>(REG_SZ));
    DWORD size = 0;
    // A null buffer of size 0 asks for the size alone and counts as success.
    EXPECT_EQ(registry.ReadBinary(L"Text", nullptr, 0, &size), 1);
    EXPECT_EQ(size, 255u * sizeof(wchar_t));
    EXPECT_EQ(registry.WriteString(L"Long", std::wstring(255, L'x')), 0);
    // A text that is too long is refused whole, not cut to fit.
    EXPECT_EQ(registry.ValueExists(L"Long"), 0);
}

TEST_F(RegistryTest, SetKeyKeepsThePreviousPathOnFailureAndEmptiesItForAnEmptyPath)
{
    // A marker: whether "AtRoot" is found later tells which key the helper is working in.
    ASSERT_EQ(registry.WriteInt(L"AtRoot", 5), 1);
    // With 0 as the second argument a missing key is an error and is not created; with 1, as for
    // "Child" below, it is made.
    EXPECT_EQ(registry.SetKey(key.Path() + L"\\Missing", 0), 0);
    EXPECT_EQ(registry.CurrentPath(), key.Path());
    EXPECT_EQ(registry.KeyExists(key.Path() + L"\\Missing"), 0);

    EXPECT_EQ(registry.SetKey(key.Path() + L"\\Child", 1), 1);
    EXPECT_EQ(registry.KeyExists(key.Path() + L"\\Child"), 1);
    EXPECT_EQ(registry.KeyExists(HKEY_LOCAL_MACHINE, key.Path() + L"\\Child"), 1);
    EXPECT_EQ(registry.ValueExists(L"AtRoot"), 0);

    // With the test key as the root, an empty path makes the value operations work directly under it.
    HKEY root;
    // The test needs a root handle of its own, because an empty path under HKEY_LOCAL_MACHINE
    // would mean that root itself. The handle has to stay open until underRoot has done its last
    // read.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.Path().c_str(), 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    CRegistry underRoot;
    underRoot.SetRootKey(root);
    ASSERT_EQ(underRoot.SetKey(L"Child", 0), 1);
    // Not found from "Child", so finding the marker after the empty path proves that the helper
    // moved up to the root.
    EXPECT_EQ(underRoot.ValueExists(L"AtRoot"), 0);
    EXPECT_EQ(underRoot.SetKey(L"", 0), 1);
    EXPECT_EQ(underRoot.CurrentPath(), L"");
    EXPECT_EQ(underRoot.ValueExists(L"AtRoot"), 1);
    EXPECT_EQ(underRoot.ReadInt(L"AtRoot", 0), 5);
    RegCloseKey(root);
}

TEST_F(RegistryTest, BinaryValuesAndDeletion)
{
    const uint8_t blob[5] = {9, 8, 7, 6, 5};
    EXPECT_EQ(registry.WriteBinary(L"Blob", blob, sizeof blob), 1);
    DWORD size = 0;
    EXPECT_EQ(registry.ReadBinary(L"Blob", nullptr, 0, &size), 1);
    EXPECT_EQ(size, 5u);
    uint8_t small[3] = {};
    EXPECT_EQ(registry.ReadBinary(L"Blob", small, sizeof small, &size), 0);  // does not fit
    EXPECT_EQ(registry.ReadBinary(L"Missing", nullptr, 0, &size), 0);

    // Filled beforehand so that old content left in the vector would show.
    std::vector<uint8_t> whole = {1};
    EXPECT_EQ(registry.ReadBinaryValue(L"Blob", &whole), 1);
    EXPECT_EQ(whole, std::vector<uint8_t>(blob, blob + sizeof blob));
    EXPECT_EQ(registry.ReadBinaryValue(L"Missing", &whole), 0);
    EXPECT_TRUE(whole.empty());
    // An empty value and a missing one both leave the vector empty; only the return value, 1 or 0,
    // tells them apart.
    EXPECT_EQ(registry.WriteBinary(L"Empty", nullptr, 0), 1);
    whole = {1};
    EXPECT_EQ(registry.ReadBinaryValue(L"Empty", &whole), 1);
    EXPECT_TRUE(whole.empty());
    EXPECT_EQ(registry.DeleteValue(L"Blob"), 1);
    EXPECT_EQ(registry.DeleteValue(L"Blob"), 0);
    EXPECT_EQ(registry.ValueExists(L"Blob"), 0);
}

namespace {

// The owner and access list of a security descriptor, in the system's text form.
std::wstring OwnerAndAccessList(const std::vector<uint8_t>& descriptor)
{
    wchar_t* text = nullptr;
    // An empty descriptor or a failed conversion gives a text that equals no access list, so the
    // comparison fails with a readable message.
    if (descriptor.empty() ||
        !::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            const_cast<uint8_t*>(descriptor.data()), SDDL_REVISION_1,
            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
        return L"(none)";
    // Copied before the buffer allocated by the system is freed.
    const std::wstring result(text);
    ::LocalFree(text);
    return result;
}

}  // namespace

TEST_F(RegistryTest, AKeyMadeWithSecurityHasItAnExistingKeyKeepsItsOwnAndItsValuesAreNamed)
{
    // Administrators own the key, and only the system and administrators get full access,
    // inherited by subkeys; P keeps out entries from the parent. The text is compared as a string
    // later, so it must be spelled the way the system writes it.
    const wchar_t kAdministratorsOnly[] = L"O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)";
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1,
                                                                       &security.lpSecurityDescriptor, nullptr));
    SECURITY_ATTRIBUTES open{};
    open.nLength = sizeof open;
    // Differs from the first list by granting everyone access, so the second CreateKey would be
    // noticed if it replaced the security of the existing key.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;CI;KA;;;WD)", SDDL_REVISION_1,
                                                                       &open.lpSecurityDescriptor, nullptr));
    const std::wstring path = key.Path() + L"\\Protected";
    std::vector<uint8_t> descriptor;
    EXPECT_EQ(registry.CreateKey(path, &security), 1);
    EXPECT_EQ(registry.CurrentPath(), path);
    EXPECT_EQ(registry.ReadSecurity(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &descriptor), 1);
    EXPECT_EQ(OwnerAndAccessList(descriptor), kAdministratorsOnly) << "a new key has the security given";
    EXPECT_EQ(registry.CreateKey(path, &open), 1);
    EXPECT_EQ(registry.ReadSecurity(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &descriptor), 1);
    EXPECT_EQ(OwnerAndAccessList(descriptor), kAdministratorsOnly) << "an existing key keeps its own";
    ::LocalFree(security.lpSecurityDescriptor);
    ::LocalFree(open.lpSecurityDescriptor);

    std::vector<std::wstring> names = {L"stale"};
    EXPECT_EQ(registry.ValueNames(&names), 1);
    EXPECT_EQ(names, std::vector<std::wstring>()) << "a key without values";
    EXPECT_EQ(registry.WriteInt(L"First", 1), 1);
    EXPECT_EQ(registry.WriteString(L"A longer second name", L"x"), 1);
    EXPECT_EQ(registry.ValueNames(&names), 1);
    // The registry promises no order for value names, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::wstring>({L"A longer second name", L"First"}));

    // The key goes but the helper's path stays, so the calls below meet a missing key. Both
    // outputs still hold earlier results and must come back empty.
    ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(registry.CurrentPath(), path);
    EXPECT_EQ(registry.ValueNames(&names), 0) << "no key: no names";
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(registry.ReadSecurity(DACL_SECURITY_INFORMATION, &descriptor), 0);
    EXPECT_TRUE(descriptor.empty());
}
