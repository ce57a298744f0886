/*
 * Checks that the dialogs, icons, bitmaps, strings and RTF documents linked into the test
 * executable load and have the expected shape. Dialog tests run a template through Probe, whose
 * init handler copies out caption, control styles and width and then closes the dialog, so the
 * test reads those fields after DoModal returns. Other resources are loaded straight from the
 * executable's own module, which is what a null module name or handle selects.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/afx/afx.h"
#include "resources/resource.h"

namespace {

// Runs a dialog template, records what a caller would read from it, and ends it at once.
class Probe : public CDialog {
public:
    explicit Probe(UINT id) : CDialog(id) {}
    BOOL OnInitDialog() override
    {
        // The base handler runs first, so the readings below see the dialog as it leaves it.
        CDialog::OnInitDialog();
        GetWindowText(caption);
        for (int id : {IDC_LOGO, IDC_STATUS_TEXT, IDC_STATUS_ICON, IDC_TASK_ICON, IDC_TASK_INSTRUCTION, IDC_TASK_CONTENT,
                       IDC_TASK_QUESTION, IDC_TASK_FIRST_COMMAND, IDC_TASK_SECOND_COMMAND, IDC_TASK_SEPARATOR,
                       IDC_TASK_DONT_SHOW, IDOK, IDCANCEL, IDC_NOTICE_ICON, IDC_NOTICE_HEADING})
            if (HWND control = ::GetDlgItem(m_hWnd, id))
                styles[id] = static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE));
        RECT client{};
        GetClientRect(&client);
        // Pixel widths depend on the dialog font, so the width is converted back to dialog units.
        // Mapping 4 horizontal units gives their size in pixels; if that is 6, a client 555 pixels
        // wide yields 555 * 4 / 6 = 370. The division truncates.
        RECT units{0, 0, 4, 8};
        ::MapDialogRect(m_hWnd, &units);
        widthUnits = client.right * 4 / units.right;
        // IDOK becomes DoModal's result, which the tests assert before they trust the recorded
        // fields.
        EndDialog(IDOK);
        return TRUE;
    }
    CString caption;
    std::map<int, DWORD> styles;
    int widthUnits = 0;
};

// Returns the bitmap's size in pixels, or 0 by 0 when it can't be loaded, so a missing resource
// fails the caller's size check.
SIZE BitmapSize(UINT id)
{
    BITMAP info{};
    // Zero width and height without LR_DEFAULTSIZE keep the resource's own size instead of scaling
    // it.
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
    if (!bitmap)
        return SIZE{0, 0};
    ::GetObjectW(bitmap, sizeof(info), &info);
    ::DeleteObject(bitmap);
    return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

TEST(Resources, MainWindowTemplateHasItsThreeControls)
{
    Probe main(IDD_TARNWICK_DIALOG);
    ASSERT_EQ(main.DoModal(), IDOK);
    EXPECT_EQ(main.caption, L"Tarnwick");
    EXPECT_EQ(main.widthUnits, 491);
    EXPECT_EQ(main.styles.count(IDC_LOGO), 1u);
    EXPECT_EQ(main.styles.count(IDC_STATUS_TEXT), 1u);
    EXPECT_EQ(main.styles.count(IDC_STATUS_ICON), 1u);
}

TEST(Resources, QuestionTemplateHasItsControls)
{
    Probe question(IDD_TASKDIALOG);
    ASSERT_EQ(question.DoModal(), IDOK);
    EXPECT_EQ(question.widthUnits, 277);
    // Eight is the number of IDC_TASK_ ids Probe looks for. This must come before the lookups
    // below, because operator[] inserts a zero style for an absent id and would change the size.
    ASSERT_EQ(question.styles.size(), 8u);
    // Button types are values within the masked bits, not separate flags, so they are masked and
    // compared whole. BS_MULTILINE lies outside the mask and is tested as a flag.
    EXPECT_EQ(question.styles[IDC_TASK_FIRST_COMMAND] & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_EQ(question.styles[IDC_TASK_SECOND_COMMAND] & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_TRUE(question.styles[IDC_TASK_SECOND_COMMAND] & BS_MULTILINE);
    EXPECT_EQ(question.styles[IDC_TASK_DONT_SHOW] & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
    EXPECT_EQ(question.styles[IDC_TASK_SEPARATOR] & SS_TYPEMASK, static_cast<DWORD>(SS_ETCHEDHORZ));
}

TEST(Resources, IconsBitmapsAndStringsLoad)
{
    // Every icon the program loads by its number.
    for (UINT id : {IDI_TARNWICK, IDI_TASK_WARNING, IDI_STATUS, IDI_POWER_MONITOR, IDI_CONFIGURE, IDI_RESTORE,
                    IDI_BATTERY, IDI_AC_POWER, IDI_NOTICE, IDI_WIZARD_POLICY, IDI_WIZARD_VOLTAGE, IDI_WIZARD_HEADER,
                    IDI_FINISHED, IDI_WIZARD, IDI_VOLTAGE}) {
        // Loaded without LR_SHARED, so the test owns the handle and destroys it.
        HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
        EXPECT_NE(icon, nullptr) << id;
        if (icon)
            ::DestroyIcon(icon);
    }
    EXPECT_EQ(BitmapSize(IDB_COMMAND_ARROW).cx, 14);
    EXPECT_EQ(BitmapSize(IDB_COMMAND_ARROW_HOT).cy, 14);
    EXPECT_GT(BitmapSize(IDB_LOGO).cx, 600) << "spans the main window's 491 dialog units";

    const struct {
        UINT id;
        const wchar_t* text;
    } strings[] = {{IDS_ABOUTBOX, L"&About Tarnwick..."},        {IDS_DONT_SHOW_AGAIN, L"Do not show this message again"},
                   {IDS_OFF, L"Off"},                            {IDS_ON, L"On"},
                   {IDS_TRAY_TIP, L"Tarnwick"},                  {IDS_ENABLE_MANAGEMENT, L"&Enable CPU Management"},
                   {IDS_DISABLE_MANAGEMENT, L"&Disable CPU Management"}, {IDS_ENABLE_THROTTLING, L"Enable Throttling"},
                   {IDS_DISABLE_THROTTLING, L"Disable Throttling"},
                   {IDS_OPTIMIZATION_SUCCEEDED,
                    L"Congratulations! Power Optimization Session has been completed successfully! After you click "
                    L"\"Finish\" lowest stable voltages will be applied to the CPU speed management policy. Click on "
                    L"'Cancel' if you do not wish voltages to be applied."}};
    for (const auto& s : strings) {
        CString text;
        EXPECT_TRUE(text.LoadString(s.id)) << s.id;
        EXPECT_EQ(text, s.text);
    }
}

TEST(Resources, FirstRunTemplatesAndTheirDocuments)
{
    Probe eula(IDD_EULA);
    ASSERT_EQ(eula.DoModal(), IDOK);
    EXPECT_EQ(eula.caption, L"End User License Agreement");
    EXPECT_EQ(eula.widthUnits, 370);
    EXPECT_EQ(eula.styles.size(), 2u) << "accept and decline";

    Probe notice(IDD_IMPORTANT_NOTICE);
    ASSERT_EQ(notice.DoModal(), IDOK);
    EXPECT_EQ(notice.caption, L"Important Notice");
    EXPECT_EQ(notice.widthUnits, 370);
    EXPECT_EQ(notice.styles.size(), 4u) << "icon, heading, accept and decline";

    HICON icon = static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_NOTICE), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    if (icon)
        ::DestroyIcon(icon);
    for (UINT id : {IDR_EULA_RTF, IDR_NOTICE_RTF}) {
        HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"RTF");
        ASSERT_NE(found, nullptr) << id;
        const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(nullptr, found)));
        // The six-byte read below needs at least six bytes, and resource data has no terminating
        // null, hence the explicit length.
        ASSERT_GT(::SizeofResource(nullptr, found), 5u);
        EXPECT_EQ(std::string(bytes, 6), "{\\rtf1") << id;
    }
}
