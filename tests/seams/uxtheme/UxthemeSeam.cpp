// uxtheme.dll of the tests. This Wine's buffered painting is incomplete (BufferedPaintSetAlpha answers
// E_NOTIMPL, BufferedPaintInit is a stub), its DrawThemeTextEx ignores DTT_COMPOSITED and its theme lacks
// the classes "ControlPanelStyle" and "CompositedWindow::Window" that Windows Vista has. The seam performs
// those the way Windows does, records them for the tests (every ended buffer with its pixels, every
// DrawThemeTextEx call), and passes every other function on to this Wine's own uxtheme.
#define _UXTHEME_
#include <windows.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/seams/SeamApi.h"

// The forwarded functions of the system DLL, filled when the seam is loaded.
#define SEAM_FORWARDS "tests/seams/uxtheme/UxthemeForwards.inc"
#include "tests/seams/SeamForwardTable.h"

namespace {

// The functions of this Wine's uxtheme that the seam wraps.
using OpenThemeDataFn = HTHEME(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataFn = HRESULT(WINAPI*)(HTHEME);
using GetThemeIntFn = HRESULT(WINAPI*)(HTHEME, int, int, int, int*);
using GetThemeColorFn = HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*);
using DrawThemeTextExFn = HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, LPRECT, const DTTOPTS*);
// These stay null when the copy cannot be loaded or lacks the export, so every call through them
// is guarded by a null check.
OpenThemeDataFn g_realOpenThemeData;
CloseThemeDataFn g_realCloseThemeData;
GetThemeIntFn g_realGetThemeInt;
GetThemeColorFn g_realGetThemeColor;
DrawThemeTextExFn g_realDrawThemeTextEx;

constexpr HRESULT kPropertyMissing = static_cast<HRESULT>(0x80070490);  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND)
// A buffer opened without BPPF_ERASE holds whatever an earlier paint left in it; the seam makes that visible.
constexpr DWORD kUndefinedContent = 0xFFFF00FF;
constexpr int kDefaultGlowSize = 12;

// The theme classes of Windows Vista that this Wine's theme lacks; their handles are these records.
struct SeamTheme {
    const wchar_t* className;
};
SeamTheme g_controlPanelStyle{L"ControlPanelStyle"};
SeamTheme g_compositedWindow{L"CompositedWindow::Window"};

// Compares addresses without dereferencing theme, so null and handles of the real uxtheme are fine
// here. A handle may be read as a SeamTheme only after this returns true.
bool IsSeamTheme(HTHEME theme)
{
    return theme == &g_controlPanelStyle || theme == &g_compositedWindow;
}

// One buffer between BeginBufferedPaint and EndBufferedPaint; its address is the HPAINTBUFFER the
// caller holds. It owns dc and bitmap, while target belongs to the caller.
struct PaintBuffer {
    HDC target;
    RECT rect;
    HDC dc;
    HBITMAP bitmap;
    // The bitmap that dc was created with; it is selected back before bitmap is deleted, since a
    // bitmap should not be deleted while selected.
    HGDIOBJ oldBitmap;
    // Points into the memory of bitmap and is valid only as long as bitmap exists.
    DWORD* bits;
    SeamBuffer record;
};

// What remains of a buffer after its end. The pixels are a copy, row by row from the top with no
// padding, because the DIB section itself is destroyed.
struct EndedBuffer {
    SeamBuffer record;
    std::vector<DWORD> pixels;
};

// Guards the containers, counters and settings below. DllMain initialises it on process attach,
// before any export can take it.
CRITICAL_SECTION g_lock;
// Owning pointers. Being in this list is what makes a handle valid; EndBufferedPaint takes the
// entry out and then frees it.
std::vector<PaintBuffer*> g_live;
std::vector<EndedBuffer> g_ended;
std::vector<SeamText> g_texts;
// The class list with which each real theme handle was opened, kept so that RecordText can name
// the theme of a text.
std::map<HTHEME, std::wstring> g_themeClasses;
LONG g_glowSize = kDefaultGlowSize;
HRESULT g_initResult = S_OK;
LONG g_inits = 0;
LONG g_uninits = 0;

