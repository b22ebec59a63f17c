// The texts that belong to command identifiers: the graph toolbars' tool tips.
#include "ui/resource.h"

#include <algorithm>
#include <iterator>

namespace {

// Maps a graph toolbar command id to its tool tip through a fixed table, searched linearly.
struct CommandString {
    int id;
    const char* text;
};

// Ids here are those of the graph toolbars' own enum. ID_ZOOM_OUT shares 32800 with
// ID_NEW_FLOWCHART, so a lookup of New Flowchart would answer "Zoom Out".
const CommandString kStrings[] = {
    {ID_RUN_MODEL, "Run Model"},
    {ID_NEW_PAGE, "New Page"},
    {ID_DELETE_PAGE, "Delete Page"},
    {ID_LOCK, "Lock"},
    {ID_OVERLAY, "Overlay Plots"},
    {ID_TABLE, "Table"},
    {ID_FFT, "Fast Fourier Transform"},
    {ID_LEGEND, "Legend"},
    {ID_PARAMETERS, "Parameters"},
    {ID_OSCILLOSCOPE, "Oscilloscope Mode"},
    {ID_COLORS, "Colors"},
    {ID_DASHED_LINES, "Dashed Lines"},
    {ID_DATA_POINTS, "Data Points"},
    {ID_GRID, "Grid"},
    {ID_READOUT, "Readout"},
    {ID_INITIAL_CONDITIONS, "Initial Conditions"},
    {ID_ZOOM_OUT, "Zoom Out"},
    {ID_NULLCLINES, "Nullclines"},
    {ID_3D_GRAPH, "3D Graph"},
};

}  // namespace

const char* LoadCommandString(int id)
{
    auto it = std::find_if(std::begin(kStrings), std::end(kStrings), [id](const CommandString& s) { return s.id == id; });
    // The result points at a string literal or "", never null, so callers must not free it.
    return it == std::end(kStrings) ? "" : it->text;
}
