// A system library loaded by name takes its own imports from the system folder only, never from the
// current folder or PATH, where a program of the user's could place a library of that name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/system/SystemLibrary.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TempFolder.h"

namespace {

const wchar_t kDependent[] = L"tw-probe-dependent.dll";
const wchar_t kDependency[] = L"tw-probe-dependency.dll";

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length) + L"\\";
}

std::wstring ModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

class SystemLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.Made());
        ASSERT_TRUE(::CopyFileW((probes + kDependent).c_str(), (SystemFolder() + kDependent).c_str(), FALSE));
        ASSERT_TRUE(::CopyFileW((probes + kDependency).c_str(), user.File(kDependency).c_str(), FALSE));
        wchar_t folder[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, folder);
        savedFolder = folder;
        wchar_t path[32767] = {};
        ::GetEnvironmentVariableW(L"PATH", path, 32767);
        savedPath = path;
        ::SetCurrentDirectoryW(user.Path().c_str());
        ::SetEnvironmentVariableW(L"PATH", (user.Path() + L";" + savedPath).c_str());
    }

    void TearDown() override
    {
        ::SetCurrentDirectoryW(savedFolder.c_str());
        ::SetEnvironmentVariableW(L"PATH", savedPath.c_str());
        for (const wchar_t* name : {kDependent, kDependency}) {
            while (HMODULE module = ::GetModuleHandleW(name))
                ::FreeLibrary(module);
            ::DeleteFileW((SystemFolder() + name).c_str());
        }
    }

    const std::wstring probes = ExecutableDirectory() + L"probe\\";
    TempFolder user{L"TarnwickUserFolder"};
    std::wstring savedFolder;
    std::wstring savedPath;
};

}  // namespace

TEST_F(SystemLibrary, ItsImportsComeFromTheSystemFolderOnly)
{
    // Every Windows that takes the search flags (Windows 7 with KB2533623 and later) has AddDllDirectory;
    // Wine has it too.
    ASSERT_NE(nullptr, KernelProcedure("AddDllDirectory"));

    HMODULE loaded = LoadSystemLibrary(kDependent);
    const DWORD error = ::GetLastError();
    EXPECT_EQ(nullptr, loaded);
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), error);
    HMODULE stray = ::GetModuleHandleW(kDependency);
    EXPECT_EQ(nullptr, stray) << "a library of the user's folder was loaded";
    if (stray != nullptr) {
        EXPECT_EQ(user.File(kDependency), ModulePath(stray));
    }
    if (loaded != nullptr)
        ::FreeLibrary(loaded);

    // The same import in the system folder is found there.
    ASSERT_TRUE(::CopyFileW((probes + kDependency).c_str(), (SystemFolder() + kDependency).c_str(), FALSE));
    loaded = LoadSystemLibrary(kDependent);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(SystemFolder() + kDependent, ModulePath(loaded));
    EXPECT_EQ(SystemFolder() + kDependency, ModulePath(::GetModuleHandleW(kDependency)));
    ::FreeLibrary(loaded);
}
