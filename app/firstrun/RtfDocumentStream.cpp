/*
 * Tells RTF from plain text by the first bytes and hands out a block of bytes it does not own,
 * piece by piece.
 */
#include "app/firstrun/RtfDocumentStream.h"

#include <cstring>

namespace {

constexpr char kRtfSignature[] = "{\\rtf";
constexpr size_t kRtfSignatureSize = sizeof kRtfSignature - 1;

}  // namespace

bool IsRtfDocument(const uint8_t* bytes, size_t size)
{
    return size > kRtfSignatureSize && std::memcmp(bytes, kRtfSignature, kRtfSignatureSize) == 0;
}

size_t RtfDocumentStream::Read(uint8_t* out, size_t asked)
{
    // The offset never passes the size, so this cannot wrap: ten bytes read four at a time give 4,
    // 4, 2 and then 0.
    const size_t left = m_size - m_offset;
    const size_t count = asked < left ? asked : left;
    if (count > 0)
        std::memcpy(out, m_bytes + m_offset, count);
    m_offset += count;
    return count;
}
