// The graph page widget: output commands by menu and accelerator, clipboard formats, curves of
// runs in progress over the cached picture, the table window, and printing to PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "../../app/graph/graph_support.h"
#include "../../app/graph/page_support.h"
#include "ui/graph/outputviewwnd.h"
#include "platform/widgets/msgbox.h"

namespace {

// x starts at 1, so y = 1 - x starts at 0. The first table row expected below, 0, 1, 0, is TIME, x
// and y at the start.
const char* const Decay = "METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nx' = -x\nINIT x = 1\ny = 1 - x\n";

// The page widget over a page of a graph window; counts Choose Variables.
class PageWnd : public COutputViewWnd {
public:
    using COutputViewWnd::COutputViewWnd;
    // Counts the call in place of the base class's handling, so a double click can be checked
    // without a dialog waiting for input.
    bool ChooseVariables() override
    {
        ++chosen;
        return false;
    }
    int chosen = 0;
};

// The order of the members matters: wnd is built on the page of w, so w must be constructed first
// and destroyed last.
struct ShownPage {
    PageDoc w{Decay};
    PageWnd wnd{w.Page()};
    explicit ShownPage(bool withRun)
    {
        if (withRun)
            w.AddRun({"x", "y"});
        wnd.Page().SetYVariables(SymVars(w, {"x", "y"}));
        // The drag test works out its expected positions from this size of 640 by 480.
        wnd.resize(640, 480);
        wnd.show();
        wnd.Page().Refresh(COutputView::RefreshAll);
        wnd.activateWindow();
        wnd.setFocus();
        // Lets the pending show, resize and paint events arrive before a test looks at the widget.
        QApplication::processEvents();
    }
};

// Compares red, green and blue and masks out alpha. Pixels blended at the edge of a line do not
// match, so callers test for zero or for more than 100 rather than for an exact number.
int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

}

// The accelerators are the main frame's (AppGraphTest covers them); the page's actions follow
// the page's content.
TEST(OutputViewWndTest, EmptyPageDisablesCopySaveAndPrint)
{
    // The page has variables but no run, so there is nothing to copy, save or print.
    ShownPage p(false);
    EXPECT_FALSE(p.wnd.CopyAction()->isEnabled());
    EXPECT_FALSE(p.wnd.SaveAction()->isEnabled());
    EXPECT_FALSE(p.wnd.PrintAction()->isEnabled());
    EXPECT_FALSE(p.wnd.PrintPreviewAction()->isEnabled());
    EXPECT_EQ(p.wnd.CopyAction()->text(), "&Copy Graph");
    EXPECT_TRUE(p.wnd.CopyAction()->shortcut().isEmpty());
    // The text serves as a marker. Triggering a disabled action does nothing in Qt, so it must
    // still be there afterwards.
    QGuiApplication::clipboard()->setText("before");
    p.wnd.CopyAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    p.w.AddRun({"x", "y"});
    // The refresh after adding the run brings the actions up to date with the page's content.
    p.wnd.Page().Refresh(COutputView::RefreshData);
    EXPECT_TRUE(p.wnd.CopyAction()->isEnabled());
    EXPECT_TRUE(p.wnd.PrintAction()->isEnabled());
    p.wnd.CopyAction()->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("image/bmp"));
    EXPECT_TRUE(data->hasFormat("image/emf"));
    // These two checks look at the data itself and not just the format names: a bitmap file begins
    // with the letters BM, and the first record of an enhanced metafile is its header, type 1.
    EXPECT_TRUE(data->data("image/bmp").startsWith("BM"));
    EXPECT_EQ(LeU32(data->data("image/emf"), 0), 1u);
}

