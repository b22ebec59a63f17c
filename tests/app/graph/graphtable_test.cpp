// The table of a graph page: text, CSV under a regional setting, unequal runs, blank
// columns, screen cells, printed pages and the files it writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/core/applocale.h"
#include "app/core/format.h"
#include "graph_support.h"
#include "page_support.h"
#include "platform/draw/draw_record.h"

namespace {

// A model with exact results, x = t and y = 2t at steps of 0.5, lets whole tables be compared as
// text. The page tests add runs, choose the y variables, switch to table mode and refresh, in that
// order, before reading the table. Others drive a TableLayout directly with recording contexts,
// for screen cells, hit tests and printed pages. The last test covers the files written and what
// happens to the caller's path when writing fails.
const char* const Linear = "METHOD Euler\nSTOPTIME = 2\nDT = 0.5\nx' = 1\nINIT x = 0\ny = 2*x\n";

// Binary mode keeps the CR LF line ends as they are in the file.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Takes the locale when constructed and puts it back on leaving the scope, which includes the
// early return of a failed ASSERT. It has to exist before SetAppLocale is called.
struct LocaleGuard {
    tokenizer::locale saved = AppLocale();
    ~LocaleGuard() { SetAppLocale(saved); }
};

}

TEST(GraphTableTest, TextOfARunIsTabSeparatedWithCrLf)
{
    PageDoc w(Linear);
    w.AddRun({"x", "y"});
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"x", "y"}));
    page.SetTableMode(true);
    page.Refresh(COutputView::RefreshAll);
    // Column names are the variable and the run number. The header line is not part of Rows(),
    // which counts the five times 0 to 2.
    EXPECT_EQ(page.CopyText(),
              "TIME\tx:1\ty:1\r\n0\t0\t0\r\n0.5\t0.5\t1\r\n1\t1\t2\r\n1.5\t1.5\t3\r\n2\t2\t4\r\n");
    EXPECT_EQ(page.Table()->Rows(), 5);
}

TEST(GraphTableTest, CommaDelimitedFileUsesTheListSeparatorAndDecimalComma)
{
    LocaleGuard guard;
    PageDoc w(Linear);   // compiled with the decimal point of its text
    w.AddRun({"x", "y"});
    SetAppLocale(tokenizer::locale{',', ';'});
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"x", "y"}));
    page.SetTableMode(true);
    page.Refresh(COutputView::RefreshAll);
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.csv").toStdString();
    std::string error;
    // The semicolon keeps the fields apart: with a comma, 0,5 would read as two fields.
    ASSERT_TRUE(page.SaveTable(path, AppLocale().list_separator, error)) << error;
    EXPECT_EQ(ReadAll(path), "TIME;x:1;y:1\r\n0;0;0\r\n0,5;0,5;1\r\n1;1;2\r\n1,5;1,5;3\r\n2;2;4\r\n");
}

TEST(GraphTableTest, RowsFollowTheLastRunAndUncoveredOrUnrecordedCellsAreBlank)
{
    PageDoc w(Linear);
    // This run holds only the times 0 and 0.5, while the next covers all five, so from time 1 on
    // the cells of run 1 have no value.
    w.AddRun({"x", "y"}, 2);
    w.AddRun({"x"});   // y not recorded in run 2
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"x", "y"}));
    page.SetTableMode(true);
    page.Refresh(COutputView::RefreshAll);
    // Blank cells keep their tabs, so later columns stay in place. The column y:2 is blank all the
    // way down, and each line ends in a tab.
    EXPECT_EQ(page.CopyText(), "TIME\tx:1\ty:1\tx:2\ty:2\r\n"
                               "0\t0\t0\t0\t\r\n"
                               "0.5\t0.5\t1\t0.5\t\r\n"
                               "1\t\t\t1\t\r\n"
                               "1.5\t\t\t1.5\t\r\n"
                               "2\t\t\t2\t\r\n");
}

TEST(GraphTableTest, EmptyTableWritesNothingAndScrollsNowhere)
{
    TableLayout t;
    RecordingDrawContext dc;
    t.Create(&dc);
    t.AddColumn(RCPtr<XYDataset>(), "none");
    t.SetHeader("TIME", FontSpec{"Arial", 200}, &dc);
    std::ostringstream out;
    // An empty table counts as success, and not even the header is written.
    EXPECT_TRUE(t.WriteText(out, '\t'));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(t.Scrolls(DrawSize{300, 200}).vMax, 0);
    // Drops the calls recorded while the header was being set up, so that only those of Paint are
    // counted.
    dc.Clear();
    t.Paint(&dc, DrawRect{0, 0, 300, 200}, DrawRect{0, 0, 300, 200}, 0, 0, true);
    // The background is still filled, so nothing old remains on screen.
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].op, DrawOp::FillRect);
}

