// The control gallery: a small program of the end-to-end tour that shows what the program itself never
// shows on its own. "buttons": one button of each kind of the control library in a dialog; "question":
// the question dialog with its "Do not show this message again" box (the crash question's texts, its
// answers remembered in memory only). The exit code is the dialog's result.
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

#include "controls/buttons/CButtonVE.h"
#include "controls/buttons/CButtonVE_Base.h"
#include "controls/buttons/CButtonVE2_Image.h"
#include "controls/buttons/CButtonVE2_Menu.h"
#include "controls/buttons/CButtonVE2_Task.h"
#include "controls/buttons/CButtonVE_Image.h"
#include "controls/buttons/CButtonVE_Task.h"
#include "controls/dialogs/COurTaskDlg.h"
#include "controls/COurVisualManager.h"
#include "controls/ControlLibraryClasses.h"
#include "controls/UxThemeLibrary.h"
#include "resources/resource.h"
#include "tests/controls/dialogs/FakeRememberedAnswers.h"
#include "tests/e2e/ControlGallery.h"

namespace {

HBITMAP LoadArrow(int id)
{
    return static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
}

template <class Button>
Button* ButtonOf(CWnd* dialog, int id)
{
    return dynamic_cast<Button*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog->m_hWnd, id)));
}

// The timer ticks each control of the thread has taken from its queue, by control id; counted by a hook on
// the thread's message retrieval, so the buttons themselves stay as the program has them.
std::map<int, int> g_timerTicks;

LRESULT CALLBACK CountTimerTicks(int code, WPARAM removal, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && removal == PM_REMOVE && msg->message == WM_TIMER && msg->hwnd != nullptr)
        ++g_timerTicks[::GetDlgCtrlID(msg->hwnd)];
    return ::CallNextHookEx(nullptr, code, removal, lParam);
}

class ButtonGallery : public CDialog {
public:
    ButtonGallery() : CDialog(IDD_BUTTON_GALLERY) {}
    ~ButtonGallery() override
    {
        ::DeleteObject(m_imageArrow);
        ::DeleteObject(m_taskArrow);
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_themed.SubclassDlgItem(IDC_GALLERY_THEMED, this);
        m_image.SubclassDlgItem(IDC_GALLERY_IMAGE, this);
        m_image.SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_imageArrow));
        m_task.SubclassDlgItem(IDC_GALLERY_TASK, this);
        m_task.SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_taskArrow));
        m_task.SetHotBitmap(LoadArrow(IDB_COMMAND_ARROW_HOT));

        // The windows of the library's classes came with their objects.
        if (auto* image = ButtonOf<CButtonVE2_Image>(this, IDC_GALLERY_WINDOW_IMAGE))
            image->SetBitmap(LoadArrow(IDB_COMMAND_ARROW));
        if (auto* task = ButtonOf<CButtonVE2_Task>(this, IDC_GALLERY_WINDOW_TASK)) {
            task->SetBitmap(LoadArrow(IDB_COMMAND_ARROW));
            task->SetHotBitmap(LoadArrow(IDB_COMMAND_ARROW_HOT));
        }
        if (auto* menu = ButtonOf<CButtonVE2_Menu>(this, IDC_GALLERY_MENU)) {
            CMenu items;
            items.CreatePopupMenu();
            items.AppendMenu(MF_STRING, 1001, L"Balanced");
            items.AppendMenu(MF_STRING, 1002, L"High Performance");
            menu->SetMenu(&items);
        }
        return TRUE;
    }

    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (msg == GALLERY_BUTTON_HOT) {
            auto* button = ButtonOf<CButtonVE_Base>(this, static_cast<int>(wParam));
            *result = button != nullptr && button->IsHot() ? 1 : 0;
            return TRUE;
        }
        if (msg == GALLERY_BUTTON_TICKS) {
            *result = g_timerTicks[static_cast<int>(wParam)];
            return TRUE;
        }
        return CDialog::OnWndMsg(msg, wParam, lParam, result);
    }

private:
    HBITMAP m_imageArrow = LoadArrow(IDB_COMMAND_ARROW);
    HBITMAP m_taskArrow = LoadArrow(IDB_COMMAND_ARROW);
    CButtonVE m_themed;
    CButtonVE_Image m_image;
    CButtonVE_Task m_task;
};

CString Text(int id)
{
    CString text;
    text.LoadString(static_cast<UINT>(id));
    return text;
}

int AskTheQuestion()
{
    FakeRememberedAnswers answers;  // kept for the gallery's run only
    COurTaskDlg::SetRememberedAnswers(&answers);
    COurTaskDlg dialog;
    dialog.m_caption = Text(IDS_CRASH_CAPTION);
    dialog.m_instruction = Text(IDS_IMPORTANT_WARNING);
    dialog.m_content = Text(IDS_CRASH_CONTENT);
    dialog.m_question = Text(IDS_CRASH_QUESTION);
    dialog.m_checkBoxText = Text(IDS_DONT_SHOW_AGAIN);
    dialog.m_firstCommandText = Text(IDS_RESET_CONFIGURATION);
    dialog.m_secondCommandText = Text(IDS_KEEP_CONFIGURATION);
    dialog.SetQuestionKey(L"ReriZar_GalleryQuestion");
    const int result = static_cast<int>(dialog.DoModal());
    COurTaskDlg::SetRememberedAnswers(nullptr);
    return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    RegisterControlLibraryClasses();
    LoadUxThemeLibrary();
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    const std::wstring what = commandLine ? commandLine : L"";
    if (what == L"question")
        return AskTheQuestion();
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, CountTimerTicks, nullptr, ::GetCurrentThreadId());
    ButtonGallery gallery;
    const int result = static_cast<int>(gallery.DoModal());
    if (hook != nullptr)
        ::UnhookWindowsHookEx(hook);
    return result;
}
