/*
 * Collects stamped log lines in memory and mirrors each new one to a file while one is open. Text
 * is wide in memory and bytes on disk, so lines are converted on the way out and a reloaded file
 * on the way in. Formatting, conversion and opening happen before the lock is taken; only the text
 * and the handle change under it.
 */
#include "engine/session/VoltageTestLog.h"

#include <ctime>
#include <vector>

#include "platform/sync/ScopedLock.h"
#include "platform/system/NoLinkFile.h"
#include "engine/session/VoltageLogTexts.h"

namespace {

std::string ToCodePage(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // The first call only measures. The length is passed explicitly, so n counts no terminating
    // null and the string gets exactly n bytes.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring FromCodePage(const std::vector<char>& bytes)
{
    if (bytes.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
    return out;
}

// The whole file from its start; the position is left at its end, where the lines are appended.
std::vector<char> ReadAll(HANDLE file)
{
    std::vector<char> bytes;
    char chunk[4096];
    DWORD n = 0;
    // Chunks are joined before any conversion, so a multi-byte character split at a 4096-byte
    // boundary survives. A read error ends the loop like the end of the file, keeping what was
    // read.
    while (::ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

}  // namespace

std::wstring LocalLogTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_s(&local, &now) != 0)
        return std::wstring();
    return FormatLogTimestamp(&local);
}

CVoltageTestLog::CVoltageTestLog() { InitializeCriticalSection(&m_lock); }

CVoltageTestLog::~CVoltageTestLog()
{
    Close();
    DeleteCriticalSection(&m_lock);
}

bool CVoltageTestLog::Open(const std::wstring& path, bool append, bool reload)
{
    // Comes before the path check, so after a failed open no earlier file receives lines.
    Close();
    if (path.empty())
        return false;
    // Writing by others denied; readable too, for the reload of a resumed run's earlier lines.
    HANDLE file = OpenFileNoLink(path, FILE_SHARE_READ, append ? NoLinkStart::Kept : NoLinkStart::Empty);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::wstring earlier;
    if (append && reload)
        earlier = FromCodePage(ReadAll(file));
    LARGE_INTEGER end{};
    // WriteFile writes at the current position, so this is needed when appending without a reload.
    // The earlier text joins m_text only after it succeeds.
    if (!::SetFilePointerEx(file, end, nullptr, FILE_END)) {
        ::CloseHandle(file);
        return false;
    }
    ScopedLock hold(m_lock);
    m_file = file;
    m_text += earlier;
    return true;
}

void CVoltageTestLog::Close()
{
    HANDLE file;
    {
        ScopedLock hold(m_lock);
        // Taking the handle and clearing it in one locked step means a later WriteLine sees no
        // file, and a second Close closes nothing twice.
        file = m_file;
        m_file = INVALID_HANDLE_VALUE;
    }
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
}

bool CVoltageTestLog::IsOpen() const
{
    ScopedLock hold(m_lock);
    return m_file != INVALID_HANDLE_VALUE;
}

std::wstring CVoltageTestLog::WriteLine(const std::wstring& text)
{
    const std::wstring line = FormatLogLine(LocalLogTimestamp(), text);
    const std::string bytes = ToCodePage(line);
    ScopedLock hold(m_lock);
    m_text += line;
    if (m_file != INVALID_HANDLE_VALUE) {
        // Written as bytes, at once (no buffer of the program's own): the line is data, never a format.
        DWORD written = 0;
        ::WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    // The copy is made before the lock is released.
    return m_text;
}

std::wstring CVoltageTestLog::Text() const
{
    ScopedLock hold(m_lock);
    return m_text;
}