TEST(GraphTableTest, ScreenCellsKeepTheXColumnAndHeaderAndShowNonFiniteInRed)
{
    const double inf = std::numeric_limits<double>::infinity();
    TableLayout t;
    RecordingDrawContext dc;
    t.Create(&dc);
    t.AddColumn(RCPtr<XYDataset>(new VectorDataset({0, 1, 2}, {1, inf, 3})), "v");
    t.AddColumn(RCPtr<XYDataset>(new VectorDataset({0, 1, 2}, {5, 6, 7})), "w");
    t.SetHeader("TIME", FontSpec{"Arial", 200}, &dc);
    ASSERT_GT(t.xColumnWidth, 0);
    EXPECT_EQ(t.columns[1].left, t.columns[0].left + t.minCellWidth);
    const DrawRect client{0, 0, 400, 300};
    dc.Clear();
    t.Paint(&dc, client, client, t.minCellWidth, 0, true);   // scrolled right by one column
    std::vector<std::pair<std::string, DrawPoint>> texts;
    // The recording has no colour in its text calls, so the last SetTextColour before each one is
    // tracked.
    Colour colour = 0;
    int redTexts = 0;
    for (const DrawCall& c : dc.Calls()) {
        if (c.op == DrawOp::SetTextColour)
            colour = static_cast<Colour>(c.args[0]);
        if (c.op == DrawOp::TextOut) {
            texts.emplace_back(c.text, DrawPoint{c.args[0], c.args[1]});
            if (colour == TableLayout::NonFinite)
                ++redTexts;
        }
    }
    EXPECT_EQ(redTexts, 0);   // the column holding it is scrolled away
    dc.Clear();
    t.Paint(&dc, client, client, 0, 0, true);
    for (const DrawCall& c : dc.Calls()) {
        if (c.op == DrawOp::SetTextColour)
            colour = static_cast<Colour>(c.args[0]);
        if (c.op == DrawOp::TextOut && colour == TableLayout::NonFinite) {
            ++redTexts;
            // The cell text must itself read back as non-finite, which ties the red colour to the
            // infinity in column v.
            EXPECT_FALSE(std::isfinite(std::strtod(c.text.c_str(), nullptr))) << c.text;
        }
    }
    EXPECT_EQ(redTexts, 1);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].first, "TIME");
    EXPECT_EQ(texts[0].second.x, t.cellMargin);   // the x column does not scroll
    for (const auto& [text, at] : texts) {
        if (text == "w") {
            // Scrolling by one cell puts w where v stands when unscrolled, directly to the right
            // of the fixed x column.
            EXPECT_EQ(at.x, t.xColumnWidth + t.cellMargin);
        }
    }

    const TableHit hit = t.HitTest(DrawPoint{5, 2}, client, 0, 0);
    EXPECT_TRUE(hit.header);
    EXPECT_TRUE(hit.xColumn);
    // One pixel into the second row and two into the second column. Both indexes count from zero
    // and leave out the header and the x column, hence 1 and 1.
    const TableHit cell = t.HitTest(DrawPoint{t.xColumnWidth + t.minCellWidth + 2, t.headerHeight + t.rowHeight + 1},
                                    client, 0, 0);
    EXPECT_EQ(cell.row, 1);
    EXPECT_EQ(cell.column, 1);
    EXPECT_FALSE(cell.header);
}

