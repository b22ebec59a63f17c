// The main frame's menu, accelerator and toolbar tables.
#include "ui/frame/menutable.h"

#include "ui/resource.h"

namespace {

// Holds the command ids, texts and shortcuts of the main frame as three constant tables and lends
// each out through an accessor that returns its first element and writes its length to count. Menu
// nesting is given by row order and depth alone: the seven depth 2 rows after Tools belong to it
// until Arrange, at depth 1, ends that submenu. A command may stand in several rows, as ID_RUN
// does under Model and Compute, so an id does not identify one row. Key names after a tab are only
// text; kAccel holds the sequences.
const MenuRow kMenu[] = {
    {0, "&File", kPopup},
    {1, "&New\tCtrl+N", ID_NEW_MODEL},
    {1, "New &Flowchart\tCtrl+Shift+N", ID_NEW_FLOWCHART},
    {1, "&Open...", ID_FILE_OPEN},
    {1, "&Import Dataset...", ID_IMPORT_DATASET},
    {1, "&Close Model\tCtrl+Shift+W", ID_FILE_CLOSE},
    {1, nullptr, kSeparator},
    {1, "&Save Model\tCtrl+S", ID_FILE_SAVE},
    {1, "Save Model &As...", ID_FILE_SAVE_AS},
    {1, "Save Model New", ID_SAVE_MODEL_NEW},
    {1, "Save Window As...", ID_SAVE_WINDOW_AS},
    {1, nullptr, kSeparator},
    {1, "Page S&etup...", ID_FILE_PAGE_SETUP},
    {1, "Print Pre&view", ID_FILE_PRINT_PREVIEW},
    {1, "&Print...\tCtrl+P", ID_FILE_PRINT},
    {1, nullptr, kSeparator},
    {1, "Recent File", ID_FILE_MRU_FILE1},
    {1, nullptr, kSeparator},
    {1, "E&xit", ID_APP_EXIT},

    {0, "&Edit", kPopup},
    {1, "&Undo\tCtrl+Z", ID_EDIT_UNDO},
    {1, nullptr, kSeparator},
    {1, "Cu&t\tCtrl+X", ID_EDIT_CUT},
    {1, "&Copy\tCtrl+C", ID_EDIT_COPY},
    {1, "&Paste\tCtrl+V", ID_EDIT_PASTE},
    {1, "&Delete\tDel", ID_EDIT_CLEAR},
    {1, "Select &All\tCtrl+A", ID_EDIT_SELECT_ALL},
    {1, nullptr, kSeparator},
    {1, "&Balance\tCtrl+Shift+B", ID_EDIT_BALANCE},
    {1, "&Show Icon", ID_SHOW_ICON},
    {1, nullptr, kSeparator},
    {1, "&Find...\tCtrl+F", ID_EDIT_FIND},
    {1, "Find &Next\tCtrl+G", ID_FIND_NEXT},
    {1, "&Replace...\tCtrl+H", ID_EDIT_REPLACE},
    {1, nullptr, kSeparator},
    {1, "Insert &Object...", ID_INSERT_OBJECT},
    {1, "&Notes\tCtrl+Shift+T", ID_NOTES},
    {1, nullptr, kSeparator},
    {1, "Pr&eferences...", ID_PREFERENCES},

    {0, "Fl&owchart", kPopup},
    {1, "&Copy Image", ID_FLOW_COPY_IMAGE},
    {1, "&Icon Info", ID_FLOW_ICON_INFO},
    {1, "&Find Original", ID_FLOW_FIND_ORIGINAL},
    {1, nullptr, kSeparator},
    {1, "&Group\tCtrl+Shift+G", ID_FLOW_GROUP},
    {1, "&Ungroup\tCtrl+Shift+U", ID_FLOW_UNGROUP},
    {1, "&Move To Parent", ID_FLOW_MOVE_TO_PARENT},
    {1, "Show &Parent Window", ID_FLOW_SHOW_PARENT},
    {1, nullptr, kSeparator},
    {1, "&Redraw", ID_FLOW_REDRAW},
    {1, "&Background Color...", ID_FLOW_BACKGROUND_COLOR},
    {1, "I&mport Image...", ID_FLOW_IMPORT_IMAGE},
    {1, "R&emove Image", ID_FLOW_REMOVE_IMAGE},
    {1, "Icon &Visibility", ID_FLOW_ICON_VISIBILITY},
    {1, "&Text Settings...", ID_FLOW_TEXT_SETTINGS},
    {1, nullptr, kSeparator},
    {1, "&Tools", kPopup},
    {2, "&Select", ID_FLOW_TOOL_SELECT},
    {2, "&Reservoir", ID_FLOW_TOOL_RESERVOIR},
    {2, "&Formula", ID_FLOW_TOOL_FORMULA},
    {2, "&Arc", ID_FLOW_TOOL_ARC},
    {2, "F&low", ID_FLOW_TOOL_FLOW},
    {2, "S&ubmodel", ID_FLOW_TOOL_SUBMODEL},
    {2, "&Text", ID_FLOW_TOOL_TEXT},
    {1, "&Arrange", kPopup},
    {2, "Bring to &Front", ID_FLOW_BRING_TO_FRONT},
    {2, "Send to &Back", ID_FLOW_SEND_TO_BACK},
    {2, nullptr, kSeparator},
    {2, "Align &Left", ID_FLOW_ALIGN_LEFT},
    {2, "Align &Right", ID_FLOW_ALIGN_RIGHT},
    {2, "Align &Top", ID_FLOW_ALIGN_TOP},
    {2, "Align B&ottom", ID_FLOW_ALIGN_BOTTOM},
    {2, nullptr, kSeparator},
    {2, "Distribute &Horizontally", ID_FLOW_DISTRIBUTE_HORIZONTALLY},
    {2, "Distribute &Vertically", ID_FLOW_DISTRIBUTE_VERTICALLY},
    {2, nullptr, kSeparator},
    {2, "&Snap To Grid", ID_FLOW_SNAP_TO_GRID},
    {1, nullptr, kSeparator},
    {1, "&Show Flowchart\tCtrl+Shift+F", ID_SHOW_FLOWCHART},
    {1, "&Discard Flowchart", ID_DISCARD_FLOWCHART},

    {0, "&Model", kPopup},
    {1, "&Equations\tCtrl+E", ID_EQUATIONS},
    {1, "&Datasets\tCtrl+Shift+D", ID_DATASETS},
    {1, "&Notes\tCtrl+Shift+T", ID_NOTES},
    {1, "&Discard Flowchart", ID_DISCARD_FLOWCHART},  // the action of the Flowchart menu
    {1, nullptr, kSeparator},
    {1, "&Jython...", ID_JYTHON},
    {1, "&Modules", kPopup},
    {2, "&Boundary Value ODE...", ID_BOUNDARY_VALUE},
    {2, "&Chemical Reactions...", ID_CHEMICAL_REACTIONS},
    {1, nullptr, kSeparator},
    {1, "&Settings...", ID_MODEL_SETTINGS},
    {1, "&Compile\tCtrl+K", ID_COMPILE},
    {1, "&Run\tCtrl+R", ID_RUN},

    {0, "&Compute", kPopup},
    {1, "&Compile\tCtrl+K", ID_COMPILE},
    {1, "&Integration Method", kPopup},
    {2, "Method Name", ID_METHOD_FIRST},
    {1, "Check &DT/TOLERANCE", ID_CHECK_DT},
    {1, nullptr, kSeparator},
    {1, "Con&tinue\tCtrl+Shift+R", ID_CONTINUE},
    {1, "&Run\tCtrl+R", ID_RUN},

    {0, "&Graph", kPopup},
    {1, "&New Window", ID_NEW_WINDOW},
    {1, "Duplicate &Window", ID_DUPLICATE_WINDOW},
    {1, nullptr, kSeparator},
    {1, "Choose &Variables...", ID_CHOOSE_VARIABLES},
    {1, "A&xis Settings...", ID_AXIS_SETTINGS},
    {1, nullptr, kSeparator},
    {1, "Discard &Last Run", ID_DISCARD_LAST_RUN},
    {1, "Discard &All Runs", ID_DISCARD_ALL_RUNS},
    {1, nullptr, kSeparator},
    {1, "Variable &Buttons\tCtrl+J", ID_VARIABLE_BUTTONS},

    {0, "&Parameters", kPopup},
    {1, "Parameter &Window\tCtrl+Shift+P", ID_PARAMETER_WINDOW},
    {1, nullptr, kSeparator},
    {1, "&Define Sliders...", ID_DEFINE_SLIDERS},
    {1, "&Show Sliders", ID_SHOW_SLIDERS},
    {1, nullptr, kSeparator},
    {1, "&Batch Runs...\tCtrl+M", ID_BATCH_RUNS},
    {1, "&Repeat Batch Runs\tCtrl+Shift+M", ID_REPEAT_BATCH_RUNS},
    {1, "&Curve Fit...", ID_CURVE_FIT},
    {1, "&Optimize...", ID_OPTIMIZE},
    {1, "&Parameter Plot...", ID_PARAMETER_PLOT},
    {1, "Se&nsitivity...", ID_SENSITIVITY},

    {0, "&Window", kPopup},
    {1, "Tool&bar", ID_VIEW_TOOLBAR},
    {1, "&Status Bar", ID_VIEW_STATUS_BAR},
    {1, nullptr, kSeparator},
    {1, "&Cascade", ID_WINDOW_CASCADE},
    {1, "&Tile", ID_WINDOW_TILE},

    {0, "&Help", kPopup},
    {1, "&About Corvalen Velmora...", ID_APP_ABOUT},
    {1, nullptr, kSeparator},
    {1, "E&xamples", kPopup},
    {2, "(none)", ID_NONE_PLACEHOLDER},
    {1, "&How Do I", kPopup},
    {2, "(none)", ID_NONE_PLACEHOLDER},
    {1, nullptr, kSeparator},
    {1, "&Equation Help", ID_EQUATION_HELP},
};

// Makes a sequence of one chord, so a single press completes it and no further keys are awaited.
// On macOS Qt maps Qt::CTRL to the Command key.
QKeySequence Ctrl(Qt::Key k) { return QKeySequence(Qt::CTRL | k); }
// Shift makes a separate chord from the same letter: Ctrl+G is Find Next while Ctrl+Shift+G
// groups, and neither matches the other.
QKeySequence CtrlShift(Qt::Key k) { return QKeySequence(Qt::CTRL | Qt::SHIFT | k); }

// Rows run by letter, the plain Ctrl chord ahead of the Ctrl+Shift one. Each chord stands here
// once; keep it so, since Qt treats two active shortcuts with equal keys as ambiguous and triggers
// neither in the usual way. ID_CHAR_BOLD, ID_CHAR_ITALIC and ID_CHAR_UNDERLINE have keys but no
// menu row. Unlike the numbers and text pointers of kMenu, these sequences are built by
// constructors at program start, so a static initializer in another source file must not rely on
// them being ready.
const AccelRow kAccel[] = {
    {ID_EDIT_SELECT_ALL, Ctrl(Qt::Key_A)},
    {ID_CHAR_BOLD, Ctrl(Qt::Key_B)},
    {ID_EDIT_BALANCE, CtrlShift(Qt::Key_B)},
    {ID_EDIT_COPY, Ctrl(Qt::Key_C)},
    {ID_DATASETS, CtrlShift(Qt::Key_D)},
    {ID_EQUATIONS, Ctrl(Qt::Key_E)},
    {ID_EDIT_FIND, Ctrl(Qt::Key_F)},
    {ID_SHOW_FLOWCHART, CtrlShift(Qt::Key_F)},
    {ID_FIND_NEXT, Ctrl(Qt::Key_G)},
    {ID_FLOW_GROUP, CtrlShift(Qt::Key_G)},
    {ID_EDIT_REPLACE, Ctrl(Qt::Key_H)},
    {ID_CHAR_ITALIC, Ctrl(Qt::Key_I)},
    {ID_VARIABLE_BUTTONS, Ctrl(Qt::Key_J)},
    {ID_COMPILE, Ctrl(Qt::Key_K)},
    {ID_BATCH_RUNS, Ctrl(Qt::Key_M)},
    {ID_REPEAT_BATCH_RUNS, CtrlShift(Qt::Key_M)},
    {ID_NEW_MODEL, Ctrl(Qt::Key_N)},
    {ID_NEW_FLOWCHART, CtrlShift(Qt::Key_N)},
    {ID_FILE_OPEN, Ctrl(Qt::Key_O)},
    {ID_FILE_PRINT, Ctrl(Qt::Key_P)},
    {ID_PARAMETER_WINDOW, CtrlShift(Qt::Key_P)},
    {ID_RUN, Ctrl(Qt::Key_R)},
    {ID_CONTINUE, CtrlShift(Qt::Key_R)},
    {ID_FILE_SAVE, Ctrl(Qt::Key_S)},
    {ID_NOTES, CtrlShift(Qt::Key_T)},
    {ID_CHAR_UNDERLINE, Ctrl(Qt::Key_U)},
    {ID_FLOW_UNGROUP, CtrlShift(Qt::Key_U)},
    {ID_EDIT_PASTE, Ctrl(Qt::Key_V)},
    {ID_FILE_CLOSE, CtrlShift(Qt::Key_W)},
    {ID_EDIT_CUT, Ctrl(Qt::Key_X)},
    {ID_EDIT_UNDO, Ctrl(Qt::Key_Z)},
};

// The two zeros split the eight commands into groups of three, three and two. ToolbarImage draws a
// picture for each of these eight ids and leaves the image blank for others, so a new button needs
// a case there too. The first button carries ID_FILE_NEW, whereas the New row of the menu carries
// ID_NEW_MODEL.
const int kToolbar[] = {
    ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
    ID_FILE_PRINT, ID_APP_ABOUT,
};

}  // namespace

// The table has no end row, so a caller must stop at count; whatever count held before is
// overwritten. The rows have static storage: the pointer stays valid for the whole run and must
// not be freed.
const MenuRow* MainMenuRows(int& count)
{
    // Dividing the sizes works here because kMenu is still an array; on the returned pointer
    // sizeof would give the size of a pointer. Rows added to the table are counted without further
    // edits.
    count = int(sizeof kMenu / sizeof kMenu[0]);
    return kMenu;
}

const AccelRow* AcceleratorRows(int& count)
{
    count = int(sizeof kAccel / sizeof kAccel[0]);
    return kAccel;
}

// Zeros are elements like the ids, so a caller has to test for 0 before it looks up an action.
const int* ToolbarIds(int& count)
{
    // Separators are included: the table gives 10, not 8.
    count = int(sizeof kToolbar / sizeof kToolbar[0]);
    return kToolbar;
}
