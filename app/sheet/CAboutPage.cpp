/*
 * Fills and paints the About page and answers its two buttons. The base class's OnInitDialog runs
 * DoDataExchange, which binds the control members to their windows, and only then are texts,
 * colours and links set. OnCommand leads to WriteDebugLog, which asks for a path and leaves saving
 * and error reporting to WriteDebugLogTo, or to ShowAgreement. OnEraseBkgnd paints the white
 * ground and the separator lines, while OnCtlColor gives buttons and labels a matching brush.
 */
#include "app/sheet/CAboutPage.h"

#include "app/AppPrompts.h"
#include "app/AppTexts.h"
#include "app/DebugLogFile.h"
#include "app/SaveFileDialog.h"
#include "app/firstrun/CEulaDlg.h"
#include "controls/dialogs/ShowTaskMessageBox.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "resources/resource.h"

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so this is red 0x30, green 0x48 and blue 0x6E.
constexpr COLORREF kTitleColour = 0x6E4830;
constexpr COLORREF kSeparatorColour = 0xEACABD;
constexpr int kIconSize = 32;
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 5;
// The separator lines end this far left of the page's right edge.
constexpr int kSeparatorRightGap = 16;
// The save dialog's buffer: a path as long as the user can type into it.

constexpr int kSeparators[] = {IDC_ABOUT_SEPARATOR_1, IDC_ABOUT_SEPARATOR_2, IDC_ABOUT_SEPARATOR_3};

struct Link {
    int id;
    const wchar_t* target;
};
// OnInitDialog takes the targets by position, so the order home page, company page, forum must be
// kept.
constexpr Link kLinks[] = {
    {IDC_ABOUT_HOME_PAGE, L"http://www.tarnwick.example/"},
    {IDC_ABOUT_COMPANY_PAGE, L"http://www.brakmoorwell.example/"},
    {IDC_ABOUT_FORUM, L"http://forum.tarnwick.example/"},
};

}  // namespace

CAboutPage::CAboutPage(const AppServices& services)
    : COurMFCPropertyPage(IDD_ABOUT), m_separatorPen(PS_SOLID, 1, kSeparatorColour), m_services(services)
{}

CAboutPage::~CAboutPage() = default;

void CAboutPage::DoDataExchange(CDataExchange* exchange)
{
    COurMFCPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_ABOUT_HOME_PAGE, m_homePage);
    DDX_Control(exchange, IDC_ABOUT_COMPANY_PAGE, m_companyPage);
    DDX_Control(exchange, IDC_ABOUT_FORUM, m_forum);
    DDX_Control(exchange, IDC_ABOUT_VIEW_EULA, m_viewAgreement);
    DDX_Control(exchange, IDC_ABOUT_WRITE_LOG, m_writeLog);
    DDX_Control(exchange, IDC_ABOUT_HEADER, m_header);
    DDX_Control(exchange, IDC_ABOUT_ICON, m_icon);
    DDX_Control(exchange, IDC_ABOUT_VERSION, m_version);
}

BOOL CAboutPage::OnInitDialog()
{
    // Has to come first: until it has run, the control members have no windows to style.
    COurMFCPropertyPage::OnInitDialog();
    m_version.SetBkColor(kWhiteBackground);
    m_header.SetFont(&g_largeFont);
    m_header.SetTextColor(kTitleColour);
    m_header.SetTransparent();
    m_icon.SetIcon(static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_TARNWICK), IMAGE_ICON,
                                                   kIconSize, kIconSize, 0)));
    m_icon.SetTransparent();
    m_homePage.SetURL(kLinks[0].target);
    m_companyPage.SetURL(kLinks[1].target);
    m_forum.SetURL(kLinks[2].target);

    wchar_t version[128] = {};
    // __DATE__ is a narrow string, hence %hs in a wide format. It is the day this source file was
    // compiled, so rebuilding other files alone does not change it. The text has about 35
    // characters and fits the buffer easily.
    wsprintfW(version, L"Version %d.%d (built on: %hs)", kVersionMajor, kVersionMinor, __DATE__);
    m_version.SetWindowText(version);
    return TRUE;
}

BOOL CAboutPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_ABOUT_WRITE_LOG:
        WriteDebugLog();
        return TRUE;
    case IDC_ABOUT_VIEW_EULA:
        ShowAgreement();
        return TRUE;
    default:
        return COurMFCPropertyPage::OnCommand(wParam, lParam);
    }
}

void CAboutPage::WriteDebugLog()
{
    // The filter is a list of strings, each ended by a null; the literal's own terminator supplies
    // the extra null that ends the list.
    const std::wstring file = ChooseSaveFile(m_hWnd, L"Text Files (*.txt)\0*.txt\0");
    // An empty path means there is no file to write, and no message is shown.
    if (!file.empty())
        WriteDebugLogTo(file);
}

bool CAboutPage::WriteDebugLogTo(const std::wstring& path)
{
    // Without an engine nothing is attempted, but the result is NotWritten, so the user sees the
    // same kind of error message as for a failed save.
    const SaveResult result = m_services.engine ? SaveDebugLog(*m_services.engine, path) : SaveResult::NotWritten;
    if (result == SaveResult::Saved)
        return true;
    ShowTaskMessageBox(NotSavedText(LoadAppString(IDS_LOG_WRITE_ERROR).Str(), result).c_str(),
                       LoadAppString(IDS_LOG_WRITE_ERROR_CAPTION), MB_OK | MB_ICONERROR);
    return false;
}

void CAboutPage::ShowAgreement()
{
    CEulaDlg agreement(this);
    // Set before DoModal, because the dialog's whole life on screen passes inside that call.
    agreement.m_acceptMode = 0;
    agreement.DoModal();
}

HBRUSH CAboutPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // Its buttons and labels stand on the white page too.
    if (HBRUSH white = WhiteBrushForButtonOrLabel(dc, wnd, ctlColor))
        return white;
    return COurMFCPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CAboutPage::OnEraseBkgnd(CDC* dc)
{
    COurMFCPropertyPage::OnEraseBkgnd(dc);
    // Painted after the base class, so that white covers whatever it drew; the returned client
    // area also sets where the lines end.
    const CRect client = FillClientWhite(*this, dc);
    // The old pen is kept and selected again at the end, since the device context belongs to the
    // caller and must not keep a pen owned by this page.
    CPen* previous = dc->SelectObject(&m_separatorPen);
    for (int id : kSeparators) {
        // The marker controls only give each line its starting point; a missing one just drops its
        // line.
        HWND marker = ::GetDlgItem(m_hWnd, id);
        if (!marker)
            continue;
        // The rectangle arrives in screen coordinates and is mapped as two points into the page's
        // own, in which the drawing is done.
        RECT rect{};
        ::GetWindowRect(marker, &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        dc->MoveTo(rect.left, rect.top);
        // LineTo leaves out its end point: in a client area 400 wide, the last pixel drawn is at
        // 383.
        dc->LineTo(client.right - kSeparatorRightGap, rect.top);
    }
    dc->SelectObject(previous);
    return TRUE;
}
