/*
 * Runs a property sheet whose window is always made modeless by the common controls; DoModal adds
 * its own loop on top. AddPage collects page pointers, and CreateSheet turns them into
 * descriptions, then makes the window while a creation hook and a thread-local pointer tie it to
 * this object. From then on the pages report how the sheet is closing through NoteClosingResult,
 * and DoModal returns that value after its loop ends. Before the window exists, setters such as
 * SetActivePage and SetTitle only record values for CreateSheet to use.
 */
#include "platform/afx/sheets/CPropertySheet.h"

#include "platform/afx/dialogs/AfxModalOwner.h"
#include "platform/afx/core/CWinApp.h"

namespace {

// The sheet whose window this thread is making (read by the sheet callback's PSCB_PRECREATE).
thread_local CPropertySheet* t_sheetInit = nullptr;

// What a created window's frame may keep of the system's template: its font.
constexpr DWORD kTemplateFontStyles = DS_SETFONT | DS_FIXEDSYS;
constexpr DWORD kDefaultTopLevelStyle = WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;

// The style words of a dialog template in either layout (DLGTEMPLATE or DLGTEMPLATEEX).
struct TemplateStyles {
    DWORD* style;
    DWORD* exStyle;
};

// Returns pointers into the template itself, so writing through them changes the window about to
// be made.
TemplateStyles StylesOf(void* dialogTemplate)
{
    auto* words = static_cast<WORD*>(dialogTemplate);
    // The second word is the signature of the extended layout; in the plain layout it is the high
    // half of the style.
    if (words[1] == 0xFFFF) {
        // DLGTEMPLATEEX: version, signature, help id, extended style, style.
        auto* bytes = static_cast<BYTE*>(dialogTemplate);
        // Two words and the help id take 2 + 2 + 4 = 8 bytes, so the extended style is at 8 and
        // the style at 12.
        return {reinterpret_cast<DWORD*>(bytes + 12), reinterpret_cast<DWORD*>(bytes + 8)};
    }
    auto* plain = static_cast<DLGTEMPLATE*>(dialogTemplate);
    return {&plain->style, &plain->dwExtendedStyle};
}

}  // namespace

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
{
    CommonConstruct(parent, selectPage);
    if (captionId)
        m_strCaption.LoadString(captionId);
}

CPropertySheet::CPropertySheet(const wchar_t* caption, CWnd* parent, UINT selectPage)
{
    CommonConstruct(parent, selectPage);
    m_strCaption = caption;
}

void CPropertySheet::CommonConstruct(CWnd* parent, UINT selectPage)
{
    m_pParentWnd = parent;
    m_psh.dwSize = sizeof m_psh;
    m_psh.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    m_psh.nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet()
{
    // Pages are not owned, only unlinked, so that a page that lives on does not call into a
    // destroyed sheet.
    for (CPropertyPage* page : m_pages)
        page->SetParentSheet(nullptr);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page)
        return;
    // Only the pointer is stored: the page must stay alive while it is in the list.
    m_pages.push_back(page);
    page->SetParentSheet(this);
    if (m_hWnd) {
        // A live sheet needs the page at once. PSM_ADDPAGE takes over the handle when it succeeds;
        // otherwise it is still ours and must be destroyed.
        HPROPSHEETPAGE handle = ::CreatePropertySheetPageW(&page->PreparePage());
        if (handle && !SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle)))
            ::DestroyPropertySheetPage(handle);
    }
}

void CPropertySheet::RemovePage(CPropertyPage* page)
{
    const int index = GetPageIndex(page);
    if (index >= 0)
        RemovePage(index);
}

void CPropertySheet::RemovePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return;
    // The common controls destroy the page's window; the object stays its owner's.
    if (m_hWnd)
        SendMessage(PSM_REMOVEPAGE, static_cast<WPARAM>(index), 0);
    m_pages[static_cast<size_t>(index)]->SetParentSheet(nullptr);
    m_pages.erase(m_pages.begin() + index);
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    // An index of -1 gives null, which is how GetActivePage reports that no page is active.
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page)
            return static_cast<int>(i);
    return -1;
}

