// The font dialog for screen fonts without the effects choices, and the font sample control.
#pragma once

#include <QWidget>
#include <functional>

#include "app/core/fontspec.h"

// Shows the font dialog over font; on OK the chosen face, size, bold and italic go into font
// and the result is true. Tests replace the dialog with a handler (null restores it).
bool ChooseScreenFont(QWidget* parent, FontSpec& font);
using ChooseFontHandler = std::function<bool(QWidget* parent, FontSpec& font)>;
ChooseFontHandler SetChooseFontHandler(ChooseFontHandler handler);

// An owner-drawn static that shows the sample of a font.
class FontSample : public QWidget {
    Q_OBJECT
public:
    FontSample(int id, QWidget* parent);
    void SetFont(const FontSpec& f);
    const FontSpec& Font() const { return font; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FontSpec font;
};
