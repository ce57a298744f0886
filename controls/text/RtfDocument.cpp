/*
 * Tells RTF from plain text by the first bytes, and hands out a borrowed buffer piece by piece.
 */
#include "controls/text/RtfDocument.h"

#include <cstring>

bool IsRtfDocument(const uint8_t* bytes, size_t size)
{
    static const char kRtfStart[] = "{\\rtf";
    constexpr size_t kStartLength = sizeof kRtfStart - 1;
    return size > kStartLength && std::memcmp(bytes, kRtfStart, kStartLength) == 0;
}

size_t DocumentReader::Read(uint8_t* buffer, size_t wanted)
{
    // count never exceeds left, so m_offset stays within m_size and this cannot wrap.
    const size_t left = m_size - m_offset;
    const size_t count = wanted < left ? wanted : left;
    if (count > 0)
        std::memcpy(buffer, m_bytes + m_offset, count);
    m_offset += count;
    return count;
}
