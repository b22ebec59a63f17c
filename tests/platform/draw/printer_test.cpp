// The QPainter back-end on a PDF printer: the device's dpi, and drawing that reaches the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include "platform/draw/draw_qt.h"

// Opens a QPainter on a 600 dpi PDF printer, draws a line and a text through QtDrawContext, and
// then reads the file back to see that a PDF of some size was written. The content of the page is
// not examined.
TEST(PrinterDrawTest, PdfPrinterTakesItsResolutionAndWritesTheDrawing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath("out.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(600);
    {
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        QtDrawContext dc(&painter);
        EXPECT_EQ(dc.DpiX(), 600);
        EXPECT_EQ(dc.DpiY(), 600);
        dc.SetFont(DrawFont::Point("Arial", 100, dc.DpiY()));
        // Size 100 is 10 points, and 10 * 600 / 72 is about 83 pixels, well within 12 of the
        // expected 81.
        EXPECT_NEAR(dc.GetTextMetrics().height, 6 * 13.5, 12);   // about six times the screen's
        dc.SetPen(DrawPen::Make(0, 6));
        dc.MoveTo(100, 100);
        dc.LineTo(2000, 100);
        dc.SetTextAlign(TA_Left | TA_Top);
        dc.TextOut(100, 200, "Printed 12345");
        // Ending the painter completes the PDF, so it must come before the file is read.
        painter.end();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 1000);
}
