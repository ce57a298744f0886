/*
 * Holds the string's searching, slicing, editing, formatting and resource loading, all carried out
 * on one std::wstring. Slices, deletions and insertions pass their signed arguments through Clip
 * first, because the standard functions throw on a start past the end; the searches test their
 * start instead and answer -1. Editing changes the text in place, while slicing builds new
 * strings. Code that writes into the text directly takes a buffer, fills it and then calls
 * ReleaseBuffer to set the length right.
 */
#include "platform/afx/core/CString.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/afx/core/CWinApp.h"

namespace {

// Forces a signed value into 0..limit: with a limit of 5, -3 gives 0, 4 stays 4 and 9 gives 5. The
// sign is tested first because -3 cast to size_t would be huge and end up as the limit.
size_t Clip(int value, size_t limit)
{
    if (value < 0)
        return 0;
    return static_cast<size_t>(value) > limit ? limit : static_cast<size_t>(value);
}

}  // namespace

CString& CString::operator=(const wchar_t* text)
{
    m_text = text ? text : L"";
    return *this;
}

int CString::Compare(const wchar_t* text) const
{
    return wcscmp(m_text.c_str(), text ? text : L"");
}

int CString::CompareNoCase(const wchar_t* text) const
{
    return _wcsicmp(m_text.c_str(), text ? text : L"");
}

CString CString::Left(int count) const
{
    return CString(m_text.substr(0, Clip(count, m_text.size())));
}

CString CString::Right(int count) const
{
    size_t n = Clip(count, m_text.size());
    // For "abcde" and a count of 2 the copy starts at 5 - 2 = 3 and gives "de"; a count above 5
    // starts at 0.
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first) const
{
    return CString(m_text.substr(Clip(first, m_text.size())));
}

CString CString::Mid(int first, int count) const
{
    size_t start = Clip(first, m_text.size());
    // The count is limited to what remains after start, so Mid(3, 10) on five characters takes 2.
    return CString(m_text.substr(start, Clip(count, m_text.size() - start)));
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0 || static_cast<size_t>(start) > m_text.size())
        return -1;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t* sub, int start) const
{
    // A start equal to the length is still valid: an empty sub is found there.
    if (!sub || start < 0 || static_cast<size_t>(start) > m_text.size())
        return -1;
    size_t at = m_text.find(sub, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const wchar_t* set) const
{
    if (!set)
        return -1;
    size_t at = m_text.find_first_of(set);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty pattern matches at any position, so the loop below would not end.
    if (!oldText || !*oldText)
        return 0;
    std::wstring from(oldText), to(newText ? newText : L"");
    int count = 0;
    // The search resumes behind the inserted text, so a replacement containing the old text is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa" with a count of 2.
    for (size_t at = m_text.find(from); at != std::wstring::npos; at = m_text.find(from, at + to.size())) {
        m_text.replace(at, from.size(), to);
        ++count;
    }
    return count;
}

int CString::Delete(int index, int count)
{
    size_t start = Clip(index, m_text.size());
    m_text.erase(start, Clip(count, m_text.size() - start));
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text)
{
    if (text)
        m_text.insert(Clip(index, m_text.size()), text);
    return GetLength();
}

CString& CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_text.size() && iswspace(m_text[n]))
        ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(const wchar_t* set)
{
    if (set)
        m_text.erase(0, std::min(m_text.find_first_not_of(set), m_text.size()));
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_text.empty() && iswspace(m_text.back()))
        m_text.pop_back();
    return *this;
}

CString& CString::TrimRight(const wchar_t* set)
{
    if (set) {
        size_t last = m_text.find_last_not_of(set);
        // With the set "-", "ab--" has its last kept character at 1 and is cut from 2; npos means
        // nothing is kept.
        m_text.erase(last == std::wstring::npos ? 0 : last + 1);
    }
    return *this;
}

CString& CString::MakeUpper()
{
    for (auto& c : m_text)
        c = static_cast<wchar_t>(towupper(c));
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& c : m_text)
        c = static_cast<wchar_t>(towlower(c));
    return *this;
}

void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const wchar_t* format, va_list args)
{
    // _vscwprintf measures; the formatted text is then written in one pass of the right size.
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and args is still fresh for the
    // write.
    va_copy(measure, args);
    int length = _vscwprintf(format, measure);
    va_end(measure);
    if (length < 0) {
        m_text.clear();
        return;
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    _vsnwprintf(buffer.data(), buffer.size(), format, args);
    m_text.assign(buffer.data(), static_cast<size_t>(length));
}

BOOL CString::LoadString(UINT id)
{
    return LoadString(AfxGetResourceHandle(), id);
}

BOOL CString::LoadString(HINSTANCE instance, UINT id)
{
    // With a buffer length of 0 LoadStringW hands out a pointer into the resource itself.
    const wchar_t* text = nullptr;
    int length = ::LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) {
        m_text.clear();
        return FALSE;
    }
    // Resource strings are counted and need not end in a zero, so the length has to be passed
    // along.
    m_text.assign(text, static_cast<size_t>(length));
    return TRUE;
}

wchar_t* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return &m_text[0];
}

wchar_t* CString::GetBufferSetLength(int length)
{
    m_text.resize(static_cast<size_t>(length > 0 ? length : 0));
    return &m_text[0];
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length means the text ends at the first zero, or at the current size if there is
    // none.
    if (newLength < 0)
        newLength = static_cast<int>(wcsnlen(m_text.c_str(), m_text.size()));
    m_text.resize(Clip(newLength, m_text.size()));
}
