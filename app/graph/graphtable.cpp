// The table of a graph page: text, screen cells and scrolling, printed pages.
#include "app/graph/graphtable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/graph/drawfont.h"
#include "app/core/format.h"

namespace {

// Shows datasets as a table with one shared x column, on screen, on paper and as delimited text.
// Columns are added first; SetHeader then measures them, and scrolling, hit testing and painting
// work from those measurements. CellText supplies the body cells for all three outputs,
// interpolating each column at the x values of rowSource. Printing has its own layout, built by
// PrintLayout, read by PrintPage and dropped by EndPrinting.
const char* const NumberWidthText = "-0.00000e+00";
const char* const PrintNumberText = "-0.00000e-00";

}

const Colour TableLayout::Background = MakeColour(255, 255, 224);
const Colour TableLayout::NonFinite = MakeColour(192, 0, 0);
const Colour TableLayout::Grid = MakeColour(192, 192, 192);

void TableText::Clear()
{
    rowSource.reset();
    columns.clear();
}

void TableText::AddColumn(const RCPtr<XYDataset>& data, const std::string& name)
{
    TableColumn c;
    const int n = data ? data->count() : 0;
    // The last column added with data supplies the rows and the x values; empty datasets never do.
    if (n > 0)
        rowSource = data;
    c.interp.attach(data);
    c.data = data;
    c.name = name;
    if (n > 0) {
        c.firstX = data->x(0);
        c.lastX = data->x(n - 1);
    } else {
        // The reversed infinite range contains no x, so CellText leaves every cell of an empty
        // column blank.
        c.firstX = std::numeric_limits<double>::infinity();
        c.lastX = -std::numeric_limits<double>::infinity();
    }
    columns.push_back(std::move(c));
}

// A negative column means x itself. Rows or columns out of range give empty text, and nonFinite is
// then false.
std::string TableText::CellText(int row, int column, bool* nonFinite)
{
    if (nonFinite)
        *nonFinite = false;
    if (!rowSource || row < 0 || row >= rowSource->count())
        return std::string();
    const double x = rowSource->x(row);
    double v = x;
    if (column >= 0) {
        if (column >= static_cast<int>(columns.size()))
            return std::string();
        TableColumn& c = columns[static_cast<size_t>(column)];
        // Values are not extrapolated beyond a column's own data. Written as a negation, the test
        // also rejects an x that is NaN.
        if (!(c.firstX <= x && x <= c.lastX))
            return std::string();
        v = c.interp(x);
    }
    if (nonFinite)
        *nonFinite = !std::isfinite(v);
    return FormatNumber(v, 6, false);
}

bool TableText::WriteText(std::ostream& out, char delimiter)
{
    if (!rowSource)
        return !out.fail();
    out << xName;
    for (const TableColumn& c : columns)
        out << delimiter << c.name;
    out << "\r\n";
    out.flush();
    const int rows = rowSource->count();
    // Each row is flushed, so a failing stream is noticed and ends the loop instead of running
    // through the remaining rows.
    for (int r = 0; r < rows && out; ++r) {
        out << CellText(r, -1);
        // An empty cell still gets its delimiter, so later columns keep their place.
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            out << delimiter << CellText(r, c);
        out << "\r\n";
        out.flush();
    }
    // A failure that set only failbit is raised to badbit, which throws if the caller enabled
    // exceptions for it.
    if (out.fail())
        out.setstate(std::ios::badbit);
    return !out.fail();
}

void TableLayout::Create(DrawContext* dc)
{
    bodyFont = DrawFont::Point("MS Sans Serif", 80, dc->DpiY());
    dc->Save();
    dc->SetFont(bodyFont);
    cellMargin = dc->GetTextExtent(" ").cx;
    const DrawSize number = dc->GetTextExtent(NumberWidthText);
    // The extra pixel holds the grid line. A number 80 wide with margins of 3 gives 80 + 6 + 1 =
    // 87.
    minCellWidth = number.cx + 2 * cellMargin + 1;
    // A height of at least 1 keeps the division in HitTest valid.
    rowHeight = std::max(1, number.cy + 1);
    dc->Restore();
    xColumnWidth = headerHeight = totalWidth = 0;
}

void TableLayout::Clear()
{
    TableText::Clear();
    xColumnWidth = headerHeight = totalWidth = 0;
}

void TableLayout::SetHeader(const std::string& name, const FontSpec& font, DrawContext* dc)
{
    // Without rows the measurements stay as they are, zero after Create or Clear.
    if (!rowSource)
        return;
    xName = name;
    headerFont = PointDrawFont(font, dc->DpiY());
    headerFont.weight = 700;
    dc->Save();
    dc->SetFont(headerFont);
    const DrawSize x = dc->GetTextExtent(xName);
    xColumnWidth = std::max(x.cx + 2 * cellMargin + 1, minCellWidth);
    headerHeight = x.cy + 1;
    totalWidth = 0;
    for (TableColumn& c : columns) {
        // The left edges are measured from the end of the x column. Widths 90, 120 and 87 give
        // left edges 0, 90 and 210 and a total of 297.
        c.left = totalWidth;
        totalWidth += std::max(dc->GetTextExtent(c.name).cx + 2 * cellMargin + 1, minCellWidth);
    }
    dc->Restore();
}

