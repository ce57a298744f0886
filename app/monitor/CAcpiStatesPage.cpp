/*
 * Lists the ACPI states of the first processor record and keeps the page's header in step with the
 * theme. OnInitDialog makes the columns first and then fills the rows, once. A theme change only
 * sets m_restyle and invalidates the page; the next OnPaint restyles the header and clears the
 * flag. The flag starts set, so the first paint styles the header as well.
 */
#include "app/monitor/CAcpiStatesPage.h"

#include "app/monitor/ListColumns.h"
#include "app/monitor/MonitorMath.h"
#include "controls/SharedFonts.h"
#include "engine/core/ICpuEngine.h"
#include "engine/cpu/AcpiPss.h"
#include "resources/resource.h"

#ifndef WM_THEMECHANGED
// The Windows headers define this message only when they target Windows XP or later.
#define WM_THEMECHANGED 0x031A
#endif

CAcpiStatesPage::CAcpiStatesPage(const AppServices& services) : CResizablePage(IDD_ACPI_STATES_PAGE), m_services(services) {}

void CAcpiStatesPage::DoDataExchange(CDataExchange* dx)
{
    CResizablePage::DoDataExchange(dx);
    DDX_Control(dx, IDC_ACPI_LIST, m_list);
    DDX_Control(dx, IDC_ACPI_HEADER, m_header);
}

BOOL CAcpiStatesPage::OnInitDialog()
{
    CResizablePage::OnInitDialog();
    CString explanation;
    explanation.LoadString(IDS_ACPI_EXPLANATION);
    ::SetDlgItemTextW(m_hWnd, IDC_ACPI_EXPLANATION, explanation);
    InsertColumns();
    FillList();
    AddAnchor(m_list.m_hWnd, resizable::kTopLeft, resizable::kBottomRight);
    return TRUE;
}

void CAcpiStatesPage::InsertColumns()
{
    // The order has to match that of the texts from AcpiRowTexts, because FillList puts text
    // number c into column c.
    static const SampledColumn columns[] = {{L"Index", L"888Index888"},
                   {L"Frequency", L"86986 MHz 888"},
                   {L"Multiplier", L"Multiplier"},
                   {L"Voltage", L"Voltage"},
                   {L"Thermal Design Power", L"Thermal Design Power"},
                   {L"Super LFM State?", L"Super LFM State?"}};
    InsertSampledColumns(m_list, columns);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
}

void CAcpiStatesPage::FillList()
{
    const ICpuEngine* engine = m_services.engine;
    const AcpiPssTable* acpi = engine ? engine->AcpiTable() : nullptr;
    // Without an engine, a table or a processor record the list keeps its columns and stays empty.
    if (!acpi || acpi->processors.empty())
        return;
    const ProcessorPssInfo* info = acpi->processors[0];
    const int count = AcpiStateCount(info);
    for (int i = 0; i < count; ++i) {
        const AcpiPssState& s = info->State[i];
        const monitor::AcpiRowInput in{i, s.Frequency, s.Control, s.Power,
                                       engine->VidToVolts(monitor::AcpiVid(s.Control))};
        const std::vector<std::wstring> texts = monitor::AcpiRowTexts(in);
        // InsertItem sets column 0 and returns the row's index, which the remaining columns are
        // then written to.
        const int row = m_list.InsertItem(i, texts[0].c_str());
        for (size_t c = 1; c < texts.size(); ++c)
            m_list.SetItemText(row, static_cast<int>(c), texts[c].c_str());
    }
}

void CAcpiStatesPage::OnPaint()
{
    CResizablePage::OnPaint();
    if (!m_restyle || !m_header.m_hWnd)
        return;
    // Cleared so that ordinary repaints leave the header alone until the next theme change.
    m_restyle = FALSE;
    // A missing shell service counts as no active theme and gives the system's button colour.
    m_header.SetBkColor(m_services.shell && m_services.shell->ThemeActive() ? RGB(255, 255, 255) : ::GetSysColor(COLOR_BTNFACE));
    m_header.SetTextColor(RGB(48, 72, 110));
    m_header.Invalidate();
    m_header.SetFont(&g_largeFont, TRUE);
    m_header.SetTransparent();
}

BOOL CAcpiStatesPage::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (msg == WM_THEMECHANGED) {
        m_restyle = TRUE;
        Invalidate();
        *result = 1;
        return TRUE;
    }
    return CResizablePage::OnWndMsg(msg, wParam, lParam, result);
}
