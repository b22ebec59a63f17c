// The graph page widget: cached painting, curves of runs in progress drawn over the cached
// picture, the table and box windows, clipboard, Save Window As and printing.
#include "ui/graph/outputviewwnd.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>

#include "app/core/applocale.h"
#include "app/graph/graphwindow.h"
#include "platform/draw/draw_dib.h"
#include "platform/draw/draw_qt.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/text.h"
#include "ui/resource.h"
#include "ui/shell/filechoice.h"

namespace {

// Shows one graph page as a widget by drawing it into a cached image that paint events copy to the
// screen. A full invalidation redraws the image, while curves of a run in progress are added to
// it, so that a running model does not redraw the whole graph. The page calls the widget as its
// host to invalidate, show the table or create box windows, and has to be detached before the
// widget's children are destroyed. Copying, saving and printing get their output from the page,
// not from the cached image.
DrawRect ToDraw(const QRect& r) { return DrawRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// Rounded to a whole number, with 96 when there is no screen.
int ScreenDpiY()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? static_cast<int>(s->logicalDotsPerInchY() + 0.5) : 96;
}

// A floating box: a bordered child of the page that paints the box's rows, scrolls and drags.
class CPlotObjWnd : public QAbstractScrollArea, public PlotObjWindow {
public:
    // Both the box and the measuring context are borrowed and have to outlive this window.
    CPlotObjWnd(PlotObj& box, QWidget* parent, DrawContext* measure)
        : QAbstractScrollArea(parent), box(box), measure(measure)
    {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        viewport()->setCursor(Qt::ArrowCursor);
        // One handler serves both bars; the flag tells it which fraction of the box to write.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { Scrolled(false, v); });
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { Scrolled(true, v); });
    }

    DrawContext* MeasureContext() override { return measure; }
    PlotObjMetrics Metrics() override
    {
        PlotObjMetrics m;
        m.cyHScroll = horizontalScrollBar()->sizeHint().height();
        m.cxVScroll = verticalScrollBar()->sizeHint().width();
        return m;
    }
    // Takes over a placement computed by the box. Setting ranges and values makes the bars emit
    // valueChanged, so the applying flag is held meanwhile; otherwise a clamped position would
    // overwrite the scroll fraction stored in the box.
    void Apply(const PlotObjPlacement& p) override
    {
        applying = true;
        setHorizontalScrollBarPolicy(p.hScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(p.vScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Qt's maximum is the last scroll position, not the end of the content: with max 299 and a
        // page of 100 the bar runs from 0 to 200. Content smaller than the page gives 0.
        horizontalScrollBar()->setRange(0, std::max(0, p.h.max - p.h.page + 1));
        horizontalScrollBar()->setPageStep(p.h.page);
        horizontalScrollBar()->setValue(p.h.pos);
        verticalScrollBar()->setRange(0, std::max(0, p.v.max - p.v.page + 1));
        verticalScrollBar()->setPageStep(p.v.page);
        verticalScrollBar()->setSingleStep(std::max(1, box.rowHeight));
        verticalScrollBar()->setValue(p.v.pos);
        setGeometry(p.window.left, p.window.top, p.window.Width(), p.window.Height());
        // Cleared before the window is shown, so later scrolling by the user is recorded again.
        applying = false;
        raise();
        show();
    }
    void Repaint() override { viewport()->update(); }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter painter(viewport());
        QtDrawContext dc(&painter);
        // The box paints only the exposed part and shifts its rows by the scroll positions itself.
        box.Paint(&dc, ToDraw(e->rect()), horizontalScrollBar()->value(), verticalScrollBar()->value(), Metrics());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) {
            dragging = true;
            // Keeps the difference between the mouse's screen position and the box's place in its
            // parent. Pressed at 500 with the box at 40, grab is 460; moving the mouse to 510 puts
            // the box at 50.
            grab = e->globalPosition().toPoint() - pos();
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (dragging)
            move(e->globalPosition().toPoint() - grab);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Releasing another button does not end the drag.
        if (!dragging || e->button() != Qt::LeftButton)
            return;
        dragging = false;
        const QWidget* p = parentWidget();
        // The box learns its new place only here, together with the parent's size, and not during
        // the drag.
        box.Dragged(ToDraw(geometry()), DrawSize{p->width(), p->height()});
    }

private:
    // Stores the position as a fraction of the scrollable length, which keeps its meaning when the
    // box changes size: 50 in content of 300 with 100 visible is 50 / 200 = 0.25.
    void Scrolled(bool vertical, int value)
    {
        viewport()->update();
        if (applying)
            return;
        const int size = vertical ? box.content.cy : box.content.cx;
        const int client = vertical ? viewport()->height() : viewport()->width();
        float& fraction = vertical ? box.scrollY : box.scrollX;
        // Content that fits gives 0, which also avoids dividing by zero.
        fraction = value == 0 || size <= client ? 0.0f : static_cast<float>(value) / (size - client);
    }

    PlotObj& box;
    DrawContext* measure;
    bool dragging = false;
    bool applying = false;
    QPoint grab;
};

}

