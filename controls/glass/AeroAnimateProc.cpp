// The glass procedure of "SysAnimate32" animation controls. While the desktop is composed it plays the
// control's AVI clip itself: AVIFile opens the clip, DrawDib decodes each frame, the clip's transparent
// colour becomes fully transparent, and the frame is painted through a buffer; a frame thread paces the
// frames by posting the redraw message. The control's own procedure still receives the open, play and stop
// requests after this one has handled them (its own timer ticks are swallowed while a clip plays here).
#include <process.h>

#include "controls/glass/AeroProcs.h"
#include "controls/glass/AnimationPlayback.h"
#include "controls/glass/GdiplusApi.h"
#include "controls/glass/GlassBindings.h"
#include "controls/glass/GlassPaint.h"
#include "controls/glass/GlassRules.h"
#include "platform/system/NoLinkFile.h"

using namespace Gdiplus::DllExports;
using Gdiplus::GpBitmap;

namespace {

constexpr UINT kAnimationOpen = ACM_OPENW;
constexpr DWORD kPlayToEnd = 0xFFFF;
constexpr uint32_t kColourMask = 0x00FFFFFF;

// ARGB has red in bits 16 to 23 while a COLORREF has it in the lowest byte, so red and blue change
// places: 0xFF336699 becomes 0x00996633. The alpha is dropped, so the top byte of the result is
// zero.
COLORREF ColorrefOfArgb(uint32_t argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Bytes of a packed DIB as AVIStreamGetFrame hands it out: header, colour table and pixels.
size_t PackedDibSize(const BITMAPINFOHEADER* header)
{
    // With biClrUsed at zero, a format of up to 8 bits per pixel has a full colour table: 8 bits
    // give 256 entries, or 1024 bytes.
    DWORD entries = header->biClrUsed;
    if (entries == 0 && header->biBitCount <= 8)
        entries = 1u << header->biBitCount;
    // Rows are padded to whole DWORDs: 10 pixels of 8 bits are 80 bits, so (80 + 31) / 32 = 3
    // DWORDs, or 12 bytes.
    const size_t stride = ((static_cast<size_t>(header->biWidth) * header->biBitCount + 31) / 32) * 4;
    const size_t height = static_cast<size_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
    const size_t image = header->biSizeImage != 0 ? header->biSizeImage : stride * height;
    return header->biSize + static_cast<size_t>(entries) * 4 + image;
}

// The pixels follow the header and the colour table. The entries must be counted by the same rule
// as in PackedDibSize, or the two would disagree about where the pixels start.
const void* PixelsOf(const BITMAPINFOHEADER* header)
{
    DWORD entries = header->biClrUsed;
    if (entries == 0 && header->biBitCount <= 8)
        entries = 1u << header->biBitCount;
    return reinterpret_cast<const BYTE*>(header) + header->biSize + entries * sizeof(RGBQUAD);
}

// The pixels of a GDI+ bitmap as 32-bit ARGB, locked for reading or writing.
class LockedPixels {
public:
    // The bitmap is borrowed and must outlive this object, as the destructor unlocks it. Check
    // Locked before using Row: after a failed lock there are no pixels to point to.
    LockedPixels(GpBitmap* bitmap, int width, int height, UINT mode) : m_bitmap(bitmap)
    {
        Gdiplus::GpRect area{0, 0, width, height};
        m_locked = GdipBitmapLockBits(bitmap, &area, mode, PixelFormat32bppARGB, &m_data) == Gdiplus::Ok;
    }
    ~LockedPixels()
    {
        if (m_locked)
            GdipBitmapUnlockBits(m_bitmap, &m_data);
    }
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;
    bool Locked() const { return m_locked; }
    uint32_t* Row(int y) const
    {
        // Stride is in bytes and can be negative for a bottom-up bitmap, hence the byte pointer
        // and the signed product.
        return reinterpret_cast<uint32_t*>(static_cast<BYTE*>(m_data.Scan0) + static_cast<ptrdiff_t>(y) * m_data.Stride);
    }

private:
    GpBitmap* m_bitmap;
    Gdiplus::BitmapData m_data{};
    bool m_locked = false;
};

GpBitmap* NewArgbBitmap(int width, int height)
{
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Gdiplus::Ok)
        return nullptr;
    return bitmap;
}

void DisposeBitmap(GpBitmap* bitmap)
{
    if (bitmap != nullptr)
        GdipDisposeImage(reinterpret_cast<Gdiplus::GpImage*>(bitmap));
}

// A GDI+ copy of what a compatible bitmap holds.
GpBitmap* BitmapOf(HBITMAP bitmap)
{
    GpBitmap* image = nullptr;
    if (GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) != Gdiplus::Ok)
        return nullptr;
    return image;
}

