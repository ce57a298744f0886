// A small window that shows the control library's graphs, charts, lists and log window as the program's
// pages use them, with made-up readings: the end-to-end tour starts it, hovers its chart and takes its
// screenshots. It runs until its window is closed.
//
// Windows it shows: "Control Gallery" (class "TwControlGallery") with a history graph (id 1093, two lines
// and an overlay), a bar chart (id 8088) and a process list (id 1008); and the log window "Testing Log"
// below it. The chart reaches down to the window's bottom edge, so that a tooltip opened from the chart's
// lower part lies outside the window: under Wine's virtual desktop a top-level window shown over another
// one of the program shows black in screenshots of the display.
#include <windows.h>

#include <cmath>

#include "controls/charts/C2DPushGraph.h"
#include "controls/charts/CBarChart.h"
#include "controls/lists/CListCtrlEx.h"
#include "controls/text/CLogWindow.h"
#include "controls/COurVisualManager.h"
#include "controls/SharedFonts.h"

namespace {

constexpr wchar_t kGalleryClass[] = L"TwControlGallery";
constexpr UINT kGraphId = 1093;
constexpr UINT kChartId = 8088;
constexpr UINT kListId = 1008;

// The overlay as the power monitor writes a core's load: white text at the plot's top-left.
void DrawLoadOverlay(C2DPushGraph*, CDC* dc, const CRect& plot, void*)
{
    const int saved = dc->SaveDC();
    dc->SelectObject(&g_messageFont);
    dc->SetTextColor(RGB(255, 255, 255));
    const wchar_t text[] = L"Core 0: 37.0%   61\u00B0C";
    dc->TextOut(plot.left + 4, plot.top + 2, text, static_cast<int>(wcslen(text)));
    dc->RestoreDC(saved);
}

class Gallery : public CWnd {
public:
    BOOL Open()
    {
        WNDCLASSW cls{};
        cls.lpfnWndProc = ::DefWindowProcW;
        cls.hInstance = ::GetModuleHandleW(nullptr);
        cls.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        cls.lpszClassName = kGalleryClass;
        ::RegisterClassW(&cls);
        RECT frame{0, 0, 760, 300};
        ::AdjustWindowRectEx(&frame, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE, 0);
        if (!CreateEx(0, kGalleryClass, L"Control Gallery", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                      CRect(20, 20, 20 + frame.right - frame.left, 20 + frame.bottom - frame.top), nullptr, 0))
            return FALSE;
        MakeGraph();
        MakeChart();
        MakeList();
        MakeLog();
        ShowWindow(SW_SHOW);
        UpdateWindow();
        return TRUE;
    }

    void OnDestroy() override
    {
        CWnd::OnDestroy();
        ::PostQuitMessage(0);
    }

private:
    void MakeGraph()
    {
        m_graph.CreateEx(WS_EX_CLIENTEDGE, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 314, 134), this,
                         kGraphId);
        m_graph.m_showGrid = true;
        m_graph.m_spacing = 3;
        m_graph.m_visiblePoints = -1;
        m_graph.m_gridStep = 15;
        m_graph.m_overlayProc = DrawLoadOverlay;
        m_graph.AddLine(RGB(0, 255, 0), 0);        // load
        m_graph.AddLine(RGB(255, 128, 0), 1);      // temperature, percent of TJmax
        for (int i = 0; i < 140; ++i) {
            const double t = i / 9.0;
            m_graph.Push(static_cast<int>(45 + 35 * std::sin(t) + 10 * std::sin(3.1 * t)), 0);
            m_graph.Push(static_cast<int>(55 + 8 * std::sin(t / 2.0)), 1);
            m_graph.Update();
        }
    }

