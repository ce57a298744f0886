// The small controls of the pages in real windows: the rich edit control showing resource documents, the
// embedded white sheet, the link on white, the edit in its owner's colours and the logo band.
#include <gtest/gtest.h>

#include <string>

#include "controls/labels/CBackgroundLogo.h"
#include "controls/sheets/COurLinkCtrl.h"
#include "controls/sheets/COurMFCPropertyPage.h"
#include "controls/text/CReadOnlyEdit.h"
#include "controls/text/CRichEditCtrlGS.h"
#include "controls/sheets/CWhitePropertySheet.h"
#include "controls/COurVisualManager.h"
#include "tests/afx/DialogTemplate.h"
#include "tests/common/HostWindow.h"
#include "tests/common/WindowTestSupport.h"

namespace {

constexpr UINT kFormattedDocument = 9001;
constexpr UINT kPlainDocument = 9002;
constexpr UINT kMissingDocument = 9099;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);
// Written over the tab window's GWLP_USERDATA further down, to show that the tabs keep nothing
// they need there.
constexpr LONG_PTR kGlassPassOverTag = 0x11223344;

// A grey modeless dialog to put controls on.
class Host : public HostDialog {
public:
    // SWP_NOZORDER makes SetWindowPos ignore its null insert-after handle, so only place and size
    // change. The grey is there for contrast: a white pixel in a capture must have been painted by
    // the control itself.
    Host() : HostDialog(L"Controls host", kGrey) { SetWindowPos(nullptr, 20, 20, 420, 320, SWP_NOZORDER); }
};

std::wstring TextOf(CWnd& control)
{
    CString text;
    control.GetWindowText(text);
    return std::wstring(text);
}

// The static local loads the library on the first call only. Its handle is never freed, so the
// window class RICHEDIT50W that the library registers stays available for the rest of the process.
bool IsRichEditLoaded()
{
    static const bool loaded = ::LoadLibraryW(L"MSFTEDIT.DLL") != nullptr;
    return loaded;
}

}  // namespace

TEST(RichEditGS, ShowsRtfFormattedAndOtherDocumentsAsTheyStand)
{
    // Has to come before Create: without the library the window class does not exist and no
    // control could be made.
    ASSERT_TRUE(IsRichEditLoaded());
    Host host;
    struct Case {
        UINT document;
        std::wstring shown;
    } cases[] = {
        {kFormattedDocument, L"Bold words"},
        {kPlainDocument, L"Plain {\\b braces} stay"},
        {kMissingDocument, L""},
    };
    // Each document gets a new control, so text left by one case cannot pass for the result of the
    // next. The last case relies on this: an id without a resource must leave the control empty.
    for (const Case& c : cases) {
        CRichEditCtrlGS edit;
        ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE | ES_READONLY, CRect(5, 5, 300, 100), &host, 100));
        wchar_t className[32] = {};
        ::GetClassNameW(edit.m_hWnd, className, 32);
        EXPECT_EQ(lstrcmpiW(className, L"RICHEDIT50W"), 0) << "rich edit 5.0";
        // ES_SELECTIONBAR is not among the styles passed to Create above, so the control has to
        // add it on its own.
        EXPECT_TRUE(edit.GetStyle() & ES_SELECTIONBAR);
        edit.LoadRtfResource(c.document);
        EXPECT_EQ(TextOf(edit), c.shown) << "document " << c.document;
        edit.DestroyWindow();
    }
}

