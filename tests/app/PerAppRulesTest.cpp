/*
 * Checks, without any window, how a path is recognised as an executable and which controls a
 * selected row allows. Each test runs a table of inputs through one free function and puts the
 * failing input in its message.
 */
#include <gtest/gtest.h>

#include "app/sheet/PerAppRules.h"

TEST(PerAppRules, ExecutablesAreThePathsEndingInExeInAnyCase)
{
    struct Case {
        const char16_t* path;
        bool executable;
    };
    const Case cases[] = {
        {u"C:\\windows\\system32\\cmd.exe", true},
        {u"C:\\GAMES\\RACER.EXE", true},
        {u"C:\\Tools\\Mixed.ExE", true},
        {u".exe", true},
        {u"C:\\old.exe.bak\\tool", false},  // only the end of the path counts
        {u"C:\\tools.exe\\readme.txt", false},
        {u"C:\\tools\\setup.exe.txt", false},
        {u"C:\\tools\\setup.exe ", false},
        {u"C:\\tools\\setupexe", false},
        {u"C:\\docs\\readme.txt", false},
        {u"C:\\tools\\exe", false},
        {u"C:\\tools\\a.ex", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesExecutable(c.path), c.executable) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
}

TEST(PerAppRules, EditingControlsFollowTheSelectedRow)
{
    struct Case {
        int row, count;
        bool editing, up, down;
    };
    // Up needs a row above and Down a row below: of 3 rows, row 1 has both, while row 2 (count -
    // 1) has only Up. Row 3 equals the count, so it gets the same answer as -1, no selection.
    const Case cases[] = {
        {-1, 3, false, false, false},  // nothing selected
        {0, 1, true, false, false},    // the only row moves nowhere
        {0, 3, true, false, true},
        {1, 3, true, true, true},
        {2, 3, true, true, false},
        {3, 3, false, false, false},  // past the end: nothing to edit
    };
    for (const Case& c : cases) {
        const PerAppControls controls = ControlsForRow(c.row, c.count);
        EXPECT_EQ(controls.editing, c.editing) << c.row << "/" << c.count;
        EXPECT_EQ(controls.up, c.up) << c.row << "/" << c.count;
        EXPECT_EQ(controls.down, c.down) << c.row << "/" << c.count;
    }
}