// Holds g_lock for a scope, so that every return path releases it. Copying is deleted because a
// copy would leave the critical section a second time for one entry.
class Lock {
public:
    Lock() { ::EnterCriticalSection(&g_lock); }
    ~Lock() { ::LeaveCriticalSection(&g_lock); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Looks the address up in g_live instead of dereferencing it, so null, already ended and foreign
// handles give null. The caller must hold g_lock, and the result is valid until the buffer is
// ended.
PaintBuffer* LiveBuffer(HPAINTBUFFER handle)
{
    auto* buffer = reinterpret_cast<PaintBuffer*>(handle);
    return std::find(g_live.begin(), g_live.end(), buffer) != g_live.end() ? buffer : nullptr;
}

// The part of area (target coordinates; null: all) inside the buffer, in buffer pixels.
bool BufferArea(const PaintBuffer& buffer, const RECT* area, RECT* pixels)
{
    RECT wanted = area != nullptr ? *area : buffer.rect;
    // For a buffer at (100,50)-(300,150) and an area of (80,60)-(120,70), the intersection is
    // (100,60)-(120,70), which becomes (0,10)-(20,20) in buffer pixels. An area wholly outside
    // gives false and leaves pixels untouched.
    RECT inside{};
    if (!::IntersectRect(&inside, &wanted, &buffer.rect))
        return false;
    ::OffsetRect(&inside, -buffer.rect.left, -buffer.rect.top);
    *pixels = inside;
    return true;
}

// Expects pixels already clipped by BufferArea and checks no bounds itself. With clearColour the
// whole pixel becomes 0, transparent black, and alpha is ignored. Otherwise only the top byte
// changes: 0x00123456 with alpha 255 becomes 0xFF123456.
void SetAlphaIn(PaintBuffer& buffer, const RECT& pixels, BYTE alpha, bool clearColour)
{
    const int width = buffer.record.width;
    for (int y = pixels.top; y < pixels.bottom; ++y) {
        for (int x = pixels.left; x < pixels.right; ++x) {
            // Rows of 32-bit pixels need no padding, so the width is also the row stride.
            DWORD& p = buffer.bits[y * width + x];
            p = clearColour ? 0 : (p & 0x00FFFFFF) | (static_cast<DWORD>(alpha) << 24);
        }
    }
}

// The 32-bit DIB section selected into a context.
struct Dib {
    DWORD* bits = nullptr;
    int width = 0, height = 0;
    bool topDown = false;
    // Takes coordinates counted from the top left. In a bottom-up DIB of height 10, row 0 lies in
    // memory row 9. There is no range check, so callers must clip first.
    DWORD* At(int x, int y) const { return bits + static_cast<size_t>(topDown ? y : height - 1 - y) * width + x; }
};

// Searches the live buffers by context first and only then asks GDI for the selected bitmap. The
// pixel pointer is borrowed: it lasts no longer than the bitmap.
bool DibOf(HDC dc, Dib* dib)
{
    // The seam's own buffers are top-down; this Wine reports every DIB section's height as positive.
    {
        Lock lock;
        for (const PaintBuffer* buffer : g_live) {
            if (buffer->dc == dc) {
                dib->bits = buffer->bits;
                dib->width = buffer->record.width;
                dib->height = buffer->record.height;
                dib->topDown = true;
                return true;
            }
        }
    }
    auto bitmap = static_cast<HBITMAP>(::GetCurrentObject(dc, OBJ_BITMAP));
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section. For a device-dependent bitmap it
    // returns the smaller size of a BITMAP, which this comparison rejects.
    if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof section, &section) != sizeof section)
        return false;
    if (section.dsBm.bmBitsPixel != 32 || section.dsBm.bmBits == nullptr)
        return false;
    dib->bits = static_cast<DWORD*>(section.dsBm.bmBits);
    dib->width = section.dsBm.bmWidth;
    dib->height = section.dsBm.bmHeight;
    dib->topDown = section.dsBmih.biHeight < 0;
    return true;
}

// Premultiplied source over destination.
DWORD Over(DWORD destination, int alpha, int red, int green, int blue)
{
    // The colours passed in must already be multiplied by alpha, or a channel could pass 255 and
    // spill into its neighbour. Example: alpha 128 and red 128 over 0xFF0000FF gives keep 127,
    // alpha 128 + 127 = 255, red 128 and blue 127, so 0xFF80007F.
    const int keep = 255 - alpha;
    const int a = alpha + ((destination >> 24) & 0xFF) * keep / 255;
    const int r = red + ((destination >> 16) & 0xFF) * keep / 255;
    const int g = green + ((destination >> 8) & 0xFF) * keep / 255;
    const int b = blue + (destination & 0xFF) * keep / 255;
    return (static_cast<DWORD>(a) << 24) | (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) |
           static_cast<DWORD>(b);
}