int CPropertySheet::GetActiveIndex() const
{
    // Without a window, the answer is the page the sheet would start on.
    if (!m_hWnd)
        return static_cast<int>(m_psh.nStartPage);
    HWND current = reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND));
    // Pages that have not been shown have a null window, so a null current window must not be
    // compared with them.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (current && m_pages[i]->m_hWnd == current)
            return static_cast<int>(i);
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    if (!m_hWnd) {
        m_psh.nStartPage = static_cast<UINT>(index);
        return TRUE;
    }
    // A page that refuses its activation makes the system go on to another one: only the page asked
    // for counts as success.
    SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    return GetActiveIndex() == index;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page)
{
    // A page that is not in the list yields -1, which the index overload refuses.
    return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::SetTitle(const wchar_t* title, UINT style)
{
    // The text is kept in the member because CreateSheet later hands the header a pointer to it.
    m_strCaption = title;
    if (m_hWnd)
        SendMessage(PSM_SETTITLEW, style, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(m_strCaption)));
    else
        m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (style & PSH_PROPTITLE);
}

CTabCtrl* CPropertySheet::GetTabControl() const
{
    return static_cast<CTabCtrl*>(FromHandle(reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL))));
}

void CPropertySheet::SetWizardMode()
{
    // The flag is read when the window is made, so this has to be called before Create or DoModal.
    m_psh.dwFlags |= PSH_WIZARD;
}

BOOL CPropertySheet::IsWizard() const
{
    return (m_psh.dwFlags & (PSH_WIZARD | PSH_WIZARD97 | PSH_AEROWIZARD)) != 0;
}

