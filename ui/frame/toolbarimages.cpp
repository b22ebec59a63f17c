// The toolbar's 16 x 15 button images, drawn in code.
#include "ui/frame/toolbarimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <cmath>

#include "ui/resource.h"

namespace {

// Paints the toolbar pictures and the program's icon with QPainter. ToolbarImage clears a pixmap
// and passes its painter to the drawer chosen by command id; the drawers work in whole pixels from
// the top left corner, several of them building on Page and Lines. Pen and brush stay as the last
// step left them, so each drawer, or the helper it calls first, sets them before drawing.
// ProgramIcon works apart from these, drawing one scaled picture at three sizes.
const QColor kInk(0, 0, 0);
const QColor kPaper(255, 255, 255);
const QColor kFolder(224, 192, 64);
const QColor kBlue(0, 0, 160);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);

// The outline reaches x + w and y + h inclusive, one pixel more than w and h each way: DrawNew's
// page of 9 by 12 at (3, 1) takes columns 3 to 12 and rows 1 to 13, with the corner cut from (9,
// 1) to (12, 4).
void Page(QPainter& p, int x, int y, int w, int h)
{
    const int fold = 3;
    QPolygon outline;
    outline << QPoint(x, y) << QPoint(x + w - fold, y) << QPoint(x + w, y + fold)
            << QPoint(x + w, y + h) << QPoint(x, y + h);
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawPolygon(outline);
    p.drawLine(x + w - fold, y, x + w - fold, y + fold);
    p.drawLine(x + w - fold, y + fold, x + w, y + fold);
}

void Lines(QPainter& p, int x, int y, int w, int n)
{
    p.setPen(kGrey);
    // Every second row is left blank: y = 4 and n = 3 give rows 4, 6 and 8.
    for (int i = 0; i < n; ++i)
        p.drawLine(x, y + 2 * i, x + w, y + 2 * i);
}

void DrawNew(QPainter& p) { Page(p, 3, 1, 9, 12); }

void DrawOpen(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kFolder.darker(120));
    p.drawRect(1, 4, 11, 9);
    p.drawRect(1, 3, 4, 1);
    p.setBrush(kFolder);
    QPolygon front;
    front << QPoint(3, 7) << QPoint(15, 7) << QPoint(12, 13) << QPoint(1, 13);
    p.drawPolygon(front);
    p.setPen(kBlue);
    p.drawLine(9, 1, 13, 1);
    p.drawLine(13, 1, 14, 4);
}

void DrawSave(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kBlue);
    p.drawRect(1, 1, 13, 13);
    p.setBrush(kPaper);
    p.drawRect(3, 1, 9, 6);
    p.setBrush(kSilver);
    p.drawRect(4, 9, 7, 5);
    p.fillRect(9, 10, 2, 3, kBlue);
}

void DrawCut(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.drawLine(5, 1, 9, 9);
    p.drawLine(10, 1, 6, 9);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue, 1));
    p.drawEllipse(2, 9, 4, 4);
    p.drawEllipse(9, 9, 4, 4);
}

void DrawCopy(QPainter& p)
{
    // The back page and its lines go first; the front page's white fill then covers the overlap.
    Page(p, 1, 1, 8, 9);
    Lines(p, 3, 4, 4, 3);
    Page(p, 6, 5, 8, 9);
    Lines(p, 8, 8, 4, 3);
}

void DrawPaste(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kFolder.darker(130));
    p.drawRect(1, 2, 10, 12);
    p.setBrush(kSilver);
    p.drawRect(4, 1, 4, 2);
    Page(p, 6, 5, 8, 9);
    Lines(p, 8, 8, 4, 3);
}

void DrawPrint(QPainter& p)
{
    Page(p, 4, 1, 8, 6);
    p.setPen(kInk);
    p.setBrush(kSilver);
    p.drawRect(1, 7, 14, 5);
    p.setBrush(kPaper);
    p.drawRect(4, 11, 8, 3);
    p.fillRect(12, 8, 2, 1, QColor(0, 160, 0));
}

void DrawAbout(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawEllipse(1, 0, 13, 13);
    QFont f("sans-serif");
    // A size in pixels keeps the glyph's height independent of the screen's DPI.
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kBlue);
    p.drawText(QRect(1, 0, 14, 14), Qt::AlignCenter, "?");
}

}  // namespace

QPixmap ToolbarImage(int id)
{
    QPixmap pm(kToolbarImageWidth, kToolbarImageHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    switch (id) {
    case ID_FILE_NEW: DrawNew(p); break;
    case ID_FILE_OPEN: DrawOpen(p); break;
    case ID_FILE_SAVE: DrawSave(p); break;
    case ID_EDIT_CUT: DrawCut(p); break;
    case ID_EDIT_COPY: DrawCopy(p); break;
    case ID_EDIT_PASTE: DrawPaste(p); break;
    case ID_FILE_PRINT: DrawPrint(p); break;
    case ID_APP_ABOUT: DrawAbout(p); break;
    // An id without a drawer yields a transparent image of full size, not a null one.
    default: break;
    }
    return pm;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // At size 48 the factor is 3, so the coordinates and pen widths below stay in sixteenths
        // of the icon.
        p.scale(size / 16.0, size / 16.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
        p.setPen(QPen(kInk, 1));
        p.drawLine(QPointF(2, 2), QPointF(2, 14));
        p.drawLine(QPointF(2, 14), QPointF(14, 14));
        // A damped oscillation over the axes.
        QPainterPath curve;
        curve.moveTo(2, 8);
        for (int i = 1; i <= 24; ++i) {
            const double x = 2 + i * 0.5;
            // y grows downward, hence the minus: at i = 3 the sine is near 1 and the decay about
            // 0.78, giving y of about 4.1, above the middle line at 8.
            curve.lineTo(x, 8 - 5 * std::exp(-i / 12.0) * std::sin(i * 0.55));
        }
        p.setPen(QPen(kBlue, 1.2));
        // The white background brush is still set here and would fill the bays of the curve.
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
