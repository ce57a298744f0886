// A folder of its own under the temporary folder for a test's files: made when the object is, removed with
// every file and folder below it (at any depth, past MAX_PATH too) when it goes.
#ifndef TARNWICK_TESTS_COMMON_TEMPFOLDER_H
#define TARNWICK_TESTS_COMMON_TEMPFOLDER_H

#include <windows.h>

#include <string>

class TempFolder {
public:
    // %TEMP%\<prefix>-<process id>-<serial>.
    explicit TempFolder(const wchar_t* prefix = L"Tarnwick")
    {
        wchar_t base[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, base);
        static LONG serial = 0;
        m_path = std::wstring(base) + prefix + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(::InterlockedIncrement(&serial));
        m_made = ::CreateDirectoryW(m_path.c_str(), nullptr) != FALSE;
    }
    ~TempFolder() { RemoveTree(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Made() const { return m_made; }
    const std::wstring& Path() const { return m_path; }
    std::wstring File(const wchar_t* name) const { return m_path + L"\\" + name; }

private:
    // The temporary folder's path is absolute: with the "\\?\" prefix it may be of any length.
    static void RemoveTree(const std::wstring& folder)
    {
        const std::wstring longPath = L"\\\\?\\" + folder;
        WIN32_FIND_DATAW found;
        HANDLE search = ::FindFirstFileW((longPath + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(folder + L"\\" + name);
                else
                    ::DeleteFileW((longPath + L"\\" + name).c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(longPath.c_str());
    }

    std::wstring m_path;
    bool m_made = false;
};

#endif
