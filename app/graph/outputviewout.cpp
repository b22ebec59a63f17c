// A graph page's output: drawing, printing, bitmap and metafile capture, Save Window As,
// table text and temporary table files.
#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/draw/draw_dib.h"
#include "platform/draw/draw_emf.h"

namespace {

// Renders the page into whichever DrawContext a caller supplies and turns the result into files,
// bytes or text. Screen, capture and printing share one plot object, whose fonts and rectangles
// fit only the context it was last laid out for. RenderForCapture and PrintPage therefore set
// layoutDirty, and the next OnDraw lays the plot out again. Bitmaps and metafiles go from
// CaptureRect through RenderForCapture to bytes, while SaveTable and CopyText first bring the
// table up to date and then stream it. File errors come back as text in the error argument with a
// false or empty result.
const Colour Grey = MakeColour(192, 192, 192);

// An empty rectangle must not enter the min and max: an empty one at 0,0 joined to {50, 40, 300,
// 200} would otherwise stretch the result to the origin.
DrawRect Union(const DrawRect& a, const DrawRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return DrawRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
}

// err is an errno value. Zero means the stream failed without setting one, where strerror would
// give a text that reads like success.
std::string WriteError(const std::string& path, int err)
{
    return "An error occurred while writing \"" + path + "\": " + (err ? std::strerror(err) : "write failed") + ".";
}

// Writes bytes to a new or truncated file; false with the message in error.
bool WriteWhole(const std::string& path, const QByteArray& bytes, std::string& error)
{
    QFile f(QString::fromUtf8(path.c_str()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = "\"" + path + "\" cannot be created: " + f.errorString().toStdString() + ".";
        return false;
    }
    // A short write counts as a failure. flush() empties Qt's buffer here, so that a full disk
    // shows up while the error text can still be read.
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    // Taken before close(), because closing can clear it.
    const std::string why = f.errorString().toStdString();
    f.close();
    if (!ok || f.error() != QFileDevice::NoError) {
        error = "An error occurred while writing \"" + path + "\": " + why + ".";
        return false;
    }
    return true;
}

}

void COutputView::OnDraw(DrawContext* dc)
{
    dc->FillRect(client, Grey);
    if (tableMode)
        return;
    // Layout has to come before Draw, which uses the fonts and rectangles it stores. The flag
    // saves repeating it on a plain repaint.
    if (layoutDirty) {
        plot.Layout(dc, plotArea);
        layoutDirty = false;
        window->UpdateButtons();
        if (readout || initialConditions)
            window->RepaintReadout();
    }
    plot.Draw(dc);
}

// Starts from the plot area and grows to take in the legend and parameter boxes where shown, since
// they can reach beyond it. In table mode it is the plot area alone.
DrawRect COutputView::CaptureRect()
{
    DrawRect r = plotArea;
    const PlotObjMetrics m;
    if (!tableMode) {
        if (legendShown)
            r = Union(r, legend.Place(Measurer(), ClientSize(), m).window);
        if (paramsShown)
            r = Union(r, params.Place(Measurer(), ClientSize(), m).window);
    }
    return r;
}

void COutputView::RenderForCapture(DrawContext* dc)
{
    dc->FillRect(CaptureRect(), Grey);
    plot.Layout(dc, plotArea);
    plot.Draw(dc);
    if (legendShown)
        legend.DrawOnto(dc, client, Measurer());
    if (paramsShown)
        params.DrawOnto(dc, client, Measurer());
    // The plot now holds measurements made in the capture's context, so the screen has to lay out
    // again before it draws.
    layoutDirty = true;
}

QByteArray COutputView::CaptureDIB(std::string& error)
{
    const DrawRect r = CaptureRect();
    if (r.IsEmpty()) {
        error = "::CreateDIBSection() failed";
        return QByteArray();
    }
    DibDrawContext dc(r.Width(), r.Height(), GraphColourTable());
    if (!dc.IsValid()) {
        error = "::CreateDIBSection() failed";
        return QByteArray();
    }
    // Drawing uses client coordinates but the bitmap starts at 0,0: with r.left at 40, a point at
    // x = 40 lands in the first column.
    dc.SetWindowOrigin(r.left, r.top);
    RenderForCapture(&dc);
    QByteArray dib = dc.Dib();
    if (dib.isEmpty())
        error = "Insufficient memory to create bitmap";
    return dib;
}

// With an empty path the metafile is only returned as bytes; otherwise it is saved as well. A
// failed save returns an empty array, which is what SaveGraphMetafile tests for.
QByteArray COutputView::CaptureMetafile(const std::string& path, std::string& error)
{
    const DrawRect r = CaptureRect();
    EmfDrawContext dc(r, EmfReference::Screen());
    RenderForCapture(&dc);
    const QByteArray bytes = dc.Finish();
    if (path.empty())
        return bytes;
    std::string why;
    if (!dc.SaveTo(path, why)) {
        error = "Error " + std::to_string(errno) + " creating enhanced metafile: " + why;
        return QByteArray();
    }
    return bytes;
}

// The paper's corner lies at minus offset in the result's coordinates. A margin of 2540 comes to
// one inch: with offset.x 100 and dpiX 600, left is -100 + 600 = 500.
DrawRect COutputView::PrintRect(DrawPoint offset, DrawSize size, int dpiX, int dpiY, const SettingsRect& margins)
{
    DrawRect r;
    r.left = -offset.x;
    r.top = -offset.y;
    r.right = r.left + size.cx;
    r.bottom = r.top + size.cy;
    r.left += MulDiv(margins.left, dpiX, 2540);
    r.top += MulDiv(margins.top, dpiY, 2540);
    r.right -= MulDiv(margins.right, dpiX, 2540);
    r.bottom -= MulDiv(margins.bottom, dpiY, 2540);
    return r;
}

int COutputView::BeginPrinting(DrawContext* dc, const DrawRect& printRect, int screenDpiY)
{
    if (!tableMode)
        return 1;
    return MakeTable().PrintLayout(dc, printRect, screenDpiY);
}

void COutputView::PrintPage(DrawContext* dc, const DrawRect& printRect, int page)
{
    if (tableMode) {
        // Pages count from 1 here and from 0 in the table.
        if (table)
            table->PrintPage(dc, printRect, page - 1);
        return;
    }
    const int style = plot.style;
    // Makes MakePen build pens that scale with the printer's line width. The old style has to be
    // put back afterwards, or the screen would draw with print pens.
    plot.style |= PS_Printing;
    plot.Layout(dc, printRect);
    plot.Draw(dc);
    if (legendShown)
        legend.DrawOnto(dc, printRect, Measurer());
    if (paramsShown)
        params.DrawOnto(dc, printRect, Measurer());
    plot.style = style;
    layoutDirty = true;
}

void COutputView::EndPrinting()
{
    if (table)
        table->EndPrinting();
}

std::string COutputView::DefaultSaveName() const
{
    std::string title = window->DocTitle();
    // Only the last dot and what follows it go: "a.b.txt" gives "a.b graph" or "a.b table".
    const size_t dot = title.rfind('.');
    if (dot != std::string::npos)
        title.erase(dot);
    return title + (tableMode ? " table" : " graph");
}

bool COutputView::SaveGraphBitmap(const std::string& path, std::string& error)
{
    // Capture first: a failed capture leaves no file behind.
    const QByteArray dib = CaptureDIB(error);
    if (dib.isEmpty())
        return false;
    return WriteWhole(path, MakeBitmapFile(dib), error);
}

bool COutputView::SaveGraphMetafile(const std::string& path, std::string& error)
{
    return !CaptureMetafile(path, error).isEmpty();
}

bool COutputView::SaveTable(const std::string& path, char delimiter, std::string& error)
{
    // Rebuilds a stale or absent table before the file is opened and truncated.
    if (tableDirty || !table)
        Refresh(RefreshStyle);
    TableLayout& t = MakeTable();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "\"" + path + "\" cannot be created: " + std::strerror(errno) + ".";
        return false;
    }
    // Cleared so that a code left by an earlier call is not reported for this write, and read
    // again before close() can change it.
    errno = 0;
    const bool written = t.WriteText(out, delimiter);
    const int err = errno;
    out.close();
    // close() writes out the last buffered text, so its failure counts too. Its errno is used only
    // if the write left none.
    if (!written || out.fail()) {
        error = WriteError(path, err ? err : errno);
        return false;
    }
    return true;
}