// The decoded frame as 32-bit ARGB; with a transparent colour, its pixels keep their colour with alpha 0.
GpBitmap* TransparentCopy(GpBitmap* decoded, int width, int height, bool transparent, COLORREF transparentColor)
{
    GpBitmap* copy = NewArgbBitmap(width, height);
    if (copy == nullptr)
        return nullptr;
    // Both locks end when the function returns, so the caller gets an unlocked bitmap that can be
    // drawn.
    LockedPixels from(decoded, width, height, Gdiplus::ImageLockModeRead);
    LockedPixels to(copy, width, height, Gdiplus::ImageLockModeWrite);
    if (!from.Locked() || !to.Locked())
        return copy;
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = from.Row(y);
        uint32_t* target = to.Row(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = source[x];
            // With 0x00996633 as the transparent colour, 0xFF336699 becomes 0x00336699; a pixel
            // that does not match keeps its own alpha.
            target[x] = transparent && ColorrefOfArgb(pixel) == transparentColor ? pixel & kColourMask : pixel;
        }
    }
    return copy;
}

// Paints an ARGB image at an offset through an erased buffer over the client rectangle.
void PaintThroughBuffer(const AeroSubclassState* state, HDC dc, const RECT& client, GpBitmap* image, int x, int y)
{
    // BPPF_ERASE clears the buffer to fully transparent, so the part that the image does not cover
    // holds no leftover pixels.
    BP_PAINTPARAMS params{sizeof(BP_PAINTPARAMS), BPPF_ERASE, nullptr, nullptr};
    HDC bufferDc = nullptr;
    HPAINTBUFFER buffer = BeginBufferedPaintDyn(state->uxtheme, dc, &client, &params, &bufferDc);
    if (buffer == nullptr)
        return;
    if (bufferDc != nullptr && image != nullptr)
        DrawBitmapCached(image, bufferDc, client.left + x, client.top + y);
    EndBufferedPaintDyn(state->uxtheme, buffer);
}

// Draws the frame the playback stands at; advance then moves on to the next one. PrepareFrame
// works on a copy of the position, and its frame and pass count are written back even when it
// reports that nothing is to be drawn.
void DrawFrame(HWND window, AeroSubclassState* state, bool advance)
{
    AnimationPlayback* playback = state->animation;
    glass::PlaybackCursor cursor{playback->frameCount, playback->currentFrame, playback->passes,
                                 playback->fromFrame,  playback->toFrame,      playback->repeatCount};
    const bool draw = glass::PrepareFrame(&cursor);
    playback->currentFrame = cursor.currentFrame;
    playback->passes = cursor.passes;
    // The stop is sent to this same window, so AeroAnimateProc has joined the frame thread before
    // the call returns, and ticks still in the queue are dropped there.
    if (!draw) {
        // repeatCount + 1 passes are done.
        ::SendMessageW(window, ACM_STOP, 0, 0);
        return;
    }
    RECT client{};
    ::GetClientRect(window, &client);
    HDC dc = ::GetDC(window);
    if (dc != nullptr) {
        auto* frame = playback->frameGetter != nullptr
                          ? static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(playback->frameGetter,
                                                                             static_cast<LONG>(playback->currentFrame)))
                          : nullptr;
        const RECT& size = playback->streamInfo.rcFrame;
        const int width = size.right - size.left;
        const int height = size.bottom - size.top;
        GpBitmap* decoded = nullptr;
        if (frame != nullptr && width > 0 && height > 0) {
            HDC memory = ::CreateCompatibleDC(dc);
            // Made from the window's DC, since a bitmap compatible with a fresh memory DC would be
            // monochrome.
            HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
            if (memory != nullptr && bitmap != nullptr) {
                HGDIOBJ old = ::SelectObject(memory, bitmap);
                ::DrawDibDraw(playback->drawDib, memory, client.left, client.top, width, height, frame,
                              const_cast<void*>(PixelsOf(frame)), 0, 0, width, height, 0);
                ::SelectObject(memory, old);
                // GDI+ requires that the bitmap is not selected into a DC, so the old one was put
                // back first.
                decoded = BitmapOf(bitmap);
            }
            if (bitmap != nullptr)
                ::DeleteObject(bitmap);
            if (memory != nullptr)
                ::DeleteDC(memory);
        }
        if (decoded != nullptr) {
            const auto style = ::GetWindowLongPtrW(window, GWL_STYLE);
            GpBitmap* copy = TransparentCopy(decoded, width, height, (style & ACS_TRANSPARENT) != 0,
                                             playback->transparentColor);
            DisposeBitmap(decoded);
            const bool centered = (style & ACS_CENTER) != 0;
            const int x = glass::FrameOffset(client.right - client.left, width, centered);
            const int y = glass::FrameOffset(client.bottom - client.top, height, centered);
            PaintThroughBuffer(state, dc, client, copy, x, y);
            DisposeBitmap(copy);
            DrawClientEdgeOnParent(window, state);
        }
        ::ReleaseDC(window, dc);
    }
    // The position moves on even when nothing could be drawn, so one frame that fails to decode
    // does not hold up the play.
    if (advance)
        ++playback->currentFrame;
}