TableScrollSetup TableLayout::Scrolls(DrawSize client) const
{
    TableScrollSetup s;
    // The maximum is the last scrollable pixel, not the size: 100 rows of 14 pixels give 1399. The
    // x column and the header are taken off the pages because they do not scroll.
    s.hMax = std::max(0, totalWidth - 1);
    s.hPage = std::max(0, client.cx - xColumnWidth);
    s.vMax = rowSource ? std::max(0, rowSource->count() * rowHeight - 1) : 0;
    s.vPage = std::max(0, client.cy - headerHeight);
    return s;
}

TableHit TableLayout::HitTest(DrawPoint p, const DrawRect& client, int hPos, int vPos) const
{
    TableHit h;
    const int y = p.y - client.top - headerHeight;
    if (y < 0)
        h.header = true;
    else
        h.row = (vPos + y) / rowHeight;
    const int last = Rows() - 1;
    // Points below the last row count as that row. In an empty table last is -1 and the outer max
    // brings the row back to 0.
    h.row = std::max(0, std::min(h.row, last));
    int x = p.x - client.left - xColumnWidth;
    if (x < 0) {
        // A point in the x column reports the first column visible beside it, which is where Paint
        // starts its loop.
        x = 0;
        h.xColumn = true;
    }
    if (columns.size() >= 2) {
        int lo = 0, hi = static_cast<int>(columns.size()) - 1;
        while (lo < hi) {
            // Rounding up lets lo = mid always advance. With left edges 0, 90 and 210 and position
            // 100, the search takes column 1, rejects column 2 and ends at 1.
            const int mid = (lo + hi + 1) / 2;
            if (columns[static_cast<size_t>(mid)].left <= x + hPos)
                lo = mid;
            else
                hi = mid - 1;
        }
        h.column = lo;
    }
    return h;
}

void TableLayout::DrawCell(DrawContext* dc, const DrawRect& client, int row, int column, int hPos, int vPos)
{
    bool nonFinite = false;
    std::string text;
    if (row < 0)
        text = column < 0 ? xName : columns[static_cast<size_t>(column)].name;
    else
        text = CellText(row, column, &nonFinite);

    DrawRect cell, area = client;
    if (column < 0) {
        cell.left = client.left;
        cell.right = client.left + xColumnWidth;
    } else {
        const int start = client.left + xColumnWidth - hPos;
        const size_t c = static_cast<size_t>(column);
        cell.left = start + columns[c].left;
        cell.right = start + (c + 1 < columns.size() ? columns[c + 1].left : totalWidth);
        // The clip area starts after the x column, so a partly scrolled column cannot draw over
        // it; the header is protected from the rows in the same way.
        area.left = client.left + xColumnWidth;
    }
    if (row < 0) {
        cell.top = client.top;
        cell.bottom = client.top + headerHeight;
    } else {
        cell.top = client.top + headerHeight + row * rowHeight - vPos;
        cell.bottom = cell.top + rowHeight;
        area.top = client.top + headerHeight;
    }
    dc->Save();
    dc->IntersectClip(area);
    dc->SetTextColour(nonFinite ? NonFinite : MakeColour(0, 0, 0));
    if (!text.empty())
        dc->TextOut(cell.left + cellMargin, cell.top, text);
    const DrawPen black = DrawPen::Make(0);
    const DrawPen grey = DrawPen::Make(Grid);
    dc->SetPen(row < 0 ? black : grey);
    // Both lines lie on the last pixel row and column of the cell, the pixel that the width and
    // height calculations added.
    dc->MoveTo(cell.left, cell.bottom - 1);
    dc->LineTo(cell.right, cell.bottom - 1);
    dc->SetPen(column < 0 ? black : grey);
    dc->MoveTo(cell.right - 1, cell.top);
    dc->LineTo(cell.right - 1, cell.bottom);
    dc->Restore();
}

void TableLayout::Paint(DrawContext* dc, const DrawRect& client, const DrawRect& update, int hPos, int vPos, bool erase)
{
    if (erase)
        dc->FillRect(update, Background);
    if (!rowSource || update.IsEmpty())
        return;
    const TableHit first = HitTest(DrawPoint{update.left, update.top}, client, hPos, vPos);
    // Right and bottom are exclusive, so the last pixel to repaint is one less in each direction.
    const TableHit last = HitTest(DrawPoint{update.right - 1, update.bottom - 1}, client, hPos, vPos);
    // HitTest still names a column when there are none; -1 keeps the column loops from running.
    const int lastColumn = columns.empty() ? -1 : last.column;
    dc->Save();
    dc->SetBackMode(BackMode::Transparent);
    dc->SetTextAlign(TA_Left | TA_Top);
    if (first.header) {
        dc->SetFont(headerFont);
        if (first.xColumn)
            DrawCell(dc, client, -1, -1, hPos, vPos);
        for (int c = first.column; c <= lastColumn; ++c)
            DrawCell(dc, client, -1, c, hPos, vPos);
    }
    dc->SetFont(bodyFont);
    for (int r = first.row; r <= last.row; ++r) {
        if (first.xColumn)
            DrawCell(dc, client, r, -1, hPos, vPos);
        for (int c = first.column; c <= lastColumn; ++c)
            DrawCell(dc, client, r, c, hPos, vPos);
    }
    dc->Restore();
}