TEST(OutputViewWndTest, CopyOfATableIsTabSeparatedText)
{
    ShownPage p(true);
    p.wnd.Page().SetTableMode(true);
    ASSERT_NE(p.wnd.TableWnd(), nullptr);
    EXPECT_TRUE(p.wnd.TableWnd()->isVisible());
    EXPECT_EQ(p.wnd.CopyAction()->text(), "&Copy Table");
    EXPECT_EQ(p.wnd.PrintAction()->text(), "&Print Table...");
    p.wnd.Copy();
    const QString text = QGuiApplication::clipboard()->text();
    // Column heads are the variable and the run number, fields are parted by tabs and lines end in
    // CR LF.
    EXPECT_TRUE(text.startsWith("TIME\tx:1\ty:1\r\n0\t1\t0\r\n")) << text.left(40).toStdString();

    // The click goes to the viewport, which is where a scroll area receives its mouse events.
    QTest::mouseDClick(p.wnd.TableWnd()->viewport(), Qt::LeftButton);
    EXPECT_EQ(p.wnd.chosen, 1);
    p.wnd.Page().SetTableMode(false);
    EXPECT_FALSE(p.wnd.TableWnd()->isVisible());
}

TEST(OutputViewWndTest, CurvesOfRunsInProgressAreDrawnOverTheCachedPicture)
{
    ShownPage p(false);
    RCPtr<::Run> first = p.w.AddRun({"x"}, -1, false);
    // With x alone, each run adds one curve, so two runs in progress give two.
    p.wnd.Page().SetYVariables(SymVars(p.w, {"x"}));
    p.wnd.Page().ShowRunProgress(first.get(), false);
    // Grabbing the widget makes it paint, so that Picture holds the current state when it is read.
    p.wnd.grab();
    const QImage before = p.wnd.Picture();
    const QRgb red = qRgb(192, 0, 0);
    // The first curve is not red. Red can therefore serve as the sign of the second run's curve
    // below.
    EXPECT_EQ(CountColour(before, red), 0);
    EXPECT_GT(CountColour(before, qRgb(0, 0, 0)), 100);

    RCPtr<::Run> second = p.w.AddRun({"x"}, -1, false);
    // The count is taken after the first picture is complete, so any further layout would show up
    // as a difference.
    const int layouts = p.w.View().axesChanged;
    p.wnd.Page().ShowRunProgress(second.get(), false);
    EXPECT_EQ(p.wnd.Page().GetPlot().Curves().size(), 2u);
    p.wnd.grab();
    EXPECT_GT(CountColour(p.wnd.Picture(), red), 100);
    EXPECT_EQ(p.w.View().axesChanged, layouts);   // drawn over the picture, not laid out again

    p.wnd.Page().EndRunProgress();
    // Neither run was committed, so ending the progress leaves no curve, and the next picture must
    // have lost the red as well.
    EXPECT_TRUE(p.wnd.Page().GetPlot().Curves().empty());
    p.wnd.grab();
    EXPECT_EQ(CountColour(p.wnd.Picture(), red), 0);
}

