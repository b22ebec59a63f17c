// The program's string table: every numbered text, in id order.
#include "platform/core/strings.h"

#include <algorithm>
#include <iterator>

namespace {

struct Entry {
    unsigned id;
    const char* text;
};

// ORDER ID: ascending, for the binary search below.
const Entry table[] = {
    {128, "Corvalen Velmora"},
    {129, "\nUntitled\n\nVelmora Files (*.vlx)\n.vlx\nVelmora.Document\nVelmora Document"},
    {130, "Equations"},
    {132, "Notes"},
    {133, "Datasets"},
    {134, "Equation Help"},
    {256, "%1 will be discarded if this window is closed."},
    {257, "All runs in %1 will be discarded."},
    {258, "All existing runs will be lost if you recompile the model.\n\n"
          "Yes: recompile the model.\nNo: revert the equations to the compiled model.\n"
          "Cancel: do neither."},
    {259, "Too much text!"},
    {260, "%1 will be discarded even though this window is locked."},
    {261, "Run %d"},
    {262, "Runs %d%s%d"},
    {263, "Model cannot be recompiled while it is running."},
    {264, "Running %1..."},
    {265, "For linear sliders, the minimum and maximum limits must be different."},
    {266, "For linear sliders, the increment must be greater than zero."},
    {269, "Invalid expression."},
    {270, "Expression is not finite."},
    {271, "Run %d: %d steps in %s seconds"},
    {272, "No runs"},
    {273, "Vector dimensions changed during multiple runs."},
    {274, "You must select at least one kind of output for each Y axis variable."},
    {276, "Cannot run model because no variables have been defined."},
    {286, "Tolerance must be greater than zero."},
    {287, "Floating-point exception(s):"},
    {288, " invalid"},
    {289, " overflow"},
    {290, " divide by zero"},
    {292, "Initializing..."},
    {293, "Reflecting..."},
    {294, "Expanding..."},
    {295, "Contracting..."},
    {296, "Collapsing..."},
    {299, "Page %d"},
    {300, "No legend"},
    {301, "No parameters"},
    {302, "%d replacement(s) made."},
    {304, "Flowchart version: %s\nJava version: %s"},
    {306, "All existing runs will be discarded if you recompile the model."},
    {311, "Save Window As..."},
    {312, "&Copy\tCtrl+C"},
    {317, "&Print...\tCtrl+P"},
    {318, "Preferences"},
    {319, "Axis Settings"},
    {320, "Can't open file %s"},
    {321, "Can't open %s (%s)"},
    {322, "Can't save file %s (%s)"},
    {323, "Save %s As..."},
    {324, "Are you sure you want to discard the flowchart?"},
    {325, "X must be greater than or equal to STARTTIME."},
    {327, "For logarithmic sliders, the minimum and maximum limits must be distinct, non-zero, and have "
          "the same sign."},
    {328, "For logarithmic sliders, the multiplier must be greater than one."},
    {329, "Finished"},
    {331, "Can't perform sensitivity runs with variable stepsize algorithms."},
    {332, "METHOD RK4\r\n\r\nSTARTTIME = 0\r\nSTOPTIME=10\r\nDT = 0.02\r\n\r\n"},
    {333, "&Copy Parameters\tCtrl+C"},
    {334, "Save &Parameters As..."},
    // Tooltips of the graph window's toolbar, by command id.
    {32790, "Lock"},
    {32791, "Overlay Plots"},
    {32792, "Table"},
    {32793, "Fast Fourier Transform"},
    {32794, "Legend"},
    {32795, "Parameters"},
    {32796, "Data Points"},
    {32798, "Grid"},
    {32799, "Readout"},
    {32800, "Zoom Out"},
    {32801, "3D Graph"},
    {32805, "Colors"},
    {32806, "Dashed Lines"},
    {32824, "New Page"},
    {32826, "Delete Page"},
    {32844, "Oscilloscope Mode"},
    {32848, "Initial Conditions"},
    {32849, "Nullclines"},
};

}

const char* LoadAppString(unsigned id)
{
    auto it = std::lower_bound(std::begin(table), std::end(table), id,
                               [](const Entry& e, unsigned v) { return e.id < v; });
    return it != std::end(table) && it->id == id ? it->text : "";
}

std::string FormatAppString1(unsigned id, const std::string& arg)
{
    std::string s = LoadAppString(id);
    for (size_t at = s.find("%1"); at != std::string::npos; at = s.find("%1", at + arg.size()))
        s.replace(at, 2, arg);
    return s;
}

int AppStringCount() { return static_cast<int>(std::size(table)); }

unsigned AppStringIdAt(int index)
{
    return index >= 0 && index < AppStringCount() ? table[index].id : 0;
}