    void MakeChart()
    {
        m_chart.Create(CRect(540, 10, 750, 300), this, kChartId, L"");
        m_chart.m_barsPart.m_labelType = chart::kLabelTemperature;
        m_chart.m_barsPart.m_labelColour = RGB(0, 0, 160);
        // The tour hovers a bar and then takes its picture: the tooltip stays while it does.
        m_chart.m_tip.m_delay = 60000;
        const struct {
            const wchar_t* name;
            COLORREF colour;
            double value;
        } bars[] = {
            {L"6.0x", RGB(90, 160, 255), 52.0},
            {L"8.0x", RGB(120, 220, 120), 61.5},
            {L"10.0x", RGB(255, 200, 60), 70.0},
            {L"12.0x", RGB(255, 110, 80), 78.5},
        };
        for (const auto& bar : bars)
            m_chart.AddBar(bar.name, bar.colour, FALSE, bar.value);
        m_chart.Redraw();
        m_chart.ShowWindow(SW_SHOW);
    }

    void MakeList()
    {
        m_list.Create(WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS,
                      CRect(10, 144, 530, 290), this, kListId);
        m_list.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
        const struct {
            const wchar_t* heading;
            int width;
        } columns[] = {{L"Image Name", 130}, {L"PID", 50}, {L"CPU Time Rank", 140}, {L"Total Time", 85},
                       {L"Kernel Time", 80}};
        for (int i = 0; i < 5; ++i)
            m_list.InsertColumn(i, columns[i].heading, LVCFMT_LEFT, columns[i].width);
        RECT client;
        m_list.GetClientRect(&client);
        WINDOWPOS pos{m_list.m_hWnd, nullptr, 0, 0, client.right, client.bottom,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER};
        m_list.SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        const struct {
            const wchar_t *name, *pid, *rank, *total, *kernel;
        } rows[] = {
            {L"stress.exe", L"2412", L"62 %", L"00:04:51", L"00:00:02"},
            {L"explorer.exe", L"1024", L"21 %", L"00:01:13", L"00:00:41"},
            {L"Tarnwick.exe", L"3180", L"9 %", L"00:00:30", L"00:00:11"},
            {L"services.exe", L"612", L"37 %", L"00:02:05", L"00:01:50"},
            {L"System", L"4", L"100 %", L"01:12:44", L"01:12:44"},
            {L"svchost.exe", L"880", L"0 %", L"00:00:01", L"00:00:00"},
            {L"winlogon.exe", L"540", L"3 %", L"00:00:09", L"00:00:04"},
            {L"csrss.exe", L"488", L"%", L"00:00:05", L"00:00:03"},
        };
        for (const auto& row : rows) {
            const int i = m_list.InsertItem(m_list.GetItemCount(), row.name);
            m_list.SetItemText(i, 1, row.pid);
            m_list.SetItemText(i, 2, row.rank);
            m_list.SetItemText(i, 3, row.total);
            m_list.SetItemText(i, 4, row.kernel);
        }
        m_list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        m_list.RedrawBuffer();
        m_list.Invalidate();
    }

    void MakeLog()
    {
        m_log.CreateEx(0, nullptr, L"Testing Log", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 380, 420, 640),
                       nullptr, 0);
        m_log.SetText(L"Voltage optimization started\r\n"
                      L"P-State 0 (6.0x): cooling down for 30 s\r\n"
                      L"P-State 0 (6.0x): VID 0x1C 1.0500V passed\r\n"
                      L"P-State 0 (6.0x): VID 0x1B 1.0375V passed\r\n"
                      L"P-State 0 (6.0x): VID 0x1A 1.0250V FAILED\r\n"
                      L"P-State 0 (6.0x): stable at VID 0x1B 1.0375V\r\n"
                      L"P-State 1 (8.0x): cooling down for 30 s\r\n"
                      L"P-State 1 (8.0x): VID 0x24 1.1500V passed\r\n");
    }

    C2DPushGraph m_graph;
    CBarChart m_chart;
    CListCtrlEx m_list;
    CLogWindow m_log;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    CreateAppFonts(::GetDesktopWindow());
    Gallery gallery;
    if (!gallery.Open())
        return 1;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
