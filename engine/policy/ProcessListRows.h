// The power monitor's process list as the application monitor writes it: one row per process record, the
// record's address in the row's item data, and the columns image name, process id, share of processor
// time, and total, kernel and user time. The monitor collects its changes as ProcessRowChange values while
// it holds the policy manager's lock; after releasing it, it hands a tick's changes to the list's thread,
// which writes them through CProcessListRows.
#ifndef TARNWICK_ENGINE_POLICY_PROCESSLISTROWS_H
#define TARNWICK_ENGINE_POLICY_PROCESSLISTROWS_H

#include <windows.h>

#include <string>
#include <vector>

#include "engine/policy/ProcessRecord.h"

// A change to one row. Texts are copies: the records may change again once the lock is released.
struct ProcessRowChange {
    enum Kind { Insert, Delete, SetText } kind;
    CProcessRecord* record;
    int column;
    std::wstring text;

    static ProcessRowChange InsertRow(CProcessRecord* record) { return {Insert, record, 0, {}}; }
    static ProcessRowChange DeleteRow(CProcessRecord* record) { return {Delete, record, 0, {}}; }
};
using ProcessRowChanges = std::vector<ProcessRowChange>;

// The cells that show a record's times (from its texts), and its share of all processor time.
void AddTimeChanges(CProcessRecord* record, ProcessRowChanges* changes);
void AddShareChange(CProcessRecord* record, int share, ProcessRowChanges* changes);

// The list's rows through list-view messages, on the list's own thread.
class CProcessListRows {
public:
    // Before Windows Vista a list cannot tell whether a row shows; every row then counts as visible.
    CProcessListRows(HWND list, bool isVistaOrLater) : m_list(list), m_isVistaOrLater(isVistaOrLater) {}

    // The row holding the record; -1 when none does.
    int Find(const CProcessRecord* record) const;
    bool Visible(int row) const;
    // Appends the record's row with all its cells and notes the row in the record; the row, or -1 when the
    // list refused it.
    int Append(CProcessRecord* record) const;
    void Delete(int row) const;
    void SetText(int row, int column, const std::wstring& text) const;

private:
    HWND m_list;
    bool m_isVistaOrLater;
};

#endif
