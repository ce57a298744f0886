// A document from the program's resources as the rich edit control reads it: RTF when it starts with
// "{\rtf", plain text otherwise, handed out in the pieces the control asks for. Pure, so that the format
// choice and the piecewise hand-out are tested natively.
#ifndef TARNWICK_APP_FIRSTRUN_RTFDOCUMENTSTREAM_H
#define TARNWICK_APP_FIRSTRUN_RTFDOCUMENTSTREAM_H

#include <cstddef>
#include <cstdint>

// True when the bytes begin with "{\rtf" (a document of five bytes or fewer is plain text).
bool IsRtfDocument(const uint8_t* bytes, size_t size);

class RtfDocumentStream {
public:
    RtfDocumentStream(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    // Copies as many bytes as asked for and as are left into `out`; 0 at the end.
    size_t Read(uint8_t* out, size_t asked);

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_offset = 0;
};

#endif