// The control's own painting made transparent where two captures of it differ, painted through a buffer
// (the control is painted by its own procedure, which also gets the message).
LRESULT CaptureRepaint(HWND window, AeroSubclassState* state, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RECT client{};
    ::GetClientRect(window, &client);
    HDC dc = ::GetDC(window);
    if (dc == nullptr)
        return 1;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    GpBitmap* copy = nullptr;
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
    if (memory != nullptr && bitmap != nullptr && width > 0 && height > 0) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        // The two flags mark which capture is under way while the control paints into the memory
        // DC. Each is cleared once its capture is taken, so neither is left set for later
        // painting.
        state->flags |= ASF_CAPTURE_FIRST;
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
        ::SelectObject(memory, old);
        GpBitmap* first = BitmapOf(bitmap);
        old = ::SelectObject(memory, bitmap);
        state->flags = (state->flags & ~ASF_CAPTURE_FIRST) | ASF_CAPTURE_SECOND;
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
        ::SelectObject(memory, old);
        GpBitmap* second = BitmapOf(bitmap);
        state->flags &= ~ASF_CAPTURE_SECOND;
        if (first != nullptr && second != nullptr) {
            copy = NewArgbBitmap(width, height);
            if (copy != nullptr) {
                LockedPixels a(first, width, height, Gdiplus::ImageLockModeRead);
                LockedPixels b(second, width, height, Gdiplus::ImageLockModeRead);
                LockedPixels to(copy, width, height, Gdiplus::ImageLockModeWrite);
                for (int y = 0; y < height && a.Locked() && b.Locked() && to.Locked(); ++y) {
                    for (int x = 0; x < width; ++x) {
                        const uint32_t one = a.Row(y)[x];
                        const uint32_t two = b.Row(y)[x];
                        // A colour that differs between the captures gets alpha 0: 0xFF000000 and
                        // 0xFFFFFFFF give 0x00000000. Where both have the same colour, the first
                        // capture's pixel is kept with its alpha.
                        to.Row(y)[x] = (one & kColourMask) != (two & kColourMask) ? one & kColourMask : one;
                    }
                }
            }
        }
        DisposeBitmap(first);
        DisposeBitmap(second);
    }
    if (bitmap != nullptr)
        ::DeleteObject(bitmap);
    if (memory != nullptr)
        ::DeleteDC(memory);
    // The control's own procedure runs first, so that the buffered picture lands on top of
    // whatever it draws.
    const LRESULT result = CallPrevious(state, window, msg, wParam, lParam);
    PaintThroughBuffer(state, dc, client, copy, 0, 0);
    DisposeBitmap(copy);
    ::ReleaseDC(window, dc);
    return result;
}

