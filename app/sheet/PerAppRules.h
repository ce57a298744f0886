// The per-application page's decisions, apart from its windows: which chosen files it accepts and which
// of its editing controls a selected row enables.
#ifndef TARNWICK_APP_SHEET_PERAPPRULES_H
#define TARNWICK_APP_SHEET_PERAPPRULES_H

#include <string>

// Whether a chosen path names an executable: it ends in ".exe", in any case ("PROGRAM.EXE" is one; file
// systems on Windows do not tell the cases apart). A folder named "tools.exe" does not make its files
// executables.
bool NamesExecutable(const std::u16string& path);

struct PerAppControls {
    bool editing = false;  // both profile choices and "Delete"
    bool up = false;
    bool down = false;
};

// For the selected row (-1: none) of a list of count rows.
PerAppControls ControlsForRow(int row, int count);

#endif
