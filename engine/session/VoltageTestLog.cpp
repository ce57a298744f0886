#include "engine/session/VoltageTestLog.h"

#include <share.h>

#include <ctime>
#include <vector>

#include "platform/sync/ScopedLock.h"
#include "engine/session/VoltageLogTexts.h"

namespace {

std::string ToCodePage(const std::wstring& text)
{
    if (text.empty())
        return std::string();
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

// The whole file from its start; the position is left at the end, where appending writes anyway.
std::vector<char> ReadAll(FILE* file)
{
    std::vector<char> bytes;
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return bytes;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fseek(file, 0, SEEK_END);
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
    Close();
    if (path.empty())
        return false;
    // Appending needs the file readable too, for the reload of a resumed run's earlier lines.
    FILE* file = _wfsopen(path.c_str(), append ? L"a+b" : L"wb", _SH_DENYWR);
    if (file == nullptr)
        return false;
    std::wstring earlier;
    if (append && reload)
        earlier = FromCodePage(ReadAll(file));
    ScopedLock hold(m_lock);
    m_file = file;
    m_text += earlier;
    return true;
}

void CVoltageTestLog::Close()
{
    FILE* file;
    {
        ScopedLock hold(m_lock);
        file = m_file;
        m_file = nullptr;
    }
    if (file != nullptr) {
        std::fflush(file);
        std::fclose(file);
    }
}

bool CVoltageTestLog::IsOpen() const
{
    ScopedLock hold(m_lock);
    return m_file != nullptr;
}

std::wstring CVoltageTestLog::WriteLine(const std::wstring& text)
{
    const std::wstring line = FormatLogLine(LocalLogTimestamp(), text);
    const std::string bytes = ToCodePage(line);
    ScopedLock hold(m_lock);
    m_text += line;
    if (m_file != nullptr) {
        // Written as bytes: the line is data, never a format.
        std::fwrite(bytes.data(), 1, bytes.size(), m_file);
        std::fflush(m_file);
    }
    return m_text;
}

std::wstring CVoltageTestLog::Text() const
{
    ScopedLock hold(m_lock);
    return m_text;
}
