#include "app/monitor/CAppPowerPage.h"

#include "app/monitor/ListColumns.h"
#include "app/monitor/MonitorMath.h"
#include "engine/policy/PolicyManager.h"
#include "platform/wait/SentMessageWait.h"
#include "resources/resource.h"

namespace {

constexpr DWORD kDetachWaitMs = 5000;

int CompareNamesInUserLocale(const std::wstring& a, const std::wstring& b)
{
    switch (::CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                             static_cast<int>(b.size()))) {
    case CSTR_LESS_THAN: return -1;
    case CSTR_GREATER_THAN: return 1;
    default: return 0;  // equal, or the comparison failed
    }
}

}  // namespace

CAppPowerPage::CAppPowerPage(const AppServices& services) : CResizablePage(IDD_APP_POWER_PAGE), m_services(services) {}

CAppPowerPage::~CAppPowerPage() = default;

BOOL CAppPowerPage::OnInitDialog()
{
    m_pPolicyManager = m_services.policies;
    CResizablePage::OnInitDialog();

    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::InflateRect(&client, -16, -16);
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_OWNERDRAWFIXED, client, this, kListId);
    m_list.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    if (m_pPolicyManager)
        m_pPolicyManager->AttachAppList(m_list.m_hWnd);

    // The owner-drawn rows are measured again with the list's own size before the columns come.
    RECT own;
    ::GetWindowRect(m_list.m_hWnd, &own);
    WINDOWPOS pos = {};
    pos.hwnd = m_list.m_hWnd;
    pos.cx = own.right - own.left;
    pos.cy = own.bottom - own.top;
    pos.flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    ::SendMessageW(m_list.m_hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    InsertColumns();
    if (m_pPolicyManager)
        m_pPolicyManager->FillAppList();
    AddAnchor(m_list.m_hWnd, resizable::kTopLeft, resizable::kBottomRight);
    m_list.RedrawBuffer();
    m_list.Invalidate();
    return TRUE;
}

void CAppPowerPage::InsertColumns()
{
    static const SampledColumn columns[] = {{L"Image Name", L"This is the long.exe"},
                   {L"PID", L"86986"},
                   {L"CPU Time Rank", L"CPU TIME RANK"},
                   {L"Total CPU Time", L"Total CPU Time"},
                   {L"Kernel Time", L"Kernel Time"},
                   {L"User Time", L"User Time"}};
    InsertSampledColumns(m_list, columns);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
}

int CALLBACK CAppPowerPage::CompareProcesses(LPARAM record1, LPARAM record2, LPARAM sortParameter)
{
    const auto* a = reinterpret_cast<const CProcessRecord*>(record1);
    const auto* b = reinterpret_cast<const CProcessRecord*>(record2);
    if (!a || !b)
        return 0;
    const int column = static_cast<int>(sortParameter & 0xFFFF);
    const int direction = static_cast<int>((sortParameter >> 16) & 0xFFFF);
    return monitor::CompareProcesses(*a, *b, column, direction, CompareNamesInUserLocale);
}

BOOL CAppPowerPage::SortByColumn(int column)
{
    if (m_sorting)
        return FALSE;
    if (column < 0 || column >= kColumns)
        return TRUE;
    m_sorting = TRUE;
    m_list.SetRedraw(FALSE);
    // The records are read while the monitor may be replacing their times; it changes them under the
    // policy manager's lock and never sends to this thread while holding it.
    if (m_pPolicyManager)
        ::EnterCriticalSection(m_pPolicyManager->Lock());
    ::SendMessageW(m_list.m_hWnd, LVM_SORTITEMS, static_cast<WPARAM>(monitor::SortParameter(column, m_sortDirection[column])),
                   reinterpret_cast<LPARAM>(&CAppPowerPage::CompareProcesses));
    if (m_pPolicyManager)
        ::LeaveCriticalSection(m_pPolicyManager->Lock());
    m_list.SetRedraw(TRUE);
    m_list.RedrawBuffer();
    m_list.Invalidate();
    m_sorting = FALSE;
    m_sortDirection[column] ^= 1;
    return TRUE;
}

BOOL CAppPowerPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && m_list.m_hWnd) {
        // A header click comes as the header's HDN_ITEMCLICK (passed on by the list) and as the list's own
        // LVN_COLUMNCLICK, in an order that differs between systems, and a system may send only one of
        // them. Both belong to the same mouse message: a click is taken once per message and column.
        int column = -1;
        const HWND listHeader = reinterpret_cast<HWND>(::SendMessageW(m_list.m_hWnd, LVM_GETHEADER, 0, 0));
        if ((header->code == HDN_ITEMCLICKW || header->code == HDN_ITEMCLICKA) && header->hwndFrom == listHeader)
            column = reinterpret_cast<const NMHEADERW*>(lParam)->iItem;
        else if (header->code == LVN_COLUMNCLICK && header->hwndFrom == m_list.m_hWnd)
            column = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
        if (column >= 0) {
            const LONG clickTime = ::GetMessageTime();
            const DWORD clickPos = ::GetMessagePos();
            *result = 0;
            if (m_clickTaken && clickTime == m_lastClickTime && clickPos == m_lastClickPos && column == m_lastClickColumn)
                return TRUE;
            m_clickTaken = true;
            m_lastClickTime = clickTime;
            m_lastClickPos = clickPos;
            m_lastClickColumn = column;
            return SortByColumn(column);
        }
    }
    return CResizablePage::OnNotify(wParam, lParam, result);
}

BOOL CAppPowerPage::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Sent once the page is shown (WM_SHOWWINDOW comes before, while it still cannot be seen).
    if (msg == WM_WINDOWPOSCHANGED && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW))
        ListMayBeSeen();
    return CResizablePage::OnWndMsg(msg, wParam, lParam, result);
}

void CAppPowerPage::ListMayBeSeen()
{
    if (m_pPolicyManager && m_list.m_hWnd)
        m_pPolicyManager->AppListShown();
}

DWORD WINAPI CAppPowerPage::DetachThreadProc(LPVOID manager)
{
    auto* m = static_cast<CPolicyManager*>(manager);
    m->m_appListPaused = 1;
    m->DetachAppList();
    return 0;
}

void CAppPowerPage::OnDestroy()
{
    if (m_pPolicyManager) {
        // The detach takes the policy manager's lock; this thread keeps handling what the monitor sends
        // meanwhile, and waits so that the list stays valid until the manager has let go of it.
        HANDLE thread = ::CreateThread(nullptr, 0, DetachThreadProc, m_pPolicyManager, 0, nullptr);
        if (thread) {
            WaitDispatchingSentMessages(thread, kDetachWaitMs);
            ::CloseHandle(thread);
        } else {
            DetachThreadProc(m_pPolicyManager);
        }
    }
    CResizablePage::OnDestroy();
}