// One pass of a separable filter over a width × height plane: the maximum (dilate) or the mean of the
// values within radius along one axis.
std::vector<int> FilterAxis(const std::vector<int>& in, int width, int height, int radius, bool horizontal,
                            bool maximum)
{
    // A horizontal pass followed by a vertical one covers a square of side 2 * radius + 1. The
    // result goes into a new plane, because values written in place would feed into the next
    // pixels.
    std::vector<int> out(in.size(), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int best = 0, sum = 0, n = 0;
            for (int d = -radius; d <= radius; ++d) {
                const int sx = horizontal ? x + d : x;
                const int sy = horizontal ? y : y + d;
                // Neighbours outside the plane are left out of both sum and n, so the borders do
                // not darken. With radius 1 the row 90, 0, 0 has the means 45, 30, 0 and the
                // maxima 90, 90, 0.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                    continue;
                const int v = in[static_cast<size_t>(sy) * width + sx];
                best = std::max(best, v);
                sum += v;
                ++n;
            }
            out[static_cast<size_t>(y) * width + x] = maximum ? best : (n > 0 ? sum / n : 0);
        }
    }
    return out;
}

// Composited theme text as Windows draws it into a 32-bit buffer: a soft light glow of glowSize around
// the glyphs, then the glyphs in the text colour, both with alpha. False when the context holds no
// 32-bit DIB (the caller then draws plain text).
bool DrawCompositedText(HDC dc, const wchar_t* text, int count, DWORD flags, const RECT& rect, COLORREF colour,
                        int glowSize)
{
    Dib dib;
    if (!DibOf(dc, &dib))
        return false;
    // The rectangle is in logical coordinates but the pixels are addressed in device ones. In a
    // seam buffer whose rectangle starts at x = 100, the shifted window origin turns x = 110 into
    // column 10.
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ::LPtoDP(dc, corners, 2);
    // The glow needs room on all four sides: a text of 100 × 20 with glow size 12 is worked out on
    // a plane of 124 × 44. A negative glow size counts as none.
    const int margin = std::max(glowSize, 0);
    const int textWidth = corners[1].x - corners[0].x;
    const int textHeight = corners[1].y - corners[0].y;
    const int width = textWidth + 2 * margin;
    const int height = textHeight + 2 * margin;
    // An empty rectangle has nothing to show; true keeps the caller from drawing plain text
    // instead.
    if (textWidth <= 0 || textHeight <= 0)
        return true;

    // The glyphs' coverage: white text on black in a bitmap of its own, with the context's font.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height makes the bitmap top-down, so that its pixels, the coverage and the glow
    // all share the index y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = ::CreateCompatibleDC(dc);
    if (bitmap == nullptr || memory == nullptr) {
        if (bitmap != nullptr)
            ::DeleteObject(bitmap);
        if (memory != nullptr)
            ::DeleteDC(memory);
        return true;
    }
    HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    // The font is borrowed from dc and must not be deleted here.
    HGDIOBJ oldFont = ::SelectObject(memory, ::GetCurrentObject(dc, OBJ_FONT));
    ::SetTextColor(memory, RGB(255, 255, 255));
    ::SetBkMode(memory, TRANSPARENT);
    std::vector<wchar_t> copy(text, text + count);
    // The flags come from the caller and may let DrawTextW modify its string, so it works on this
    // copy rather than on the caller's text.
    copy.resize(copy.size() + 5, L'\0');  // room for an ellipsis
    // The text is laid out inside the margin, at the place it will take once the plane is moved to
    // left and top.
    RECT layout{margin, margin, margin + textWidth, margin + textHeight};
    ::DrawTextW(memory, copy.data(), count, &layout, flags & ~static_cast<DWORD>(DT_CALCRECT));
    ::GdiFlush();
    std::vector<int> coverage(static_cast<size_t>(width) * height);
    // GDI batches its drawing; without the flush above, the bits could be read before the text has
    // reached them.
    const auto* plane = static_cast<const DWORD*>(bits);
    for (size_t i = 0; i < coverage.size(); ++i) {
        const DWORD p = plane[i];
        // Smoothed glyph edges can differ between the channels, so the strongest one is taken as
        // coverage: (200, 120, 60) counts as 200.
        coverage[i] = std::max({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                static_cast<int>(p & 0xFF)});
    }
    ::SelectObject(memory, oldFont);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);

    // The glow: the glyphs widened by a quarter of the glow size, then softened over half of it.
    std::vector<int> glow;
    // Without a margin the glow stays empty, and the blending loop below skips it.
    if (margin > 0) {
        // Glow size 12 widens by 3 and softens by 6, which together stay within the margin. The
        // lower bound of 1 keeps both filters working for small sizes: size 3 gives 1 and 1.
        // Widening comes first so that thin strokes are not averaged away.
        const int widen = std::max(margin / 4, 1);
        const int soften = std::max(margin / 2, 1);
        glow = FilterAxis(coverage, width, height, widen, true, true);
        glow = FilterAxis(glow, width, height, widen, false, true);
        glow = FilterAxis(glow, width, height, soften, true, false);
        glow = FilterAxis(glow, width, height, soften, false, false);
    }

    ::GdiFlush();
    const int red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
    // The plane's origin in the target bitmap. It can be negative: text at column 5 with a margin
    // of 12 starts at -7.
    const int left = corners[0].x - margin, top = corners[0].y - margin;
    for (int y = 0; y < height; ++y) {
        const int dy = top + y;
        // The pixels are written straight to memory, where GDI clips nothing; this check and the
        // one for columns keep the writes inside the bitmap.
        if (dy < 0 || dy >= dib.height)
            continue;
        for (int x = 0; x < width; ++x) {
            const int dx = left + x;
            if (dx < 0 || dx >= dib.width)
                continue;
            const size_t i = static_cast<size_t>(y) * width + x;
            DWORD* pixel = dib.At(dx, dy);
            // The glow goes down before the glyph of the same pixel, so that the text lies on top
            // of it.
            if (!glow.empty() && glow[i] > 0) {
                // White at two thirds of the glow's strength, premultiplied: a glow of 255 gives
                // 170 for alpha and for each colour channel.
                const int a = glow[i] * 2 / 3;
                *pixel = Over(*pixel, a, a, a, a);
            }
            // Coverage serves as alpha, and the text colour is scaled by it to suit Over: coverage
            // 128 with red 200 gives red 100.
            const int a = coverage[i];
            if (a > 0)
                *pixel = Over(*pixel, a, red * a / 255, green * a / 255, blue * a / 255);
        }
    }
    return true;
}

