// The screen-font dialog and the font sample.
#include "ui/dialogs/fontchoice.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QPainter>
#include <cmath>

#include "app/core/uiutil.h"
#include "platform/core/text.h"

namespace {
// Lets the user pick a font, through Qt's dialog or through a replaceable handler kept in one
// static variable, and paints a framed sample of a font. ChooseScreenFont writes to the caller's
// font only after acceptance on the dialog path, so a cancelled choice changes nothing there.
ChooseFontHandler& Handler()
{
    static ChooseFontHandler h;
    return h;
}
}  // namespace

ChooseFontHandler SetChooseFontHandler(ChooseFontHandler handler)
{
    // The former handler is moved out and returned, so a caller can put it back afterwards.
    ChooseFontHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

bool ChooseScreenFont(QWidget* parent, FontSpec& font)
{
    if (Handler())
        return Handler()(parent, font);
    QFontDialog dialog(font.ToFont(), parent);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // No underline, strike-out or colour: the effects group goes.
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
        if (!g->findChildren<QCheckBox*>().isEmpty())
            g->hide();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    font.face = ToWindows1252(chosen.family());
    // Heights are kept in twentieths of a point: 9.75 points gives 195.
    font.height = static_cast<int>(std::lround(chosen.pointSizeF() * 20));
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    return true;
}

FontSample::FontSample(int id, QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(id));
    setMinimumSize(220, 48);
}

void FontSample::SetFont(const FontSpec& f)
{
    font = f;
    update();
}

void FontSample::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawFontSample(p, rect(), font);
    p.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
    // reduced to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
