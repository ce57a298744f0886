// The glass animation control with generated clips: an 8-bit clip written with biClrUsed 0 played from a
// file, a 24-bit clip played from a resource (through its temporary copy), frames drawn through buffers with
// the clip's transparent colour clear, frame ranges and repetitions, centring, the temporary file's life,
// and a clip that cannot be opened.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/glass/AeroSubclass.h"
#include "controls/glass/AnimationPlayback.h"
#include "tests/common/FileBytes.h"
#include "tests/common/PollUntil.h"
#include "tests/common/TempFolder.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/controls/glass/AviClip.h"
#include "tests/controls/glass/GlassTestSupport.h"

using namespace glasstest;

namespace {

constexpr WORD kClipResource = 7;
const std::vector<uint32_t> kSquares = {0x2040C0, 0xC04020, 0x20C040, 0xA0A020, 0x20A0A0, 0xA020A0};

// The folder of the clips and modules the tests make, removed at the end of the run.
std::wstring TempPath(const wchar_t* name)
{
    static TempFolder folder(L"TarnwickGlass");
    return folder.File(name);
}

bool Exists(const wchar_t* path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// A module holding the clip as resource "AVI" kClipResource: a copy of this test program with the resource
// added, loaded as data.
HMODULE ModuleWithClip(const std::vector<uint8_t>& clip, std::wstring* path)
{
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    *path = TempPath(L"glass-clip-module-") + L".exe";
    if (!::CopyFileW(self, path->c_str(), FALSE))
        return nullptr;
    HANDLE update = ::BeginUpdateResourceW(path->c_str(), FALSE);
    if (update == nullptr)
        return nullptr;
    const BOOL added = ::UpdateResourceW(update, L"AVI", MAKEINTRESOURCEW(kClipResource),
                                         MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<uint8_t*>(clip.data()),
                                         static_cast<DWORD>(clip.size()));
    if (!::EndUpdateResourceW(update, !added) || !added)
        return nullptr;
    return ::LoadLibraryExW(path->c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

DWORD Argb(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

// Which frame a buffer shows: the index of its square's colour at (x, y), or -1.
int FrameShown(const seam::Buffer& buffer, int x, int y)
{
    for (size_t i = 0; i < kSquares.size(); ++i)
        if (buffer.At(x, y) == Argb(kSquares[i]))
            return static_cast<int>(i);
    return -1;
}

class GlassAnimation : public GlassTest {
protected:
    void TearDown() override
    {
        if (m_module != nullptr)
            ::FreeLibrary(m_module);
        if (!m_modulePath.empty())
            ::DeleteFileW(m_modulePath.c_str());
        if (!m_clipPath.empty())
            ::DeleteFileW(m_clipPath.c_str());
        GlassTest::TearDown();
    }

    AnimationPlayback* Playback(HWND control) { return AeroStateOf(control)->animation; }
    bool Playing(HWND control) { return (AeroStateOf(control)->flags & ASF_PLAYING) != 0; }
    bool WaitUntilStopped(HWND control)
    {
        return PollUntil([&] { return !Playing(control); }, kPollBoundMs, 5);
    }

    HMODULE m_module = nullptr;
    std::wstring m_modulePath;
    std::wstring m_clipPath;
};

}  // namespace

TEST_F(GlassAnimation, EightBitClipPlaysItsFrameRangeWithTheFirstPixelsColourTransparent)
{
    avi::ClipShape shape;
    shape.bitCount = 8;
    shape.squareColours = kSquares;
    m_clipPath = TempPath(L"glass-clip8-") + L".avi";
    ASSERT_TRUE(WriteFileBytes(m_clipPath, avi::MakeClip(shape)));

    HWND animation = Add(ANIMATE_CLASSW, L"", ACS_TRANSPARENT, RECT{10, 10, 60, 50});
    ::SendMessageW(animation, ACM_OPENW, 0, reinterpret_cast<LPARAM>(m_clipPath.c_str()));
    AnimationPlayback* playback = Playback(animation);
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(playback->stream, nullptr);
    EXPECT_EQ(playback->frameCount, 6u);
    EXPECT_EQ(playback->frameInterval, 20);
    // Frame 0's first pixel is palette entry 0; with biClrUsed 0 the table has 256 entries before the pixels.
    EXPECT_EQ(playback->transparentColor, RGB(0xFF, 0x00, 0xFF));
    // Without ACS_AUTOPLAY the open shows frame 0 once and stops.
    ASSERT_TRUE(WaitUntilStopped(animation));

    // Frames 2 to 4, repeated once: two passes, then the request stops itself.
    m_uxtheme.Reset();
    ::SendMessageW(animation, ACM_PLAY, 1, MAKELPARAM(2, 4));
    EXPECT_NE(playback->thread, nullptr);
    ASSERT_TRUE(WaitUntilStopped(animation));
    EXPECT_EQ(playback->thread, nullptr);
    // A tick still queued from the frame thread when the play ended draws nothing.
    ::SendMessageW(animation, AeroStateOf(animation)->redrawMessage, RedrawNextFrame, 0);
    const std::vector<seam::Buffer> buffers = m_uxtheme.Buffers();
    std::vector<int> shown;
    for (const seam::Buffer& buffer : buffers) {
        if (buffer.record.width != 50 || buffer.record.height != 40)
            continue;
        const int frame = FrameShown(buffer, 20, 15);
        if (frame >= 0 && (shown.empty() || shown.back() != frame))
            shown.push_back(frame);
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 2, 3, 4}));

    ASSERT_FALSE(buffers.empty());
    const seam::Buffer& last = buffers.back();
    EXPECT_EQ(last.record.paintFlags, static_cast<DWORD>(BPPF_ERASE));
    EXPECT_EQ(last.AlphaAt(2, 2), 0) << "the transparent colour";
    EXPECT_EQ(last.AlphaAt(20, 15), 255) << "the square";
    EXPECT_EQ(last.AlphaAt(45, 35), 0) << "outside the frame";
}

TEST_F(GlassAnimation, ResourceClipOpensFromItsTemporaryCopyCentredAndTheCopyGoesWithTheControl)
{
    avi::ClipShape shape;
    shape.bitCount = 24;
    shape.background = 0x008000;
    shape.squareColours = {kSquares[0], kSquares[1], kSquares[2]};
    m_module = ModuleWithClip(avi::MakeClip(shape), &m_modulePath);
    ASSERT_NE(m_module, nullptr) << ::GetLastError();

    HWND animation = Add(ANIMATE_CLASSW, L"", ACS_CENTER | ACS_TRANSPARENT, RECT{10, 10, 111, 60});
    ::SendMessageW(animation, ACM_OPENW, reinterpret_cast<WPARAM>(m_module), kClipResource);
    AnimationPlayback* playback = Playback(animation);
    ASSERT_NE(playback, nullptr);
    // The copy's handle is closed before the clip is opened exclusively, so the clip opens.
    ASSERT_NE(playback->stream, nullptr);
    const std::wstring firstCopy = playback->tempFileName;
    EXPECT_TRUE(Exists(firstCopy.c_str()));
    EXPECT_EQ(playback->transparentColor, RGB(0x00, 0x80, 0x00)) << "a 24-bit frame's first pixel";
    ASSERT_TRUE(WaitUntilStopped(animation));

    // A 40 × 30 frame in a 101 × 50 control is drawn at (30, 10); its square starts at (40, 18).
    m_uxtheme.Reset();
    ::PostMessageW(animation, AeroStateOf(animation)->redrawMessage, RedrawCurrentFrame, 0);
    ASSERT_TRUE(PollUntil([&] { return !m_uxtheme.Buffers().empty(); }, kPollBoundMs, 5));
    const seam::Buffer frame = m_uxtheme.Buffers().back();
    ASSERT_EQ(frame.record.width, 101);
    EXPECT_EQ(frame.At(40, 18), Argb(kSquares[0]));
    EXPECT_EQ(frame.At(59, 31), Argb(kSquares[0]));
    EXPECT_EQ(frame.AlphaAt(39, 18), 0);
    EXPECT_EQ(frame.AlphaAt(60, 31), 0);
    EXPECT_EQ(frame.AlphaAt(32, 12), 0) << "the green background is the transparent colour";

    // A second open stops, deletes the first copy and reuses the record and the DrawDib handle.
    const HDRAWDIB drawDib = playback->drawDib;
    ::SendMessageW(animation, ACM_OPENW, reinterpret_cast<WPARAM>(m_module), kClipResource);
    EXPECT_EQ(Playback(animation), playback);
    EXPECT_EQ(playback->drawDib, drawDib);
    EXPECT_FALSE(Exists(firstCopy.c_str()));
    const std::wstring secondCopy = playback->tempFileName;
    EXPECT_TRUE(Exists(secondCopy.c_str()));

    // Destroyed while playing without end: the thread stops first, the copy is deleted.
    ::SendMessageW(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    EXPECT_NE(playback->thread, nullptr);
    ::DestroyWindow(animation);
    EXPECT_FALSE(Exists(secondCopy.c_str()));
}

TEST_F(GlassAnimation, AClipThatCannotBeOpenedStartsNoThreadAndPaintsByCapture)
{
    HWND animation = Add(ANIMATE_CLASSW, L"", 0, RECT{10, 10, 60, 50});
    const std::wstring missing = TempPath(L"no-such-clip-") + L".avi";
    ::SendMessageW(animation, ACM_OPENW, 0, reinterpret_cast<LPARAM>(missing.c_str()));
    AnimationPlayback* playback = Playback(animation);
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->stream, nullptr);
    EXPECT_EQ(playback->frameInterval, 0);

    ::SendMessageW(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    EXPECT_TRUE(Playing(animation));
    EXPECT_EQ(playback->thread, nullptr) << "nothing to pace";
    EXPECT_EQ(playback->stopEvent, nullptr);

    const std::vector<seam::Buffer> buffers = Repaint(animation);
    ASSERT_FALSE(buffers.empty()) << "the control's own painting, captured";
    EXPECT_EQ(buffers.back().record.width, 50);
    ::SendMessageW(animation, ACM_STOP, 0, 0);
    EXPECT_FALSE(Playing(animation));
}
