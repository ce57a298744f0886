// The control library's buttons and its question dialog with the "Do not show this message again" box,
// shown by the control gallery and photographed for the tour.
#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "tests/common/ChildProcess.h"
#include "tests/e2e/ControlGallery.h"
#include "tests/e2e/E2eHarness.h"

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

// Lets the buttons' 50 ms timer see the pointer and their fades run out before a screenshot.
void LetAnimationsSettle(HWND window)
{
    for (int tick = 0; tick < 20; ++tick) {
        Settle(window);
        ::Sleep(50);
    }
}

}  // namespace

TEST(ControlGallery, OneButtonOfEachKind)
{
    ChildProcess gallery;
    ASSERT_TRUE(gallery.Start(GalleryPath(), L"buttons", {}));
    const std::wstring caption = TEXT(GALLERY_CAPTION);
    HWND window = WaitForGalleryDialog(gallery, caption.c_str());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ControlText(window, IDC_GALLERY_WINDOW), L"Window button") << "the class window keeps its text";

    // The pointer rests on the window-based command link, which lights up.
    const POINT hot = ScreenPointIn(window, IDC_GALLERY_WINDOW_TASK, 60, 20);
    ::SetCursorPos(hot.x, hot.y);
    LetAnimationsSettle(window);
    const std::string shot = SaveScreenshot("buttons");
    EXPECT_FALSE(shot.empty());

    // The first command link's face is white; its left margin holds no text.
    const POINT face = ScreenPointIn(window, IDC_GALLERY_TASK, 6, 10);
    EXPECT_EQ(ScreenPixel(face.x, face.y), kWhite);

    ASSERT_TRUE(Send(window, WM_CLOSE, 0, 0));
    DWORD code = 0xDEAD;
    EXPECT_TRUE(gallery.WaitForExit(kExitTimeoutMs, &code));
    EXPECT_EQ(code, static_cast<DWORD>(IDCANCEL));
}

TEST(ControlGallery, TheQuestionWithItsRememberBox)
{
    ChildProcess gallery;
    ASSERT_TRUE(gallery.Start(GalleryPath(), L"question", {}));
    HWND question = WaitForGalleryDialog(gallery, L"Application crash detected");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(question, IDC_TASK_DONT_SHOW)));
    EXPECT_EQ(ControlText(question, IDC_TASK_DONT_SHOW), L"Do not show this message again");
    ::SetCursorPos(0, 0);
    LetAnimationsSettle(question);
    EXPECT_FALSE(SaveScreenshot("question-dialog-remember").empty());

    ASSERT_TRUE(ClickButton(question, IDC_TASK_SECOND_COMMAND));
    DWORD code = 0xDEAD;
    EXPECT_TRUE(gallery.WaitForExit(kExitTimeoutMs, &code));
    EXPECT_EQ(code, 1u) << "the second command";
}