// The page is not owned and must outlive the widget, whose destructor still calls it.
COutputViewWnd::COutputViewWnd(COutputView& p, QWidget* parent) : QWidget(parent), page(&p) { Init(); }

COutputViewWnd::~COutputViewWnd()
{
    // The boxes' windows are children of this widget: the page drops them first.
    page->SetHost(nullptr);
}

void COutputViewWnd::Init()
{
    // Qt no longer clears the background, so paintEvent has to cover the whole widget, which the
    // cached image does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    page->SetGeometry(DrawRect{0, 0, width(), height()}, DrawRect{0, 0, width(), height()});
    // The main frame's actions carry the accelerators and route to these: a shortcut of the
    // page's own would make Ctrl+C ambiguous, and do nothing, while the page has the focus.
    copyAction = new QAction(tr("&Copy Graph"), this);
    copyAction->setData(static_cast<int>(ID_EDIT_COPY));
    saveAction = new QAction(tr("Save &Graph As..."), this);
    saveAction->setData(static_cast<int>(ID_SAVE_WINDOW_AS));
    printAction = new QAction(tr("&Print Graph..."), this);
    printAction->setData(static_cast<int>(ID_FILE_PRINT));
    previewAction = new QAction(tr("Print Pre&view"), this);
    previewAction->setData(static_cast<int>(ID_FILE_PRINT_PREVIEW));
    connect(copyAction, &QAction::triggered, this, &COutputViewWnd::Copy);
    connect(saveAction, &QAction::triggered, this, &COutputViewWnd::SaveWindowAs);
    connect(printAction, &QAction::triggered, this, &COutputViewWnd::Print);
    connect(previewAction, &QAction::triggered, this, &COutputViewWnd::PrintPreview);
    // Comes after the actions are made: the host calls InvalidatePlot, ShowTable and TableChanged
    // end in UpdateCommands, which uses all four without a test.
    page->SetHost(this);
    UpdateCommands();
}

void COutputViewWnd::UpdateCommands()
{
    // Text keeps the accelerator out of it: the action carries it.
    auto apply = [](QAction* a, const OutputCommandState& s) {
        // "Copy\tCtrl+C" becomes "Copy"; without a tab, find gives npos and the whole text is
        // kept.
        const std::string text = s.text.substr(0, s.text.find('\t'));
        a->setText(QString::fromStdString(text));
        a->setEnabled(s.enabled);
    };
    apply(copyAction, page->CopyState());
    apply(saveAction, page->SaveState());
    apply(printAction, page->PrintState());
    // Preview follows Print's enabled state but keeps its own text.
    previewAction->setEnabled(page->PrintState().enabled);
}

// Made at first use and owned by the widget; box windows keep the returned pointer.
DrawContext* COutputViewWnd::MeasureContext()
{
    if (!measure)
        measure = std::make_unique<InfoDrawContext>(logicalDpiX(), logicalDpiY());
    return measure.get();
}

// Drops the picture and lets Qt paint later, so several calls in a row cost one redraw.
void COutputViewWnd::InvalidatePlot()
{
    cacheValid = false;
    update();
    UpdateCommands();
}

// As InvalidatePlot, but paints before it returns.
void COutputViewWnd::RepaintNow()
{
    cacheValid = false;
    repaint();
    UpdateCommands();
}

// Collects requests until the next paint by keeping the lowest start: 5 and then 3 draws from 3,
// and a later 7 changes nothing. -1 means nothing is pending.
void COutputViewWnd::DrawCurvesOver(int first)
{
    if (drawFrom < 0 || first < drawFrom)
        drawFrom = first;
    update();
}

void COutputViewWnd::paintEvent(QPaintEvent*)
{
    // The size is compared as well, since an image of the old size would not cover the widget.
    if (!cacheValid || cache.size() != size()) {
        // An image of zero width or height is null and cannot be painted on, hence at least 1 x 1.
        cache = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        // Dots per metre from dots per inch: 96 / 0.0254 is about 3779.5, stored as 3780.
        cache.setDotsPerMeterX(static_cast<int>(logicalDpiX() / 0.0254 + 0.5));
        cache.setDotsPerMeterY(static_cast<int>(logicalDpiY() / 0.0254 + 0.5));
        QPainter p(&cache);
        QtDrawContext dc(&p, logicalDpiX(), logicalDpiY());
        page->OnDraw(&dc);
        cacheValid = true;
        // The full drawing takes the place of any curves still waiting.
        drawFrom = -1;
    } else if (drawFrom >= 0) {
        // Curves of runs in progress go onto the picture already drawn.
        QPainter p(&cache);
        QtDrawContext dc(&p, logicalDpiX(), logicalDpiY());
        page->GetPlot().DrawCurves(&dc, drawFrom);
        drawFrom = -1;
    }
    QPainter w(this);
    w.drawImage(0, 0, cache);
}

