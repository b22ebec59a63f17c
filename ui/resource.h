// Command identifiers and resource numbers of the program: the one place that names them.
//
// Two routing paths use these numbers. The main frame's commands (menus, accelerators, the main
// toolbar) go down the command chain: the active view, its frame, its document's windows, the
// main frame, the application. The graph tab's toolbar buttons call their tab directly and never
// enter that chain, so a tab id may equal a chain id (Zoom Out and New Flowchart are both 32800).
// Within one path a value has one meaning.
#pragma once

#include "platform/core/strings.h"

enum {
    // Resources of the main frame and the document template; each one's string has its number.
    IDR_MAINFRAME = IDS_MAINFRAME,
    IDR_VELMORATYPE = IDS_DOC_TEMPLATE,

    // File
    ID_FILE_NEW = 57600,  // the toolbar's New
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PAGE_SETUP = 57605,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,  // the recent-file list: 57616 to 57619
    ID_FILE_MRU_LAST = 57619,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEW_MODEL = 32861,
    ID_NEW_FLOWCHART = 32800,
    ID_IMPORT_DATASET = 32860,
    ID_SAVE_MODEL_NEW = 32896,
    ID_SAVE_WINDOW_AS = 32845,

    // Edit
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_BALANCE = 32829,
    ID_SHOW_ICON = 106,
    ID_FIND_NEXT = 32827,
    ID_INSERT_OBJECT = 32856,
    ID_NOTES = 32855,
    ID_PREFERENCES = 32830,
    ID_CHAR_BOLD = 117,
    ID_CHAR_ITALIC = 118,
    ID_CHAR_UNDERLINE = 119,

    // Flowchart: the Java flowchart windows' commands (ID_FLOW_FIRST to ID_FLOW_LAST go to the Java side)
    ID_FLOW_COPY_IMAGE = 2001,
    ID_FLOW_ICON_INFO = 2002,
    ID_FLOW_FIND_ORIGINAL = 2003,
    ID_FLOW_GROUP = 2005,
    ID_FLOW_UNGROUP = 2006,
    ID_FLOW_MOVE_TO_PARENT = 2007,
    ID_FLOW_SHOW_PARENT = 2008,
    ID_FLOW_REDRAW = 2009,
    ID_FLOW_BACKGROUND_COLOR = 2010,
    ID_FLOW_IMPORT_IMAGE = 2011,
    ID_FLOW_REMOVE_IMAGE = 2012,
    ID_FLOW_ICON_VISIBILITY = 2013,
    ID_FLOW_TOOL_SELECT = 2014,
    ID_FLOW_TOOL_RESERVOIR = 2015,
    ID_FLOW_TOOL_FORMULA = 2016,
    ID_FLOW_TOOL_ARC = 2017,
    ID_FLOW_TOOL_FLOW = 2018,
    ID_FLOW_TOOL_SUBMODEL = 2019,
    ID_FLOW_TOOL_TEXT = 2020,
    ID_FLOW_BRING_TO_FRONT = 2021,
    ID_FLOW_SEND_TO_BACK = 2022,
    ID_FLOW_ALIGN_LEFT = 2023,
    ID_FLOW_ALIGN_RIGHT = 2024,
    ID_FLOW_ALIGN_TOP = 2025,
    ID_FLOW_ALIGN_BOTTOM = 2026,
    ID_FLOW_DISTRIBUTE_HORIZONTALLY = 2027,
    ID_FLOW_DISTRIBUTE_VERTICALLY = 2028,
    ID_FLOW_SNAP_TO_GRID = 2029,
    ID_FLOW_TEXT_SETTINGS = 2030,
    ID_FLOW_FIRST = ID_FLOW_COPY_IMAGE,
    ID_FLOW_LAST = ID_FLOW_TEXT_SETTINGS,
    ID_SHOW_FLOWCHART = 32875,
    ID_DISCARD_FLOWCHART = 32833,

    // Model
    ID_EQUATIONS = 32786,
    ID_DATASETS = 32857,
    ID_JYTHON = 32895,
    ID_BOUNDARY_VALUE = 32842,
    ID_CHEMICAL_REACTIONS = 32862,
    ID_MODEL_SETTINGS = 32838,
    ID_COMPILE = 32841,
    ID_RUN = 32774,

    // Compute
    ID_CHECK_DT = 32854,
    ID_CONTINUE = 32813,
    ID_METHOD_FIRST = 2100,  // 2100 + index of the integration method
    ID_METHOD_LAST = 2199,

    // Graph
    ID_NEW_WINDOW = 32787,
    ID_DUPLICATE_WINDOW = 32858,
    ID_CHOOSE_VARIABLES = 32775,
    ID_AXIS_SETTINGS = 32823,
    ID_DISCARD_LAST_RUN = 32814,
    ID_DISCARD_ALL_RUNS = 32815,
    ID_VARIABLE_BUTTONS = 32808,

    // Parameters
    ID_PARAMETER_WINDOW = 32785,
    ID_DEFINE_SLIDERS = 32817,
    ID_SHOW_SLIDERS = 32816,
    ID_BATCH_RUNS = 32818,
    ID_REPEAT_BATCH_RUNS = 32819,
    ID_CURVE_FIT = 32822,
    ID_OPTIMIZE = 32874,
    ID_PARAMETER_PLOT = 32876,
    ID_SENSITIVITY = 32840,

    // Window
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE = 57651,
    ID_WINDOW_CHILD_FIRST = 0xFF00,  // the Window menu's entries of the open child frames
    ID_WINDOW_CHILD_LAST = 0xFF08,

    // Help
    ID_EQUATION_HELP = 32837,
    ID_EXAMPLE_FIRST = 2200,
    ID_EXAMPLE_LAST = 2299,
    ID_HOWDOI_FIRST = 2300,
    ID_HOWDOI_LAST = 2399,
    ID_NONE_PLACEHOLDER = 32885,

    // Status bar indicators
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,

    // Window kinds of the equations frame; each one's title is the string of its number.
    IDR_EQUATIONS = IDS_EQUATIONS,
    IDR_NOTES = IDS_NOTES,
    IDR_EQUATION_HELP = IDS_EQUATION_HELP,
    IDC_RUN_BUTTON = 1210,
    IDW_PANE_FIRST = 59648,  // the child window that fills a frame's client area
};

// The graph window's toolbars. Their buttons call the tab itself (ORDER GraphButtons: the mode
// bar's images follow ID_NEW_PAGE to ID_NULLCLINES as listed). 3D Graph has no button; the tab
// runs it when asked.
enum {
    ID_RUN_MODEL = 32882,
    ID_NEW_PAGE = 32824,
    ID_DELETE_PAGE = 32826,
    ID_LOCK = 32790,
    ID_OVERLAY = 32791,
    ID_TABLE = 32792,
    ID_FFT = 32793,
    ID_LEGEND = 32794,
    ID_PARAMETERS = 32795,
    ID_OSCILLOSCOPE = 32844,
    ID_COLORS = 32805,
    ID_DASHED_LINES = 32806,
    ID_DATA_POINTS = 32796,
    ID_GRID = 32798,
    ID_READOUT = 32799,
    ID_INITIAL_CONDITIONS = 32848,
    ID_ZOOM_OUT = 32800,
    ID_NULLCLINES = 32849,
    ID_3D_GRAPH = 32801,
};

// At most this many methods get a menu item (2100 + index stops short of the Examples items).
constexpr int kMaxMethodItems = ID_METHOD_LAST - ID_METHOD_FIRST + 1;

// The tool tip and name of a graph toolbar button, by command; empty for any other id.
const char* LoadCommandString(int id);
