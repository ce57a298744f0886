// The agreement and the notice in this process, run modally on the test's thread and driven from a helper
// thread as a user drives them: where the document sits, what it says, and what each way of ending leaves
// in the dialog's flag.
#include <gtest/gtest.h>

#include <string>

#include "app/AppTexts.h"
#include "app/firstrun/CEulaDlg.h"
#include "app/firstrun/CImportantNoticeDlg.h"
#include "controls/SharedFonts.h"
#include "resources/resource.h"
#include "tests/common/MessageBoxWatcher.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// Expected gap, in pixels, between the document and the dialog's edges, and between the document
// and the buttons below it.
constexpr int kMargin = 10;

// What a helper thread saw of a running first-run dialog.
struct Seen {
    // The control rectangles are compared directly with the client rectangle, so they must be in
    // the dialog's client coordinates. The helper thread fills the struct, and the test may read
    // it only after that thread has been joined.
    RECT client{};
    RECT document{};
    RECT accept{};
    RECT icon{};
    bool documentVisible = false;
    std::wstring text;
    std::wstring heading;
};

class FirstRunDialogs : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. A rich edit window class exists only while
    // its library is loaded, so the library has to come before any dialog that holds such a
    // control.
    static void SetUpTestSuite()
    {
        ::LoadLibraryW(kRichEditLibrary);
        CreateAppFonts(::GetDesktopWindow());
    }

    // Runs the dialog; once it is shown, records it and ends it with `end` (a message to the dialog).
    template <typename Dialog>
    INT_PTR Run(Dialog& dialog, const wchar_t* caption, UINT msg, WPARAM wParam, Seen* seen)
    {
        // The script has to be started before DoModal, which does not return until the dialog
        // ends. It takes all its readings first and posts the ending message last, because the
        // controls are gone once the dialog has closed.
        wintest::ModalScript script([&] {
            HWND window = wintest::WaitForDialog(caption);
            if (window == nullptr) {
                ADD_FAILURE() << "the dialog did not come";
                return;
            }
            ::GetClientRect(window, &seen->client);
            seen->document = wintest::ControlRect(window, IDC_DOCUMENT_VIEW);
            seen->accept = wintest::ControlRect(window, IDOK);
            seen->icon = wintest::ControlRect(window, IDC_NOTICE_ICON);
            HWND document = ::GetDlgItem(window, IDC_DOCUMENT_VIEW);
            seen->documentVisible = document != nullptr && ::IsWindowVisible(document);
            seen->text = WindowText(document);
            seen->heading = wintest::ControlText(window, IDC_NOTICE_HEADING);
            ::PostMessageW(window, msg, wParam, 0);
        });
        const INT_PTR result = dialog.DoModal();
        // The script writes through seen and captures this call's arguments by reference, so it
        // must have finished before Run returns.
        script.Join();
        return result;
    }
};

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

}  // namespace