std::string COutputView::CopyText(char delimiter)
{
    if (tableDirty || !table)
        Refresh(RefreshStyle);
    std::ostringstream out;
    MakeTable().WriteText(out, delimiter);
    return out.str();
}

// Builds its own TableWriter from FillTable instead of using the table on display, and appends the
// file's path to whatever buffer already holds. With no columns it succeeds and leaves buffer
// unchanged, so true alone does not mean that a file exists.
bool COutputView::WriteTableFile(std::string& buffer, std::string& error)
{
    TableWriter writer;
    const std::string name = FillTable(writer);
    writer.SetXName(name);
    if (writer.columns.empty())
        return true;
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        error = "There is no temporary folder \"" + folder.toStdString() + "\".";
        return false;
    }
    std::string path = folder.toStdString() + "/TableXXXXXX";
    // mkstemp fills in the six X characters in place and creates the file, which reserves the
    // name. The stream below reopens it by path.
    const int fd = mkstemp(&path[0]);
    if (fd < 0) {
        error = "A temporary file cannot be created in \"" + QDir::tempPath().toStdString() + "\": " +
                std::strerror(errno) + ".";
        return false;
    }
    ::close(fd);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    errno = 0;
    const bool written = out && writer.Write(out, '\t');
    const int err = errno;
    out.close();
    if (!written || out.fail()) {
        error = WriteError(path, err);
        // A partly written file is removed; after success the file stays, for the user of the path
        // to delete.
        std::remove(path.c_str());
        return false;
    }
    buffer += path;
    return true;
}

OutputCommandState COutputView::CopyState() const
{
    return OutputCommandState{!IsEmpty(), tableMode ? "&Copy Table\tCtrl+C" : "&Copy Graph\tCtrl+C"};
}

OutputCommandState COutputView::SaveState() const
{
    return OutputCommandState{!IsEmpty(), tableMode ? "Save &Table As..." : "Save &Graph As..."};
}

OutputCommandState COutputView::PrintState() const
{
    return OutputCommandState{!IsEmpty(), tableMode ? "&Print Table...\tCtrl+P" : "&Print Graph...\tCtrl+P"};
}
