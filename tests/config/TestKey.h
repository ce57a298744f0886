// A registry key of the test's own under HKEY_LOCAL_MACHINE (writable under Wine), deleted with
// everything below it when the test ends.
#ifndef TARNWICK_TESTS_CONFIG_TESTKEY_H
#define TARNWICK_TESTS_CONFIG_TESTKEY_H

#include <windows.h>

#include <string>

class TestKey {
public:
    TestKey()
    {
        static int serial = 0;
        m_path = L"SOFTWARE\\Brakmoorwell LLC\\TarnwickTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++serial);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_path.c_str());
    }
    ~TestKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_path.c_str()); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

#endif