TEST_F(FirstRunDialogs, TheAgreementShowsItsDocumentAboveTheButtonsAndEachWayOfEndingIsRecorded)
{
    struct Case {
        const char* how;
        UINT msg;
        WPARAM wParam;
        INT_PTR result;
        int accepted;
    };
    // Only the accept button gives IDOK and sets the flag; the other three ways must all give
    // IDCANCEL and leave it 0. The Esc row relies on Run posting its message: the modal loop turns
    // a queued key into a cancel, which a key sent straight to the window procedure would bypass.
    const Case cases[] = {
        {"accept button", WM_COMMAND, IDOK, IDOK, 1},
        {"decline button", WM_COMMAND, IDCANCEL, IDCANCEL, 0},
        {"Esc", WM_KEYDOWN, VK_ESCAPE, IDCANCEL, 0},
        {"close box", WM_SYSCOMMAND, SC_CLOSE, IDCANCEL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A new dialog for each row, so the 1 left by the accept row cannot carry over into the
        // rows that expect 0.
        CEulaDlg dialog;
        Seen seen;
        EXPECT_EQ(Run(dialog, kEulaDialogTitle, c.msg, c.wParam, &seen), c.result);
        EXPECT_EQ(dialog.m_accepted, c.accepted);
        EXPECT_TRUE(seen.documentVisible);
        EXPECT_EQ(seen.document.left, kMargin);
        EXPECT_EQ(seen.document.top, kMargin);
        EXPECT_EQ(seen.document.right, seen.client.right - kMargin);
        // The bottom edge is measured from the button's top, not from the client area, so the
        // check holds wherever the dialog places its buttons.
        EXPECT_EQ(seen.document.bottom, seen.accept.top - kMargin) << "above the accept button";
        EXPECT_TRUE(Contains(seen.text, L"End User License Agreement"));
        EXPECT_TRUE(Contains(seen.text, L"Brakmoorwell LLC")) << "the agreement names the maker";
        // The control word \rtf would be visible in the text if the document had been loaded as
        // plain text.
        EXPECT_FALSE(Contains(seen.text, L"\\rtf")) << "read as RTF, not shown as its source";
    }
}

TEST_F(FirstRunDialogs, TheAgreementInViewModeFillsTheDialogWithoutButtons)
{
    CEulaDlg dialog;
    // Has to be set before the dialog runs, because the layout is read as soon as the window is
    // found.
    dialog.m_acceptMode = 0;
    Seen seen;
    EXPECT_EQ(Run(dialog, kEulaDialogTitle, WM_KEYDOWN, VK_ESCAPE, &seen), IDCANCEL);
    EXPECT_EQ(dialog.m_accepted, 0);
    // In this mode the button still exists but is parked at -1000, -1000, so the document can take
    // the space down to the bottom margin.
    EXPECT_EQ(seen.accept.left, -1000) << "the accept button is out of sight";
    EXPECT_EQ(seen.accept.top, -1000);
    EXPECT_EQ(seen.document.top, kMargin);
    EXPECT_EQ(seen.document.bottom, seen.client.bottom - kMargin) << "down to the bottom";
    EXPECT_TRUE(Contains(seen.text, L"Brakmoorwell LLC"));
}

TEST_F(FirstRunDialogs, TheNoticeShowsTheRisksBetweenItsIconAndItsButtons)
{
    struct Case {
        const char* how;
        UINT msg;
        WPARAM wParam;
        int accepted;
    };
    const Case cases[] = {
        {"accept button", WM_COMMAND, IDOK, 1},
        {"decline button", WM_COMMAND, IDCANCEL, 0},
        {"close box", WM_SYSCOMMAND, SC_CLOSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CImportantNoticeDlg dialog;
        Seen seen;
        // The result of DoModal is not checked here; the flag alone tells an accepted notice from
        // a declined one.
        Run(dialog, kNoticeDialogTitle, c.msg, c.wParam, &seen);
        EXPECT_EQ(dialog.m_accepted, c.accepted);
        EXPECT_NE(dialog.m_icon.m_icon, nullptr) << "the warning icon";
        EXPECT_EQ(seen.heading, L"Please read the following text carefully and check if you agree with it:");
        // The notice's document starts 8 pixels below the icon instead of at the top margin; its
        // other three edges keep kMargin, as in the agreement.
        EXPECT_EQ(seen.document.top, seen.icon.bottom + 8);
        EXPECT_EQ(seen.document.bottom, seen.accept.top - kMargin);
        EXPECT_EQ(seen.document.left, kMargin);
        EXPECT_EQ(seen.document.right, seen.client.right - kMargin);
        // Everything the notice must tell.
        for (const wchar_t* part : {L"drives your processor directly", L"hang", L"crash", L"restart",
                                    L"lost", L"thermal limits", L"damage", L"Back up", L"voltage optimization wizard",
                                    L"by hand"})
            EXPECT_TRUE(Contains(seen.text, part)) << std::string(part, part + wcslen(part));
    }
}
