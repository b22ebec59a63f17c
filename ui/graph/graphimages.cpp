// The graph window's toolbar images, drawn here.
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "ui/graph/outputtab.h"

namespace {

// Draws the graph window's icons with QPainter, anew on each call. Field supplies a pixmap cleared
// to transparent, since a new QPixmap has undefined contents; RunModelImage and GraphToolbarImage
// paint on it without antialiasing and wrap it in a QIcon. GraphToolbarImage picks the drawing by
// index, 0 to 16.
QPixmap Field(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

}

QIcon RunModelImage()
{
    QPixmap pm = Field(24, 12);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    const QPoint tri[3] = {QPoint(2, 1), QPoint(10, 6), QPoint(2, 11)};
    p.drawPolygon(tri, 3);
    // The triangle was drawn without a pen, and text is drawn with the pen, so one must be set
    // before the letter.
    p.setPen(Qt::black);
    QFont f("Sans");
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(11, 0, 13, 12), Qt::AlignCenter, "R");
    return QIcon(pm);
}

QIcon GraphToolbarImage(int index)
{
    QPixmap pm = Field(12, 12);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPen black(Qt::black);
    p.setPen(black);
    switch (index) {
    case 0:   // new page
        p.fillRect(2, 1, 7, 10, Qt::white);
        // A one-pixel outline reaches one pixel further than its size: this one covers x 2 to 9
        // and y 1 to 11, while the fill of the same size ends at 8 and 10.
        p.drawRect(2, 1, 7, 10);
        p.drawLine(8, 0, 8, 4);
        p.drawLine(6, 2, 10, 2);
        break;
    case 1:   // delete page
        p.fillRect(2, 1, 7, 10, Qt::white);
        p.drawRect(2, 1, 7, 10);
        p.setPen(QPen(Qt::red));
        p.drawLine(3, 3, 8, 9);
        p.drawLine(8, 3, 3, 9);
        break;
    case 2:   // lock
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 180
        // * 16 is the upper half. The body is painted afterwards and covers the ends.
        p.drawArc(3, 1, 6, 7, 0, 180 * 16);
        p.fillRect(2, 5, 8, 6, QColor(200, 160, 0));
        p.drawRect(2, 5, 7, 5);
        break;
    case 3:   // overlay
        p.drawRect(1, 1, 6, 6);
        // Painted after the first square, so it hides that square's lower right corner and the
        // second one appears to lie on top.
        p.fillRect(5, 5, 6, 6, QColor(160, 160, 255));
        p.drawRect(4, 4, 6, 6);
        break;
    case 4:   // table
        p.fillRect(1, 1, 10, 10, Qt::white);
        p.drawRect(1, 1, 9, 9);
        p.drawLine(1, 4, 10, 4);
        p.drawLine(1, 7, 10, 7);
        p.drawLine(5, 1, 5, 10);
        break;
    case 5:   // spectrum
        for (int i = 0; i < 5; ++i) {
            // The heights come out as 2, 9, 4, 5 and 6. Taking h from 11 makes each bar end on row
            // 10.
            const int h = (i == 1 ? 9 : i == 3 ? 5 : 2 + i);
            p.fillRect(1 + 2 * i, 11 - h, 1, h, Qt::black);
        }
        break;
    case 6:   // legend
        p.fillRect(1, 2, 10, 8, QColor(240, 240, 255));
        p.drawRect(1, 2, 9, 7);
        p.setPen(Qt::red);
        p.drawLine(3, 4, 8, 4);
        p.setPen(Qt::blue);
        p.drawLine(3, 7, 8, 7);
        break;
    case 7:   // parameters
        p.fillRect(1, 2, 10, 8, QColor(255, 255, 240));
        p.drawRect(1, 2, 9, 7);
        p.drawLine(3, 4, 4, 4);
        p.drawLine(6, 4, 8, 4);
        p.drawLine(3, 7, 4, 7);
        p.drawLine(6, 7, 8, 7);
        break;
    case 8:   // oscilloscope
        p.fillRect(0, 1, 12, 10, QColor(0, 64, 0));
        p.setPen(QColor(0, 255, 0));
        p.drawLine(1, 6, 3, 3);
        p.drawLine(3, 3, 5, 8);
        p.drawLine(5, 8, 7, 3);
        p.drawLine(7, 3, 9, 8);
        p.drawLine(9, 8, 10, 6);
        break;
    case 9:   // colours
        p.setPen(Qt::red);
        p.drawLine(1, 3, 10, 3);
        p.setPen(QColor(0, 160, 0));
        p.drawLine(1, 6, 10, 6);
        p.setPen(Qt::blue);
        p.drawLine(1, 9, 10, 9);
        break;
    case 10:   // dashes
        p.drawLine(0, 3, 3, 3);
        p.drawLine(6, 3, 9, 3);
        p.drawLine(0, 6, 1, 6);
        p.drawLine(3, 6, 4, 6);
        p.drawLine(6, 6, 7, 6);
        p.drawLine(9, 6, 10, 6);
        p.drawLine(0, 9, 10, 9);
        break;
    case 11:   // data points
        // The dots rise to the right: their centres are (1, 8), (4, 6), (7, 4) and (10, 2).
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(1 + 3 * i - 1, 8 - 2 * i - 1, 2, 2);
        break;
    case 12:   // grid
        for (int i = 1; i < 12; i += 3) {
            p.drawLine(i, 0, i, 11);
            p.drawLine(0, i, 11, i);
        }
        break;
    case 13:   // readout
        p.drawLine(5, 0, 5, 11);
        p.drawLine(0, 5, 11, 5);
        p.drawEllipse(2, 2, 6, 6);
        break;
    case 14:   // initial conditions
        p.drawLine(1, 10, 10, 10);
        p.drawLine(1, 1, 1, 10);
        // The painter starts with no brush, which is why the other ellipses are hollow; this one
        // needs a brush to be solid.
        p.setBrush(Qt::black);
        p.drawEllipse(5, 3, 3, 3);
        break;
    case 15:   // zoom out
        p.drawEllipse(1, 1, 6, 6);
        p.drawLine(6, 6, 10, 10);
        p.drawLine(3, 4, 5, 4);
        break;
    case 16:   // nullclines
        p.setPen(Qt::red);
        p.drawLine(0, 10, 11, 1);
        p.setPen(Qt::blue);
        // The arc's rectangle is larger than the pixmap, and only the part inside 12 x 12 shows.
        // It runs from 30 to 150 degrees.
        p.drawArc(-4, 2, 16, 14, 30 * 16, 120 * 16);
        break;
    // Any other index gives a blank icon.
    default:
        break;
    }
    p.end();
    return QIcon(pm);
}
