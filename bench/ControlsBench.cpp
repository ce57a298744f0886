// The controls that are repainted several times a second while the power monitor and the voltage
// dialogs are open: one timer tick of a 300 x 120 history graph (one sample pushed into each of four
// lines, then the graph drawn off-screen and copied to its window), a bar chart's redraw and paint, and
// a 200-row process list refilled and repainted. Medians and 95th percentiles over repeated runs, in a
// visible window. Prints; never judges.
//
//   controls_bench [graph ticks, default 2000] [list refills, default 60]
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "controls/charts/C2DPushGraph.h"
#include "controls/charts/CBarChart.h"
#include "controls/lists/CListCtrlEx.h"
#include "controls/COurVisualManager.h"
#include "controls/SharedFonts.h"

namespace {

double NowMs()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

void Report(const char* what, const std::vector<double>& ms)
{
    std::printf("%-58s median %8.3f ms   p95 %8.3f ms   (%zu runs)\n", what, Percentile(ms, 0.5),
                Percentile(ms, 0.95), ms.size());
}

void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// The power monitor's overlay: one line of text in the plot.
void Overlay(C2DPushGraph*, CDC* dc, const CRect& plot, void*)
{
    dc->SetTextColor(RGB(255, 255, 255));
    dc->TextOut(plot.left + 4, plot.top + 2, L"37.5%", 5);
}

class Host : public CWnd {
public:
    Host() { CreateEx(0, nullptr, L"Controls bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0); }
    ~Host() override { DestroyWindow(); }
};

void BenchGraph(Host& host, int ticks)
{
    C2DPushGraph graph;
    graph.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 130), &host, 1093);
    graph.m_showGrid = true;
    graph.m_spacing = 3;
    graph.m_visiblePoints = -1;
    graph.m_gridStep = 15;
    graph.m_overlayProc = Overlay;
    const COLORREF colours[] = {RGB(0, 255, 0), RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 128, 0)};
    for (UINT line = 0; line < 4; ++line)
        graph.AddLine(colours[line], line);
    auto tick = [&](int i) {
        for (UINT line = 0; line < 4; ++line)
            graph.Push(static_cast<int>(50 + 40 * std::sin(i / 7.0 + line)), line);
        graph.Update();  // draws and copies to the window at once
    };
    for (int i = 0; i < 150; ++i)  // a full graph, as after a minute of sampling
        tick(i);
    Pump();
    std::vector<double> ms;
    for (int i = 0; i < ticks; ++i) {
        const double start = NowMs();
        tick(i);
        ms.push_back(NowMs() - start);
        if (i % 50 == 0)
            Pump();
    }
    Report("graph 300x120: push to 4 lines + draw + paint", ms);

    // A graph hidden for a long while keeps only what it can show.
    graph.ShowWindow(SW_HIDE);
    const double start = NowMs();
    for (int i = 0; i < 100000; ++i)
        graph.Push(i % 100, 0);
    std::printf("%-58s %8.3f ms for 100000 samples; %zu kept\n", "graph hidden: pushes", NowMs() - start,
                graph.GetLine(0)->m_samples.size());
}

void BenchChart(Host& host, int runs)
{
    CBarChart chart;
    chart.Create(CRect(320, 10, 410, 130), &host, 8088, L"");
    chart.SetBkColor(0);
    chart.m_barsPart.m_labelType = chart::kLabelPercent;
    chart.AddBar(L"CPU", RGB(255, 255, 0), FALSE, 100.0);
    chart.AddBar(L"Throttle", RGB(0, 255, 255), FALSE, 100.0);
    chart.ShowWindow(SW_SHOW);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        chart.m_barsPart.At(0)->m_value = 50 + 40 * std::sin(i / 5.0);
        const double start = NowMs();
        chart.Redraw();
        chart.UpdateWindow();
        ms.push_back(NowMs() - start);
    }
    Report("bar chart 90x120, 2 bars: redraw + paint", ms);
}

void BenchList(Host& host, int refills)
{
    CListCtrlEx list;
    list.Create(WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(10, 140, 610, 590), &host, 1008);
    const wchar_t* headings[] = {L"Image Name", L"PID", L"CPU Time Rank", L"Total Time", L"Kernel Time", L"User Time"};
    for (int c = 0; c < 6; ++c)
        list.InsertColumn(c, headings[c], LVCFMT_LEFT, 95);
    WINDOWPOS pos{list.m_hWnd, nullptr, 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE};
    list.SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    auto refill = [&](int round) {
        list.SetRedraw(FALSE);
        list.DeleteAllItems();
        wchar_t text[32];
        for (int row = 0; row < 200; ++row) {
            std::swprintf(text, 32, L"process%03d.exe", row);
            const int i = list.InsertItem(row, text);
            std::swprintf(text, 32, L"%d", 1000 + row);
            list.SetItemText(i, 1, text);
            std::swprintf(text, 32, L"%d %%", (row * 7 + round) % 101);
            list.SetItemText(i, 2, text);
            list.SetItemText(i, 3, L"00:01:23");
            list.SetItemText(i, 4, L"00:00:12");
            list.SetItemText(i, 5, L"00:01:11");
        }
        list.SetRedraw(TRUE);
        list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    };
    refill(0);
    Pump();
    std::vector<double> all, repaint;
    for (int round = 1; round <= refills; ++round) {
        double start = NowMs();
        refill(round);
        all.push_back(NowMs() - start);
        start = NowMs();
        list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        repaint.push_back(NowMs() - start);
        Pump();
    }
    Report("list 200 rows x 6 columns: refill + repaint", all);
    Report("list: repaint of its page alone", repaint);
    std::vector<double> buffer;
    for (int round = 0; round < refills; ++round) {
        const double start = NowMs();
        list.RedrawBuffer();
        buffer.push_back(NowMs() - start);
    }
    Report("list: its page drawn off-screen", buffer);
}

}  // namespace

int main(int argc, char** argv)
{
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int refills = argc > 2 ? std::atoi(argv[2]) : 60;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    CreateAppFonts(::GetDesktopWindow());
    Host host;
    Pump();
    BenchGraph(host, ticks);
    BenchChart(host, ticks / 4);
    BenchList(host, refills);
    return 0;
}