// The resource clip (type "AVI" in the module) copied to a temporary file; false, with nothing left
// behind, when it cannot be found, read or written.
bool CopyResourceClip(AnimationPlayback* playback, HMODULE module, WORD id)
{
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"AVI");
    HGLOBAL loaded = resource != nullptr ? ::LoadResource(module, resource) : nullptr;
    const DWORD size = resource != nullptr ? ::SizeofResource(module, resource) : 0;
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr || size == 0) {
        // An empty name means that there is no temporary file to delete. CloseAnimationClip goes
        // by this, so the failures below reset the name as well.
        playback->tempFileName[0] = L'\0';
        return false;
    }
    HANDLE file = CreateTempAviFile(playback->tempFileName);
    if (file == nullptr) {
        playback->tempFileName[0] = L'\0';
        return false;
    }
    DWORD written = 0;
    // A short write counts as a failure, since a part of a clip must not be opened.
    const bool copied = ::WriteFile(file, data, size, &written, nullptr) && written == size;
    // The clip is opened exclusively next, which fails while any handle to the file is still open.
    ::CloseHandle(file);
    if (!copied) {
        ::DeleteFileW(playback->tempFileName);
        playback->tempFileName[0] = L'\0';
    }
    return copied;
}

void OpenClip(HWND window, AeroSubclassState* state, WPARAM wParam, LPARAM lParam)
{
    // The flag pairs this AVIFileInit with one AVIFileExit in ReleasePlayback, however many clips
    // the control opens.
    if (!(state->flags & ASF_AVIFILE_INIT)) {
        ::AVIFileInit();
        state->flags |= ASF_AVIFILE_INIT;
    }
    AnimationPlayback* playback = state->animation;
    if (playback == nullptr) {
        // LPTR zeroes the memory, and the code relies on it: a null handle or an empty file name
        // means that there is nothing to stop, close or delete.
        playback = static_cast<AnimationPlayback*>(::LocalAlloc(LPTR, sizeof(AnimationPlayback)));
        if (playback == nullptr)
            return;
        state->animation = playback;
    } else {
        StopAnimationThread(playback);
        CloseAnimationClip(playback);
    }
    playback->window = window;
    playback->redrawMessage = state->redrawMessage;
    if (playback->drawDib == nullptr) {
        playback->drawDib = ::DrawDibOpen();
        if (playback->drawDib == nullptr)
            return;
    }
    const wchar_t* path = reinterpret_cast<const wchar_t*>(lParam);
    // With a zero high word, lParam is taken as a resource id and wParam as the module that holds
    // it; otherwise lParam is the path of a file.
    if (HIWORD(lParam) == 0) {
        if (!CopyResourceClip(playback, reinterpret_cast<HMODULE>(wParam), LOWORD(lParam)))
            return;
        path = playback->tempFileName;
    }
    if (::AVIStreamOpenFromFileW(&playback->stream, path, streamtypeVIDEO, 0, OF_SHARE_EXCLUSIVE, nullptr) != S_OK) {
        playback->stream = nullptr;
        return;
    }
    playback->frameGetter = ::AVIStreamGetFrameOpen(playback->stream, nullptr);
    const LONG length = ::AVIStreamLength(playback->stream);
    const LONG end = ::AVIStreamSampleToTime(playback->stream, ::AVIStreamStart(playback->stream) + length);
    // On a fresh playback, a length that is unknown or zero leaves frameInterval at 0, and
    // AeroAnimateProc then passes redraws and timer ticks to CaptureRepaint.
    if (length != -1 && end != -1 && length != 0) {
        playback->frameCount = static_cast<DWORD>(length);
        playback->frameInterval = glass::FrameIntervalOf(length, end);
    }
    ::AVIStreamInfoW(playback->stream, &playback->streamInfo, sizeof playback->streamInfo);

    // CLR_NONE has its top byte set while ColorrefOfArgb yields zero there, so no pixel matches
    // unless a colour is found in the first frame.
    playback->transparentColor = CLR_NONE;
    if (playback->frameGetter != nullptr) {
        if (auto* first = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(playback->frameGetter, 0))) {
            uint32_t colour = 0;
            if (glass::TransparentColorOfFrame(reinterpret_cast<const uint8_t*>(first), PackedDibSize(first), &colour))
                playback->transparentColor = colour;
        }
    }
    // Autoplay asks for the whole clip with a repeat count of -1. Otherwise the range is frame 0
    // alone, with no repeat.
    if (::GetWindowLongPtrW(window, GWL_STYLE) & ACS_AUTOPLAY)
        ::SendMessageW(window, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, kPlayToEnd));
    else
        ::SendMessageW(window, ACM_PLAY, 0, MAKELPARAM(0, 0));
}