// The page gets its new geometry before the next paint draws it, and the table keeps covering the
// whole widget.
void COutputViewWnd::resizeEvent(QResizeEvent*)
{
    const DrawRect r{0, 0, width(), height()};
    page->SetGeometry(r, r);
    if (table)
        table->setGeometry(0, 0, width(), height());
    cacheValid = false;
}

// The table is created the first time it is wanted and afterwards only hidden. It is a child of
// this widget, which deletes it.
void COutputViewWnd::ShowTable(bool show)
{
    if (show) {
        if (!table)
            table = new CTableWnd(page, this);
        table->setGeometry(0, 0, width(), height());
        table->show();
        // Box windows are children of the same widget and could otherwise lie over the table.
        table->raise();
    } else if (table) {
        table->hide();
    }
    UpdateCommands();
}

void COutputViewWnd::TableChanged()
{
    if (table)
        table->Changed();
    UpdateCommands();
}

// The box window has two owners, the returned pointer and this widget as its Qt parent. Deleting
// it through the pointer takes it off the parent's list, so the pointer has to go first.
std::unique_ptr<PlotObjWindow> COutputViewWnd::CreateBoxWindow(PlotObj& box)
{
    return std::make_unique<CPlotObjWnd>(box, this, MeasureContext());
}

void COutputViewWnd::Error(const QString& text) { AppMessageBox(ToWindows1252(text), MB_OK | MB_ICONEXCLAMATION, this); }

