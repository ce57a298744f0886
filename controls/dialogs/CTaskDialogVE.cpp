/*
 * Builds and runs a dialog whose upper band is painted apart from its button area. The built form
 * assembles a dialog template in a growing global memory block during construction and keeps that
 * block locked until destruction. OnInitDialog then attaches the static controls, grows the window
 * to fit their texts and hides the separator. The hidden separator still matters: OnPaint and
 * OnCtlColor read its position to find where the band ends. With m_separatorId at -1 both fall
 * back to the base class.
 */
#include "controls/dialogs/CTaskDialogVE.h"

#include <cstring>

#include "controls/COurVisualManager.h"
#include "resources/resource.h"

namespace {

// Both the first capacity and the spare room added each time the block grows.
constexpr int kInitialTemplateBytes = 4096;
// COLORREF values are 0x00BBGGRR, so the low byte is red.
constexpr COLORREF kHeaderGradientLeft = 0x00A0FF;   // orange
constexpr COLORREF kHeaderGradientRight = 0xC0FFFF;  // light yellow
constexpr COLORREF kInstructionColour = 0x963200;
constexpr double kInstructionFontScale = 1.6;
// The question dialog's main instruction: the header gradient reaches 10 pixels below it.
constexpr int kHeaderControlId = 1030;
// The common command ids run from IDOK (1) to IDCLOSE (8).
constexpr int kLastCommandId = 8;

// Handed to MoveChildBelow through the LPARAM. It can live on the stack because EnumChildWindows
// returns only after the last callback.
struct GrowLayout {
    LONG threshold;  // screen y of the grown static's bottom before growing
    int growth;
};

// Reinterprets without copying: null stays null, and the result lives only as long as the text
// passed in.
const char16_t* Utf16(const wchar_t* text)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");
    return reinterpret_cast<const char16_t*>(text);
}

}  // namespace

// The template block of the built form: the dialog's own growing HGLOBAL.
class CTaskDialogVE::Block : public taskdlg::TemplateBlock {
public:
    explicit Block(CTaskDialogVE& dialog) : m_dialog(dialog) {}
    uint8_t* AppendBytes(size_t count) override
    {
        return m_dialog.AppendTemplateBytes(static_cast<int>(count));
    }
    // Read afresh from the dialog on each call, since an append may move the block and leave
    // earlier pointers stale.
    uint8_t* Data() override { return m_dialog.m_templatePtr; }
    size_t Used() const override { return static_cast<size_t>(m_dialog.m_templateUsed); }

private:
    CTaskDialogVE& m_dialog;
};

// Leaves m_templatePtr null, which makes OnInitDialog skip the subclassing and growing meant for
// the built form.
CTaskDialogVE::CTaskDialogVE() : CDialog(IDD_TASKDIALOG)
{
    UpdateContentColour();
}

CTaskDialogVE::CTaskDialogVE(const wchar_t* caption, const wchar_t* instruction, const wchar_t* content,
                             HINSTANCE instance, int buttonFlags, ULONG_PTR icon)
{
    UpdateContentColour();

    // One element longer than the size passed to GetModuleFileNameW, so the last one stays zero
    // and ends the text even when the path is cut off.
    wchar_t moduleName[257] = {};
    std::u16string defaultCaption;
    bool haveCaption = caption != nullptr;
    if (!caption && ::GetModuleFileNameW(nullptr, moduleName, 256) != 0) {
        defaultCaption = taskdlg::CaptionFromModulePath(Utf16(moduleName));
        haveCaption = true;
    }

    m_icon = taskdlg::ResolveIconCode(static_cast<uint32_t>(icon));

    m_hTemplate = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kInitialTemplateBytes);
    m_templatePtr = m_hTemplate ? static_cast<BYTE*>(::GlobalLock(m_hTemplate)) : nullptr;
    // Without memory the constructor stops before InitModalIndirect, so the dialog has no template
    // to run. The members stay null, and the destructor frees only the brush.
    if (!m_templatePtr) {
        if (m_hTemplate)
            ::GlobalFree(m_hTemplate);
        m_hTemplate = nullptr;
        return;
    }
    m_templateCapacity = kInitialTemplateBytes;
    // The other statics are found by counting down from this id: image at -1, instruction at -2,
    // content at -3.
    m_separatorId = taskdlg::kSeparatorId;

    taskdlg::TaskDialogContent layout;
    // Points into defaultCaption, which therefore has to outlive the BuildTemplate call.
    layout.caption = caption ? Utf16(caption) : (haveCaption ? defaultCaption.c_str() : nullptr);
    layout.instruction = Utf16(instruction);
    layout.content = Utf16(content);
    layout.buttonFlags = buttonFlags;
    // A non-empty string resource whose id equals the command id replaces the table's own button
    // text. The result is a copy, because the local CString ends with the lambda.
    layout.buttonText = [](const TaskDialogCommonButton& row) {
        CString text;
        if (text.LoadString(static_cast<UINT>(row.commandId)) && !text.IsEmpty())
            return std::u16string(Utf16(text.GetString()));
        return std::u16string(row.text);
    };

    // The image's kind decides the static's style; ids above 32000 are system images.
    if (m_icon != 0 && HIWORD(m_icon) == 0) {
        // A null module makes LoadImageW look among the system's own images.
        HINSTANCE source = m_icon > taskdlg::kLastProgramImageId ? nullptr : (instance ? instance : AfxGetResourceHandle());
        LPCWSTR name = MAKEINTRESOURCEW(m_icon);
        HANDLE asBitmap = ::LoadImageW(source, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
        HANDLE asIcon = ::LoadImageW(source, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
        // An id that is both a bitmap and an icon shows the bitmap: the two style values together would
        // make another kind of static.
        if (asBitmap)
            layout.imageStyle = taskdlg::kSsBitmap;
        else if (asIcon)
            layout.imageStyle = taskdlg::kSsIcon;
        layout.imageId = static_cast<uint16_t>(m_icon);
        // Shared images belong to the system; nothing to release here.
    }

    Block block(*this);
    // The pointer is read only after building, because growth may have replaced the block or a
    // failed allocation dropped it.
    if (taskdlg::BuildTemplate(block, layout) && m_templatePtr)
        InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(m_templatePtr), nullptr);
}