TEST(WhitePropertySheet, ShowsWhiteFlatTabsWithoutButtonsAndSurvivesTheGlassTag)
{
    // Installed before the sheet exists, so that the tabs are created and painted under it, and
    // removed again by DestroyInstance at the end of the test so that later tests do not inherit
    // it.
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    Host host;
    // Declared before the pages and therefore destroyed after them: each page keeps a pointer to
    // its template in m_psp.pResource.
    Template shapeA(L"First", 1, Template::kPage), shapeB(L"Second", 1, Template::kPage);
    struct Page : COurMFCPropertyPage {
        explicit Page(const Template& shape) : COurMFCPropertyPage(0)
        {
            // PSP_DLGINDIRECT makes the page take its dialog from the memory at pResource instead
            // of from a resource id, which is why the base class gets 0.
            m_psp.dwFlags |= PSP_DLGINDIRECT;
            m_psp.pResource = shape.Get();
        }
    } a(shapeA), b(shapeB);
    CWhitePropertySheet sheet;
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    ASSERT_TRUE(sheet.Create(&host, WS_CHILD | WS_VISIBLE | DS_CONTROL));
    EXPECT_FALSE(sheet.GetStyle() & DS_3DLOOK);
    EXPECT_TRUE(sheet.GetTab().IsFlatFrame());
    EXPECT_FALSE(sheet.GetTab().IsDrawFrame());
    HWND tabs = sheet.GetTab().m_hWnd;
    ASSERT_NE(tabs, nullptr);
    // Window properties are stored apart from GWLP_USERDATA, so the procedure kept here survives
    // the tag written over the user data below.
    EXPECT_NE(::GetPropW(tabs, CWhitePropertySheet::kPreviousTabProcProperty), nullptr);

    int visibleButtons = 0;
    for (HWND child = ::GetWindow(sheet.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, 16);
        // Adds 1 for a child that is both a button and visible. Hidden buttons are allowed; only
        // the sheet's direct children are visited.
        visibleButtons += lstrcmpiW(className, L"Button") == 0 && ::IsWindowVisible(child);
    }
    EXPECT_EQ(visibleButtons, 0) << "no buttons of its own";

    // Given another size, the tabs span the sheet and the page fills their display area.
    sheet.MoveWindow(0, 0, 360, 240);
    CRect tabArea, pageRect;
    ::GetWindowRect(tabs, &tabArea);
    sheet.ScreenToClient(&tabArea);
    EXPECT_EQ(tabArea, CRect(0, 0, 360, 240));
    // With FALSE, AdjustRect shrinks the tab control's window rectangle to its display area, so
    // from here on tabArea is the place where the page belongs. Both rectangles are in the sheet's
    // client coordinates when they are compared.
    sheet.GetTab().AdjustRect(FALSE, &tabArea);
    a.GetWindowRect(&pageRect);
    sheet.ScreenToClient(&pageRect);
    EXPECT_EQ(pageRect, tabArea);

    // The main window writes its tag into every descendant's user data: the tabs must keep working.
    ::SetWindowLongPtrW(tabs, GWLP_USERDATA, kGlassPassOverTag);
    // Two pages were added, so 2 shows that messages still get through the tabs' window procedure
    // after the overwrite.
    EXPECT_EQ(::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(tabs, WM_ERASEBKGND, reinterpret_cast<WPARAM>(::GetDC(tabs)), 0), 1) << "erases nothing";
    ::RedrawWindow(tabs, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const wintest::Pixels pixels = wintest::Capture(tabs);
    CRect second, client;
    ::SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    ::GetClientRect(tabs, &client);
    // Three pixels from the right edge and just under the top of the second tab lies the empty
    // strip next to the tabs; the next check takes the bottom-left corner, where a border would
    // show.
    EXPECT_EQ(pixels.At(client.right - 3, second.top + 2), kWhite) << "beside the tabs";
    EXPECT_EQ(pixels.At(client.left, client.bottom - 1), kWhite) << "no frame around the pages";
    sheet.DestroyWindow();
    // Destroying the sheet destroys its child windows too, so the old tab handle must no longer
    // name a window.
    EXPECT_EQ(::IsWindow(tabs), FALSE);
    CMFCVisualManager::DestroyInstance();
}

TEST(OurLinkCtrl, ShowsNoGreyFaceAndNoFocusRectangleOnAGreyParent)
{
    Host host;
    COurLinkCtrl link;
    ASSERT_TRUE(link.Create(L"Run", WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 200, 40), &host, 55));
    // The link needs the focus before it is redrawn; without it no focus rectangle would be due
    // and the border check would prove nothing.
    link.SetFocus();
    link.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const wintest::Pixels pixels = wintest::Capture(link.m_hWnd);
    int white = 0, other = 0, linkColoured = 0;
    for (int x = 0; x < pixels.width; ++x) {
        for (int y : {0, pixels.height - 1}) {  // the border, where a focus rectangle would be
            white += pixels.At(x, y) == kWhite;
            other += pixels.At(x, y) != kWhite;
        }
    }
    for (COLORREF p : pixels.data)
        linkColoured += p == CMFCLinkCtrl::kLinkColour;
    EXPECT_EQ(other, 0) << "white all along the border: no grey face, no focus rectangle";
    // Guards the check above: with an empty capture the loop would count nothing and other would
    // be 0 as well.
    EXPECT_GT(white, 0);
    // A minimum rather than an exact count, since the number of pixels in the letters depends on
    // the font.
    EXPECT_GT(linkColoured, 10);
    EXPECT_EQ(link.GetFaceColor(), kWhite);
}

TEST(ReadOnlyEdit, PaintsInTheColoursItsOwnerSet)
{
    Host host;
    CReadOnlyEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE | ES_READONLY, CRect(10, 10, 200, 80), &host, 66));
    edit.m_textColour = 0xC0C0C0;
    edit.m_backgroundColour = 0x402000;
    // The brush is made from the colour set just above, so the order matters. A COLORREF is
    // 0x00BBGGRR: 0x402000 is blue 0x40, green 0x20 and no red.
    edit.m_backgroundBrush.CreateSolidBrush(edit.m_backgroundColour);
    edit.SetWindowText(L"log");
    edit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const wintest::Pixels pixels = wintest::Capture(edit.m_hWnd);
    // Five pixels in from the bottom-right corner is well away from the short text at the top
    // left, so this reads pure background.
    EXPECT_EQ(pixels.At(pixels.width - 5, pixels.height - 5), static_cast<COLORREF>(0x402000));
}

TEST(BackgroundLogo, HoldsTheLogoBitmapOfTheResources)
{
    CBackgroundLogo logo;
    ASSERT_NE(logo.LogoBitmap(), nullptr);
    BITMAP info{};
    ::GetObjectW(logo.LogoBitmap(), sizeof info, &info);
    // A bitmap 60 pixels high would have to be more than 300 wide. If GetObjectW failed, info
    // would stay zero and the check would fail too, as 0 is not greater than 0.
    EXPECT_GT(info.bmWidth, info.bmHeight * 5) << "a band";
}