// A table is copied as text, a graph as both bitmap and metafile, so that the receiving program
// can choose. If one of the two fails, the error is shown and the other still reaches the
// clipboard.
void COutputViewWnd::Copy()
{
    if (page->IsEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* data = new QMimeData;
    if (page->TableMode()) {
        data->setText(FromWindows1252(page->CopyText('\t')));
    } else {
        std::string error;
        const QByteArray dib = page->CaptureDIB(error);
        if (!dib.isEmpty())
            data->setData("image/bmp", MakeBitmapFile(dib));
        const QByteArray emf = page->CaptureMetafile(std::string(), error);
        if (!emf.isEmpty())
            data->setData("image/emf", emf);
        if (dib.isEmpty() || emf.isEmpty()) {
            // The wait cursor is lifted for the message and then set again, so that the restore at
            // the end has its counterpart.
            QApplication::restoreOverrideCursor();
            Error(QString::fromStdString(error));
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data);
    QApplication::restoreOverrideCursor();
}

void COutputViewWnd::SaveWindowAs()
{
    if (page->IsEmpty())
        return;
    const bool tableView = page->TableMode();
    const QString filters = tableView ? tr("Tab-Delimited Text (*.txt);;Comma-Delimited Text (*.csv)")
                                      : tr("Bitmap (*.bmp);;Enhanced Metafile (*.emf)");
    QFileDialog dialog(this, tableView ? tr("Save Table As") : tr("Save Graph As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filters);
    // A name typed without an extension takes the chosen type's, so that the dialog also asks
    // before replacing the file of that type.
    const QStringList suffixes = tableView ? QStringList{"txt", "csv"} : QStringList{"bmp", "emf"};
    dialog.setDefaultSuffix(suffixes[0]);
    // Keeps the default suffix in step while the user changes the type; position 1 in the filter
    // list is the second format.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, suffixes](const QString& f) {
        dialog.setDefaultSuffix(suffixes[filters.split(";;").indexOf(f) == 1 ? 1 : 0]);
    });
    const QString path = RunFileDialog(dialog, DocumentOf(this), FromWindows1252(page->DefaultSaveName()));
    if (path.isEmpty())
        return;
    // Read after the dialog has closed, when the filter is final. SecondFormat may still overrule
    // it by the name typed.
    const bool second = filters.split(";;").indexOf(dialog.selectedNameFilter()) == 1;
    SaveTo(path, SecondFormat(path, tableView, second));
}

// True for the second format of the pair, csv or emf. "data.csv" is comma-delimited even under the
// tab filter, while "data.xyz" follows the filter.
bool COutputViewWnd::SecondFormat(const QString& path, bool table, bool filterSecond)
{
    // A typed suffix of the pair wins over the filter shown: "g.emf" is no bitmap.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == (table ? "csv" : "emf"))
        return true;
    if (suffix == (table ? "txt" : "bmp"))
        return false;
    return filterSecond;
}

// Writes without asking anything. With errorOut the message goes to the caller; without it a
// message box is shown.
bool COutputViewWnd::SaveTo(const QString& path, bool second, QString* errorOut)
{
    std::string error;
    const std::string p = path.toStdString();
    bool ok;
    if (page->TableMode()) {
        // The second table format separates with the locale's list separator, which need not be a
        // comma.
        const char delimiter = second ? AppLocale().list_separator : '\t';
        ok = page->SaveTable(p, delimiter, error);
    } else {
        ok = second ? page->SaveGraphMetafile(p, error) : page->SaveGraphBitmap(p, error);
    }
    if (!ok) {
        if (errorOut)
            *errorOut = QString::fromStdString(error);
        else
            Error(QString::fromStdString(error));
    }
    return ok;
}

// Serves both Print and the preview. The page lays itself out for the printer first, which yields
// the number of pages, and EndPrinting closes what BeginPrinting opened.
void COutputViewWnd::PrintTo(QPrinter* printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return;
    const int dpiX = printer->logicalDpiX(), dpiY = printer->logicalDpiY();
    QtDrawContext dc(&painter, dpiX, dpiY);
    const QRect paper = printer->paperRect(QPrinter::DevicePixel).toRect();
    const QRect printable = printer->pageRect(QPrinter::DevicePixel).toRect();
    // The page rectangle's corner is taken relative to the paper, because the margins are measured
    // on the sheet while drawing starts at the printable area.
    const DrawRect rect = COutputView::PrintRect(DrawPoint{printable.left() - paper.left(), printable.top() - paper.top()},
                                                 DrawSize{paper.width(), paper.height()}, dpiX, dpiY,
                                                 page->Window()->Settings().Margins);
    const int pages = page->BeginPrinting(&dc, rect, ScreenDpiY());
    for (int n = 1; n <= pages; ++n) {
        // The painter's begin has already opened the first sheet; a new page before it would print
        // a blank one.
        if (n > 1)
            printer->newPage();
        page->PrintPage(&dc, rect, n);
    }
    page->EndPrinting();
    painter.end();
    // The page has just drawn for another device, so the screen picture is drawn afresh.
    cacheValid = false;
    update();
}

void COutputViewWnd::Print()
{
    if (page->IsEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(&printer);
}

void COutputViewWnd::PrintPreview()
{
    if (page->IsEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, window());
    // The preview asks again whenever its page setup changes, so PrintTo has to be repeatable.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(p); });
    dialog.exec();
}

CTableWnd::CTableWnd(COutputView* page, COutputViewWnd* owner) : QAbstractScrollArea(owner), page(page), owner(owner)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Bars that are always present keep the viewport's size independent of the ranges, so setting
    // these up during a resize cannot cause another one.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
}

// Without a layout the bars keep their last ranges. The maximum is the last scroll position: hMax
// 499 with a page of 200 gives 300. Steps are at least 1, so the bars still move when a page or
// cell measures zero.
void CTableWnd::SetupScrollBars()
{
    TableLayout* t = Layout();
    if (!t)
        return;
    const TableScrollSetup s = t->Scrolls(DrawSize{viewport()->width(), viewport()->height()});
    horizontalScrollBar()->setRange(0, std::max(0, s.hMax - s.hPage + 1));
    horizontalScrollBar()->setPageStep(std::max(1, s.hPage));
    horizontalScrollBar()->setSingleStep(std::max(1, t->minCellWidth));
    verticalScrollBar()->setRange(0, std::max(0, s.vMax - s.vPage + 1));
    verticalScrollBar()->setPageStep(std::max(1, s.vPage));
    verticalScrollBar()->setSingleStep(std::max(1, t->rowHeight));
}

// Ranges first, since a shorter table may clamp the positions the repaint reads.
void CTableWnd::Changed()
{
    SetupScrollBars();
    viewport()->update();
}

void CTableWnd::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    QtDrawContext dc(&painter, logicalDpiX(), logicalDpiY());
    const DrawRect update = ToDraw(e->rect());
    // With no layout, the exposed part is filled with the table's background, since nothing else
    // clears it.
    if (TableLayout* t = Layout())
        t->Paint(&dc, ToDraw(viewport()->rect()), update, horizontalScrollBar()->value(), verticalScrollBar()->value(),
                 true);
    else
        dc.FillRect(update, TableLayout::Background);
}

void CTableWnd::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    SetupScrollBars();
}

// Nothing is shifted on screen; the paint reads both bar positions and draws the table in its new
// place.
void CTableWnd::scrollContentsBy(int, int) { viewport()->update(); }

// Calls the owner's virtual ChooseVariables, so the graph page's own dialog opens from the table
// too.
void CTableWnd::mouseDoubleClickEvent(QMouseEvent*) { owner->ChooseVariables(); }