CTaskDialogVE::~CTaskDialogVE()
{
    if (m_hTemplate) {
        ::GlobalUnlock(m_hTemplate);
        ::GlobalFree(m_hTemplate);
    }
    if (m_contentBrush)
        ::DeleteObject(m_contentBrush);
}

// Reserves count bytes at the end and returns their address, moving the template to a larger block
// when needed. Pointers from earlier calls become invalid after such a move. A negative count or a
// lost template gives null.
BYTE* CTaskDialogVE::AppendTemplateBytes(int count)
{
    if (!m_templatePtr || count < 0)
        return nullptr;
    // An exact fit grows too: 4000 bytes used plus 96 reaches 4096, and the new capacity is 4000 +
    // 96 + 4096 = 8192.
    if (m_templateUsed + count >= m_templateCapacity) {
        int capacity = m_templateUsed + count + kInitialTemplateBytes;
        HGLOBAL grown = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(capacity));
        BYTE* locked = grown ? static_cast<BYTE*>(::GlobalLock(grown)) : nullptr;
        if (!locked) {
            // The template is dropped: every later append fails and the dialog is not shown.
            if (grown)
                ::GlobalFree(grown);
            ::GlobalUnlock(m_hTemplate);
            ::GlobalFree(m_hTemplate);
            m_hTemplate = nullptr;
            m_templatePtr = nullptr;
            m_templateCapacity = 0;
            return nullptr;
        }
        // Only the used part is copied; the rest is already zero from GMEM_ZEROINIT, as callers of
        // this method expect.
        std::memcpy(locked, m_templatePtr, static_cast<size_t>(m_templateUsed));
        ::GlobalUnlock(m_hTemplate);
        ::GlobalFree(m_hTemplate);
        m_hTemplate = grown;
        m_templatePtr = locked;
        m_templateCapacity = capacity;
    }
    BYTE* at = m_templatePtr + m_templateUsed;
    m_templateUsed += count;
    return at;
}

void CTaskDialogVE::AppendTemplateString(const wchar_t* text)
{
    Block block(*this);
    taskdlg::AppendString(block, Utf16(text));
}

void CTaskDialogVE::AppendTemplateItem(DWORD style, WORD classOrdinal, int x, int y, int cx, int cy, int id)
{
    Block block(*this);
    taskdlg::AppendItem(block, style, classOrdinal, x, y, cx, cy, id);
}

// Recomputes the colour and replaces the brush made from it. The dialog owns the brush, so the
// previous one is deleted first; otherwise each call would leak a GDI object.
void CTaskDialogVE::UpdateContentColour()
{
    m_contentColour = taskdlg::ContentColour(::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_BTNFACE));
    if (m_contentBrush)
        ::DeleteObject(m_contentBrush);
    m_contentBrush = ::CreateSolidBrush(m_contentColour);
}