// Starts a play afresh: the low word of lParam is the first frame, the high word the last, and
// wParam the repeat count. The autoplay request gives fromFrame 0, toFrame 0xFFFF and repeatCount
// 0xFFFFFFFF.
void Play(AeroSubclassState* state, WPARAM wParam, LPARAM lParam)
{
    if (AnimationPlayback* playback = state->animation) {
        StopAnimationThread(playback);
        playback->toFrame = HIWORD(lParam);
        playback->fromFrame = LOWORD(lParam);
        playback->currentFrame = LOWORD(lParam);
        playback->repeatCount = static_cast<DWORD>(wParam);
        playback->passes = 0;
        // Without a clip there is nothing to pace: no thread.
        if (playback->stream != nullptr) {
            // The event must exist before the thread starts, because the thread leaves at once
            // without it. It is manual-reset, so it stays signalled once set.
            playback->stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
            if (playback->stopEvent != nullptr)
                playback->thread = reinterpret_cast<HANDLE>(
                    ::_beginthreadex(nullptr, 0, AnimationFrameThread, playback, 0, nullptr));
        }
    }
    // Set even without a playback, since WM_PAINT looks at this flag when there is none.
    state->flags |= ASF_PLAYING;
}

// Undoes OpenClip in reverse: the thread ends and the clip is closed before the memory they use is
// freed, and AVIFileExit comes last, once the stream is released. A second call does nothing.
void ReleasePlayback(AeroSubclassState* state)
{
    if (AnimationPlayback* playback = state->animation) {
        StopAnimationThread(playback);
        CloseAnimationClip(playback);
        if (playback->drawDib != nullptr)
            ::DrawDibClose(playback->drawDib);
        ::LocalFree(playback);
        state->animation = nullptr;
    }
    if (state->flags & ASF_AVIFILE_INIT) {
        ::AVIFileExit();
        state->flags &= ~ASF_AVIFILE_INIT;
    }
}

}  // namespace

HANDLE CreateTempAviFile(wchar_t (&fileName)[MAX_PATH])
{
    wchar_t folder[MAX_PATH] = {};
    // GetTempPathW returns the size it needs when the buffer is too small, so a length of MAX_PATH
    // or more means that folder was not filled.
    const DWORD length = ::GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH || ::GetTempFileNameW(folder, L"aer", 0, fileName) == 0)
        return nullptr;
    // The name was made just now in the user's own temporary folder, where anything may have replaced it
    // since: opened only as a plain file of its own there, never through a link.
    HANDLE file = OpenFileNoLink(fileName, FILE_SHARE_READ, NoLinkStart::Empty);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

unsigned __stdcall AnimationFrameThread(void* param)
{
    auto* playback = static_cast<AnimationPlayback*>(param);
    if (playback == nullptr || playback->stopEvent == nullptr)
        return ERROR_INVALID_PARAMETER;
    const DWORD pace = glass::FramePaceMs(playback->frameInterval);
    // The wait is both the pause between frames and the stop signal: a timeout posts one tick, and
    // a set event ends the loop without waiting out the pause. Posting does not wait for the
    // window to handle the message, so the window's own thread can join this one in
    // StopAnimationThread without a deadlock.
    while (::WaitForSingleObject(playback->stopEvent, pace) == WAIT_TIMEOUT)
        ::PostMessageW(playback->window, playback->redrawMessage, RedrawNextFrame, 0);
    return 0;
}