TEST(OutputViewWndTest, SavedBitmapAndPrintedPdfHoldTheGraph)
{
    ShownPage p(true);
    QTemporaryDir dir;
    QString error;
    // The flag chooses the format: false writes a bitmap, true a metafile.
    ASSERT_TRUE(p.wnd.SaveTo(dir.filePath("g.bmp"), false, &error)) << error.toStdString();
    QFile bmp(dir.filePath("g.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bmp.readAll().startsWith("BM"));
    ASSERT_TRUE(p.wnd.SaveTo(dir.filePath("g.emf"), true, &error)) << error.toStdString();
    // The folder does not exist, so the file cannot be created and the reason is handed back in
    // error.
    EXPECT_FALSE(p.wnd.SaveTo(dir.filePath("missing/g.bmp"), false, &error));
    EXPECT_FALSE(error.isEmpty());

    // The tool is looked up after the file checks, so those run even where it is missing and just
    // the PDF part is skipped.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("g.pdf"));
    // The legend supplies the texts x:1 and y:1 looked for in the PDF.
    p.wnd.Page().SetLegendShown(true);
    p.wnd.PrintTo(&printer);
    QProcess run;
    // The dash makes pdftotext write to standard output, where the test reads it.
    run.start(pdftotext, {dir.filePath("g.pdf"), "-"});
    ASSERT_TRUE(run.waitForFinished(30000));
    const QString text = QString::fromUtf8(run.readAllStandardOutput());
    for (const char* t : {"TIME", "x, y", "0.5", "10", "x:1", "y:1"})
        EXPECT_TRUE(text.contains(t)) << t << " in " << text.toStdString();
}

TEST(OutputViewWndTest, DraggingABoxStoresItsFractionsAndMarksTheDocument)
{
    ShownPage p(true);
    p.wnd.Page().SetLegendShown(true);
    QApplication::processEvents();
    QAbstractScrollArea* box = nullptr;
    // Hidden scroll areas are passed over, so the one found is the legend box just switched on.
    for (QAbstractScrollArea* a : p.wnd.findChildren<QAbstractScrollArea*>())
        if (a->isVisible())
            box = a;
    ASSERT_NE(box, nullptr);
    const QPoint centre = box->geometry().center();
    // The legend's centre is kept as fractions of the page: 0.3 of 640 is 192 and 0.5 of 480 is
    // 240, with 2 pixels allowed for rounding.
    EXPECT_NEAR(centre.x(), 640 * 0.3, 2);
    EXPECT_NEAR(centre.y(), 480 * 0.5, 2);
    QWidget* vp = box->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The event is made by hand so that it reports the left button as held, which makes the move a
    // drag. Qt gives NoButton as the cause of a move.
    QMouseEvent move(QEvent::MouseMove, QPointF(105, 5), vp->mapToGlobal(QPointF(105, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(105, 5));
    EXPECT_TRUE(p.w.doc.IsModified());
    // Moving 100 pixels to the right takes the centre from 192 to 292, and 292 / 640 is about
    // 0.456. The height stays at 0.5.
    EXPECT_NEAR(p.wnd.Page().GetLegend().centreX, (640 * 0.3 + 100) / 640, 0.01);
    EXPECT_NEAR(p.wnd.Page().GetLegend().centreY, 0.5, 0.01);
}

TEST(OutputViewWndTest, AFailedSaveIsReportedInTheProgramsMessageBox)
{
    ShownPage p(true);
    QTemporaryDir dir;
    std::vector<std::pair<std::string, unsigned>> boxes;
    // The handler records each box and answers at once. It refers to the local list, so the old
    // handler must be back before the test ends.
    const MessageBoxHandler old = SetMessageBoxHandler([&](const std::string& text, unsigned type) {
        boxes.emplace_back(text, type);
        return IDOK;
    });
    QString error;
    // A caller that passes an error string gets the text and no box. Without one, the next call
    // shows the same text in a box.
    EXPECT_FALSE(p.wnd.SaveTo(dir.filePath("missing/g.bmp"), false, &error));
    EXPECT_TRUE(boxes.empty()) << "the caller took the error";
    EXPECT_FALSE(p.wnd.SaveTo(dir.filePath("missing/g.bmp"), false));
    // The checks up to here do not leave the test when they fail, so this line is reached; the one
    // that does leave comes after it.
    SetMessageBoxHandler(old);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, error.toStdString());
    EXPECT_EQ(boxes[0].second, unsigned(MB_OK | MB_ICONEXCLAMATION));
}

TEST(OutputViewWndTest, ATypedSuffixOfThePairPicksTheFormatOverTheFilter)
{
    // Graphs choose between bmp and emf, tables between txt and csv. A suffix from the right pair
    // decides, in capitals or not: g.bmp gives the first format although the filter says second.
    // Any other suffix, or none, leaves it to the filter, so t.emf for a table gives the first and
    // t.dat the second.
    struct Case {
        const char* path;
        bool table;
        bool filterSecond;
        bool second;
    } cases[] = {
        {"g.emf", false, false, true},  {"g.EMF", false, false, true}, {"g.bmp", false, true, false},
        {"g", false, true, true},       {"g.png", false, false, false}, {"t.csv", true, false, true},
        {"t.txt", true, true, false},   {"t.emf", true, false, false}, {"t.dat", true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COutputViewWnd::SecondFormat(c.path, c.table, c.filterSecond), c.second) << c.path;
}