int TableLayout::PrintLayout(DrawContext* dc, const DrawRect& page, int screenDpiY)
{
    print = std::make_unique<PrintLayoutData>();
    PrintLayoutData& p = *print;
    const int screen = screenDpiY > 0 ? screenDpiY : 96;
    p.headerFont = headerFont;
    p.bodyFont = bodyFont;
    // Fonts measured for the screen are scaled to the printer: height 13 at 96 dpi becomes 81 at
    // 600 dpi. The wider type keeps the product from overflowing.
    p.headerFont.height = static_cast<int>(static_cast<long long>(headerFont.height) * dc->DpiY() / screen);
    p.bodyFont.height = static_cast<int>(static_cast<long long>(bodyFont.height) * dc->DpiY() / screen);
    dc->Save();
    dc->SetFont(p.bodyFont);
    const DrawSize number = dc->GetTextExtent(PrintNumberText);
    p.rowHeight = std::max(1, number.cy);
    p.gap = dc->DpiX() / 6;
    dc->SetFont(p.headerFont);
    const DrawSize x = dc->GetTextExtent(xName);
    p.headerHeight = x.cy;
    p.xColumnWidth = std::max(x.cx, number.cx);
    for (const TableColumn& c : columns)
        p.widths.push_back(p.gap + std::max(dc->GetTextExtent(c.name).cx, number.cx));
    dc->Restore();

    const int n = static_cast<int>(columns.size());
    for (int c = 0; c < n;) {
        p.groups.push_back(c);
        // A group takes its first column even if that is too wide for the page, otherwise the loop
        // would never advance. With width 600, x column 100 and columns of 200, 250, 100 and 300,
        // the groups start at 0 and 2.
        int taken = p.widths[static_cast<size_t>(c)];
        ++c;
        while (c < n && page.Width() - p.xColumnWidth - taken >= p.widths[static_cast<size_t>(c)])
            taken += p.widths[static_cast<size_t>(c++)];
    }
    p.rowsPerPage = std::max(1, (page.Height() - p.headerHeight) / p.rowHeight);
    const int rows = Rows();
    // Rows are rounded up to whole pages, once per group: 95 rows at 40 per page and 2 groups give
    // 3 * 2 = 6. Without columns there are no groups and the result is 0.
    return (rows + p.rowsPerPage - 1) / p.rowsPerPage * static_cast<int>(p.groups.size());
}

void TableLayout::PrintPage(DrawContext* dc, const DrawRect& page, int index)
{
    if (!print || print->groups.empty() || index < 0)
        return;
    const PrintLayoutData& p = *print;
    const int groups = static_cast<int>(p.groups.size());
    // All column groups of one block of rows come before the next block. With 2 groups and 40 rows
    // per page, index 3 is group 1 starting at row 40.
    const int group = index % groups;
    const int firstRow = index / groups * p.rowsPerPage;
    const int firstColumn = p.groups[static_cast<size_t>(group)];
    const int endColumn = group + 1 < groups ? p.groups[static_cast<size_t>(group + 1)] : static_cast<int>(columns.size());
    dc->Save();
    dc->SetTextAlign(TA_Left | TA_Top);
    dc->SetBackMode(BackMode::Transparent);
    dc->SetTextColour(0);
    dc->SetFont(p.headerFont);
    dc->TextOut(page.left, page.top, xName);
    int x = page.left + p.xColumnWidth;
    for (int c = firstColumn; c < endColumn; ++c) {
        dc->TextOut(x + p.gap, page.top, columns[static_cast<size_t>(c)].name);
        x += p.widths[static_cast<size_t>(c)];
    }
    dc->SetFont(p.bodyFont);
    const int rows = Rows();
    int y = page.top + p.headerHeight;
    // A row is printed only if it fits completely above the bottom of the page.
    for (int r = firstRow; r < rows && r < firstRow + p.rowsPerPage && y + p.rowHeight <= page.bottom; ++r) {
        dc->TextOut(page.left, y, CellText(r, -1));
        x = page.left + p.xColumnWidth;
        for (int c = firstColumn; c < endColumn; ++c) {
            const std::string text = CellText(r, c);
            if (!text.empty())
                dc->TextOut(x + p.gap, y, text);
            x += p.widths[static_cast<size_t>(c)];
        }
        y += p.rowHeight;
    }
    dc->Restore();
}

void TableLayout::EndPrinting() { print.reset(); }

std::vector<int> TableLayout::PrintGroups() const { return print ? print->groups : std::vector<int>(); }

int TableLayout::PrintRowsPerPage() const { return print ? print->rowsPerPage : 0; }
