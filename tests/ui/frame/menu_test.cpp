// The main frame's menu tree, accelerators and toolbar against the command table.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <map>

#include "ui/frame/mainframe.h"
#include "ui/resource.h"

namespace {

// Checks the main frame's menus and shortcuts against two hand-written tables, one of menu
// commands and one of accelerators that no menu shows. One test flattens the live menu tree into a
// list and compares it row by row with the first table, so the order of the rows matters. The next
// collects the accelerators of both tables, presses each on an active frame and lets a counting
// target record which command arrives. The last builds a frame with no target behind it and checks
// which actions stay enabled.
struct Item {
    const char* path;  // menu texts from the top, joined by "|"
    int id;
    const char* keys;  // the accelerator, "" for none
};

// Every command of the menu, top to bottom.
const Item kMenu[] = {
    {"&File|&New\tCtrl+N", 32861, "Ctrl+N"},
    {"&File|New &Flowchart\tCtrl+Shift+N", 32800, "Ctrl+Shift+N"},
    {"&File|&Open...", 57601, "Ctrl+O"},
    {"&File|&Import Dataset...", 32860, ""},
    {"&File|&Close Model\tCtrl+Shift+W", 57602, "Ctrl+Shift+W"},
    {"&File|&Save Model\tCtrl+S", 57603, "Ctrl+S"},
    {"&File|Save Model &As...", 57604, ""},
    {"&File|Save Model New", 32896, ""},
    {"&File|Save Window As...", 32845, ""},
    {"&File|Page S&etup...", 57605, ""},
    {"&File|Print Pre&view", 57609, ""},
    {"&File|&Print...\tCtrl+P", 57607, "Ctrl+P"},
    {"&File|Recent File", 57616, ""},
    {"&File|E&xit", 57665, ""},
    {"&Edit|&Undo\tCtrl+Z", 57643, "Ctrl+Z"},
    {"&Edit|Cu&t\tCtrl+X", 57635, "Ctrl+X"},
    {"&Edit|&Copy\tCtrl+C", 57634, "Ctrl+C"},
    {"&Edit|&Paste\tCtrl+V", 57637, "Ctrl+V"},
    {"&Edit|&Delete\tDel", 57632, ""},
    {"&Edit|Select &All\tCtrl+A", 57642, "Ctrl+A"},
    {"&Edit|&Balance\tCtrl+Shift+B", 32829, "Ctrl+Shift+B"},
    {"&Edit|&Show Icon", 106, ""},
    {"&Edit|&Find...\tCtrl+F", 57636, "Ctrl+F"},
    {"&Edit|Find &Next\tCtrl+G", 32827, "Ctrl+G"},
    {"&Edit|&Replace...\tCtrl+H", 57641, "Ctrl+H"},
    {"&Edit|Insert &Object...", 32856, ""},
    {"&Edit|&Notes\tCtrl+Shift+T", 32855, "Ctrl+Shift+T"},
    {"&Edit|Pr&eferences...", 32830, ""},
    {"Fl&owchart|&Copy Image", 2001, ""},
    {"Fl&owchart|&Icon Info", 2002, ""},
    {"Fl&owchart|&Find Original", 2003, ""},
    {"Fl&owchart|&Group\tCtrl+Shift+G", 2005, "Ctrl+Shift+G"},
    {"Fl&owchart|&Ungroup\tCtrl+Shift+U", 2006, "Ctrl+Shift+U"},
    {"Fl&owchart|&Move To Parent", 2007, ""},
    {"Fl&owchart|Show &Parent Window", 2008, ""},
    {"Fl&owchart|&Redraw", 2009, ""},
    {"Fl&owchart|&Background Color...", 2010, ""},
    {"Fl&owchart|I&mport Image...", 2011, ""},
    {"Fl&owchart|R&emove Image", 2012, ""},
    {"Fl&owchart|Icon &Visibility", 2013, ""},
    {"Fl&owchart|&Text Settings...", 2030, ""},
    {"Fl&owchart|&Tools|&Select", 2014, ""},
    {"Fl&owchart|&Tools|&Reservoir", 2015, ""},
    {"Fl&owchart|&Tools|&Formula", 2016, ""},
    {"Fl&owchart|&Tools|&Arc", 2017, ""},
    {"Fl&owchart|&Tools|F&low", 2018, ""},
    {"Fl&owchart|&Tools|S&ubmodel", 2019, ""},
    {"Fl&owchart|&Tools|&Text", 2020, ""},
    {"Fl&owchart|&Arrange|Bring to &Front", 2021, ""},
    {"Fl&owchart|&Arrange|Send to &Back", 2022, ""},
    {"Fl&owchart|&Arrange|Align &Left", 2023, ""},
    {"Fl&owchart|&Arrange|Align &Right", 2024, ""},
    {"Fl&owchart|&Arrange|Align &Top", 2025, ""},
    {"Fl&owchart|&Arrange|Align B&ottom", 2026, ""},
    {"Fl&owchart|&Arrange|Distribute &Horizontally", 2027, ""},
    {"Fl&owchart|&Arrange|Distribute &Vertically", 2028, ""},
    {"Fl&owchart|&Arrange|&Snap To Grid", 2029, ""},
    {"Fl&owchart|&Show Flowchart\tCtrl+Shift+F", 32875, "Ctrl+Shift+F"},
    {"Fl&owchart|&Discard Flowchart", 32833, ""},
    {"&Model|&Equations\tCtrl+E", 32786, "Ctrl+E"},
    {"&Model|&Datasets\tCtrl+Shift+D", 32857, "Ctrl+Shift+D"},
    {"&Model|&Notes\tCtrl+Shift+T", 32855, "Ctrl+Shift+T"},
    // One action serves both menus, so it carries one text.
    {"&Model|&Discard Flowchart", 32833, ""},
    {"&Model|&Jython...", 32895, ""},
    {"&Model|&Modules|&Boundary Value ODE...", 32842, ""},
    {"&Model|&Modules|&Chemical Reactions...", 32862, ""},
    {"&Model|&Settings...", 32838, ""},
    {"&Model|&Compile\tCtrl+K", 32841, "Ctrl+K"},
    {"&Model|&Run\tCtrl+R", 32774, "Ctrl+R"},
    {"&Compute|&Compile\tCtrl+K", 32841, "Ctrl+K"},
    {"&Compute|&Integration Method|Method Name", 2100, ""},
    {"&Compute|Check &DT/TOLERANCE", 32854, ""},
    {"&Compute|Con&tinue\tCtrl+Shift+R", 32813, "Ctrl+Shift+R"},
    {"&Compute|&Run\tCtrl+R", 32774, "Ctrl+R"},
    {"&Graph|&New Window", 32787, ""},
    {"&Graph|Duplicate &Window", 32858, ""},
    {"&Graph|Choose &Variables...", 32775, ""},
    {"&Graph|A&xis Settings...", 32823, ""},
    {"&Graph|Discard &Last Run", 32814, ""},
    {"&Graph|Discard &All Runs", 32815, ""},
    {"&Graph|Variable &Buttons\tCtrl+J", 32808, "Ctrl+J"},
    {"&Parameters|Parameter &Window\tCtrl+Shift+P", 32785, "Ctrl+Shift+P"},
    {"&Parameters|&Define Sliders...", 32817, ""},
    {"&Parameters|&Show Sliders", 32816, ""},
    {"&Parameters|&Batch Runs...\tCtrl+M", 32818, "Ctrl+M"},
    {"&Parameters|&Repeat Batch Runs\tCtrl+Shift+M", 32819, "Ctrl+Shift+M"},
    {"&Parameters|&Curve Fit...", 32822, ""},
    {"&Parameters|&Optimize...", 32874, ""},
    {"&Parameters|&Parameter Plot...", 32876, ""},
    {"&Parameters|Se&nsitivity...", 32840, ""},
    {"&Window|Tool&bar", 59392, ""},
    {"&Window|&Status Bar", 59393, ""},
    {"&Window|&Cascade", 57650, ""},
    {"&Window|&Tile", 57651, ""},
    {"&Help|&About Corvalen Velmora...", 57664, ""},
    {"&Help|E&xamples|(none)", 32885, ""},
    {"&Help|&How Do I|(none)", 32885, ""},
    {"&Help|&Equation Help", 32837, ""},
};

// The accelerators of commands without a menu item.
const Item kHidden[] = {
    {"bold", 117, "Ctrl+B"},
    {"italic", 118, "Ctrl+I"},
    {"underline", 119, "Ctrl+U"},
};

// What the live menu holds, in the shape of an Item. It owns its strings because they are built
// from temporary QString conversions that are gone once the row is stored.
struct Found {
    std::string path;
    int id;
    std::string keys;
};

// Goes depth first, so rows come out in the order a reader sees them. A submenu adds no row of its
// own, only its text to the prefix: "&Model|" becomes "&Model|&Modules|", and its first leaf is
// stored as "&Model|&Modules|&Boundary Value ODE...". An empty submenu therefore leaves no trace
// in the list.
void Walk(QMenu* menu, const std::string& prefix, std::vector<Found>& out)
{
    for (QAction* a : menu->actions()) {
        // Separators are actions too; kept, they would shift each later row against the table.
        if (a->isSeparator())
            continue;
        const std::string path = prefix + a->text().toStdString();
        if (a->menu())
            Walk(a->menu(), path + "|", out);
        else
            out.push_back({path, a->data().toInt(), a->shortcut().toString().toStdString()});
    }
}

// Counts every command; everything is enabled.
class CountingTarget : public CCmdTarget {
public:
    // Returning true reports the command as handled. An id gets its map entry on first arrival, so
    // the size of the map is the number of different commands seen.
    bool OnCommand(int id) override { ++count[id]; return true; }
    bool OnUpdateCommand(CCmdUI&) override { return true; }
    std::map<int, int> count;
};

TEST(MenuTest, TreeMatchesTheCommandTable)
{
    CMainFrame frame(nullptr);
    std::vector<Found> found;
    // Walk dereferences the menu it is given, so each entry of the menu bar must own a menu rather
    // than be a plain action.
    for (QAction* top : frame.menuBar()->actions())
        Walk(top->menu(), top->text().toStdString() + "|", found);
    const size_t n = sizeof kMenu / sizeof kMenu[0];
    // Must stop the test on a mismatch: the loop below indexes found by the table's row numbers.
    ASSERT_EQ(found.size(), n);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(kMenu[i].path);
        EXPECT_EQ(found[i].path, kMenu[i].path);
        EXPECT_EQ(found[i].id, kMenu[i].id);
        // Compared apart from the text because the two can differ: Delete shows "Del" but has no
        // shortcut, while Open has Ctrl+O and shows none.
        EXPECT_EQ(found[i].keys, kMenu[i].keys);
    }
    // One action per identifier, shared by every menu that lists it.
    for (const Item& it : kMenu)
        if (it.id != 32885) {
            // 32885 is left out above because it is the "(none)" entry of two different submenus,
            // not a command of its own.
            QAction* a = frame.Action(it.id);
            ASSERT_NE(a, nullptr) << it.path;
            EXPECT_EQ(a->data().toInt(), it.id);
        }
    for (const Item& it : kHidden) {
        ASSERT_NE(frame.Action(it.id), nullptr) << it.path;
        EXPECT_EQ(frame.Action(it.id)->shortcut().toString().toStdString(), it.keys);
    }
}