// Calling this with no thread running, or twice, is harmless because null handles are skipped. The
// event is set first, the thread is joined next, and the event is closed last, as the thread waits
// on it until it ends.
void StopAnimationThread(AnimationPlayback* playback)
{
    if (playback->stopEvent != nullptr)
        ::SetEvent(playback->stopEvent);
    if (playback->thread != nullptr) {
        ::WaitForSingleObject(playback->thread, INFINITE);
        ::CloseHandle(playback->thread);
        playback->thread = nullptr;
    }
    if (playback->stopEvent != nullptr) {
        ::CloseHandle(playback->stopEvent);
        playback->stopEvent = nullptr;
    }
}

// The frame getter is closed before the stream it reads from, and the stream before the file is
// deleted, as the clip was opened exclusively. The fields go back to null or empty, so a second
// call does nothing.
void CloseAnimationClip(AnimationPlayback* playback)
{
    if (playback->frameGetter != nullptr) {
        ::AVIStreamGetFrameClose(playback->frameGetter);
        playback->frameGetter = nullptr;
    }
    if (playback->stream != nullptr) {
        ::AVIStreamRelease(playback->stream);
        playback->stream = nullptr;
    }
    if (playback->tempFileName[0] != L'\0') {
        ::DeleteFileW(playback->tempFileName);
        playback->tempFileName[0] = L'\0';
    }
}

LRESULT CALLBACK AeroAnimateProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    if (state == nullptr)
        return ::DefWindowProcW(window, msg, wParam, lParam);
    if (IsDestroyMessage(msg)) {
        ReleasePlayback(state);
        return DetachAndCallPrevious(state, AeroAnimateProc, window, msg, wParam, lParam);
    }
    // Play and stop requests are followed whatever the gate says, so that the playing flag stays true.
    const bool always = msg == ACM_PLAY || msg == ACM_STOP;
    if (!always && !GlassGateOpen(window, state))
        return CallPrevious(state, window, msg, wParam, lParam);

    if (msg == state->redrawMessage) {
        if (AnimationPlayback* playback = state->animation) {
            switch (wParam) {
            case RedrawStop:
                StopAnimationThread(playback);
                break;
            case RedrawClose:
                CloseAnimationClip(playback);
                break;
            case RedrawNextFrame:
                // A tick the frame thread posted before the play ended (a busy thread finds several
                // waiting) belongs to no play: drawn, it would show the first frame again.
                if (playback->thread != nullptr)
                    DrawFrame(window, state, true);
                break;
            case RedrawCurrentFrame:
                DrawFrame(window, state, false);
                break;
            default:
                break;
            }
        }
    }
    // With a playback whose interval is known the message ends here, so the control's own timer
    // does not draw over the frames. Otherwise CaptureRepaint shows what the control itself
    // paints.
    if (msg == state->redrawMessage || msg == WM_TIMER) {
        if (state->animation != nullptr && state->animation->frameInterval != 0)
            return 1;
        return CaptureRepaint(window, state, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_NCPAINT:
        return 1;
    case WM_PAINT: {
        // BeginPaint and EndPaint just validate the window, or WM_PAINT would keep coming; the
        // drawing is done by the redraw message. With a playback that message is posted. Without
        // one it is sent, and its wParam of 0 does not matter, because the switch above is skipped
        // and CaptureRepaint runs.
        PAINTSTRUCT paint{};
        ::BeginPaint(window, &paint);
        if (state->animation != nullptr)
            ::PostMessageW(window, state->redrawMessage, RedrawCurrentFrame, 0);
        else if (!(::GetWindowLongPtrW(window, GWL_STYLE) & ACS_AUTOPLAY) && !(state->flags & ASF_PLAYING))
            ::SendMessageW(window, state->redrawMessage, 0, 0);
        ::EndPaint(window, &paint);
        return 1;
    }
    case kAnimationOpen:
        OpenClip(window, state, wParam, lParam);
        break;
    case ACM_PLAY:
        Play(state, wParam, lParam);
        break;
    case ACM_STOP:
        // The thread field is null afterwards, which makes RedrawNextFrame ticks still in the
        // queue do nothing. The position is left as it is, for RedrawCurrentFrame to use.
        if (state->animation != nullptr)
            StopAnimationThread(state->animation);
        state->flags &= ~ASF_PLAYING;
        break;
    default:
        break;
    }
    return CallPrevious(state, window, msg, wParam, lParam);
}