BOOL CALLBACK CTaskDialogVE::MoveChildBelow(HWND child, LPARAM layout)
{
    const auto* grow = reinterpret_cast<const GrowLayout*>(layout);
    RECT rect;
    ::GetWindowRect(child, &rect);
    // Compared in screen coordinates, then converted, because SetWindowPos places a child in its
    // parent's client coordinates. With a threshold of 200, a child at 200 moves and one at 199
    // stays.
    if (rect.top >= grow->threshold) {
        HWND parent = ::GetParent(child);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
        ::SetWindowPos(child, nullptr, rect.left, rect.top + grow->growth, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // TRUE keeps the enumeration going to the next child.
    return TRUE;
}

// Fits one static to its text, enlarges the dialog by the same amount and shifts down what lay
// below the static's old bottom edge. No positive growth leaves the layout untouched.
void CTaskDialogVE::GrowWithStatic(CStaticTextVE& text, CDC* dc)
{
    CRect before;
    int growth = text.FitHeightToText(dc, &before);
    if (growth <= 0)
        return;
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + growth, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GrowLayout layout{before.bottom, growth};
    ::EnumChildWindows(m_hWnd, MoveChildBelow, reinterpret_cast<LPARAM>(&layout));
}

BOOL CTaskDialogVE::OnInitDialog()
{
    m_pVisualManager = CMFCVisualManager::GetInstance();
    CDialog::OnInitDialog();

    if (m_templatePtr) {
        CClientDC dc(this);
        if (m_imageStatic.SubclassDlgItem(static_cast<UINT>(m_separatorId - 1), this)) {
            if (HIWORD(m_icon) == 0 && LOWORD(m_icon) > taskdlg::kLastProgramImageId) {
                m_imageStatic.m_shadow = FALSE;
                m_imageStatic.Invalidate();
            }
        }
        // The instruction comes before the content: its growth pushes the content down, so the
        // content's own rectangle is taken at its new place.
        if (m_instructionStatic.SubclassDlgItem(static_cast<UINT>(m_separatorId - 2), this)) {
            // Set before GrowWithStatic, since the scaled font decides how much height the text
            // needs.
            m_instructionStatic.SetFontScale(kInstructionFontScale);
            m_instructionStatic.m_customTextColour = TRUE;
            m_instructionStatic.m_textColour = kInstructionColour;
            GrowWithStatic(m_instructionStatic, &dc);
        }
        if (m_contentStatic.SubclassDlgItem(static_cast<UINT>(m_separatorId - 3), this))
            GrowWithStatic(m_contentStatic, &dc);
    }

    // Still -1 here when a derived class names its separator only after calling this method; that
    // class then hides the control itself.
    if (m_separatorId != -1) {
        if (HWND separator = ::GetDlgItem(m_hWnd, m_separatorId))
            ::ShowWindow(separator, SW_HIDE);
    }
    UpdateContentColour();
    CenterWindow();  // after the texts have grown it to its final height
    return TRUE;
}

void CTaskDialogVE::OnPaint()
{
    HWND separator = m_separatorId != -1 ? ::GetDlgItem(m_hWnd, m_separatorId) : nullptr;
    if (!separator) {
        CDialog::OnPaint();
        return;
    }
    {
        // The inner scope ends this paint DC before CDialog::OnPaint runs below.
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        CRect line;
        ::GetWindowRect(separator, &line);
        ScreenToClient(&line);
        // Rectangles exclude their bottom edge: with line.bottom at 120, rows 0 to 119 turn white
        // and row 120 gets the dark line.
        dc.FillSolidRect(CRect(client.left, client.top, client.right, line.bottom), 0xFFFFFF);
        dc.FillSolidRect(CRect(client.left, line.bottom, client.right, line.bottom + 1), ::GetSysColor(COLOR_3DDKSHADOW));
        if (HWND header = ::GetDlgItem(m_hWnd, kHeaderControlId)) {
            // The cast gives null when another visual manager is active; the header then stays
            // white. The gradient goes on after the white fill, which would otherwise cover it.
            auto* manager = dynamic_cast<COurVisualManager*>(m_pVisualManager);
            CRect headerRect;
            ::GetWindowRect(header, &headerRect);
            ScreenToClient(&headerRect);
            if (manager)
                manager->GradientFillRect(&dc, CRect(client.left, client.top, client.right, headerRect.bottom + 10),
                                          kHeaderGradientLeft, kHeaderGradientRight, GRADIENT_FILL_RECT_H);
        }
    }
    CDialog::OnPaint();
}

HBRUSH CTaskDialogVE::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    // The dialog's own background keeps the base brush, because OnPaint draws the band over it.
    if (m_separatorId == -1 || !wnd || ctlColor == CTLCOLOR_DLG)
        return brush;
    HWND separator = ::GetDlgItem(m_hWnd, m_separatorId);
    if (!separator)
        return brush;
    CRect control, line;
    wnd->GetWindowRect(&control);
    ::GetWindowRect(separator, &line);
    // Both rectangles are in screen coordinates, so no conversion is needed. The returned brush
    // remains the dialog's property.
    if (control.top < line.top) {
        dc->SetBkMode(TRANSPARENT);
        return m_contentBrush;
    }
    return brush;
}

void CTaskDialogVE::OnSysColorChange()
{
    CDialog::OnSysColorChange();
    UpdateContentColour();
}

BOOL CTaskDialogVE::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= IDOK && id <= kLastCommandId) {
        // Esc and the close box send IDCANCEL and end the dialog even without a Cancel button. Any other
        // common command ends it only when the dialog has that button: Enter sends IDOK to a box of Yes
        // and No, which must not answer with a button that is not there.
        if (id == IDCANCEL || ::GetDlgItem(m_hWnd, id))
            EndDialog(id);
        // Reported as handled even when nothing was ended, so that CDialog's default handling of
        // IDOK cannot close the dialog.
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
