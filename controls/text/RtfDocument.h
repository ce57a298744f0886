// How a document from the resources is shown in a rich edit control: as RTF when it begins with
// "{\rtf", otherwise (also when it has five bytes or fewer) as plain text.
#ifndef TARNWICK_CONTROLS_RTFDOCUMENT_H
#define TARNWICK_CONTROLS_RTFDOCUMENT_H

#include <cstddef>
#include <cstdint>

bool IsRtfDocument(const uint8_t* bytes, size_t size);

// Hands out a document in pieces, as a stream-in callback asks for them: each call as many bytes as asked
// for and as are left, 0 at the end.
class DocumentReader {
public:
    DocumentReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    size_t Read(uint8_t* buffer, size_t wanted);

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_offset = 0;
};

#endif
