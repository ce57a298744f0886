// The copy of the checked driver that the service names, under Wine: made new in a folder of its own with
// exactly the bytes given, held against writers until released, removed unless a service took it, and
// removed later only when a path names one of the copies (or, once no service names it, by the sweep for
// leftovers), never through a link.
#include "engine/machine/DriverCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/FileBytes.h"
#include "tests/common/PollUntil.h"
#include "tests/common/TempFolder.h"
#include "tests/common/UnixShell.h"

namespace {

constexpr DWORD kShellBoundMs = 20000;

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

TEST(DriverCopy, AFolderOfACopysNameThatIsALinkIsNeverRemovedThroughAndLeftoversGo)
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
    const std::string unixLink = UnixPath(link);
    ASSERT_FALSE(unixLink.empty());
    ASSERT_TRUE(StartUnixShell("ln -sfn '" + UnixPath(elsewhere.Path()) + "' '" + unixLink + "'"));
    ASSERT_TRUE(PollUntil([&] { return Exists(link + L"\\Kestramil.sys"); }, kShellBoundMs));

    EXPECT_FALSE(RemoveDriverCopy(link + L"\\Kestramil.sys")) << "a link is refused";
    EXPECT_TRUE(Exists(target)) << "the file the link leads to is still there";

    // The sweep for copies no service names takes a plain copy's folder, leaves the link, whatever it leads
    // to, and a folder whose name is no copy's.
    const std::wstring orphan = base + L"\\" + DriverCopyFolderName(0xFEEDFACE00000002ull);
    const std::wstring notACopy = base + L"\\Tarnwick-Kestramil-mine";
    for (const std::wstring& folder : {orphan, notACopy}) {
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(folder + L"\\Kestramil.sys", std::vector<char>(16, 'o')));
    }
    RemoveLeftoverDriverCopies();
    EXPECT_FALSE(Exists(orphan)) << "a copy left behind is removed";
    EXPECT_TRUE(Exists(notACopy + L"\\Kestramil.sys")) << "a folder of another name is left alone";
    EXPECT_TRUE(Exists(link)) << "the link is left";
    EXPECT_TRUE(Exists(target)) << "and so is what it leads to";
    ::DeleteFileW((notACopy + L"\\Kestramil.sys").c_str());
    ::RemoveDirectoryW(notACopy.c_str());

    ASSERT_TRUE(StartUnixShell("rm -f '" + unixLink + "'"));
    ASSERT_TRUE(PollUntil([&] { return !Exists(link); }, kShellBoundMs));
}
