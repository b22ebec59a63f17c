// The program's string table: every numbered text, in id order.
#include "platform/core/strings.h"

#include <algorithm>
#include <iterator>

namespace {

// Finds fixed texts by number in a sorted constant array. LoadAppString searches it by id, and
// FormatAppString1 takes its template from LoadAppString and fills in one argument. AppStringCount
// and AppStringIdAt go through the same array by position, so the ids can be listed despite the
// gaps in their numbering. Nothing here changes at run time, so returned pointers stay valid and
// the calls may come in any order.
struct Entry {
    unsigned id;
    const char* text;
};

// ORDER IDS: ascending, for the binary search below.
const Entry table[] = {
    {IDS_MAINFRAME, "Corvalen Velmora"},
    {IDS_DOC_TEMPLATE, "\nUntitled\n\nVelmora Files (*.vlx)\n.vlx\nVelmora.Document\nVelmora Document"},
    {IDS_EQUATIONS, "Equations"},
    {IDS_NOTES, "Notes"},
    {IDS_DATASETS, "Datasets"},
    {IDS_EQUATION_HELP, "Equation Help"},
    {IDS_CLOSE_DISCARDS, "%1 will be discarded if this window is closed."},
    {IDS_ALL_RUNS_DISCARDED, "All runs in %1 will be discarded."},
    {IDS_RECOMPILE_ASK, "All existing runs will be lost if you recompile the model.\n\n"
                        "Yes: recompile the model.\nNo: revert the equations to the compiled model.\n"
                        "Cancel: do neither."},
    {IDS_TOO_MUCH_TEXT, "Too much text!"},
    {IDS_DISCARD_LOCKED, "%1 will be discarded even though this window is locked."},
    {IDS_RUN_NUMBER, "Run %d"},
    {IDS_RUN_RANGE, "Runs %d%s%d"},
    {IDS_RECOMPILE_RUNNING, "Model cannot be recompiled while it is running."},
    {IDS_RUNNING, "Running %1..."},
    {IDS_SLIDER_LINEAR_LIMITS, "For linear sliders, the minimum and maximum limits must be different."},
    {IDS_SLIDER_LINEAR_INCREMENT, "For linear sliders, the increment must be greater than zero."},
    {IDS_INVALID_EXPRESSION, "Invalid expression."},
    {IDS_NOT_FINITE, "Expression is not finite."},
    {IDS_RUN_STATISTICS, "Run %d: %d steps in %s seconds"},
    {IDS_NO_RUNS, "No runs"},
    {IDS_DIMENSIONS_CHANGED, "Vector dimensions changed during multiple runs."},
    {IDS_NO_OUTPUT_KIND, "You must select at least one kind of output for each Y axis variable."},
    {IDS_NO_VARIABLES, "Cannot run model because no variables have been defined."},
    {IDS_TOLERANCE_POSITIVE, "Tolerance must be greater than zero."},
    {IDS_FP_EXCEPTIONS, "Floating-point exception(s):"},
    {IDS_FP_INVALID, " invalid"},
    {IDS_FP_OVERFLOW, " overflow"},
    {IDS_FP_DIVIDE_BY_ZERO, " divide by zero"},
    {IDS_STATUS_INITIALIZING, "Initializing..."},
    {IDS_STATUS_REFLECTING, "Reflecting..."},
    {IDS_STATUS_EXPANDING, "Expanding..."},
    {IDS_STATUS_CONTRACTING, "Contracting..."},
    {IDS_STATUS_COLLAPSING, "Collapsing..."},
    {IDS_PAGE_NUMBER, "Page %d"},
    {IDS_NO_LEGEND, "No legend"},
    {IDS_NO_PARAMETERS, "No parameters"},
    {IDS_REPLACEMENTS_MADE, "%d replacement(s) made."},
    {IDS_JAVA_VERSIONS, "Flowchart version: %s\nJava version: %s"},
    {IDS_RECOMPILE_DISCARDS, "All existing runs will be discarded if you recompile the model."},
    {IDS_SAVE_WINDOW_AS, "Save Window As..."},
    {IDS_COPY, "&Copy\tCtrl+C"},
    {IDS_PRINT, "&Print...\tCtrl+P"},
    {IDS_PREFERENCES, "Preferences"},
    {IDS_AXIS_SETTINGS, "Axis Settings"},
    {IDS_CANT_OPEN_FILE, "Can't open file %s"},
    {IDS_CANT_OPEN, "Can't open %s (%s)"},
    {IDS_CANT_SAVE, "Can't save file %s (%s)"},
    {IDS_SAVE_AS, "Save %s As..."},
    {IDS_DISCARD_FLOWCHART_ASK, "Are you sure you want to discard the flowchart?"},
    {IDS_X_BEFORE_STARTTIME, "X must be greater than or equal to STARTTIME."},
    {IDS_SLIDER_LOG_LIMITS, "For logarithmic sliders, the minimum and maximum limits must be distinct, non-zero, and have "
                            "the same sign."},
    {IDS_SLIDER_LOG_MULTIPLIER, "For logarithmic sliders, the multiplier must be greater than one."},
    {IDS_STATUS_FINISHED, "Finished"},
    {IDS_SENSITIVITY_VARIABLE_STEP, "Can't perform sensitivity runs with variable stepsize algorithms."},
    {IDS_NEW_MODEL_TEXT, "METHOD RK4\r\n\r\nSTARTTIME = 0\r\nSTOPTIME=10\r\nDT = 0.02\r\n\r\n"},
    {IDS_COPY_PARAMETERS, "&Copy Parameters\tCtrl+C"},
    {IDS_SAVE_PARAMETERS_AS, "Save &Parameters As..."},
};

}

const char* LoadAppString(unsigned id)
{
    // Gives the first entry whose id is not below the wanted one. An entry out of order could make
    // the search miss ids that are present.
    auto it = std::lower_bound(std::begin(table), std::end(table), id,
                               [](const Entry& e, unsigned v) { return e.id < v; });
    // The end test comes first because an id above the last entry gives an iterator that must not
    // be read. The ids have gaps, so equality is checked too: 131 lands on 132 and yields "". The
    // result is never null.
    return it != std::end(table) && it->id == id ? it->text : "";
}

// Only "%1" is replaced; "%d" and "%s" stay for other formatting. An unknown id gives an empty
// string and the argument is dropped.
std::string FormatAppString1(unsigned id, const std::string& arg)
{
    std::string s = LoadAppString(id);
    // The search goes on behind the inserted text, so an argument that itself holds "%1" is not
    // expanded again and the loop ends.
    for (size_t at = s.find("%1"); at != std::string::npos; at = s.find("%1", at + arg.size()))
        s.replace(at, 2, arg);
    return s;
}

// Counts entries, not ids: the gaps make it smaller than the id range.
int AppStringCount() { return static_cast<int>(std::size(table)); }

// Takes a position, not an id: index 2 gives 130 and index 3 gives 132. Out of range gives 0,
// which no entry uses.
unsigned AppStringIdAt(int index)
{
    return index >= 0 && index < AppStringCount() ? table[index].id : 0;
}
