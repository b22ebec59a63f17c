// The table of a graph page: columns interpolated at the rows of one dataset, as text, on
// screen (cells, scrolling) and on paper (column groups, pages).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/fontspec.h"
#include "engine/rcobj.h"
#include "engine/xydataset.h"
#include "platform/draw/draw.h"

struct TableColumn {
    XYInterpolate interp;
    RCPtr<XYDataset> data;
    std::string name;
    int left = 0;              // from the start of the data columns; screen only
    double firstX;             // +inf and -inf without points: no x falls between them
    double lastX;
};

// The columns and the row source: the data of the last column added that has points.
class TableText {
public:
    void Clear();
    void AddColumn(const RCPtr<XYDataset>& data, const std::string& name);
    // Header line and one line per row, each ended by CR LF and a flush; nothing without a
    // row source. False when the stream failed (its bad state is then set).
    bool WriteText(std::ostream& out, char delimiter);

    int Rows() const { return rowSource ? rowSource->count() : 0; }
    bool HasRowSource() const { return static_cast<bool>(rowSource); }
    // Row i's x text (column -1) or a column's value text; empty where the column does not
    // cover the row's x. nonFinite tells a value that is not finite.
    std::string CellText(int row, int column, bool* nonFinite = nullptr);

    std::string xName;
    RCPtr<XYDataset> rowSource;
    std::vector<TableColumn> columns;
};

// The text without a window, for temporary files.
class TableWriter : public TableText {
public:
    void SetXName(const std::string& name) { xName = name; }
    bool Write(std::ostream& out, char delimiter) { return WriteText(out, delimiter); }
};

// Where a point of the table falls.
struct TableHit {
    int row = 0;
    int column = 0;
    bool header = false;       // above the data rows
    bool xColumn = false;      // left of the data columns
};

struct TableScrollSetup {
    int hMax = 0;              // ranges from 0; page sizes
    int hPage = 0;
    int vMax = 0;
    int vPage = 0;
};

// The table's screen layout, painting and printing, over the drawing interface.
class TableLayout : public TableText {
public:
    // ORDER TableColours: background, non-finite text, grid.
    static const Colour Background;
    static const Colour NonFinite;
    static const Colour Grid;

    // Window creation: the body font measured on the window's context.
    void Create(DrawContext* dc);
    void Clear();
    // Ignored but for the stored name while there is no row source.
    void SetHeader(const std::string& name, const FontSpec& font, DrawContext* dc);
    TableScrollSetup Scrolls(DrawSize client) const;
    TableHit HitTest(DrawPoint p, const DrawRect& client, int hPos, int vPos) const;
    // The cells that meet update, with the background filled when erase.
    void Paint(DrawContext* dc, const DrawRect& client, const DrawRect& update, int hPos, int vPos, bool erase);

    // Pages of the table for a printer (its fonts scaled by the printer's dpi over screenDpiY).
    int PrintLayout(DrawContext* dc, const DrawRect& page, int screenDpiY);
    void PrintPage(DrawContext* dc, const DrawRect& page, int index);
    void EndPrinting();
    bool Printing() const { return static_cast<bool>(print); }
    // The first column of each group and rows per page of the print layout.
    std::vector<int> PrintGroups() const;
    int PrintRowsPerPage() const;

    DrawFont headerFont;
    DrawFont bodyFont;
    int cellMargin = 0;
    int minCellWidth = 0;
    int rowHeight = 1;
    int xColumnWidth = 0;
    int headerHeight = 0;
    int totalWidth = 0;

private:
    struct PrintLayoutData {
        DrawFont headerFont, bodyFont;
        int rowHeight = 1, gap = 0, headerHeight = 0, xColumnWidth = 0;
        std::vector<int> widths;
        std::vector<int> groups;
        int rowsPerPage = 1;
    };
    void DrawCell(DrawContext* dc, const DrawRect& client, int row, int column, int hPos, int vPos);
    std::unique_ptr<PrintLayoutData> print;
};