// Appends one record to g_texts; the caller must hold g_lock. The text is taken by count, so it
// needs no terminator, and is cut to 127 characters, the class name to 63. A real theme that is
// not in g_themeClasses leaves themeClass empty.
void RecordText(HTHEME theme, const wchar_t* text, int count, DWORD flags, const RECT& rect, const DTTOPTS* options,
                int part, int state, bool composited)
{
    SeamText record{};
    ::lstrcpynW(record.text, std::wstring(text, count).c_str(), 128);
    auto found = g_themeClasses.find(theme);
    if (IsSeamTheme(theme))
        ::lstrcpynW(record.themeClass, static_cast<SeamTheme*>(theme)->className, 64);
    else if (found != g_themeClasses.end())
        ::lstrcpynW(record.themeClass, found->second.c_str(), 64);
    record.textFlags = flags;
    record.rect = rect;
    record.optionFlags = options != nullptr ? options->dwFlags : 0;
    // The size in the options counts only when its flag is set; otherwise 0 is recorded.
    record.glowSize = options != nullptr && (options->dwFlags & DTT_GLOWSIZE) ? options->iGlowSize : 0;
    record.part = part;
    record.state = state;
    record.composited = composited ? TRUE : FALSE;
    g_texts.push_back(record);
}

// Compares each entry between semicolons as a whole and without regard to case, so
// "Button;controlpanelstyle" names ControlPanelStyle. Blanks around an entry are not trimmed.
bool ClassListNames(LPCWSTR classList, const wchar_t* name)
{
    if (classList == nullptr)
        return false;
    std::wstring list(classList);
    size_t start = 0;
    while (start <= list.size()) {
        // After the last semicolon find returns npos, which min turns into the list's length. For
        // "A;B" the ends are 1 and 3, and start then becomes 4, past the length of 3, which ends
        // the loop.
        const size_t end = std::min(list.find(L';', start), list.size());
        if (::lstrcmpiW(list.substr(start, end - start).c_str(), name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Fn must match the signature and calling convention of the export, since the casts check neither.
// A missing export gives null here, whereas ResolveForwards puts a stub in its place.
template <class Fn>
Fn RealFunction(HMODULE real, const char* name)
{
    return real != nullptr ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(real, name))) : nullptr;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI BufferedPaintInit(void)
{
    Lock lock;
    // The call is counted even when a test has set a failing result.
    ++g_inits;
    return g_initResult;
}

__declspec(dllexport) HRESULT WINAPI BufferedPaintUnInit(void)
{
    Lock lock;
    ++g_uninits;
    return S_OK;
}

// On success the buffer is in g_live and the caller owes it an EndBufferedPaint, which alone frees
// it. An empty rectangle, a null argument other than params, or a failed GDI allocation gives
// null.
__declspec(dllexport) HPAINTBUFFER WINAPI BeginBufferedPaint(HDC target, const RECT* rect, BP_BUFFERFORMAT format,
                                                             BP_PAINTPARAMS* params, HDC* paintDc)
{
    // Cleared before the checks, so that each failing return leaves the caller a null context.
    if (paintDc != nullptr)
        *paintDc = nullptr;
    if (target == nullptr || rect == nullptr || paintDc == nullptr || rect->right <= rect->left ||
        rect->bottom <= rect->top)
        return nullptr;
    auto* buffer = new PaintBuffer{};
    buffer->target = target;
    buffer->rect = *rect;
    buffer->record.target = *rect;
    buffer->record.width = rect->right - rect->left;
    buffer->record.height = rect->bottom - rect->top;
    buffer->record.hadParams = params != nullptr;
    buffer->record.paintFlags = params != nullptr ? params->dwFlags : 0;
    if (params != nullptr && params->prcExclude != nullptr) {
        buffer->record.hasExclusion = TRUE;
        // Copied by value, because EndBufferedPaint needs it after the caller's params may be
        // gone.
        buffer->record.exclusion = *params->prcExclude;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = buffer->record.width;
    info.bmiHeader.biHeight = -buffer->record.height;  // every format is served top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    buffer->bitmap = ::CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    buffer->dc = ::CreateCompatibleDC(target);
    // One of the two may exist without the other, so each is released on its own before the record
    // is deleted.
    if (buffer->bitmap == nullptr || buffer->dc == nullptr) {
        if (buffer->bitmap != nullptr)
            ::DeleteObject(buffer->bitmap);
        if (buffer->dc != nullptr)
            ::DeleteDC(buffer->dc);
        delete buffer;
        return nullptr;
    }
    (void)format;
    buffer->bits = static_cast<DWORD*>(bits);
    buffer->oldBitmap = ::SelectObject(buffer->dc, buffer->bitmap);
    // The buffer's context uses the target's coordinates.
    ::SetWindowOrgEx(buffer->dc, rect->left, rect->top, nullptr);
    // With BPPF_ERASE no fill is needed: a new DIB section starts zeroed, which is transparent
    // black.
    if (params == nullptr || !(params->dwFlags & BPPF_ERASE))
        std::fill(buffer->bits, buffer->bits + buffer->record.width * buffer->record.height, kUndefinedContent);
    // The buffer is listed only once it is complete, since other threads can find it from here on.
    Lock lock;
    g_live.push_back(buffer);
    *paintDc = buffer->dc;
    return reinterpret_cast<HPAINTBUFFER>(buffer);
}

__declspec(dllexport) HRESULT WINAPI EndBufferedPaint(HPAINTBUFFER handle, BOOL update)
{
    PaintBuffer* buffer = nullptr;
    {
        Lock lock;
        buffer = LiveBuffer(handle);
        if (buffer == nullptr)
            return E_INVALIDARG;
        // Delisting comes first: a second end of the same handle gets E_INVALIDARG, and the
        // copying and freeing below can run without the lock because no lookup finds the buffer
        // any more.
        g_live.erase(std::find(g_live.begin(), g_live.end(), buffer));
    }
    ::GdiFlush();
    buffer->record.updated = update;
    // Without update nothing reaches the target, yet the buffer is still recorded. Both sides of
    // the BitBlt use the same coordinates, because the buffer's window origin was set to the
    // rectangle's corner.
    if (update) {
        // Saving and restoring the context keeps the exclusion from staying in the caller's clip
        // region.
        const int saved = ::SaveDC(buffer->target);
        // The exclusion limits only the copy to the target; the recorded pixels include that area.
        if (buffer->record.hasExclusion) {
            const RECT& x = buffer->record.exclusion;
            ::ExcludeClipRect(buffer->target, x.left, x.top, x.right, x.bottom);
        }
        ::BitBlt(buffer->target, buffer->rect.left, buffer->rect.top, buffer->record.width, buffer->record.height,
                 buffer->dc, buffer->rect.left, buffer->rect.top, SRCCOPY);
        ::RestoreDC(buffer->target, saved);
    }
    {
        Lock lock;
        // The pixels are copied while the bitmap still exists; bits is invalid once it is deleted
        // below.
        g_ended.push_back(
            {buffer->record, std::vector<DWORD>(buffer->bits, buffer->bits + buffer->record.width * buffer->record.height)});
    }
    ::SelectObject(buffer->dc, buffer->oldBitmap);
    ::DeleteObject(buffer->bitmap);
    ::DeleteDC(buffer->dc);
    delete buffer;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI BufferedPaintSetAlpha(HPAINTBUFFER handle, const RECT* area, BYTE alpha)
{
    // The lock is held through the pixel writes, so that another thread cannot end and free the
    // buffer meanwhile.
    Lock lock;
    PaintBuffer* buffer = LiveBuffer(handle);
    if (buffer == nullptr)
        return E_INVALIDARG;
    ::GdiFlush();
    // Counted for every valid handle, even when the area misses the buffer; that case also returns
    // S_OK. The flush above lets pending GDI drawing land first, as it could otherwise overwrite
    // the new alpha.
    ++buffer->record.alphaCalls;
    RECT pixels{};
    if (BufferArea(*buffer, area, &pixels))
        SetAlphaIn(*buffer, pixels, alpha, false);
    return S_OK;
}

// Sets colour and alpha to 0 in the area, or in the whole buffer for a null area. It does not add
// to alphaCalls.
__declspec(dllexport) HRESULT WINAPI BufferedPaintClear(HPAINTBUFFER handle, const RECT* area)
{
    Lock lock;
    PaintBuffer* buffer = LiveBuffer(handle);
    if (buffer == nullptr)
        return E_INVALIDARG;
    ::GdiFlush();
    RECT pixels{};
    if (BufferArea(*buffer, area, &pixels))
        SetAlphaIn(*buffer, pixels, 0, true);
    return S_OK;
}

// Gives direct access to the DIB's memory, top row first; the pointer ends with EndBufferedPaint.
// The row width is in pixels, not bytes.
__declspec(dllexport) HRESULT WINAPI GetBufferedPaintBits(HPAINTBUFFER handle, RGBQUAD** bits, int* rowWidth)
{
    Lock lock;
    PaintBuffer* buffer = LiveBuffer(handle);
    if (buffer == nullptr || bits == nullptr || rowWidth == nullptr)
        return E_INVALIDARG;
    *bits = reinterpret_cast<RGBQUAD*>(buffer->bits);
    *rowWidth = buffer->record.width;
    return S_OK;
}

__declspec(dllexport) HDC WINAPI GetBufferedPaintDC(HPAINTBUFFER handle)
{
    Lock lock;
    PaintBuffer* buffer = LiveBuffer(handle);
    return buffer != nullptr ? buffer->dc : nullptr;
}

__declspec(dllexport) HDC WINAPI GetBufferedPaintTargetDC(HPAINTBUFFER handle)
{
    Lock lock;
    PaintBuffer* buffer = LiveBuffer(handle);
    return buffer != nullptr ? buffer->target : nullptr;
}

__declspec(dllexport) HRESULT WINAPI GetBufferedPaintTargetRect(HPAINTBUFFER handle, RECT* rect)
{
    Lock lock;
    PaintBuffer* buffer = LiveBuffer(handle);
    if (buffer == nullptr || rect == nullptr)
        return E_INVALIDARG;
    *rect = buffer->rect;
    return S_OK;
}

__declspec(dllexport) HTHEME WINAPI OpenThemeData(HWND window, LPCWSTR classList)
{
    // The real theme goes first and outside the lock. The seam's own classes are only a fallback,
    // so a list that the real theme can open never yields a seam handle.
    HTHEME theme = g_realOpenThemeData != nullptr ? g_realOpenThemeData(window, classList) : nullptr;
    Lock lock;
    if (theme != nullptr) {
        g_themeClasses[theme] = classList != nullptr ? classList : L"";
        return theme;
    }
    // When a list names both seam classes, this one wins whatever their order in the list.
    if (ClassListNames(classList, g_controlPanelStyle.className))
        return reinterpret_cast<HTHEME>(&g_controlPanelStyle);
    if (ClassListNames(classList, g_compositedWindow.className))
        return reinterpret_cast<HTHEME>(&g_compositedWindow);
    return nullptr;
}

__declspec(dllexport) HRESULT WINAPI CloseThemeData(HTHEME theme)
{
    // Seam themes are static records, so there is nothing to free and their handles stay usable
    // after a close.
    if (IsSeamTheme(theme))
        return S_OK;
    {
        Lock lock;
        // Erased before the real close: once closed, the handle value could be given out again,
        // and a later erase would remove the new owner's entry.
        g_themeClasses.erase(theme);
    }
    return g_realCloseThemeData != nullptr ? g_realCloseThemeData(theme) : E_HANDLE;
}

__declspec(dllexport) HRESULT WINAPI GetThemeInt(HTHEME theme, int part, int state, int property, int* value)
{
    if (!IsSeamTheme(theme))
        return g_realGetThemeInt != nullptr ? g_realGetThemeInt(theme, part, state, property, value) : E_HANDLE;
    if (value == nullptr)
        return E_INVALIDARG;
    Lock lock;
    // Part and state play no role for a seam theme. The glow size is the one property offered, and
    // only by this class; all others are reported as missing.
    if (theme == &g_compositedWindow && property == TMT_TEXTGLOWSIZE && g_glowSize >= 0) {
        *value = g_glowSize;
        return S_OK;
    }
    return kPropertyMissing;
}

__declspec(dllexport) HRESULT WINAPI GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* colour)
{
    // Seam themes define no colours, so text drawn with them is black unless the caller passes
    // DTT_TEXTCOLOR.
    if (IsSeamTheme(theme))
        return kPropertyMissing;
    return g_realGetThemeColor != nullptr ? g_realGetThemeColor(theme, part, state, property, colour) : E_HANDLE;
}

__declspec(dllexport) HRESULT WINAPI DrawThemeTextEx(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                                                     DWORD flags, LPRECT rect, const DTTOPTS* options)
{
    if (theme == nullptr)
        return E_HANDLE;
    if (dc == nullptr || text == nullptr || rect == nullptr)
        return E_INVALIDARG;
    // A negative count means terminated text. It is resolved here because the copies below and
    // RecordText need a real length.
    if (count < 0)
        count = ::lstrlenW(text);
    const bool composited = options != nullptr && (options->dwFlags & DTT_COMPOSITED) != 0;
    // Plain text of a real theme is left to the real function and returns here, before anything is
    // recorded. Composited text, seam themes and a missing real function go on below.
    if (!composited && !IsSeamTheme(theme) && g_realDrawThemeTextEx != nullptr)
        return g_realDrawThemeTextEx(theme, dc, part, state, text, count, flags, rect, options);

    // An explicit colour in the options comes first, then the real theme's text colour, and black
    // is the starting value.
    COLORREF colour = RGB(0, 0, 0);
    if (options != nullptr && (options->dwFlags & DTT_TEXTCOLOR))
        colour = options->crText;
    else if (!IsSeamTheme(theme) && g_realGetThemeColor != nullptr)
        g_realGetThemeColor(theme, part, state, TMT_TEXTCOLOR, &colour);
    const int glowSize = options != nullptr && (options->dwFlags & DTT_GLOWSIZE) ? options->iGlowSize : 0;

    bool drawn = false;
    // Measuring draws nothing: DrawTextW updates rect, and drawn is set only to skip the fallback.
    // The record then holds the measured rectangle and is not marked composited.
    if (flags & DT_CALCRECT) {
        std::vector<wchar_t> copy(text, text + count);
        copy.resize(copy.size() + 5, L'\0');
        ::DrawTextW(dc, copy.data(), count, rect, flags);
        drawn = true;
    } else if (composited) {
        drawn = DrawCompositedText(dc, text, count, flags, *rect, colour, glowSize);
    }
    // Reached for text that is not composited, and for composited text whose context holds no
    // 32-bit DIB. The context's colour and background mode are put back afterwards.
    if (!drawn) {
        std::vector<wchar_t> copy(text, text + count);
        copy.resize(copy.size() + 5, L'\0');
        const COLORREF oldColour = ::SetTextColor(dc, colour);
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextW(dc, copy.data(), count, rect, flags);
        ::SetBkMode(dc, oldMode);
        ::SetTextColor(dc, oldColour);
    }
    // Taken only for the record, so that the drawing itself does not hold up other threads.
    Lock lock;
    RecordText(theme, text, count, flags, *rect, options, part, state, composited && drawn && !(flags & DT_CALCRECT));
    return S_OK;
}

// What the tests set and read.
__declspec(dllexport) void WINAPI SeamReset(void)
{
    // Clears what was recorded but not what was set: glow size, init result, live buffers and
    // known theme classes stay as they are.
    Lock lock;
    g_ended.clear();
    g_texts.clear();
    g_inits = 0;
    g_uninits = 0;
}

__declspec(dllexport) LONG WINAPI SeamBufferCount(void)
{
    Lock lock;
    return static_cast<LONG>(g_ended.size());
}

// Buffers are numbered in the order they ended, not the order they began. Both outputs are
// optional, so a test can read the record first and size its pixel array as width times height.
__declspec(dllexport) BOOL WINAPI SeamGetBuffer(LONG index, SeamBuffer* record, DWORD* pixels, LONG capacity)
{
    Lock lock;
    if (index < 0 || static_cast<size_t>(index) >= g_ended.size())
        return FALSE;
    const EndedBuffer& ended = g_ended[static_cast<size_t>(index)];
    if (record != nullptr)
        *record = ended.record;
    if (pixels != nullptr) {
        // The capacity counts pixels. A smaller array gets only the first ones, so 10 of 200 for a
        // capacity of 10, and a negative capacity copies nothing.
        const size_t n = std::min(ended.pixels.size(), static_cast<size_t>(std::max(capacity, 0L)));
        std::copy(ended.pixels.begin(), ended.pixels.begin() + static_cast<ptrdiff_t>(n), pixels);
    }
    return TRUE;
}

__declspec(dllexport) LONG WINAPI SeamTextCount(void)
{
    Lock lock;
    return static_cast<LONG>(g_texts.size());
}

__declspec(dllexport) BOOL WINAPI SeamGetText(LONG index, SeamText* record)
{
    Lock lock;
    // Records are numbered in the order they were added since the last SeamReset; a null record
    // counts as a failure.
    if (index < 0 || static_cast<size_t>(index) >= g_texts.size() || record == nullptr)
        return FALSE;
    *record = g_texts[static_cast<size_t>(index)];
    return TRUE;
}

// The glow size that "CompositedWindow::Window" reports; below 0 the theme has no such property.
__declspec(dllexport) void WINAPI SeamSetGlowSize(LONG size)
{
    Lock lock;
    g_glowSize = size;
}

__declspec(dllexport) void WINAPI SeamSetBufferedPaintInitResult(LONG result)
{
    // Applies to later BufferedPaintInit calls and lasts until it is set again.
    Lock lock;
    g_initResult = static_cast<HRESULT>(result);
}

__declspec(dllexport) LONG WINAPI SeamBufferedPaintInits(void)
{
    Lock lock;
    return g_inits;
}

__declspec(dllexport) LONG WINAPI SeamBufferedPaintUnInits(void)
{
    Lock lock;
    return g_uninits;
}

// Buffers begun and not yet ended.
__declspec(dllexport) LONG WINAPI SeamLiveBuffers(void)
{
    Lock lock;
    return static_cast<LONG>(g_live.size());
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(instance);
        ::InitializeCriticalSection(&g_lock);
        // A null handle does not stop the seam from loading: forwards then lead to the stub and
        // the wrapped functions stay null. Nothing here unloads the copy, since the pointers lead
        // into its code.
        HMODULE real = LoadSystemCopy(instance, L"uxtheme.dll", L"wine-uxtheme.dll");
        ResolveForwards(real, kForwards, sizeof kForwards / sizeof kForwards[0]);
        // The seam exports these names itself, so it fetches the real versions separately to call
        // them from its own.
        g_realOpenThemeData = RealFunction<OpenThemeDataFn>(real, "OpenThemeData");
        g_realCloseThemeData = RealFunction<CloseThemeDataFn>(real, "CloseThemeData");
        g_realGetThemeInt = RealFunction<GetThemeIntFn>(real, "GetThemeInt");
        g_realGetThemeColor = RealFunction<GetThemeColorFn>(real, "GetThemeColor");
        g_realDrawThemeTextEx = RealFunction<DrawThemeTextExFn>(real, "DrawThemeTextEx");
    }
    return TRUE;
}

}  // extern "C"
