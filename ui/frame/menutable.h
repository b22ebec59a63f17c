// The main frame's menu, accelerator and toolbar tables.
#pragma once

#include <QKeySequence>

// One row of the menu: depth 0 is a top-level menu. id > 0 is a command, kPopup opens a
// submenu (the rows below it with depth + 1), kSeparator is a separator line.
struct MenuRow {
    int depth;
    const char* text;
    int id;
};
enum { kPopup = -1, kSeparator = 0 };

struct AccelRow {
    int id;
    QKeySequence keys;
};

// ORDER MENU: the rows of the main menu, top to bottom.
const MenuRow* MainMenuRows(int& count);
// The accelerator table; several rows may name commands without a menu item.
const AccelRow* AcceleratorRows(int& count);
// The toolbar's commands, 0 for a separator.
const int* ToolbarIds(int& count);
