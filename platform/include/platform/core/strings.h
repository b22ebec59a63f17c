// The program's string table: numbered texts looked up by string id.
#pragma once

#include <string>

// ORDER IDS: the string ids, ascending as the table in stringtable.cpp.
enum : unsigned {
    IDS_MAINFRAME = 128,                 // the program's title
    IDS_DOC_TEMPLATE = 129,              // the document type's fields, separated by '\n'
    IDS_EQUATIONS = 130,
    IDS_NOTES = 132,
    IDS_DATASETS = 133,
    IDS_EQUATION_HELP = 134,
    IDS_CLOSE_DISCARDS = 256,            // %1 will be discarded if this window is closed.
    IDS_ALL_RUNS_DISCARDED = 257,
    IDS_RECOMPILE_ASK = 258,
    IDS_TOO_MUCH_TEXT = 259,
    IDS_DISCARD_LOCKED = 260,
    IDS_RUN_NUMBER = 261,                // Run %d
    IDS_RUN_RANGE = 262,                 // Runs %d%s%d
    IDS_RECOMPILE_RUNNING = 263,
    IDS_RUNNING = 264,
    IDS_SLIDER_LINEAR_LIMITS = 265,
    IDS_SLIDER_LINEAR_INCREMENT = 266,
    IDS_INVALID_EXPRESSION = 269,
    IDS_NOT_FINITE = 270,
    IDS_RUN_STATISTICS = 271,
    IDS_NO_RUNS = 272,
    IDS_DIMENSIONS_CHANGED = 273,
    IDS_NO_OUTPUT_KIND = 274,
    IDS_NO_VARIABLES = 276,
    IDS_TOLERANCE_POSITIVE = 286,
    IDS_FP_EXCEPTIONS = 287,
    IDS_FP_INVALID = 288,
    IDS_FP_OVERFLOW = 289,
    IDS_FP_DIVIDE_BY_ZERO = 290,
    IDS_STATUS_INITIALIZING = 292,
    IDS_STATUS_REFLECTING = 293,
    IDS_STATUS_EXPANDING = 294,
    IDS_STATUS_CONTRACTING = 295,
    IDS_STATUS_COLLAPSING = 296,
    IDS_PAGE_NUMBER = 299,               // Page %d
    IDS_NO_LEGEND = 300,
    IDS_NO_PARAMETERS = 301,
    IDS_REPLACEMENTS_MADE = 302,
    IDS_JAVA_VERSIONS = 304,
    IDS_RECOMPILE_DISCARDS = 306,
    IDS_SAVE_WINDOW_AS = 311,
    IDS_COPY = 312,
    IDS_PRINT = 317,
    IDS_PREFERENCES = 318,
    IDS_AXIS_SETTINGS = 319,
    IDS_CANT_OPEN_FILE = 320,
    IDS_CANT_OPEN = 321,
    IDS_CANT_SAVE = 322,
    IDS_SAVE_AS = 323,                   // Save %s As...
    IDS_DISCARD_FLOWCHART_ASK = 324,
    IDS_X_BEFORE_STARTTIME = 325,
    IDS_SLIDER_LOG_LIMITS = 327,
    IDS_SLIDER_LOG_MULTIPLIER = 328,
    IDS_STATUS_FINISHED = 329,
    IDS_SENSITIVITY_VARIABLE_STEP = 331,
    IDS_NEW_MODEL_TEXT = 332,
    IDS_COPY_PARAMETERS = 333,
    IDS_SAVE_PARAMETERS_AS = 334,
};

// The text of a string resource; empty for an id the table does not hold.
const char* LoadAppString(unsigned id);
// The text with "%1" replaced by arg (every occurrence).
std::string FormatAppString1(unsigned id, const std::string& arg);
// Each id in the table, in ascending order (for tests and listings).
int AppStringCount();
unsigned AppStringIdAt(int index);
