// The frame of dialogs and message boxes.
#include "platform/widgets/dialogframe.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>
#include <algorithm>

int TitleFitWidth(const QWidget* dialog)
{
    // The window manager's caption font is not known: the larger of the title bar's and the
    // application's, and room for the icon, three buttons and the frame.
    const QFontMetrics bar(QApplication::font("QMdiSubWindowTitleBar"));
    const QFontMetrics app(QApplication::font());
    const int text = std::max(bar.horizontalAdvance(dialog->windowTitle()), app.horizontalAdvance(dialog->windowTitle()));
    const int button = std::max(bar.height(), dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return text + 4 * button + 2 * dialog->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 24;
}
