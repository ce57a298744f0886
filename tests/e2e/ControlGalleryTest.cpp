// The control library's buttons and its question dialog with the "Do not show this message again" box,
// shown by the control gallery and photographed for the tour.
#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/PollUntil.h"
#include "tests/e2e/ControlGallery.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/ScreenArea.h"

using namespace e2e;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

std::wstring GalleryPath()
{
    return ExecutableDirectory() + L"control_gallery.exe";
}

// A dialog of the gallery, once it shows.
HWND WaitForGalleryDialog(const ChildProcess& gallery, const wchar_t* caption)
{
    return WaitForTopLevel(gallery.Id(), L"#32770", caption, kStartTimeoutMs, gallery.Handle());
}

POINT ScreenPointIn(HWND dialog, int id, int dx, int dy)
{
    RECT r{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    return POINT{r.left + dx, r.top + dy};
}

// The gallery's answer to one of its questions (ControlGallery.h) about a button; -1 when it gave none.
LRESULT AskGallery(HWND window, UINT question, int id)
{
    LRESULT answer = -1;
    return Send(window, question, static_cast<WPARAM>(id), 0, &answer) ? answer : -1;
}

// Until the button under the pointer is hot and has handled more ticks of its 50 ms timer since then than
// the longest fade takes (8): its light-up has run out, and so has every other button's fade, which the
// same thread steps on the same timer period.
bool WaitUntilLitAndAtRest(HWND window, int id)
{
    constexpr LRESULT kLongestFadeTicks = 8;
    if (!PollUntil([&] { return AskGallery(window, GALLERY_BUTTON_HOT, id) == 1; }, kMessageTimeoutMs))
        return false;
    const LRESULT lit = AskGallery(window, GALLERY_BUTTON_TICKS, id);
    return lit >= 0 && PollUntil([&] { return AskGallery(window, GALLERY_BUTTON_TICKS, id) > lit + kLongestFadeTicks; },
                                 kMessageTimeoutMs);
}

}  // namespace

TEST(ControlGallery, OneButtonOfEachKind)
{
    ChildProcess gallery;
    ::SetCursorPos(0, 0);  // no button lights up before the pointer is put on one
    ASSERT_TRUE(gallery.Start(GalleryPath(), L"buttons", {}));
    const std::wstring caption = TEXT(GALLERY_CAPTION);
    HWND window = WaitForGalleryDialog(gallery, caption.c_str());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ControlText(window, IDC_GALLERY_WINDOW), L"Window button") << "the class window keeps its text";

    // The pointer rests on the window-based command link, which lights up.
    const POINT hot = ScreenPointIn(window, IDC_GALLERY_WINDOW_TASK, 60, 20);
    ::SetCursorPos(hot.x, hot.y);
    ASSERT_TRUE(WaitUntilLitAndAtRest(window, IDC_GALLERY_WINDOW_TASK));
    const std::string shot = SaveScreenshot("buttons", window);
    EXPECT_FALSE(shot.empty());

    // The first command link's face is white; its left margin holds no text.
    const POINT face = ScreenPointIn(window, IDC_GALLERY_TASK, 6, 10);
    const ScreenArea link = ReadScreenUntil(ScreenRect(::GetDlgItem(window, IDC_GALLERY_TASK)),
                                            [&](const ScreenArea& s) { return s.At(face.x, face.y) == kWhite; });
    EXPECT_EQ(link.At(face.x, face.y), kWhite);

    ASSERT_TRUE(Send(window, WM_CLOSE, 0, 0));
    DWORD code = 0xDEAD;
    EXPECT_TRUE(gallery.WaitForExit(kExitTimeoutMs, &code));
    EXPECT_EQ(code, static_cast<DWORD>(IDCANCEL));
}

TEST(ControlGallery, TheQuestionWithItsRememberBox)
{
    ChildProcess gallery;
    // The pointer is away before the dialog shows: no command link lights up, so none fades afterwards.
    ::SetCursorPos(0, 0);
    ASSERT_TRUE(gallery.Start(GalleryPath(), L"question", {}));
    HWND question = WaitForGalleryDialog(gallery, L"Application crash detected");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(question, IDC_TASK_DONT_SHOW)));
    EXPECT_EQ(ControlText(question, IDC_TASK_DONT_SHOW), L"Do not show this message again");
    ASSERT_TRUE(Settle(question));
    EXPECT_FALSE(SaveScreenshot("question-dialog-remember", question).empty());

    ASSERT_TRUE(ClickButton(question, IDC_TASK_SECOND_COMMAND));
    DWORD code = 0xDEAD;
    EXPECT_TRUE(gallery.WaitForExit(kExitTimeoutMs, &code));
    EXPECT_EQ(code, 1u) << "the second command";
}