void CPropertySheet::SetWizardButtons(DWORD flags)
{
    PostMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

void CPropertySheet::SetFinishText(const wchar_t* text)
{
    SendMessage(PSM_SETFINISHTEXTW, 0, reinterpret_cast<LPARAM>(text));
}

void CPropertySheet::PressButton(int button)
{
    PostMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

int CALLBACK CPropertySheet::SheetCallback(HWND, UINT msg, LPARAM param)
{
    // The callback receives no pointer to the sheet object, so it takes the one CreateSheet stored
    // for this thread.
    CPropertySheet* sheet = t_sheetInit;
    if (msg != PSCB_PRECREATE || !sheet || !param)
        return 0;
    TemplateStyles styles = StylesOf(reinterpret_cast<void*>(param));
    // A style of -1 leaves the system's style as it is. Otherwise the given style replaces it
    // except for the font bits: DS_SETFONT says that font data follows in the template, and losing
    // it would make that data be misread.
    if (sheet->m_dwCreateStyle != static_cast<DWORD>(-1))
        *styles.style = sheet->m_dwCreateStyle | (*styles.style & kTemplateFontStyles);
    *styles.exStyle |= sheet->m_dwCreateExStyle;
    // Lets the Tab key of the surrounding dialog move into the controls of an embedded sheet.
    if (sheet->m_dwCreateStyle != static_cast<DWORD>(-1) && (sheet->m_dwCreateStyle & WS_CHILD))
        *styles.exStyle |= WS_EX_CONTROLPARENT;
    return 0;
}

BOOL CPropertySheet::CreateSheet(HWND parent, DWORD style, DWORD exStyle)
{
    if (m_hWnd)
        return FALSE;
    m_dwCreateStyle = style;
    m_dwCreateExStyle = exStyle;
    if (m_psh.dwFlags & PSH_AEROWIZARD)
        m_psh.dwFlags |= PSH_WIZARD;
    // The header will point straight into this vector, so it is rebuilt in full before its address
    // is taken and must not change until PropertySheetW returns.
    m_pageDescriptions.clear();
    for (CPropertyPage* page : m_pages)
        m_pageDescriptions.push_back(page->PreparePage());

    m_psh.dwSize = sizeof m_psh;
    m_psh.dwFlags |= PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_MODELESS;
    m_psh.hwndParent = parent;
    m_psh.hInstance = AfxGetResourceHandle();
    m_psh.pszCaption = m_strCaption;
    m_psh.nPages = static_cast<UINT>(m_pageDescriptions.size());
    m_psh.ppsp = m_pageDescriptions.empty() ? nullptr : m_pageDescriptions.data();
    m_psh.pfnCallback = SheetCallback;
    // A start page out of range falls back to the first: with 3 pages, a start index of 5 becomes
    // 0.
    if (m_psh.nStartPage >= m_psh.nPages)
        m_psh.nStartPage = 0;

    // The previous value is restored afterwards, because a page's initialisation may create
    // another sheet inside this call.
    CPropertySheet* outer = t_sheetInit;
    t_sheetInit = this;
    AfxHookWindowCreate(this);
    HWND hwnd = reinterpret_cast<HWND>(::PropertySheetW(&m_psh));
    // Clears the hook in case no window was made to use it up.
    AfxUnhookWindowCreate();
    t_sheetInit = outer;
    if (hwnd && m_hWnd != hwnd) {
        // Made, but not bound to this object: it cannot run as this sheet.
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    return hwnd != nullptr;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle)
{
    if (style == static_cast<DWORD>(-1))
        style = kDefaultTopLevelStyle;
    m_pParentWnd = parent;
    m_bModeless = TRUE;
    BOOL created = CreateSheet(parent ? parent->m_hWnd : nullptr, style, exStyle);
    // A child sheet is left out, since its top-level window handles its keys.
    if (created && !(style & WS_CHILD))
        AfxRegisterModeless(m_hWnd);
    return created;
}

INT_PTR CPropertySheet::DoModal()
{
    // The run begins before the window exists: what the pages' OnInitDialog make belongs to this run.
    AfxModalRunScope run;
    AfxModalOwner owner(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);

    // The result if the sheet closes without any page noting another one.
    m_nModalResult = IDCANCEL;
    m_bModeless = FALSE;
    // Set before creation so that EndDialog, called while the window is still being made, reaches
    // EndModalLoop.
    m_nFlags |= WF_CONTINUEMODAL | WF_MODALRUN;
    // The style -1 keeps the system's own frame for a modal sheet.
    BOOL created = CreateSheet(owner.Handle(), static_cast<DWORD>(-1), 0);
    if (created && ContinueModal())
        RunModalLoop(MLF_SHOWONIDLE);
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALRUN);

    owner.CloseModal(*this);
    return created ? m_nModalResult : -1;
}

void CPropertySheet::EndDialog(int result)
{
    // The result is stored even when no modal run is active.
    m_nModalResult = result;
    if (m_nFlags & (WF_CONTINUEMODAL | WF_MODALLOOP))
        EndModalLoop(result);
}

BOOL CPropertySheet::ContinueModal()
{
    // A modeless sheet that OK, Cancel or Finish closed has no current page any more.
    return CWnd::ContinueModal() && m_hWnd && SendMessage(PSM_GETCURRENTPAGEHWND) != 0;
}

BOOL CPropertySheet::OnInitDialog()
{
    // The common controls' initialisation must come first: the buttons looked up below have to
    // exist.
    BOOL result = static_cast<BOOL>(Default());
    // A sheet from DoModal is modeless to the common controls too, but m_bModeless is FALSE there,
    // so it keeps its buttons.
    if (m_bModeless && !IsWizard()) {
        // A modeless sheet applies nothing on its own: it has no OK, Cancel, Apply or Help.
        for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) {
            // Buttons that are absent are skipped. The others are also disabled, because hiding
            // alone would not stop the keyboard from reaching them.
            if (HWND button = ::GetDlgItem(m_hWnd, id)) {
                ::ShowWindow(button, SW_HIDE);
                ::EnableWindow(button, FALSE);
            }
        }
    }
    return result;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg)
{
    // A child sheet's keys are its top-level window's; a top-level sheet runs them for itself and its
    // pages (Ctrl+Tab between pages included).
    if (!m_hWnd || (GetStyle() & WS_CHILD))
        return FALSE;
    // Only keyboard and mouse messages go to the sheet; paint, timer and other messages take the
    // normal path.
    bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                 (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
    if (!input || !(msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
        return FALSE;
    // TRUE means the sheet has already processed the message, so the caller must not dispatch it
    // again.
    return static_cast<BOOL>(SendMessage(PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg)));
}

BOOL CPropertySheet::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // OnInitDialog passes the message on through Default, so it must not also go to the base here,
    // or initialisation could run twice.
    if (msg == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wParam, lParam, result);
}