TEST(MenuTest, EachAcceleratorFiresItsCommandOnce)
{
    // Declared before the frame, so it is destroyed after the frame that was given its address.
    CountingTarget app;
    CMainFrame frame(&app);
    frame.show();
    frame.activateWindow();
    // Qt delivers window shortcuts only in the active window, so without this wait the key presses
    // could go unanswered.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // Brings the enabled states up to date first, since a disabled action ignores its shortcut.
    frame.UpdateCommands();
    std::map<std::string, int> expected;
    for (const Item& it : kMenu)
        if (*it.keys)
            expected[it.keys] = it.id;
    for (const Item& it : kHidden)
        expected[it.keys] = it.id;
    // The menu table has 31 rows with keys, but Ctrl+Shift+T, Ctrl+K and Ctrl+R each appear twice,
    // leaving 28; the three hidden ones make 31. A new accelerator changes this number.
    ASSERT_EQ(expected.size(), 31u);
    for (const auto& [keys, id] : expected) {
        SCOPED_TRACE(keys);
        app.count.clear();
        const QKeySequence seq(QString::fromStdString(keys));
        // Each sequence here is a single chord, so element 0 is all of it: "Ctrl+Shift+N" gives
        // the key N with Control and Shift.
        const QKeyCombination k = seq[0];
        QTest::keyClick(&frame, k.key(), k.keyboardModifiers());
        EXPECT_EQ(app.count[id], 1);
        // The lookup above inserts a missing id with count 0, so a wrong command makes the size 2
        // and fails here as well, while a key that fires nothing fails only above.
        EXPECT_EQ(app.count.size(), 1u);
    }
}

// A command whose action nobody enables does not fire.
TEST(MenuTest, CommandsWithoutAHandlerAreDisabled)
{
    CMainFrame frame(nullptr);
    frame.UpdateCommands();
    for (const Item& it : kMenu) {
        if (it.id == 32885)
            continue;
        // With a null target, these two are the commands the frame must still answer by itself.
        const bool frameOwn = it.id == ID_VIEW_TOOLBAR || it.id == ID_VIEW_STATUS_BAR;
        EXPECT_EQ(frame.Action(it.id)->isEnabled(), frameOwn) << it.path;
    }
    // The frame is never shown here, so the check mark must not depend on the toolbar being
    // visible on screen.
    EXPECT_TRUE(frame.Action(ID_VIEW_TOOLBAR)->isChecked());
}

}  // namespace
