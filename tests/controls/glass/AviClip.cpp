/*
 * Builds a complete uncompressed AVI file in memory from a ClipShape. MakeClip writes it front to
 * back through one Writer: the headers, the frames drawn by FramePixels, then the index. Chunk
 * sizes are unknown when a chunk is opened, so a placeholder is written and patched on closing,
 * which means nested chunks must be closed innermost first. The frame offsets noted while the
 * frames are written feed the index at the end.
 */
#include "tests/controls/glass/AviClip.h"

#include <cstring>

namespace avi {

namespace {

class Writer {
public:
    // Copies exactly four characters, without the terminator.
    void Fourcc(const char* code) { m_bytes.insert(m_bytes.end(), code, code + 4); }
    void U32(uint32_t v)
    {
        // Low byte first, as RIFF requires: 0x2040C0 is stored as C0 40 20 00.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U16(uint16_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Bytes(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    // Opens a chunk (or a RIFF/LIST with its type) and returns where its size goes.
    size_t Open(const char* id, const char* type = nullptr)
    {
        Fourcc(id);
        const size_t at = m_bytes.size();
        U32(0);
        if (type != nullptr)
            Fourcc(type);
        return at;
    }
    void Close(size_t at)
    {
        // The size field itself is not counted, but a list's type code is. With the field at 104
        // and ten data bytes after it the buffer holds 118 bytes, and 118 - 104 - 4 = 10.
        const uint32_t size = static_cast<uint32_t>(m_bytes.size() - at - 4);
        std::memcpy(&m_bytes[at], &size, 4);
        // Chunks start at even offsets. The pad byte is left out of this chunk's size but counts
        // in the lists around it, which are closed later.
        if (m_bytes.size() % 2 != 0)
            m_bytes.push_back(0);
    }
    size_t Size() const { return m_bytes.size(); }
    // Moves the buffer out, so this is the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Bytes per row, rounded up to a multiple of four: 40 pixels take 40 bytes at 8 bits and 120 at
// 24, while 41 pixels at 8 bits take 44.
int Stride(const ClipShape& shape)
{
    return ((shape.width * shape.bitCount + 31) / 32) * 4;
}

// Palette entry 0 is the background, entry i + 1 the square of frame i.
std::vector<uint8_t> FramePixels(const ClipShape& shape, size_t frame)
{
    const int stride = Stride(shape);
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * shape.height, 0);
    for (int row = 0; row < shape.height; ++row) {
        const int y = shape.height - 1 - row;  // DIB rows run bottom-up
        for (int x = 0; x < shape.width; ++x) {
            // Right and bottom are exclusive, so the default square covers 20 by 14 pixels.
            const bool inSquare = x >= shape.square.left && x < shape.square.right && y >= shape.square.top &&
                                  y < shape.square.bottom;
            uint8_t* p = &pixels[static_cast<size_t>(row) * stride + static_cast<size_t>(x) * (shape.bitCount / 8)];
            if (shape.bitCount == 8) {
                // The index is one byte, which limits an 8-bit clip to 255 frames.
                p[0] = inSquare ? static_cast<uint8_t>(frame + 1) : 0;
            } else {
                const uint32_t colour = inSquare ? shape.squareColours[frame] : shape.background;
                // Pixels are stored blue, green, red, the low byte of 0xRRGGBB first.
                p[0] = static_cast<uint8_t>(colour);
                p[1] = static_cast<uint8_t>(colour >> 8);
                p[2] = static_cast<uint8_t>(colour >> 16);
            }
        }
    }
    return pixels;
}

}  // namespace

std::vector<uint8_t> MakeClip(const ClipShape& shape)
{
    const auto frames = static_cast<uint32_t>(shape.squareColours.size());
    const uint32_t imageSize = static_cast<uint32_t>(Stride(shape) * shape.height);
    Writer w;
    const size_t riff = w.Open("RIFF", "AVI ");
    const size_t hdrl = w.Open("LIST", "hdrl");
    const size_t avih = w.Open("avih");
    w.U32(shape.microsecondsPerFrame);
    w.U32(0);      // max bytes per second
    w.U32(0);      // padding granularity
    w.U32(0x10);   // AVIF_HASINDEX
    w.U32(frames);
    w.U32(0);      // initial frames
    w.U32(1);      // streams
    w.U32(imageSize);
    w.U32(static_cast<uint32_t>(shape.width));
    w.U32(static_cast<uint32_t>(shape.height));
    for (int i = 0; i < 4; ++i)
        w.U32(0);
    w.Close(avih);
    const size_t strl = w.Open("LIST", "strl");
    const size_t strh = w.Open("strh");
    w.Fourcc("vids");
    w.Fourcc("DIB ");
    w.U32(0);  // flags
    w.U16(0);  // priority
    w.U16(0);  // language
    w.U32(0);  // initial frames
    // 20000 / 1000000 is 0.02 seconds, so the default clip runs at 50 frames per second.
    w.U32(shape.microsecondsPerFrame);  // scale
    w.U32(1000000);                    // rate: scale / rate seconds per frame
    w.U32(0);                          // start
    w.U32(frames);
    w.U32(imageSize);
    w.U32(0xFFFFFFFF);  // quality
    w.U32(0);           // sample size
    w.U16(0);
    w.U16(0);
    w.U16(static_cast<uint16_t>(shape.width));
    w.U16(static_cast<uint16_t>(shape.height));
    w.Close(strh);
    const size_t strf = w.Open("strf");
    w.U32(40);
    w.U32(static_cast<uint32_t>(shape.width));
    // A positive height declares bottom-up rows, matching the order FramePixels writes.
    w.U32(static_cast<uint32_t>(shape.height));
    w.U16(1);
    w.U16(static_cast<uint16_t>(shape.bitCount));
    w.U32(0);  // BI_RGB
    w.U32(imageSize);
    w.U32(0);
    w.U32(0);
    w.U32(0);  // biClrUsed 0: a full table for 8 bits, none for 24
    w.U32(0);
    if (shape.bitCount == 8) {
        for (uint32_t i = 0; i < 256; ++i) {
            // With six frames, entries 1 to 6 hold the square colours and 7 to 255 are black.
            const uint32_t colour = i == 0 ? shape.background : (i <= frames ? shape.squareColours[i - 1] : 0);
            w.Bytes({static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                     static_cast<uint8_t>(colour >> 16), 0});
        }
    }
    w.Close(strf);
    w.Close(strl);
    w.Close(hdrl);

    const size_t movi = w.Open("LIST", "movi");
    const size_t moviData = movi + 4;  // index offsets count from the "movi" code
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < frames; ++i) {
        // Taken before the chunk is opened, so it points at the chunk's id. The first offset is 4;
        // with 1200-byte frames the second is 4 + 8 + 1200 = 1212.
        offsets.push_back(static_cast<uint32_t>(w.Size() - moviData));
        const size_t chunk = w.Open("00db");
        w.Bytes(FramePixels(shape, i));
        w.Close(chunk);
    }
    w.Close(movi);
    const size_t idx1 = w.Open("idx1");
    for (uint32_t i = 0; i < frames; ++i) {
        w.Fourcc("00db");
        w.U32(0x10);  // AVIIF_KEYFRAME
        w.U32(offsets[i]);
        // The length excludes the eight-byte chunk header. Rows are multiples of four bytes, so no
        // frame needs a pad byte.
        w.U32(imageSize);
    }
    w.Close(idx1);
    w.Close(riff);
    return w.Take();
}

}  // namespace avi