TEST(GraphTableTest, ThirtyRowsAtTenAPageInTwoGroupsPrintSixPagesInOrder)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 30; ++i) {
        xs.push_back(i + 1);
        ys.push_back(100 + i);
    }
    TableLayout t;
    RecordingDrawContext screen;
    t.Create(&screen);
    for (const char* name : {"a", "b", "c", "d"})
        t.AddColumn(RCPtr<XYDataset>(new VectorDataset(xs, ys)), name);
    t.SetHeader("TIME", FontSpec{"Arial", 200}, &screen);

    RecordingDrawContext printer(300, 300);
    // Find the page that holds ten rows and two columns next to the x column.
    DrawRect page{0, 0, 0, 0};
    // Row height depends on the printer's font metrics, so the height is searched for instead of
    // written down. The width of 100000 keeps columns from playing a part.
    for (int h = 100; h < 3000 && page.bottom == 0; ++h) {
        t.PrintLayout(&printer, DrawRect{0, 0, 100000, h}, 96);
        if (t.PrintRowsPerPage() == 10)
            page.bottom = h;
    }
    ASSERT_GT(page.bottom, 0);
    // Three columns a page would also give two groups, starting at 0 and 3. Taking the first width
    // that works stops at two columns, which the groups 0 and 2 confirm below.
    for (int wdt = 100; wdt < 10000; ++wdt) {
        t.PrintLayout(&printer, DrawRect{0, 0, wdt, page.bottom}, 96);
        if (t.PrintGroups().size() == 2) {
            page.right = wdt;
            break;
        }
    }
    ASSERT_GT(page.right, 0);
    // 30 rows at 10 a page make three blocks, times two column groups.
    ASSERT_EQ(t.PrintLayout(&printer, page, 96), 6);
    EXPECT_EQ(t.PrintGroups(), (std::vector<int>{0, 2}));
    // Pages go across before they go down: both groups of rows 1 to 10 come first, then rows 11 to
    // 20. The x column and header are repeated on each page.
    const char* const expectFirst[6][2] = {{"1", "a"}, {"1", "c"}, {"11", "a"}, {"11", "c"}, {"21", "a"}, {"21", "c"}};
    for (int p = 0; p < 6; ++p) {
        printer.Clear();
        t.PrintPage(&printer, page, p);
        const std::vector<std::string> texts = printer.Texts();
        ASSERT_GE(texts.size(), 4u) << p;
        EXPECT_EQ(texts[0], "TIME");
        EXPECT_EQ(texts[1], expectFirst[p][1]) << p;
        EXPECT_EQ(texts[3], expectFirst[p][0]) << p;   // after TIME and two column names
        EXPECT_EQ(printer.Count(DrawOp::LineTo), 0);   // no grid on paper
        // Three header cells, then ten rows of an x value and two columns: 33 texts.
        EXPECT_EQ(texts.size(), 3u + 10u * 3u) << p;
    }
    t.EndPrinting();
    EXPECT_FALSE(t.Printing());
}

TEST(GraphTableTest, FailedWritesAreReportedAndHandNoPathOn)
{
    PageDoc w(Linear);
    w.AddRun({"x"});
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"x"}));
    page.SetTableMode(true);
    page.Refresh(COutputView::RefreshAll);
    std::string error;
    // On Linux, writes to this device fail as if the disk were full. Where it does not exist the
    // check is skipped.
    if (QFile::exists("/dev/full")) {
        EXPECT_FALSE(page.SaveTable("/dev/full", '\t', error));
        EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    }

    std::string buffer;
    // On success the path of the new file is put into buffer, and the test removes that file
    // itself.
    ASSERT_TRUE(page.WriteTableFile(buffer, error)) << error;
    ASSERT_FALSE(buffer.empty());
    EXPECT_NE(buffer.find("/Table"), std::string::npos);
    // Twelve characters are the header line with its CR LF and the first cell with its tab: 4 + 1
    // + 3 + 2 + 2.
    EXPECT_EQ(ReadAll(buffer).substr(0, 12), "TIME\tx:1\r\n0\t");
    QFile::remove(QString::fromStdString(buffer));

    const QByteArray saved = qgetenv("TMPDIR");
    // Temporary files go to the folder named by TMPDIR, so a folder that does not exist makes
    // creating one fail.
    qputenv("TMPDIR", "/nonexistent-folder-for-tables");
    std::string untouched = "kept";
    error.clear();
    EXPECT_FALSE(page.WriteTableFile(untouched, error));
    // A failed write leaves the caller's string as it was, so no path to a missing file is passed
    // on.
    EXPECT_EQ(untouched, "kept");
    EXPECT_FALSE(error.empty());
    // The variable outlives this test in the process, so it is put back. An empty saved value is
    // restored by unsetting it.
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);

    // Without columns nothing is written and the buffer stays.
    w.Window().NewPage();
    COutputView& none = *w.Window().CurrentPage();
    // A new page takes over the y variables of the page before it, so they are cleared to get a
    // table without columns.
    none.SetYVariables({});
    std::string empty;
    // Having nothing to write is not an error: the call succeeds, and the empty path tells the
    // caller that there is no file.
    EXPECT_TRUE(none.WriteTableFile(empty, error));
    EXPECT_TRUE(empty.empty());
}
