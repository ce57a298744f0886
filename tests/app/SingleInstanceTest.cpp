// The one-instance lock: a second copy finds the first one's lock, and a lock of that name that a program
// without administrator rights made first (with any security) neither ends Tarnwick nor lets a second
// copy run beside the first.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SingleInstance.h"

namespace {

// A name of this test's own (the prefix is the test group's own as well).
std::wstring LockName(const char* label)
{
    static int serial = 0;
    return L"Global\\TarnwickTestLock-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++serial) +
           L"-" + std::wstring(label, label + std::char_traits<char>::length(label));
}

// Makes the mutex as a program without administrator rights: this thread impersonates this process's
// token with Administrators deny-only while it makes it. The security is the maker's choice (null: the
// default one). Null when it could not be made.
HANDLE SquatterLock(const std::wstring& name, const wchar_t* sddl)
{
    HANDLE process = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &process))
        return nullptr;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size);
    SID_AND_ATTRIBUTES denyOnly{administrators, 0};
    HANDLE restricted = nullptr;
    HANDLE impersonation = nullptr;
    const bool made = ::CreateRestrictedToken(process, 0, 1, &denyOnly, 0, nullptr, 0, nullptr, &restricted) &&
                      ::DuplicateToken(restricted, SecurityImpersonation, &impersonation);
    ::CloseHandle(process);
    if (restricted != nullptr)
        ::CloseHandle(restricted);
    if (!made)
        return nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (sddl != nullptr)
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                               &attributes.lpSecurityDescriptor, nullptr);
    HANDLE lock = nullptr;
    if (::SetThreadToken(nullptr, impersonation)) {
        lock = ::CreateMutexW(sddl != nullptr ? &attributes : nullptr, FALSE, name.c_str());
        ::RevertToSelf();
    }
    ::CloseHandle(impersonation);
    if (attributes.lpSecurityDescriptor != nullptr)
        ::LocalFree(attributes.lpSecurityDescriptor);
    return lock;
}

}  // namespace

TEST(SingleInstance, TheFirstCopyHoldsTheLockAndASecondFindsIt)
{
    const std::wstring name = LockName("plain");
    CSingleInstanceMutex first(name.c_str());
    EXPECT_FALSE(first.AlreadyExisted());
    {
        CSingleInstanceMutex second(name.c_str());
        EXPECT_TRUE(second.AlreadyExisted());
    }
    CSingleInstanceMutex third(name.c_str());
    EXPECT_TRUE(third.AlreadyExisted()) << "the first copy's lock outlives the second's";
}

TEST(SingleInstance, ALockThatAProgramWithoutAdministratorRightsMadeFirstIsNotTarnwicks)
{
    const struct {
        const char* name;
        const wchar_t* sddl;
    } cases[] = {
        {"default", nullptr},
        {"everyone", L"D:(A;;GA;;;WD)"},
        {"shutout", L"D:P(A;;GA;;;SY)"},  // administrators cannot even open it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = LockName(c.name);
        HANDLE squatter = SquatterLock(name, c.sddl);
        ASSERT_NE(nullptr, squatter);
        {
            CSingleInstanceMutex first(name.c_str());
            EXPECT_FALSE(first.AlreadyExisted()) << "Tarnwick starts";
            CSingleInstanceMutex second(name.c_str());
            EXPECT_TRUE(second.AlreadyExisted()) << "and stays one copy";
        }
        ::CloseHandle(squatter);
    }
}

TEST(SingleInstance, WithEveryNameTakenByOthersTarnwickStillStarts)
{
    const std::wstring name = LockName("every");
    std::vector<HANDLE> squatters{SquatterLock(name, nullptr)};
    for (int i = 1; i <= CSingleInstanceMutex::kFallbackNames; ++i)
        squatters.push_back(SquatterLock(name + L"-" + std::to_wstring(i), nullptr));
    for (HANDLE squatter : squatters)
        ASSERT_NE(nullptr, squatter);
    {
        CSingleInstanceMutex first(name.c_str());
        EXPECT_FALSE(first.AlreadyExisted()) << "a copy that runs without the lock, not none";
    }
    for (HANDLE squatter : squatters)
        ::CloseHandle(squatter);
}
